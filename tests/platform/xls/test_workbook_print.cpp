// What the engine reads and changes of a workbook's looks: the cells' number formats and
// fonts, and the sheets' page set-up. Files written by xlwt; changed files read back by our
// reader and by xlrd.

#include "platform/xls/workbook.h"
#include "xls_tools.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tolvan::xls;
using tolvan::test::python;

namespace {

// Sheet "Sume": amounts through the built-in "0.00", areas through the custom "0.0000",
// counts "0", a date, a bold 14-point title; two cells share the custom format. Sheet
// "Pagini": A3 landscape, one page wide, with xlwt's footer and own page numbers.
const char* const kScript = R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet('Sume')
ws.write(0, 0, 'TITLU', xlwt.easyxf('font: bold on, height 280'))
ws.write(1, 0, 1234.5, xlwt.easyxf(num_format_str='0.00'))
ws.write(1, 1, 2.25, xlwt.easyxf(num_format_str='0.0000'))
ws.write(2, 1, 3.5, xlwt.easyxf('font: bold on', num_format_str='0.0000'))
ws.write(1, 2, 7, xlwt.easyxf(num_format_str='0'))
ws.write(1, 3, datetime.date(2024, 3, 15), xlwt.easyxf(num_format_str='DD.MM.YYYY'))
ws.write(1, 4, 'text')
p = wb.add_sheet('Pagini')
p.write(0, 0, 'x')
p.portrait = 0
p.paper_size_code = 8
p.fit_num_pages = 1
p.fit_width_to_pages = 1
p.fit_height_to_pages = 0
p.footer_str = b'Pagina &P din &N'
p.left_margin = 0.4
p.right_margin = 0.5
wb.save(sys.argv[1])
)PY";

// Each cell's number format as xlrd reads it: "Sheet!r,c<TAB>format<TAB>value".
const char* const kFormats = R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for s in b.sheets():
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            fmt = b.format_map[b.xf_list[cell.xf_index].format_key].format_str
            print('%s!%d,%d\t%s\t%s' % (s.name, r, c, fmt, cell.value))
)PY";

// Each test gets its own temporary folder holding a fresh workbook written by the xlwt script and
// opened by the engine, so changes made in one test never reach another. The folder and its files
// are removed along with the fixture.
class WorkbookPrint : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp ends the test before its body runs, so no test works on a missing or
        // unopened file.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("sume.xls"));
        // The script receives the path as sys.argv[1] and saves the workbook there.
        const auto run = python(QString::fromUtf8(kScript), {path});
        ASSERT_TRUE(run.ok) << run.err.toStdString();
        ASSERT_TRUE(book.open(path)) << book.errorString().toStdString();
    }
    QTemporaryDir dir;
    QString path;
    Workbook book;
};

// Checks what the script wrote on sheet 0, "Sume". Heights are in twentieths of a point, so the
// title's 280 is 14 points and the plain cells' 200 is 10. Cells written without a format string
// report "General".
TEST_F(WorkbookPrint, CellStyleReadsFormatAndFont) {
    const struct {
        int row, column;
        const char* format;
        int height;
        bool bold;
    } cases[] = {
        {0, 0, "General", 280, true},   {1, 0, "0.00", 200, false}, {1, 1, "0.0000", 200, false},
        {2, 1, "0.0000", 200, true},    {1, 2, "0", 200, false},    {1, 3, "DD.MM.YYYY", 200, false},
        {1, 4, "General", 200, false},
    };
    for (const auto& c : cases) {
        const CellStyle style = book.cellStyle(0, c.row, c.column);
        EXPECT_EQ(style.numberFormat, QString::fromLatin1(c.format)) << c.row << "," << c.column;
        EXPECT_EQ(style.fontHeight, c.height) << c.row << "," << c.column;
        EXPECT_EQ(style.bold, c.bold) << c.row << "," << c.column;
    }
}

TEST_F(WorkbookPrint, ChangedNumberFormatsReadBackByXlrd) {
    // Adds thousands grouping to plain decimal formats: "0.00" becomes "#,##0.00" and "0.0000"
    // becomes "#,##0.0000". "0", "General" and "DD.MM.YYYY" do not match the pattern and come back
    // unchanged.
    const auto grouped = [](const QString& code) {
        static const QRegularExpression decimals(QStringLiteral("^0\\.(0+)$"));
        const auto m = decimals.match(code);
        return m.hasMatch() ? QStringLiteral("#,##0.") + m.captured(1) : code;
    };
    // Both cells that use "0.0000" must change, including the bold one at 2,1.
    EXPECT_GT(book.changeNumberFormats(grouped), 0);
    EXPECT_EQ(book.cellStyle(0, 1, 0).numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(book.cellStyle(0, 2, 1).numberFormat, QStringLiteral("#,##0.0000"));
    // The second pass finds nothing because "#,##0.00" no longer matches the anchored pattern, so
    // grouping is never added twice.
    EXPECT_EQ(book.changeNumberFormats(grouped), 0);  // nothing left to change
    const QString out = dir.filePath(QStringLiteral("grouped.xls"));
    ASSERT_TRUE(book.save(out)) << book.errorString().toStdString();

    const auto run = python(QString::fromUtf8(kFormats), {out});
    ASSERT_TRUE(run.ok) << run.err.toStdString();
    // xlrd prints numbers as floats ("7.0") and the date as its serial value, so the expected
    // lines use those forms. Formats the lambda left alone must come back exactly as they were.
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& want : {QStringLiteral("Sume!1,0\t#,##0.00\t1234.5"),
                                QStringLiteral("Sume!1,1\t#,##0.0000\t2.25"),
                                QStringLiteral("Sume!2,1\t#,##0.0000\t3.5"),
                                QStringLiteral("Sume!1,2\t0\t7.0"),
                                QStringLiteral("Sume!1,3\tDD.MM.YYYY\t45366.0"),
                                QStringLiteral("Sume!0,0\tGeneral\tTITLU")})
        EXPECT_TRUE(lines.contains(want)) << want.toStdString() << "\n" << run.out.toStdString();
}

// Sheet 1, "Pagini", carries the script's A3 landscape set-up, with paper size code 8 as the
// script set it.
TEST_F(WorkbookPrint, PageSetupReadChangedAndReadBack) {
    const PageSetup p = book.pageSetup(1);
    EXPECT_EQ(p.paperSize, 8);
    EXPECT_TRUE(p.landscape);
    EXPECT_TRUE(p.fitToPages);
    EXPECT_EQ(p.fitWidth, 1);
    EXPECT_EQ(p.fitHeight, 0);
    EXPECT_TRUE(p.ownPageNumbers);  // xlwt always numbers each sheet from 1
    EXPECT_DOUBLE_EQ(p.leftMargin, 0.4);
    EXPECT_DOUBLE_EQ(p.rightMargin, 0.5);
    EXPECT_EQ(p.footer, QStringLiteral("Pagina &P din &N"));

    // The copy changes four fields at once. The read-back checks each of them, and also that
    // fields left alone, such as paperSize and fitHeight, survive.
    PageSetup changed = p;
    changed.ownPageNumbers = false;
    changed.fitWidth = 3;
    changed.landscape = false;
    // The footer must survive save and reopen unchanged, even with a letter outside Latin-1.
    changed.footer = QStringLiteral("Pagina &P din &N \u0218");  // a letter outside Latin-1
    ASSERT_TRUE(book.setPageSetup(1, changed));
    const QString out = dir.filePath(QStringLiteral("pages.xls"));
    ASSERT_TRUE(book.save(out)) << book.errorString().toStdString();
    // A separate Workbook reads the saved file, so the values come from the file and not from
    // book's memory.
    Workbook again;
    ASSERT_TRUE(again.open(out)) << again.errorString().toStdString();
    const PageSetup read = again.pageSetup(1);
    EXPECT_FALSE(read.ownPageNumbers);
    EXPECT_EQ(read.fitWidth, 3);
    EXPECT_EQ(read.fitHeight, 0);
    EXPECT_FALSE(read.landscape);
    EXPECT_EQ(read.paperSize, 8);
    EXPECT_EQ(read.footer, changed.footer);
    // The other sheet keeps its own.
    EXPECT_EQ(again.pageSetup(0).footer, book.pageSetup(0).footer);
    // The strict reader must still open the saved file and walk every sheet without error.
    EXPECT_TRUE(tolvan::test::xlrdDump(out).ok);
}

}  // namespace
