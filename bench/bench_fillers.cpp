// The two report fillers filling 10,000 contracts (every Contract column) into the
// "Expirate" template and saving; both fillers insert all rows in one step.
//   bench_fillers --benchmark_counters_tabular=true

#include "reports/core/model_filler.h"
#include "reports/core/export_filler.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tolvan;

namespace {

// Every benchmark here fills this many rows per iteration, and the figure is also reported as the
// records counter.
constexpr int kContracts = 10000;
const QString kTemplate = QStringLiteral(TOLVAN_TEMPLATES_DIR "/Expirate.xls");

// Builds the rows once, on the first call, and keeps them in a function-local static. Both filler
// benchmarks call it before their timed loop, so generating the rows is never part of a
// measurement.
const MemoryRows& contracts() {
    static const MemoryRows rows = [] {
        using K = RowSource::Kind;
        // T, N and D pair a column name with its kind, so the column list below reads as one line
        // per kind.
        const auto T = [](const char* n) {
            return MemoryRows::Column{QString::fromLatin1(n), K::Text};
        };
        const auto N = [](const char* n) {
            return MemoryRows::Column{QString::fromLatin1(n), K::Number};
        };
        const auto D = [](const char* n) {
            return MemoryRows::Column{QString::fromLatin1(n), K::Date};
        };
        // There are 33 columns. addRow takes its values by position, so this order must match the
        // value list below one for one.
        MemoryRows r({N("IDCON"),   T("TIPCON"),   N("NRCON"),      T("NRCPER"),  D("DATACON"),
                      N("NRINREG"), T("NRIPER"),   D("DATAINREG"),  D("EXPIRA"),  T("NUME1"),
                      T("CNP1"),    T("ADRESA1"),  T("LOC1"),       T("JUD1"),    T("MAMA"),
                      T("TATA"),    T("CISERIA"),  T("CINR"),       T("CIPOL"),   T("ACTP"),
                      T("TELEFON"), T("EMAIL"),    T("NOTIFICARI"), T("NUME2"),   T("CNP2"),
                      T("ADRESA2"), T("LOC2"),     T("JUD2"),       N("SUPRAFT"), N("VALOARE"),
                      T("OBS"),     T("TIPPLATA"), T("FISIER")});
        const QDate start(2020, 1, 1);
        // Row i's dates cycle every 1500 days. For i = 1600: DATACON is 2020-01-01 plus 100 days,
        // DATAINREG is 3 days after that, and EXPIRA is 3650 days after DATACON.
        for (int i = 1; i <= kContracts; ++i) {
            const QString n = QString::number(i);
            // CNP1 is "1800101" followed by i padded to six digits (i = 42 gives "1800101000042").
            // NOTIFICARI is set only when i is a multiple of 7; other rows get a null string.
            // SUPRAFT runs from 0 to 9.75 and VALOARE from 0 to 804.
            r.addRow({i,
                      "ARENDA",
                      i,
                      "A",
                      start.addDays(i % 1500),
                      1000 + i,
                      "B",
                      start.addDays(i % 1500 + 3),
                      start.addDays(i % 1500 + 3650),
                      "POPESCU ION " + n,
                      "1800101" + n.rightJustified(6, '0'),
                      "STR. MARE NR. " + n,
                      "CALARASI",
                      "CALARASI",
                      "MARIA",
                      "GHEORGHE",
                      "RX",
                      n.rightJustified(6, '0'),
                      "SPCLEP CALARASI",
                      "TITLU DE PROPRIETATE " + n,
                      "0722" + n.rightJustified(6, '0'),
                      "ion" + n + "@exemplu.ro",
                      i % 7 ? QString() : "NOTIFICAT",
                      "AGRO SRL",
                      "RO123456",
                      "SOS. CENTURII 1",
                      "CALARASI",
                      "CALARASI",
                      0.25 * (i % 40),
                      (i % 9) * 100.5,
                      "",
                      "LEI",
                      ""});
        }
        return r;
    }();
    return rows;
}

void BM_ModelFiller(benchmark::State& state) {
    // The workbooks written in this benchmark are deleted with this folder when the function
    // returns.
    QTemporaryDir dir;
    const MemoryRows& rows = contracts();
    int n = 0;
    for (auto _ : state) {
        ModelFiller model;
        if (!model.OpenTemplate(kTemplate) || !model.FillRows(rows) ||
            !model.SaveAs(dir.filePath(QString::number(n++) + ".xls"))) {
            state.SkipWithError(model.errorString().toStdString().c_str());
            return;
        }
    }
    state.counters["records"] = kContracts;
}

void BM_ExportFiller(benchmark::State& state) {
    QTemporaryDir dir;
    const MemoryRows& rows = contracts();
    int n = 0;
    for (auto _ : state) {
        ExportFiller exp;
        // ExportFiller is given its output path when the template is opened, and Finish writes the
        // file. ModelFiller instead saves after filling, through SaveAs.
        if (!exp.OpenTemplate(kTemplate, dir.filePath(QString::number(n++) + ".xls")) ||
            !exp.FillRows(rows) || !exp.Finish(false)) {
            state.SkipWithError(exp.errorString().toStdString().c_str());
            return;
        }
    }
    state.counters["records"] = kContracts;
}

// The part of both figures that is not filling: reading the template and writing a workbook.
void BM_OpenAndSave(benchmark::State& state) {
    QTemporaryDir dir;
    int n = 0;
    // Same open and save as BM_ModelFiller, with no rows filled.
    for (auto _ : state) {
        ModelFiller model;
        if (!model.OpenTemplate(kTemplate) ||
            !model.SaveAs(dir.filePath(QString::number(n++) + ".xls"))) {
            state.SkipWithError(model.errorString().toStdString().c_str());
            return;
        }
    }
}

}  // namespace

BENCHMARK(BM_OpenAndSave)->Unit(benchmark::kMillisecond);
// The run count is fixed at 3 because each run fills 10,000 rows. BM_OpenAndSave leaves its count
// to the library.
BENCHMARK(BM_ModelFiller)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportFiller)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
