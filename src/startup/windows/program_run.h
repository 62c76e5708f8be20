#pragma once
// The program's run from its splash to its end: the start-up sequence at the splash's first
// tick, the session in the toolbar, the end of the session (the automatic backup, an archive's
// write-back, the offer of the remote copy) and the temporary folder's clean-up.
//
// The application quits only when this run says so. Closing a message dialog while the splash
// is up, or the toolbar at the end, is closing the last window; taken as the end, the quit it
// posts would make every later dialog return at once, unseen.

#include <QString>
#include <QStringList>

namespace tolvan {

class SplashWindow;
class ToolbarWindow;

// Shows the splash, runs the application's event loop through the whole run and returns the
// program's exit code: 1 when a start-up step failed and said why.
int RunProgram(SplashWindow& splash, ToolbarWindow& toolbar, const QString& executableFolder,
               const QStringList& arguments);

}  // namespace tolvan
