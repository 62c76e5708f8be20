#pragma once
// The updater program this build carries.

#include <QByteArray>

namespace tolvan::updater {

// RaVizer's bytes; empty when the resource is missing.
QByteArray EmbeddedUpdater();

}  // namespace tolvan::updater
