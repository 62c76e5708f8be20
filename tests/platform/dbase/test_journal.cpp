// The rollback journal under failures placed exactly: a write that fails at any point of a
// two-table transaction leaves both tables as they were; a journal torn while being written is
// played back up to its last whole entry; a journal whose writer lives is left alone.

#include "platform/dbase/database.h"
#include "platform/dbase/journal.h"
#include "platform/dbase/table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

using namespace tolvan::dbase;

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        folder = m_dir.path();
        ASSERT_TRUE(Table::create(folder + "/A.dbf", {Field::numeric("ID", 6), Field::character("T", 20)}));
        ASSERT_TRUE(Table::create(folder + "/B.dbf", {Field::numeric("ID", 6), Field::numeric("SUM", 10, 2)}));
        auto db = Database::open(folder);
        ASSERT_TRUE(db);
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE((*db)->exec("INSERT INTO A VALUES (?, ?)", {i, QStringLiteral("a%1").arg(i)}));
            ASSERT_TRUE((*db)->exec("INSERT INTO B VALUES (?, ?)", {i, i * 1.5}));
        }
    }
    void TearDown() override { Journal::failWriteAfter(0); }

    // Appends to one table, changes rows of both and marks one deleted, as one transaction.
    Status change(Database& db) {
        Transaction tx(db);
        for (const char* sql : {"INSERT INTO A VALUES (4, 'a4')", "UPDATE A SET T = 'x' WHERE ID <= 2",
                                "UPDATE B SET SUM = SUM + 1", "DELETE FROM B WHERE ID = 3"})
            if (auto s = db.exec(sql); !s)
                return s;
        return tx.commit();
    }

    QTemporaryDir m_dir;
    QString folder;
};

TEST_F(JournalTest, AFailedWriteAnywhereLeavesBothTablesAsTheyWere) {
    const QByteArray a = fileBytes(folder + "/A.dbf"), b = fileBytes(folder + "/B.dbf");
    int failures = 0;
    for (int n = 1; n < 100; ++n) {
        auto db = Database::open(folder);
        ASSERT_TRUE(db);
        Journal::failWriteAfter(n);
        const Status s = change(**db);
        Journal::failWriteAfter(0);
        if (s) {
            EXPECT_GE(failures, 4) << "too few writes to place a failure at";
            auto r = (*db)->query("SELECT (SELECT COUNT(*) FROM A), (SELECT COUNT(*) FROM B), "
                                  "(SELECT SUM(SUM) FROM B)");
            ASSERT_TRUE(r);
            EXPECT_EQ(r->value(0, 0).toLongLong(), 4);
            EXPECT_EQ(r->value(0, 1).toLongLong(), 2);
            EXPECT_DOUBLE_EQ(r->value(0, 2).toDouble(), 1.5 + 3 + 2);
            return;
        }
        ++failures;
        EXPECT_EQ(fileBytes(folder + "/A.dbf"), a) << "write " << n << ": " << s.error().text().toStdString();
        EXPECT_EQ(fileBytes(folder + "/B.dbf"), b) << "write " << n;
        EXPECT_EQ(QFileInfo(folder + "/Tolvan.jnl").size(), 0) << "write " << n;
        if (HasFailure())
            return;
    }
    FAIL() << "the change never went through";
}

// A writer killed after the tables changed leaves a hot journal. Only when it is dead does
// the next reader play the journal back; its torn last entry is ignored.
TEST_F(JournalTest, AHotJournalIsPlayedBackUpToItsLastWholeEntry) {
    const QByteArray a = fileBytes(folder + "/A.dbf"), b = fileBytes(folder + "/B.dbf");
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        auto ta = Table::open(folder + "/A.dbf");
        if (!ta)
            _exit(3);
        // The first phase of a commit writes the journal and the table; the commit point never
        // comes.
        if (!(*ta)->begin() || !(*ta)->update(0, {qint64(1), QStringLiteral("changed")}) ||
            !(*ta)->append({{qint64(9), QStringLiteral("new")}}) || !(*ta)->prepareCommit())
            _exit(4);
        (void)!write(ready[1], "r", 1);
        char c;
        (void)!read(go[0], &c, 1);
        _exit(0);  // dies holding the journal hot
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_GT(QFileInfo(folder + "/Tolvan.jnl").size(), 0);
    EXPECT_NE(fileBytes(folder + "/A.dbf"), a) << "the tables were written before the commit";
    {
        // The writer lives: its journal is not ours to play back, and readers wait for it.
        Journal j(folder);
        j.setLockTimeoutMs(200);
        EXPECT_TRUE(j.recover());
        EXPECT_GT(QFileInfo(folder + "/Tolvan.jnl").size(), 0);
        EXPECT_FALSE(j.lockRead()) << "a reader must not see the unfinished change";
    }
    // A torn entry after the whole ones: as if the writer died while adding to the journal.
    const QByteArray torn = journalEntry(2, "B.dbf", 0, QByteArray(64, 'X')).left(40);
    {
        QFile f(folder + "/Tolvan.jnl");
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(torn);
    }
    (void)!write(go[1], "g", 1);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);

    auto t = Table::open(folder + "/A.dbf", Table::ReadOnly);
    ASSERT_TRUE(t) << t.error().text().toStdString();
    EXPECT_EQ(fileBytes(folder + "/A.dbf"), a);
    EXPECT_EQ(fileBytes(folder + "/B.dbf"), b);
    EXPECT_EQ(QFileInfo(folder + "/Tolvan.jnl").size(), 0);
}

TEST_F(JournalTest, ADamagedEntryStopsThePlayBackThere) {
    // Two whole entries, the second with a wrong checksum: only the first is played back.
    const QByteArray a = fileBytes(folder + "/A.dbf");
    QByteArray changed = a;
    changed[4] = 7;  // a count the table does not have
    const QByteArray first = journalEntry(1, "A.dbf", quint64(a.size()), a.left(32));
    QByteArray second = journalEntry(1, "B.dbf", 0, fileBytes(folder + "/B.dbf").left(32));
    second[second.size() - 1] = char(second.back() ^ 0x55);
    writeBytes(folder + "/A.dbf", changed + QByteArray(10, 'Z'));
    writeBytes(folder + "/Tolvan.jnl", first + second);
    const QByteArray b = fileBytes(folder + "/B.dbf");
    Journal j(folder);
    ASSERT_TRUE(j.recover());
    EXPECT_EQ(fileBytes(folder + "/A.dbf"), a) << "the whole entry restored header and size";
    EXPECT_EQ(fileBytes(folder + "/B.dbf"), b) << "the damaged entry was not applied";
    EXPECT_EQ(QFileInfo(folder + "/Tolvan.jnl").size(), 0);
}

}  // namespace

// A reader meets a writer holding the tables: it waits for as long as the writer works (well
// past the lock timeout) and says that it waits; it gives up on a writer that stopped. A
// writer that dies while the reader waits leaves its change undone, never read.
TEST_F(JournalTest, AReaderWaitsForAWorkingWriterAndGivesUpOnAStalledOne) {
    struct Case {
        const char* name;
        bool works;  // the writer keeps changing rows while it holds the tables
    } cases[] = {{"working writer", true}, {"stalled writer", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            auto ta = Table::open(folder + "/A.dbf");
            if (!ta || !(*ta)->begin() || !(*ta)->update(0, {qint64(1), QStringLiteral("w")}) ||
                !(*ta)->prepareCommit())
                _exit(3);
            (void)!write(ready[1], "r", 1);
            // Three times the reader's timeout, changing a row every 20 ms or doing nothing,
            // then it dies holding the tables.
            for (int i = 0; i < 150; ++i) {
                if (c.works)
                    (void)(*ta)->update(1, {qint64(2), QStringLiteral("w%1").arg(i)});
                usleep(20000);
            }
            _exit(0);
        }
        char ch;
        ASSERT_EQ(read(ready[0], &ch, 1), 1);
        qint64 longestWait = 0;
        bool ended = false;
        Journal::setWaitObserver([&](const QString&, qint64 waitedMs, bool done) {
            longestWait = std::max(longestWait, waitedMs);
            ended = ended || done;
        });
        Journal j(folder);
        j.setLockTimeoutMs(1000);
        const Status reading = j.lockRead();
        if (reading) {
            auto t = Table::open(folder + "/A.dbf", Table::ReadOnly);
            ASSERT_TRUE(t);
            const auto row = (*t)->read(0);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->at(1).toString().trimmed(), "a1") << "the dead writer's change was read";
            j.unlockRead();
        }
        int status = 0;
        waitpid(pid, &status, 0);
        Journal::setWaitObserver({});
        close(ready[0]);
        close(ready[1]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(ended);
        if (c.works) {
            EXPECT_TRUE(reading) << reading.error().text().toStdString();
            EXPECT_GE(longestWait, 1000) << "it must wait past its timeout";
        } else {
            EXPECT_FALSE(reading) << "a stalled writer must not hold readers for ever";
            EXPECT_GE(longestWait, 500);
        }
    }
}
