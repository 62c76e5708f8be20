/*
 * Points the shared application state at a scratch folder, creates the tables, deploys the
 * embedded templates and then inserts three contracts and four parcels. The first step that fails
 * writes its text to error and returns false, keeping whatever it had already made. All sample
 * values are fixed except the contract dates, which lie one year before and four years after
 * today.
 */
#include "window_register.h"

#include "contracts/core/records.h"
#include "datastore/core/tables.h"
#include "platform/dbase/database.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"

#include <QDir>

namespace tolvan::test {

bool makeWindowRegister(const QString& folder, QString* error) {
    AppState& app = appState();
    app.programFolder = folder;
    app.dataFolder = folder + "/Data";
    app.localDataFolder = app.dataFolder;
    app.tempFolder = folder + "/Temp";
    app.windowsFolder = folder + "/Windows";
    QDir().mkpath(app.dataFolder);
    QDir().mkpath(app.windowsFolder);
    // The tables are created before the templates are deployed and before the database is opened
    // for the inserts.
    if (auto s = CreateMissingTables(); !s) {
        *error = s.error().text();
        return false;
    }
    DeployEmbeddedFiles();
    auto db = dbase::Database::open(app.dataFolder);
    if (!db) {
        *error = db.error().text();
        return false;
    }
    // Builds one "?" per column and binds v in the same order, so v must hold exactly one value
    // per column.
    auto insert = [&](const QString& table, const QStringList& columns, const QVariantList& v) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << "?";
        auto s = (*db)->exec(QString("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table, columns.join(", "), marks.join(", ")),
                             v);
        if (!s)
            *error = s.error().text();
        return bool(s);
    };
    struct C {
        qint64 id, nr;
        const char *tip, *nume1, *nume2, *unit;
        double value, area;
    };
    const C contracts[] = {{1, 5, "ARENDA", "POPESCU ION", "AGRO SRL", "LEI", 1500, 3.5},
                           {2, 7, "ARENDA", "ANTON MARIA", "FERMA SA", "KG/HA", 800, 2},
                           {3, 9, "CONCESIUNE", "BARBU GEO", "AGRO SRL", "LEI", 300, 1}};
    for (const C& x : contracts) {
        Contract c;
        c.idcon = x.id;
        c.nrcon = x.nr;
        c.tipcon = x.tip;
        c.nume1 = x.nume1;
        c.nume2 = x.nume2;
        c.tipplata = x.unit;
        c.valoare = x.value;
        c.supraft = x.area;
        // Dates relative to today keep the sample contracts equally far from their expiry whenever
        // the tests run.
        c.datacon = QDate::currentDate().addYears(-1);
        c.expira = QDate::currentDate().addYears(4);
        c.datainreg = c.datacon;
        c.nrinreg = x.nr;
        if (!insert("Contract", contractColumns(), contractValues(c)))
            return false;
    }
    const char* tarlas[] = {"10", "2", "1", "2"};
    for (int i = 0; i < 4; ++i) {
        Parcel p;
        p.idparc = i + 1;
        // i % 3 + 1 gives the parcels to contracts 1, 2, 3 and 1. The blocks alternate between 100
        // and 101, and the localities between DOROLT and CAREI.
        p.idcon = i % 3 + 1;
        p.tarlanr = tarlas[i];
        p.parcnr = 10 + i;
        p.blocf = 100 + i % 2;
        p.supraf = 1.0;
        p.categ = "Teren arabil";
        p.localit = i % 2 ? "CAREI" : "DOROLT";
        if (!insert("Parcele", parcelColumns(), parcelValues(p)))
            return false;
    }
    return true;
}

}  // namespace tolvan::test
