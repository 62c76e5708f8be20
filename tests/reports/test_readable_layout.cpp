// What every saved report gets so it reads on paper: grouped amounts, columns as wide as the
// run's largest number (totals computed from the filled cells), pages numbered on over the
// workbook, wide sheets spread over pages rather than shrunk below 8 points. Templates
// written by xlwt; outputs read back by our reader, by xlrd and, where installed, printed by
// LibreOffice.

#include "reports/core/model_filler.h"
#include "reports/core/readable_layout.h"
#include "reports/fill_tools.h"
#include "startup/core/appstate.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tolvan;
using namespace tolvan::test;

namespace {

TEST(ReadableLayout, GroupedFormats) {
    const struct {
        const char* code;
        const char* grouped;
    } cases[] = {
        {"0.00", "#,##0.00"},     {"0.0000", "#,##0.0000"}, {"0", "0"},
        {"#,##0.00", "#,##0.00"}, {"DD.MM.YYYY", "DD.MM.YYYY"}, {"General", "General"},
        {"0.00%", "0.00%"},       {"@", "@"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupedNumberFormat(c.code), QString::fromLatin1(c.grouped)) << c.code;
}

TEST(ReadableLayout, ShownLength) {
    const struct {
        double value;
        const char* code;
        int length;
    } cases[] = {
        {1234.5, "#,##0.00", 8},        {1234567.891, "#,##0.00", 12}, {-1234.5, "#,##0.00", 9},
        {999.999, "#,##0.00", 8},       {1234.5, "0.00", 7},           {12.25, "#,##0.0000", 7},
        {1000, "0", 4},                 {123456, "General", 6},        {0.1, "0.00%", 6},
        {1234.5, "0.00 \"lei\"", 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownLength(c.value, c.code), c.length) << c.value << " " << c.code;
}

// Formulas as the templates write them, computed from the cells as filled: texts the filler
// writes for zeros ("-"), comparisons with texts, a total in another column than it sums.
TEST(ReadableLayout, ComputedNumbers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f.xls"));
    ASSERT_EQ(makeTemplate(path, QStringLiteral(R"({'sheets': [{'name': 'S', 'cells': [
        [0, 0, 1000], [0, 1, 3.5], [0, 2, '-'], [0, 3, 'LEI'], [0, 4, 'KG/HA'],
        [1, 0, 2000], [1, 1, 1.25],
        [2, 0, '=SUM(A1:A2)'], [2, 1, '=N(C1)+B1'], [2, 2, '=INT(A1/B1+0.5)'],
        [2, 3, '=IF(D1="LEI","-",A1*B2)'], [2, 4, '=IF(E1="LEI","-",A1*B2)'],
        [3, 0, '=C1+1'], [3, 1, '=A4+B4'], [3, 2, '=ROUND(B1/3,2)'], [3, 3, '=A1/(B1-3.5)'],
        [3, 4, '=SUM(A1:B2)-7'], [4, 0, '=ABS(-A1)^2'], [4, 1, '=LN(A1)'],
        [4, 2, '=MAX(A1:A2)-MIN(A1:B2)'], [4, 3, '=C3']]}]})")),
              QString());
    xls::Workbook book;
    ASSERT_TRUE(book.open(path));
    const struct {
        int row, column;
        std::optional<double> value;
    } cases[] = {
        {2, 0, 3000},           // SUM over a column
        {2, 1, 3.5},            // N() of the filler's "-" is 0
        {2, 2, 286},            // INT, division
        {2, 3, std::nullopt},   // IF choosing a text
        {2, 4, 1250},           // IF over a text compared
        {3, 0, std::nullopt},   // "-" in arithmetic is #VALUE!
        {3, 1, std::nullopt},   // circular
        {3, 2, 1.17},           // ROUND
        {3, 3, std::nullopt},   // division by zero
        {3, 4, 3000 + 4.75 - 7},  // a range over two columns
        {4, 0, 1e6},            // ABS, power
        {4, 1, std::nullopt},   // a function the templates do not use
        {4, 2, 2000 - 1.25},    // MAX, MIN
        {4, 3, 286},            // a formula over a formula
    };
    for (const auto& c : cases) {
        const auto got = ComputedNumber(book, 0, c.row, c.column);
        ASSERT_EQ(got.has_value(), c.value.has_value()) << xls::cellName(c.row, c.column).toStdString();
        if (got) {
            EXPECT_NEAR(*got, *c.value, 1e-9) << xls::cellName(c.row, c.column).toStdString();
        }
    }
}

// A list as the payment list prints it: row numbers from 1 past 1000, amounts, and the
// total in the column before the amounts; a second sheet, so the pages run over both.
// Sheet "Lata": 40 columns on A3 landscape, one page wide in the template.
const char* const kListScript = R"PY(
import sys, xlwt
wb = xlwt.Workbook()
num = xlwt.easyxf(num_format_str='0.00')
nr = xlwt.easyxf(num_format_str='0')
for name in ('Numerar', 'Virament'):
    ws = wb.add_sheet(name)
    ws.portrait = 0
    ws.fit_num_pages = 1
    ws.fit_width_to_pages = 1
    ws.fit_height_to_pages = 0
    ws.footer_str = b'Pagina &P din &N'
    ws.write(0, 0, 'Lista platilor')
    ws.write(2, 0, 'Nr')
    ws.write(2, 1, 'Arendator')
    ws.write(2, 2, 'Suma')
    ws.write(3, 0, '%NRCRT', nr)
    ws.write(3, 1, '#NUME1')
    ws.write(3, 2, '#PLATA', num)
    ws.write(3, 3, '#DBF')
    ws.write(4, 0, 'TOTAL')
    ws.write(4, 1, xlwt.Formula('SUM(C3:C4)'), num)
    ws.col(0).width = 4 * 256
    ws.col(1).width = 10 * 256
    ws.col(2).width = 8 * 256
w = wb.add_sheet('Lata')
w.portrait = 0
w.paper_size_code = 8
w.fit_num_pages = 1
w.fit_width_to_pages = 1
w.fit_height_to_pages = 0
w.footer_str = b'Pagina &P din &N'
for c in range(40):
    w.write(0, c, 'Coloana %d' % c)
    w.col(c).width = 14 * 256
wb.save(sys.argv[1])
)PY";

class ReadableReport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        appState().programFolder = dir.path();
        templ = dir.filePath(QStringLiteral("lista.xls"));
        const ToolRun run = python(QString::fromUtf8(kListScript), {templ});
        ASSERT_TRUE(run.ok) << run.err.toStdString();
    }
    // 1,200 payments of up to 5,000 lei on the first sheet, 3 on the second.
    QString fill() {
        ModelFiller filler;
        EXPECT_TRUE(filler.OpenTemplate(templ)) << filler.errorString().toStdString();
        for (int sheet : {0, 1}) {
            filler.XCell().setActiveSheet(sheet);
            MemoryRows rows({{QStringLiteral("NUME1"), RowSource::Kind::Text},
                             {QStringLiteral("PLATA"), RowSource::Kind::Number}});
            const int count = sheet == 0 ? 1200 : 3;
            for (int i = 1; i <= count; ++i)
                rows.addRow({QStringLiteral("ARENDATOR %1").arg(i), 1000.0 + (i * 37) % 4000 + 0.5});
            total[sheet] = 0;
            for (int i = 0; i < count; ++i)
                total[sheet] += rows.value(i, 1).toDouble();
            EXPECT_TRUE(filler.FillRows(rows)) << filler.errorString().toStdString();
        }
        const QString out = dir.filePath(QStringLiteral("Rap0.xls"));
        EXPECT_TRUE(filler.SaveAs(out)) << filler.errorString().toStdString();
        return out;
    }
    QTemporaryDir dir;
    QString templ;
    double total[2] = {0, 0};
};

TEST_F(ReadableReport, WidthsFormatsAndPages) {
    const QString out = fill();
    xls::Workbook book;
    ASSERT_TRUE(book.open(out)) << book.errorString().toStdString();
    // Row numbers up to "1200" and the total "4,0xx,xxx.xx" (bold) fit their columns.
    EXPECT_GE(book.columnWidth(0, 0), (4 + 1) * 256);
    EXPECT_GE(book.columnWidth(0, 1), int((ShownLength(total[0], "#,##0.00") + 1) * 256));
    EXPECT_GE(book.columnWidth(0, 2), (8 + 1) * 256);  // "4,999.50"
    EXPECT_EQ(book.columnWidth(1, 0), 4 * 256);         // nothing wider on the short sheet
    EXPECT_EQ(book.cellStyle(0, 3, 2).numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(ComputedNumber(book, 0, 3 + 1200, 1), total[0]);
    for (int sheet = 0; sheet < 3; ++sheet)
        EXPECT_FALSE(book.pageSetup(sheet).ownPageNumbers) << sheet;
    EXPECT_EQ(book.pageSetup(0).fitWidth, 1);  // narrow enough for one page

    // 40 columns of 14 characters on A3 landscape: 3,080 points at 100 %, 1,133 printable.
    // One page wide would print below 8 points; the pages it takes keep it at 8 or more.
    const xls::PageSetup wide = book.pageSetup(2);
    EXPECT_EQ(wide.fitHeight, 0);
    const double printable = 1190.6 - (wide.leftMargin + wide.rightMargin) * 72;
    const double content = 40 * 14 * 5.5;
    EXPECT_GE(printable * wide.fitWidth / content, 0.8);
    EXPECT_LT(printable * (wide.fitWidth - 1) / content, 0.8);

    // xlrd reads the widths and formats the same way.
    const ToolRun run = xlrdDump(out);
    ASSERT_TRUE(run.ok) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("width Numerar 0 %1").arg(book.columnWidth(0, 0))))
        << run.out.right(400).toStdString();
}

// Printed by LibreOffice: no "###" anywhere, the total with its separators, the pages of the
// two sheets numbered on ("Pagina 1 din N" only once).
TEST_F(ReadableReport, PrintedByLibreOffice) {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "soffice or pdftotext missing";
    const QString out = fill();
    const QStringList pdfs = libreOfficeConvert({out}, QStringLiteral("pdf"), dir.path());
    ASSERT_EQ(pdfs.size(), 1);
    const ToolRun text = runTool(QStringLiteral("pdftotext"), {pdfs.first(), QStringLiteral("-")});
    ASSERT_TRUE(text.ok) << text.err.toStdString();
    EXPECT_FALSE(text.out.contains(QStringLiteral("###")));
    // LibreOffice prints through its own locale (en-US here): "4,012,345.50".
    const QString grouped =
        QLocale(QLocale::English, QLocale::UnitedStates).toString(total[0], 'f', 2);
    EXPECT_TRUE(text.out.contains(grouped)) << grouped.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("1200")));
    const int pages = int(text.out.count(QStringLiteral("Pagina ")));
    ASSERT_GE(pages, 3);
    EXPECT_EQ(text.out.count(QStringLiteral("Pagina 1 din %1").arg(pages)), 1);
    EXPECT_TRUE(text.out.contains(QStringLiteral("Pagina %1 din %1").arg(pages)));
}

}  // namespace
