/*
 * Builds a test register in a fresh temporary program folder and lets the contract-report tests
 * inspect what the reports leave behind. The two free helpers fill a Contract or Parcel from the
 * fields the tests vary, plus fixed filler fields. SetUp points the application state at the
 * temporary folder and its Data subfolder, creates the tables, deploys the embedded files and then
 * opens the database, in that order. put() inserts one record through the same column lists used
 * by the record code. TearDown optionally saves the produced workbooks and closes the database
 * before the fixture's folder goes away.
 */
#include "report_register.h"

#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace tolvan::test {

// Creates the register's tables in folder; SetUp calls it before the database is opened on that
// folder.
void createRegisterTables(const QString& folder);

Contract reportContract(qint64 id, const char* tipcon, qint64 nrcon, const char* nrcper,
                        QDate datacon, QDate expira, const char* nume1, const char* cnp1,
                        const char* nume2, double valoare, const char* tipplata, double supraft,
                        qint64 nrinreg, QDate datainreg) {
    Contract c;
    c.idcon = id;
    // Text arguments are read as Latin-1, so only plain or Latin-1 strings belong in them.
    c.tipcon = QString::fromLatin1(tipcon);
    c.nrcon = nrcon;
    c.nrcper = QString::fromLatin1(nrcper);
    c.datacon = datacon;
    c.expira = expira;
    c.nume1 = QString::fromLatin1(nume1);
    c.cnp1 = QString::fromLatin1(cnp1);
    c.nume2 = QString::fromLatin1(nume2);
    c.valoare = valoare;
    c.tipplata = QString::fromLatin1(tipplata);
    c.supraft = supraft;
    c.nrinreg = nrinreg;
    c.datainreg = datainreg;
    // Address and locality of the lessor are the same for every contract built here.
    c.adresa1 = QStringLiteral("STR. MARE 1");
    c.loc1 = QStringLiteral("SATU MARE");
    return c;
}

Parcel reportParcel(qint64 idparc, qint64 idcon, const char* tarla, qint64 parcnr, qint64 blocf,
                    double supraf, const char* categ, const char* localit, qint64 aparcnr) {
    Parcel p;
    p.idparc = idparc;
    p.idcon = idcon;
    p.tarlanr = QString::fromLatin1(tarla);
    p.tarladen = QStringLiteral("LA LUNCA");
    p.parcnr = parcnr;
    p.blocf = blocf;
    p.supraf = supraf;
    // supu is given the same area as supraf.
    p.supu = supraf;
    p.categ = QString::fromLatin1(categ);
    p.localit = QString::fromLatin1(localit);
    p.aparcnr = aparcnr;
    // The parcel's acultnr is its own id as text, e.g. "7" for idparc 7.
    p.acultnr = QString::number(idparc);
    p.act = QStringLiteral("TP 12/1995");
    return p;
}

void ReportRegister::SetUp() {
    // ASSERT_TRUE only stops SetUp itself; gtest then skips the test body.
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dataFolder());
    AppState& app = appState();
    app.programFolder = dir.path();
    // Data and local data share one folder, so reports reading either find the same tables.
    app.dataFolder = dataFolder();
    app.localDataFolder = dataFolder();
    app.tempFolder = dir.path() + "/Temp";
    app.windowsFolder = dir.path() + "/Windows";
    app.operatorName = "STATIA-7 - contabil";
    createRegisterTables(dataFolder());
    // Runs after programFolder is set, so the files land in the temporary program folder;
    // programFiles() leaves out the icon they include.
    DeployEmbeddedFiles();
    user = std::make_unique<ScriptedInteraction>();
    auto opened = dbase::Database::open(dataFolder());
    ASSERT_TRUE(opened) << opened.error().text().toStdString();
    // Only a successfully opened database reaches db.
    db = std::move(*opened);
}

void ReportRegister::TearDown() {
    // TOLVAN_KEEP_DOCUMENTS names a folder that keeps the workbooks made, for a look.
    if (const QString keep = qEnvironmentVariable("TOLVAN_KEEP_DOCUMENTS"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const QString& name : QDir(dir.path()).entryList({"*.xls"}, QDir::Files)) {
            // QFile::copy does not overwrite, so an older copy is removed first.
            QFile::remove(keep + "/" + name);
            QFile::copy(dir.path() + "/" + name, keep + "/" + name);
        }
    }
    // The database is closed before the temporary folder, destroyed with the fixture, is deleted.
    db.reset();
    user.reset();
}

void ReportRegister::put(const Contract& c) {
    QStringList marks;
    // One placeholder per column, e.g. three columns give "?, ?, ?". contractValues must list the
    // values in the same order as contractColumns.
    for (int i = 0; i < contractColumns().size(); ++i) marks << "?";
    auto s = db->exec(QString("INSERT INTO Contract (%1) VALUES (%2)")
                          .arg(contractColumns().join(", "), marks.join(", ")),
                      contractValues(c));
    ASSERT_TRUE(s) << s.error().text().toStdString();
}

void ReportRegister::put(const Parcel& p) {
    QStringList marks;
    // Same scheme as for contracts, with the parcel column and value lists.
    for (int i = 0; i < parcelColumns().size(); ++i) marks << "?";
    auto s = db->exec(QString("INSERT INTO Parcele (%1) VALUES (%2)")
                          .arg(parcelColumns().join(", "), marks.join(", ")),
                      parcelValues(p));
    ASSERT_TRUE(s) << s.error().text().toStdString();
}

void ReportRegister::putRegister() {
    // Each contract's supraft equals the sum of its parcels: contract 1 has 2.0 + 1.5 + 0.25 =
    // 3.75, contract 2 has 1.25 + 0.75 = 2.0, contract 3 has 0.4 + 0.6 + 0.5 = 1.5.
    put(reportContract(1, "ARENDA", 5, "", {2015, 3, 1}, {2020, 3, 1}, "POPESCU ION",
                       "1800101123456", "AGRO SRL", 1500, "LEI", 3.75, 10, {2015, 3, 2}));
    // Signed and ending in the same year: one year in the tarla schedule.
    put(reportContract(2, "ARENDA", 7, "A", {2016, 2, 1}, {2016, 11, 30}, "ANTON MARIA",
                       "2750505123456", "AGRO SRL", 800, "KG/HA", 2.0, 11, {2016, 2, 3}));
    put(reportContract(3, "ARENDA", 9, "", {2014, 1, 10}, {2024, 1, 10}, "POPESCU ION",
                       "1700707123456", "FERMA SA", 2000, "EURO", 1.5, 8, {2014, 1, 12}));
    put(reportContract(4, "CONCESIUNE", 12, "", {2013, 5, 5}, {2018, 5, 5}, "BARBU GEO",
                       "1600606123456", "FERMA SA", 300, "LEI", 0.9, 4, {2013, 5, 6}));
    // Contract 5 ended on 31.12.2014, so it is expired on today().
    put(reportContract(5, "ARENDA", 3, "", {2010, 1, 1}, {2014, 12, 31}, "CRISAN ANA",
                       "2650303123456", "AGRO SRL", 100, "LEI", 1.0, 2, {2010, 1, 2}));
    put(reportParcel(1, 1, "2", 1, 101, 2.0, "Teren arabil", "SATU MARE", 501));
    put(reportParcel(2, 1, "10", 3, 102, 1.5, "Pasuni naturale", "SATU MARE", 502));
    put(reportParcel(3, 2, "2", 4, 101, 1.25, "Teren arabil", "CAREI", 501));
    put(reportParcel(4, 2, "1", 5, 101, 0.75, "Teren arabil", "CAREI", 503));
    put(reportParcel(5, 3, "10", 3, 103, 0.4, "Teren arabil", "SATU MARE", 504));
    put(reportParcel(6, 3, "1", 7, 103, 0.6, "Teren arabil", "SATU MARE", 505));
    // Parcels 7 and 11 have no land category.
    put(reportParcel(7, 3, "1", 8, 103, 0.5, "", "SATU MARE", 506));
    // Left behind by a contract deleted long ago.
    put(reportParcel(8, 99, "3", 9, 104, 0.3, "Vii, pepiniere viticole si hameisti", "CAREI",
                     508));
    put(reportParcel(9, 4, "1", 10, 104, 0.9, "Teren arabil", "CAREI", 507));
    put(reportParcel(10, 5, "2", 11, 101, 1.0, "Teren arabil", "CAREI", 509));
    put(reportParcel(11, 1, "2", 12, 101, 0.25, "", "SATU MARE", 501));
}

QStringList ReportRegister::programFiles() const {
    // Only files are listed, so the Data subfolder itself is left out.
    QStringList names = QDir(dir.path()).entryList(QDir::Files);
    names.removeAll("ico1.ico");  // the archive icon, written with the templates
    names.sort();
    return names;
}

QStringList ReportRegister::dataFolderState() const {
    QStringList state;
    // Comparing two snapshots shows whether a report wrote or touched any data file.
    for (const QFileInfo& f : QDir(dataFolder()).entryInfoList(QDir::Files, QDir::Name))
        state << QString("%1 %2 %3").arg(f.fileName()).arg(f.size()).arg(
                     f.lastModified().toMSecsSinceEpoch());
    return state;
}

}  // namespace tolvan::test
