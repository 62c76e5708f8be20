#pragma once
// A block of consecutive counter values taken at once, for an import that numbers thousands
// of rows with one update of the settings file.

#include "startup/core/settings.h"

namespace tolvan {

// As TakeCounter, storing the value returned plus `count`: the values from the one returned
// up to it plus count - 1 are the caller's.
CounterTaken TakeCounterBlock(const QString& name, const CounterFloor& lowest, qint64 count);

}  // namespace tolvan
