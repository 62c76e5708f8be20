// CTolvan: the land-lease register.

#include "admin/windows/administration_window.h"
#include "admin/windows/backup_window.h"
#include "app/remote_services.h"
#include "app/services.h"
#include "app/updater_services.h"
#include "platform/dbase/journal.h"
#include "platform/shell/single_instance.h"
#include "platform/widgets/romanian_texts.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/interaction.h"
#include "startup/core/settings.h"
#include "startup/core/startup_services.h"
#include "startup/windows/program_run.h"
#include "startup/windows/splash_window.h"
#include "startup/windows/toolbar_window.h"
#include "startup/windows/widget_interaction.h"

#include <QApplication>
#include <QToolTip>

#include <cstdio>

using namespace tolvan;

int main(int argc, char* argv[]) {
    // Answered before the toolkit starts, so it needs no display and opens no window.
    if (argc == 2 && qstrcmp(argv[1], "--version") == 0) {
        std::printf("CTolvan %s\n", qPrintable(programVersionText()));
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    InstallRomanianTexts();  // file dialogs and standard buttons speak Romanian
    // No display name: the toolkit would append it to every caption.

    const QString executableFolder = QApplication::applicationDirPath();
    const QString user = qEnvironmentVariable("USER", QStringLiteral("Unknown"));
    SingleInstance instance(SingleInstance::keyFor(user, resolveProgramFolder(executableFolder)));
    // A failed listen is also how an instance started at the same moment shows itself; one
    // that cannot listen for any other reason still runs.
    if (instance.askRunningInstanceToShow() ||
        (!instance.listen() && instance.askRunningInstanceToShow()))
        return 0;

    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, Qt::white);
    QToolTip::setPalette(tips);

    // Each window's size and place, as the user left them, kept per computer.
    setWindowPlacementStore(
        {[](const QString& key) { return ReadMachineSetting(key); },
         [](const QString& key, const QString& value) { WriteMachineSetting(key, value); }});

    WidgetInteraction interactionWindows;
    setInteraction(&interactionWindows);

    ToolbarWindow toolbar;
    SplashWindow splash(&toolbar);
    AdministrationWindow administrationWindow;
    connectStartupServices(administrationWindow);
    connectToolbar(toolbar, administrationWindow);
    BackupWindow backupWindow;
    connectBackups(toolbar, backupWindow);
    connectRemote(toolbar, backupWindow);
    connectUpdater();
    interactionWindows.setDocumentHandler(
        [&toolbar](const QString& path) { toolbar.setStatus(path); });
    // Another workstation writing the data: the wait is shown, painted at once (the event
    // loop does not run while a statement waits).
    QString statusBeforeWait;
    dbase::Journal::setWaitObserver(
        [&toolbar, &statusBeforeWait](const QString&, qint64, bool done) {
            static bool waiting = false;
            if (done) {
                if (waiting) {
                    QApplication::restoreOverrideCursor();
                    toolbar.setStatus(statusBeforeWait);
                }
                waiting = false;
            } else if (!waiting) {
                waiting = true;
                statusBeforeWait = toolbar.status();
                QApplication::setOverrideCursor(Qt::WaitCursor);
                toolbar.setStatus(QStringLiteral(
                    "Datele sunt modificate de alt utilizator; asteptam sa termine..."));
            }
            toolbar.repaint();
        });

    QObject::connect(&instance, &SingleInstance::showRequested, &toolbar, [&toolbar] {
        QWidget* target = toolbar.isVisible() ? static_cast<QWidget*>(&toolbar) : nullptr;
        if (QWidget* modal = QApplication::activeModalWidget())
            target = modal;
        if (!target)
            return;
        target->showNormal();
        target->raise();
        target->activateWindow();
    });

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const int code = RunProgram(splash, toolbar, executableFolder, arguments);
    setInteraction(nullptr);
    return code;
}
