// Crash safety of every change, shown the hard way: each operation of tolvan-cli is killed at
// its 1st, 2nd, ... write of the engine (TOLVAN_TEST_KILL_AT_WRITE) until it runs through.
// After each kill the folder is opened as the next program would open it, and it must hold
// either the whole change or none of it, with areas that add up and a log row per change.

#include "platform/dbase/database.h"
#include "platform/dbase/table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <iostream>

using namespace tolvan;
using dbase::Database;

namespace {

struct CliRun {
    bool killed = false;
    int code = -1;
    QString out, err;
};

// `failSync` > 0: that fdatasync of the run fails with EIO (the preloaded fail_fdatasync).
CliRun runCli(const QString& home, const QStringList& args, int killAt = 0, int failSync = 0) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOLVAN_HOME", home);
    env.insert("TOLVAN_CONFIG_HOME", home + "/cfg");
    env.remove("TOLVAN_TEST_KILL_AT_WRITE");
    if (failSync > 0) {
        env.insert("LD_PRELOAD", QStringLiteral(FAIL_FDATASYNC));
        env.insert("TOLVAN_TEST_FAIL_FDATASYNC", QString::number(failSync));
    }
    // Large changes reach the table files in several steps before their commit.
    env.insert("TOLVAN_TEST_SPILL_BYTES", QString::number(4 << 20));
    if (killAt > 0)
        env.insert("TOLVAN_TEST_KILL_AT_WRITE", QString::number(killAt));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TOLVAN_CLI), args);
    p.waitForFinished(120000);
    CliRun r;
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

void copyTree(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

// What a table holds, as text, for "wholly there or wholly absent". The log's times differ
// between runs, so the log is compared by its actions.
QString contents(Database& db, const QString& sql) {
    auto r = db.query(sql);
    if (!r)
        return QStringLiteral("ERROR ") + r.error().text();
    QString text;
    for (int i = 0; i < r->rowCount(); ++i) {
        for (const QVariant& v : r->row(i))
            text += v.toString() + QLatin1Char('|');
        text += QLatin1Char('\n');
    }
    return text;
}

struct State {
    QString contracts, parcels, log;
    bool operator==(const State&) const = default;
};

State readState(const QString& home) {
    auto db = Database::open(home + "/Data");
    if (!db)
        return {QStringLiteral("OPEN ") + db.error().text(), {}, {}};
    return {contents(**db, "SELECT * FROM Contract ORDER BY rowid"),
            contents(**db, "SELECT * FROM Parcele ORDER BY rowid"),
            contents(**db, "SELECT IDLOG, ACTIUNE FROM Log ORDER BY rowid")};
}

// Every table opens, no journal is left hot, each contract's area is the sum of its parcels,
// ids are distinct.
void expectSound(const QString& home, const std::string& where) {
    auto db = Database::open(home + "/Data");
    ASSERT_TRUE(db) << where << ": " << db.error().text().toStdString();
    for (const QString& t : (*db)->tables())
        ASSERT_TRUE((*db)->query("SELECT COUNT(*) FROM " + t)) << where << " " << t.toStdString();
    EXPECT_EQ(QFileInfo(home + "/Data/Tolvan.jnl").size(), 0) << where;
    auto bad = (*db)->query(
        "SELECT c.IDCON, c.SUPRAFT, (SELECT SUM(p.SUPRAF) FROM Parcele p WHERE p.IDCON = c.IDCON) "
        "FROM Contract c");
    ASSERT_TRUE(bad);
    for (int i = 0; i < bad->rowCount(); ++i) {
        const double stored = bad->value(i, 1).toDouble();
        const double sum = bad->value(i, 2).toDouble();
        EXPECT_LT(std::fabs(stored - sum), 1e-6)
            << where << ": contract " << bad->value(i, 0).toLongLong() << " area " << stored
            << " parcels " << sum;
    }
    // The key index files agree with the records: lookups and the largest id through them
    // ("X = ?") answer what a scan ("+X = ?") answers.
    for (const auto& [table, column] : {std::pair{"Contract", "IDCON"}, std::pair{"Parcele", "IDPARC"},
                                        std::pair{"Parcele", "IDCON"}, std::pair{"Log", "IDLOG"}}) {
        const QString sql = QStringLiteral("SELECT (SELECT MAX(%2) FROM %1) IS (SELECT MAX(+%2) FROM %1), "
                                           "(SELECT COUNT(*) FROM %1 a WHERE (SELECT COUNT(*) FROM %1 b "
                                           "WHERE b.%2 = a.%2) <> (SELECT COUNT(*) FROM %1 b WHERE +b.%2 = a.%2))")
                                .arg(QLatin1String(table), QLatin1String(column));
        auto agree = (*db)->query(sql);
        ASSERT_TRUE(agree) << agree.error().text().toStdString();
        EXPECT_EQ(agree->value(0, 0).toInt(), 1) << where << ": largest " << table << "." << column;
        EXPECT_EQ(agree->value(0, 1).toInt(), 0) << where << ": lookups of " << table << "." << column;
    }
    for (const char* sql : {"SELECT IDCON FROM Contract GROUP BY IDCON HAVING COUNT(*) > 1",
                            "SELECT IDPARC FROM Parcele GROUP BY IDPARC HAVING COUNT(*) > 1",
                            "SELECT IDLOG FROM Log GROUP BY IDLOG HAVING COUNT(*) > 1"}) {
        auto dup = (*db)->query(sql);
        ASSERT_TRUE(dup);
        EXPECT_EQ(dup->rowCount(), 0) << where << ": " << sql;
    }
}

class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        base = m_dir.path() + "/base";
        work = m_dir.path() + "/work";
        QDir().mkpath(base);
        ASSERT_EQ(runCli(base, {"data", "init"}).code, 0);
        auto add = [&](const QStringList& args) {
            const CliRun r = runCli(base, args);
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
        };
        add({"contract", "add", "NRCON=1", "DATACON=01.03.2015", "EXPIRA=01.03.2035",
             "NUME1=POPESCU ION", "CNP1=1800101221144", "NUME2=AGRO SRL", "JUD2=ALBA", "VALOARE=100"});
        add({"contract", "add", "NRCON=2", "TIPCON=ARENDA", "DATACON=01.03.2016", "EXPIRA=01.03.2036",
             "NUME1=IONESCU ANA", "CNP1=1800101221144", "NUME2=AGRO SRL", "JUD2=ALBA", "VALOARE=50", "--yes"});
        add({"parcel", "add", "1", "SUPRAF=1.5", "PARCNR=7", "TARLANR=3"});
        add({"parcel", "add", "1", "SUPRAF=0.25", "PARCNR=8", "TARLANR=3"});
        add({"parcel", "add", "2", "SUPRAF=2", "PARCNR=9", "TARLANR=4"});
    }

    // Kills `args` at every write in turn; after each kill the folder must be sound and in the
    // before or the after state. Returns how many kills were placed.
    int killAtEveryWrite(const QStringList& args, const std::function<void()>& prepare = {}) {
        copyTree(base, work);
        if (prepare)
            prepare();
        const State before = readState(work);
        const CliRun whole = runCli(work, args);
        EXPECT_EQ(whole.code, 0) << args.join(' ').toStdString() << ": " << whole.err.toStdString();
        const State after = readState(work);
        EXPECT_NE(before, after) << "the operation changed nothing";
        int kills = 0;
        for (int n = 1; n < 400; ++n) {
            copyTree(base, work);
            if (prepare)
                prepare();
            const CliRun r = runCli(work, args, n);
            if (!r.killed) {
                EXPECT_EQ(r.code, 0) << r.err.toStdString();
                break;
            }
            ++kills;
            const std::string where = args.join(' ').toStdString() + " killed at write " + std::to_string(n);
            expectSound(work, where);
            const State now = readState(work);
            EXPECT_TRUE(now == before || now == after) << where << "\nnow:\n"
                << now.contracts.toStdString() << now.parcels.toStdString() << now.log.toStdString();
            if (::testing::Test::HasFailure())
                break;
        }
        return kills;
    }

    QTemporaryDir m_dir;
    QString base, work;
};

TEST_F(CrashSafety, EveryRegisterOperationIsWhollyThereOrWhollyAbsent) {
    const QList<QStringList> operations = {
        {"contract", "add", "NRCON=3", "TIPCON=ARENDA", "DATACON=01.03.2017", "EXPIRA=01.03.2037",
         "NUME1=VASILE DAN", "CNP1=1800101221144", "NUME2=AGRO SRL", "JUD2=ALBA", "VALOARE=70", "--yes"},
        {"contract", "change", "1", "OBS=nota", "VALOARE=120", "--yes"},
        {"contract", "delete", "1", "--yes"},
        {"contract", "duplicate", "1", "--yes"},
        {"parcel", "add", "2", "SUPRAF=0.75", "PARCNR=10", "TARLANR=5"},
        {"parcel", "change", "1", "SUPRAF=3.5", "SUPU=3.5"},
        {"parcel", "delete", "2", "--yes"},
    };
    for (const QStringList& op : operations) {
        const int kills = killAtEveryWrite(op);
        EXPECT_GE(kills, 3) << op.join(' ').toStdString() << ": too few writes to be a real test";
        if (HasFailure())
            return;
    }
}

// A disk that fails a flush: each fdatasync of an operation fails in turn. What the exit status
// says must be what the tables hold: 0 with the change stored, 1 with nothing of it, never
// "anulata" for a change that stayed (a retry would duplicate it).
TEST_F(CrashSafety, AFailedFlushReportsWhatIsStored) {
    const QList<QStringList> operations = {
        {"parcel", "add", "2", "SUPRAF=0.75", "PARCNR=10", "TARLANR=5"},
        {"contract", "change", "1", "OBS=nota", "VALOARE=120", "--yes"},
        {"contract", "delete", "1", "--yes"},
    };
    for (const QStringList& op : operations) {
        const std::string name = op.join(' ').toStdString();
        copyTree(base, work);
        const State before = readState(work);
        ASSERT_EQ(runCli(work, op).code, 0) << name;
        const State after = readState(work);
        int failed = 0;
        for (int n = 1; n < 100; ++n) {
            copyTree(base, work);
            const CliRun r = runCli(work, op, 0, n);
            const std::string where = name + ", fdatasync " + std::to_string(n) + " failed";
            if (!r.err.contains(QLatin1String("[fail_fdatasync]"))) {
                EXPECT_EQ(r.code, 0) << where << ": " << r.err.toStdString();
                break;
            }
            ++failed;
            ASSERT_FALSE(r.killed) << where;
            expectSound(work, where);
            const State now = readState(work);
            if (r.code == 0) {
                EXPECT_EQ(now, after) << where << ": success reported, the change is not stored";
            } else {
                EXPECT_EQ(now, before) << where << ": failure reported, yet the change is stored\n"
                                       << r.err.toStdString();
                EXPECT_FALSE(r.err.isEmpty()) << where;
            }
            if (HasFailure())
                return;
        }
        EXPECT_GE(failed, 3) << name << ": too few flushes to be a real test";
    }
}

TEST_F(CrashSafety, PackIsWhollyThereOrWhollyAbsent) {
    ASSERT_EQ(runCli(base, {"contract", "delete", "2", "--yes"}).code, 0);
    // Pack keeps live rows only, so compare the live rows: the same before and after.
    copyTree(base, work);
    const State live = readState(work);
    for (int n = 1; n < 50; ++n) {
        copyTree(base, work);
        const CliRun r = runCli(work, {"data", "pack", "Contract", "Parcele"}, n);
        expectSound(work, "pack killed at write " + std::to_string(n));
        EXPECT_EQ(readState(work).parcels, live.parcels);
        if (!r.killed)
            break;
    }
}

TEST_F(CrashSafety, DataInitOnAnEmptyFolderCanBeKilledAnywhere) {
    for (int n = 1; n < 60; ++n) {
        const QString home = m_dir.path() + "/init" + QString::number(n);
        QDir().mkpath(home);
        const CliRun r = runCli(home, {"data", "init"}, n);
        const CliRun again = runCli(home, {"data", "init"});
        ASSERT_EQ(again.code, 0) << "after a kill at write " << n << ": " << again.err.toStdString();
        expectSound(home, "data init killed at write " + std::to_string(n));
        for (const char* t : {"Contract", "Parcele", "Plati2", "Log"})
            EXPECT_TRUE(QFileInfo::exists(home + "/Data/" + t + ".dbf")) << t;
        if (!r.killed)
            break;
    }
}

// An UPDATE of every row of a 20,000-row table: large enough that it reaches the file before
// its commit. Killed anywhere, every row has the old value or every row the new one.
constexpr int kRows = 20000;

void addContracts(const QString& home, int rows) {
    auto db = Database::open(home + "/Data");
    ASSERT_TRUE(db);
    ASSERT_TRUE((*db)->exec("BEGIN"));
    for (int i = 0; i < rows; ++i)
        ASSERT_TRUE((*db)->exec("INSERT INTO Contract (IDCON, NRCON, NUME1, OBS) VALUES (?, ?, ?, ?)",
                                {qint64(100 + i), qint64(i), QStringLiteral("NUME %1").arg(i),
                                 QStringLiteral("vechi")}));
    ASSERT_TRUE((*db)->exec("COMMIT"));
}

// Rows with the new value, and all rows.
std::pair<qint64, qint64> updatedRows(Database& db) {
    auto r = db.query("SELECT SUM(OBS = 'nou'), COUNT(*) FROM Contract");
    if (!r) {
        ADD_FAILURE() << r.error().text().toStdString();
        return {-1, -1};
    }
    return {r->value(0, 0).toLongLong(), r->value(0, 1).toLongLong()};
}

const QStringList kUpdate = {"sql", "--write", "UPDATE Contract SET OBS = 'nou'"};

TEST_F(CrashSafety, TwentyThousandRowUpdateIsAllOrNothing) {
    addContracts(base, kRows);
    for (int n = 1; n < 100; ++n) {
        copyTree(base, work);
        const CliRun r = runCli(work, kUpdate, n);
        auto db = Database::open(work + "/Data");
        ASSERT_TRUE(db);
        const auto [fresh, all] = updatedRows(**db);
        EXPECT_TRUE(fresh == 0 || fresh == all) << "killed at write " << n << ": " << fresh << " rows updated";
        EXPECT_EQ(all, kRows + 2);
        if (!r.killed) {
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_EQ(fresh, kRows + 2);
            break;
        }
        if (HasFailure())
            return;
    }
}

// Another process reading while the UPDATE runs sees every row old or every row new.
TEST_F(CrashSafety, AReaderDuringTheUpdateSeesOnlyBeforeOrAfter) {
    addContracts(base, kRows);
    copyTree(base, work);
    auto db = Database::open(work + "/Data");
    ASSERT_TRUE(db);
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOLVAN_HOME", work);
    env.insert("TOLVAN_CONFIG_HOME", work + "/cfg");
    env.insert("TOLVAN_TEST_SPILL_BYTES", QString::number(1 << 20));  // unfinished for longer
    writer.setProcessEnvironment(env);
    writer.start(QStringLiteral(TOLVAN_CLI), kUpdate);
    ASSERT_TRUE(writer.waitForStarted());
    int reads = 0;
    while (!writer.waitForFinished(1)) {
        const auto [fresh, all] = updatedRows(**db);
        ASSERT_TRUE(fresh == 0 || fresh == all) << "read " << reads << " saw " << fresh << " of " << all;
        ++reads;
    }
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    const auto [fresh, all] = updatedRows(**db);
    EXPECT_EQ(fresh, all);
    std::cout << reads << " reads during the update\n";
}

}  // namespace
