/*
 * Brings an older register up to the current table layouts and template files at each start.
 * UpgradeDatabase records the program version and deletes templates that the stored version marks
 * as outdated, then redeploys them. It then opens the data folder and probes which columns are
 * missing or narrow. Next it runs a fixed list of steps in order, each only when its probe is set.
 * A step adds or widens columns or migrates the oldest table, and its fill UPDATE is guarded by a
 * pending mark in the settings file. Counter resync, table packing and the parcel-number split
 * used by the migration sit alongside.
 */
#include "datastore/core/upgrade.h"

#include "datastore/core/ids.h"
#include "datastore/core/tables.h"
#include "platform/text/numbers.h"
#include "startup/core/appstate.h"
#include "startup/core/counties.h"
#include "startup/core/folders.h"
#include "startup/core/interaction.h"
#include "startup/core/settings.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tolvan {

using dbase::Database;
using dbase::Error;
using dbase::Field;
using dbase::Status;

namespace {

// The settings section that holds the stored version, the chosen county and the pending-step mark.
const QString kConst = QStringLiteral("CONST");
// The step whose columns were added but whose fill statement has not yet succeeded. The
// added column makes its probe pass at the next start, so without this mark a fill that
// failed once (a crash, a full disk) would never run and the new column would stay blank.
const QString kPendingStep = QStringLiteral("UPGRADEPAS");

Field C(const char* name, int width) { return Field::character(QLatin1String(name), width); }
Field N(const char* name, int width, int decimals = 0) {
    return Field::numeric(QLatin1String(name), width, decimals);
}
Field D(const char* name) { return Field::date(QLatin1String(name)); }

// A missing file is ignored and a failed removal is not reported; the name is matched without
// regard to case.
void removeDataFile(const QString& name) {
    const QString path = caseBlindPath(appState().dataFolder, name);
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

const Field* findField(const QList<Field>& fields, const char* name) {
    for (const Field& f : fields)
        if (f.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Presence is checked first, so a missing table gives an error naming its expected path under the
// data folder.
dbase::Result<QList<Field>> layoutOf(Database& db, const QString& table) {
    if (!db.hasTable(table))
        return Error{appState().dataFolder + QLatin1Char('/') + table + QStringLiteral(".dbf"), -1,
                     QStringLiteral("tabela lipseste")};
    return db.fields(table);
}

// The county chosen in the administration window, as the contract editor stores it.
QString chosenCounty() {
    // The setting holds the county index times 10000: a stored 30000 selects the entry at index 3.
    // An index outside the list falls back to index 0.
    const qint64 index = ReadSettingNumber(kConst, QStringLiteral("JUDET")) / 10000;
    return countyList().value(index >= 0 && index < countyList().size() ? int(index) : 0);
}

// Inserts rows with one statement per few hundred rows: a statement's fixed cost in the
// engine is far above a row's, and an old table may hold tens of thousands of parcels.
Status insertRows(Database& db, const QString& head, const QString& tuple,
                  const QList<QVariantList>& rows) {
    // Rows go in batches of up to 400 tuples: 1000 rows make statements of 400, 400 and 200. Each
    // row's values are appended in order, so every row must hold exactly as many values as the
    // tuple has markers.
    constexpr int kRowsPerStatement = 400;
    for (qsizetype at = 0; at < rows.size(); at += kRowsPerStatement) {
        const qsizetype n = std::min<qsizetype>(kRowsPerStatement, rows.size() - at);
        QStringList tuples;
        QVariantList params;
        for (qsizetype i = at; i < at + n; ++i) {
            tuples.append(tuple);
            params.append(rows[i]);
        }
        if (auto s = db.exec(head + tuples.join(QStringLiteral(", ")), params); !s)
            return s;
    }
    return {};
}

// Fills Contract and Parcele from the oldest layout, one transaction for both tables.
Status migrateContracte(Database& db) {
    // Ordering by NRCON, DATACON and NUME1 puts the parcels of one contract on consecutive rows,
    // which the grouping loop below relies on.
    auto rows = db.query(QStringLiteral("SELECT * FROM Contracte ORDER BY NRCON, DATACON, NUME1"));
    if (!rows)
        return rows.error();
    ProgressScope progress(QStringLiteral("Actualizare versiune..."), rows->rowCount());

    QString error;
    // IDCON is set to 1 before any work; it is raised to the real next id only after the old file
    // is gone.
    if (!SetCounter(QStringLiteral("IDCON"), 1, &error))
        return Error{QString(), -1, error};
    // Ids are numbered here and the counters written once at the end: the same figures as
    // taking each from the settings file, without rewriting it for every old row.
    // Contract is new and empty when the old table is met, so ids start at 1; should it hold
    // rows after all, the migrated ones go above them instead of repeating their ids.
    auto maxContract = db.scalar(QStringLiteral("SELECT MAX(IDCON) FROM Contract"));
    auto maxParcel = db.scalar(QStringLiteral("SELECT MAX(IDPARC) FROM Parcele"));
    if (!maxContract)
        return maxContract.error();
    if (!maxParcel)
        return maxParcel.error();
    // With an empty Contract, MAX is NULL, toLongLong gives 0 and ids start at 1. Parcels also
    // respect a counter already above the table: a counter of 50 with a MAX of 12 starts at 50.
    qint64 nextContract = std::max<qint64>(1, maxContract->toLongLong() + 1);
    qint64 nextParcel = std::max({qint64(1), PeekCounter(QStringLiteral("IDPARC")).toLongLong(),
                                  maxParcel->toLongLong() + 1});

    QList<QVariantList> contracts;
    QList<QVariantList> parcels;
    QString previousKey;
    bool first = true;
    qint64 contractId = 0;
    const dbase::QueryResult& r = *rows;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QVariant nrcon = r.value(i, QStringLiteral("NRCON"));
        const QVariant datacon = r.value(i, QStringLiteral("DATACON"));
        const QVariant nume1 = r.value(i, QStringLiteral("NUME1"));
        // The unit-separator character keeps keys distinct when fields would run together: "1" +
        // "23" and "12" + "3" differ.
        const QString key = nrcon.toString() + QLatin1Char('\x1f') + datacon.toString() +
                            QLatin1Char('\x1f') + nume1.toString();
        // A new key starts a new contract with the next id; its ninth value, SUPRAFT, starts null
        // and gathers areas below. Three parcel rows under (5, date, name), then one under (6,
        // ...), give contracts 1 and 2 and parcels 1 to 4.
        if (first || key != previousKey) {
            first = false;
            previousKey = key;
            contractId = nextContract++;
            contracts.append({contractId, nrcon, datacon, r.value(i, QStringLiteral("EXPIRA")),
                              nume1, r.value(i, QStringLiteral("CNP1")),
                              r.value(i, QStringLiteral("NUME2")), r.value(i, QStringLiteral("CNP2")),
                              QVariant()});
        }
        // SUPRAFT: the sum of the contract's parcels, as SUM() gives it (NULL when no
        // parcel has an area). Summed here because a correlated UPDATE over the rows of an
        // open transaction scans Parcele once per contract.
        const QVariant area = r.value(i, QStringLiteral("SUPRAF"));
        // Index 8 is the SUPRAFT slot; a null area leaves the total unchanged, so a contract whose
        // parcels have no area stays null.
        QVariant& total = contracts.last()[8];
        if (!area.isNull())
            total = total.isNull() ? QVariant(area.toDouble()) : QVariant(total.toDouble() + area.toDouble());
        // The PARCNR text is split into its leading number and the rest, which are stored as
        // PARCNR and PARCDET.
        const ParcelNumber parcel = SplitParcelNumber(r.value(i, QStringLiteral("PARCNR")).toString());
        parcels.append({contractId, nextParcel++, r.value(i, QStringLiteral("TARLADEN")),
                        r.value(i, QStringLiteral("TARLANR")), parcel.number, parcel.detail,
                        r.value(i, QStringLiteral("SUPRAF"))});
        progress.step();
    }

    // Both inserts share one transaction; any failure returns before the commit.
    dbase::Transaction tx(db);
    if (!tx.status())
        return tx.status();
    // VALOARE 0 and TIPPLATA 'LEI' are written as literals, so each contract row carries nine
    // bound values.
    if (auto s = insertRows(db,
                            QStringLiteral("INSERT INTO Contract (IDCON, NRCON, DATACON, EXPIRA, "
                                           "NUME1, CNP1, NUME2, CNP2, SUPRAFT, VALOARE, TIPPLATA) VALUES "),
                            QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'LEI')"), contracts);
        !s)
        return s;
    // BLOCF is 0 for every migrated parcel; each row binds seven values.
    if (auto s = insertRows(db,
                            QStringLiteral("INSERT INTO Parcele (IDCON, IDPARC, TARLADEN, TARLANR, "
                                           "PARCNR, PARCDET, BLOCF, SUPRAF) VALUES "),
                            QStringLiteral("(?, ?, ?, ?, ?, ?, 0, ?)"), parcels);
        !s)
        return s;
    if (auto s = tx.commit(); !s)
        return s;

    // Deleted right after the commit, so a later start does not migrate the rows twice.
    const QString oldFile = db.tablePath(QStringLiteral("Contracte"));
    (void)db.detach(QStringLiteral("Contracte"));
    // The detach result is ignored; only a failed file removal returns an error.
    if (!QFile::remove(oldFile))
        return Error{oldFile, -1, QStringLiteral("fisierul nu poate fi sters")};
    // The counters are stored as the next unused ids, one past the last ones numbered.
    if (!SetCounter(QStringLiteral("IDCON"), nextContract, &error) ||
        !SetCounter(QStringLiteral("IDPARC"), nextParcel, &error))
        return Error{QString(), -1, error};
    return {};
}

// number is the value written as the pending mark; due comes from the probes; fill runs only after
// alter succeeds.
struct Step {
    int number;
    bool due;
    std::function<Status()> alter;  // the layout change (and file work) of the step
    std::function<Status()> fill;   // its UPDATE, or empty
};

}  // namespace

// True only when no probe asks for a step.
bool UpgradeProbes::current() const {
    return !(plati2HasNumara || parceleLacksCateg || parceleLacksVecinn || parceleLacksAparcnr ||
             parceleLacksNrcad || parceleLacksLocalit || parceleLacksAct ||
             parceleLacksNrcadold || parceleAcultnrNarrow || contracteExists ||
             contractLacksNrinreg || contractLacksObs || contractLacksTipcon ||
             contractLacksFisier || contractLacksNrcper || contractLacksTelefon ||
             contractLacksNotificari || contractNume2Narrow || contractActpNarrow);
}

// Plati2, Parcele and Contract must exist, or their error is returned; Contracte is only checked
// for presence. Names are matched without regard to case.
dbase::Result<UpgradeProbes> ProbeDatabase(Database& db) {
    UpgradeProbes p;
    auto plati = layoutOf(db, QStringLiteral("Plati2"));
    if (!plati)
        return plati.error();
    p.plati2HasNumara = findField(*plati, "NUMARA") != nullptr;

    auto parcele = layoutOf(db, QStringLiteral("Parcele"));
    if (!parcele)
        return parcele.error();
    p.parceleLacksCateg = !findField(*parcele, "CATEG");
    p.parceleLacksVecinn = !findField(*parcele, "VECINN");
    p.parceleLacksAparcnr = !findField(*parcele, "APARCNR");
    p.parceleLacksNrcad = !findField(*parcele, "NRCAD");
    p.parceleLacksLocalit = !findField(*parcele, "LOCALIT");
    p.parceleLacksAct = !findField(*parcele, "ACT");
    p.parceleLacksNrcadold = !findField(*parcele, "NRCADOLD");
    const Field* acultnr = findField(*parcele, "ACULTNR");
    // A missing ACULTNR is not narrow; its addition is left to the APARCNR step.
    p.parceleAcultnrNarrow = acultnr && acultnr->width < 4;

    p.contracteExists = db.hasTable(QStringLiteral("Contracte"));

    auto contract = layoutOf(db, QStringLiteral("Contract"));
    if (!contract)
        return contract.error();
    p.contractLacksNrinreg = !findField(*contract, "NRINREG");
    p.contractLacksObs = !findField(*contract, "OBS");
    p.contractLacksTipcon = !findField(*contract, "TIPCON");
    p.contractLacksFisier = !findField(*contract, "FISIER");
    p.contractLacksNrcper = !findField(*contract, "NRCPER");
    p.contractLacksTelefon = !findField(*contract, "TELEFON");
    p.contractLacksNotificari = !findField(*contract, "NOTIFICARI");
    const Field* nume2 = findField(*contract, "NUME2");
    // The same rule holds for NUME2 and ACTP: an absent column counts as wide enough.
    p.contractNume2Narrow = nume2 && nume2->width < 250;
    const Field* actp = findField(*contract, "ACTP");
    p.contractActpNarrow = actp && actp->width < 240;
    return p;
}

Status UpgradeDatabase(const std::function<void()>& deployEmbeddedFiles) {
    const auto deploy = [&] {
        if (deployEmbeddedFiles)
            deployEmbeddedFiles();
    };

    // 1.
    const qint64 stored = ReadSettingNumber(kConst, QStringLiteral("Versiune"));
    QString error;
    // The current version, times 10000 and rounded, is written before any step, so the template
    // removals below run only on the first start after an update; a write failure stops the
    // upgrade.
    if (!WriteSettingNumber(kConst, QStringLiteral("Versiune"),
                            std::llround(kProgramVersion * 10000), &error))
        return Error{QString(), -1, error};
    // 2. to 5.: templates whose older copies no longer fit.
    if (stored < 10094) {
        // Each threshold compares the version stored before this start; deploy puts back the
        // removed templates and does nothing when no callback was given.
        removeDataFile(QStringLiteral("Cen1.xls"));
        deploy();
    }
    if (stored < 10116) {
        for (const char* f : {"BordPLC.xls", "Expirate.xls", "TabNom.xls", "Lista.xls"})
            removeDataFile(QLatin1String(f));
        deploy();
    }
    if (stored < 10131) {
        removeDataFile(QStringLiteral("COf.rtf"));
        deploy();
    }
    if (stored < 10125) {
        removeDataFile(QStringLiteral("Expirate.xls"));
        deploy();
    }
    // 6.
    RemoveFormerPaymentsTable();

    // The payments cleanup and the template work run before the data store opens, so they happen
    // even when opening fails.
    auto opened = openDataStore();
    if (!opened)
        return opened.error();
    Database& db = **opened;

    // 7.
    auto probed = ProbeDatabase(db);
    if (!probed)
        return probed.error();
    const UpgradeProbes p = *probed;

    // add, update and widen build closures that run only when the step loop calls them; table
    // names are string literals, while fields, SQL and values are captured by value.
    const auto add = [&db](const char* table, const QList<Field>& fields) {
        return [&db, table, fields] { return db.addFields(QLatin1String(table), fields); };
    };
    const auto update = [&db](const QString& sql, const QVariantList& params = {}) {
        return [&db, sql, params] { return db.exec(sql, params); };
    };
    const auto widen = [&db](const char* table, const char* column, int width) {
        // A failing widen is ignored: the probe still finds the column narrow next time.
        return [&db, table, column, width] {
            (void)WidenField(db, QLatin1String(table), QLatin1String(column), width);
            return Status();
        };
    };
    // then runs b only after a succeeds; the file work in b is skipped when the column change
    // fails.
    const auto then = [](std::function<Status()> a, std::function<void()> b) {
        return [a, b] {
            if (auto s = a(); !s)
                return s;
            b();
            return Status();
        };
    };

    // Steps run in list order, and each alter works on the layout that earlier steps left. Step 9
    // adds ACTP only 32 wide, so the first step 10 widens it when step 9 is due or the probe found
    // it narrow.
    const std::vector<Step> steps = {
        {8, p.contracteExists, [&db] { return migrateContracte(db); }, {}},
        {9, p.contractLacksNrinreg,
         add("Contract", {N("NRINREG", 12), D("DATAINREG"), C("ADRESA1", 80), C("LOC1", 24),
                          C("JUD1", 24), C("MAMA", 24), C("TATA", 24), C("CISERIA", 4),
                          C("CINR", 10), C("CIPOL", 32), C("ACTP", 32)}),
         update(QStringLiteral("UPDATE Contract SET NRINREG = NRCON, DATAINREG = DATACON, "
                               "ADRESA1 = '', LOC1 = '', JUD1 = ?, MAMA = '', TATA = '', "
                               "CISERIA = '', CINR = '', CIPOL = '', ACTP = ''"),
                {chosenCounty()})},
        // ACTP is widened here; its own width probe lets a failed widening be tried again.
        {10, p.parceleLacksCateg || p.contractActpNarrow || p.contractLacksNrinreg,
         widen("Contract", "ACTP", 240), {}},
        {10, p.parceleLacksCateg,
         add("Parcele", {C("CATEG", 40), C("CULTURA", 40), N("SUPU", 10, 4)}),
         update(QStringLiteral("UPDATE Parcele SET CATEG = 'Teren arabil', CULTURA = '', "
                               "SUPU = SUPRAF"))},
        {11, p.parceleLacksVecinn,
         add("Parcele", {C("VECINN", 100), C("VECINE", 100), C("VECINS", 100), C("VECINV", 100)}),
         {}},
        {12, p.contractLacksObs, add("Contract", {C("OBS", 254)}), {}},
        {13, p.contractLacksTipcon, add("Contract", {C("TIPCON", 32)}),
         update(QStringLiteral("UPDATE Contract SET TIPCON = 'ARENDA'"))},
        {14, p.contractNume2Narrow, widen("Contract", "NUME2", 250), {}},
        {15, p.parceleLacksAparcnr, add("Parcele", {N("APARCNR", 6), C("ACULTNR", 4)}), {}},
        {16, p.parceleLacksNrcad, add("Parcele", {C("NRCAD", 30)}), {}},
        {17, p.parceleLacksLocalit, add("Parcele", {C("LOCALIT", 32), N("SIRUTA", 6)}),
         update(QStringLiteral("UPDATE Parcele SET SIRUTA = 0"))},
        {18, p.plati2HasNumara,
         [&db] {
             // Drops whichever of ACT, SERIA and NUMARA Plati2 still has, read at run time rather
             // than taken from the probe.
             auto fields = db.fields(QStringLiteral("Plati2"));
             if (!fields)
                 return fields.status();
             QStringList present;
             for (const char* name : {"ACT", "SERIA", "NUMARA"})
                 if (findField(*fields, name))
                     present.append(QLatin1String(name));
             return db.dropFields(QStringLiteral("Plati2"), present);
         },
         {}},
        {19, p.parceleAcultnrNarrow, widen("Parcele", "ACULTNR", 4), {}},
        {20, p.contractLacksFisier, add("Contract", {C("FISIER", 160)}),
         update(QStringLiteral("UPDATE Contract SET FISIER = ''"))},
        {21, p.parceleLacksAct, add("Parcele", {C("ACT", 32)}),
         update(QStringLiteral("UPDATE Parcele SET ACT = ''"))},
        {22, p.contractLacksNrcper, add("Contract", {C("NRCPER", 12), C("NRIPER", 12)}),
         update(QStringLiteral("UPDATE Contract SET NRCPER = '', NRIPER = ''"))},
        {23, p.contractLacksTelefon,
         then(add("Contract", {C("TELEFON", 25), C("EMAIL", 60)}),
              [deploy] {
                  removeDataFile(QStringLiteral("Expirate.xls"));
                  removeDataFile(QStringLiteral("Filtrare.xls"));
                  deploy();
              }),
         {}},
        {24, p.contractLacksNotificari,
         then(add("Contract", {C("NOTIFICARI", 200), C("ADRESA2", 80), C("LOC2", 24),
                               C("JUD2", 24)}),
              [] { removeDataFile(QStringLiteral("Expirate.xls")); }),
         {}},
        {25, p.parceleLacksNrcadold,
         add("Parcele", {C("NRCADOLD", 30)}),
         then(update(QStringLiteral("UPDATE Parcele SET NRCADOLD = NRCAD")),
              [deploy] {
                  removeDataFile(QStringLiteral("DetCon.xls"));
                  deploy();
              })},
    };

    // One pending number is kept, and an empty mark reads as 0, which no step uses. A step that is
    // not due but matches the mark already has its alter applied, so only its fill runs, and then
    // the mark is cleared.
    const qint64 pending = ReadSetting(kConst, kPendingStep).toLongLong();
    for (const Step& step : steps) {
        if (!step.due) {
            if (step.fill && pending == step.number) {
                if (auto s = step.fill(); !s)
                    return s;
                WriteSetting(kConst, kPendingStep, QString());
            }
            continue;
        }
        // The mark is written before alter, so a failure between the column change and the fill
        // leaves it set for the next start; if the mark cannot be written, the step does not run.
        if (step.fill &&
            !WriteSetting(kConst, kPendingStep, QString::number(step.number), &error))
            return Error{QString(), -1, error};
        if (auto s = step.alter(); !s)
            return s;
        if (step.fill) {
            if (auto s = step.fill(); !s)
                return s;
            // The clearing write is not checked; a mark left set makes the next start run this
            // fill once more.
            WriteSetting(kConst, kPendingStep, QString());
        }
    }
    return {};
}

// Deletes Plati.dbf from the data folder, whatever its case, when it is present.
void RemoveFormerPaymentsTable() { removeDataFile(QStringLiteral("Plati.dbf")); }

Status WidenField(Database& db, const QString& table, const QString& column, int newWidth) {
    return db.widenField(table, column, newWidth);
}

// Opens a new session for this call and packs the named table through it.
Status PackTable(const QString& table) {
    auto db = openDataStore();
    if (!db)
        return db.error();
    return (*db)->pack(table);
}

Status ResyncCounters() {
    auto opened = openDataStore();
    if (!opened)
        return opened.error();
    Database& db = **opened;
    // first stays an ok Status until the first error, which is kept; later tables are still
    // processed.
    Status first;
    for (const IdColumn& id : idColumns()) {
        auto largest = LargestId(db, id);
        if (!largest) {
            if (first)
                first = largest.error();
            continue;
        }
        // Only ever forward: a lower counter would hand out ids again, and a higher one
        // may belong to rows another process is adding right now, not yet visible here.
        QString error;
        // The counter goes to one past the largest id: a table whose largest id is 41 gets a
        // counter of at least 42.
        if (!RaiseCounter(id.column, *largest + 1, &error) && first)
            first = Error{QString(), -1, error};
    }
    return first;
}

ParcelNumber SplitParcelNumber(const QString& text) {
    // The text is upper-cased and trimmed first, so " 12a " gives number 12 and detail "A".
    const QString t = text.toUpper().trimmed();
    int digits = 0;
    while (digits < t.size() && t[digits] >= QLatin1Char('0') && t[digits] <= QLatin1Char('9'))
        ++digits;
    ParcelNumber r;
    // Without leading digits the number is 0: "B5" gives 0 and "B5". toLongLong also gives 0 for a
    // digit run too long for 64 bits.
    r.number = digits ? t.left(digits).toLongLong() : 0;
    QString rest = t.mid(digits);
    // One separator after the digits is dropped: "7/3" gives 7 and "3", while "7 - 3" loses only
    // the space and keeps "- 3".
    if (!rest.isEmpty() && QStringLiteral(" -./\\").contains(rest[0]))
        rest.remove(0, 1);
    r.detail = rest.trimmed();
    return r;
}

}  // namespace tolvan
