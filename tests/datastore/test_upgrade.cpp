// The upgrade of older data folders: version-keyed template refreshes, every probe and
// step, the migration of the one-table layout, idempotence, resuming after a failure,
// and the counters and pack that follow it at start-up.

#include "datastore/core/tables.h"
#include "datastore/core/upgrade.h"
#include "datastore_fixture.h"
#include "startup/core/settings.h"

#include <QDirIterator>
#include <QFile>

namespace tolvan::test {
namespace {

// This date is shared by the early folder's first contract, its payment and every row of the
// one-table migration. The tests expect it back as DATACON and DATAINREG after the upgrade.
const QDate kDate(2003, 2, 1);

// The oldest Contract layout the tests build has eleven columns, with NUME2 only 40 wide. It lacks
// the registration, address, type and file columns that the upgrade must add.
QList<Field> earlyContract() {
    return {N("IDCON", 10), N("NRCON", 12), D("DATACON"), D("EXPIRA"), C("NUME1", 40),
            C("CNP1", 13), C("NUME2", 40), C("CNP2", 13), N("SUPRAFT", 10, 4),
            N("VALOARE", 12, 4), C("TIPPLATA", 10)};
}
// The oldest Parcele layout has eight columns and no category, crop, usable-area, cadastre or
// SIRUTA column.
QList<Field> earlyParcele(int suprafWidth = 10) {
    return {N("IDCON", 10), N("IDPARC", 10), C("TARLADEN", 32), C("TARLANR", 32),
            N("PARCNR", 10), C("PARCDET", 20), N("BLOCF", 10), N("SUPRAF", suprafWidth, 4)};
}
// The current Plati2 layout gets ACT and SERIA inserted at positions 4 and 5 and NUMARA appended,
// the three columns the upgrade drops. The 17 values of the payment row in makeEarlyFolder follow
// this order, so a change to the current layout shifts them.
QList<Field> earlyPlati2() {
    QList<Field> f = tableLayout(QStringLiteral("Plati2"))->fields;
    f.insert(4, C("ACT", 20));
    f.insert(5, C("SERIA", 10));
    f.append(C("NUMARA", 10));
    return f;
}
// Returns the current layout with one column's width replaced, so a file can be up to date except
// for that column. A name not in the layout leaves the list unchanged.
QList<Field> currentWith(const char* table, const char* column, int width) {
    QList<Field> f = tableLayout(QLatin1String(table))->fields;
    for (Field& x : f)
        if (x.name == QLatin1String(column))
            x.width = width;
    return f;
}

// This fixture's deploy callback only counts calls, so tests can check how many template refreshes
// UpgradeDatabase requested without deploying any file.
class UpgradeTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        deploy = [this] { ++deploys; };
    }

    // Writes the three data tables in their earliest layouts with sample rows, plus an empty Log
    // in the current layout. The second contract has no EXPIRA, an empty CNP1 and TIPPLATA KG/HA.
    // The second parcel has an empty PARCDET and BLOCF 55. The upgrade must carry all of these
    // through.
    void makeEarlyFolder() {
        makeTable(QStringLiteral("Contract.dbf"), earlyContract(),
                  {{qint64(1), qint64(10), kDate, QDate(2013, 2, 1), QStringLiteral("POPESCU ION"),
                    QStringLiteral("1700101123456"), QStringLiteral("AGRO SRL"),
                    QStringLiteral("RO123"), 2.5, 300.0, QStringLiteral("LEI")},
                   {qint64(2), qint64(11), QDate(2004, 3, 5), QVariant(), QStringLiteral("ION ANA"),
                    QString(), QStringLiteral("AGRO SRL"), QString(), 1.25, 0.0,
                    QStringLiteral("KG/HA")}});
        makeTable(QStringLiteral("Parcele.dbf"), earlyParcele(),
                  {{qint64(1), qint64(1), QStringLiteral("LUNCA"), QStringLiteral("12"),
                    qint64(123), QStringLiteral("4"), qint64(0), 2.5},
                   {qint64(2), qint64(2), QStringLiteral("DEAL"), QStringLiteral("3"), qint64(7),
                    QString(), qint64(55), 1.25}});
        QList<dbase::Table::Row> pay = {{qint64(1), qint64(1), qint64(0), QStringLiteral("ARENDA 2003"),
                                         QStringLiteral("vechi"), QStringLiteral("A"), QStringLiteral("7"),
                                         kDate, qint64(2003), QStringLiteral("LEI"), QStringLiteral("LEI"),
                                         1.0, 300.0, 300.0, 0.0, QString(), QStringLiteral("9")}};
        makeTable(QStringLiteral("Plati2.dbf"), earlyPlati2(), pay);
        makeTable(QStringLiteral("Log.dbf"), tableLayout(QStringLiteral("Log"))->fields);
    }

    // Name -> (type, width, decimals) of a table file.
    QMap<QString, std::tuple<char, int, int>> columns(const QString& file) {
        // Keying by column name makes the comparison ignore column order and check only the set of
        // names with their type, width and decimals.
        QMap<QString, std::tuple<char, int, int>> m;
        for (const Field& f : layout(file))
            m.insert(f.name, {f.type, f.width, f.decimals});
        return m;
    }
    // Only tables from tableList are compared with their current layouts, so Log's layout is not
    // checked here.
    void expectCurrentLayouts() {
        for (const QString& t : tableList()) {
            QMap<QString, std::tuple<char, int, int>> want;
            for (const Field& f : tableLayout(t)->fields)
                want.insert(f.name, {f.type, f.width, f.decimals});
            EXPECT_EQ(columns(t + QStringLiteral(".dbf")), want) << t.toStdString();
        }
    }
    // Snapshots every .dbf file in the data folder by full path. An equal later snapshot proves
    // that no table was rewritten, added or removed.
    QMap<QString, QByteArray> tableBytes() {
        QMap<QString, QByteArray> m;
        for (QDirIterator it(data, {QStringLiteral("*.dbf")}, QDir::Files); it.hasNext();) {
            QFile f(it.next());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            m.insert(f.fileName(), f.readAll());
        }
        return m;
    }
    // Creates or truncates the file with a single byte, which is enough for the tests to see
    // whether the upgrade deletes it.
    void touch(const QString& file) {
        QFile f(path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // Counts deploy calls; tests reset it to 0 before a run whose calls they want to count.
    int deploys = 0;
    std::function<void()> deploy;
};

// Starts from the earliest folder with every removable template present and runs the whole
// upgrade. It then checks the layouts, the template removals, the stored version and the data
// moved into the new columns.
TEST_F(UpgradeTest, EarliestLayoutReceivesEveryStep) {
    makeEarlyFolder();
    // The county is stored in the settings as a number, and the upgrade is expected to write its
    // name into JUD1 of every contract.
    WriteSettingNumber(QStringLiteral("CONST"), QStringLiteral("JUDET"), 12 * 10000);  // CLUJ
    const QStringList refreshed = {"Cen1.xls",  "BordPLC.xls", "Expirate.xls", "TabNom.xls",
                                   "Lista.xls", "COf.rtf",     "Filtrare.xls", "DetCon.xls",
                                   "Plati.dbf"};
    for (const QString& f : refreshed)
        touch(f);
    // ModCon3.rtf is not among the targeted files and must survive, so the upgrade deletes only
    // what it targets.
    touch(QStringLiteral("ModCon3.rtf"));

    const auto s = UpgradeDatabase(deploy);
    ASSERT_TRUE(s.ok()) << s.error().text().toStdString();

    expectCurrentLayouts();
    EXPECT_EQ(deploys, 6);  // four version-keyed refreshes, steps 23 and 25
    for (const QString& f : refreshed)
        EXPECT_FALSE(QFile::exists(path(f))) << f.toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("ModCon3.rtf"))));
    // The stored version is left at the newest step, so a later run skips every version-keyed
    // refresh.
    EXPECT_EQ(ReadSetting(QStringLiteral("CONST"), QStringLiteral("Versiune")), QStringLiteral("1.0151"));

    // NRINREG and DATAINREG are expected to copy NRCON and DATACON: contract 1 has 10 and kDate,
    // contract 2 has 11 and 5 March 2004.
    const auto c = rows(QStringLiteral(
        "SELECT IDCON, NRINREG, DATAINREG, JUD1, ADRESA1, TIPCON, FISIER, NRCPER, NUME2, "
        "SUPRAFT, TIPPLATA FROM Contract ORDER BY IDCON"));
    ASSERT_EQ(c.rowCount(), 2);
    EXPECT_EQ(c.value(0, "NRINREG"), QVariant(qint64(10)));
    EXPECT_EQ(c.value(0, "DATAINREG"), QVariant(kDate));
    EXPECT_EQ(c.value(1, "NRINREG"), QVariant(qint64(11)));
    EXPECT_EQ(c.value(1, "DATAINREG"), QVariant(QDate(2004, 3, 5)));
    // Both contracts get the county name, type ARENDA and an empty ADRESA1. Their lessee text must
    // survive the widening of NUME2 from 40 to 250.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c.value(i, "JUD1").toString(), QStringLiteral("CLUJ"));
        EXPECT_EQ(c.value(i, "TIPCON").toString(), QStringLiteral("ARENDA"));
        EXPECT_EQ(c.value(i, "ADRESA1").toString(), QString());
        EXPECT_EQ(c.value(i, "NUME2").toString(), QStringLiteral("AGRO SRL"));
    }
    // The second contract keeps its area and its KG/HA payment type, so existing values are not
    // reset to defaults.
    EXPECT_EQ(c.value(1, "SUPRAFT"), QVariant(1.25));
    EXPECT_EQ(c.value(1, "TIPPLATA").toString(), QStringLiteral("KG/HA"));

    // The new SUPU must start equal to SUPRAF (2.5 and 1.25), and CATEG must get its default text.
    const auto p = rows(QStringLiteral(
        "SELECT IDPARC, CATEG, CULTURA, SUPU, SIRUTA, ACT, NRCADOLD, PARCNR, BLOCF FROM Parcele "
        "ORDER BY IDPARC"));
    ASSERT_EQ(p.rowCount(), 2);
    EXPECT_EQ(p.value(0, "CATEG").toString(), QStringLiteral("Teren arabil"));
    EXPECT_EQ(p.value(0, "SUPU"), QVariant(2.5));
    EXPECT_EQ(p.value(1, "SUPU"), QVariant(1.25));
    // The added SIRUTA reads 0 for rows that had no value. BLOCF 55 shows that existing columns
    // keep their data.
    EXPECT_EQ(p.value(1, "SIRUTA"), QVariant(qint64(0)));
    EXPECT_EQ(p.value(1, "BLOCF"), QVariant(qint64(55)));

    // DOCJUS and NRP keep their values while ACT, SERIA and NUMARA are dropped around them.
    const auto pay = rows(QStringLiteral("SELECT DOCJUS, NRP, DEPLATA, SCOP FROM Plati2"));
    ASSERT_EQ(pay.rowCount(), 1);
    EXPECT_EQ(pay.value(0, "DOCJUS").toString(), QStringLiteral("ARENDA 2003"));
    EXPECT_EQ(pay.value(0, "NRP").toString(), QStringLiteral("7"));
    EXPECT_EQ(pay.value(0, "DEPLATA"), QVariant(300.0));
}

// After a successful upgrade, a second run must leave every table byte for byte equal and request
// no deploy, because each step finds its work already done.
TEST_F(UpgradeTest, SecondRunChangesNothing) {
    makeEarlyFolder();
    ASSERT_TRUE(UpgradeDatabase(deploy).ok());
    const auto before = tableBytes();
    deploys = 0;
    ASSERT_TRUE(UpgradeDatabase(deploy).ok());
    EXPECT_EQ(tableBytes(), before);
    EXPECT_EQ(deploys, 0);
}

// One folder is reused for every case: all six templates are recreated and Versiune is rewritten
// before each run. Each case then checks which files were removed and how many deploys were made.
TEST_F(UpgradeTest, TemplateRefreshesFollowTheStoredVersion) {
    ASSERT_TRUE(CreateMissingTables().ok());
    struct Case {
        const char* stored;  // CONST/Versiune as written, empty when absent
        int deploys;
        QStringList removed;
    };
    const QStringList all = {"Cen1.xls", "BordPLC.xls", "Expirate.xls", "TabNom.xls",
                             "Lista.xls", "COf.rtf"};
    // The cases place the refreshes at 1.0094, 1.0116, 1.0125 and 1.0131, and a stored version
    // below a threshold triggers that refresh. Example: 1.0116 is below 1.0125 and 1.0131, so
    // Expirate.xls and COf.rtf go with two deploys. A version equal to a threshold counts as done,
    // so 1.0094 keeps Cen1.xls. An absent version behaves as the oldest.
    const QList<Case> cases = {
        {"", 4, all},
        {"1.0093", 4, all},
        {"1.0094", 3, {"BordPLC.xls", "Expirate.xls", "TabNom.xls", "Lista.xls", "COf.rtf"}},
        {"1.0116", 2, {"Expirate.xls", "COf.rtf"}},
        {"1.0124", 2, {"Expirate.xls", "COf.rtf"}},
        {"1.0125", 1, {"COf.rtf"}},
        {"1.0131", 0, {}},
        {"1.0151", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        for (const QString& f : all)
            touch(f);
        WriteSetting(QStringLiteral("CONST"), QStringLiteral("Versiune"), QLatin1String(c.stored));
        deploys = 0;
        ASSERT_TRUE(UpgradeDatabase(deploy).ok());
        EXPECT_EQ(deploys, c.deploys);
        for (const QString& f : all)
            EXPECT_EQ(QFile::exists(path(f)), !c.removed.contains(f)) << f.toStdString();
        // Whatever was stored, including nothing, the version afterwards reads as the number
        // 10151.
        EXPECT_EQ(ReadSettingNumber(QStringLiteral("CONST"), QStringLiteral("Versiune")), 10151);
    }
}

TEST_F(UpgradeTest, OneTableLayoutBecomesContractsAndParcels) {
    // Three parcels of contract 5 of 01.02.2003 for one lessor, contract 5 of the same day
    // for another lessor, and contract 6.
    QList<dbase::Table::Row> old;
    // Appends one old row. Dates, CNP, lessee and tarla are the same in every row, so only NRCON,
    // lessor, parcel text and area vary.
    const auto row = [&](qint64 nr, const char* lessor, const char* parcel, double area) {
        old.append({qint64(nr), kDate, QDate(2013, 2, 1), QLatin1String(lessor), QStringLiteral("1"),
                    QStringLiteral("AGRO SRL"), QStringLiteral("RO2"), QStringLiteral("LUNCA"),
                    QStringLiteral("T1"), QLatin1String(parcel), area});
    };
    row(6, "VASILE", "9", 3.0);
    row(5, "POPA", "123/4", 1.5);
    row(5, "POPA", "7 A", 0.25);
    row(5, "ANTON", "12", 4.0);
    row(5, "POPA", "A12", 1.0);
    makeTable(QStringLiteral("Contracte.dbf"),
              {N("NRCON", 6), D("DATACON"), D("EXPIRA"), C("NUME1", 40), C("CNP1", 13),
               C("NUME2", 40), C("CNP2", 13), C("TARLADEN", 32), C("TARLANR", 32),
               C("PARCNR", 10), N("SUPRAF", 10, 4)},
              old);
    ASSERT_TRUE(CreateMissingTables().ok());
    SetCounter(QStringLiteral("IDCON"), 40);   // reset by the migration
    SetCounter(QStringLiteral("IDPARC"), 100); // continued by it

    ASSERT_TRUE(UpgradeDatabase(deploy).ok());

    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Contracte.dbf"))));
    EXPECT_TRUE(ui.progressDescriptions.contains(QStringLiteral("Actualizare versiune...")));
    const auto c = rows(QStringLiteral(
        "SELECT IDCON, NRCON, NUME1, SUPRAFT, VALOARE, TIPPLATA, EXPIRA FROM Contract ORDER BY IDCON"));
    // Rows that share NRCON, DATACON and NUME1 become one contract. POPA's three parcels sum to
    // SUPRAFT 1.5 + 0.25 + 1.0 = 2.75. Each new contract starts with VALOARE 0 and TIPPLATA LEI.
    ASSERT_EQ(c.rowCount(), 3);
    // Ordered by NRCON, DATACON, NUME1: ANTON and POPA of contract 5, then contract 6.
    const QList<std::tuple<qint64, const char*, double>> want = {
        {5, "ANTON", 4.0}, {5, "POPA", 2.75}, {6, "VASILE", 3.0}};
    for (int i = 0; i < 3; ++i) {
        // IDCON is renumbered from 1 in group order, ignoring the counter value of 40 set before.
        EXPECT_EQ(c.value(i, "IDCON"), QVariant(qint64(i + 1)));
        EXPECT_EQ(c.value(i, "NRCON"), QVariant(std::get<0>(want[i])));
        EXPECT_EQ(c.value(i, "NUME1").toString(), QLatin1String(std::get<1>(want[i])));
        EXPECT_DOUBLE_EQ(c.value(i, "SUPRAFT").toDouble(), std::get<2>(want[i]));
        EXPECT_EQ(c.value(i, "VALOARE"), QVariant(0.0));
        EXPECT_EQ(c.value(i, "TIPPLATA").toString(), QStringLiteral("LEI"));
        EXPECT_EQ(c.value(i, "EXPIRA"), QVariant(QDate(2013, 2, 1)));
    }
    const auto p = rows(QStringLiteral(
        "SELECT IDCON, IDPARC, PARCNR, PARCDET, BLOCF, TARLADEN FROM Parcele ORDER BY IDPARC"));
    ASSERT_EQ(p.rowCount(), 5);
    // Parcel ids continue from the IDPARC counter's 100, one per old row, so the five rows take
    // 100 to 104.
    EXPECT_EQ(p.value(0, "IDPARC"), QVariant(qint64(100)));
    EXPECT_EQ(p.value(4, "IDPARC"), QVariant(qint64(104)));
    qint64 popa = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.value(i, "BLOCF"), QVariant(qint64(0)));
        // SplitParcelNumber turns "123/4" into PARCNR 123 and PARCDET "4". That parcel must belong
        // to POPA's contract, IDCON 2.
        if (p.value(i, "PARCNR") == QVariant(qint64(123))) {
            EXPECT_EQ(p.value(i, "PARCDET").toString(), QStringLiteral("4"));
            popa = p.value(i, "IDCON").toLongLong();
        }
    }
    EXPECT_EQ(popa, 2);
    // Both counters end past the last id used: IDCON 4 after three contracts, and IDPARC 105 after
    // 104.
    EXPECT_EQ(PeekCounter(QStringLiteral("IDCON")), QStringLiteral("4"));
    EXPECT_EQ(PeekCounter(QStringLiteral("IDPARC")), QStringLiteral("105"));
}

TEST_F(UpgradeTest, MigrationThatFailsLeavesNeitherTableChanged) {
    // The second parcel number does not fit PARCNR: nothing of the first row may stay.
    makeTable(QStringLiteral("Contracte.dbf"),
              {N("NRCON", 6), D("DATACON"), D("EXPIRA"), C("NUME1", 40), C("CNP1", 13),
               C("NUME2", 40), C("CNP2", 13), C("TARLADEN", 32), C("TARLANR", 32),
               C("PARCNR", 12), N("SUPRAF", 10, 4)},
              {{qint64(1), kDate, QVariant(), QStringLiteral("A"), QString(), QString(), QString(),
                QString(), QString(), QStringLiteral("4"), 1.0},
               {qint64(2), kDate, QVariant(), QStringLiteral("B"), QString(), QString(), QString(),
                QString(), QString(), QStringLiteral("12345678901"), 1.0}});
    ASSERT_TRUE(CreateMissingTables().ok());
    // After the failure, Contracte.dbf must remain for a retry, and Contract and Parcele must hold
    // no rows, so the first row's inserts are not left behind.
    EXPECT_FALSE(UpgradeDatabase(deploy).ok());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Contracte.dbf"))));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Contract")).value(0, 0), QVariant(qint64(0)));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Parcele")).value(0, 0), QVariant(qint64(0)));
}

TEST(SplitParcelNumber, NumberAndDetail) {
    // Each case lists the input text, the expected number and the expected detail. "123/4" splits
    // at the slash. Text that starts with a letter gives number 0 and the whole text as detail.
    // Spaces are trimmed and the detail upper-cased, so " 15-3b " gives 15 and "3B". Only one
    // separator is consumed, so "5//2" keeps "/2". Empty text gives 0 and an empty detail.
    const QList<std::tuple<const char*, qint64, const char*>> cases = {
        {"123/4", 123, "4"}, {"7 A", 7, "A"},   {"A12", 0, "A12"}, {" 15-3b ", 15, "3B"},
        {"8\\2", 8, "2"},    {"9.1", 9, "1"},   {"42", 42, ""},    {"", 0, ""},
        {"5//2", 5, "/2"},   {"6  x", 6, "X"},
    };
    for (const auto& [text, number, detail] : cases) {
        const ParcelNumber p = SplitParcelNumber(QLatin1String(text));
        EXPECT_EQ(p.number, number) << text;
        EXPECT_EQ(p.detail, QLatin1String(detail)) << text;
    }
}

TEST_F(UpgradeTest, StopsAtAStepThatFailsAndResumesThereNextTime) {
    // Holding Plati2 open makes step 18 fail. Parcele already has SIRUTA, so earlier steps stayed
    // done. Contract lacks FISIER, so no later step ran after the failure.
    makeEarlyFolder();
    {
        // Another workstation has Plati2 open: the drop of its old columns (step 18) fails.
        auto held = dbase::Table::open(path(QStringLiteral("Plati2.dbf")), dbase::Table::ReadOnly);
        ASSERT_TRUE(held.ok());
        const auto s = UpgradeDatabase(deploy);
        ASSERT_FALSE(s.ok());
        // NUMARA still present shows that the failed drop did not half happen.
        EXPECT_TRUE(columns(QStringLiteral("Plati2.dbf")).contains(QStringLiteral("NUMARA")));
        EXPECT_TRUE(columns(QStringLiteral("Parcele.dbf")).contains(QStringLiteral("SIRUTA")));
        EXPECT_FALSE(columns(QStringLiteral("Contract.dbf")).contains(QStringLiteral("FISIER")));
    }
    // The held handle closes when the block above ends, so this run can resume at the failed step
    // and finish.
    const auto s = UpgradeDatabase(deploy);
    ASSERT_TRUE(s.ok()) << s.error().text().toStdString();
    expectCurrentLayouts();
    const auto c = rows(QStringLiteral("SELECT NRINREG, TIPCON, FISIER FROM Contract ORDER BY IDCON"));
    EXPECT_EQ(c.value(0, "NRINREG"), QVariant(qint64(10)));
    EXPECT_EQ(c.value(0, "TIPCON").toString(), QStringLiteral("ARENDA"));
}

TEST_F(UpgradeTest, AFillThatFailedAfterItsColumnsWereAddedRunsAtTheNextStart) {
    // An area too large for the new usable-area column: step 10 adds CATEG, CULTURA, SUPU
    // and then its UPDATE fails.
    makeTable(QStringLiteral("Contract.dbf"), tableLayout(QStringLiteral("Contract"))->fields);
    makeTable(QStringLiteral("Plati2.dbf"), tableLayout(QStringLiteral("Plati2"))->fields);
    makeTable(QStringLiteral("Log.dbf"), tableLayout(QStringLiteral("Log"))->fields);
    QList<Field> parcele = tableLayout(QStringLiteral("Parcele"))->fields;
    // Parcele is current except for the three columns step 10 adds. SUPRAF is widened to 14 so
    // that 123456.5 fits there. SUPU cannot hold it: at width 10 with 4 decimals, "123456.5000"
    // needs 11 characters.
    parcele.removeIf([](const Field& f) {
        return f.name == QLatin1String("CATEG") || f.name == QLatin1String("CULTURA") ||
               f.name == QLatin1String("SUPU");
    });
    for (Field& f : parcele)
        if (f.name == QLatin1String("SUPRAF"))
            f.width = 14;
    makeTable(QStringLiteral("Parcele.dbf"), parcele);
    {
        auto d = db();
        ASSERT_TRUE(d->exec(QStringLiteral("INSERT INTO Parcele (IDPARC, SUPRAF) VALUES (1, 123456.5), (2, 3)")).ok());
    }
    // The columns stay added after the fill fails, so the next run must notice the unfinished fill
    // even though no column is missing.
    ASSERT_FALSE(UpgradeDatabase(deploy).ok());
    EXPECT_TRUE(columns(QStringLiteral("Parcele.dbf")).contains(QStringLiteral("CATEG")));

    {
        auto d = db();  // the user corrects the area
        ASSERT_TRUE(d->exec(QStringLiteral("UPDATE Parcele SET SUPRAF = 12.5 WHERE IDPARC = 1")).ok());
    }
    // With the area corrected, the rerun fills both rows: SUPU copies SUPRAF (12.5 and 3), CATEG
    // gets its default, and UPGRADEPAS must read empty afterwards.
    ASSERT_TRUE(UpgradeDatabase(deploy).ok());
    const auto p = rows(QStringLiteral("SELECT CATEG, SUPU FROM Parcele ORDER BY IDPARC"));
    ASSERT_EQ(p.rowCount(), 2);
    EXPECT_EQ(p.value(0, "CATEG").toString(), QStringLiteral("Teren arabil"));
    EXPECT_EQ(p.value(0, "SUPU"), QVariant(12.5));
    EXPECT_EQ(p.value(1, "SUPU"), QVariant(3.0));
    EXPECT_EQ(ReadSetting(QStringLiteral("CONST"), QStringLiteral("UPGRADEPAS")), QString());
}

TEST_F(UpgradeTest, NarrowColumnsAreWidenedWithTheirDataAndRetriedWhenHeld) {
    // NUME2 starts 100 wide instead of 250, and ACULTNR 2 wide instead of 4, where "7b" still
    // fits.
    makeTable(QStringLiteral("Contract.dbf"), currentWith("Contract", "NUME2", 100));
    makeTable(QStringLiteral("Parcele.dbf"), currentWith("Parcele", "ACULTNR", 2));
    makeTable(QStringLiteral("Plati2.dbf"), tableLayout(QStringLiteral("Plati2"))->fields);
    makeTable(QStringLiteral("Log.dbf"), tableLayout(QStringLiteral("Log"))->fields);
    {
        auto d = db();
        ASSERT_TRUE(d->exec(QStringLiteral("INSERT INTO Contract (IDCON, NUME2) VALUES (1, 'SC AGRO SRL')")).ok());
        ASSERT_TRUE(d->exec(QStringLiteral("INSERT INTO Parcele (IDPARC, ACULTNR, NRCAD) VALUES (1, '7b', '555')")).ok());
    }
    {
        // Widening fails while the table is open elsewhere; the upgrade goes on.
        auto held = dbase::Table::open(path(QStringLiteral("Contract.dbf")), dbase::Table::ReadOnly);
        ASSERT_TRUE(held.ok());
        ASSERT_TRUE(UpgradeDatabase(deploy).ok());
        // While Contract is held, its widening is skipped and the upgrade still succeeds. Parcele
        // is not held and is widened in the same run.
        EXPECT_EQ(std::get<1>(columns(QStringLiteral("Contract.dbf")).value(QStringLiteral("NUME2"))), 100);
        EXPECT_EQ(std::get<1>(columns(QStringLiteral("Parcele.dbf")).value(QStringLiteral("ACULTNR"))), 4);
    }
    // The next run retries the skipped widening, so both files reach the current layout with their
    // text intact.
    ASSERT_TRUE(UpgradeDatabase(deploy).ok());
    expectCurrentLayouts();
    EXPECT_EQ(rows(QStringLiteral("SELECT NUME2 FROM Contract")).value(0, 0).toString(),
              QStringLiteral("SC AGRO SRL"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ACULTNR FROM Parcele")).value(0, 0).toString(),
              QStringLiteral("7b"));
}

TEST_F(UpgradeTest, OnlyTheMissingNewestColumnsAreAdded) {
    // Each table lacks only its newest columns, and stored version 1.0140 is past the four
    // version-keyed refreshes. The run must add the columns, copy NRCAD into NRCADOLD and deploy
    // only for step 25.
    QList<Field> parcele = tableLayout(QStringLiteral("Parcele"))->fields;
    parcele.removeIf([](const Field& f) { return f.name == QLatin1String("NRCADOLD"); });
    QList<Field> contract = tableLayout(QStringLiteral("Contract"))->fields;
    contract.removeIf([](const Field& f) {
        return QStringList({"NOTIFICARI", "ADRESA2", "LOC2", "JUD2"}).contains(f.name);
    });
    makeTable(QStringLiteral("Contract.dbf"), contract);
    makeTable(QStringLiteral("Parcele.dbf"), parcele);
    makeTable(QStringLiteral("Plati2.dbf"), tableLayout(QStringLiteral("Plati2"))->fields);
    WriteSetting(QStringLiteral("CONST"), QStringLiteral("Versiune"), QStringLiteral("1.0140"));
    touch(QStringLiteral("DetCon.xls"));
    touch(QStringLiteral("Expirate.xls"));
    touch(QStringLiteral("Filtrare.xls"));
    {
        auto d = db();
        // Parcel 2's empty NRCAD must give an empty NRCADOLD.
        ASSERT_TRUE(d->exec(QStringLiteral("INSERT INTO Parcele (IDPARC, NRCAD) VALUES (1, '5543'), (2, '')")).ok());
    }
    ASSERT_TRUE(UpgradeDatabase(deploy).ok());
    expectCurrentLayouts();
    EXPECT_EQ(deploys, 1);  // step 25 only
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("DetCon.xls"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Expirate.xls"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Filtrare.xls"))));  // step 23 not due
    const auto p = rows(QStringLiteral("SELECT NRCADOLD FROM Parcele ORDER BY IDPARC"));
    EXPECT_EQ(p.value(0, 0).toString(), QStringLiteral("5543"));
    EXPECT_EQ(p.value(1, 0).toString(), QString());
}

TEST_F(UpgradeTest, MissingTableIsAnError) {
    // Only Contract.dbf exists, and the error text must name Plati2, one of the missing tables.
    makeTable(QStringLiteral("Contract.dbf"), tableLayout(QStringLiteral("Contract"))->fields);
    const auto s = UpgradeDatabase(deploy);
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().text().contains(QStringLiteral("Plati2"))) << s.error().text().toStdString();
}

TEST_F(UpgradeTest, DamagedTableIsRefusedAndLeftAsFound) {
    ASSERT_TRUE(CreateMissingTables().ok());
    QFile f(path(QStringLiteral("Parcele.dbf")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Cutting the file to 40 bytes leaves a header too short to read. The upgrade must refuse, and
    // every table file must keep its bytes, so no step writes to any table.
    f.resize(40);  // header cut short
    f.close();
    const auto before = tableBytes();
    EXPECT_FALSE(UpgradeDatabase(deploy).ok());
    EXPECT_EQ(tableBytes(), before);
}

}  // namespace
}  // namespace tolvan::test
