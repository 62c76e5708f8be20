#pragma once
// A block of consecutive counter values taken at once, for an import that numbers thousands
// of rows with one update of the settings file.

#include "startup/core/settings.h"

namespace tolvan {

// As TakeCounter, storing the value returned plus `count`: the values from the one returned
// up to it plus count - 1 are the caller's.
CounterTaken TakeCounterBlock(const QString& name, const CounterFloor& lowest, qint64 count);
// Returns a block taken from `first` whose rows could not be written, when nobody has taken
// a value after it (the counter still stands at first + count); otherwise the numbers stay
// unused. False only when the settings file cannot be locked, read or written.
bool GiveBackCounterBlock(const QString& name, qint64 first, qint64 count);

}  // namespace tolvan
