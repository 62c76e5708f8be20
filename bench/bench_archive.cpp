// Backup archives of a 20,000-contract data folder (Contract 20,000 rows, Parcele 100,000,
// Plati2 40,000, Log 20,000 in the register's layouts) against gzip -9, pigz -9 on every core
// and gunzip on the same bytes, in the same run. Wall time: the archive is written on every core.
//   bench_archive --benchmark_counters_tabular=true

#include "admin/core/archive.h"
#include "admin/core/backup.h"
#include "datastore/core/tables.h"
#include "platform/dbase/table.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <thread>

using namespace tolvan;

namespace {

// Returns a value for one cell, fixed by field type, row and column, so every run builds the same
// bytes. Dates step from 2003-01-01 by (row * 7 + column) % 6000 days: row 2, column 3 gives 17
// days, 2003-01-18. Numeric fields with decimals get multiples of 0.25 below 100; the others get
// integers below 100,000.
QVariant valueFor(const dbase::Field& f, int row, int column) {
    switch (f.type) {
    case 'D':
        return QDate(2003, 1, 1).addDays((row * 7 + column) % 6000);
    case 'N':
        if (f.decimals > 0)
            return 0.25 * ((row * 31 + column) % 400);
        return qint64((row * 13 + column * 101) % 100000);
    default:
        break;
    }
    // Any other field type lands here: fields narrower than 12 get a number string below 1000,
    // wider ones get words.
    if (f.width < 12)
        return QString::number((row * 17 + column) % 1000);
    static const QStringList words = {"POPESCU", "IONESCU", "ŞTEFAN", "TARLA", "ARABIL", "STR.",
                                      "PRINCIPALĂ", "NR.", "TIMIŞ", "ARENDAŞ", "VECIN", "LOT"};
    QString text;
    // Words are added until the text reaches half the width, capped at 40, so a 40-wide field
    // stops once it holds 20 characters. The w * 5 step is coprime with the 12 words, so
    // consecutive words always differ.
    for (int w = 0; text.size() < qMin(f.width, 40) / 2; ++w)
        text += words[(row * 7 + column * 3 + w * 5) % words.size()] + QLatin1Char(' ');
    // The row suffix repeats every 997 rows, so rows vary without all being unique.
    return text + QString::number(row % 997);
}

// Built once per process: a temporary data folder with every table file written, plus the list and
// total size of the files the compressors are given.
struct Fixture {
    // Removed with its contents when the static fixture is destroyed at exit.
    QTemporaryDir dir;
    QString data;
    // Paths from archive::ListedFiles for the data folder. gzip and pigz get exactly these, so
    // their input is the set the archive lists.
    QStringList files;
    // Sum of those files' sizes, reported as bytes processed per iteration.
    qint64 bytes = 0;

    Fixture() {
        // Resets the global state so that initialiseFolders sets dataFolder under this temporary
        // directory.
        appState() = AppState();
        QString error;
        initialiseFolders(dir.path() + "/prog", &error);
        data = appState().dataFolder;
        // Row counts per table. counts.value returns 0 for any layout not listed, so those tables
        // are created with no rows.
        const QMap<QString, int> counts = {
            {"Contract", 20000}, {"Parcele", 100000}, {"Plati2", 40000}, {"Log", 20000}};
        // Each layout is created, reopened and filled with one append of all its rows.
        for (const TableLayout& layout : tableLayouts()) {
            const QString path = data + "/" + layout.name + ".dbf";
            (void)dbase::Table::create(path, layout.fields);
            auto table = dbase::Table::open(path);
            QList<dbase::Table::Row> rows;
            for (int r = 0; r < counts.value(layout.name); ++r) {
                dbase::Table::Row row;
                for (int c = 0; c < layout.fields.size(); ++c)
                    row.append(valueFor(layout.fields[c], r, c));
                rows.append(row);
            }
            (void)(*table)->append(rows);
        }
        QFile set(data + "/Tolvan.set");
        set.open(QIODevice::WriteOnly);
        set.write("[INDEX]\r\nIDCON=20001\r\nIDPARC=100001\r\n");
        set.close();
        // Taken after every table and Tolvan.set are written, so bytes covers their final sizes.
        files = archive::ListedFiles(data);
        for (const QString& f : files)
            bytes += QFileInfo(f).size();
    }
};

// Function-local static: built on the first benchmark's first call, outside its timed loop, and
// shared by every benchmark, so later benchmarks see files that earlier ones wrote.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// CPU seconds (user + system) of this process's threads, or of its waited-for children.
double cpuSeconds(int who) {
    // who is RUSAGE_SELF for all threads of this process, or RUSAGE_CHILDREN for children that
    // have ended and been waited for. Seconds and microseconds are summed separately: 1 s 400000
    // µs user plus 0 s 300000 µs system gives 1.7.
    rusage u {};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Sends the program's standard output to output, which is how gzip -c and pigz -c produce their
// file. It waits with no timeout and succeeds only on a normal exit with code 0, so a program that
// fails to start returns false.
bool run(const QString& program, const QStringList& args, const QString& output) {
    QProcess p;
    p.setStandardOutputFile(output);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_WriteArchive(benchmark::State& state) {
    Fixture& f = fixture();
    const QString target = f.dir.path() + "/copie.tlv";
    // Baseline taken before the loop. The counter is process CPU over all iterations, including
    // threads the archive starts, divided by the iteration count.
    const double cpu = cpuSeconds(RUSAGE_SELF);
    for (auto _ : state)
        if (!archive::WriteArchive(f.data, target))
            state.SkipWithError("WriteArchive failed");
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["cpu_s"] = (cpuSeconds(RUSAGE_SELF) - cpu) / double(state.iterations());
    // Size of the archive from the last iteration; every iteration writes to the same path.
    state.counters["archive_MB"] = double(QFileInfo(target).size()) / 1e6;
}

// The whole backup: the copy under the readers' lock, the detached index, the archive.
void BM_MakeArchive(benchmark::State& state) {
    Fixture& f = fixture();
    const QString target = f.dir.path() + "/copie2.tlv";
    for (auto _ : state)
        if (!backup::MakeArchive(f.data, target))
            state.SkipWithError("MakeArchive failed");
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

void BM_Gzip9(benchmark::State& state) {
    Fixture& f = fixture();
    const QString target = f.dir.path() + "/copie.gz";
    // Children's CPU: gzip runs as a child, and its time is counted once run has waited for it.
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (!run("gzip", QStringList{"-9", "-c"} + f.files, target))
            state.SkipWithError("gzip failed");
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["cpu_s"] = (cpuSeconds(RUSAGE_CHILDREN) - cpu) / double(state.iterations());
    state.counters["archive_MB"] = double(QFileInfo(target).size()) / 1e6;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The whole backup (or, `writeOnly`, the archive of the folder as it is) and pigz -9 on as many
// threads as the archive has, turn about in each iteration; `ratio` is our wall time over
// pigz's (below 1: faster).
void againstPigz(benchmark::State& state, bool writeOnly) {
    Fixture& f = fixture();
    const QString target = f.dir.path() + "/copie3.tlv";
    const QString gz = f.dir.path() + "/copie3.gz";
    // hardware_concurrency may return 0; max keeps pigz at one thread or more.
    const QString threads = QString::number(std::max(1u, std::thread::hardware_concurrency()));
    double ours = 0, peer = 0, oursCpu = 0, peerCpu = 0;
    for (auto _ : state) {
        // Per-iteration snapshots. The self figure also covers this process while it waits on
        // pigz; the children figure covers only pigz.
        const double c0 = cpuSeconds(RUSAGE_SELF), k0 = cpuSeconds(RUSAGE_CHILDREN);
        const double t0 = wallSeconds();
        // The archive runs first and pigz after it, never at the same time, so neither competes
        // with the other for cores.
        if (!(writeOnly ? archive::WriteArchive(f.data, target) : backup::MakeArchive(f.data, target)))
            state.SkipWithError("the archive failed");
        const double t1 = wallSeconds();
        if (!run("pigz", QStringList{"-9", "-p", threads, "-c"} + f.files, gz))
            state.SkipWithError("pigz failed");
        const double t2 = wallSeconds();
        ours += t1 - t0;
        peer += t2 - t1;
        oursCpu += cpuSeconds(RUSAGE_SELF) - c0;
        peerCpu += cpuSeconds(RUSAGE_CHILDREN) - k0;
    }
    state.counters["ours_cpu_s"] = oursCpu / double(state.iterations());
    state.counters["pigz_cpu_s"] = peerCpu / double(state.iterations());
    state.counters["ours_s"] = ours / double(state.iterations());
    state.counters["pigz_s"] = peer / double(state.iterations());
    // ratio is 0 when pigz's summed time is zero. For example, 1.2 s against 1.5 s gives 0.8.
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.counters["archive_MB"] = double(QFileInfo(target).size()) / 1e6;
    state.counters["pigz_MB"] = double(QFileInfo(gz).size()) / 1e6;
}

void BM_BackupAgainstPigz(benchmark::State& state) { againstPigz(state, false); }
void BM_WriteAgainstPigz(benchmark::State& state) { againstPigz(state, true); }

void BM_ExtractArchive(benchmark::State& state) {
    Fixture& f = fixture();
    const QString source = f.dir.path() + "/copie.tlv";
    // Reuses the archive BM_WriteArchive left behind, and writes one only when that benchmark did
    // not run, for example under a filter.
    if (!QFileInfo::exists(source))
        (void)archive::WriteArchive(f.data, source);
    const QString out = f.dir.path() + "/out";
    double cpu = 0;
    for (auto _ : state) {
        // Clearing the previous extraction is not timed, and each extraction starts in an empty
        // folder.
        state.PauseTiming();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        state.ResumeTiming();
        // CPU is measured around the extraction only, not around the untimed clearing.
        const double before = cpuSeconds(RUSAGE_SELF);
        if (!archive::ExtractArchive(source, out))
            state.SkipWithError("ExtractArchive failed");
        cpu += cpuSeconds(RUSAGE_SELF) - before;
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["cpu_s"] = cpu / double(state.iterations());
}

void BM_Gunzip(benchmark::State& state) {
    Fixture& f = fixture();
    const QString source = f.dir.path() + "/copie.gz";
    // Reuses BM_Gzip9's output, or makes it when that benchmark did not run.
    if (!QFileInfo::exists(source))
        run("gzip", QStringList{"-9", "-c"} + f.files, source);
    const QString out = f.dir.path() + "/gunzipped";
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        state.PauseTiming();
        // Removing the last output is kept out of the timed part.
        QFile::remove(out);
        state.ResumeTiming();
        if (!run("gunzip", {"-c", source}, out))
            state.SkipWithError("gunzip failed");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["cpu_s"] = (cpuSeconds(RUSAGE_CHILDREN) - cpu) / double(state.iterations());
}

}  // namespace

// Registration order is run order: BM_WriteArchive and BM_Gzip9 run before BM_ExtractArchive and
// BM_Gunzip, which read their files.
BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Gzip9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_MakeArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_BackupAgainstPigz)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteAgainstPigz)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Gunzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
