// tolvan-cli backup: save, list, verify, restore and the automatic backup; restores killed at
// random writes and at random moments, and restores onto a full disk, leave the old data or the
// new data, each opening, never a mix.

#include "admin/core/archive.h"
#include "admin/core/backup.h"
#include "cli/cli_runner.h"
#include "platform/dbase/database.h"
#include "startup/core/print_qt.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace tolvan;
using tolvan::test::runCli;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files an archive of the folder would hold, with their bytes.
QMap<QString, QByteArray> dataFiles(const QString& folder) {
    // Keyed by bare file name, so maps taken from two different folders compare equal when they
    // hold the same names with the same bytes; the ordered map makes the comparison independent of
    // the order the archive lists its files in.
    QMap<QString, QByteArray> files;
    for (const QString& path : archive::ListedFiles(folder))
        files.insert(QFileInfo(path).fileName(), readAll(path));
    return files;
}

// Copies only the files the archive would hold, flat into `to`; QFile::copy does not overwrite an
// existing file, so `to` is expected to be empty, which `reset` below ensures by removing the data
// folder first.
void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& path : archive::ListedFiles(from))
        QFile::copy(path, to + "/" + QFileInfo(path).fileName());
}

// `exitCode` stays -1 for a killed run, so a kill can never pass for a success or a refusal.
struct CliRun {
    int exitCode = -1;
    bool killed = false;
    QString err;
};

// tolvan-cli with extra environment; killed after `killAfterMs` when it is >= 0.
CliRun runCliWith(const QString& home, const QStringList& args, const QMap<QString, QString>& extra,
               int killAfterMs = -1, const QString& shell = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The CLI finds its program folder and configuration through these two variables; each test's
    // temporary folder is used so nothing outside it is touched.
    env.insert("TOLVAN_HOME", home);
    env.insert("TOLVAN_CONFIG_HOME", home + "/cfg");
    // Extra entries are inserted after the two above, so a caller can also override them.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    if (shell.isEmpty()) {
        process.start(QStringLiteral(TOLVAN_CLI), args);
    } else {
        // `shell` prepares limits, then the command replaces it.
        QString line = shell + QStringLiteral("; exec \"$0\"");
        for (int i = 0; i < args.size(); ++i)
            line += QStringLiteral(" \"$%1\"").arg(i + 1);
        process.start(QStringLiteral("/bin/bash"),
                      QStringList{"-c", line, QStringLiteral(TOLVAN_CLI)} + args);
    }
    // The kill delay is counted from the process start, not from the call.
    process.waitForStarted();
    if (killAfterMs >= 0) {
        // usleep takes microseconds, hence the factor of 1000; a delay of 0 kills right after the
        // start.
        QThread::usleep(ulong(killAfterMs) * 1000);
        process.kill();
    }
    // Waits at most 120 s; after a kill this also reaps the process so its exit status can be
    // read.
    process.waitForFinished(120000);
    CliRun r;
    // A SIGKILL gives QProcess::CrashExit, which is what marks a run as killed.
    r.killed = process.exitStatus() != QProcess::NormalExit;
    r.exitCode = r.killed ? -1 : process.exitCode();
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

// Each test gets a fresh temporary folder with a program folder `prog` whose data folder has been
// initialised by `data init`.
class BackupCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setHome(dir.path() + "/prog");
    }
    // Can be called again to move the program folder elsewhere, as the full-disk test does with a
    // small mounted file system.
    void setHome(const QString& h) {
        home = h;
        data = home + "/Data";
        const auto r = runCli(home, {"data", "init"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // Contracts and parcels, `seed` telling one register from another.
    void addRows(int contracts, int parcelsEach, int seed) {
        auto db = dbase::Database::open(data);
        ASSERT_TRUE(db);
        ASSERT_TRUE((*db)->exec("BEGIN"));
        for (int c = 1; c <= contracts; ++c) {
            const int id = seed * 100000 + c;
            ASSERT_TRUE((*db)->exec("INSERT INTO Contract (IDCON, NUME1, ADRESA1, SUPRAFT) VALUES (?, ?, ?, ?)",
                                    {id, QStringLiteral("ARENDATOR %1").arg(id),
                                     QStringLiteral("STR. GRADINII %1").arg(c * seed), c % 17 + 0.5}));
            for (int p = 0; p < parcelsEach; ++p)
                ASSERT_TRUE((*db)->exec("INSERT INTO Parcele (IDCON, IDPARC, TARLANR, SUPRAF) VALUES (?, ?, ?, ?)",
                                        {id, id * 10 + p, QStringLiteral("T%1").arg(p * seed), 0.25}));
        }
        ASSERT_TRUE((*db)->exec("COMMIT"));
    }
    // Every table opens and reads; the number of contracts.
    int contractsReadable() {
        auto db = dbase::Database::open(data);
        if (!db)
            return -1;
        // These counts are only read to prove each table opens; their values are not used.
        for (const char* table : {"Parcele", "Plati2", "Log"})
            if (!(*db)->query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)))
                return -1;
        auto r = (*db)->query("SELECT COUNT(*) FROM Contract");
        return r ? r->value(0, 0).toInt() : -1;
    }

    // QTemporaryDir removes itself and everything inside when the fixture is destroyed.
    QTemporaryDir dir;
    QString home;
    QString data;
};

TEST_F(BackupCliTest, SaveListVerifyRestore) {
    // 30 contracts with 3 parcels each, seed 1: the state the archive must bring back.
    addRows(30, 3, 1);
    const QString tlv = dir.path() + "/copie.tlv";
    // On success `save` prints only the path of the archive it wrote.
    auto r = runCli(home, {"backup", "save", tlv});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), tlv);
    // Taken right after the save, so it is exactly what a later restore must reproduce.
    const QMap<QString, QByteArray> saved = dataFiles(data);

    r = runCli(home, {"backup", "list", tlv});
    ASSERT_EQ(r.exitCode, 0);
    // `list` prints one "name<TAB>size" line per archived file, so both the count and each name
    // with its byte size are checked against the data folder.
    QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), saved.size());
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        EXPECT_TRUE(lines.contains(it.key() + '\t' + QString::number(it.value().size()))) << it.key().toStdString();
    r = runCli(home, {"backup", "verify", tlv});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("ok: %1 fisiere").arg(saved.size())));

    // Saving onto an existing archive asks first; into the data folder is refused.
    r = runCli(home, {"backup", "save", tlv});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Vreti sa inlocuiti salvarea copie.tlv?"));
    r = runCli(home, {"backup", "save", data + "/aici.tlv"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(data + "/aici.tlv"));

    // Five more contracts with seed 2 make the data differ from the archive, so a restore is
    // visible.
    addRows(5, 1, 2);
    const QMap<QString, QByteArray> changed = dataFiles(data);
    r = runCli(home, {"backup", "restore", tlv});
    EXPECT_EQ(r.exitCode, 1) << "without --yes the question is answered Nu";
    EXPECT_EQ(dataFiles(data), changed);
    // With `--yes` the data becomes the saved state again, 30 contracts rather than 35, and the
    // replaced data is kept in DataBAK beside the data folder.
    r = runCli(home, {"backup", "restore", tlv, "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(dataFiles(data), saved);
    EXPECT_EQ(contractsReadable(), 30);
    EXPECT_EQ(dataFiles(home + "/DataBAK"), changed);

    // A damaged archive: the first fault named, the data untouched.
    QFile::copy(tlv, dir.path() + "/rupt.tlv");
    QFile::resize(dir.path() + "/rupt.tlv", QFileInfo(tlv).size() - 10);
    r = runCli(home, {"backup", "verify", dir.path() + "/rupt.tlv"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("trunchiat")) << r.err.toStdString();
    // The failed restore leaves the data as the successful restore left it, which is `saved`.
    r = runCli(home, {"backup", "restore", dir.path() + "/rupt.tlv", "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Restaurare esuata!"));
    EXPECT_EQ(dataFiles(data), saved);
}

TEST_F(BackupCliTest, AutomaticBackupsAreNumberedBehindTheDate) {
    addRows(3, 1, 1);
    const QString folder = dir.path() + "/Salvari";
    // CALESALVARI names the folder automatic backups go into; "-" below turns them off, after
    // which `auto` exits 1.
    ASSERT_EQ(runCli(home, {"machine", "set", "CALESALVARI", folder}).exitCode, 0);
    const QString day = QDate::currentDate().toString("ddMMyyyy");
    // Each automatic backup of the same day gets the next number after the date, counting from 0,
    // so two runs give `_0` and `_1`.
    for (int n = 0; n < 2; ++n) {
        const auto r = runCli(home, {"backup", "auto"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), QStringLiteral("%1/%2_%3.tlv").arg(folder, day).arg(n));
        EXPECT_TRUE(archive::VerifyArchive(r.out.trimmed()));
    }
    ASSERT_EQ(runCli(home, {"machine", "set", "CALESALVARI", "-"}).exitCode, 0);
    EXPECT_EQ(runCli(home, {"backup", "auto"}).exitCode, 1);
}

// Restores stopped by SIGKILL: at a random write of the restore (the engine's fault point) and
// at a random moment; half of them on the two-rename path of file systems that cannot exchange
// folders. The next start (FinishInterruptedRestore) must find the old data or the new.
TEST_F(BackupCliTest, KilledRestoresLeaveTheOldDataOrTheNew) {
    // The archive holds 1500 contracts; 400 more are then added, so the old data has 1900
    // contracts and differs from the archive in every table file.
    addRows(1500, 4, 1);
    const QString tlv = dir.path() + "/nou.tlv";
    ASSERT_EQ(runCli(home, {"backup", "save", tlv}).exitCode, 0);
    const QMap<QString, QByteArray> fresh = dataFiles(data);
    addRows(400, 2, 2);
    const QMap<QString, QByteArray> old = dataFiles(data);
    const QString pristine = dir.path() + "/vechi";
    copyFolder(data, pristine);

    // Besides the data folder, removes the staging and previous folders an interrupted restore can
    // leave behind, so every trial starts from the same old data.
    auto reset = [&] {
        QDir(data).removeRecursively();
        QDir(backup::StagingFolder(data)).removeRecursively();
        QDir(backup::PreviousFolder(data)).removeRecursively();
        copyFolder(pristine, data);
    };
    // Runs the recovery the next start would run, then requires the folder to be exactly the old
    // or exactly the new file set and to open with the matching contract count.
    auto check = [&](const QString& trial) {
        SCOPED_TRACE(trial.toStdString());
        backup::FinishInterruptedRestore(data);
        const QMap<QString, QByteArray> now = dataFiles(data);
        const bool isOld = now == old;
        const bool isNew = now == fresh;
        EXPECT_TRUE(isOld || isNew) << "a mix of the two";
        EXPECT_EQ(contractsReadable(), isNew ? 1500 : 1900);
        return isNew;
    };
    const QStringList restore = {"backup", "restore", tlv, "--yes"};

    // How many writes a whole restore makes: the smallest kill point it survives.
    int low = 1, high = 4096;
    while (low < high) {
        reset();
        const int mid = (low + high) / 2;
        const CliRun r = runCliWith(home, restore, {{"TOLVAN_TEST_KILL_AT_WRITE", QString::number(mid)}});
        if (r.killed)
            low = mid + 1;
        else
            high = mid;
    }
    const int writes = low - 1;
    // More than 20 writes gives the random kill points below room to fall in different phases of
    // the restore.
    ASSERT_GT(writes, 20);

    // A full restore timed without any kill sets the range of the random kill moments.
    QElapsedTimer timer;
    reset();
    timer.start();
    ASSERT_EQ(runCliWith(home, restore, {}).exitCode, 0);
    const int wholeMs = int(timer.elapsed());

    // A fixed seed makes the kill points the same on every run of the test.
    QRandomGenerator random(20261216);
    int killedOld = 0, killedNew = 0;
    for (int trial = 0; trial < 20; ++trial) {
        reset();
        QMap<QString, QString> env;
        // Odd trials take the two-rename path; this gives five trials of each kind for write kills
        // and for timed kills.
        if (trial % 2)
            env.insert("TOLVAN_TEST_RENAME_FALLBACK", "1");
        CliRun r;
        QString name;
        if (trial < 10) {
            // `bounded(writes)` yields 0..writes-1, so the kill point is 1..writes, always a write
            // the restore reaches, hence the run must end killed.
            const int at = 1 + int(random.bounded(writes));
            env.insert("TOLVAN_TEST_KILL_AT_WRITE", QString::number(at));
            name = QStringLiteral("write %1 of %2").arg(at).arg(writes);
            r = runCliWith(home, restore, env);
            EXPECT_TRUE(r.killed) << name.toStdString();
        } else {
            // A moment between 0 and the measured time; the restore may finish first, so a kill is
            // not required here.
            const int after = int(random.bounded(wholeMs + 1));
            name = QStringLiteral("%1 ms of %2").arg(after).arg(wholeMs);
            r = runCliWith(home, restore, env, after);
        }
        if (trial % 2)
            name += " (two renames)";
        (check(name) ? killedNew : killedOld)++;
        // The next restore, after any kill, completes.
        if (trial % 5 == 4) {
            const CliRun again = runCliWith(home, restore, {});
            EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
            EXPECT_EQ(dataFiles(data), fresh);
        }
    }
    // At least one trial must end with the old data; both tallies are written to the test report.
    EXPECT_GT(killedOld, 0);
    RecordProperty("old", killedOld);
    RecordProperty("new", killedNew);
}

// A disk too small for the archive's content: the restore fails, the old data stays whole and
// nothing of the attempt is left.
TEST_F(BackupCliTest, RestoreOntoAFullDisk) {
    addRows(1500, 4, 1);
    const QString tlv = dir.path() + "/mare.tlv";
    ASSERT_EQ(runCli(home, {"backup", "save", tlv}).exitCode, 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
    // process; bash's default unit for `ulimit -f` is 1024 bytes, so files are limited to 512 KiB.
    const QString restoreLimit = QStringLiteral("trap '' XFSZ; ulimit -f 512");
    {   // a file-size limit: writes past it fail with EFBIG
        // Ten extra contracts make the data differ from the archive, so an unwanted partial
        // restore would show.
        addRows(10, 1, 2);
        const QMap<QString, QByteArray> before = dataFiles(data);
        const CliRun r = runCliWith(home, {"backup", "restore", tlv, "--yes"}, {}, -1, restoreLimit);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Restaurare esuata!"));
        EXPECT_EQ(dataFiles(data), before);
        // A failed restore must also remove its staging folder, not only keep the data.
        EXPECT_FALSE(QFileInfo::exists(backup::StagingFolder(data)));
    }

    // A small file system of its own (needs the right to mount; skipped without it).
    const QString disk = dir.path() + "/disc";
    QDir().mkpath(disk);
    // A 3 MiB tmpfs; mounting needs the right to mount, and without it the rest of the test is
    // skipped.
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=3m") != 0)
        GTEST_SKIP() << "no tmpfs: the file-size limit above stands for a full disk";
    // The guard detaches the mount on every exit from the test, including a failed assertion.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(disk)};
    // A new program folder is initialised inside the small file system while the archive stays
    // outside it, so only the restore's writes fill the disk.
    setHome(disk + "/prog");
    addRows(200, 2, 3);
    const QMap<QString, QByteArray> before = dataFiles(data);
    const auto r = runCli(home, {"backup", "restore", tlv, "--yes"});
    EXPECT_TRUE(r.err.contains("Restaurare esuata!")) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(dataFiles(data), before);
    EXPECT_FALSE(QFileInfo::exists(backup::StagingFolder(data)));
    EXPECT_EQ(contractsReadable(), 200);
}

}  // namespace
