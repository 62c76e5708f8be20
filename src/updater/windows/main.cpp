// RaVizer: the updater the program starts with its four facts (product, version, county,
// commune). One runs at a time: a second start shows the first and ends.

#include "remote/core/remote_settings.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/interaction.h"
#include "startup/windows/widget_interaction.h"
#include "updater/windows/updater_controller.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLocale>

#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Actualizare"));
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale::c());  // "." as decimal separator whatever the system says

    const QString instance = QStringLiteral("Actualizare-%1").arg(getuid());
    {
        QLocalSocket first;
        first.connectToServer(instance);
        if (first.waitForConnected(1000)) {
            first.write("show\n");
            first.waitForBytesWritten(1000);
            return 0;
        }
    }
    QLocalServer::removeServer(instance);  // left over by an updater that did not end cleanly
    QLocalServer server;
    server.listen(instance);

    tolvan::appState().windowsFolder = tolvan::resolveMachineFolder();
    tolvan::WidgetInteraction windows;
    tolvan::setInteraction(&windows);

    tolvan::updater::UpdaterController controller(
        app.arguments().mid(1), QCoreApplication::applicationDirPath(), tolvan::ServiceUrl(),
        QCoreApplication::applicationFilePath());
    QObject::connect(&server, &QLocalServer::newConnection, &controller, [&] {
        while (QLocalSocket* other = server.nextPendingConnection())
            other->deleteLater();
        controller.bringToFront();
    });
    QObject::connect(&controller, &tolvan::updater::UpdaterController::finished, &app,
                     &QApplication::quit, Qt::QueuedConnection);
    controller.begin();
    const int code = app.exec();
    tolvan::setInteraction(nullptr);
    return code;
}
