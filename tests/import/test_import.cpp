// The import checked and written: one register in every format gives the same tables; a
// file of bad rows lists every problem at once and writes nothing (or only the good rows);
// the two shapes of a workbook; the command line's counts, report and map file.

#include "contracts/core/register_fixture.h"
#include "import/core/column_map.h"
#include "import/core/import_plan.h"
#include "import/core/spreadsheet.h"
#include "platform/text/cp1250.h"
#include "platform/xls/workbook.h"
#include "platform/xls/xls_tools.h"
#include "startup/core/settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace tolvan {
namespace {

// The fixed "today" given to every PrepareImport, so date checks do not depend on when the tests
// run. Contract 99's expiry of 2020-10-01 and the 2019 expiry in the bad rows fall before it,
// while 2028 and 2030 fall after it.
const QDate kToday(2025, 3, 1);

// Builds on RegisterTest, which supplies db, m_dir, count, logTexts, putContract, putParcel,
// SetCounter and user. The helpers below turn byte strings into files under m_dir, and files into
// ImportPlans.
class ImportTest : public test::RegisterTest {
protected:
    // If the file cannot be opened, that is recorded as a non-fatal test failure, and the path is
    // still returned to the caller.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Romanian Excel's CSV: mark, semicolons, decimal commas.
    QString csv(const QString& name, const QStringList& lines) {
        // Every line ends with CRLF, the last one too. For example, {"a;b", "1;2"} becomes the
        // UTF-8 mark followed by "a;b\r\n1;2\r\n".
        return write(name, "\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }
    // Reads the file, maps its sheets through the optional column map, then prepares the import
    // against db as of kToday. When reading or preparing fails, the failure is reported and an
    // empty ImportPlan comes back, so the caller goes on with a plan that holds nothing.
    ImportPlan plan(const QString& path, const ColumnMap& map = {}) {
        auto book = ReadSpreadsheet(path);
        EXPECT_TRUE(book) << book.error().text().toStdString();
        if (!book)
            return {};
        // The path is passed so that problems and the log can name the file, as in the log line
        // "Import din registru.csv" checked below.
        auto p = PrepareImport(*db, *book, MapSheets(*book, map), path, kToday);
        EXPECT_TRUE(p) << p.error().text().toStdString();
        return p ? *p : ImportPlan{};
    }
    // Both tables without their ids, in a fixed order.
    QStringList tables() {
        // Contract rows come first, then parcel rows, each joined by '|'. Generated ids are left
        // out, so two imports that took different counter values still compare equal.
        QStringList out;
        // Ordering by number and then by name keeps the output independent of insertion order and
        // ids.
        auto c = db->query("SELECT * FROM Contract ORDER BY NRCON, NUME1");
        EXPECT_TRUE(c);
        for (int r = 0; r < c->rowCount(); ++r) {
            QStringList cells;
            for (int k = 0; k < c->columnCount(); ++k)
                if (c->columnNames()[k] != "IDCON")
                    cells << c->value(r, k).toString();
            out << cells.join('|');
        }
        // The join adds NRCON to each parcel, because its IDCON is dropped. Ordering by contract,
        // tarla and parcel fixes the order.
        auto p = db->query("SELECT C.NRCON, P.* FROM Parcele P JOIN Contract C ON C.IDCON = P.IDCON "
                           "ORDER BY C.NRCON, P.TARLANR, P.PARCNR");
        EXPECT_TRUE(p);
        for (int r = 0; r < p->rowCount(); ++r) {
            QStringList cells;
            for (int k = 0; k < p->columnCount(); ++k)
                if (p->columnNames()[k] != "IDCON" && p->columnNames()[k] != "IDPARC")
                    cells << p->value(r, k).toString();
            out << cells.join('|');
        }
        // For kCombined this gives 3 contract lines plus 5 parcel lines, the 8 that the format
        // test checks.
        return out;
    }
};

// One row per parcel, the contract's columns repeated: three contracts, five parcels.
const QStringList kCombined = {
    "Nr. contract;Data contract;Expira;Nume arendator;CNP;Arendas;CNP arendas;Judet arendas;"
    "Valoare;Tarla;Parcela;Bloc fizic;Categorie;Suprafata (ha);Localitate",
    "12;01.10.2020;2030-09-30;Popescu Ion;1800101400008;Agro SRL;12345674;Iasi;500;T5;7;101;"
    "arabil;1,25;Tomesti",
    "12;01.10.2020;2030-09-30;Popescu Ion;1800101400008;Agro SRL;12345674;Iasi;500;T5;8;101;"
    "Pasuni naturale;0,75;Tomesti",
    "13;02.10.2020;2030-09-30;\xC8\x98tefan Maria;2800202400014;Agro SRL;12345674;Iasi;300;T6;1;102;"
    "arabil;2;Tomesti",
    "14;03.10.2020;2028-09-30;Ionescu Vasile;;Agro SRL;12345674;Iasi;100;T7;2;;arabil;0,5;Ciurea",
    "14;03.10.2020;2028-09-30;Ionescu Vasile;;Agro SRL;12345674;Iasi;100;T7;3;;arabil;0,5;Ciurea",
};

// The CSV is checked, then written in one call. Contract 12 gets 1.25 + 0.75 = 2 ha, contract 13
// gets 2 ha and contract 14 gets 0.5 + 0.5 = 1 ha.
TEST_F(ImportTest, CombinedSheetWritesContractsParcelsAreasAndLogAllAtOnce) {
    const ImportPlan p = plan(csv("registru.csv", kCombined));
    // On failure, the first problem's message is printed, if there is one.
    ASSERT_EQ(p.errorCount(), 0) << (p.problems.isEmpty() ? "" : p.problems[0].message.toStdString());
    ASSERT_EQ(p.contracts.size(), 3);
    // The counter is set so that new contract ids are expected to start at 40. Three contracts
    // then take 40 to 42.
    SetCounter("IDCON", 40);
    // false means bad rows are not skipped; the tests that drop bad rows pass true.
    auto n = WriteImport(*db, p, false);
    ASSERT_TRUE(n) << n.error().text().toStdString();
    EXPECT_EQ(n->contracts, 3);
    EXPECT_EQ(n->parcels, 5);
    EXPECT_EQ(n->skipped, 0);
    EXPECT_EQ(count("Contract"), 3);
    EXPECT_EQ(count("Parcele"), 5);
    // Ids from the counter, areas the sums, the usable area as the editor copies it.
    EXPECT_EQ(count("Contract", "IDCON BETWEEN 40 AND 42"), 3);
    // Names and county come out upper-cased ("Popescu Ion" becomes POPESCU ION). SUPRAFT is the
    // sum of the contract's parcels.
    EXPECT_EQ(count("Contract", "NRCON = 12 AND SUPRAFT = 2 AND NUME1 = 'POPESCU ION' AND JUD2 = 'IASI'"), 1);
    // Expira was given as 2028-09-30 while Data contract uses dd.MM.yyyy; both forms are read.
    EXPECT_EQ(count("Contract", "NRCON = 14 AND SUPRAFT = 1 AND EXPIRA = '2028-09-30'"), 1);
    // The "arabil" of four parcels becomes "Teren arabil", and on each of them SUPU equals SUPRAF.
    EXPECT_EQ(count("Parcele", "SUPU = SUPRAF AND CATEG = 'Teren arabil'"), 4);
    EXPECT_EQ(count("Parcele", "CATEG = 'Pasuni naturale' AND SUPRAF = 0.75 AND BLOCF = 101"), 1);
    const QStringList log = logTexts();
    // Four log entries: one per added contract, then the summary. The contract entry shows the
    // date as dd.MM.yyyy.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0], "Adaugare Contract Nr.12 / 01.10.2020, POPESCU ION.");
    EXPECT_EQ(log[3], "Import din registru.csv: 3 contracte, 5 parcele.");
    // Imported again: the editor's own check finds every contract in force already there.
    const ImportPlan again = plan(m_dir.filePath("registru.csv"));
    // Three errors, one per contract rather than one per parcel row (the file has five rows).
    EXPECT_EQ(again.errorCount(), 3);
    EXPECT_EQ(again.problems[0].message, "Mai exista un contract activ cu acelasi numar!");
}

// CSV, an xlwt .xls with two sheets, and LibreOffice's .xlsx and .ods of that .xls must all import
// to identical tables.
TEST_F(ImportTest, EveryFormatGivesTheSameRegister) {
    if (!test::haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    // The same rows as an .xls of two sheets (contracts, parcels tied by number and date),
    // then LibreOffice's .xlsx and .ods of it.
    const char* script = R"PY(
import sys, xlwt, datetime
wb = xlwt.Workbook(encoding='utf-8')
date = xlwt.easyxf(num_format_str='DD.MM.YYYY')
c = wb.add_sheet('Contracte')
rows = [(12, datetime.date(2020, 10, 1), datetime.date(2030, 9, 30), 'Popescu Ion', '1800101400008', 500),
        (13, datetime.date(2020, 10, 2), datetime.date(2030, 9, 30), u'\u0218tefan Maria', '2800202400014', 300),
        (14, datetime.date(2020, 10, 3), datetime.date(2028, 9, 30), 'Ionescu Vasile', '', 100)]
for k, h in enumerate(['Nr. contract', 'Data contract', 'Expira', 'Nume arendator', 'CNP', 'Arendas',
                       'CNP arendas', 'Judet arendas', 'Valoare']):
    c.write(0, k, h)
for r, (nr, d, e, n, cnp, v) in enumerate(rows, 1):
    c.write(r, 0, nr); c.write(r, 1, d, date); c.write(r, 2, e, date); c.write(r, 3, n)
    c.write(r, 4, cnp); c.write(r, 5, 'Agro SRL'); c.write(r, 6, '12345674'); c.write(r, 7, 'Iasi')
    c.write(r, 8, v)
p = wb.add_sheet('Parcele')
for k, h in enumerate(['Nr. contract', 'Data contract', 'Tarla', 'Parcela', 'Bloc fizic', 'Categorie',
                       'Suprafata (ha)', 'Localitate']):
    p.write(0, k, h)
parcels = [(12, rows[0][1], 'T5', 7, 101, 'arabil', 1.25, 'Tomesti'),
           (12, rows[0][1], 'T5', 8, 101, 'Pasuni naturale', 0.75, 'Tomesti'),
           (13, rows[1][1], 'T6', 1, 102, 'arabil', 2, 'Tomesti'),
           (14, rows[2][1], 'T7', 2, '', 'arabil', 0.5, 'Ciurea'),
           (14, rows[2][1], 'T7', 3, '', 'arabil', 0.5, 'Ciurea')]
for r, row in enumerate(parcels, 1):
    for k, v in enumerate(row):
        if k == 1:
            p.write(r, k, v, date)
        elif v != '':
            p.write(r, k, v)
wb.save(sys.argv[1])
)PY";
    const QString xls = m_dir.filePath("registru.xls");
    ASSERT_TRUE(test::python(script, {xls}).ok);
    // The CSV comes first, so the reference tables come from the combined sheet.
    QStringList files = {csv("registru.csv", kCombined), xls};
    files += test::libreOfficeConvert({xls}, "xlsx", m_dir.filePath("lo"));
    files += test::libreOfficeConvert({xls}, "ods", m_dir.filePath("lo"));
    QStringList first;
    // Each file is imported into a database emptied by the previous pass.
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        const ImportPlan p = plan(f);
        ASSERT_EQ(p.errorCount(), 0) << (p.problems.isEmpty() ? "" : p.problems[0].message.toStdString());
        auto n = WriteImport(*db, p, false);
        ASSERT_TRUE(n) << n.error().text().toStdString();
        EXPECT_EQ(n->contracts, 3);
        EXPECT_EQ(n->parcels, 5);
        const QStringList now = tables();
        // The first file's tables become the reference; the first pass compares them with
        // themselves.
        if (first.isEmpty())
            first = now;
        EXPECT_EQ(now, first);
        // Parcels are cleared before contracts because they refer to contracts by IDCON.
        ASSERT_TRUE(db->exec("DELETE FROM Parcele"));
        ASSERT_TRUE(db->exec("DELETE FROM Contract"));
    }
    // Without this check, imports that all wrote nothing would still compare equal.
    ASSERT_EQ(first.size(), 8);
}

// Each row in bad carries one fault. Contract 20 is the good row and appears twice, and the
// existing contract 99 clashes with a row of the file.
TEST_F(ImportTest, EveryBadRowIsListedOnceWithItsColumnAndNothingIsWritten) {
    Contract old;
    old.idcon = 1;
    old.nrcon = 99;
    old.datacon = QDate(2019, 10, 1);
    // Nothing in the database is in force here, so the clash with row 99 can only come from the
    // import's own register check.
    old.expira = QDate(2020, 10, 1);  // expired: only the import's own check finds it
    old.nume1 = "VECHI ION";
    old.nume2 = "AGRO SRL";
    old.jud2 = "IASI";
    putContract(old);
    // The heading row is spreadsheet row 1.
    const QString head =
        "Nr. contract;Data contract;Expira;Nume arendator;CNP;Arendas;Judet arendas;Judet;Valoare;"
        "Tip plata;E-mail;Tarla;Parcela;Categorie;Suprafata (ha);Cod SIRUTA";
    const struct {
        const char* row;        // the row after the contract columns' common start
        const char* column;     // heading of the problem
        const char* message;    // part of its message
    } bad[] = {
        {"1;01.10.2020;30.09.2030;Pop Ana;1800101400009;Agro;;;0;;;T1;1;arabil;1;", "CNP", "CNP/Cod Fiscal incorect"},
        {"2;01.10.2020;30.09.2019;Pop Ana;;Agro;;;0;;;T1;1;arabil;1;", "Expira", "Data Expirarii incorecta"},
        {"3;31.02.2020;30.09.2030;Pop Ana;;Agro;;;0;;;T1;1;arabil;1;", "Data contract", "Data incorecta"},
        {";01.10.2020;30.09.2030;Pop Ana;;Agro;;;0;;;T1;1;arabil;1;", "Nr. contract", "Lipseste numarul"},
        {"x5;01.10.2020;30.09.2030;Pop Ana;;Agro;;;0;;;T1;1;arabil;1;", "Nr. contract", "Numar de contract incorect"},
        {"6;01.10.2020;30.09.2030;Pop Ana;;Agro;;Atlantida;0;;;T1;1;arabil;1;", "Judet", "judet"},
        {"7;01.10.2020;30.09.2030;Pop Ana;;Agro;;;0;;;T1;1;padure tropicala;1;", "Categorie", "Valori permise: Teren arabil"},
        {"8;01.10.2020;30.09.2030;Pop Ana;;Agro;;;0;;;T1;1;arabil;0;", "Suprafata (ha)", "Mai trebuie o valoare"},
        {"9;01.10.2020;30.09.2030;Pop Ana;;Agro;;;0;;;T1;1;arabil;un ha;", "Suprafata (ha)", "Valoare incorecta"},
        {"10;01.10.2020;30.09.2030;Pop Ana;;Agro;;;0;;ana@;T1;1;arabil;1;", "E-mail", "E-mail incorect"},
        {"11;01.10.2020;30.09.2030;Pop Ana;;Agro;;;5;LITRI;;T1;1;arabil;1;", "Tip plata", "Valori permise: LEI"},
        {"12;01.10.2020;30.09.2030;Pop Ana;;Agro;;;150;PROCENT;;T1;1;arabil;1;", "Valoare", "avioane"},
        {"13;01.10.2020;30.09.2030;Po;;Agro;;;0;;;T1;1;arabil;1;", "Nume arendator", "Nume incorect"},
        {"14;01.10.2020;30.09.2030;Pop Ana;;;;;0;;;T1;1;arabil;1;", "Arendas", "Nume incorect"},
        {"15;01.10.2020;30.09.2030;Pop Ana;;Agro;;;0;;;T1;1;arabil;1;1234567", "Cod SIRUTA", "Valoare incorecta"},
        {"99;01.10.2019;01.10.2020;Vechi Ion;;Agro;;;0;;;T1;1;arabil;1;", "Nr. contract", "exista deja in registru"},
    };
    // The good row is row 2, so bad[i] lands on row i + 3.
    QStringList lines = {head, "20;01.10.2020;30.09.2030;Bun Ion;;Agro;;;0;;;T9;1;arabil;1,5;"};
    for (const auto& b : bad)
        lines << QString::fromUtf8(b.row);
    // The good row again, apart from it: a duplicate within the file.
    lines << "20;01.10.2020;30.09.2030;Bun Ion;;Agro;;;0;;;T9;2;arabil;1;";
    const ImportPlan p = plan(csv("rau.csv", lines));

    // Only errors are kept; any warnings are set aside before counting.
    QList<ImportProblem> errors;
    for (const ImportProblem& e : p.problems)
        if (e.severity == ImportProblem::Error)
            errors << e;
    // Each bad row gives exactly one error, and the repeated row 20 adds one more.
    ASSERT_EQ(errors.size(), int(std::size(bad)) + 1);
    // Errors come in row order. The sheet of a CSV is named after the file without its extension.
    for (int i = 0; i < int(std::size(bad)); ++i) {
        SCOPED_TRACE(bad[i].row);
        EXPECT_EQ(errors[i].sheet, "rau");
        EXPECT_EQ(errors[i].row, i + 3);
        EXPECT_EQ(errors[i].column, QString::fromUtf8(bad[i].column));
        // Only part of each message is compared, so the message may also carry more text, such as
        // the value.
        EXPECT_TRUE(errors[i].message.contains(QString::fromUtf8(bad[i].message))) << errors[i].message.toStdString();
    }
    // With 16 bad rows, the repeat is row 19. It is reported there and names row 2, where the
    // number first appeared.
    EXPECT_EQ(errors.last().row, int(std::size(bad)) + 3);
    EXPECT_TRUE(errors.last().message.contains("de doua ori in fisier (si pe randul 2)"));

    // With any error and no skipping, the write is refused as a whole: only the old contract
    // remains, with no parcels and no log entries.
    auto refused = WriteImport(*db, p, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(count("Contract"), 1);
    EXPECT_EQ(count("Parcele"), 0);
    EXPECT_TRUE(logTexts().isEmpty());

    // With the bad rows left out, the good one alone.
    auto n = WriteImport(*db, p, true);
    // Only contract 20 is written, from row 2. All 17 other rows are counted as skipped.
    ASSERT_TRUE(n) << n.error().text().toStdString();
    EXPECT_EQ(n->contracts, 1);
    EXPECT_EQ(n->parcels, 1);
    EXPECT_EQ(n->skipped, int(std::size(bad)) + 1);
    // 1,5 is read with a decimal comma. The skipped repeat's 1 ha is not added.
    EXPECT_EQ(count("Contract", "NRCON = 20 AND SUPRAFT = 1.5"), 1);
}

// Matters that the editor would ask the user about only become warnings in the plan. Nothing is
// asked during preparation.
TEST_F(ImportTest, EditorsQuestionsBecomeWarnings) {
    // An existing contract in force until 2035, with the same lessor CNP and the same lessee as
    // the file's contract 6.
    Contract other;
    other.idcon = 1;
    other.nrcon = 5;
    other.datacon = QDate(2020, 1, 1);
    other.expira = QDate(2035, 1, 1);
    other.nume1 = "POPESCU ION";
    other.cnp1 = "1800101400008";
    other.nume2 = "AGRO SRL";
    other.cnp2 = "12345674";
    other.jud2 = "IASI";
    putContract(other);
    // Parcel T5/7 is already leased under contract 1, and row 2 of the file leases it again.
    Parcel leased;
    leased.idcon = 1;
    leased.idparc = 1;
    leased.tarlanr = "T5";
    leased.parcnr = 7;
    leased.supraf = 1;
    putParcel(leased);
    // Row 3 repeats contract 6 without a parcel number.
    const ImportPlan p = plan(csv("intrebari.csv", {
        "Nr. contract;Data contract;Expira;Nume arendator;CNP;Arendas;CNP arendas;Tarla;Parcela;Suprafata",
        "6;01.10.2024;30.09.2030;Popescu Ion;1800101400008;Agro SRL;12345674;T5;7;1",
        "6;01.10.2024;30.09.2030;Popescu Ion;1800101400008;Agro SRL;12345674;T5;;1",
    }));
    EXPECT_EQ(p.errorCount(), 0);
    QStringList warnings;
    for (const ImportProblem& w : p.problems)
        warnings << QString::number(w.row) + " " + w.message;
    // Row 2 yields two warnings and row 3 yields one.
    ASSERT_EQ(warnings.size(), 3) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith("2 Mai exista acest CNP arendas")) << warnings[0].toStdString();
    // The second warning on row 2 is checked only by its row.
    EXPECT_TRUE(warnings[1].startsWith("2 ")) << warnings[1].toStdString();
    EXPECT_TRUE(warnings[2].startsWith("3 Nu ati scris numarul parcelei")) << warnings[2].toStdString();
    // No message went to the user.
    EXPECT_TRUE(user->messages.isEmpty());
}

// The two contracts share number 12 and date, so parcels are tied through the file's own IDCON
// column. IDCON 3 matches no contract row.
TEST_F(ImportTest, ParcelsSheetTiedByTheFilesOwnNumberAndAMapFile) {
    if (!test::haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Here the dates are text cells, not date cells.
    const char* script = R"PY(
import sys, xlwt
wb = xlwt.Workbook(encoding='utf-8')
c = wb.add_sheet('Contracte')
for k, h in enumerate(['IDCON', 'Proprietar', 'Nr. contract', 'Data contract', 'Expira', 'Arendas', 'Judet arendas', 'Nota']):
    c.write(0, k, h)
c.write(1, 0, 1); c.write(1, 1, 'Popescu Ion'); c.write(1, 2, 12); c.write(1, 3, '01.10.2020')
c.write(1, 4, '30.09.2030'); c.write(1, 5, 'Agro SRL'); c.write(1, 6, 'IASI'); c.write(1, 7, 'x')
c.write(2, 0, 2); c.write(2, 1, 'Pop Ana'); c.write(2, 2, 12); c.write(2, 3, '01.10.2020')
c.write(2, 4, '30.09.2030'); c.write(2, 5, 'Agro SRL'); c.write(2, 6, 'IASI')
p = wb.add_sheet('Parcele')
for k, h in enumerate(['IDCON', 'Tarla', 'Parcela', 'Suprafata']):
    p.write(0, k, h)
for r, row in enumerate([(1, 'T1', 1, 1.5), (2, 'T1', 2, 2), (2, 'T1', 3, 0.25), (3, 'T9', 9, 1)], 1):
    for k, v in enumerate(row):
        p.write(r, k, v)
wb.save(sys.argv[1])
)PY";
    const QString xls = m_dir.filePath("doua.xls");
    ASSERT_TRUE(test::python(script, {xls}).ok);
    // value(0) gives an empty path if the conversion produced no file.
    const QString xlsx = test::libreOfficeConvert({xls}, "xlsx", m_dir.filePath("lo")).value(0);
    // "Proprietar" is a known heading; the map file takes "Nota" to the remarks.
    const QString mapFile = write("coloane.txt", "# pentru fisierele fermei\nNota = OBS\n");
    auto map = ReadColumnMap(mapFile);
    ASSERT_TRUE(map) << map.error().text().toStdString();
    const ImportPlan p = plan(xlsx, *map);
    // The only error is the parcel with IDCON 3: heading on row 1, so the fourth data row is row
    // 5.
    ASSERT_EQ(p.errorCount(), 1);
    EXPECT_EQ(p.problems[0].sheet, "Parcele");
    EXPECT_EQ(p.problems[0].row, 5);
    EXPECT_TRUE(p.problems[0].message.contains("nu are contract"));
    auto n = WriteImport(*db, p, true);
    ASSERT_TRUE(n);
    // With skipping, the orphan parcel is left out and the other three are written.
    EXPECT_EQ(n->contracts, 2);
    EXPECT_EQ(n->parcels, 3);
    EXPECT_EQ(n->skipped, 1);
    // Pop Ana's parcels add up to 2 + 0.25 = 2.25.
    EXPECT_EQ(count("Contract", "NUME1 = 'POP ANA' AND SUPRAFT = 2.25"), 1);
    // The "Nota" cell reached OBS; only the first contract has one.
    EXPECT_EQ(count("Contract", "NUME1 = 'POPESCU ION' AND OBS = 'x'"), 1);

    // A target field the map does not know is refused, and so is a line without '='.
    EXPECT_FALSE(ReadColumnMap(write("rau.txt", "Nota = NIMIC\n")));
    EXPECT_FALSE(ReadColumnMap(write("rau2.txt", "fara egal\n")));
    // A map written and read back has the same headings and fields.
    ASSERT_TRUE(WriteColumnMap(m_dir.filePath("inapoi.txt"), *map));
    EXPECT_EQ(ReadColumnMap(m_dir.filePath("inapoi.txt"))->byHeading, map->byHeading);
}

TEST_F(ImportTest, HeadingsAreComparedWithoutCaseDiacriticsOrPunctuation) {
    // Case, diacritics (ţ becomes T), spaces and punctuation are dropped, so "Suprafaţa (ha)"
    // becomes SUPRAFATAHA.
    EXPECT_EQ(normalizeHeading(QStringLiteral("Suprafaţa (ha)")), "SUPRAFATAHA");
    EXPECT_EQ(normalizeHeading(QStringLiteral(" nr.  contract ")), "NRCONTRACT");
    // A hand-built book: one visible sheet "S" whose only row, row 0, holds the headings.
    Spreadsheet book;
    book.sheets.append(Sheet{"S", false, {}, {}});
    SheetRow heading{0, {}};
    int k = 0;
    // The headings sit in columns 0 to 5, each differing from a known heading in case, diacritics
    // or punctuation.
    for (const char* h : {"NUME ARENDATOR", "Nr contract", "Dată contract", "Suprafață", "Bloc-fizic", "Alta"})
        heading.cells.append(SheetCell{k++, QString::fromUtf8(h), {}, {}});
    book.sheets[0].rows.append(heading);
    const QList<SheetLayout> l = MapSheets(book, {});
    ASSERT_EQ(l.size(), 1);
    // A sheet with both contract and parcel columns is read as Combined.
    EXPECT_EQ(l[0].kind, SheetLayout::Combined);
    // columns gives the column index for each field; -1 means the field has no column.
    EXPECT_EQ(l[0].columns.value("NUME1", -1), 0);
    EXPECT_EQ(l[0].columns.value("NRCON", -1), 1);
    EXPECT_EQ(l[0].columns.value("DATACON", -1), 2);
    EXPECT_EQ(l[0].columns.value("SUPRAF", -1), 3);
    EXPECT_EQ(l[0].columns.value("BLOCF", -1), 4);
    EXPECT_EQ(l[0].unmapped, QStringList{"Alta"});
    // A hidden sheet is not read, a map file's "-" leaves a column out.
    book.sheets[0].hidden = true;
    // A hidden sheet is given the None layout.
    EXPECT_EQ(MapSheets(book, {})[0].kind, SheetLayout::None);
    book.sheets[0].hidden = false;
    ColumnMap map;
    // The entry is keyed "Bloc fizic" while the cell says "Bloc-fizic", so the map's headings are
    // expected to match in the same normalized form. The empty field drops the column.
    map.byHeading.insert("Bloc fizic", QString());
    EXPECT_FALSE(MapSheets(book, map)[0].columns.contains("BLOCF"));
}

}  // namespace
}  // namespace tolvan
