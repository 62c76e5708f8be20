// Billing a year against the amounts due added one at a time: a register of 20,000 leases
// (TOLVAN_BENCH_CONTRACTS changes it), made here.
//
// BM_BillingAgainstSingleAdds, in this process: 50 amounts due added as `due add` adds them
// (the editor's proposal, the doubts, one transaction each) for this year, then the year
// before billed whole (preview and run); `ratio` is the billing's time over the 50 adds'.
// BM_CliBillingAgainstSingleAdds: the same through tolvan-cli, 50 `due add` calls against
// one `due run --yes`, each a process as a script starts it.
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
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <ctime>

using namespace tolvan;

namespace {

const int kContracts = qEnvironmentVariableIntValue("TOLVAN_BENCH_CONTRACTS") > 0
                           ? qEnvironmentVariableIntValue("TOLVAN_BENCH_CONTRACTS")
                           : 20000;
constexpr int kSingles = 50;
// Billed whole: the year before this one; added one at a time: this year.
const int kYear = QDate::currentDate().year() - 1;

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
            addOne(folder.db(), i, kYear + 1);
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

// tolvan-cli with `args` on the folder; its standard output, or a fatal error.
QString runCli(const QString& home, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVAN_HOME"), home);
    env.insert(QStringLiteral("TOLVAN_CONFIG_HOME"), home + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TOLVAN_CLI_PATH), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        qFatal("tolvan-cli %s: %s", qPrintable(args.join(' ')),
               p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void BM_CliBillingAgainstSingleAdds(benchmark::State& state) {
    double singles = 0, billing = 0;
    qint64 billed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::DataFolder folder;
        if (auto s = test::putGeneratedLeases(folder.db(), kContracts, kYear); !s)
            qFatal("%s", qPrintable(s.error().text()));
        const QString home = QFileInfo(folder.out()).path();
        state.ResumeTiming();

        QElapsedTimer t;
        t.start();
        const QString thisYear = QStringLiteral("YEAR=%1").arg(kYear + 1);
        for (int i = 1; i <= kSingles; ++i)
            runCli(home, {QStringLiteral("due"), QStringLiteral("add"), QString::number(i),
                          thisYear, QStringLiteral("--again"), QStringLiteral("--yes"),
                          QStringLiteral("UNIT=LEI")});
        singles += t.nsecsElapsed() / 1e9;

        t.restart();
        billed += runCli(home, {QStringLiteral("due"), QStringLiteral("run"),
                                QStringLiteral("YEAR=%1").arg(kYear), QStringLiteral("PRICE.EURO=4.97"),
                                QStringLiteral("PRICE.USD=4.41"), QStringLiteral("PRICE.PROCENT=30"),
                                QStringLiteral("--yes")})
                      .toLongLong();
        billing += t.nsecsElapsed() / 1e9;
    }
    const double n = double(state.iterations());
    state.counters["singles_s"] = singles / n;
    state.counters["billing_s"] = billing / n;
    state.counters["billed"] = double(billed) / n;
    state.counters["ratio"] = billing / singles;
}
BENCHMARK(BM_CliBillingAgainstSingleAdds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
