// The register's workbooks and the area check on a data folder of their own, read back by
// xlrd (an independent reader); tolvan-cli's print and export commands run as scripts run
// them.
//
// Set TOLVAN_KEEP_DOCUMENTS to a folder to keep the nominal table for a look.

#include "contracts/core/records.h"
#include "reports/core/contract_exports.h"
#include "reports/core/data_check_reports.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "support/scripted_interaction.h"

#include "reports/fill_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tolvan::test {
// Defined elsewhere in the test sources; SetUp calls it to lay out the register's tables in the
// data folder before the database is opened.
void createRegisterTables(const QString& folder);
}

namespace tolvan {
namespace {

using test::dayNumber;
using test::readWithXlrd;
using test::XlrdBook;

// Each test gets its own temporary folder holding the program, data and temp folders, a fresh
// register, the embedded files and a scripted user, so nothing carries over between tests.
class Exports : public ::testing::Test {
protected:
    // The order matters: the application folders are set first, the tables are created before the
    // database opens them, and the scripted user exists before any report runs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dataFolder());
        AppState& app = appState();
        app.programFolder = dir.path();
        app.dataFolder = dataFolder();
        app.localDataFolder = dataFolder();
        app.tempFolder = dir.path() + "/Temp";
        app.operatorName = "STATIA-7 - contabil";
        test::createRegisterTables(dataFolder());
        DeployEmbeddedFiles();
        // What the report code shows the user (messages, progress descriptions, opened documents)
        // is recorded here for the tests to check.
        user = std::make_unique<test::ScriptedInteraction>();
        auto opened = dbase::Database::open(dataFolder());
        ASSERT_TRUE(opened) << opened.error().text().toStdString();
        db = std::move(*opened);
    }
    void TearDown() override {
        db.reset();
        user.reset();
    }
    QString dataFolder() const { return dir.path() + "/Data"; }
    QString out(const QString& name) const { return dir.path() + "/" + name; }

    // Builds one placeholder per column and binds values in the same order, so both lists must
    // have equal length; a failed insert marks the test failed and returns from this helper only.
    void insert(const QString& table, const QStringList& columns, const QVariantList& values) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << "?";
        auto s = db->exec(QString("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, columns.join(", "), marks.join(", ")),
                          values);
        ASSERT_TRUE(s) << s.error().text().toStdString();
    }
    // Stores the record and hands back the same value, so a report gets exactly what was stored; a
    // field changed on the copy afterwards is not in the table unless written there too.
    Contract put(Contract c) {
        insert("Contract", contractColumns(), contractValues(c));
        return c;
    }
    Parcel put(Parcel p) {
        insert("Parcele", parcelColumns(), parcelValues(p));
        return p;
    }

    QTemporaryDir dir;
    std::unique_ptr<dbase::Database> db;
    std::unique_ptr<test::ScriptedInteraction> user;
};

// Every contract built here shares one type, second party, value and payment unit; only the
// arguments vary. An empty optional leaves the stored area unset.
Contract contract(qint64 id, const char* nume1, qint64 nrcon, const char* nrcper, QDate datacon,
                  QDate expira, std::optional<double> supraft) {
    Contract c;
    c.idcon = id;
    c.tipcon = "ARENDA";
    c.nume1 = QString::fromLatin1(nume1);
    c.nume2 = "SC AGROSERV SRL";
    c.nrcon = nrcon;
    c.nrcper = QString::fromLatin1(nrcper);
    c.datacon = datacon;
    c.expira = expira;
    c.supraft = supraft;
    c.valoare = 1000;
    c.tipplata = "LEI";
    return c;
}

// The tarla and parcel numbers come from the id: id 2 gives tarla T2 and parcel number 20, as the
// parcel list test expects.
Parcel parcel(qint64 idcon, qint64 id, const char* categ, double area) {
    Parcel p;
    p.idcon = idcon;
    p.idparc = id;
    p.categ = QString::fromLatin1(categ);
    p.supraf = area;
    p.tarlanr = QString("T%1").arg(id);
    p.parcnr = id * 10;
    p.tarladen = "La Lunca";
    p.act = "TP 12/1995";
    return p;
}

// Column `col` of rows `first`..`last` of a sheet, as xlrd reads them.
QStringList column(const XlrdBook& book, const QString& sheet, const QString& col, int first,
                   int last) {
    // Rows are inclusive at both ends; a cell xlrd did not report comes back as an empty text, so
    // an absent cell and an empty one compare alike.
    QStringList values;
    for (int r = first; r <= last; ++r)
        values << book.value(QString("%1!%2%3").arg(sheet, col).arg(r));
    return values;
}

TEST_F(Exports, NominalTableSortedByLessorThenNumberWithCategories) {
    Contract a = put(contract(1, "POPA ION", 12, "", {2015, 3, 1}, {2020, 3, 1}, 4.25));
    // The registration fields go into the copy handed to the report and, through the UPDATE below,
    // into the stored row, because put wrote the contract before they were set. The padded ' B '
    // shows trimmed in column D.
    a.nrinreg = 345;
    a.nriper = " B ";
    a.datainreg = {2015, 3, 5};
    ASSERT_TRUE(
        db->exec("UPDATE Contract SET NRINREG = 345, NRIPER = ' B ', DATAINREG = ? "
                 "WHERE IDCON = 1",
                 {QDate(2015, 3, 5)}));
    const Contract b = put(contract(2, "ANTON MARIA", 7, "X", {2018, 1, 10}, {2021, 1, 10}, 2));
    const Contract c = put(contract(3, "POPA ION", 3, "", {2019, 5, 1}, {2024, 5, 1}, {}));
    put(parcel(1, 1, "F", 0.75));
    put(parcel(1, 2, "A", 1.5));
    put(parcel(1, 3, "A", 2));
    // A parcel without a category sorts first: the contract shows " - " and no area.
    put(parcel(2, 4, "", 1));
    put(parcel(2, 5, "A", 1));

    // Passed as a, b, c; the sheet orders them by lessor, then by the numeric value of the
    // contract number.
    const DocumentResult r = NominalTableReport(*db, {a, b, c}, out("nominal.xls"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(user->openedDocuments.isEmpty());
    if (const QString keep = qEnvironmentVariable("TOLVAN_KEEP_DOCUMENTS"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        QFile::remove(keep + "/nominal.xls");
        QFile::copy(r.path, keep + "/nominal.xls");
    }
    EXPECT_EQ(user->progressDescriptions, QStringList{"Pregatesc tabelul..."});
    const XlrdBook book = readWithXlrd(r.path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const QString s = "TabelNominal";
    // Data rows start at row 9: three contracts fill rows 9 to 11, and the total follows on row
    // 12.
    EXPECT_EQ(column(book, s, "A", 9, 11), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(book, s, "B", 9, 11), (QStringList{"ANTON MARIA", "POPA ION", "POPA ION"}));
    // By the number's value: "3/..." before "12/...".
    EXPECT_EQ(column(book, s, "C", 9, 11),
              (QStringList{"7/X/10.01.2018", "3/01.05.2019", "12/01.03.2015"}));
    // A contract with no registration shows a zero number and a dash; the third row carries the
    // registration written above.
    EXPECT_EQ(column(book, s, "D", 9, 11), (QStringList{"0/ -", "0/ -", "345/B/05.03.2015"}));
    // Contract b's area of 2 is hidden because one of its parcels has no category, and c has no
    // area at all; only a's 4.25 shows.
    EXPECT_EQ(column(book, s, "E", 9, 11), (QStringList{"-", "-", "4.25"}));
    EXPECT_EQ(column(book, s, "F", 9, 11), (QStringList{"3", "5", "5"}));
    // Categories are listed once each, in order: a's parcels F, A, A give "A; F;". The contract
    // with no parcels and the one with a category-less parcel show the dash.
    EXPECT_EQ(column(book, s, "G", 9, 11), (QStringList{" - ", " - ", "A; F;"}));
    EXPECT_EQ(book.value(s + "!A12"), "TOTAL");
    EXPECT_FALSE(book.has(s + "!H9"));  // the "#DBF" marker is gone

    // A list narrowed to one lessor lists only that lessor's contracts.
    const DocumentResult narrowed = NominalTableReport(*db, {c, a}, out("narrowed.xls"));
    ASSERT_TRUE(narrowed.ok()) << narrowed.error.toStdString();
    const XlrdBook one = readWithXlrd(narrowed.path);
    EXPECT_EQ(column(one, s, "C", 9, 10), (QStringList{"3/01.05.2019", "12/01.03.2015"}));
    EXPECT_EQ(one.value(s + "!A11"), "TOTAL");
}

TEST_F(Exports, ContractListInTheRegistersOrderWithItsHeadings) {
    const Contract a = put(contract(1, "POPA ION", 12, "A", {2015, 3, 1}, {2020, 3, 1}, 4.25));
    const Contract b = put(contract(2, "ANTON MARIA", 7, "", {2018, 1, 10}, {2021, 1, 10}, {}));

    // Unlike the nominal table, this list keeps the order it is given: a before b, although b's
    // lessor sorts first.
    const DocumentResult r =
        ContractListReport({a, b}, "PRIMARIA COMUNEI TEST", "* indiferent *", out("list.xls"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // The numbered template copy stays in the program folder.
    EXPECT_TRUE(QFile::exists(dir.path() + "/List0.xls"));
    const XlrdBook book = readWithXlrd(r.path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.value("Raport!A1"), "PRIMARIA COMUNEI TEST");
    // No type chosen in the register: the heading names the types listed.
    EXPECT_EQ(book.value("Raport!L3"), "CONTRACTE DE ARENDA");
    EXPECT_EQ(column(book, "Raport", "K", 7, 8), (QStringList{"POPA ION", "ANTON MARIA"}));
    EXPECT_EQ(column(book, "Raport", "B", 7, 8), (QStringList{"12", "7"}));
    EXPECT_EQ(column(book, "Raport", "C", 7, 8), (QStringList{"/", "/"}));
    EXPECT_EQ(column(book, "Raport", "D", 7, 8), (QStringList{"A", ""}));
    // Contract dates are stored as day numbers, so xlrd reads them as plain numbers and dayNumber
    // gives the expected text.
    EXPECT_EQ(column(book, "Raport", "E", 7, 8),
              (QStringList{QString::number(dayNumber({2015, 3, 1})),
                           QString::number(dayNumber({2018, 1, 10}))}));
    EXPECT_EQ(column(book, "Raport", "V", 7, 8), (QStringList{"4.25", "-"}));
    EXPECT_EQ(column(book, "Raport", "X", 7, 8), (QStringList{"LEI", "LEI"}));
    // The row after the data holds the totals: column A stays empty and the label sits in Q.
    EXPECT_EQ(book.value("Raport!A9"), "");
    EXPECT_EQ(book.value("Raport!Q9"), "TOTAL");
    EXPECT_EQ(book.value("Raport!X9"), "LEI");  // one unit: its sum, named
}

TEST_F(Exports, ParcelsOfOneContractOrAMessageWhenThereAreNone) {
    const Contract a = put(contract(1, "POPA ION", 12, "", {2015, 3, 1}, {2020, 3, 1}, 3.5));
    Parcel first = parcel(1, 2, "A", 1.5);
    first.parcdet = "2";
    const Parcel second = parcel(1, 1, "F", 2);

    // An empty parcel list is refused with exactly one error message and no document.
    ExportParcels(a, {});
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->lastMessage().title, "Export parcele");
    EXPECT_EQ(user->lastMessage().text, "Nu aveti nici o parcela introdusa!");
    EXPECT_EQ(user->lastMessage().kind, KindError);
    EXPECT_TRUE(user->openedDocuments.isEmpty());

    // The parcels are given with the higher id first, and the sheet keeps that order instead of
    // sorting by id.
    const DocumentResult r = ParcelListReport(a, {first, second}, out("parcels.xls"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.path() + "/DetCon0.xls"));  // the template copy is removed
    const XlrdBook book = readWithXlrd(r.path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.value("Parcele!B2"), "CONTRACT ");
    EXPECT_EQ(book.value("Parcele!D2"), "POPA ION");
    EXPECT_EQ(column(book, "Parcele", "C", 6, 7), (QStringList{"T2", "T1"}));  // order given
    EXPECT_EQ(column(book, "Parcele", "D", 6, 7), (QStringList{"20", "10"}));
    // Column E shows the parcel detail set on the first parcel; the second has none and stays
    // empty.
    EXPECT_EQ(column(book, "Parcele", "E", 6, 7), (QStringList{"2", ""}));
    EXPECT_EQ(column(book, "Parcele", "I", 6, 7), (QStringList{"A", "F"}));
    EXPECT_EQ(column(book, "Parcele", "J", 6, 7), (QStringList{"1.5", "2"}));
    EXPECT_EQ(column(book, "Parcele", "M", 6, 7), (QStringList{"TP 12/1995", "TP 12/1995"}));
    EXPECT_EQ(book.value("Parcele!A8"), "TOTAL");
}

// "Tabel Nominal" then "Export in Excel" as the register's buttons run them: the second
// workbook never takes the name of the first, shown a moment before (the spreadsheet program
// may not have marked it yet), nor that of a workbook the office suite holds open.
TEST_F(Exports, ReportsShownOneAfterAnotherKeepTheirOwnFiles) {
    const Contract a = put(contract(1, "POPA ION", 12, "", {2015, 3, 1}, {2020, 3, 1}, 4.25));
    const QString rap0 = dir.path() + "/Rap0.xls";
    const QString rap1 = dir.path() + "/Rap1.xls";

    // Without an output path, these pick a name RapN.xls in the program folder and open it; the
    // two back-to-back calls must get Rap0 and Rap1, and neither may show a message.
    NominalTable({a});
    ExportContracts({a}, "PRIMARIA COMUNEI TEST", "* indiferent *");
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_EQ(user->openedDocuments, (QStringList{rap0, rap1}));
    EXPECT_TRUE(readWithXlrd(rap0).has("TabelNominal!B9"));
    EXPECT_EQ(readWithXlrd(rap1).value("Raport!A1"), "PRIMARIA COMUNEI TEST");

    // A workbook of an earlier run, open in the office suite (its lock file beside it).
    const QString rap2 = dir.path() + "/Rap2.xls";
    // Rap2.xls and a lock file beside it are made here, as an office suite leaves them for a
    // workbook it holds open.
    for (const QString& name : {rap2, dir.path() + "/.~lock.Rap2.xls#"}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("open");
    }
    // With Rap2 taken, the next table goes to Rap3, and the held file keeps the bytes written
    // above.
    NominalTable({a});
    EXPECT_EQ(user->openedDocuments.last(), dir.path() + "/Rap3.xls");
    QFile held(rap2);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_EQ(held.readAll(), "open");
}

TEST_F(Exports, AreaCheckShowsEveryContractAndTheParcelsWithoutOne) {
    // Stored areas against the parcels' sums: contract 1 has 1.5 + 2.75 = 4.25 and matches,
    // contract 2 stores 5 against 3, contract 3 has neither, and parcel 4 points at no contract.
    put(contract(1, "ALBU ANA", 1, "", {2015, 3, 1}, {2020, 3, 1}, 4.25));    // matches
    put(contract(2, "BALAN DAN", 2, "", {2016, 3, 1}, {2021, 3, 1}, 5));      // 3 in parcels
    put(contract(3, "CIOBANU EMIL", 3, "", {2017, 3, 1}, {2022, 3, 1}, {}));  // no parcels
    put(parcel(1, 1, "A", 1.5));
    put(parcel(1, 2, "A", 2.75));
    put(parcel(2, 3, "A", 3));
    put(parcel(99, 4, "A", 1.2));  // its contract was deleted

    const DocumentResult r = AreaCheckReport(*db, out("areacheck.xls"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.path() + "/VerSup0.xls"));
    const XlrdBook book = readWithXlrd(r.path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const QString s = "Raport";
    // The parcels without a contract form one row with empty contract columns, first.
    EXPECT_EQ(column(book, s, "F", 5, 8),
              (QStringList{"", "ALBU ANA", "BALAN DAN", "CIOBANU EMIL"}));
    EXPECT_EQ(column(book, s, "H", 5, 8), (QStringList{"-", "4.25", "5", "-"}));
    EXPECT_EQ(column(book, s, "I", 5, 8), (QStringList{"1.2", "4.25", "3", "-"}));
    EXPECT_EQ(book.value(s + "!A9"), "");
    EXPECT_EQ(book.value(s + "!F9"), "TOTAL");

    // Exactly the rows whose stored area differs from the parcels' sum, as the office suite
    // computes the difference column.
    if (!test::haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    // The office suite recalculates the formulas on conversion; the CSV rows are 0-based, so rows
    // 4 to 7 are sheet rows 5 to 8, and fields 5 and 9 are columns F and J.
    auto csv = test::libreOfficeCsv({r.path}, dir.path() + "/csv");
    const test::Csv& rows = csv[r.path][s];
    ASSERT_GE(rows.size(), 9u);
    QStringList differing;
    for (int i = 4; i < 8; ++i)
        if (rows[i].value(9).toDouble() != 0)
            differing << rows[i].value(5) + "=" + rows[i].value(9);
    // J is the stored area minus the parcels' sum: the row without a contract gives -1.2 and
    // contract 2 gives 5 - 3 = 2, so the total on sheet row 9 is 0.8.
    EXPECT_EQ(differing, (QStringList{"=-1.2", "BALAN DAN=2"}));
    EXPECT_DOUBLE_EQ(rows[8].value(9).toDouble(), 0.8);
}

// --- tolvan-cli ---------------------------------------------------------------------------

struct CliRun {
    int code = -1;
    QString out, err;
};

TEST_F(Exports, CommandLinePrintAndExport) {
    put(contract(1, "POPA ION", 12, "", {2015, 3, 1}, {2020, 3, 1}, 1.5));
    put(contract(2, "ANTON MARIA", 7, "", {2018, 1, 10}, {2021, 1, 10}, {}));
    put(parcel(1, 1, "A", 1.5));
    // The test's handle is closed before the child processes open the same data folder.
    db.reset();
    // Runs one tolvan-cli command against this fixture's folders; a timeout is only recorded as a
    // failure, and the exit code and trimmed outputs are returned anyway.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOLVAN_HOME", dir.path());
        env.insert("TOLVAN_CONFIG_HOME", dir.path() + "/config");
        p.setProcessEnvironment(env);
        p.start(TOLVAN_CLI_PATH, args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return CliRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                      QString::fromUtf8(p.readAllStandardError()).trimmed()};
    };

    // Printing a contract writes C<id>.rtf and prints its path; a second print of the same
    // contract returns that file without rewriting it, as the unchanged modification time shows.
    CliRun r = run({"print", "contract", "1"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QFileInfo(r.out).fileName(), "C1.rtf");
    EXPECT_TRUE(QFile::exists(r.out));
    const QDateTime made = QFileInfo(r.out).lastModified();
    r = run({"print", "contract", "1"});
    EXPECT_EQ(QFileInfo(r.out).fileName(), "C1.rtf");
    EXPECT_EQ(QFileInfo(r.out).lastModified(), made);
    r = run({"print", "contract", "55"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());

    for (const QString& what : {"nominal", "contracts", "areacheck"}) {
        r = run({"export", what, "--out", out(what + ".xls")});
        EXPECT_EQ(r.code, 0) << what.toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, out(what + ".xls"));
        EXPECT_TRUE(readWithXlrd(out(what + ".xls")).ok) << what.toStdString();
    }
    r = run({"export", "parcels", "1", "--out", out("p.xls")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readWithXlrd(out("p.xls")).value("Parcele!D2"), "POPA ION");
    // Contract 2 has no parcels, so its export fails with the same message the register shows.
    r = run({"export", "parcels", "2", "--out", out("none.xls")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Nu aveti nici o parcela introdusa!");
    // An existing file is never replaced.
    r = run({"export", "nominal", "--out", out("nominal.xls")});
    EXPECT_EQ(r.code, 1);
    // Usage errors exit with 2: an unknown export, and a parcel export missing its contract
    // number.
    EXPECT_EQ(run({"export", "bogus"}).code, 2);
    EXPECT_EQ(run({"export", "parcels", "--out", out("x.xls")}).code, 2);

    // A register with more contracts than a sheet has rows: refused with the sheet's message
    // on the count alone, before the contracts are read, and no file is left.
    r = run({"sql", "--write",
             "INSERT INTO Contract (IDCON, TIPCON, NRCON, NUME1) WITH RECURSIVE c(x) AS "
             "(SELECT 10 UNION ALL SELECT x + 1 FROM c WHERE x < 65545) "
             "SELECT x, 'ARENDA', x, 'NUME ' || x FROM c"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Both exports are refused with code 1 on that count, and neither leaves its file.
    for (const QString& what : {"contracts", "nominal"}) {
        r = run({"export", what, "--out", out("big-" + what + ".xls")});
        EXPECT_EQ(r.code, 1) << what.toStdString();
        EXPECT_TRUE(r.err.startsWith("Raportul nu incape in foaia de calcul: 65538 inregistrari"))
            << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out("big-" + what + ".xls")));
    }
}

}  // namespace
}  // namespace tolvan
