// Billing a year against the amounts due added one at a time: a register of 20,000 leases
// (TOLVAN_BENCH_CONTRACTS changes it), made here. One iteration adds 50 amounts due as
// `due add` does (the editor's proposal, the doubts, one transaction each) for one year,
// then bills another year whole (preview and run); the counter `ratio` is the run's time
// over the 50 single adds', both measured in this process.
//
//   bench_billing [--benchmark_filter=...]

#include "bench_folder.h"
#include "contracts/core/register.h"
#include "payments/core/amount_due.h"
#include "payments/core/billing.h"
#include "payments/core/payment_operations.h"
#include "payments/generated_leases.h"

#include <QDate>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <ctime>

using namespace tolvan;

namespace {

const int kContracts = qEnvironmentVariableIntValue("TOLVAN_BENCH_CONTRACTS") > 0
                           ? qEnvironmentVariableIntValue("TOLVAN_BENCH_CONTRACTS")
                           : 20000;
constexpr int kSingles = 50;
constexpr int kYear = 2025;

// One `due add IDCON YEAR=<year>` as the command line runs it, the session already open.
void addOne(dbase::Database& db, qint64 idcon, qint64 year) {
    auto c = ReadContract(db, idcon);
    if (!c)
        qFatal("%s", qPrintable(c.error().text()));
    AmountDueForm f = NewAmountDueForm(*c, QDate(int(year), 10, 1));
    ChooseDueYear(f, *c, year);
    const auto v = ValidateAmountDue(f, *c, LoadTaxConstants(year));
    if (!v.check.accepted())
        return;  // a lease the editor refuses is a refusal here too
    auto doubts = AmountDueDoubts(db, *c, year);
    if (!doubts)
        qFatal("%s", qPrintable(doubts.error().text()));
    if (auto r = AddAmountDue(db, v.row, v.netText); !r.done())
        qFatal("%s", qPrintable(r.error));
}

void BM_BillingAgainstSingleAdds(benchmark::State& state) {
    double singles = 0, billing = 0, planning = 0, runCpu = 0;
    qint64 billed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::DataFolder folder;
        if (auto s = test::putGeneratedLeases(folder.db(), kContracts, kYear); !s)
            qFatal("%s", qPrintable(s.error().text()));
        state.ResumeTiming();

        QElapsedTimer t;
        t.start();
        for (int i = 1; i <= kSingles; ++i)
            addOne(folder.db(), i, kYear - 1);
        singles += t.nsecsElapsed() / 1e9;

        t.restart();
        const BillingRequest request{kYear, QDate(kYear, 10, 1), {{DueUnit::Euro, "4.97"},
                                                                  {DueUnit::Usd, "4.41"},
                                                                  {DueUnit::Percent, "30"}}};
        auto plan = PlanBilling(folder.db(), request);
        if (!plan)
            qFatal("%s", qPrintable(plan.error().text()));
        planning += t.nsecsElapsed() / 1e9;
        const std::clock_t cpu = std::clock();
        const OperationResult r = RunBilling(folder.db(), *plan);
        runCpu += double(std::clock() - cpu) / CLOCKS_PER_SEC;
        if (!r.done())
            qFatal("%s", qPrintable(r.error));
        billing += t.nsecsElapsed() / 1e9;
        billed += r.id;
    }
    const double n = double(state.iterations());
    state.counters["singles_s"] = singles / n;
    state.counters["billing_s"] = billing / n;
    state.counters["preview_s"] = planning / n;
    state.counters["run_cpu_s"] = runCpu / n;
    state.counters["billed"] = double(billed) / n;
    state.counters["ratio"] = billing / singles;
}
BENCHMARK(BM_BillingAgainstSingleAdds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
