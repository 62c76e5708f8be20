// The spreadsheet readers of the import: one small register written by xlwt, LibreOffice and
// Gnumeric in every format reads to the same cells; CSV in its dialects; damaged and hostile
// files refused with a message.

#include "import/core/spreadsheet.h"
#include "import/import_fixtures.h"
#include "platform/text/cp1250.h"
#include "platform/xls/xls_tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvan {
namespace {

using test::python;

// Every sheet and cell as one line: "Sheet!A2<TAB>text", dates marked, hidden sheets and
// merged areas listed.
QStringList dump(const Spreadsheet& book) {
    // Sheets come in the order read. Each sheet's merged areas are listed before its cells, and
    // empty rows produce no lines.
    QStringList out;
    for (const Sheet& s : book.sheets) {
        out << s.name + (s.hidden ? QStringLiteral(" hidden") : QString());
        for (const MergedArea& m : s.merged)
            out << s.name + QStringLiteral(" merged ") + cellReference(m.firstRow, m.firstColumn) +
                       QLatin1Char(':') + cellReference(m.lastRow, m.lastColumn);
        for (const SheetRow& r : s.rows)
            for (const SheetCell& c : r.cells)
                out << s.name + QLatin1Char('!') + cellReference(r.row, c.column) + QLatin1Char('\t') +
                           c.text + (c.date.isValid() ? QStringLiteral(" (data)") : QString());
    }
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Row 3 (index 2) and row 5 are left empty, A6:B6 is merged, and the second sheet is made hidden.
// Column D holds formulas.
const char* const kRegisterScript = R"PY(
import sys, xlwt, datetime
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Contracte')
date = xlwt.easyxf(num_format_str='DD.MM.YYYY')
for c, h in enumerate(['Nume arendator', 'Suprafata (ha)', 'Data contract', 'Dublu']):
    ws.write(0, c, h)
ws.write(1, 0, u'\u015etefan \u0162\u0103ran'); ws.write(1, 1, 1.25)
ws.write(1, 2, datetime.date(2024, 10, 1), date); ws.write(1, 3, xlwt.Formula('B2*2'))
ws.write(3, 0, 'ION'); ws.write(3, 1, 2)
ws.write(3, 2, datetime.date(2025, 1, 31), date); ws.write(3, 3, xlwt.Formula('B4*2'))
ws.write_merge(5, 5, 0, 1, 'Total')
h = wb.add_sheet('Ascunsa')
h.write(0, 0, 'x')
h.visibility = 1
wb.save(sys.argv[1])
)PY";

TEST(SpreadsheetReadersTest, OneRegisterReadsAlikeFromEveryWriterAndFormat) {
    if (!test::haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("registru.xls"));
    // The xlwt file itself is not in the list below; only LibreOffice's conversions of it are
    // read.
    ASSERT_TRUE(python(kRegisterScript, {base}).ok);
    // LibreOffice recalculates, so its files carry the formulas' results.
    QStringList files = test::libreOfficeConvert({base}, QStringLiteral("xlsx"), dir.filePath("lo"));
    files += test::libreOfficeConvert({base}, QStringLiteral("ods"), dir.filePath("lo"));
    // LibreOffice's own .xls is read as well, next to its .xlsx and .ods.
    files += test::libreOfficeConvert({base}, QStringLiteral("xls"), dir.filePath("lo"));
    // Gnumeric writes from LibreOffice's file (it keeps stored results; it drops the
    // hidden mark of a sheet).
    QString gnumeric;
    if (test::haveSsconvert()) {
        gnumeric = dir.filePath(QStringLiteral("gnumeric.xlsx"));
        // files[1] is the second LibreOffice output.
        test::runTool(QStringLiteral("ssconvert"), {files[1], gnumeric});
        files << gnumeric;
    }
    // Empty rows leave no lines, and only A6 of the merged area holds text. Formulas show their
    // results (1.25 × 2 = 2.5, 2 × 2 = 4). Numbers have no trailing zeros, and dates appear as
    // dd.MM.yyyy.
    const QStringList expected = {
        "Contracte",
        "Contracte merged A6:B6",
        QStringLiteral("Contracte!A1\tNume arendator"),
        QStringLiteral("Contracte!B1\tSuprafata (ha)"),
        QStringLiteral("Contracte!C1\tData contract"),
        QStringLiteral("Contracte!D1\tDublu"),
        QStringLiteral("Contracte!A2\t\u015etefan \u0162\u0103ran"),
        QStringLiteral("Contracte!B2\t1.25"),
        QStringLiteral("Contracte!C2\t01.10.2024 (data)"),
        QStringLiteral("Contracte!D2\t2.5"),
        QStringLiteral("Contracte!A4\tION"),
        QStringLiteral("Contracte!B4\t2"),
        QStringLiteral("Contracte!C4\t31.01.2025 (data)"),
        QStringLiteral("Contracte!D4\t4"),
        QStringLiteral("Contracte!A6\tTotal"),
        "Ascunsa hidden",
        QStringLiteral("Ascunsa!A1\tx"),
    };
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        ASSERT_TRUE(QFile::exists(f));
        auto book = ReadSpreadsheet(f);
        ASSERT_TRUE(book) << book.error().text().toStdString();
        QStringList want = expected;
        if (f == gnumeric)
            want.replaceInStrings(QStringLiteral("Ascunsa hidden"), QStringLiteral("Ascunsa"));
        // The dumps are compared as whole strings, so a failure shows every differing line.
        EXPECT_EQ(dump(*book).join('\n').toStdString(), want.join('\n').toStdString());
        // rows[1] is the stored data row (spreadsheet row 2) and cells[2] is its date in column C.
        // The date also keeps its day number, 45566 for 01.10.2024.
        EXPECT_EQ(book->sheets[0].rows[1].cells[2].number.value_or(0), 45566);  // 01.10.2024
    }
}

TEST(SpreadsheetReadersTest, CsvDialectsAndEncodings) {
    // The string's UTF-16 units follow the FF FE mark.
    const QByteArray utf16 = [] {
        QString t = QStringLiteral("Nume\tLoc\r\n\u0218tefan\tIa\u0219i\r\n");
        QByteArray b("\xFF\xFE", 2);
        b.append(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
        return b;
    }();
    // In the first case, the row holding only ";" and the blank line give no rows, and the quoted
    // "Pop; Ion" stays one field.
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList rows;  // cells joined by "|"
    } cases[] = {
        {"Romanian Excel: BOM, semicolons, decimal comma, quoted separator",
         "\xEF\xBB\xBFNume;Suprafata\r\n\"Pop; Ion\";1,25\r\n;\r\n\r\n",
         {"Nume|Suprafata", "Pop; Ion|1,25"}},
        {"Windows-1250 with tabs", "Nume\tLoc\n" + text::toCp1250(QStringLiteral("\u015etefan\tBr\u0103ila")) + "\n",
         {"Nume|Loc", QStringLiteral("\u015etefan|Br\u0103ila")}},
        {"commas, doubled quotes and a line break inside a field",
         "a,b\n\"x\ny\",\"zis \"\"da\"\"\"\n", {"a|b", "x\ny|zis \"da\""}},
        {"UTF-8 without its mark", "A;B\n\xC8\x98" "a;1.5\n", {"A|B", QStringLiteral("\u0218a|1.5")}},
        {"UTF-16 as Excel's Unicode text", utf16, {"Nume|Loc", QStringLiteral("\u0218tefan|Ia\u0219i")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet takes its name from the file name without the extension.
        auto book = ReadCsv(c.bytes, QStringLiteral("lista.csv"));
        ASSERT_TRUE(book) << book.error().text().toStdString();
        ASSERT_EQ(book->sheets.size(), 1);
        EXPECT_EQ(book->sheets[0].name, QStringLiteral("lista"));
        QStringList rows;
        for (const SheetRow& r : book->sheets[0].rows) {
            QStringList cells;
            // Missing cells up to the last one are filled with empty text, so column positions
            // stay visible.
            for (int col = 0; col <= r.cells.last().column; ++col)
                cells << (r.cell(col) ? r.cell(col)->text : QString());
            rows << cells.join(QLatin1Char('|'));
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(SpreadsheetReadersTest, DamagedAndForeignFilesAreRefusedWithAReason) {
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    // A valid worksheet with a single inline string in A1.
    const QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>"
                             "</sheetData></worksheet>";
    ASSERT_TRUE(test::writeZip(path("good.xlsx"), test::minimalXlsx(sheet)));
    QFile good(path("good.xlsx"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = good.readAll();
    // The untouched file must read, so the damaged copies below fail only because of their damage.
    ASSERT_TRUE(ReadSpreadsheet(path("good.xlsx")));

    // The first two thirds of the zip.
    ASSERT_TRUE(writeFile(path("truncated.xlsx"), goodBytes.left(goodBytes.size() * 2 / 3)));
    // A PNG signature under an .xlsx name: the file is judged by its content, not its name.
    ASSERT_TRUE(writeFile(path("picture.xlsx"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'x')));
    ASSERT_TRUE(writeFile(path("notes.pdf"), "Nume;Loc\nIon;Iasi\n"));
    // A CSV holding NUL bytes.
    ASSERT_TRUE(writeFile(path("binary.csv"), QByteArray("Nume;\0\0\x01", 8)));
    // The quote opened on row 2 is never closed.
    ASSERT_TRUE(writeFile(path("open_quote.csv"), "Nume;Loc\n\"Ion;Iasi\nPop;Cluj\n"));
    // The compound-file signature of an .xls, followed by nothing but zeros.
    ASSERT_TRUE(writeFile(path("truncated.xls"), QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(300, '\0')));
    ASSERT_TRUE(test::writeZip(path("other.xlsx"), {{QStringLiteral("readme.txt"), "hello"}}));
    // A <c> element left unclosed and no closing </worksheet>.
    auto broken = test::minimalXlsx("<worksheet><sheetData><row><c><v>1</v></row></sheetData>");
    ASSERT_TRUE(test::writeZip(path("broken_xml.xlsx"), broken));
    // Shared string 7 is referenced, though the workbook has no shared strings.
    auto badString = test::minimalXlsx("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c>"
                                       "</row></sheetData></worksheet>");
    ASSERT_TRUE(test::writeZip(path("bad_string.xlsx"), badString));
    // About 1,000 to 1 in deflate: far beyond what cell XML packs to.
    auto bomb = test::minimalXlsx("<worksheet><sheetData>" + QByteArray(100 * 1024 * 1024, ' ') +
                                  "</sheetData></worksheet>");
    // 100 MiB of spaces packed in a small zip.
    ASSERT_TRUE(test::writeZip(path("bomb.xlsx"), bomb));

    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"truncated.xlsx", "trunchiat"},
        {"picture.xlsx", "nu este o foaie de calcul"},
        {"notes.pdf", "nu este o foaie de calcul"},
        {"binary.csv", "nu este o foaie de calcul"},
        {"open_quote.csv", "pare trunchiat"},
        {"truncated.xls", "nu poate fi citit ca registru .xls"},
        {"other.xlsx", "Lipseste partea \"xl/workbook.xml\""},
        {"broken_xml.xlsx", "este deteriorata"},
        {"bad_string.xlsx", "A1: text inexistent"},
        {"bomb.xlsx", "marime nerezonabila"},
    };
    // Each refusal must give the reason and name the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto book = ReadSpreadsheet(path(c.file));
        ASSERT_FALSE(book);
        EXPECT_TRUE(book.error().text().contains(QLatin1String(c.reason)))
            << book.error().text().toStdString();
        EXPECT_TRUE(book.error().text().contains(QLatin1String(c.file)));
    }

    // The same workbook refused by a smaller allowance for unpacked bytes.
    SpreadsheetLimits small;
    // 200 bytes is less than the good workbook's parts unpack to, so even it is refused. The
    // limits can be set for each call.
    small.maxUnpacked = 200;
    EXPECT_FALSE(ReadSpreadsheet(path("good.xlsx"), small));
}

// Empty rows are not kept and do not count toward the row limit.
TEST(SpreadsheetReadersTest, EmptyRowsCostNothingAndTooManyRowsAreRefused) {
    QTemporaryDir dir;
    // A million empty rows after two rows of data, as a careless format-painting leaves them.
    QByteArray rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"B2\"><v>2</v></c></row>";
    // Rows 3 to 1,000,000 are written as empty elements.
    for (int r = 3; r <= 1000000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"/>";
    const QString xlsx = dir.filePath(QStringLiteral("empty_rows.xlsx"));
    ASSERT_TRUE(test::writeZip(xlsx, test::minimalXlsx("<worksheet><sheetData>" + rows + "</sheetData></worksheet>")));
    auto book = ReadSpreadsheet(xlsx);
    ASSERT_TRUE(book) << book.error().text().toStdString();
    ASSERT_EQ(book->sheets[0].rows.size(), 2);
    // Rows are counted from 0, so r="2" becomes row 1.
    EXPECT_EQ(book->sheets[0].rows[1].row, 1);

    // The same in an .ods: one row element repeated to the end of the sheet, and a row with
    // a value repeated three times.
    const QByteArray content =
        "<?xml version=\"1.0\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"Foaie\">"
        "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell office:value-type=\"string\">"
        "<text:p>a<text:s text:c=\"2\"/>b</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048573\"><table:table-cell "
        "table:number-columns-repeated=\"1024\"/></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    const QString ods = dir.filePath(QStringLiteral("empty_rows.ods"));
    ASSERT_TRUE(test::writeZip(ods, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                                     {QStringLiteral("content.xml"), content}}));
    auto odsBook = ReadSpreadsheet(ods);
    ASSERT_TRUE(odsBook) << odsBook.error().text().toStdString();
    // The three repeats become three stored rows; the empty repeats add none.
    ASSERT_EQ(odsBook->sheets[0].rows.size(), 3);
    EXPECT_EQ(odsBook->sheets[0].rows[2].cells[0].text, QStringLiteral("a  b"));

    // The .ods has three real rows and is refused. The .xlsx has two real rows and a million empty
    // ones and is read.
    SpreadsheetLimits two;
    two.maxRows = 2;
    auto refused = ReadSpreadsheet(ods, two);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().text().contains(QLatin1String("mai mult de 2 randuri")));
    EXPECT_TRUE(ReadSpreadsheet(xlsx, two));
}

// Day numbers run from 1 for 1 January 1900. Number 60 is the day that system counts as 29
// February 1900, so 59 and 61 fall on either side of it.
TEST(SpreadsheetReadersTest, SpreadsheetDayNumbers) {
    EXPECT_EQ(dateFromSerial(1), QDate(1900, 1, 1));
    EXPECT_EQ(dateFromSerial(59), QDate(1900, 2, 28));
    EXPECT_EQ(dateFromSerial(61), QDate(1900, 3, 1));
    // The fraction (.75 of a day) is dropped.
    EXPECT_EQ(dateFromSerial(45566.75), QDate(2024, 10, 1));
    // In the 1904 system, 1 is 2 January 1904.
    EXPECT_EQ(dateFromSerial(1, true), QDate(1904, 1, 2));
    // A negative or very large number gives an invalid date.
    EXPECT_FALSE(dateFromSerial(-3).isValid());
    EXPECT_FALSE(dateFromSerial(1e12).isValid());
}

}  // namespace
}  // namespace tolvan
