// The payment reports and Declaration 112 over 20,000 leases with 5 Plati2 rows each (an
// amount due, two cash payments, a transfer and a payment in produce), made here; each
// report beside a plain SELECT of the same rows through the same engine.
//
//   bench_payment_reports [--benchmark_filter=...]

#include "contracts/core/records.h"
#include "datastore/core/tables.h"
#include "payments/core/d112.h"
#include "payments/core/payment_records.h"
#include "payments/core/report_schedule.h"
#include "payments/core/report_summary.h"
#include "platform/dbase/database.h"
#include "bench_folder.h"
#include "sample_payments.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tolvan;

namespace {

// The folder holds 20,000 Contract rows, 40,000 Parcele rows and 100,000 Plati2 rows.
constexpr int kContracts = 20000;
// The rent year of every sample payment, and the year each report below is asked for.
constexpr int kYear = 2026;

// The base constructor runs first, so db() is already open when fill() adds the rows.
class Folder : public bench::DataFolder {
public:
    Folder() { fill(db()); }

private:
    static void fill(dbase::Database& db) {
        static const char* family[] = {"POPESCU", "IONESCU", "POPA", "STAN", "MUNTEANU", "RADU"};
        static const char* given[] = {"ION", "MARIA", "ANA", "VASILE", "ELENA", "MIHAI", "DAN"};
        static const char* units[] = {"LEI", "KG/HA", "EURO", "PRET FIX"};
        // All inserts share one transaction. Commit failure at the end stops the program.
        dbase::Transaction tx(db);
        const QStringList ccols = contractColumns();
        const QString cins = bench::insertSql(QStringLiteral("Contract"), ccols);
        const QStringList pcols = paymentColumns();
        const QString pins = bench::insertSql(QStringLiteral("Plati2"), pcols);
        // Payment ids run on across contracts, so contract i owns ids 5(i-1)+1 to 5i.
        qint64 idplata = 1;
        for (int i = 1; i <= kContracts; ++i) {
            Contract c;
            c.idcon = i;
            c.tipcon = QStringLiteral("ARENDA");
            c.nrcon = i;
            // Days stay between 1 and 28, so every month gives a valid date. For i = 13 this is
            // 2018-02-14.
            c.datacon = QDate(2015 + i % 10, 1 + i % 12, 1 + i % 28);
            c.expira = c.datacon.addYears(10);
            // The first arg fills %1 and %2, then the second fills %3. For i = 13 the name is
            // "IONESCU DAN 13".
            c.nume1 = QStringLiteral("%1 %2 %3").arg(family[i % 6], given[i % 7]).arg(i);
            c.cnp1 = QStringLiteral("1800101%1").arg(i, 6, 10, QLatin1Char('0'));
            c.adresa1 = QStringLiteral("STR. MARE %1").arg(i % 200);
            c.loc1 = QStringLiteral("VADENI");
            c.jud1 = QStringLiteral("BRAILA");
            c.nume2 = i % 3 ? QStringLiteral("SC AGRO SRL") : QStringLiteral("SC CAMPIA SA");
            c.supraft = 1 + i % 7;
            c.valoare = 800;
            c.tipplata = QString::fromLatin1(units[i % 4]);
            bench::mustExec(db, cins, contractValues(c));
            // Two parcels per contract. IDPARC is 2i+k, so contract 1 gets 2 and 3, and contract 2
            // gets 4 and 5, with no repeats.
            for (int k = 0; k < 2; ++k) {
                if (auto s = db.exec(QStringLiteral("INSERT INTO Parcele (IDCON, IDPARC, SUPRAF, LOCALIT) "
                                                    "VALUES (?, ?, ?, ?)"),
                                     {i, 2 * i + k, 0.5 + k + i % 3, k ? "CHISCANI" : "VADENI"});
                    !s)
                    qFatal("%s", qPrintable(s.error().text()));
            }
            // The amount stays between 500 and 3499. For i = 1, k = 0 it is 537.
            for (int k = 0; k < 5; ++k) {
                const double amount = 500 + (i * 37 + k * 11) % 3000;
                bench::mustExec(db, pins,
                                paymentValues(bench::samplePayment(i, idplata++, kYear, k, amount)));
            }
        }
        if (auto s = tx.commit(); !s)
            qFatal("%s", qPrintable(s.error().text()));
    }
};

// Built on the first call and kept for the run. Every benchmark calls it before its timed loop, so
// filling the folder is not timed.
Folder& folder() {
    static Folder f;
    return f;
}

// The output file is removed before each report, so every iteration writes a new workbook. It is
// removed once more at the end, leaving nothing behind for the next benchmark.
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

// The baseline: every contract with its Plati2 rows read through the engine.
void PlainSelect(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        // One row per Plati2 row joined to its contract: 100,000 rows. Reading rowCount keeps the
        // query from being optimised away.
        auto r = f.db().query(QStringLiteral(
            "SELECT A.*, B.* FROM Contract A JOIN Plati2 B ON A.IDCON = B.IDCON"));
        if (!r)
            state.SkipWithError(qPrintable(r.error().text()));
        benchmark::DoNotOptimize(r->rowCount());
    }
}

void LeaseSchedule(benchmark::State& state) {
    // The selection is given only the year.
    PaymentSelection s{kYear};
    run(state, [&] { return LeaseScheduleReport(folder().db(), s, {}, folder().out()); });
}
void ProduceSchedule(benchmark::State& state) {
    run(state, [&] { return ProduceScheduleReport(folder().db(), kYear, kAnyEntry, folder().out()); });
}
void PaymentSummary(benchmark::State& state) {
    PaymentSelection s{kYear};
    run(state, [&] {
        return PaymentSummaryReport(folder().db(), s, QDate(kYear, 12, 31), folder().out());
    });
}
void PaymentList(benchmark::State& state) {
    run(state, [&] {
        // The list covers the whole of kYear, from 1 January to 31 December.
        return PaymentListReport(folder().db(), {kYear, 1, 1}, {kYear, 12, 31}, folder().out());
    });
}
void Declaration112(benchmark::State& state) {
    run(state, [&] {
        return Declaration112Report(folder().db(), {{kYear, 1, 1}, {kYear, 12, 31}}, {},
                                    folder().out());
    });
}

}  // namespace

// Each report is run three times, and the baseline is run the same number of times so the two can
// be compared.
BENCHMARK(PlainSelect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LeaseSchedule)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ProduceSchedule)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PaymentSummary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PaymentList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Declaration112)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
