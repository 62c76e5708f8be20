// The engine against the spreadsheet programs: fixtures written by LibreOffice and Gnumeric
// are opened and edited, and every result is recalculated by LibreOffice, so totals under
// inserted rows are checked as a user would see them. LibreOffice runs are batched: one run
// makes the fixtures, one recalculates every output.

#include "platform/xls/container.h"
#include "platform/xls/workbook.h"
#include "xls_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace tolvan::xls;
using namespace tolvan::test;

namespace {

// The same report template as test_workbook.cpp's: detail row 8 with F, G and H = F*G,
// totals in row 9, a second sheet with a 3-D total.
const char* const kTemplateScript = R"PY(
import sys, xlwt
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Lista')
ws.write_merge(0, 0, 0, 3, 'RAPORT')
ws.write(7, 0, '#DBF')
ws.write_merge(7, 7, 1, 2, '#NUME1')
ws.write(7, 5, 2)
ws.write(7, 6, 3)
ws.write(7, 7, xlwt.Formula('F8*G8'))
ws.write(8, 0, 'Total')
ws.write(8, 6, xlwt.Formula('SUM(G8:G8)'))
ws.write(8, 7, xlwt.Formula('SUM(H8:H8)'))
s2 = wb.add_sheet('Sumar')
s2.write(0, 0, xlwt.Formula('SUM(Lista!H8:H8)'))
wb.save(sys.argv[1])
)PY";

// A flat ODF spreadsheet for LibreOffice to turn into .xls: detail row 3 (C, D, E = C*D),
// totals in row 5, and a block of rows 8..12 with the same relative formula, which
// LibreOffice stores as one shared formula.
QString fods()
{
    // A cell is classified in a fixed order: a leading '=' makes it a formula with a placeholder
    // value of 0 for LibreOffice to recalculate, then a number, then an empty cell, and anything
    // else becomes text.
    QString rows;
    auto cell = [](const QString& v) {
        bool isNum = false;
        v.toDouble(&isNum);
        if (v.startsWith(QLatin1Char('=')))
            return QStringLiteral("<table:table-cell table:formula=\"of:%1\" "
                                  "office:value-type=\"float\" office:value=\"0\"/>")
                .arg(v);
        if (isNum)
            return QStringLiteral("<table:table-cell office:value-type=\"float\" "
                                  "office:value=\"%1\"/>")
                .arg(v);
        if (v.isEmpty())
            return QStringLiteral("<table:table-cell/>");
        return QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1"
                              "</text:p></table:table-cell>")
            .arg(v);
    };
    auto row = [&](const QStringList& cells) {
        QString r = QStringLiteral("<table:table-row>");
        for (const QString& c : cells)
            r += cell(c);
        return r + QStringLiteral("</table:table-row>\n");
    };
    // Each row() call appends one table row, so sheet rows follow call order: the heading in row
    // 1, headers in row 2, detail in row 3 (index 2) and totals in row 5 (index 4).
    rows += row({QStringLiteral("Raport")});
    rows += row({QStringLiteral("Nr"), QStringLiteral("Nume"), QStringLiteral("Cant"),
                 QStringLiteral("Pret"), QStringLiteral("Valoare")});
    rows += row({QStringLiteral("%NRCRT"), QStringLiteral("#NUME1"), QStringLiteral("2"),
                 QStringLiteral("3"), QStringLiteral("=[.C3]*[.D3]")});
    rows += row({});
    rows += row({QStringLiteral("Total"), QString(), QStringLiteral("=SUM([.C3:.C3])"),
                 QString(), QStringLiteral("=SUM([.E3:.E3])")});
    rows += row({});
    rows += row({});
    // The block rows 8..12 (indices 7..11) hold C = r and D = 2, so their E values are 2r, from 16
    // up to 24.
    for (int r = 8; r <= 12; ++r)
        rows += row({QString(), QString(), QString::number(r), QStringLiteral("2"),
                     QStringLiteral("=[.C%1]*[.D%1]").arg(r)});
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
               "office:version=\"1.2\" "
               "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n"
               "<office:body><office:spreadsheet><table:table table:name=\"Raport\">\n")
           + rows
           + QStringLiteral("</table:table></office:spreadsheet></office:body></office:document>\n");
}

// A missing cell or non-numeric text gives -1e300, which matches no expected value, so the EXPECT
// fails instead of indexing past the CSV. Only the upper bounds are checked.
double num(const Csv& csv, int row, int col)
{
    if (row >= int(csv.size()) || col >= csv[row].size())
        return -1e300;
    bool ok = false;
    const double v = csv[row][col].toDouble(&ok);
    return ok ? v : -1e300;
}

// Returns the marker "<missing>" in place of an out-of-range cell, so a failed comparison shows
// why.
QString field(const Csv& csv, int row, int col)
{
    if (row >= int(csv.size()) || col >= csv[row].size())
        return QStringLiteral("<missing>");
    return csv[row][col];
}

// Names are sorted so two files compare equal regardless of entry order. The list is empty when
// the file cannot be opened or its container cannot be read.
QList<QByteArray> streamNames(const QString& path)
{
    QFile f(path);
    Container c;
    QString error;
    QList<QByteArray> names;
    if (f.open(QIODevice::ReadOnly) && readContainer(f.readAll(), &c, &error))
        for (const ContainerEntry& e : c.entries)
            names << e.name;
    std::sort(names.begin(), names.end());
    return names;
}

// output is both the file handed to LibreOffice and the key used to look up its CSV sheets, which
// check receives by sheet name.
struct Scenario {
    QString name;
    QString output;
    std::function<void(const std::map<QString, Csv>&)> check;
};

}  // namespace

class InteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every scenario ends in a LibreOffice recalculation, so without it the test is skipped
        // instead of failing.
        if (!haveLibreOffice())
            GTEST_SKIP() << "LibreOffice is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(InteropTest, TotalsUnderInsertedRowsAreRecalculatedCorrectly)
{
    const QString tpl = path(QStringLiteral("tpl.xls"));
    ASSERT_TRUE(python(QString::fromUtf8(kTemplateScript), {tpl}).ok);
    std::vector<Scenario> scenarios;

    // Copies of the detail row at the detail row (the export filler's way), filled with
    // F = k + 1 and G = 10, optionally the template row deleted afterwards.
    for (int n : {0, 1, 40}) {
        for (bool deleteTemplate : {false, true}) {
            Workbook book;
            ASSERT_TRUE(book.open(tpl));
            ASSERT_TRUE(book.insertRowCopies(0, 7, 7, 7, n));
            double expected = 0;
            for (int k = 0; k < n; ++k) {
                ASSERT_TRUE(book.setNumber(0, 7 + k, 5, k + 1));
                ASSERT_TRUE(book.setNumber(0, 7 + k, 6, 10));
                expected += (k + 1) * 10;
            }
            if (deleteTemplate)
                ASSERT_TRUE(book.deleteRows(0, 7 + n, 1));
            else
                expected += 6;  // the template row's 2 * 3
            // The total starts at index 8, moves down by n and moves back up one when the template
            // is deleted. With n = 40 and the template kept, it sits at index 48.
            const int totalRow = 8 + n - (deleteTemplate ? 1 : 0);
            const QString name = QStringLiteral("fill%1%2").arg(n).arg(deleteTemplate ? "d" : "");
            const QString out = path(name + QStringLiteral(".xls"));
            ASSERT_TRUE(book.save(out)) << book.errorString().toStdString();
            // The lambda captures by value because it runs after the loop, once all outputs have
            // been recalculated together.
            scenarios.push_back({name, out, [=](const std::map<QString, Csv>& sheets) {
                                     const Csv& lista = sheets.at(QStringLiteral("Lista"));
                                     // With no copies, the template row is the only row of
                                     // SUM(H8:H8), so deleting it leaves the total at index 7
                                     // showing #REF!.
                                     if (n == 0 && deleteTemplate) {
                                         // Every row of the total's range is gone.
                                         EXPECT_EQ(field(lista, totalRow, 7),
                                                   QStringLiteral("#REF!"));
                                         return;
                                     }
                                     // Each remaining detail row's H must equal F * G after
                                     // recalculation. This includes the template's 2 * 3 when it
                                     // is kept.
                                     for (int r = 7; r < totalRow; ++r)
                                         EXPECT_EQ(num(lista, r, 7),
                                                   num(lista, r, 5) * num(lista, r, 6))
                                             << "row " << r + 1;
                                     EXPECT_EQ(field(lista, totalRow, 0), QStringLiteral("Total"));
                                     EXPECT_EQ(num(lista, totalRow, 7), expected);
                                     // The Sumar total refers to the Lista range from another
                                     // sheet, so it must grow the same way.
                                     EXPECT_EQ(num(sheets.at(QStringLiteral("Sumar")), 0, 0),
                                               expected);
                                 }});
        }
    }
    {
        // One copy per record, as the model filler does, then the template row removed.
        Workbook book;
        ASSERT_TRUE(book.open(tpl));
        int row = 7;
        double expected = 0;
        // Each pass inserts one copy of the current row at itself and fills it, which pushes the
        // template one row down. After 25 passes, row is 32 and the template sits there.
        for (int k = 0; k < 25; ++k, ++row) {
            ASSERT_TRUE(book.insertRowCopies(0, row, row, row, 1));
            ASSERT_TRUE(book.setNumber(0, row, 5, k));
            ASSERT_TRUE(book.setText(0, row, 1, QStringLiteral("NUME %1").arg(k)));
            // F is set to k and G stays at the template's 3, so each H is 3k. The sum is 3 * (0 +
            // ... + 24) = 900, and the last copy (k = 24, index 31) gives 72.
            expected += k * 3;
        }
        ASSERT_TRUE(book.deleteRows(0, row, 1));
        const QString out = path(QStringLiteral("model.xls"));
        ASSERT_TRUE(book.save(out));
        scenarios.push_back({QStringLiteral("model"), out, [=](const std::map<QString, Csv>& s) {
                                 const Csv& lista = s.at(QStringLiteral("Lista"));
                                 EXPECT_EQ(field(lista, 31, 1), QStringLiteral("NUME 24"));
                                 EXPECT_EQ(num(lista, 31, 7), 72);
                                 EXPECT_EQ(num(lista, 32, 7), expected);
                                 EXPECT_EQ(num(lista, 32, 6), 25 * 3);
                             }});
    }

    // Fixtures written by LibreOffice and then by Gnumeric from LibreOffice's file.
    QFile f(path(QStringLiteral("lo.fods")));
    // The flat ODF file is written for LibreOffice to convert into a binary .xls fixture.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fods().toUtf8());
    f.close();
    const QString lo = libreOfficeConvert({f.fileName()}, QStringLiteral("xls"),
                                          path(QStringLiteral("made")))
                           .first();
    ASSERT_TRUE(QFile::exists(lo));
    QStringList fixtures{lo};
    // When Gnumeric is installed, it rewrites LibreOffice's file, giving a second fixture from a
    // different writer.
    if (haveSsconvert()) {
        const QString gn = path(QStringLiteral("gnumeric.xls"));
        const auto run = runTool(QStringLiteral("ssconvert"), {lo, gn});
        ASSERT_TRUE(run.ok) << run.err.toStdString();
        fixtures << gn;
    }
    for (const QString& fixture : fixtures) {
        Workbook book;
        ASSERT_TRUE(book.open(fixture)) << book.errorString().toStdString();
        // Shared formulas of the block were made plain, one per row.
        for (int r = 7; r <= 11; ++r)
            EXPECT_EQ(book.cell(0, r, 4).formula, QStringLiteral("=C%1*D%1").arg(r + 1))
                << fixture.toStdString();
        // Six copies of the detail row (index 2) go in at index 2, so the template moves to 8 and
        // is deleted below. The totals go from index 4 to 10 and then back to 9. The block goes
        // from 7..11 to 13..17 and then to 12..16.
        ASSERT_TRUE(book.insertRowCopies(0, 2, 2, 2, 6));
        double expected = 0;
        for (int k = 0; k < 6; ++k) {
            // Column A gets the running number 1..6, C gets k + 1 and D gets 10. The expected E
            // total is 10 * 21 = 210, and the C total is 21.
            ASSERT_TRUE(book.setInteger(0, 2 + k, 0, k + 1));
            ASSERT_TRUE(book.setNumber(0, 2 + k, 2, k + 1));
            ASSERT_TRUE(book.setNumber(0, 2 + k, 3, 10));
            expected += (k + 1) * 10;
        }
        ASSERT_TRUE(book.deleteRows(0, 8, 1));
        // Changing a column width makes the saved file carry edited column information, not only
        // copied rows.
        ASSERT_TRUE(book.setColumnWidth(0, 1, 6000));
        const QString name = QFileInfo(fixture).completeBaseName() + QStringLiteral("-out");
        const QString out = path(name + QStringLiteral(".xls"));
        ASSERT_TRUE(book.save(out)) << book.errorString().toStdString();
        // xlrd, a separate reader, must accept the output before LibreOffice sees it.
        EXPECT_TRUE(xlrdDump(out).ok) << name.toStdString();
        // The other streams of the container (document properties) are carried through.
        EXPECT_EQ(streamNames(out), streamNames(fixture));
        scenarios.push_back({name, out, [=](const std::map<QString, Csv>& s) {
                                 const Csv& sheet = s.at(QStringLiteral("Raport"));
                                 // On rows 2..7, C is r - 1 and D is 10, so E is (r - 1) * 10.
                                 for (int r = 2; r < 8; ++r)
                                     EXPECT_EQ(num(sheet, r, 4), (r - 1) * 10.0) << r;
                                 EXPECT_EQ(field(sheet, 9, 0), QStringLiteral("Total"));
                                 EXPECT_EQ(num(sheet, 9, 4), expected);
                                 EXPECT_EQ(num(sheet, 9, 2), 21);
                                 // The block row now at r started at r - 5, where C held its
                                 // 1-based row r - 4 and D held 2.
                                 for (int r = 12; r <= 16; ++r)  // the block moved by five
                                     EXPECT_EQ(num(sheet, r, 4), (r - 4) * 2.0) << r;
                             }});
    }

    QStringList outputs;
    for (const Scenario& s : scenarios)
        outputs << s.output;
    // One LibreOffice run converts every output. Results are keyed by output path, so a missing
    // key means that file produced no CSV.
    const auto results = libreOfficeCsv(outputs, path(QStringLiteral("csv")));
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name.toStdString());
        auto it = results.find(s.output);
        ASSERT_NE(it, results.end()) << "LibreOffice could not read it";
        s.check(it->second);
    }

    // Gnumeric reads our output without a complaint.
    if (haveSsconvert()) {
        // scenarios[5] is the last of the six fill cases (40 copies, template deleted), and back()
        // is the last fixture's output.
        for (const QString& out : {scenarios[5].output, scenarios.back().output}) {
            const auto run = runTool(QStringLiteral("ssconvert"),
                                     {QStringLiteral("--recalc"), out,
                                      path(QStringLiteral("check.csv"))});
            EXPECT_TRUE(run.ok) << run.err.toStdString();
            // Gnumeric must also print nothing on stderr; a successful exit alone is not enough.
            EXPECT_TRUE(run.err.trimmed().isEmpty()) << run.err.toStdString();
        }
    }
}
