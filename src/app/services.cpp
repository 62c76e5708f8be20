#include "app/services.h"

#include "admin/core/administration.h"
#include "admin/windows/tform4.h"
#include "datastore/core/connect.h"
#include "datastore/windows/tlogview.h"
#include "startup/core/embedded_files.h"
#include "startup/core/startup_services.h"
#include "startup/windows/tform3.h"

#include "startup/core/appstate.h"

#include <QApplication>

namespace tolvan {

void connectStartupServices(TForm4& administrationWindow) {
    StartupServices& services = startupServices();
    connectDataStore(services);
    services.loadAdministrationSettings = [&administrationWindow] {
        LoadAdministrationSettings(administration());
        administrationWindow.showValues();
    };
    services.showServerFolder = [&administrationWindow](const QString& folder) {
        administration().caleServer = folder;
        administrationWindow.showValues();
    };
    services.automaticBackupFolder = [] { return administration().caleSalvari; };
    services.deployEmbeddedFiles = [] { DeployEmbeddedFiles(); };
    services.registerArchiveFileType = [] {
        RegisterArchiveFileType(QString::fromLatin1(kArchiveExtension),
                                QCoreApplication::applicationFilePath());
    };
}

void connectToolbar(TForm3& toolbar, TForm4& administrationWindow) {
    administrationWindow.setTemplateHandlers(&EditTemplate, &ResetTemplate);
    toolbar.setMenuHandler(QStringLiteral("Istoricul modificarii datelor"),
                           [&toolbar] { ShowChangeLogWindow(&toolbar); });
    toolbar.setAdministrationHandler([&toolbar, &administrationWindow] {
        if (administrationWindow.ShowAdministration() == TForm4::Outcome::EndProgram) {
            // A new server folder takes effect at the next start.
            toolbar.reject();
        }
    });
}

}  // namespace tolvan
