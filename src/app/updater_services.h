#pragma once
// Wires the updater into the start: the hand-over to a downloaded installer bundle early on,
// and the updater this program carries written out and started at the end.

namespace tolvan {

void connectUpdater();

}  // namespace tolvan
