// Filling a report of 10,000 rows x 30 columns from a template row: one insertion of all
// the copies (the export filler's way) against one insertion per record (the model filler's
// way), each followed by writing every cell and saving. The template is made with xlwt.

#include "platform/xls/workbook.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

// Rows 7 to 7+kRows-1 (0-based) end up as detail rows, and the totals row moves from row 8 to row
// 7+kRows.
constexpr int kRows = 10000;
constexpr int kColumns = 30;

// Detail row 8: a running number, 20 text markers, 8 numbers, a product; totals in row 9.
const char* const kTemplate = R"PY(
import sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet('Lista')
ws.write(0, 0, 'RAPORT')
ws.write(7, 0, '%NRCRT')
for c in range(1, 21):
    ws.write(7, c, '#CAMP%d' % c)
for c in range(21, 29):
    ws.write(7, c, 1.5, xlwt.easyxf(num_format_str='0.00'))
ws.write(7, 29, xlwt.Formula('V8*W8'))
for c in range(21, 30):
    cell = xlwt.Utils.rowcol_to_cell(7, c)
    ws.write(8, c, xlwt.Formula('SUM(%s:%s)' % (cell, cell)))
wb.save(sys.argv[1])
)PY";

// Runs the xlwt script with the output path as its argv[1]. An empty result, from a missing
// interpreter or module or a non-zero exit, makes run skip the benchmark.
QString makeTemplate(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("bench.xls"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(kTemplate), path});
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? path : QString();
}

// Column 29 keeps its copied product formula. For example, record 0 in row 7 writes 1 in column 0
// and 21.0 in column 21.
void fillRow(tolvan::xls::Workbook& book, int row, int record)
{
    book.setInteger(0, row, 0, record + 1);
    for (int c = 1; c <= 20; ++c)
        book.setText(0, row, c, QStringLiteral("TEXT %1 %2").arg(record).arg(c));
    for (int c = 21; c < 29; ++c)
        book.setNumber(0, row, c, record * 0.25 + c);
}

void run(benchmark::State& state, bool oneInsertion)
{
    QTemporaryDir dir;
    const QString tpl = makeTemplate(dir);
    if (tpl.isEmpty()) {
        state.SkipWithError("python3-xlwt is needed to make the template");
        return;
    }
    qint64 bytes = 0;
    // A fresh workbook each iteration means both variants start from the same single template row.
    for (auto _ : state) {
        tolvan::xls::Workbook book;
        if (!book.open(tpl)) {
            state.SkipWithError("template did not open");
            return;
        }
        if (oneInsertion) {
            // One call inserts kRows-1 copies of row 7; together with the template row itself that
            // makes kRows detail rows.
            book.insertRowCopies(0, 7, 7, 7, kRows - 1);
            for (int r = 0; r < kRows; ++r)
                fillRow(book, 7 + r, r);
        } else {
            // Each insertion leaves a copy at `row` and pushes the template down one row. After
            // the loop the template is at 7+kRows, and deleting it gives the same layout as the
            // other variant.
            int row = 7;
            for (int r = 0; r < kRows; ++r, ++row) {
                book.insertRowCopies(0, row, row, row, 1);
                fillRow(book, row, r);
            }
            book.deleteRows(0, row, 1);
        }
        const QByteArray saved = book.saveToBytes();
        bytes = saved.size();
        // The template total was SUM(AD8:AD8). With kRows 10000 it must have grown to
        // "=SUM(AD8:AD10007)" in row 10007, which proves every inserted row lies inside the range.
        if (saved.isEmpty() || book.cell(0, 7 + kRows, 29).formula
                                   != QStringLiteral("=SUM(AD8:AD%1)").arg(7 + kRows)) {
            state.SkipWithError("fill went wrong");
            return;
        }
    }
    // These values come from the last iteration; cells is 10000 × 30 = 300,000.
    state.counters["file_bytes"] = double(bytes);
    state.counters["cells"] = double(kRows) * kColumns;
}

void BM_OneInsertionOfAllCopies(benchmark::State& state)
{
    run(state, true);
}
void BM_OneInsertionPerRecord(benchmark::State& state)
{
    run(state, false);
}

}  // namespace

// A fixed three iterations, because each one builds and saves a full 10,000-row file.
BENCHMARK(BM_OneInsertionOfAllCopies)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneInsertionPerRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
