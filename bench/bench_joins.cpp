// The Contract-Plati2 joins of the payment reports and of the rent-year work, written with either
// table first, over the dbf module and over native SQLite tables holding the same rows, in one
// process. Each benchmark runs the module's statement and the native one turn about and reports
// both CPU times and their ratio (`ratio`, module / native), so a loaded machine cancels out.
//   bench_joins --benchmark_counters_tabular=true
//   TOLVAN_BENCH_LARGE=1 bench_joins ...   also at 100,000 leases (500,000 payments)
//   TOLVAN_BENCH_ITERATIONS=1 ...          timed runs per benchmark (3)
// Leases: Contract rows; five payments each (Plati2), one per rent year 2020-2024, written year
// after year as a register grows, so one contract's payments lie far apart in the file.

#include "datastore/core/tables.h"
#include "platform/dbase/database.h"
#include "platform/dbase/table.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>

using namespace tolvan;
using namespace tolvan::dbase;

namespace {

constexpr int kYears = 5;

Table::Row blankRow(const QList<Field>& fields) {
    Table::Row r;
    for (qsizetype i = 0; i < fields.size(); ++i)
        r.append(QVariant());
    return r;
}

int column(const QList<Field>& fields, const char* name) {
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].name == QLatin1String(name))
            return int(i);
    qFatal("no column %s", name);
}

struct Fixture {
    int leases = 0;
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

    explicit Fixture(int n) : leases(n) {
        const QList<Field> cf = tableLayout(QStringLiteral("Contract"))->fields;
        const QList<Field> pf = tableLayout(QStringLiteral("Plati2"))->fields;
        const QString c = dir.filePath(QStringLiteral("Contract.dbf"));
        const QString p = dir.filePath(QStringLiteral("Plati2.dbf"));
        if (!Table::create(c, cf) || !Table::create(p, pf))
            qFatal("create");
        {
            auto t = Table::open(c);
            QList<Table::Row> rows;
            for (int i = 1; i <= n; ++i) {
                Table::Row r = blankRow(cf);
                r[column(cf, "IDCON")] = qint64(i);
                r[column(cf, "TIPCON")] = i % 10 == 0 ? QStringLiteral("CONCESIUNE") : QStringLiteral("ARENDA");
                r[column(cf, "NRCON")] = qint64(i);
                r[column(cf, "DATACON")] = QDate(2015, 1, 1).addDays(i % 1500);
                r[column(cf, "EXPIRA")] = QDate(2030, 1, 1).addDays(i % 700);
                r[column(cf, "NUME1")] = QStringLiteral("POPESCU ŞTEFAN %1").arg(i % (n / 2 + 1));
                r[column(cf, "CNP1")] = QStringLiteral("1800101%1").arg(i % (n / 2 + 1), 6, 10, QLatin1Char('0'));
                r[column(cf, "NUME2")] = QStringLiteral("SC AGRO ARENDAŞ %1 SRL").arg(i % 3);
                r[column(cf, "SUPRAFT")] = 1.5 + i % 10;
                rows.append(r);
            }
            if (!(*t)->append(rows))
                qFatal("append Contract");
        }
        {
            auto t = Table::open(p);
            QList<Table::Row> rows;
            const QStringList docs = {QStringLiteral("Dispozitie de plata"),
                                      QStringLiteral("Ordin de plata"), QStringLiteral("Borderou")};
            qint64 id = 0;
            for (int y = 0; y < kYears; ++y) {
                for (int i = 1; i <= n; ++i) {
                    Table::Row r = blankRow(pf);
                    const int kind = (i + y) % 3;
                    r[column(pf, "IDCON")] = qint64(i);
                    r[column(pf, "IDPLATA")] = ++id;
                    r[column(pf, "DOCJUS")] = docs[kind];
                    r[column(pf, "NRP")] = QString::number(id);
                    r[column(pf, "DATAP")] = QDate(2020 + y, 10, 1).addDays(i % 90);
                    r[column(pf, "ANAFERENT")] = qint64(2020 + y);
                    if (kind == 2) {
                        r[column(pf, "PRODUS")] = i % 2 ? QStringLiteral("GRAU") : QStringLiteral("PORUMB");
                        r[column(pf, "UM")] = QStringLiteral("KG");
                        r[column(pf, "BUC")] = 500.0 + i % 7;
                        r[column(pf, "PRETU")] = 1.1;
                    }
                    r[column(pf, "DEPLATA")] = 600.0 + i % 11;
                    r[column(pf, "PLATA")] = i % 4 == 0 ? 0.0 : 550.0 + i % 11;
                    rows.append(r);
                }
            }
            if (!(*t)->append(rows))
                qFatal("append Plati2");
        }
        auto opened = Database::open(dir.path());
        if (!opened)
            qFatal("%s", qPrintable(opened.error().text()));
        db = std::move(*opened);
        // The native peer: the same rows, the ids indexed as any SQLite schema would have them.
        for (const char* sql : {"CREATE TEMP TABLE nContract AS SELECT * FROM Contract",
                                "CREATE TEMP TABLE nPlati2 AS SELECT * FROM Plati2",
                                "CREATE INDEX temp.nContractId ON nContract (IDCON)",
                                "CREATE INDEX temp.nPlati2Id ON nPlati2 (IDCON)"})
            if (auto s = db->exec(QString::fromLatin1(sql)); !s)
                qFatal("%s", qPrintable(s.error().text()));
    }
};

// One folder per size, made at its first use and kept for the run.
Fixture& fixture(int leases) {
    static std::map<int, std::unique_ptr<Fixture>> folders;
    auto& f = folders[leases];
    if (!f)
        f = std::make_unique<Fixture>(leases);
    return *f;
}

double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Steps through every row reading every column; the row count.
qint64 drain(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    qint64 rows = 0;
    const int n = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++rows;
    }
    if (rc != SQLITE_DONE)
        qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return rows;
}

// `sql` names the tables as %1 (Contract) and %2 (Plati2).
void compare(benchmark::State& state, const QString& sql) {
    Fixture& f = fixture(int(state.range(0)));
    sqlite3* db = f.db->handle();
    const QString viaModule = sql.arg(QStringLiteral("Contract"), QStringLiteral("Plati2"));
    const QString native = sql.arg(QStringLiteral("nContract"), QStringLiteral("nPlati2"));
    // Once untimed each: the module's key indexes and SQLite's pages are warm, as in a session.
    const qint64 rows = drain(db, viaModule);
    if (drain(db, native) != rows)
        qFatal("the module and the native tables disagree: %s", qPrintable(sql));
    double module = 0, peer = 0;
    for (auto _ : state) {
        double t0 = threadCpu();
        drain(db, viaModule);
        double t1 = threadCpu();
        drain(db, native);
        double t2 = threadCpu();
        module += t1 - t0;
        peer += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["module_ms"] = module / n * 1e3;
    state.counters["native_ms"] = peer / n * 1e3;
    state.counters["ratio"] = peer > 0 ? module / peer : 0;
    state.counters["rows"] = double(rows);
}

// Each statement with Contract first and with Plati2 first.
const char* const kContractFirst = "FROM %1 A JOIN %2 B ON A.IDCON = B.IDCON ";
const char* const kPaymentsFirst = "FROM %2 B JOIN %1 A ON A.IDCON = B.IDCON ";

void joinBench(benchmark::State& s, const char* select, const char* rest, bool contractFirst) {
    compare(s, QLatin1String(select) + QLatin1Char(' ') +
                   QLatin1String(contractFirst ? kContractFirst : kPaymentsFirst) + QLatin1String(rest));
}

// The smallest join of the tax declaration: the lease payments of one rent year.
constexpr const char* kCountSelect = "SELECT count(*)";
constexpr const char* kCountRest = "WHERE A.TIPCON = 'ARENDA' AND B.ANAFERENT = 2024";
// The tax declaration's sums per lessor and year.
constexpr const char* kD112Select = "SELECT A.NUME1, A.CNP1, B.ANAFERENT, SUM(ROUND(B.PLATA * 100))";
constexpr const char* kD112Rest =
    "WHERE A.TIPCON = 'ARENDA' AND B.PLATA <> 0 AND B.DATAP BETWEEN '2024-01-01' AND '2024-12-31' "
    "AND B.ANAFERENT = 2024 GROUP BY A.NUME1, A.CNP1, B.ANAFERENT";
// The products paid in a rent year, per contract ("Borderou Plati pe produse").
constexpr const char* kProductsSelect =
    "SELECT A.NUME1, A.NRCON, A.NRCPER, A.DATACON, COALESCE(B.PRODUS, ''), B.BUC, B.PLATA";
constexpr const char* kProductsRest = "WHERE B.ANAFERENT = 2024 AND B.PLATA > 0";
// The payment summary's first sheet, grouped and ordered per lessor.
constexpr const char* kSummarySelect =
    "SELECT A.NUME1, A.NRCON, A.NRCPER, A.DATACON, A.CNP1, COALESCE(SUM(B.DEPLATA), 0), "
    "COALESCE(SUM(B.PLATA), 0)";
constexpr const char* kSummaryRest =
    "WHERE B.ANAFERENT = 2024 AND (B.DEPLATA > 0 OR B.PLATA > 0) "
    "GROUP BY A.NUME1, A.NRCON, A.NRCPER, A.DATACON, A.CNP1 "
    "ORDER BY A.NUME1 COLLATE RO, A.NRCON, A.NRCPER, A.DATACON, A.CNP1";
// What each lease still owes up to a rent year.
constexpr const char* kArrearsSelect =
    "SELECT A.IDCON, A.NUME1, SUM(B.DEPLATA) - SUM(COALESCE(B.PLATA, 0)) AS REST";
constexpr const char* kArrearsRest =
    "WHERE A.TIPCON = 'ARENDA' AND B.ANAFERENT <= 2024 GROUP BY A.IDCON, A.NUME1 HAVING REST > 0";

void BM_Count_ContractFirst(benchmark::State& s) { joinBench(s, kCountSelect, kCountRest, true); }
void BM_Count_PaymentsFirst(benchmark::State& s) { joinBench(s, kCountSelect, kCountRest, false); }
void BM_D112_ContractFirst(benchmark::State& s) { joinBench(s, kD112Select, kD112Rest, true); }
void BM_D112_PaymentsFirst(benchmark::State& s) { joinBench(s, kD112Select, kD112Rest, false); }
void BM_Products_ContractFirst(benchmark::State& s) { joinBench(s, kProductsSelect, kProductsRest, true); }
void BM_Products_PaymentsFirst(benchmark::State& s) { joinBench(s, kProductsSelect, kProductsRest, false); }
void BM_Summary_ContractFirst(benchmark::State& s) { joinBench(s, kSummarySelect, kSummaryRest, true); }
void BM_Summary_PaymentsFirst(benchmark::State& s) { joinBench(s, kSummarySelect, kSummaryRest, false); }
void BM_Arrears_ContractFirst(benchmark::State& s) { joinBench(s, kArrearsSelect, kArrearsRest, true); }
void BM_Arrears_PaymentsFirst(benchmark::State& s) { joinBench(s, kArrearsSelect, kArrearsRest, false); }
// The rent-year work: every lease with its payment of the year, if any (the order is fixed).
void BM_RentYear(benchmark::State& s) {
    compare(s, QStringLiteral("SELECT A.IDCON, A.NUME1, B.IDPLATA, B.PLATA FROM %1 A "
                              "LEFT JOIN %2 B ON B.IDCON = A.IDCON AND B.ANAFERENT = 2024 "
                              "WHERE A.TIPCON = 'ARENDA'"));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(5000)->Arg(20000);
    if (std::getenv("TOLVAN_BENCH_LARGE"))
        b->Arg(100000);
    const char* n = std::getenv("TOLVAN_BENCH_ITERATIONS");
    b->Unit(benchmark::kMillisecond)->Iterations(n ? std::atoi(n) : 3);
}

BENCHMARK(BM_Count_ContractFirst)->Apply(sizes);
BENCHMARK(BM_Count_PaymentsFirst)->Apply(sizes);
BENCHMARK(BM_D112_ContractFirst)->Apply(sizes);
BENCHMARK(BM_D112_PaymentsFirst)->Apply(sizes);
BENCHMARK(BM_Products_ContractFirst)->Apply(sizes);
BENCHMARK(BM_Products_PaymentsFirst)->Apply(sizes);
BENCHMARK(BM_Summary_ContractFirst)->Apply(sizes);
BENCHMARK(BM_Summary_PaymentsFirst)->Apply(sizes);
BENCHMARK(BM_Arrears_ContractFirst)->Apply(sizes);
BENCHMARK(BM_Arrears_PaymentsFirst)->Apply(sizes);
BENCHMARK(BM_RentYear)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
