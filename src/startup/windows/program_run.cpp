/*
 * Runs the program's whole life inside one Qt event loop. It shows the splash and, one second
 * later, runs the start-up sequence, then the toolbar session when the sequence allows it. After
 * that it deletes the temporary folder and quits the loop. The exit code is 1 when start-up failed
 * with an error text, and otherwise the loop's own.
 */
#include "startup/windows/program_run.h"

#include "startup/core/appstate.h"
#include "startup/core/kept_work.h"
#include "startup/core/startup_sequence.h"
#include "startup/core/startup_services.h"
#include "startup/windows/splash_window.h"
#include "startup/windows/toolbar_window.h"

#include <QApplication>
#include <QDate>
#include <QTimer>

namespace tolvan {

int RunProgram(SplashWindow& splash, ToolbarWindow& toolbar, const QString& executableFolder,
               const QStringList& arguments) {
    // Windows hidden or closed during start-up must not end the loop early.
    QApplication::setQuitOnLastWindowClosed(false);
    // Nor when the last of Qt's own event-loop lockers goes while no window is shown.
    QCoreApplication::setQuitLockEnabled(false);

    int exitCode = 0;
    splash.show();
    QApplication::processEvents();
    // The lambda captures by reference. The locals outlive it because exec() returns only after
    // the lambda has called quit.
    QTimer::singleShot(1000, &splash, [&] {
        StartupSequence sequence(executableFolder, arguments, QDate::currentDate());
        if (sequence.run(splash) == StartupSequence::Outcome::RunSession) {
            toolbar.setToolbarCaption();
            splash.hide();
            if (startupServices().startUpdater)
                startupServices().startUpdater();
            toolbar.RunMainWindow();
        } else if (!sequence.errorText().isEmpty()) {
            exitCode = 1;  // a start-up step failed and said why
        }
        const QString temp = appState().tempFolder;
        if (!temp.isEmpty())
            kept_work::DeleteTempFolder(temp);
        QApplication::quit();
    });
    const int loop = QApplication::exec();
    // A non-zero exitCode takes precedence over the loop's code.
    return exitCode ? exitCode : loop;
}

}  // namespace tolvan
