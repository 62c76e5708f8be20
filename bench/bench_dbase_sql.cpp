// The dbf module against native SQLite tables holding the same rows, in one process:
// a Contract table of 20,000 rows and a Parcele table of 100,000 rows in the register's layouts.
//   bench_dbase_sql --benchmark_counters_tabular=true

#include "platform/dbase/database.h"
#include "platform/dbase/table.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace tolvan::dbase;

namespace {

// Contract and parcel row counts. parcelRow spreads the parcels so each contract gets exactly
// kParcels / kContracts = 5.
constexpr int kContracts = 20000;
constexpr int kParcels = 100000;

// The 33 Contract columns. contractRow fills them by position, so its indexes must follow this
// order.
QList<Field> contractLayout() {
    auto C = Field::character;
    auto N = Field::numeric;
    auto D = Field::date;
    return {N("IDCON", 10, 0), C("TIPCON", 32), N("NRCON", 12, 0), C("NRCPER", 12), D("DATACON"),
            N("NRINREG", 12, 0), C("NRIPER", 12), D("DATAINREG"), D("EXPIRA"), C("NUME1", 40),
            C("CNP1", 13), C("ADRESA1", 80), C("LOC1", 24), C("JUD1", 24), C("MAMA", 24),
            C("TATA", 24), C("CISERIA", 4), C("CINR", 10), C("CIPOL", 32), C("ACTP", 240),
            C("TELEFON", 25), C("EMAIL", 60), C("NOTIFICARI", 200), C("NUME2", 250), C("CNP2", 13),
            C("ADRESA2", 80), C("LOC2", 24), C("JUD2", 24), N("SUPRAFT", 10, 4), N("VALOARE", 12, 4),
            C("OBS", 254), C("TIPPLATA", 10), C("FISIER", 160)};
}

// The 22 Parcele columns, filled by position in parcelRow.
QList<Field> parcelLayout() {
    auto C = Field::character;
    auto N = Field::numeric;
    return {N("IDCON", 10, 0), N("IDPARC", 10, 0), C("ACT", 32), C("TARLADEN", 32), C("TARLANR", 32),
            N("PARCNR", 10, 0), C("PARCDET", 20), N("APARCNR", 6, 0), C("ACULTNR", 4), N("BLOCF", 10, 0),
            C("NRCAD", 30), C("NRCADOLD", 30), C("CATEG", 40), C("CULTURA", 40), N("SUPRAF", 10, 4),
            N("SUPU", 10, 4), C("VECINN", 100), C("VECINE", 100), C("VECINS", 100), C("VECINV", 100),
            C("LOCALIT", 32), N("SIRUTA", 6, 0)};
}

Table::Row contractRow(int i) {
    Table::Row r;
    // Starts with one null value per column, and columns not set below stay null. The loop's own i
    // only counts columns; the row number used below is the parameter i.
    for (qsizetype i = 0; i < contractLayout().size(); ++i)
        r.append(QVariant());
    r[0] = qint64(i);
    r[1] = QStringLiteral("ARENDA");
    r[2] = qint64(1000 + i);
    r[4] = QDate(2003, 1, 1).addDays(i % 5000);
    r[9] = QStringLiteral("POPESCU ŞTEFAN %1").arg(i);
    // 13 characters: "1800101" plus i % 1,000,000 padded to six digits, so i = 42 gives
    // 1800101000042.
    r[10] = QStringLiteral("1800101%1").arg(i % 1000000, 6, 10, QLatin1Char('0'));
    r[11] = QStringLiteral("STR. PRINCIPALĂ NR. %1").arg(i % 300);
    r[12] = QStringLiteral("LOCALITATEA %1").arg(i % 50);
    r[13] = QStringLiteral("TIMIŞ");
    r[23] = QStringLiteral("SC AGRO ARENDAŞ SRL");
    // SUPRAFT runs from 1.5 to 10.5.
    r[28] = 1.5 + (i % 10);
    r[29] = 500.0;
    r[31] = QStringLiteral("KG/HA");
    return r;
}

Table::Row parcelRow(int i) {
    Table::Row r;
    for (qsizetype i = 0; i < parcelLayout().size(); ++i)
        r.append(QVariant());
    // IDCON cycles from 1 to 20,000: parcel 0 goes to contract 1 and parcel 20,000 goes to
    // contract 1 again, so the joins return 100,000 rows.
    r[0] = qint64(i % kContracts + 1);
    r[1] = qint64(i + 1);
    r[3] = QStringLiteral("TARLA %1").arg(i % 40);
    r[4] = QString::number(i % 90);
    r[5] = qint64(i % 500);
    r[12] = QStringLiteral("Teren arabil");
    // SUPRAF runs from 0.25 to 3.25 in steps of 0.5.
    r[14] = 0.25 + (i % 7) * 0.5;
    r[15] = 0.25;
    r[16] = QStringLiteral("VECIN NORD %1").arg(i % 100);
    r[20] = QStringLiteral("LOCALITATEA %1").arg(i % 50);
    r[21] = qint64(0);
    return r;
}

// Writes both dbf files, opens them through Database, then copies each into a temporary native
// table, so both sides hold the same rows.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

    Fixture() {
        const QString c = dir.filePath(QStringLiteral("Contract.dbf"));
        const QString p = dir.filePath(QStringLiteral("Parcele.dbf"));
        (void)Table::create(c, contractLayout());
        (void)Table::create(p, parcelLayout());
        {
            auto t = Table::open(c);
            QList<Table::Row> rows;
            for (int i = 1; i <= kContracts; ++i)
                rows.append(contractRow(i));
            (void)(*t)->append(rows);
        }
        {
            auto t = Table::open(p);
            QList<Table::Row> rows;
            for (int i = 0; i < kParcels; ++i)
                rows.append(parcelRow(i));
            (void)(*t)->append(rows);
        }
        // Tables in use are rarely seconds old; the module keeps what it read only from files
        // whose timestamps have settled.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        // Opening comes after the wait, so the module sees files whose timestamps have settled.
        db = std::move(*Database::open(dir.path()));
        (void)db->exec(QStringLiteral("CREATE TEMP TABLE nContract AS SELECT * FROM Contract"));
        (void)db->exec(QStringLiteral("CREATE TEMP TABLE nParcele AS SELECT * FROM Parcele"));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Steps through every row and reads every column by its type, as QueryResult does.
qint64 drain(const char* sql) {
    // Reads through the raw sqlite3 handle, so module tables and native tables are timed by the
    // same loop.
    sqlite3* db = fixture().db->handle();
    sqlite3_stmt* st = nullptr;
    // An SQL error returns -1, which then shows up as the rows counter.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return -1;
    qint64 rows = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            // NULL and blob columns are not read.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT: benchmark::DoNotOptimize(sqlite3_column_text(st, c)); break;
            default: break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// rows holds the last iteration's count; every iteration runs the same query.
void run(benchmark::State& state, const char* sql) {
    qint64 rows = 0;
    for (auto _ : state)
        rows = drain(sql);
    state.counters["rows"] = double(rows);
}

void BM_ScanParcele_Module(benchmark::State& s) { run(s, "SELECT * FROM Parcele"); }
void BM_ScanParcele_Native(benchmark::State& s) { run(s, "SELECT * FROM nParcele"); }
void BM_ScanContract_Module(benchmark::State& s) { run(s, "SELECT * FROM Contract"); }
void BM_ScanContract_Native(benchmark::State& s) { run(s, "SELECT * FROM nContract"); }
void BM_Join_Module(benchmark::State& s) {
    run(s, "SELECT C.IDCON, C.NUME1, C.DATACON, P.IDPARC, P.TARLADEN, P.SUPRAF "
           "FROM Parcele P JOIN Contract C ON P.IDCON = C.IDCON");
}
void BM_Join_Native(benchmark::State& s) {
    run(s, "SELECT C.IDCON, C.NUME1, C.DATACON, P.IDPARC, P.TARLADEN, P.SUPRAF "
           "FROM nParcele P JOIN nContract C ON P.IDCON = C.IDCON");
}
// Returns one row, but the sum and count still scan all 100,000 parcels.
void BM_SumParcele_Module(benchmark::State& s) { run(s, "SELECT sum(SUPRAF), count(*) FROM Parcele"); }
void BM_SumParcele_Native(benchmark::State& s) { run(s, "SELECT sum(SUPRAF), count(*) FROM nParcele"); }
// LEFT JOIN with GROUP BY yields one row per contract, 20,000 in all.
void BM_SumByContract_Module(benchmark::State& s) {
    run(s, "SELECT C.IDCON, sum(P.SUPRAF) FROM Contract C LEFT JOIN Parcele P ON P.IDCON = C.IDCON "
           "GROUP BY C.IDCON");
}
void BM_SumByContract_Native(benchmark::State& s) {
    run(s, "SELECT C.IDCON, sum(P.SUPRAF) FROM nContract C LEFT JOIN nParcele P ON P.IDCON = C.IDCON "
           "GROUP BY C.IDCON");
}

// Appending 10,000 Plati2-like rows by SQL, one transaction, into a fresh table each time.
void appendRows(benchmark::State& state, bool module, bool oneTransaction) {
    // Shared by all three append benchmarks, so the table names P0, P1, ... never repeat within
    // the process.
    static int serial = 0;
    Database& db = *fixture().db;
    // Six columns, matching the six placeholders and the native CREATE TEMP TABLE below.
    const QList<Field> layout = {Field::numeric("IDCON", 10), Field::numeric("IDPLATA", 10),
                                 Field::character("DOCJUS", 32), Field::date("DATAP"),
                                 Field::numeric("PLATA", 10, 2), Field::character("SCOP", 240)};
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("P%1").arg(serial++);
        // Creating the table is untimed. The module side goes through createTable, the native side
        // through SQL.
        if (module)
            (void)db.createTable(name, layout);
        else
            (void)db.exec(QStringLiteral("CREATE TEMP TABLE %1 (IDCON DECIMAL(10,0), IDPLATA "
                                         "DECIMAL(10,0), DOCJUS CHAR(32), DATAP DATE, PLATA "
                                         "DECIMAL(10,2), SCOP CHAR(240))").arg(name));
        state.ResumeTiming();
        // With oneTransaction, all 10,000 inserts share one BEGIN/COMMIT; without it, this code
        // opens no transaction around them.
        if (oneTransaction)
            (void)db.exec(QStringLiteral("BEGIN"));
        const QString sql = QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?)").arg(name);
        for (int i = 0; i < 10000; ++i)
            (void)db.exec(sql, {i % 2000, i, QStringLiteral("DISPOZITIE DE PLATA"), QDate(2024, 5, 1),
                                12.5 + i, QStringLiteral("Arenda anul 2024")});
        if (oneTransaction)
            (void)db.exec(QStringLiteral("COMMIT"));
    }
}

void BM_Append10k_Module_OneTransaction(benchmark::State& s) { appendRows(s, true, true); }
void BM_Append10k_Native_OneTransaction(benchmark::State& s) { appendRows(s, false, true); }
// Only the module side is measured committing each insert, and only for one iteration.
void BM_Append10k_Module_EachCommitted(benchmark::State& s) { appendRows(s, true, false); }

}  // namespace

// The read benchmarks let the library choose iteration counts; the appends run a fixed number
// because each iteration makes a new table.
BENCHMARK(BM_ScanContract_Module)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanContract_Native)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanParcele_Module)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanParcele_Native)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Join_Module)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Join_Native)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumParcele_Module)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumParcele_Native)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumByContract_Module)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumByContract_Native)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append10k_Module_OneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Append10k_Native_OneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Append10k_Module_EachCommitted)->Unit(benchmark::kMillisecond)->Iterations(1);

// The fixture, including its four-second wait, is built before any benchmark runs, whichever ones
// the filter selects.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fixture();  // built before timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
