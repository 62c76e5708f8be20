// Documents on inputs of any size: an RTF template whose body is one long line, filled with
// the written contract's full placeholder list, and a workbook template that fills the
// whole sheet, filled with one record by each filler. Both should grow with the input's
// length only.
//   bench_documents --benchmark_counters_tabular=true

#include "contracts/core/contract_documents.h"
#include "contracts/core/rtf_replace.h"
#include "reports/core/model_filler.h"
#include "reports/core/export_filler.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tolvan;

namespace {

QByteArray longLineTemplate(qsizetype bytes) {
    static const QByteArray chunk =
        "Lorem ipsum dolor sit amet, [Nume1] consectetur [TarlaNr3] adipiscing elit, sed do "
        "eiusmod tempor incididunt ut labore et dolore magna aliqua [Nume2]. ";
    QByteArray line = "\\pard ";
    line.reserve(bytes + chunk.size());
    while (line.size() < bytes) line += chunk;
    return "{\\rtf1\\ansi\\ansicpg1250\r\n" + line + "\\par\r\n}\r\n";
}

void BM_RtfLongLine(benchmark::State& state) {
    const QByteArray rtf = longLineTemplate(state.range(0) << 20);
    Contract c;
    c.nume1 = "POPESCU ION";
    c.nume2 = "SC AGRO SRL";
    QList<Parcel> parcels(3);
    const Placeholders values = WrittenContractPlaceholders(c, parcels);
    for (auto _ : state) {
        RtfReplacements r;
        for (const auto& [p, v] : values) r.add(p, v);
        auto filled = fillRtf(rtf, r);
        if (!filled)
            state.SkipWithError("template refused");
        benchmark::DoNotOptimize(filled.value);
    }
    state.counters["MB"] = double(state.range(0));
    state.counters["pairs"] = double(values.size());
}
BENCHMARK(BM_RtfLongLine)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// "#DBF" in row 2, then text in every row down to the sheet's last.
QString tallTemplate(const QString& folder, int rows) {
    const QString path = folder + "/tall" + QString::number(rows) + ".xls";
    if (QFile::exists(path))
        return path;
    // The shipped list's workbook, emptied, as the container of a sheet of our own.
    xls::Workbook book;
    if (!book.open(QStringLiteral(TOLVAN_TEMPLATES_DIR "/Expirate.xls")))
        return {};
    const int sheet = book.activeSheet();
    book.deleteRows(sheet, 0, xls::Workbook::kMaxRows);
    book.setText(sheet, 0, 0, "Nr");
    book.setText(sheet, 1, 0, "%NRCRT");
    book.setText(sheet, 1, 1, "#NUME1");
    book.setText(sheet, 1, 2, "#DBF");
    book.setText(sheet, 2, 0, "sub");
    book.insertRowCopies(sheet, 2, 2, 3, rows - 3);
    return book.save(path) ? path : QString();
}

void BM_XlsTallTemplate(benchmark::State& state) {
    static QTemporaryDir dir;
    const QString templ = tallTemplate(dir.path(), int(state.range(0)));
    if (templ.isEmpty()) {
        state.SkipWithError("no template");
        return;
    }
    MemoryRows one({{QStringLiteral("NUME1"), RowSource::Kind::Text}});
    one.addRow({QStringLiteral("ION")});
    const bool model = state.range(1) == 0;
    for (auto _ : state) {
        bool ok = false;
        if (model) {
            ModelFiller m;
            ok = m.OpenTemplate(templ) && m.ReplaceText("#X", "y") && m.FillRows(one);
        } else {
            ExportFiller e;
            ok = e.OpenTemplate(templ, dir.path() + "/never.xls") && e.ReplaceValue("#X", "y") &&
                 e.FillRows(one);
        }
        if (!ok)
            state.SkipWithError("refused");
    }
    state.counters["rows"] = double(state.range(0));
}
BENCHMARK(BM_XlsTallTemplate)
    ->ArgNames({"rows", "export"})
    ->Args({32768, 0})
    ->Args({65536, 0})
    ->Args({65536, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
