// RaVizer: the updater the program starts with its four facts (product, version, county,
// commune) and, fifth, the folder of the program's files, where the installer goes (the
// updater's own folder when not given). One runs at a time: a second start shows the first
// and ends.

#include "platform/shell/single_instance.h"
#include "platform/widgets/romanian_texts.h"
#include "remote/core/remote_settings.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/interaction.h"
#include "startup/windows/widget_interaction.h"
#include "updater/core/program_side.h"
#include "updater/windows/updater_controller.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Actualizare"));
    // It ends when its controller says so, never because its last window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setQuitLockEnabled(false);
    QLocale::setDefault(QLocale::c());  // "." as decimal separator whatever the system says
    tolvan::InstallRomanianTexts();     // standard buttons speak Romanian

    // One updater per user, whichever folder it was started from.
    tolvan::SingleInstance instance(tolvan::updater::UpdaterInstanceKey());
    if (instance.askRunningInstanceToShow() ||
        (!instance.listen() && instance.askRunningInstanceToShow()))
        return 0;

    tolvan::appState().windowsFolder = tolvan::resolveMachineFolder();
    tolvan::WidgetInteraction windows;
    tolvan::setInteraction(&windows);

    tolvan::updater::UpdaterController controller(
        app.arguments().mid(1), QCoreApplication::applicationDirPath(), tolvan::ServiceUrl(),
        QCoreApplication::applicationFilePath());
    if (app.arguments().size() > 5)
        controller.setInstallFolder(app.arguments().at(5));
    QObject::connect(&instance, &tolvan::SingleInstance::showRequested, &controller,
                     &tolvan::updater::UpdaterController::bringToFront);
    QObject::connect(&controller, &tolvan::updater::UpdaterController::finished, &app,
                     &QApplication::quit, Qt::QueuedConnection);
    controller.begin();
    const int code = app.exec();
    tolvan::setInteraction(nullptr);
    return code;
}
