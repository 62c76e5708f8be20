// The contract reports over 20,000 contracts and 100,000 parcels (5 each; 70 lessees, 60
// tarlas, 40 physical blocks, 5 localities), made here; each report beside a plain SELECT of
// the parcels with their contracts through the same engine. TarlaColumns runs the tarla
// schedule with 25 to 200 tarlas over the same rows: its time must grow no worse than
// linearly with the columns inserted.
//
//   bench_contract_reports [--benchmark_filter=...]

#include "contracts/core/records.h"
#include "datastore/core/tables.h"
#include "platform/dbase/database.h"
#include "reports/core/contract_list_reports.h"
#include "reports/core/crosstab_reports.h"
#include "reports/core/filter_report.h"
#include "bench_folder.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tolvan;

namespace {

// Counts behind the fill: 20,000 contracts with 5 parcels each, 100,000 parcels in all.
constexpr int kContracts = 20000;
constexpr int kParcelsEach = 5;
// Fixed date handed to the reports that take one, so their output does not depend on the day of
// the run.
const QDate kToday(2026, 6, 15);

// A data folder filled once in its constructor; setTarlas rewrites TARLANR for the tarla-column
// benchmarks.
class Folder : public bench::DataFolder {
public:
    Folder() { fill(db()); }
    // Spreads the parcels over `n` tarlas.
    void setTarlas(int n) {
        // TARLANR becomes IDPARC % n + 1 as text, with values 1 to n: with n = 25, IDPARC 37 gets
        // "13". With n = 60 this is the same formula fill uses, so setTarlas(60) restores fill's
        // values.
        if (auto s = db().exec(QStringLiteral("UPDATE Parcele SET TARLANR = CAST(IDPARC % ? + 1 "
                                               "AS TEXT)"),
                                {n});
            !s)
            qFatal("%s", qPrintable(s.error().text()));
    }

private:
    // Inserts every row inside one transaction; a failed commit is fatal.
    static void fill(dbase::Database& db) {
        static const char* family[] = {"POPESCU", "IONESCU", "POPA", "STAN", "MUNTEANU", "RADU"};
        static const char* given[] = {"ION", "MARIA", "ANA", "VASILE", "ELENA", "MIHAI", "DAN"};
        static const char* units[] = {"LEI", "KG/HA", "EURO", "LEI"};
        static const char* places[] = {"VADENI", "CHISCANI", "TICHILESTI", "SILISTEA", "MARASU"};
        static const char* uses[] = {"Teren arabil", "Pasuni naturale", "Teren arabil", "Vii"};
        dbase::Transaction tx(db);
        const QStringList ccols = contractColumns();
        const QString cins = bench::insertSql(QStringLiteral("Contract"), ccols);
        const QStringList pcols = parcelColumns();
        const QString pins = bench::insertSql(QStringLiteral("Parcele"), pcols);
        for (int i = 1; i <= kContracts; ++i) {
            Contract c;
            c.idcon = i;
            // Every tenth contract (i % 10 == 0) is a CONCESIUNE, the rest are ARENDA.
            c.tipcon = i % 10 ? QStringLiteral("ARENDA") : QStringLiteral("CONCESIUNE");
            c.nrcon = i;
            // Capping the day at 28 keeps every date valid. i = 13 gives 2018-02-14, expiring 8
            // years later (5 + 13 % 10).
            c.datacon = QDate(2015 + i % 10, 1 + i % 12, 1 + i % 28);
            c.expira = c.datacon.addYears(5 + i % 10);
            c.datainreg = c.datacon.addDays(2);
            c.nrinreg = i;
            c.nume1 = QStringLiteral("%1 %2 %3").arg(family[i % 6], given[i % 7]).arg(i % 5000);
            c.cnp1 = QStringLiteral("1800101%1").arg(i % 5000, 6, 10, QLatin1Char('0'));
            // 70 lessee names. Those with i % 70 == 7 get "SC AGRO 07 SRL", which covers 286
            // contracts and 1,430 parcels.
            c.nume2 = QStringLiteral("SC AGRO %1 SRL").arg(i % 70, 2, 10, QLatin1Char('0'));
            c.supraft = kParcelsEach * 1.25;
            c.valoare = 800 + i % 500;
            c.tipplata = QString::fromLatin1(units[i % 4]);
            bench::mustExec(db, cins, contractValues(c));
            for (int k = 0; k < kParcelsEach; ++k) {
                Parcel p;
                p.idcon = i;
                // i * 5 + k keeps the ids unique: contract 1 holds 5 to 9, and contract 20,000
                // holds 100,000 to 100,004.
                p.idparc = qint64(i) * kParcelsEach + k;
                // Tarla (1 to 60), block (100 to 139) and APARCNR (1 to 900) all derive from the
                // parcel id.
                p.tarlanr = QString::number(1 + p.idparc % 60);
                p.parcnr = 1 + (i * 7 + k) % 300;
                p.blocf = 100 + p.idparc % 40;
                p.aparcnr = 1 + p.idparc % 900;
                // k = 0..4 gives areas of 0.5, 1.0, 1.5, 0.5 and 1.0, which is 4.5 per contract.
                p.supraf = 0.5 + (k % 3) * 0.5;
                p.supu = p.supraf;
                // Teren arabil takes two of the four slots, so half of the parcels.
                p.categ = QString::fromLatin1(uses[(i + k) % 4]);
                // (i + k) % 5 == 0 puts one parcel in five, 20,000 in all, in VADENI, the locality
                // FilterParcels selects.
                p.localit = QString::fromLatin1(places[(i + k) % 5]);
                bench::mustExec(db, pins, parcelValues(p));
            }
        }
        if (auto s = tx.commit(); !s)
            qFatal("%s", qPrintable(s.error().text()));
    }
};

// Built on first use, outside any timed loop, and shared by every benchmark.
Folder& folder() {
    static Folder f;
    return f;
}

const ReportUnit kUnit{QStringLiteral("COMUNA VADENI"), QStringLiteral("BRAILA")};

// Each iteration removes the previous output so the report writes a fresh file; that removal is
// timed with the report. The file is removed again after the loop.
void run(benchmark::State& state, const std::function<DocumentResult()>& report) {
    Folder& f = folder();
    for (auto _ : state) {
        QFile::remove(f.out());
        const DocumentResult r = report();
        if (!r.ok())
            state.SkipWithError(qPrintable(r.error));
    }
    QFile::remove(f.out());
}

// The baseline: every parcel with its contract read through the engine.
void PlainSelect(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        auto r = f.db().query(
            QStringLiteral("SELECT P.*, C.* FROM Parcele P LEFT JOIN Contract C ON "
                           "P.IDCON = C.IDCON"));
        if (!r)
            state.SkipWithError(qPrintable(r.error().text()));
        // Uses the row count so the query result is not optimised away. The LEFT JOIN yields one
        // row per parcel.
        benchmark::DoNotOptimize(r->rowCount());
    }
}

void FilterContracts(benchmark::State& state) {
    run(state, [] {
        return FilterReport(folder().db(), FilterBase::Contracts, 1, {}, kUnit, folder().out());
    });
}
// Parcels of one locality (20,000 of the 100,000; all of them would not fit a sheet).
void FilterParcels(benchmark::State& state) {
    run(state, [] {
        return FilterReport(folder().db(), FilterBase::Parcels, 3, {{"LOCALIT", "VADENI"}}, kUnit,
                            folder().out());
    });
}
void TarlaSchedule(benchmark::State& state) {
    run(state, [] { return TarlaScheduleReport(folder().db(), kToday, folder().out()); });
}
void BlockSchedule(benchmark::State& state) {
    run(state, [] {
        return BlockScheduleReport(folder().db(), {{}, {}, {}, kToday}, kUnit, folder().out());
    });
}
void ParcelLessee(benchmark::State& state) {
    run(state, [] { return ParcelLesseeReport(folder().db(), kToday, folder().out()); });
}
void Audit(benchmark::State& state) {
    run(state, [] {
        return AuditReport(folder().db(), {2026, 1, 1}, {2026, 12, 31}, kUnit, folder().out());
    });
}
// One lessee's parcels (about 1,400 contracts).
void Apia(benchmark::State& state) {
    ApiaChoice c;
    c.lessee = QStringLiteral("SC AGRO 07 SRL");
    run(state, [&] { return ApiaReport(folder().db(), c, kToday, folder().out()); });
}
void LessorSummary(benchmark::State& state) {
    run(state, [] { return LessorSummaryReport(folder().db(), kToday, folder().out()); });
}
void Statistics(benchmark::State& state) {
    run(state, [] { return StatisticsReport(folder().db(), 2026, kUnit, folder().out()); });
}
void TarlaColumns(benchmark::State& state) {
    // The tarla count changes before the timed loop and is set back to 60 after it, which matches
    // the values fill wrote.
    folder().setTarlas(int(state.range(0)));
    run(state, [] { return TarlaScheduleReport(folder().db(), kToday, folder().out()); });
    folder().setTarlas(60);
}

}  // namespace

// Fixed iteration counts; TarlaColumns runs once for each argument, from 25 to 200 tarlas.
BENCHMARK(PlainSelect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FilterContracts)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(FilterParcels)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(TarlaSchedule)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BlockSchedule)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ParcelLessee)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Audit)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Apia)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(LessorSummary)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Statistics)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(TarlaColumns)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
