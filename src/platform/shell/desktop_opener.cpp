/*
 * Hands one file to a desktop opener and reports failure even when the opener starts and then
 * exits with an error. The call blocks for a start and for an early exit, and judges the exit
 * status of an early exit. An opener that is still running after the wait is left alive, and its
 * finished signal reports a late failure through the callback.
 */
#include "platform/shell/desktop_opener.h"

#include <QProcess>
#include <QStandardPaths>

namespace tolvan::shell {

bool OpenWithDesktop(const QString& path, const std::function<void()>& lateFailure, int waitMs,
                     const QString& opener) {
    const QString program =
        opener.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : opener;
    if (program.isEmpty())
        return false;
    // Not owned by anything: deleting a QProcess ends its program, and the opener may be
    // the user's spreadsheet program itself, running until the user closes it.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    // A process that did not start within the wait is killed and reaped before it is deleted, so
    // no stray program is left behind.
    if (!process->waitForStarted(waitMs)) {
        process->kill();
        process->waitForFinished(1000);
        delete process;
        return false;
    }
    // An opener that exits within the wait is judged now: only a normal exit with code 0 counts as
    // opened.
    if (process->waitForFinished(waitMs)) {
        const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return ok;
    }
    // An opener still running past the wait counts as a success. This connection, with the process
    // as its context, calls lateFailure on a bad exit and then deletes the process from the event
    // loop.
    QObject::connect(process, &QProcess::finished, process,
                     [process, lateFailure](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && lateFailure)
                             lateFailure();
                         process->deleteLater();
                     });
    return true;
}

}  // namespace tolvan::shell
