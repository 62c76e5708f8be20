// The two report fillers on small templates written by xlwt; every output is read back by
// xlrd, totals are recalculated by LibreOffice.

#include "reports/core/model_filler.h"
#include "reports/core/export_filler.h"
#include "reports/fill_tools.h"
#include "startup/core/appstate.h"
#include "support/scripted_interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tolvan;
using namespace tolvan::test;

namespace {

// Sheet "Raport": placeholders on top, headings in row 6, the detail row 7 (with a formula
// over its own row, a fixed text, a marker naming no field and a merged cell I7:J7), the
// totals in row 8 over the heading row and the detail row, "TOTAL" merged over A8:B8.
// Sheet "Foaia2": a one-cell detail row for the sheet choice.
const char* const kTemplate = R"({'sheets': [
 {'name': 'Raport', 'cells': [
   [0, 0, '  #PRIMARIE  '], [1, 0, 'Lista #X si #x'],
   [2, 0, '[IMP]'], [2, 1, 'Impozit [IMP]'], [2, 2, 7],
   [5, 0, 'Nr'], [5, 1, 'Nume'], [5, 2, 'Suprafata'], [5, 3, 'Dublu'], [5, 4, 'Data'],
   [5, 8, 'Obs'],
   [6, 0, '%nrcrt'], [6, 1, ' #Nume1 '], [6, 2, '#SUPRAFT', 'num'], [6, 3, '=N(C7)*2', 'num'],
   [6, 4, '#DATACON', 'date'], [6, 5, '/'], [6, 6, '#LIPSA'], [6, 7, '#DBF'], [6, 8, '#OBS'],
   [7, 0, 'TOTAL'], [7, 2, '=SUM(C6:C7)', 'num'], [7, 3, '=SUM(D6:D7)', 'num']],
  'merges': [[6, 6, 8, 9], [7, 7, 0, 1]]},
 {'name': 'Foaia2', 'cells': [[0, 0, '#NUME1'], [0, 1, '#DBF'], [1, 0, 'sub']]}]})";

MemoryRows contractRows() {
    return MemoryRows({{QStringLiteral("NUME1"), RowSource::Kind::Text},
                       {QStringLiteral("SUPRAFT"), RowSource::Kind::Number},
                       {QStringLiteral("DATACON"), RowSource::Kind::Date},
                       {QStringLiteral("OBS"), RowSource::Kind::Text}});
}

// Three records: an ordinary one, one with zero and blanks, one whose number is unreadable.
MemoryRows threeRecords() {
    MemoryRows rows = contractRows();
    rows.addRow({QStringLiteral("ION POPESCU"), 1.25, QDate(2024, 3, 1), QStringLiteral("obs1")});
    rows.addRow({QStringLiteral("MARIA"), 0, QVariant(), QString()});
    rows.addRow({QStringLiteral("VASILE"), QStringLiteral("abc"), QDate(2023, 12, 31),
                 QStringLiteral("x")});
    return rows;
}

MemoryRows areaRecords(int count) {
    MemoryRows rows = contractRows();
    for (int i = 1; i <= count; ++i)
        rows.addRow({QStringLiteral("NUME %1").arg(i), 1.5 * i, QDate(2024, 1, i), QString()});
    return rows;
}

// Fixture for every test here: each test gets a fresh temporary folder, the global app state's
// programFolder is pointed at it, and the shared template is written there. Output names such as
// Rap*.xls and XLSTmp*.xls are checked inside that folder, so they depend on this redirect.
class Fillers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The app state is saved before it is changed, so TearDown can restore it; otherwise later
        // tests would keep a programFolder inside a folder that is deleted once this test ends.
        m_saved = appState();
        appState().programFolder = m_dir.path();
        m_template = path(QStringLiteral("template.xls"));
        // makeTemplate reports success with an empty string and returns error text otherwise, so
        // the comparison with QString() also prints the reason on failure.
        ASSERT_EQ(makeTemplate(m_template, QString::fromUtf8(kTemplate)), QString());
    }
    void TearDown() override { appState() = m_saved; }

    // Paths inside the temporary folder; every file a test writes or expects is named through
    // this.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Fills the template with the model filler into `out`.
    void fillModel(const RowSource& rows, const QString& out, const QVariant* zero = nullptr) {
        ModelFiller model;
        ASSERT_TRUE(model.OpenTemplate(m_template)) << model.errorString().toStdString();
        // ZeroText is only overridden when a value is passed; a null pointer keeps the filler's
        // own default. MarkerRule relies on this to test the defaults.
        if (zero)
            model.ZeroText = *zero;
        // FillRows writes the records into the open template in memory; SaveAs then writes the
        // file chosen by the caller.
        ASSERT_TRUE(model.FillRows(rows)) << model.errorString().toStdString();
        ASSERT_TRUE(model.SaveAs(out)) << model.errorString().toStdString();
    }
    // Unlike the model filler, the export filler takes its output path when the template is
    // opened, not when it is saved.
    void fillExport(const RowSource& rows, const QString& out, const QVariant* zero = nullptr) {
        ExportFiller exp;
        ASSERT_TRUE(exp.OpenTemplate(m_template, out)) << exp.errorString().toStdString();
        if (zero)
            exp.ZeroText = *zero;
        ASSERT_TRUE(exp.FillRows(rows)) << exp.errorString().toStdString();
        // false means the file is written but not shown;
        // exportChoosesXlsTmpAtOpenAndShowsOnlyWhenAsked shows that only Finish(true) asks the
        // interaction to open the document.
        ASSERT_TRUE(exp.Finish(false)) << exp.errorString().toStdString();
    }

    QTemporaryDir m_dir;
    AppState m_saved;
    QString m_template;
};

// --- the marker rule, for both fillers and every way of writing zero ---

enum class Filler { Model, Export };

// One parameter row of MarkerRule: which filler runs, what ZeroText it gets, and what xlrd must
// then read in each cell that received a zero.
struct MarkerCase {
    const char* name;
    Filler filler;
    QVariant zeroText;  // invalid: the filler's own default
    QString zeroCell;   // what xlrd reads where a zero was written; empty: no cell
};

// gtest finds this overload through argument-dependent lookup, so a failing case is printed by its
// name instead of as raw bytes.
void PrintTo(const MarkerCase& c, std::ostream* os) {
    *os << c.name;
}

class MarkerRule : public Fillers, public ::testing::WithParamInterface<MarkerCase> {};

// Each record lands in its own copy of detail row 7. Record k (1-based) goes to sheet row 6 + k,
// so the three records fill rows 7 to 9, and TOTAL moves down to row 10.
TEST_P(MarkerRule, writesEachRecordIntoACopyOfTheDetailRow) {
    const MarkerCase& c = GetParam();
    const QString out = path(QStringLiteral("out.xls"));
    // An invalid zeroText stands for "use the default", so it becomes a null pointer and the
    // helper leaves ZeroText alone.
    const QVariant* zero = c.zeroText.isValid() ? &c.zeroText : nullptr;
    if (c.filler == Filler::Model)
        fillModel(threeRecords(), out, zero);
    else
        fillExport(threeRecords(), out, zero);

    const XlrdBook book = readWithXlrd(out);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    // When zeroCell is empty the cell must be absent, not merely blank. For example,
    // export_default_empty writes an empty text, and xlrd then finds no cell at C8.
    const auto zeroAt = [&](const QString& cell) {
        if (c.zeroCell.isEmpty())
            EXPECT_FALSE(book.has(cell))
                << cell.toStdString() << " = " << book.value(cell).toStdString();
        else
            EXPECT_EQ(book.value(cell), c.zeroCell) << cell.toStdString();
    };

    // Running number, trimmed lower-case field marker, fixed text, unknown marker.
    for (int r = 7; r <= 9; ++r) {
        // Sheet row r holds record r - 6, so %nrcrt must read "1", "2" and "3" in rows 7, 8 and 9.
        const QString n = QString::number(r);
        EXPECT_EQ(book.value("Raport!A" + n), QString::number(r - 6));
        EXPECT_EQ(book.value("Raport!F" + n), "/");
        EXPECT_EQ(book.value("Raport!G" + n), "#LIPSA");
        EXPECT_FALSE(book.has("Raport!H" + n)) << "the #DBF cell is emptied";
    }
    EXPECT_EQ(book.value("Raport!B7"), "ION POPESCU");
    EXPECT_EQ(book.value("Raport!B8"), "MARIA");
    EXPECT_EQ(book.value("Raport!B9"), "VASILE");
    // The number 1.25 is written as a number and read back by xlrd as "1.25".
    EXPECT_EQ(book.value("Raport!C7"), "1.25");
    zeroAt("Raport!C8");
    zeroAt("Raport!C9");  // "abc" in a numeric field counts as zero
    // Dates are written as day numbers, so xlrd reads a number; dayNumber turns the QDate into the
    // same number for the comparison.
    EXPECT_EQ(book.value("Raport!E7"), QString::number(dayNumber(QDate(2024, 3, 1))));
    zeroAt("Raport!E8");  // a blank date
    EXPECT_EQ(book.value("Raport!E9"), QString::number(dayNumber(QDate(2023, 12, 31))));
    EXPECT_EQ(book.value("Raport!I7"), "obs1");
    EXPECT_FALSE(book.has("Raport!I8")) << "an empty text leaves the cell empty";
    EXPECT_EQ(book.value("Raport!I9"), "x");

    // Totals right below the last record, nothing after them; merged areas moved along.
    EXPECT_EQ(book.value("Raport!A10"), "TOTAL");
    // Nothing may follow the totals row, which shows that the detail row was not left behind as an
    // extra row.
    EXPECT_FALSE(book.has("Raport!A11"));
    EXPECT_FALSE(book.has("Raport!B11"));
    // xlrd gives merges as "sheet rlo rhi clo chi", 0-based and end-exclusive. The template's
    // I7:J7 becomes "6 7 8 10", and each record copy brings its own merge (rows 6, 7 and 8). The
    // TOTAL merge over A:B moves from 0-based row 7 to row 9, which gives "9 10 0 2".
    QStringList merges = book.merges;
    // The order in which the merge records are written is not part of the rule, so the list is
    // sorted before it is compared.
    merges.sort();
    EXPECT_EQ(merges, QStringList({"Raport 6 7 8 10", "Raport 7 8 8 10", "Raport 8 9 8 10",
                                   "Raport 9 10 0 2"}));
    // The other sheet is untouched.
    EXPECT_EQ(book.value("Foaia2!A1"), "#NUME1");
    EXPECT_EQ(book.value("Foaia2!B1"), "#DBF");
}

// The defaults differ: the model filler writes "-" for a zero, while the export filler writes an
// empty text, which leaves no cell. A number 0.0 is read back as "0".
INSTANTIATE_TEST_SUITE_P(
    Zero, MarkerRule,
    ::testing::Values(MarkerCase{"model_default_dash", Filler::Model, QVariant(), "-"},
                      MarkerCase{"model_number_0", Filler::Model, QVariant(0.0), "0"},
                      MarkerCase{"model_empty_text", Filler::Model, QVariant(QString()), ""},
                      MarkerCase{"export_default_empty", Filler::Export, QVariant(), ""},
                      MarkerCase{"export_dash", Filler::Export, QVariant(QStringLiteral("-")),
                                 "-"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no records, the model filler deletes the detail row, so TOTAL rises to row 7. The export
// filler keeps the row with its markers as they were, except #DBF, which is still emptied.
TEST_F(Fillers, noRecordModelRemovesDetailRowExportKeepsItsMarkers) {
    const QString model = path(QStringLiteral("model.xls"));
    const QString exp = path(QStringLiteral("export.xls"));
    fillModel(contractRows(), model);
    fillExport(contractRows(), exp);

    const XlrdBook m = readWithXlrd(model);
    ASSERT_TRUE(m.ok) << m.error.toStdString();
    EXPECT_EQ(m.value("Raport!A7"), "TOTAL");
    EXPECT_FALSE(m.has("Raport!A8"));
    EXPECT_EQ(m.value("Raport!A6"), "Nr");
    // The TOTAL merge moves up one row, from 0-based row 7 to row 6.
    EXPECT_TRUE(m.merges.contains("Raport 6 7 0 2")) << m.merges.join(", ").toStdString();
    // The I7:J7 merge belonged to the deleted row, so only the TOTAL merge remains.
    EXPECT_EQ(m.merges.size(), 1) << "the detail row's merged area went with it";

    const XlrdBook e = readWithXlrd(exp);
    ASSERT_TRUE(e.ok) << e.error.toStdString();
    EXPECT_EQ(e.value("Raport!A7"), "%nrcrt");
    // The unfilled markers keep their exact spacing and case.
    EXPECT_EQ(e.value("Raport!B7"), " #Nume1 ");
    EXPECT_EQ(e.value("Raport!C7"), "#SUPRAFT");
    EXPECT_FALSE(e.has("Raport!H7"));
    EXPECT_EQ(e.value("Raport!A8"), "TOTAL");
}

// The template total =SUM(C6:C7) spans the heading row and the detail row. Each record after the
// first inserts a row, so the end of the range grows to row 6 + n: 5 records give C6:C11. With 0
// records the model filler deletes row 7, so the range shrinks to C6:C6.
TEST_F(Fillers, totalFormulasCoverExactlyTheFilledRows) {
    struct Case {
        Filler filler;
        int records;
        QString total;  // formula of the total under column C
    };
    // Export with 0 records is left out because it keeps the detail row, so its total stays at
    // C6:C7.
    const QList<Case> cases = {{Filler::Model, 0, "=SUM(C6:C6)"},
                               {Filler::Model, 1, "=SUM(C6:C7)"},
                               {Filler::Model, 5, "=SUM(C6:C11)"},
                               {Filler::Export, 1, "=SUM(C6:C7)"},
                               {Filler::Export, 5, "=SUM(C6:C11)"}};
    QStringList files;
    for (const Case& c : cases) {
        // Each case gets its own file, so all of them can be recalculated by LibreOffice in one
        // call at the end.
        const QString out = path(QStringLiteral("%1_%2.xls")
                                     .arg(c.filler == Filler::Model ? "model" : "export")
                                     .arg(c.records));
        if (c.filler == Filler::Model)
            fillModel(areaRecords(c.records), out);
        else
            fillExport(areaRecords(c.records), out);
        xls::Workbook book;
        ASSERT_TRUE(book.open(out)) << book.errorString().toStdString();
        // The 0-based row of the totals is 6 + records for the model filler. The export filler
        // keeps at least one detail row, so it uses at least 1: model 0 gives row 6, export 1
        // gives row 7.
        const int totalRow = 6 + std::max(c.records, c.filler == Filler::Model ? 0 : 1);
        // cell(sheet, row, column) is 0-based, so column 2 is C.
        EXPECT_EQ(book.cell(0, totalRow, 2).formula, c.total) << out.toStdString();
        // Column D's total must match column C's with the letter swapped; a plain replace of 'C'
        // works because "SUM" contains no C.
        EXPECT_EQ(book.cell(0, totalRow, 3).formula, QString(c.total).replace('C', 'D'));
        files << out;
    }

    // Only the recalculated values need LibreOffice; the formula checks above have already run
    // before this skip.
    if (!haveLibreOffice())
        GTEST_SKIP() << "soffice is not installed";
    // The result maps each file to its sheets, and each sheet to CSV rows holding the values
    // LibreOffice calculated.
    const auto csv = libreOfficeCsv(files, path(QStringLiteral("csv")));
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(files[i].toStdString());
        // The file must appear exactly once in the map before at() is used on it.
        ASSERT_EQ(csv.count(files[i]), 1u);
        const Csv& rows = csv.at(files[i]).at(QStringLiteral("Raport"));
        double sum = 0;
        for (int r = 0; r < c.records; ++r) {
            // CSV rows are 0-based, so index 6 is sheet row 7, which holds the first record.
            const QStringList& row = rows.at(6 + r);
            const double area = row.value(2).toDouble();
            EXPECT_DOUBLE_EQ(area, 1.5 * (r + 1));
            // Column D holds =N(C7)*2 copied into every record row; it equals twice the area only
            // if each copy's reference moved to its own row.
            EXPECT_DOUBLE_EQ(row.value(3).toDouble(), 2 * area)
                << "the copied formula reads its own row";
            sum += area;
        }
        // The totals row follows directly after the last record, at CSV index 6 + records.
        const QStringList& total = rows.at(6 + c.records);
        EXPECT_EQ(total.value(0), "TOTAL");
        EXPECT_DOUBLE_EQ(total.value(2).toDouble(), sum);
        EXPECT_DOUBLE_EQ(total.value(3).toDouble(), 2 * sum);
        // A total range broken by the insertions would show #REF! instead of a number.
        EXPECT_NE(total.value(2), "#REF!");
    }
}

// Two rows carry #DBF, row 2 and row 5, the lower one written as " #dbf ". The model filler fills
// at the lower row and the export filler at the upper row.
TEST_F(Fillers, twoDetailRowsModelTakesTheLowerExportTheUpper) {
    const QString tpl = path(QStringLiteral("two.xls"));
    ASSERT_EQ(makeTemplate(tpl, R"({'sheets': [{'name': 'S', 'cells': [
        [1, 0, '#NUME1'], [1, 1, '#DBF'], [4, 0, '#NUME1'], [4, 1, ' #dbf ']]}]})"),
              QString());
    MemoryRows rows = contractRows();
    rows.addRow({QStringLiteral("A"), 1, QVariant(), QString()});
    rows.addRow({QStringLiteral("B"), 2, QVariant(), QString()});

    ModelFiller model;
    ASSERT_TRUE(model.OpenTemplate(tpl));
    ASSERT_TRUE(model.FillRows(rows));
    ASSERT_TRUE(model.SaveAs(path(QStringLiteral("m.xls"))));
    const XlrdBook m = readWithXlrd(path(QStringLiteral("m.xls")));
    EXPECT_EQ(m.value("S!A2"), "#NUME1");
    // The model filler empties every #DBF cell, yet the upper row's #NUME1 stays unfilled.
    EXPECT_FALSE(m.has("S!B2")) << "every #DBF is emptied";
    EXPECT_EQ(m.value("S!A5"), "A");
    EXPECT_EQ(m.value("S!A6"), "B");
    // Two records fill rows 5 and 6; row 7 shows that no extra row was left.
    EXPECT_FALSE(m.has("S!A7"));

    ExportFiller exp;
    ASSERT_TRUE(exp.OpenTemplate(tpl, path(QStringLiteral("e.xls"))));
    ASSERT_TRUE(exp.FillRows(rows));
    ASSERT_TRUE(exp.Finish(false));
    const XlrdBook e = readWithXlrd(path(QStringLiteral("e.xls")));
    EXPECT_EQ(e.value("S!A2"), "A");
    EXPECT_EQ(e.value("S!A3"), "B");
    EXPECT_FALSE(e.has("S!B2"));
    EXPECT_EQ(e.value("S!A6"), "#NUME1");
    EXPECT_EQ(e.value("S!B6"), " #dbf ") << "the lower marker is left for a second fill";
}

// --- placeholders ---

TEST_F(Fillers, modelReplacesFirstOccurrenceAndWholeCellAmounts) {
    // ReplaceText matches without regard to case: "#primarie" finds "  #PRIMARIE  ". A cell that
    // is the placeholder alone is replaced whole, so its spaces go and A1 becomes exactly
    // "PRIMARIA X ".
    ModelFiller model;
    ASSERT_TRUE(model.OpenTemplate(m_template));
    ASSERT_TRUE(model.ReplaceText(QStringLiteral("#primarie"), QStringLiteral("PRIMARIA X ")));
    // Only the first occurrence is replaced, and the inserted "un #X" is not scanned again, so A2
    // becomes "Lista un #X si #x".
    ASSERT_TRUE(model.ReplaceText(QStringLiteral("#X"), QStringLiteral("un #X")));
    // An empty placeholder is accepted but changes nothing, as the unchanged cells below show.
    ASSERT_TRUE(model.ReplaceText(QString(), QStringLiteral("nimic")));
    // ReplaceAmount takes only the cell that is the placeholder alone. A3 then reads "10.1235",
    // while B3, where "[IMP]" sits inside a longer text, keeps its text.
    ASSERT_TRUE(model.ReplaceAmount(QStringLiteral("[imp]"), 10.123456));
    ASSERT_TRUE(model.SaveAs(path(QStringLiteral("r.xls"))));

    const XlrdBook b = readWithXlrd(path(QStringLiteral("r.xls")));
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_EQ(b.value("Raport!A1"), "PRIMARIA X ");
    EXPECT_EQ(b.value("Raport!A2"), "Lista un #X si #x");
    EXPECT_EQ(b.value("Raport!A3"), "10.1235");
    EXPECT_EQ(b.value("Raport!B3"), "Impozit [IMP]");
    // A number cell next to the placeholders is left as it was.
    EXPECT_EQ(b.value("Raport!C3"), "7");
    EXPECT_EQ(b.value("Raport!A6"), "Nr");
}

// ReplaceValue changes every occurrence in a text, matched without regard to case. A cell that is
// exactly the placeholder takes the value's own type: 12.5 becomes a number, and a date becomes a
// day number. Inside a longer text a date is written as 06.05.2024.
TEST_F(Fillers, exportReplacesEveryOccurrenceAndKeepsTypes) {
    struct Case {
        const char* name;
        QString placeholder;
        QVariant value;
        QString a1, a2, a3, b3;  // what xlrd reads afterwards
    };
    // The expected day number for the date case, computed by the same helper the reader side uses.
    const int day = dayNumber(QDate(2024, 5, 6));
    const QList<Case> cases = {
        {"text in longer texts, every occurrence", "#x", QStringLiteral("Y"), "  #PRIMARIE  ",
         "Lista Y si Y", "[IMP]", "Impozit [IMP]"},
        {"value holding the placeholder is inserted once", "#X", QStringLiteral("a#Xb"),
         "  #PRIMARIE  ", "Lista a#Xb si a#Xb", "[IMP]", "Impozit [IMP]"},
        {"whole cell takes a number", "[imp]", 12.5, "  #PRIMARIE  ", "Lista #X si #x", "12.5",
         "Impozit 12.5"},
        {"whole cell takes a date", "[IMP]", QDate(2024, 5, 6), "  #PRIMARIE  ", "Lista #X si #x",
         QString::number(day), "Impozit 06.05.2024"},
        {"untrimmed cell is not a whole match", "#PRIMARIE", 3, "  3  ", "Lista #X si #x", "[IMP]",
         "Impozit [IMP]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QStringLiteral("v.xls"));
        // Every case writes to the same path, so the old file is removed first; otherwise a case
        // that wrote nothing could pass on the previous case's file.
        QFile::remove(out);
        ExportFiller exp;
        ASSERT_TRUE(exp.OpenTemplate(m_template, out));
        // Each case opens its own filler and makes exactly one replacement.
        ASSERT_TRUE(exp.ReplaceValue(c.placeholder, c.value));
        ASSERT_TRUE(exp.Finish(false));
        const XlrdBook b = readWithXlrd(out);
        EXPECT_EQ(b.value("Raport!A1"), c.a1);
        EXPECT_EQ(b.value("Raport!A2"), c.a2);
        EXPECT_EQ(b.value("Raport!A3"), c.a3);
        EXPECT_EQ(b.value("Raport!B3"), c.b3);
    }
}

// A value is text: a placeholder typed into it (a unit named "UAT #TIPCON") is never
// replaced by a later call, whatever the order of the calls.
TEST_F(Fillers, placeholdersInsideValuesStayAsTyped) {
    {
        ModelFiller model;
        ASSERT_TRUE(model.OpenTemplate(m_template));
        // The value is written with its spaces and its own placeholders; neither the later #TIPCON
        // call nor the #X calls touch it.
        ASSERT_TRUE(model.ReplaceText("#PRIMARIE", "  UAT #TIPCON #X"));
        ASSERT_TRUE(model.ReplaceText("#TIPCON", "ARENDA"));
        // The first #X call takes the first match, "#X", giving y; the second call finds the
        // remaining "#x", giving z. That yields "Lista y si z".
        ASSERT_TRUE(model.ReplaceText("#X", "y"));
        ASSERT_TRUE(model.ReplaceText("#X", "z"));
        // A3 becomes the text "#SUMA"; ReplaceAmount for "#SUMA" must leave it as text rather than
        // treat it as a new placeholder.
        ASSERT_TRUE(model.ReplaceText("[IMP]", "#SUMA"));
        ASSERT_TRUE(model.ReplaceAmount("#SUMA", 5));
        // XCell exposes the workbook in memory, so the cells can be checked without saving.
        const xls::Workbook& book = model.XCell();
        EXPECT_EQ(book.cell(0, 0, 0).text, "  UAT #TIPCON #X");  // the value as given
        EXPECT_EQ(book.cell(0, 1, 0).text, "Lista y si z");
        EXPECT_EQ(book.cell(0, 2, 0).text, "#SUMA");
        EXPECT_EQ(book.cell(0, 2, 0).type, xls::CellValue::Type::Text);
    }
    {
        ExportFiller exp;
        ASSERT_TRUE(exp.OpenTemplate(m_template, path("v.xls")));
        ASSERT_TRUE(exp.ReplaceValue("#PRIMARIE", QStringLiteral("UAT #X")));
        ASSERT_TRUE(exp.ReplaceValue("[IMP]", QStringLiteral("#Y [imp]")));
        ASSERT_TRUE(exp.ReplaceValue("#X", QStringLiteral("v")));
        ASSERT_TRUE(exp.ReplaceValue("#Y", 7));
        ASSERT_TRUE(exp.ReplaceValue("[IMP]", 8));
        const xls::Workbook& book = exp.XCell();
        // "  #PRIMARIE  " is not a whole-cell match because of its spaces, so the text is replaced
        // inside the cell and the spaces stay.
        EXPECT_EQ(book.cell(0, 0, 0).text, "  UAT #X  ");
        EXPECT_EQ(book.cell(0, 1, 0).text, "Lista v si v");
        // A3 and B3 both receive "#Y [imp]" as text; the later #Y and [IMP] calls do not scan it
        // again.
        EXPECT_EQ(book.cell(0, 2, 0).text, "#Y [imp]");
        EXPECT_EQ(book.cell(0, 2, 1).text, "Impozit #Y [imp]");
    }
}

// A template that fills the whole sheet still takes one record (it goes into the detail
// row), and the rows below stay; one record more would not fit and changes nothing.
TEST_F(Fillers, fullSheetTemplateTakesOneRecord) {
    // A template whose last used row is the sheet's last row, so no free row remains for an
    // inserted record.
    const QString tall = path(QStringLiteral("tall.xls"));
    {
        xls::Workbook book;
        ASSERT_TRUE(book.open(m_template));
        ASSERT_TRUE(book.setText(0, 8, 0, QStringLiteral("sub")));
        // Rows 0 to 8 already exist (9 rows); kMaxRows - 9 more copies bring the count to
        // kMaxRows, so the last used index is kMaxRows - 1.
        ASSERT_TRUE(book.insertRowCopies(0, 8, 8, 9, xls::Workbook::kMaxRows - 9));
        ASSERT_TRUE(book.save(tall)) << book.errorString().toStdString();
    }
    MemoryRows one = contractRows();
    one.addRow({QStringLiteral("ION"), 2.5, QDate(2024, 3, 1), QString()});
    // two is one plus a second record; that second record would need one inserted row.
    MemoryRows two = one;
    two.addRow({QStringLiteral("VASILE"), 1, QDate(2024, 3, 1), QString()});

    // Both fillers are built on every pass, but only the one named by f is used.
    for (Filler f : {Filler::Model, Filler::Export}) {
        SCOPED_TRACE(f == Filler::Model ? "model" : "export");
        const QString out = path(f == Filler::Model ? "tall-model.xls" : "tall-export.xls");
        ModelFiller model;
        ExportFiller exp;
        if (f == Filler::Model) {
            ASSERT_TRUE(model.OpenTemplate(tall));
            // Two records need an inserted row that does not fit, so the call fails with a message
            // naming 65536.
            EXPECT_FALSE(model.FillRows(two));
            EXPECT_TRUE(model.errorString().contains("65536")) << model.errorString().toStdString();
            // The refusal left the template untouched: the #DBF marker is still in the detail row.
            EXPECT_EQ(model.XCell().cell(0, 6, 7).text, "#DBF");
            // The same filler takes the single record after the failure; one record needs no
            // insertion.
            ASSERT_TRUE(model.FillRows(one)) << model.errorString().toStdString();
            ASSERT_TRUE(model.SaveAs(out)) << model.errorString().toStdString();
        } else {
            ASSERT_TRUE(exp.OpenTemplate(tall, out));
            EXPECT_FALSE(exp.FillRows(two));
            ASSERT_TRUE(exp.FillRows(one)) << exp.errorString().toStdString();
            ASSERT_TRUE(exp.Finish(false)) << exp.errorString().toStdString();
        }
        xls::Workbook book;
        ASSERT_TRUE(book.open(out)) << book.errorString().toStdString();
        // The record goes into the detail row itself. TOTAL and its C6:C7 formula stay in row 8,
        // and "sub" still fills rows 9 to the last row.
        EXPECT_EQ(book.cell(0, 6, 0).number, 1);
        EXPECT_EQ(book.cell(0, 6, 1).text, "ION");
        EXPECT_EQ(book.cell(0, 6, 2).number, 2.5);
        EXPECT_EQ(book.cell(0, 7, 0).text, "TOTAL");
        EXPECT_EQ(book.cell(0, 7, 2).formula, "=SUM(C6:C7)");
        EXPECT_EQ(book.cell(0, 8, 0).text, "sub");
        EXPECT_EQ(book.cell(0, xls::Workbook::kMaxRows - 1, 0).text, "sub");
        EXPECT_EQ(book.usedRange(0).lastRow, xls::Workbook::kMaxRows - 1);
    }
}

// --- the export filler's own operations ---

TEST_F(Fillers, exportChoosesSheetsAndCopiesRowBlocks) {
    const QString out = path(QStringLiteral("ops.xls"));
    ExportFiller exp;
    ASSERT_TRUE(exp.OpenTemplate(m_template, out));
    // SelectSheet counts sheets from 1, while activeSheet counts from 0. A number past the last
    // sheet still returns true and leaves the sheet unchanged.
    ASSERT_TRUE(exp.SelectSheet(3));  // no third sheet: stays on the first
    EXPECT_EQ(exp.activeSheet(), 0);
    // Zero copies leave row 2 as it was.
    ASSERT_TRUE(exp.InsertRowCopies(2, 0));
    // The two rows are inserted, not written over. Rows 2-3 are copied to rows 5-6, and old rows
    // 5, 6 and 7 move to 7, 8 and 9, as the checks of A7 "", A8 "Nr" and A9 "%nrcrt" expect.
    ASSERT_TRUE(exp.CopyRowBlock(2, 5, 2));  // rows 2-3 again at row 5
    ASSERT_TRUE(exp.SelectSheet(2));
    EXPECT_EQ(exp.activeSheet(), 1);
    // Row 2 "sub" plus two copies gives "sub" in rows 2 to 4.
    ASSERT_TRUE(exp.InsertRowCopies(2, 2));  // "sub" three times
    MemoryRows rows = contractRows();
    rows.addRow({QStringLiteral("P"), 1, QVariant(), QString()});
    rows.addRow({QStringLiteral("Q"), 1, QVariant(), QString()});
    // FillRows works on the active sheet, Foaia2. Its detail row is row 1, so P and Q take rows 1
    // and 2 and push the subs down to rows 3 to 5, while Raport's detail row keeps %nrcrt.
    ASSERT_TRUE(exp.FillRows(rows));
    ASSERT_TRUE(exp.SelectSheet(1));
    ASSERT_TRUE(exp.Finish(false));

    const XlrdBook b = readWithXlrd(out);
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_EQ(b.value("Raport!A2"), "Lista #X si #x");
    EXPECT_EQ(b.value("Raport!A5"), "Lista #X si #x");
    EXPECT_EQ(b.value("Raport!B6"), "Impozit [IMP]");
    EXPECT_EQ(b.value("Raport!A7"), "");
    EXPECT_EQ(b.value("Raport!A8"), "Nr");
    EXPECT_EQ(b.value("Raport!A9"), "%nrcrt");
    EXPECT_EQ(b.value("Foaia2!A1"), "P");
    EXPECT_EQ(b.value("Foaia2!A2"), "Q");
    EXPECT_EQ(b.value("Foaia2!A3"), "sub");
    EXPECT_EQ(b.value("Foaia2!A5"), "sub");
    EXPECT_FALSE(b.has("Foaia2!A6"));
}

// --- templates written by other programs ---

TEST_F(Fillers, templatesResavedByOtherProgramsFillAsOurOwn) {
    QStringList templates;
    if (haveLibreOffice())
        templates << libreOfficeConvert({m_template}, QStringLiteral("xls"), path("lo"));
    if (haveSsconvert()) {
        const QString out = path(QStringLiteral("gnumeric.xls"));
        // ssconvert writes the template again through Gnumeric's BIFF8 exporter.
        const ToolRun run = runTool(
            QStringLiteral("ssconvert"),
            {QStringLiteral("-T"), QStringLiteral("Gnumeric_Excel:excel_biff8"), m_template, out});
        ASSERT_TRUE(run.ok) << run.err.toStdString();
        templates << out;
    }
    // The test needs at least one of the two programs to produce a template.
    if (templates.isEmpty())
        GTEST_SKIP() << "neither soffice nor ssconvert is installed";

    for (const QString& tpl : templates) {
        SCOPED_TRACE(tpl.toStdString());
        ASSERT_TRUE(QFile::exists(tpl));
        // The filled file is written next to the template it came from.
        const QString out = tpl + QStringLiteral(".filled.xls");
        ModelFiller model;
        ASSERT_TRUE(model.OpenTemplate(tpl)) << model.errorString().toStdString();
        ASSERT_TRUE(model.ReplaceText(QStringLiteral("#PRIMARIE"), QStringLiteral("PRIMARIA")));
        ASSERT_TRUE(model.FillRows(threeRecords())) << model.errorString().toStdString();
        ASSERT_TRUE(model.SaveAs(out)) << model.errorString().toStdString();

        const XlrdBook b = readWithXlrd(out);
        ASSERT_TRUE(b.ok) << b.error.toStdString();
        EXPECT_EQ(b.value("Raport!A1"), "PRIMARIA");
        EXPECT_EQ(b.value("Raport!A9"), "3");
        EXPECT_EQ(b.value("Raport!B7"), "ION POPESCU");
        EXPECT_EQ(b.value("Raport!C7"), "1.25");
        // The model filler's default zero text, "-", also applies to templates saved by other
        // programs.
        EXPECT_EQ(b.value("Raport!C8"), "-");
        EXPECT_EQ(b.value("Raport!E9"), QString::number(dayNumber(QDate(2023, 12, 31))));
        EXPECT_EQ(b.value("Raport!A10"), "TOTAL");
        EXPECT_TRUE(b.merges.contains("Raport 9 10 0 2")) << b.merges.join(", ").toStdString();
        xls::Workbook book;
        ASSERT_TRUE(book.open(out));
        // Three records extend the total from C6:C7 to C6:C9.
        EXPECT_EQ(book.cell(0, 9, 2).formula, "=SUM(C6:C9)");
    }
}

// --- damaged input and misuse ---

QByteArray withLyingRecordLength(QByteArray bytes, const QByteArray& sheetName) {
    // BOUNDSHEET: 85 00, length, stream offset (4), flags (2), name length, name flags, name.
    for (int at = bytes.indexOf(sheetName); at >= 0; at = bytes.indexOf(sheetName, at + 1)) {
        // Per the layout above, the name starts 12 bytes after the record type: 2 for the type, 2
        // for the length, 4 for the offset, 2 for the flags, 1 for the name length and 1 for the
        // name flags. A match counts only where the 85 00 type is found there, so other places
        // holding the name text are skipped.
        const int header = at - 12;
        if (header >= 0 && quint8(bytes[header]) == 0x85 && bytes[header + 1] == 0) {
            // The two length bytes, at offsets 2 and 3 of the record, are overwritten so the
            // record claims a length it does not have.
            bytes[header + 2] = char(0xF0);
            bytes[header + 3] = char(0x7F);
            return bytes;
        }
    }
    // An empty result means no BOUNDSHEET was found; the test treats that as a failed setup.
    return {};
}

TEST_F(Fillers, damagedTemplatesAreRefusedCleanly) {
    QFile f(m_template);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    const QByteArray lying = withLyingRecordLength(good, "Raport");
    ASSERT_FALSE(lying.isEmpty()) << "BOUNDSHEET record not found";

    // The cases are no bytes, text that is not OLE2, half a real file, only the first 512 bytes
    // (the OLE2 header), and a file intact apart from one record length.
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"not OLE2", QByteArray("Nr;Nume\n1;ION\n")},
        {"truncated", good.left(good.size() / 2)},
        {"OLE2 header only", good.left(512)},
        {"lying record length", lying},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Every case writes the same path, and Truncate drops the previous case's bytes.
        const QString bad = path(QStringLiteral("bad.xls"));
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();

        ModelFiller model;
        EXPECT_FALSE(model.OpenTemplate(bad));
        EXPECT_FALSE(model.IsOpen());
        // What happened and what to do, in Romanian, the file named once.
        EXPECT_TRUE(model.errorString().startsWith("Modelul de raport " + bad + " este deteriorat"))
            << model.errorString().toStdString();
        EXPECT_TRUE(model.errorString().contains("Puneti la loc modelul original"));
        // The path already holds "bad.xls" once, so a count of one means the file is named in
        // exactly one place in the message.
        EXPECT_EQ(model.errorString().count("bad.xls"), 1) << model.errorString().toStdString();
        // After a refused open, every later call fails with the plain "There is no open file",
        // which replaces the earlier message.
        EXPECT_FALSE(model.FillRows(threeRecords()));
        EXPECT_EQ(model.errorString(), "There is no open file");

        ExportFiller exp;
        // A refused open must create no output file, even when Finish(true) is called afterwards.
        EXPECT_FALSE(exp.OpenTemplate(bad, path(QStringLiteral("never.xls"))));
        EXPECT_TRUE(exp.errorString().contains("bad.xls")) << exp.errorString().toStdString();
        EXPECT_FALSE(exp.Finish(true));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("never.xls"))));
    }
}

TEST_F(Fillers, missingTemplateAndClosedFillerRefuseEveryOperation) {
    // ui records every document the fillers ask to open; none may be asked for here.
    ScriptedInteraction ui;
    ModelFiller model;
    EXPECT_FALSE(model.OpenTemplate(path(QStringLiteral("absent.xls"))));
    EXPECT_FALSE(model.ReplaceText("#A", "b"));
    EXPECT_FALSE(model.ReplaceAmount("#A", 1));
    EXPECT_FALSE(model.SaveAndShow());
    EXPECT_EQ(model.errorString(), "There is no open file");

    ExportFiller exp;
    // With no output path given, the export filler picks an XLSTmp name itself, as
    // exportChoosesXlsTmpAtOpenAndShowsOnlyWhenAsked shows; no such file may appear here.
    EXPECT_FALSE(exp.OpenTemplate(path(QStringLiteral("absent.xls"))));
    EXPECT_FALSE(exp.SelectSheet(1));
    EXPECT_FALSE(exp.ReplaceValue("#A", 1));
    EXPECT_FALSE(exp.CopyRowBlock(1, 2, 1));
    EXPECT_FALSE(exp.InsertRowCopies(1, 1));
    EXPECT_FALSE(exp.FillRows(threeRecords()));
    EXPECT_FALSE(exp.Finish(true));
    EXPECT_EQ(exp.errorString(), "There is no open file");
    EXPECT_TRUE(ui.openedDocuments.isEmpty());
    // No Rap* or XLSTmp* file may be left in the program folder.
    EXPECT_TRUE(QDir(m_dir.path()).entryList({"Rap*", "XLSTmp*"}).isEmpty());
}

TEST_F(Fillers, recordsBeyondTheSheetAreRefusedBeforeAnyChange) {
    MemoryRows rows = contractRows();
    // kMaxRows records cannot fit below the template's six upper rows, so FillRows must fail.
    for (int i = 0; i < xls::Workbook::kMaxRows; ++i)
        rows.addRow({QStringLiteral("N"), 1, QVariant(), QString()});
    for (Filler f : {Filler::Model, Filler::Export}) {
        // Points at the workbook of whichever filler ran; both fillers live until the end of the
        // loop body.
        xls::Workbook* book = nullptr;
        ModelFiller model;
        ExportFiller exp;
        bool filled = true;
        if (f == Filler::Model) {
            ASSERT_TRUE(model.OpenTemplate(m_template));
            filled = model.FillRows(rows);
            EXPECT_TRUE(model.errorString().contains("65536")) << model.errorString().toStdString();
            book = &model.XCell();
        } else {
            ASSERT_TRUE(exp.OpenTemplate(m_template, path("x.xls")));
            filled = exp.FillRows(rows);
            EXPECT_TRUE(exp.errorString().contains("65536")) << exp.errorString().toStdString();
            book = &exp.XCell();
        }
        EXPECT_FALSE(filled);
        // Refused before any change: the detail row still holds #DBF, and TOTAL is still in row 8.
        EXPECT_EQ(book->cell(0, 6, 7).text, "#DBF");
        EXPECT_EQ(book->cell(0, 7, 0).text, "TOTAL");
    }
}

// --- output names and showing the result ---

TEST_F(Fillers, modelSavesToFirstFreeRapFileAndShowsIt) {
    ScriptedInteraction ui;
    // Rap0 is still open in the spreadsheet program (its lock file beside it), Rap1 is stale.
    for (const char* name : {"Rap0.xls", ".~lock.Rap0.xls#", "Rap1.xls"}) {
        QFile f(path(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ModelFiller model;
    ASSERT_TRUE(model.OpenTemplate(m_template));
    ASSERT_TRUE(model.FillRows(threeRecords()));
    // SaveAndShow closes the filler, so IsOpen becomes false, and asks the interaction to open the
    // saved file.
    ASSERT_TRUE(model.SaveAndShow()) << model.errorString().toStdString();
    EXPECT_FALSE(model.IsOpen());
    EXPECT_EQ(model.OutputFile(), path(QStringLiteral("Rap1.xls")));
    EXPECT_EQ(ui.openedDocuments, QStringList{path(QStringLiteral("Rap1.xls"))});
    EXPECT_EQ(readWithXlrd(path(QStringLiteral("Rap1.xls"))).value("Raport!B7"), "ION POPESCU");
    QFile rap0(path(QStringLiteral("Rap0.xls")));
    ASSERT_TRUE(rap0.open(QIODevice::ReadOnly));
    // The locked Rap0 keeps its old bytes.
    EXPECT_EQ(rap0.readAll(), "old");

    // The next report leaves Rap1, shown a moment ago and perhaps still loading in the
    // spreadsheet program, and takes Rap2. When no program opens it, the report is still
    // saved: the interaction names the file to the user, once, and the filler adds no error.
    ASSERT_TRUE(model.OpenTemplate(m_template));
    // From here on the interaction reports that no program opened the document.
    ui.openDocumentSucceeds = false;
    EXPECT_TRUE(model.SaveAndShow());
    EXPECT_TRUE(model.errorString().isEmpty()) << model.errorString().toStdString();
    // Rap1 has no lock but was the last file shown, so it is passed over and Rap2 is chosen.
    EXPECT_EQ(model.OutputFile(), path(QStringLiteral("Rap2.xls")));
    EXPECT_EQ(readWithXlrd(path(QStringLiteral("Rap1.xls"))).value("Raport!B7"), "ION POPESCU");
    // Rap2 did not open: the user opens it by hand from the path the message gave, so the
    // next report leaves it alone too.
    QFile rap2(path(QStringLiteral("Rap2.xls")));
    ASSERT_TRUE(rap2.open(QIODevice::ReadOnly));
    // Rap2's bytes are kept, so the test can check that the next report does not write over it.
    const QByteArray notOpened = rap2.readAll();
    rap2.close();
    ASSERT_TRUE(model.OpenTemplate(m_template));
    ASSERT_TRUE(model.FillRows(threeRecords()));
    ui.openDocumentSucceeds = true;
    ASSERT_TRUE(model.SaveAndShow()) << model.errorString().toStdString();
    // Rap2, the last file saved even though it never opened, is skipped too, so Rap3 is chosen.
    EXPECT_EQ(model.OutputFile(), path(QStringLiteral("Rap3.xls")));
    ASSERT_TRUE(rap2.open(QIODevice::ReadOnly));
    EXPECT_EQ(rap2.readAll(), notOpened);
}

TEST_F(Fillers, exportChoosesXlsTmpAtOpenAndShowsOnlyWhenAsked) {
    ScriptedInteraction ui;
    ExportFiller exp;
    ASSERT_TRUE(exp.OpenTemplate(m_template));
    // The export filler chooses its file at OpenTemplate, starting at XLSTmp0.
    EXPECT_EQ(exp.OutputFile(), path(QStringLiteral("XLSTmp0.xls")));
    ASSERT_TRUE(exp.Finish(false));
    EXPECT_TRUE(ui.openedDocuments.isEmpty());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("XLSTmp0.xls"))));

    // A lock beside XLSTmp0 makes the next open pass it by and choose XLSTmp1.
    QFile lock(path(QStringLiteral(".~lock.XLSTmp0.xls#")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    ASSERT_TRUE(exp.OpenTemplate(m_template));
    EXPECT_EQ(exp.OutputFile(), path(QStringLiteral("XLSTmp1.xls")));
    // Opening resets ZeroText to the default, an empty text.
    EXPECT_EQ(exp.ZeroText, QVariant(QString()));
    // true asks the interaction to show the file, and exactly this one file is recorded.
    ASSERT_TRUE(exp.Finish(true));
    EXPECT_EQ(ui.openedDocuments, QStringList{path(QStringLiteral("XLSTmp1.xls"))});
}

}  // namespace

TEST_F(Fillers, modelFillsFromTheCurrentRecordOn) {
    ModelFiller model;
    ASSERT_TRUE(model.OpenTemplate(m_template));
    // The second argument is a 0-based start record: 1 skips ION POPESCU. Numbering still starts
    // at 1, and two records put TOTAL in row 9.
    ASSERT_TRUE(model.FillRows(threeRecords(), 1));
    ASSERT_TRUE(model.SaveAs(path(QStringLiteral("from.xls"))));
    const XlrdBook b = readWithXlrd(path(QStringLiteral("from.xls")));
    EXPECT_EQ(b.value("Raport!A7"), "1");
    EXPECT_EQ(b.value("Raport!B7"), "MARIA");
    EXPECT_EQ(b.value("Raport!B8"), "VASILE");
    EXPECT_EQ(b.value("Raport!A9"), "TOTAL");
}

TEST_F(Fillers, queryColumnsAreWrittenByTheirKind) {
    // A database opened on the test folder; the query selects literal values only, so no tables
    // are needed.
    auto db = dbase::Database::open(m_dir.path());
    ASSERT_TRUE(db) << db.error().text().toStdString();
    // Kinds follow the values. The ISO date text returned by MAX is typed Date, while
    // '2024-13-45', not a real date, stays Text. NULL comes out as Text and 7 as Number.
    auto result = (*db)->query(QStringLiteral(
        "SELECT 'ION' AS NUME1, 2.5 AS SUPRAFT, MAX('2024-02-29') AS DATACON, NULL AS OBS, "
        "'2024-13-45' AS BAD, 7 AS N"));
    ASSERT_TRUE(result) << result.error().text().toStdString();
    const QueryRows rows(*result);
    using K = RowSource::Kind;
    EXPECT_EQ(QList<K>({rows.columnKind(0), rows.columnKind(1), rows.columnKind(2),
                        rows.columnKind(3), rows.columnKind(4), rows.columnKind(5)}),
              QList<K>({K::Text, K::Number, K::Date, K::Text, K::Text, K::Number}));

    ModelFiller model;
    ASSERT_TRUE(model.OpenTemplate(m_template));
    // Columns are matched to markers by name; BAD and N have no marker in the template and are
    // ignored.
    ASSERT_TRUE(model.FillRows(rows));
    ASSERT_TRUE(model.SaveAs(path(QStringLiteral("q.xls"))));
    const XlrdBook b = readWithXlrd(path(QStringLiteral("q.xls")));
    EXPECT_EQ(b.value("Raport!B7"), "ION");
    EXPECT_EQ(b.value("Raport!C7"), "2.5");
    EXPECT_EQ(b.value("Raport!E7"), QString::number(dayNumber(QDate(2024, 2, 29))));
    // The NULL in OBS leaves I7 without a cell, like an empty text.
    EXPECT_FALSE(b.has("Raport!I7"));
}

// --- the shipped templates, filled as their reports fill them ---

namespace shipped {

// 23 columns, given in the same order as each row below. Values vary with small remainders of i,
// so zeros and blanks occur: SUPRAFT is 0.5 * (i % 7), which is 0 at i = 7.
MemoryRows contractList(int count) {
    using K = RowSource::Kind;
    MemoryRows rows({{"NRCON", K::Number},   {"NRCPER", K::Text},    {"DATACON", K::Date},
                     {"NRINREG", K::Number}, {"NRIPER", K::Text},    {"DATAINREG", K::Date},
                     {"EXPIRA", K::Date},    {"NUME1", K::Text},     {"CNP1", K::Text},
                     {"ADRESA1", K::Text},   {"LOC1", K::Text},      {"TELEFON", K::Text},
                     {"EMAIL", K::Text},     {"NUME2", K::Text},     {"CNP2", K::Text},
                     {"ADRESA2", K::Text},   {"LOC2", K::Text},      {"JUD2", K::Text},
                     {"SUPRAFT", K::Number}, {"VALOARE", K::Number}, {"TIPPLATA", K::Text},
                     {"OBS", K::Text},       {"NOTIFICARI", K::Text}});
    const QStringList names = {"POPESCU ION", "IONESCU MARIA", "GHEORGHE VASILE",
                               "DUMITRU ANA", "STAN ELENA",    "MARIN GHEORGHE"};
    for (int i = 1; i <= count; ++i) {
        // The day 1 + i % 28 never goes past 28, so the date is valid in any month; i = 12 gives
        // 2015-01-13.
        const QDate date(2015, 1 + i % 12, 1 + i % 28);
        // Values follow the column order above; TELEFON pads i % 100 to two digits, so i = 5 gives
        // "0722123405".
        rows.addRow({100 + i,
                     i % 3 ? QString() : QStringLiteral("A"),
                     date,
                     2000 + i,
                     QString(),
                     date.addDays(2),
                     date.addYears(10),
                     names[i % names.size()],
                     QStringLiteral("18%1").arg(1010000000 + i),
                     QStringLiteral("STR. PRINCIPALA NR. %1").arg(i),
                     QStringLiteral("GRADISTEA"),
                     QStringLiteral("07221234%1").arg(i % 100, 2, 10, QLatin1Char('0')),
                     QString(),
                     QStringLiteral("AGRO CALARASI SRL"),
                     QStringLiteral("RO1234567"),
                     QStringLiteral("SOS. CENTURII 1"),
                     QStringLiteral("CALARASI"),
                     QStringLiteral("CALARASI"),
                     0.5 * (i % 7),
                     150.0 * (i % 5),
                     i % 2 ? QStringLiteral("LEI") : QStringLiteral("KG/HA"),
                     i % 4 ? QString() : QStringLiteral("reinnoit"),
                     QString()});
    }
    return rows;
}

// 11 columns. Every third record is in LEI, with price 1.0 and value 800 * i; the others are in
// KG, with price 1.1 and value 500 * i.
MemoryRows payments(int count) {
    using K = RowSource::Kind;
    MemoryRows rows({{"NUME", K::Text},
                     {"ADRESA1", K::Text},
                     {"CNP", K::Text},
                     {"SUPRAFT", K::Number},
                     {"UM", K::Text},
                     {"PRETU", K::Number},
                     {"VALOARE", K::Number},
                     {"CI", K::Text},
                     {"NRCON", K::Number},
                     {"NRCPER", K::Text},
                     {"DATACON", K::Date}});
    for (int i = 1; i <= count; ++i) {
        const bool lei = i % 3 == 0;
        // QDate(2019, 10, i) is valid for i up to 31; the test uses 12 records.
        rows.addRow({QStringLiteral("ARENDATOR %1").arg(i),
                     QStringLiteral("GRADISTEA NR. %1").arg(i),
                     QStringLiteral("27%1").arg(10101000000 + i), 1.25 * i,
                     lei ? QStringLiteral("LEI") : QStringLiteral("KG"), lei ? 1.0 : 1.1,
                     lei ? 800.0 * i : 500.0 * i, QStringLiteral("RX %1").arg(400000 + i), 300 + i,
                     QString(), QDate(2019, 10, i)});
    }
    return rows;
}

}  // namespace shipped

TEST_F(Fillers, shippedTemplatesFillIntoReports) {
    // The environment variable overrides the source folder compiled into the test.
    const QString templates =
        qEnvironmentVariable("TOLVAN_SOURCE_DIR", QStringLiteral(TOLVAN_SOURCE_DIR)) +
        QStringLiteral("/src/resources/templates/");
    if (!QFile::exists(templates + "Expirate.xls") || !QFile::exists(templates + "BordPLC.xls"))
        GTEST_SKIP() << "templates not built";
    const int kRecords = 12;
    const QString expirate = path(QStringLiteral("Expirate_filled.xls"));
    const QString bord = path(QStringLiteral("BordPLC_filled.xls"));

    // One filler serves both reports: each OpenTemplate after a SaveAs starts the next report.
    ModelFiller model;
    ASSERT_TRUE(model.OpenTemplate(templates + "Expirate.xls"))
        << model.errorString().toStdString();
    ASSERT_TRUE(model.ReplaceText("#PRIMARIE", "PRIMARIA COMUNEI GRADISTEA"));
    ASSERT_TRUE(model.ReplaceText("#TIPCON", "ARENDA"));
    ASSERT_TRUE(model.FillRows(shipped::contractList(kRecords)))
        << model.errorString().toStdString();
    ASSERT_TRUE(model.SaveAs(expirate)) << model.errorString().toStdString();

    ASSERT_TRUE(model.OpenTemplate(templates + "BordPLC.xls")) << model.errorString().toStdString();
    ASSERT_TRUE(model.ReplaceText("#NUME2", "AGRO CALARASI SRL"));
    ASSERT_TRUE(model.ReplaceText("#ANUL", "2024"));
    ASSERT_TRUE(model.ReplaceAmount("[BazaI]", 60));
    ASSERT_TRUE(model.ReplaceAmount("[Imp]", 10));
    // 12 * 3700 gives 44400.
    ASSERT_TRUE(model.ReplaceAmount("[SalarM]", 12 * 3700));
    ASSERT_TRUE(model.ReplaceAmount("[CASS]", 10));
    ASSERT_TRUE(model.FillRows(shipped::payments(kRecords))) << model.errorString().toStdString();
    ASSERT_TRUE(model.SaveAs(bord)) << model.errorString().toStdString();

    // Both reports must read back through xlrd before any value is checked.
    for (const QString& f : {expirate, bord}) {
        const XlrdBook b = readWithXlrd(f);
        ASSERT_TRUE(b.ok) << f.toStdString() << b.error.toStdString();
    }
    // Kept for a look by eye: TOLVAN_KEEP_REPORTS=/some/folder.
    if (const QString keep = qEnvironmentVariable("TOLVAN_KEEP_REPORTS"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const QString& f : {expirate, bord}) {
            // QFile::copy does not overwrite an existing file, so the old copy is removed first.
            QFile::remove(keep + "/" + QFileInfo(f).fileName());
            QFile::copy(f, keep + "/" + QFileInfo(f).fileName());
        }
    }
    if (!haveLibreOffice())
        GTEST_SKIP() << "soffice is not installed";

    const auto csv = libreOfficeCsv({expirate, bord}, path(QStringLiteral("csv")));
    // Expirate: detail rows 7.., totals of area (V) and value (W) right below them.
    const Csv& e = csv.at(expirate).at(QStringLiteral("Raport"));
    // Columns V and W are CSV indexes 21 and 22.
    double area = 0, value = 0;
    for (int r = 6; r < 6 + kRecords; ++r) {
        // Detail rows start at CSV index 6 and are numbered from 1: index 6 reads "1".
        EXPECT_EQ(e.at(r).value(0), QString::number(r - 5));
        area += e.at(r).value(21).toDouble();
        value += e.at(r).value(22).toDouble();
    }
    const QStringList& eTotal = e.at(6 + kRecords);
    // The TOTAL label is in column Q, index 16.
    EXPECT_EQ(eTotal.value(16), "TOTAL");
    EXPECT_DOUBLE_EQ(eTotal.value(21).toDouble(), area);
    EXPECT_DOUBLE_EQ(eTotal.value(22).toDouble(), value);
    // The area must be positive, so the total check is not a trivial 0 == 0.
    EXPECT_GT(area, 0);

    // BordPLC: each row computes from its own cells and the constants S1:S4; totals add up.
    const Csv& b = csv.at(bord).at(QStringLiteral("Bord_Plati"));
    double tax = 0, net = 0;
    // BordPLC's detail rows start at CSV index 9, which is sheet row 10.
    for (int r = 9; r < 9 + kRecords; ++r) {
        const QStringList& row = b.at(r);
        // Gross is column H times column G, and the base is 60 percent of it, using the same 60
        // given to ReplaceAmount above. For example, a gross of 550 gives a base of 330.
        const double gross = row.value(7).toDouble() * row.value(6).toDouble();
        const double base = gross * 60 / 100;
        // The base may be rounded to two decimals, hence the 0.006 tolerance.
        EXPECT_NEAR(row.value(8).toDouble(), base, 0.006) << "row " << r + 1;
        // Tax is 10 percent of the base, rounded half up to a whole number; a base of 330 gives
        // floor(33 + 0.5) = 33.
        EXPECT_EQ(row.value(9).toDouble(), std::floor(base * 10 / 100 + 0.5)) << "row " << r + 1;
        tax += row.value(9).toDouble();
        net += row.value(12).toDouble();
    }
    // The totals row follows the last record, at CSV index 9 + kRecords.
    const QStringList& bTotal = b.at(9 + kRecords);
    EXPECT_EQ(bTotal.value(7), "TOTAL");
    EXPECT_DOUBLE_EQ(bTotal.value(9).toDouble(), tax);
    EXPECT_DOUBLE_EQ(bTotal.value(12).toDouble(), net);
    EXPECT_GT(net, 0);
}
