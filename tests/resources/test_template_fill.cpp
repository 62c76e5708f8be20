// Every shipped template through our own workbook engine, the way the report fillers use it:
// the detail row is copied once per record and the unfilled row deleted. The totals must then
// cover exactly the filled rows (or, without records, only the heading row) and the workbook
// must save and reopen cleanly.

#include "platform/xls/workbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

using namespace tolvan::xls;

namespace {

QString templatesFolder() {
    return qEnvironmentVariable("TOLVAN_SOURCE_DIR") + QStringLiteral("/src/resources/templates");
}

QStringList templateFiles() {
    return QDir(templatesFolder()).entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name);
}

// Row (from 0) of the "#DBF" marker of a sheet, -1 when it has none.
int detailRow(const Workbook& book, int sheet) {
    const CellRange used = book.usedRange(sheet);
    for (int r = used.firstRow; r <= used.lastRow; ++r)
        for (int c = used.firstColumn; c <= used.lastColumn; ++c)
            if (book.cell(sheet, r, c).toText().trimmed().toUpper() == QLatin1String("#DBF"))
                return r;
    return -1;
}

// What the model filler does with `records` records: insert a copy at the current row, write
// the markers of the copy, go one row down; finally delete the unfilled template row.
void fill(Workbook& book, int sheet, int detail, int records) {
    const CellRange used = book.usedRange(sheet);
    int row = detail;
    for (int k = 0; k < records; ++k) {
        ASSERT_TRUE(book.insertRowCopies(sheet, row, row, row, 1)) << book.errorString().toStdString();
        for (int c = used.firstColumn; c <= used.lastColumn; ++c) {
            const QString marker = book.cell(sheet, row, c).toText().trimmed().toUpper();
            if (marker == QLatin1String("%NRCRT"))
                book.setInteger(sheet, row, c, k + 1);
            else if (marker.startsWith(QLatin1Char('#')))
                book.setNumber(sheet, row, c, 2);
        }
        ++row;
    }
    ASSERT_TRUE(book.deleteRows(sheet, row, 1)) << book.errorString().toStdString();
}

struct SumRange {
    QString cell;
    int first;  // rows as written in the formula, from 1
    int last;
};

// The SUM ranges of the formulas from `fromRow` (from 0) down.
QList<SumRange> sumsBelow(const Workbook& book, int sheet, int fromRow) {
    static const QRegularExpression sum(QStringLiteral(R"(SUM\(\$?[A-Z]+\$?(\d+)(?::\$?[A-Z]+\$?(\d+))?\))"));
    QList<SumRange> out;
    const CellRange used = book.usedRange(sheet);
    for (int r = fromRow; r <= used.lastRow; ++r)
        for (int c = used.firstColumn; c <= used.lastColumn; ++c) {
            const CellValue v = book.cell(sheet, r, c);
            if (!v.isFormula)
                continue;
            EXPECT_FALSE(v.formula.contains(QLatin1String("#REF")))
                << cellName(r, c).toStdString() << " " << v.formula.toStdString();
            auto it = sum.globalMatch(v.formula);
            while (it.hasNext()) {
                const auto m = it.next();
                const int first = m.captured(1).toInt();
                const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
                out.append({cellName(r, c) + QLatin1Char(' ') + v.formula, first, last});
            }
        }
    return out;
}

class TemplateFill : public testing::TestWithParam<int> {};

TEST_P(TemplateFill, TotalsFollowTheFilledRows) {
    const int records = GetParam();
    const QStringList files = templateFiles();
    ASSERT_FALSE(files.isEmpty()) << templatesFolder().toStdString();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        Workbook book;
        ASSERT_TRUE(book.open(templatesFolder() + QLatin1Char('/') + name)) << book.errorString().toStdString();
        for (int sheet = 0; sheet < book.sheetCount(); ++sheet) {
            SCOPED_TRACE(book.sheetName(sheet).toStdString());
            const int detail = detailRow(book, sheet);
            if (detail < 0)
                continue;
            fill(book, sheet, detail, records);
            // Heading row `detail` (from 1) down to the last filled row.
            const int heading = detail;
            const int lastFilled = records > 0 ? detail + records : heading;
            for (const SumRange& s : sumsBelow(book, sheet, detail + records)) {
                EXPECT_EQ(s.first, heading) << s.cell.toStdString();
                EXPECT_EQ(s.last, lastFilled) << s.cell.toStdString();
            }
        }
        const QByteArray saved = book.saveToBytes();
        ASSERT_FALSE(saved.isEmpty()) << book.errorString().toStdString();
        Workbook reopened;
        EXPECT_TRUE(reopened.openFromBytes(saved, name)) << reopened.errorString().toStdString();
        EXPECT_TRUE(book.warnings().isEmpty()) << book.warnings().join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Records, TemplateFill, testing::Values(0, 1, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "records";
                         });

// CenBloc has no marker: its report copies row 8 once per contract beyond the first.
TEST(TemplateFill, CenBlocTotalsGrowWithTheCopiedRow) {
    Workbook book;
    ASSERT_TRUE(book.open(templatesFolder() + QStringLiteral("/CenBloc.xls"))) << book.errorString().toStdString();
    ASSERT_TRUE(book.insertRowCopies(0, 7, 7, 7, 4));
    const QList<SumRange> sums = sumsBelow(book, 0, 12);
    ASSERT_EQ(sums.size(), 3);
    for (const SumRange& s : sums) {
        EXPECT_EQ(s.first, 7) << s.cell.toStdString();
        EXPECT_EQ(s.last, 12) << s.cell.toStdString();
    }
}

}  // namespace

namespace {

// Every sheet of every template prints "Pagina n din N" over the whole workbook: numbered on
// from the sheet before, never from its own page 1.
TEST(TemplatePages, NumberedOnOverTheWorkbook) {
    for (const QString& name : templateFiles()) {
        SCOPED_TRACE(name.toStdString());
        Workbook book;
        ASSERT_TRUE(book.open(templatesFolder() + QLatin1Char('/') + name));
        for (int sheet = 0; sheet < book.sheetCount(); ++sheet) {
            const PageSetup page = book.pageSetup(sheet);
            EXPECT_FALSE(page.ownPageNumbers) << book.sheetName(sheet).toStdString();
            EXPECT_EQ(page.footer, QStringLiteral("Pagina &P din &N"))
                << book.sheetName(sheet).toStdString();
        }
    }
}

}  // namespace
