#pragma once
// Hands a file to the desktop's program for its type (xdg-open) and says whether that
// worked. QDesktopServices only says whether xdg-open started: when nothing is associated
// with the type, xdg-open starts, fails and the user is told nothing.

#include <QString>

#include <functional>

namespace tolvan::shell {

// Runs `opener` (empty: xdg-open from PATH) on `path` and waits up to `waitMs` for it.
// False when the opener is missing, cannot start, or ends with a status other than 0.
// An opener still running after the wait has started the program (the generic xdg-open
// stays until the program ends): true, the opener is left to run, and `lateFailure` is
// called (from the event loop) should it end in failure after all.
bool OpenWithDesktop(const QString& path, const std::function<void()>& lateFailure = {},
                     int waitMs = 2000, const QString& opener = {});

}  // namespace tolvan::shell
