// The contracts register over a large data folder: 20,000 contracts and 100,000 parcels,
// made here. Opening the register, one keystroke in the lessor box, moving to another
// contract, and the memory the open register holds.
//
//   bench_register [--benchmark_filter=...]

#include "contracts/core/contract_operations.h"
#include "contracts/core/records.h"
#include "contracts/core/register.h"
#include "contracts/windows/register_window.h"
#include "contracts/windows/registermodels.h"
#include "datastore/core/tables.h"
#include "platform/dbase/database.h"
#include "bench_folder.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tolvan;

namespace {

// TOLVAN_BENCH_CONTRACTS=100000 measures the large register.
const int kContracts = qEnvironmentVariableIntValue("TOLVAN_BENCH_CONTRACTS") > 0
                           ? qEnvironmentVariableIntValue("TOLVAN_BENCH_CONTRACTS")
                           : 20000;
constexpr int kParcelsPerContract = 5;

// Resident memory of the process in bytes.
double residentBytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
}

class Folder : public bench::DataFolder {
public:
    Folder() { fill(db()); }

private:
    static void fill(dbase::Database& db) {
        static const char* first[] = {"POPESCU", "IONESCU", "POPA", "STAN", "MUNTEANU", "DUMITRU",
                                      "CONSTANTIN", "GHEORGHE", "RADU", "MATEI", "SANDU", "LUPU"};
        static const char* given[] = {"ION", "MARIA", "ANA", "VASILE", "ELENA", "GHEORGHE",
                                      "NICOLAE", "IOANA", "MIHAI", "DAN"};
        const QDate today = QDate::currentDate();
        dbase::Transaction tx(db);
        const QStringList ccols = contractColumns();
        const QString cins = bench::insertSql(QStringLiteral("Contract"), ccols);
        const QStringList pcols = parcelColumns();
        const QString pins = bench::insertSql(QStringLiteral("Parcele"), pcols);
        qint64 idparc = 1;
        for (int i = 1; i <= kContracts; ++i) {
            Contract c;
            c.idcon = i;
            c.tipcon = i % 7 ? QStringLiteral("ARENDA") : QStringLiteral("COMODAT");
            c.nrcon = i;
            c.datacon = today.addDays(-(i % 3000));
            c.expira = c.datacon.addYears(i % 5 ? 10 : 2);
            c.datainreg = c.datacon;
            c.nrinreg = i;
            c.nume1 = QStringLiteral("%1 %2 %3").arg(first[i % 12], given[(i / 12) % 10]).arg(i);
            c.cnp1 = QStringLiteral("1%1").arg(800101000000LL + i);
            c.adresa1 = QStringLiteral("STR. PRINCIPALA NR. %1").arg(i % 300);
            c.loc1 = QStringLiteral("SACALAZ");
            c.jud1 = QStringLiteral("TIMIS");
            c.nume2 = i % 3 ? QStringLiteral("AGROVEST SRL") : QStringLiteral("CAMPIA SA");
            c.jud2 = QStringLiteral("TIMIS");
            c.valoare = 500 + i % 400;
            c.tipplata = QStringLiteral("KG/HA");
            c.supraft = 5.0;
            c.obs = QStringLiteral("Contract reinnoit");
            bench::mustExec(db, cins, contractValues(c));
            for (int k = 0; k < kParcelsPerContract; ++k) {
                Parcel p;
                p.idcon = i;
                p.idparc = idparc++;
                p.tarladen = QStringLiteral("LUNCA");
                p.tarlanr = QString::number(1 + i % 90);
                p.parcnr = k + 1;
                p.supraf = 1;
                p.supu = 1;
                p.categ = QStringLiteral("Teren arabil");
                p.act = QStringLiteral("TP %1").arg(i);
                bench::mustExec(db, pins, parcelValues(p));
            }
        }
        if (auto s = tx.commit(); !s)
            qFatal("%s", qPrintable(s.error().text()));
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

void BM_OpenRegister(benchmark::State& state) {
    folder();
    RegisterWindow w;
    int shown = 0;
    for (auto _ : state) {
        w.ShowRegister();
        shown = w.contracts().rowCount();  // closing empties the list: count it before
        benchmark::DoNotOptimize(shown);
        state.PauseTiming();
        w.close();
        state.ResumeTiming();
    }
    state.counters["contracts_shown"] = shown;
}

// The parts of an opening that are the core's and the engine's: a new session reading every
// contract, and the first parcels of one contract (the engine reads Parcele whole).
void BM_ReadContractsNewSession(benchmark::State& state) {
    folder();
    for (auto _ : state) {
        auto db = dbase::Database::open(appState().dataFolder);
        auto list = ReadContracts(**db);
        benchmark::DoNotOptimize(list->size());
    }
}

// A click on the lessor title: the Romanian order (SQLite sorts the rows, comparing through ICU)
// against the code points' order of the same column (the module sorts record numbers).
void BM_ReadContractsByName(benchmark::State& state) {
    folder();
    auto db = dbase::Database::open(appState().dataFolder);
    const QString order = state.range(0) ? ContractOrderFor(QStringLiteral("NUME1"))
                                         : QStringLiteral("ORDER BY NUME1");
    for (auto _ : state) {
        auto list = ReadContracts(**db, {}, order);
        benchmark::DoNotOptimize(list->size());
    }
    state.SetLabel(order.toStdString());
}

void BM_FirstParcelsNewSession(benchmark::State& state) {
    folder();
    for (auto _ : state) {
        auto db = dbase::Database::open(appState().dataFolder);
        auto list = ReadParcels(**db, kContracts / 2);
        benchmark::DoNotOptimize(list->size());
    }
}

void BM_FilterKeystroke(benchmark::State& state) {
    folder();
    RegisterWindow w;
    w.ShowRegister();
    QLineEdit* box = w.findChild<QComboBox*>(QStringLiteral("Nume1F"))->lineEdit();
    bool longer = false;
    for (auto _ : state) {
        // One key typed, then taken back: "POP" <-> "PO".
        box->setText(longer ? QStringLiteral("PO") : QStringLiteral("POP"));
        longer = !longer;
        benchmark::DoNotOptimize(w.contracts().rowCount());
    }
    state.counters["contracts_shown"] = w.contracts().rowCount();
}

void BM_SelectContract(benchmark::State& state) {
    folder();
    RegisterWindow w;
    w.ShowRegister();
    auto* grid = w.findChild<QTableView*>(QStringLiteral("SMDBGrid1"));
    const int rows = w.contracts().rowCount();
    int row = 0;
    for (auto _ : state) {
        row = (row + 7919) % rows;
        grid->setCurrentIndex(w.contracts().index(row, 0));
        benchmark::DoNotOptimize(w.parcels().rowCount());
    }
    state.counters["parcels_shown"] = w.parcels().rowCount();
}

void BM_RegisterMemory(benchmark::State& state) {
    folder();
    const double before = residentBytes();
    for (auto _ : state) {
        auto w = std::make_unique<RegisterWindow>();
        w->ShowRegister();
        // Every contract visited once more would not grow it: the parcels are per selection.
        state.counters["held_MB"] = (residentBytes() - before) / 1e6;
        state.counters["process_MB"] = residentBytes() / 1e6;
    }
}

// Bytes this process has read by read()/pread() so far (a mapping's pages are not counted).
double bytesRead() {
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toDouble();
    return 0;
}

// Answers Yes, as a clerk confirming a save does.
class AgreeingInteraction : public SilentInteraction {
public:
    int message(const QString&, const QString&, int, int) override { return ResultYes; }
};

// One save as the editor makes it in an open register: the new contract's form (remembered
// lessee looked up), the checks, the write (contract, log row, ids, key indexes, syncs).
void BM_AddContract(benchmark::State& state) {
    folder();
    auto db = dbase::Database::open(appState().dataFolder);
    const QDate today = QDate::currentDate();
    AgreeingInteraction agree;
    setInteraction(&agree);
    int n = 0;
    double read = 0;
    for (auto _ : state) {
        const double before = bytesRead();
        auto form = NewContractForm(**db, today);
        form->nrCon = QString::number(900000 + ++n);
        form->nume1 = QStringLiteral("IONESCU MARIA");
        form->cnp1 = QStringLiteral("1800101221144");
        form->nume2 = QStringLiteral("AGROVEST SRL");
        form->tipCon = QStringLiteral("ARENDA");
        form->jud2 = QStringLiteral("ALBA");
        form->dataCon = QDate(2016, 3, 1);
        form->expira = QDate(2036, 3, 1);
        const ContractValidation v = ValidateContract(**db, -1, *form, today);
        if (v.check.outcome != CheckResult::Accepted)
            state.SkipWithError(qPrintable(v.check.message));
        if (const OperationResult r = AddContract(**db, v.record); r.outcome != OperationResult::Done)
            state.SkipWithError(qPrintable(r.error));
        read += bytesRead() - before;
    }
    setInteraction(nullptr);
    state.counters["bytes_read"] = benchmark::Counter(read, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_OpenRegister)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadContractsNewSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadContractsByName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstParcelsNewSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_SelectContract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_RegisterMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AddContract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
