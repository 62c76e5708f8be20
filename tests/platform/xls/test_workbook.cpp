// The workbook engine on files written by xlwt, checked by reading back with our reader and
// with xlrd, an independent strict reader. LibreOffice and Gnumeric runs live in
// test_interop.cpp.

#include "platform/xls/container.h"
#include "platform/xls/workbook.h"
#include "xls_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstring>

using namespace tolvan::xls;
using tolvan::test::python;
using tolvan::test::xlrdDump;

namespace {

// A report template: heading merged over A1:D1, detail row 8 with markers, a product and an
// absolute reference, totals in row 9, a date, a bool, widths, a hidden column, and a second
// sheet with totals over the first.
const char* const kTemplateScript = R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Lista')
ws.write_merge(0, 0, 0, 3, 'RAPORT [ARENDAS]')
ws.write(7, 0, '#DBF')
ws.write_merge(7, 7, 1, 2, '#NUME1')
ws.write(7, 3, '/')
ws.write(7, 5, 2)
ws.write(7, 6, 3)
ws.write(7, 7, xlwt.Formula('F8*G8'), xlwt.easyxf(num_format_str='0.00'))
ws.write(7, 8, xlwt.Formula('$F$8+0'))
ws.row(7).height_mismatch = True
ws.row(7).height = 500
ws.write(8, 0, 'Total')
ws.write(8, 6, xlwt.Formula('SUM(G8:G8)'))
ws.write(8, 7, xlwt.Formula('SUM(H8:H8)'))
ws.write(9, 4, datetime.date(2024, 3, 15), xlwt.easyxf(num_format_str='dd.mm.yyyy'))
ws.write(10, 4, True)
ws.col(1).width = 4000
ws.col(3).hidden = True
s2 = wb.add_sheet('Sumar')
s2.write(0, 0, xlwt.Formula('SUM(Lista!H8:H8)'))
s2.write(1, 0, xlwt.Formula('Lista!F8'))
wb.save(sys.argv[1])
)PY";

// Returns the path even when the script fails, because the EXPECT does not abort. The caller's
// later open then fails on the missing file.
QString makeTemplate(const QTemporaryDir& dir, const QString& name = QStringLiteral("tpl.xls"))
{
    const QString path = dir.filePath(name);
    const auto run = python(QString::fromUtf8(kTemplateScript), {path});
    EXPECT_TRUE(run.ok) << run.err.toStdString();
    return path;
}

// Empty lines are dropped, so two dumps that differ only in blank lines compare equal.
QStringList lines(const tolvan::test::ToolRun& run)
{
    EXPECT_TRUE(run.ok) << run.err.toStdString();
    return run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString text(const Workbook& b, int sheet, int row, int col)
{
    return b.cell(sheet, row, col).toText();
}

QString formula(const Workbook& b, int sheet, int row, int col)
{
    return b.cell(sheet, row, col).formula;
}

// Returns an empty array when the file cannot be opened, which the callers reject through their
// non-empty or readContainer checks.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(WorkbookTest, ReadsWhatXlwtWrote)
{
    QTemporaryDir dir;
    Workbook book;
    ASSERT_TRUE(book.open(makeTemplate(dir))) << book.errorString().toStdString();
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheetName(0), QStringLiteral("Lista"));
    EXPECT_EQ(book.sheetName(1), QStringLiteral("Sumar"));
    // The template never sets an active sheet, so the first sheet is expected.
    EXPECT_EQ(book.activeSheet(), 0);
    EXPECT_EQ(text(book, 0, 0, 0), QStringLiteral("RAPORT [ARENDAS]"));
    EXPECT_EQ(book.cell(0, 7, 5).type, CellValue::Type::Number);
    EXPECT_EQ(book.cell(0, 7, 5).number, 2.0);
    EXPECT_EQ(formula(book, 0, 7, 7), QStringLiteral("=F8*G8"));
    EXPECT_EQ(formula(book, 0, 7, 8), QStringLiteral("=$F$8+0"));
    EXPECT_EQ(formula(book, 0, 8, 7), QStringLiteral("=SUM(H8:H8)"));
    EXPECT_EQ(formula(book, 1, 0, 0), QStringLiteral("=SUM(Lista!H8:H8)"));
    const CellValue date = book.cell(0, 9, 4);
    EXPECT_TRUE(date.isDate);
    // Dates are stored as day counts from 1899-12-30, so the cell's number must equal that day
    // span, while the plain number cell must not be flagged as a date.
    EXPECT_EQ(date.number, double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 15))));
    EXPECT_FALSE(book.cell(0, 7, 5).isDate);
    EXPECT_EQ(book.cell(0, 10, 4).type, CellValue::Type::Bool);
    EXPECT_TRUE(book.cell(0, 50, 50).isEmpty());
    EXPECT_EQ(book.columnWidth(0, 1), 4000);
    // A hidden column reports width 0 here, even though its stored width survives (see the column
    // test's "3000 hidden").
    EXPECT_EQ(book.columnWidth(0, 3), 0);  // hidden
    EXPECT_EQ(book.rowHeight(0, 7), 500);
    // The used range spans rows 0..10, where the bool is the last row, and columns 0..8, where the
    // $F$8+0 formula is the last column.
    const CellRange used = book.usedRange(0);
    EXPECT_EQ(used.firstRow, 0);
    EXPECT_EQ(used.lastRow, 10);
    EXPECT_EQ(used.firstColumn, 0);
    EXPECT_EQ(used.lastColumn, 8);

    // Each dump line is tab-separated: the sheet-qualified cell or column range first, then the
    // formula or value and its details.
    const QStringList dump = dumpWorkbook(book);
    EXPECT_TRUE(dump.contains(QStringLiteral("Lista!H9\t=SUM(H8:H8)\t")))
        << dump.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("Lista!A8\t#DBF")));
    EXPECT_TRUE(dump.contains(QStringLiteral("Lista!B:B\twidth 4000")));
    EXPECT_TRUE(dump.contains(QStringLiteral("Lista!D:D\twidth 0 hidden")));
}

TEST(WorkbookTest, SavingUnchangedKeepsWhatXlrdReadsAndIsStable)
{
    QTemporaryDir dir;
    const QString src = makeTemplate(dir);
    Workbook book;
    ASSERT_TRUE(book.open(src));
    const QString out = dir.filePath(QStringLiteral("out.xls"));
    ASSERT_TRUE(book.save(out)) << book.errorString().toStdString();
    // An unchanged save must keep everything xlrd reports, compared line by line with the source.
    EXPECT_EQ(lines(xlrdDump(out)), lines(xlrdDump(src)));

    // A second pass over our own output changes nothing.
    Workbook again;
    ASSERT_TRUE(again.open(out));
    // Reading our own output and saving it again must give the same bytes as the first save, so
    // saving reaches a fixed point after one pass.
    EXPECT_EQ(again.saveToBytes(), book.saveToBytes());
}

TEST(WorkbookTest, WrittenValuesKeepTheCellFormat)
{
    QTemporaryDir dir;
    Workbook book;
    ASSERT_TRUE(book.open(makeTemplate(dir)));
    // Writing over the formula cell keeps its 0.00 format. The expected 1234.5679 shows the amount
    // is stored rounded to four decimals.
    ASSERT_TRUE(book.setAmount(0, 7, 7, 1234.56789));   // over the "0.00" formula cell
    ASSERT_TRUE(book.setDate(0, 9, 4, QDate(2025, 1, 31)));
    ASSERT_TRUE(book.setText(0, 0, 0, QStringLiteral("RAPORT ȘTEFĂNEȘTI")));
    ASSERT_TRUE(book.setInteger(0, 20, 2, 42));          // a new cell
    // Clearing keeps the cell as a blank with its format (xlrd ctype 6) instead of removing it.
    ASSERT_TRUE(book.clearCell(0, 10, 4));
    // Column 300 lies past the last column and sheet 5 does not exist. Both writes must fail and
    // leave an error string.
    EXPECT_FALSE(book.setNumber(0, 0, 300, 1));
    EXPECT_FALSE(book.setNumber(5, 0, 0, 1));
    EXPECT_FALSE(book.errorString().isEmpty());
    const QString out = dir.filePath(QStringLiteral("out.xls"));
    ASSERT_TRUE(book.save(out));

    const auto xf = python(QStringLiteral(R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
for r, c in ((7, 7), (9, 4), (0, 0), (20, 2), (10, 4)):
    cell = s.cell(r, c)
    fmt = b.format_map[b.xf_list[cell.xf_index].format_key].format_str
    print('%d,%d\t%d\t%r\t%s' % (r, c, cell.ctype, cell.value, fmt))
)PY"),
                           {out});
    const QStringList got = lines(xf);
    ASSERT_EQ(got.size(), 5) << xf.out.toStdString();
    EXPECT_EQ(got[0], QStringLiteral("7,7\t2\t1234.5679\t0.00"));
    // 45688 is the day count of 2025-01-31 from 1899-12-30, and ctype 3 is xlrd's date type, so
    // the date format is kept.
    EXPECT_EQ(got[1], QStringLiteral("9,4\t3\t45688.0\tdd.mm.yyyy"));
    EXPECT_EQ(got[2], QStringLiteral("0,0\t1\t'RAPORT ȘTEFĂNEȘTI'\tGeneral"));
    EXPECT_EQ(got[3], QStringLiteral("20,2\t2\t42.0\tGeneral"));
    EXPECT_EQ(got[4], QStringLiteral("10,4\t6\t''\tGeneral"));  // blank, format kept
}

TEST(WorkbookTest, SharedStringsSpanningRecordsSurviveASave)
{
    QTemporaryDir dir;
    Workbook book;
    ASSERT_TRUE(book.open(makeTemplate(dir)));
    // Enough text for many CONTINUE records, with 8-bit and 16-bit strings crossing them.
    QStringList expected;
    for (int i = 0; i < 3000; ++i) {
        // Lengths vary with i % 97, and every third string gains non-Latin-1 letters. This mixes
        // one-byte and two-byte strings across record boundaries.
        QString s = QStringLiteral("r%1 ").arg(i) + QString(i % 97, QChar('a' + i % 26));
        if (i % 3 == 0)
            s += QStringLiteral(" ȘȚ");
        expected << s;
        ASSERT_TRUE(book.setText(0, 100 + i, 1, s));
    }
    expected << QString(20000, QChar(0x0218));  // one string longer than a record
    ASSERT_TRUE(book.setText(0, 3200, 1, expected.last()));
    const QString out = dir.filePath(QStringLiteral("strings.xls"));
    ASSERT_TRUE(book.save(out));

    const auto run = python(QStringLiteral(R"PY(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
for r in list(range(100, 3100)) + [3200]:
    sys.stdout.buffer.write((s.cell_value(r, 1) + '\n').encode('utf-8'))
)PY"),
                            {out});
    // The script writes UTF-8 bytes directly so the output does not depend on the console
    // encoding. No expected string is empty, so dropping empty lines removes none of them.
    EXPECT_EQ(lines(run), expected);
    Workbook back;
    ASSERT_TRUE(back.open(out));
    EXPECT_EQ(text(back, 0, 3200, 1), expected.last());
    // Rows start at index 100, so row 2099 holds string 1999.
    EXPECT_EQ(text(back, 0, 2099, 1), expected[1999]);
}

TEST(WorkbookTest, InsertedRowCopiesCarryFormatsHeightsMergesAndFormulas)
{
    QTemporaryDir dir;
    Workbook book;
    ASSERT_TRUE(book.open(makeTemplate(dir)));
    // The arguments are sheet, first and last row of the block, destination row and copy count.
    // Three copies at index 7 fill 7..9, the template moves to 10 and the total moves to 11.
    ASSERT_TRUE(book.insertRowCopies(0, 7, 7, 7, 3));
    for (int r = 7; r <= 10; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(text(book, 0, r, 0), QStringLiteral("#DBF"));
        EXPECT_EQ(text(book, 0, r, 3), QStringLiteral("/"));
        EXPECT_EQ(formula(book, 0, r, 7), QStringLiteral("=F%1*G%1").arg(r + 1));
        // Every copy, and the template itself, ends up pointing at $F$11. The absolute reference
        // is copied unchanged, and the structural move then carries all of them to where the
        // template went.
        EXPECT_EQ(formula(book, 0, r, 8), QStringLiteral("=$F$11+0"));
        EXPECT_EQ(book.rowHeight(0, r), 500);
    }
    EXPECT_EQ(formula(book, 0, 11, 7), QStringLiteral("=SUM(H8:H11)"));
    EXPECT_EQ(formula(book, 0, 11, 6), QStringLiteral("=SUM(G8:G11)"));
    EXPECT_EQ(formula(book, 1, 0, 0), QStringLiteral("=SUM(Lista!H8:H11)"));
    EXPECT_EQ(formula(book, 1, 1, 0), QStringLiteral("=Lista!F11"));
    // The date moves from index 9 to 12 along with the rows below the insertion.
    EXPECT_TRUE(book.cell(0, 12, 4).isDate);

    const QString out = dir.filePath(QStringLiteral("rows.xls"));
    ASSERT_TRUE(book.save(out));
    const QStringList got = lines(xlrdDump(out));
    // xlrd lists merges as sheet, first row, end row, first column, end column, with the ends
    // exclusive. Each copied row gets its own B:C merge next to the heading's A1:D1.
    for (const char* merge : {"merge Lista 0 1 0 4", "merge Lista 7 8 1 3", "merge Lista 8 9 1 3",
                              "merge Lista 9 10 1 3", "merge Lista 10 11 1 3"})
        EXPECT_TRUE(got.contains(QLatin1String(merge))) << merge;
    EXPECT_EQ(got.filter(QStringLiteral("merge")).size(), 5);
    const auto heights = python(QStringLiteral(R"PY(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)
print(' '.join('%d:%d' % (r, s.rowinfo_map[r].height) for r in range(7, 12)))
)PY"),
                                {out});
    // The copies take the template's 500 height, while the total row at index 11 keeps the default
    // 255.
    EXPECT_EQ(heights.out.trimmed(), QStringLiteral("7:500 8:500 9:500 10:500 11:255"))
        << heights.err.toStdString();
}

TEST(WorkbookTest, BlockCopiesElsewhereMoveRelativeReferencesByTheirDistance)
{
    QTemporaryDir dir;
    Workbook book;
    ASSERT_TRUE(book.open(makeTemplate(dir)));
    // Rows 8..9 (detail and total) copied twice below everything, at row 15.
    ASSERT_TRUE(book.insertRowCopies(0, 7, 8, 15, 2));
    EXPECT_EQ(formula(book, 0, 15, 7), QStringLiteral("=F16*G16"));
    EXPECT_EQ(formula(book, 0, 16, 7), QStringLiteral("=SUM(H16:H16)"));
    EXPECT_EQ(formula(book, 0, 18, 7), QStringLiteral("=SUM(H18:H18)"));
    EXPECT_EQ(formula(book, 0, 8, 7), QStringLiteral("=SUM(H8:H8)"));  // the original stays
}

TEST(WorkbookTest, DeletingRowsShrinksRangesAndRefusesLostReferences)
{
    QTemporaryDir dir;
    Workbook book;
    ASSERT_TRUE(book.open(makeTemplate(dir)));
    ASSERT_TRUE(book.insertRowCopies(0, 7, 7, 7, 2));  // detail rows 8..10, total row 11
    // After two copies, the detail rows are 7..9 with the template at 9 and the total at 10.
    // Deleting the template shrinks the total's range to H8:H9, and Sumar's reference to the
    // template becomes #REF! but keeps its sheet prefix.
    ASSERT_TRUE(book.deleteRows(0, 9, 1));             // the template row goes
    EXPECT_EQ(formula(book, 0, 9, 7), QStringLiteral("=SUM(H8:H9)"));
    EXPECT_EQ(formula(book, 1, 1, 0), QStringLiteral("=Lista!#REF!"));  // pointed at the template

    // Deleting indices 7..8 removes every remaining detail row and moves the total row up to index
    // 7. Both SUM ranges are left with no rows, and only the heading merge survives in the saved
    // file.
    ASSERT_TRUE(book.deleteRows(0, 7, 2));  // every detail row
    EXPECT_EQ(formula(book, 0, 7, 7), QStringLiteral("=SUM(#REF!)"));
    EXPECT_EQ(formula(book, 1, 0, 0), QStringLiteral("=SUM(Lista!#REF!)"));
    EXPECT_EQ(text(book, 0, 7, 0), QStringLiteral("Total"));
    const QString out = dir.filePath(QStringLiteral("deleted.xls"));
    ASSERT_TRUE(book.save(out));
    const QStringList got = lines(xlrdDump(out));
    EXPECT_EQ(got.filter(QStringLiteral("merge")), QStringList{QStringLiteral("merge Lista 0 1 0 4")});
    EXPECT_TRUE(got.contains(QStringLiteral("Lista!A8\tTotal")));
}

TEST(WorkbookTest, ColumnCopiesCarryWidthsAndGrowRowRanges)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("cols.xls"));
    ASSERT_TRUE(python(QStringLiteral(R"PY(
import sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet('Cen')
ws.write(0, 2, 'An')
ws.write(1, 2, 5)
ws.write(1, 3, xlwt.Formula('C2*2'))
ws.write(1, 5, xlwt.Formula('SUM(C2:C2)'))
ws.write_merge(3, 3, 2, 2, 'm')
ws.col(2).width = 3000
ws.col(3).width = 2000
for c in range(10, 256):  # widths described to the last column, as some writers do
    ws.col(c).width = 2500
wb.save(sys.argv[1])
)PY"),
                       {src})
                    .ok);
    Workbook book;
    ASSERT_TRUE(book.open(src));
    // Three copies of column C go in at C, so they fill columns 2..4, the template moves to 5 and
    // D moves to 6. The width columns 10..255 move to 13..258, and those past 255 are dropped
    // instead of making the edit fail.
    ASSERT_TRUE(book.insertColumnCopies(0, 2, 2, 2, 3));
    for (int c = 2; c <= 5; ++c) {
        EXPECT_EQ(book.columnWidth(0, c), 3000) << c;
        EXPECT_EQ(text(book, 0, 0, c), QStringLiteral("An"));
    }
    EXPECT_EQ(book.columnWidth(0, 6), 2000);
    // Column 12 now holds old column 9, which had no width, so it reports the default 8 * 256.
    EXPECT_EQ(book.columnWidth(0, 12), 8 * 256);  // pushed-in default
    EXPECT_EQ(book.columnWidth(0, 13), 2500);
    EXPECT_EQ(book.columnWidth(0, 255), 2500);
    // The old C2*2 in D moved to column 6 and now points at the template's new column F. The SUM
    // moved to column 8 and grew over the copies to C2:F2.
    EXPECT_EQ(formula(book, 0, 1, 6), QStringLiteral("=F2*2"));
    EXPECT_EQ(formula(book, 0, 1, 8), QStringLiteral("=SUM(C2:F2)"));
    ASSERT_TRUE(book.setColumnWidth(0, 3, 0));
    // Column 3 is hidden but keeps its stored 3000. Deleting column 4 moves the SUM to column 7
    // and shrinks its range to C2:E2, and old D (width 2000) comes back to column 5.
    ASSERT_TRUE(book.deleteColumns(0, 4, 1));
    EXPECT_EQ(formula(book, 0, 1, 7), QStringLiteral("=SUM(C2:E2)"));
    const QString out = dir.filePath(QStringLiteral("cols-out.xls"));
    ASSERT_TRUE(book.save(out));
    const QStringList got = lines(xlrdDump(out));
    EXPECT_TRUE(got.contains(QStringLiteral("width Cen 2 3000")));
    EXPECT_TRUE(got.contains(QStringLiteral("width Cen 3 3000 hidden")));
    EXPECT_TRUE(got.contains(QStringLiteral("width Cen 5 2000")));
    // The original merge and its three copies, less the one in the deleted column.
    EXPECT_EQ(got.filter(QStringLiteral("merge")).size(), 3) << got.join(QLatin1Char('\n')).toStdString();
}

TEST(WorkbookTest, ActiveSheetIsTheOnlySelectedTab)
{
    QTemporaryDir dir;
    Workbook book;
    ASSERT_TRUE(book.open(makeTemplate(dir)));
    // Index 2 is past the two sheets, so it is refused.
    EXPECT_FALSE(book.setActiveSheet(2));
    ASSERT_TRUE(book.setActiveSheet(1));
    const QString out = dir.filePath(QStringLiteral("active.xls"));
    ASSERT_TRUE(book.save(out));
    Workbook back;
    ASSERT_TRUE(back.open(out));
    EXPECT_EQ(back.activeSheet(), 1);
    const auto run = python(QStringLiteral(R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print(' '.join('%d%d' % (s.sheet_selected, s.sheet_visible) for s in b.sheets()))
)PY"),
                            {out});
    // For each sheet the script prints selected then visible: the first sheet is now neither, and
    // the second is both.
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("00 11")) << run.err.toStdString();
}

TEST(WorkbookTest, RefusesEditsThatWouldPushCellsOffTheSheet)
{
    QTemporaryDir dir;
    Workbook book;
    ASSERT_TRUE(book.open(makeTemplate(dir)));
    const QByteArray before = book.saveToBytes();
    // 65530 copies would push rows past 65535, and the error names that limit.
    EXPECT_FALSE(book.insertRowCopies(0, 7, 7, 7, 65530));
    EXPECT_TRUE(book.errorString().contains(QStringLiteral("past row")));
    EXPECT_FALSE(book.insertColumns(0, 0, 250));
    // The block's first row 9 is after its last row 7, so this is refused too.
    EXPECT_FALSE(book.insertRowCopies(0, 9, 7, 7, 1));
    // None of the three refusals may leave a partial change; the saved bytes must equal those from
    // before.
    EXPECT_EQ(book.saveToBytes(), before);
    // The last rows of the sheet are still usable.
    ASSERT_TRUE(book.insertRowCopies(0, 7, 7, 7, 65000));
    // 65000 copies fill indices 7..65006, the template moves to 65007 and the total to 65008. The
    // SUM then covers 1-based rows 8..65008, and the date and bool rows below still fit on the
    // sheet.
    EXPECT_EQ(formula(book, 0, 65008, 7), QStringLiteral("=SUM(H8:H65008)"));
}

TEST(WorkbookTest, RefusesDamagedInputWithAClearError)
{
    QTemporaryDir dir;
    const QByteArray good = readFile(makeTemplate(dir));
    ASSERT_FALSE(good.isEmpty());
    Container container;
    QString error;
    ASSERT_TRUE(readContainer(good, &container, &error));
    int wb = -1;
    for (size_t i = 0; i < container.entries.size(); ++i)
        if (container.entries[i].name == "Workbook")
            wb = int(i);
    ASSERT_GE(wb, 0);
    const QByteArray stream = container.entries[wb].data;

    // Workbook stream variants, each wrapped in a sound container.
    auto withStream = [&](const QByteArray& s) {
        Container c = container;
        c.entries[wb].data = s;
        QByteArray bytes;
        QString err;
        EXPECT_TRUE(writeContainer(c, &bytes, &err));
        return bytes;
    };
    // Walks the record headers (2-byte id, 2-byte length) from the start of the stream and returns
    // the first match, or -1 when the id is absent.
    auto findRecord = [&](quint16 id) {
        for (int pos = 0; pos + 4 <= stream.size();) {
            const int rid = quint8(stream[pos]) | (quint8(stream[pos + 1]) << 8);
            const int len = quint8(stream[pos + 2]) | (quint8(stream[pos + 3]) << 8);
            if (rid == id)
                return pos;
            pos += 4 + len;
        }
        return -1;
    };
    QByteArray lyingLength = stream;
    lyingLength[findRecord(0x0085) + 2] = char(0xFF);  // BOUNDSHEET claims 0xFFxx bytes
    lyingLength[findRecord(0x0085) + 3] = char(0xFF);
    QByteArray shortCell = stream;
    // Only the low length byte is read, which is enough for a cell record. Removing rkLen - 4
    // bytes at rk + 8 leaves a 4-byte payload, and the length field is updated to match so the
    // framing still parses.
    const int rk = findRecord(0x027E) >= 0 ? findRecord(0x027E) : findRecord(0x0203);
    ASSERT_GE(rk, 0);
    const int rkLen = quint8(stream[rk + 2]);
    shortCell.remove(rk + 8, rkLen - 4);  // a number cell of 4 bytes, framing intact
    shortCell[rk + 2] = 4;
    shortCell[rk + 3] = 0;
    QByteArray encrypted = stream;
    const int bofLen = quint8(stream[2]) | (quint8(stream[3]) << 8);
    // A small record is inserted right after the globals' BOF, where the reader must report a
    // password instead of reading on.
    encrypted.insert(4 + bofLen, QByteArray("\x2F\x00\x02\x00\x00\x00", 6));
    QByteArray biff5 = stream;
    // The first word of the BOF payload is overwritten, and the error must then name BIFF8.
    biff5[4] = 0x00;
    biff5[5] = 0x05;
    // The stream is cut just before the first EOF record, so the globals have no end.
    QByteArray noEof = stream.left(findRecord(0x000A));
    // The sheet's position pointing at the globals' own BOF (0) or at their EOF: no sheet there.
    QByteArray zeroSheetOffset = stream;
    // The BOUNDSHEET payload starts with the sheet's 4-byte stream position, which is zeroed here
    // so it points at the globals' BOF.
    zeroSheetOffset.replace(findRecord(0x0085) + 4, 4, QByteArray(4, '\0'));
    QByteArray sheetAtGlobalsEnd = stream;
    {
        // The offset of the globals' EOF is written into the sheet position little-endian, one
        // byte at a time.
        const quint32 at = quint32(findRecord(0x000A));
        for (int k = 0; k < 4; ++k)
            sheetAtGlobalsEnd[findRecord(0x0085) + 4 + k] = char((at >> (8 * k)) & 0xFF);
    }

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // An empty message matches any error text because contains("") is true, so those cases check
    // only the "bad.xls: " prefix.
    const Case cases[] = {
        {"empty file", QByteArray(), "OLE2"},
        {"plain text", QByteArray("Nume,Suma\nION,12\n"), "OLE2"},
        {"truncated container", good.left(good.size() / 2), ""},
        {"container header only", good.left(512), ""},
        {"record with a lying length", withStream(lyingLength), "runs past the end"},
        {"cell record too short", withStream(shortCell), "damaged"},
        {"encrypted workbook", withStream(encrypted), "password"},
        {"not BIFF8", withStream(biff5), "BIFF8"},
        {"globals without end", withStream(noEof), "truncated"},
        {"sheet at position 0", withStream(zeroSheetOffset), "holds no sheet"},
        {"sheet at the globals' end", withStream(sheetAtGlobalsEnd), "holds no sheet"},
        {"no Workbook stream", withStream(QByteArray()), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workbook book;
        EXPECT_FALSE(book.openFromBytes(c.bytes, QStringLiteral("bad.xls")));
        EXPECT_FALSE(book.isOpen());
        EXPECT_TRUE(book.errorString().startsWith(QStringLiteral("bad.xls: ")))
            << book.errorString().toStdString();
        EXPECT_TRUE(book.errorString().contains(QLatin1String(c.message)))
            << book.errorString().toStdString();
        // A failed open leaves no sheets, refuses edits and saves nothing.
        EXPECT_EQ(book.sheetCount(), 0);
        EXPECT_FALSE(book.setText(0, 0, 0, QStringLiteral("x")));
        EXPECT_TRUE(book.saveToBytes().isEmpty());
    }
    Workbook missing;
    EXPECT_FALSE(missing.open(dir.filePath(QStringLiteral("nu-exista.xls"))));
    // The error for a missing file must name the file.
    EXPECT_TRUE(missing.errorString().contains(QStringLiteral("nu-exista.xls")));
}

TEST(WorkbookTest, UnknownRecordsPassThroughByteForByte)
{
    QTemporaryDir dir;
    Container container;
    QString error;
    ASSERT_TRUE(readContainer(readFile(makeTemplate(dir)), &container, &error));
    auto& stream = container.entries[0].name == "Workbook" ? container.entries[0].data
                                                           : container.entries[1].data;
    // Two records no reader knows, one with the id 0xFFFF, and a nested BOF..EOF section,
    // after the globals' BOF; the sheet positions move by their size.
    const QByteArray extra = QByteArray("\xFF\xFF\x03\x00" "abc" "\x34\x12\x02\x00\x01\x02", 13)
                             + QByteArray("\x09\x08\x10\x00\x00\x06\x20\x00", 8)
                             + QByteArray(12, '\0') + QByteArray("\x0A\x00\x00\x00", 4);
    // The extra records go right after the globals' BOF, ahead of everything else in the stream.
    const int bofLen = quint8(stream[2]) | (quint8(stream[3]) << 8);
    stream.insert(4 + bofLen, extra);
    // Walks the globals, counting BOF and EOF so the nested pair inside extra does not end the
    // walk early. Each BOUNDSHEET position grows by extra.size(), and the walk stops when the
    // globals' own EOF brings the depth back to 0.
    int depth = 0;
    for (int pos = 0; pos + 4 <= stream.size();) {
        const int id = quint8(stream[pos]) | (quint8(stream[pos + 1]) << 8);
        depth += id == 0x0809 ? 1 : id == 0x000A ? -1 : 0;
        const int len = quint8(stream[pos + 2]) | (quint8(stream[pos + 3]) << 8);
        if (id == 0x0085) {
            // memcpy reads and writes the position in host byte order, which matches the file only
            // on a little-endian host.
            quint32 at;
            std::memcpy(&at, stream.constData() + pos + 4, 4);
            at += extra.size();
            std::memcpy(stream.data() + pos + 4, &at, 4);
        }
        if (depth == 0)
            break;
        pos += 4 + len;
    }
    QByteArray bytes;
    ASSERT_TRUE(writeContainer(container, &bytes, &error));
    Workbook book;
    ASSERT_TRUE(book.openFromBytes(bytes)) << book.errorString().toStdString();
    ASSERT_TRUE(book.insertRowCopies(0, 7, 7, 7, 2));
    Container saved;
    ASSERT_TRUE(readContainer(book.saveToBytes(), &saved, &error));
    QByteArray out;
    for (const auto& e : saved.entries)
        if (e.name == "Workbook")
            out = e.data;
    // After an edit and a save, the unknown bytes must appear exactly once: carried through
    // unchanged and not duplicated.
    EXPECT_EQ(out.count(extra), 1);
    Workbook again;
    EXPECT_TRUE(again.openFromBytes(book.saveToBytes())) << again.errorString().toStdString();
    // Two copies at index 7 put the template at 9, and its formula must read back as F10*G10.
    EXPECT_EQ(again.cell(0, 9, 7).formula, QStringLiteral("=F10*G10"));
}

TEST(WorkbookTest, RandomDamageNeverCrashes)
{
    QTemporaryDir dir;
    const QByteArray good = readFile(makeTemplate(dir));
    Container container;
    QString error;
    ASSERT_TRUE(readContainer(good, &container, &error));
    // The fixed seed makes the same damage happen on every run.
    QRandomGenerator rng(20240315);
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
        Container c = container;
        for (auto& e : c.entries) {
            if (e.name != "Workbook")
                continue;
            // Each round overwrites 1 to 8 random bytes of the Workbook stream only, so the
            // container stays readable and all damage reaches the workbook reader.
            for (int k = 0; k < 1 + round % 8; ++k)
                e.data[rng.bounded(int(e.data.size()))] = char(rng.bounded(256));
        }
        QByteArray bytes;
        ASSERT_TRUE(writeContainer(c, &bytes, &error));
        Workbook book;
        if (book.openFromBytes(bytes)) {
            ++opened;
            // Return values are ignored, because only the absence of a crash is checked on a
            // damaged book that still opens.
            book.insertRowCopies(0, 7, 7, 7, 3);
            book.deleteRows(0, 2, 2);
            dumpWorkbook(book);
            book.saveToBytes();
        } else {
            // A refused file must still explain why.
            EXPECT_FALSE(book.errorString().isEmpty());
        }
    }
    EXPECT_GT(opened, 0);  // damage in unmodelled bytes is carried through
}
