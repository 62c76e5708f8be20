#include "app/updater_services.h"

#include "startup/core/startup_services.h"
#include "updater/core/program_side.h"
#include "updater/embedded/embedded_updater.h"

#include <QCoreApplication>

namespace tolvan {

void connectUpdater() {
    StartupServices& services = startupServices();
    // The folder of the program's files, which an installer replaces; the data may live
    // elsewhere (TOLVAN_HOME, or the user's data folder of a package install).
    services.handOverToInstaller = [] {
        return updater::HandOverToInstaller(QCoreApplication::applicationDirPath(),
                                            QCoreApplication::applicationFilePath()) ==
               updater::HandOver::Started;
    };
    services.startUpdater = [] {
        // The program never waits for the updater and goes on whether it started or not.
        updater::StartUpdater(QCoreApplication::applicationDirPath(), updater::EmbeddedUpdater());
    };
}

}  // namespace tolvan
