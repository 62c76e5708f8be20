/*
 * Fills the start-up services with handlers and wires the toolbar's menus, the contracts
 * register's buttons and the backup dialog. The handlers capture the windows by reference, so the
 * windows passed in must outlive every later call. Administration values live in the shared
 * administration() object: a handler writes there first, then showValues refreshes the window.
 * connectBackups wraps whatever createMissingTables holds when it runs, so call order matters; in
 * main it comes after connectStartupServices.
 */
#include "app/services.h"

#include "app/contract_report_services.h"
#include "app/payment_report_services.h"
#include "app/payment_services.h"

#include "admin/core/administration.h"
#include "admin/core/backup.h"
#include "admin/windows/backup_window.h"
#include "admin/windows/administration_window.h"
#include "contracts/core/contract_documents.h"
#include "contracts/core/data_checks.h"
#include "contracts/windows/register_window.h"
#include "contracts/windows/registermodels.h"
#include "contracts/windows/sale_price_dialog.h"
#include "datastore/core/connect.h"
#include "datastore/windows/change_log_window.h"
#include "reports/core/contract_exports.h"
#include "reports/core/data_check_reports.h"
#include "startup/core/embedded_files.h"
#include "startup/core/startup_services.h"
#include "startup/windows/toolbar_window.h"

#include "startup/core/appstate.h"

#include <QApplication>

namespace tolvan {

void connectStartupServices(AdministrationWindow& administrationWindow) {
    StartupServices& services = startupServices();
    connectDataStore(services);
    // The settings are loaded into the shared administration() object before the window reads them
    // back with showValues.
    services.loadAdministrationSettings = [&administrationWindow] {
        LoadAdministrationSettings(administration());
        administrationWindow.showValues();
    };
    // The folder is stored in administration() in memory only, so the window's server label
    // matches the folder in use.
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

namespace {

// Collects every row the register's contract model holds at call time, in row order.
QList<Contract> contractsShown(const RegisterWindow& reg) {
    QList<Contract> list;
    for (int i = 0; i < reg.contracts().rowCount(); ++i)
        list.append(reg.contracts().contract(i));
    return list;
}

QList<Parcel> parcelsShown(const RegisterWindow& reg) {
    QList<Parcel> list;
    for (int i = 0; i < reg.parcels().rowCount(); ++i)
        list.append(reg.parcels().parcel(i));
    return list;
}

// The register's document and export buttons.
void connectRegister(RegisterWindow& reg) {
    // The printed contract gets the parcels the register currently shows. The nominal table and
    // the export ignore the contract passed in and use every shown contract.
    reg.setPrintContractHandler([&reg](const Contract& c) { PrintContract(c, parcelsShown(reg)); });
    reg.setNominalTableHandler([&reg](const Contract&) { NominalTable(contractsShown(reg)); });
    reg.setExportHandler([&reg](const Contract&) {
        // Besides the contracts, the export receives the unit name from the administration and the
        // text of the register's type box.
        ExportContracts(contractsShown(reg), administration().comuna, reg.typeBoxText());
    });
    reg.setExportParcelsHandler([&reg](const Contract& c) { ExportParcels(c, parcelsShown(reg)); });
    reg.setSaleRequestHandler(
        [&reg](const Contract& c, const Parcel& p) { askPriceAndOpenSaleRequest(&reg, c, p); });
}

}  // namespace

void connectToolbar(ToolbarWindow& toolbar, AdministrationWindow& administrationWindow) {
    connectRegister(contractsRegister(&toolbar));
    connectPayments(contractsRegister(&toolbar));
    connectPaymentReports(toolbar);
    connectContractReports(toolbar);
    toolbar.setMenuHandler(QStringLiteral("Verificare Suprafata din contract cu Suma parcelelor"),
                           [] { AreaCheck(); });
    toolbar.setMenuHandler(QStringLiteral("Muta Denumirea tarlalei la Act de proprietate"),
                           [] { MoveTarlaNames(); });
    administrationWindow.setTemplateHandlers(&EditTemplate, &ResetTemplate);
    // When CheckUnitName returns true, the administration window is shown first. The register
    // opens afterwards in every case, and the outcome of the administration window is ignored.
    toolbar.setContractsHandler([&toolbar, &administrationWindow] {
        if (CheckUnitName(administration()))
            administrationWindow.ShowAdministration();
        openContractsRegister(&toolbar);
    });
    toolbar.setMenuHandler(QStringLiteral("Lista Suprafete"), [&toolbar] { openParcelList(&toolbar); });
    toolbar.setMenuHandler(QStringLiteral("Istoricul modificarii datelor"),
                           [&toolbar] { ShowChangeLogWindow(&toolbar); });
    // Closed leaves the toolbar running; only EndProgram rejects it.
    toolbar.setAdministrationHandler([&toolbar, &administrationWindow] {
        if (administrationWindow.ShowAdministration() ==
            AdministrationWindow::Outcome::EndProgram) {
            // A new server folder takes effect at the next start.
            toolbar.reject();
        }
    });
}

void connectBackups(ToolbarWindow& toolbar, BackupWindow& backupWindow) {
    StartupServices& services = startupServices();
    services.openArchiveAtStart = &OpenArchiveAtStart;
    services.buildArchive = [](const QString& archive) {
        // In archive mode (openArchive not empty), the open archive is written back instead of a
        // new archive being built from the data folder.
        return appState().openArchive.isEmpty() ? BuildArchive(archive) : WriteBackOpenArchive(archive);
    };
    services.writeKeptWork = &WriteBackArchive;
    services.sendToRemote = [&backupWindow](const QString& archive) { backupWindow.sendToRemote(archive); };
    // A restore cut off between its two renames is put back before the tables are checked.
    services.createMissingTables = [create = services.createMissingTables](QString* error) {
        // Runs before the tables are created, so that the tables are checked against the completed
        // restore.
        backup::FinishInterruptedRestore(appState().dataFolder);
        return !create || create(error);
    };
    // connectRemote, which main calls after this, sets the backup handler again.
    toolbar.setBackupHandler([&backupWindow] { return backupWindow.ShowBackupWindow(); });
}

}  // namespace tolvan
