#include "app/services.h"

#include "admin/core/administration.h"
#include "admin/windows/tform4.h"
#include "startup/core/startup_services.h"
#include "startup/windows/tform3.h"

#include <QApplication>

namespace tolvan {

void connectStartupServices(TForm4& administrationWindow) {
    StartupServices& services = startupServices();
    services.loadAdministrationSettings = [&administrationWindow] {
        LoadAdministrationSettings(administration());
        administrationWindow.showValues();
    };
    services.showServerFolder = [&administrationWindow](const QString& folder) {
        administration().caleServer = folder;
        administrationWindow.showValues();
    };
    services.automaticBackupFolder = [] { return administration().caleSalvari; };
}

void connectToolbar(TForm3& toolbar, TForm4& administrationWindow) {
    toolbar.setAdministrationHandler([&toolbar, &administrationWindow] {
        if (administrationWindow.ShowAdministration() == TForm4::Outcome::EndProgram) {
            // A new server folder takes effect at the next start.
            toolbar.reject();
        }
    });
}

}  // namespace tolvan
