/*
 * Wires data-store operations into the start-up hooks of StartupServices. Hooks with a result turn
 * a failed Status into false plus its text in *error; the others show the failure in an error
 * message.
 */
#include "datastore/core/connect.h"

#include "datastore/core/changelog.h"
#include "datastore/core/tables.h"
#include "datastore/core/upgrade.h"
#include "startup/core/interaction.h"

namespace tolvan {

namespace {

bool report(const dbase::Status& s, QString* error) {
    if (s)
        return true;
    if (error)
        *error = s.error().text();
    return false;
}

void show(const dbase::Status& s) {
    if (!s)
        Mesaj(QStringLiteral("Eroare"), s.error().text(), ButtonOk, KindError);
}

}  // namespace

void connectDataStore(StartupServices& services) {
    services.createMissingTables = [](QString* error) {
        // The first data step: the later ones open every table of the folder.
        RemoveFormerPaymentsTable();
        return report(CreateMissingTables(), error);
    };
    services.purgeChangeLog = [] { show(PurgeChangeLog()); };
    // Captures services by reference, so services must outlive the hook. deployEmbeddedFiles is
    // read when the upgrade calls back, not when the hook is set.
    services.upgradeDatabase = [&services](QString* error) {
        return report(UpgradeDatabase([&services] {
                          if (services.deployEmbeddedFiles)
                              services.deployEmbeddedFiles();
                      }),
                      error);
    };
    services.packTable = [](const QString& table, QString* error) {
        return report(PackTable(table), error);
    };
    services.resyncCounters = [] { show(ResyncCounters()); };
    services.logAction = [](const QString& action) { show(LogAction(action)); };
}

}  // namespace tolvan
