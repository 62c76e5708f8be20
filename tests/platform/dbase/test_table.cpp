/*
 * Exercises the dBASE table layer against a real file in a fresh temporary directory: appends,
 * updates, deletion marks, transactions with savepoints, repair of damaged files, pack and field
 * restructuring. Helpers build a fixed four-field layout and rows from an id. liveRows rereads the
 * file through a separate read-only handle, so results are checked on disk rather than in the
 * writing handle. Byte checks assume a 161-byte header (32-byte main header, four 32-byte field
 * descriptors, one terminator), 49-byte records and a trailing 0x1A marker. The last tests fork
 * child processes that hold or write the table, to exercise cross-process locking and recovery
 * after a kill.
 */
#include "platform/dbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvan::dbase;

namespace {

// Record width is 49: one deletion flag byte plus 10 + 20 + 10 + 8. The tests hardcode 161 and 49
// from this layout, so changing it breaks their size checks.
QList<Field> layout() {
    return {Field::numeric(QStringLiteral("ID"), 10), Field::character(QStringLiteral("NUME"), 20),
            Field::numeric(QStringLiteral("SUMA"), 10, 2), Field::date(QStringLiteral("DATA"))};
}

Table::Row row(qint64 id, const QString& name, double sum = 0) {
    // The date follows the id so rows differ in every field; id 2 gives 2024-01-03, and dates
    // repeat every 300 ids.
    return {id, name, sum, QDate(2024, 1, 1).addDays(id % 300)};
}

std::unique_ptr<Table> openOrDie(const QString& path, Table::Mode m = Table::ReadWrite) {
    auto t = Table::open(path, m);
    // Uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function returning
    // a value; on failure callers get nullptr and must check it.
    EXPECT_TRUE(t) << (t ? "" : t.error().text().toStdString());
    return t ? std::move(*t) : nullptr;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The table's rows as (id, name) pairs, deleted ones left out, read from a fresh handle.
std::vector<std::pair<qint64, QString>> liveRows(const QString& path) {
    std::vector<std::pair<qint64, QString>> out;
    auto t = openOrDie(path, Table::ReadOnly);
    if (!t)
        return out;
    // Only indexes below the header's record count are visited; decodeField takes a field
    // descriptor and the raw record bytes.
    auto img = t->snapshot();
    EXPECT_TRUE(img);
    for (quint32 i = 0; i < img->header.recordCount; ++i) {
        if (img->isDeleted(i))
            continue;
        // Fields 0 and 1 are ID and NUME in layout().
        auto id = decodeField(img->header.fields[0], img->record(i), path, 0);
        auto name = decodeField(img->header.fields[1], img->record(i), path, 0);
        out.emplace_back(id->toLongLong(), name->toString());
    }
    return out;
}

class DbaseTable : public ::testing::Test {
protected:
    // Each test gets its own empty directory and a freshly created T.dbf with no records, so byte
    // offsets start from a known state.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("T.dbf"));
        ASSERT_TRUE(Table::create(m_path, layout()));
    }
    QTemporaryDir m_dir;
    QString m_path;
};

}  // namespace

TEST_F(DbaseTable, AppendsUpdatesDeletesAndReadsBack) {
    auto t = openOrDie(m_path);
    ASSERT_TRUE(t);
    // append takes a batch and returns the index of its first row, which is 0 for an empty table.
    auto first = t->append({row(1, QStringLiteral("ANA"), 1.5), row(2, QStringLiteral("ION"), 2.25)});
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 0u);
    // Record 1, field 1 is the second row's NUME column.
    ASSERT_TRUE(t->updateField(1, 1, QStringLiteral("IOANA")));
    ASSERT_TRUE(t->setDeleted(0, true));
    // Deletion only marks the record, so the count stays 2.
    EXPECT_EQ(*t->recordCount(), 2u);

    bool deleted = false;
    auto r = t->read(1, &deleted);
    ASSERT_TRUE(r);
    EXPECT_FALSE(deleted);
    EXPECT_EQ((*r)[1].toString(), QStringLiteral("IOANA"));
    EXPECT_DOUBLE_EQ((*r)[2].toDouble(), 2.25);
    ASSERT_TRUE(t->read(0, &deleted));
    EXPECT_TRUE(deleted);

    const QByteArray bytes = fileBytes(m_path);
    // H is 161 header bytes and L is 49 bytes per record, so the file is 161 + 98 + 1 = 260 bytes
    // including the end marker.
    const int H = 32 + 4 * 32 + 1, L = 1 + 10 + 20 + 10 + 8;
    ASSERT_EQ(bytes.size(), H + 2 * L + 1);
    // bytes[H] is record 0's deletion flag.
    EXPECT_EQ(bytes[H], '*');
    // Record 1 starts with a blank flag, then the ID right-aligned in 10 columns: one space, nine
    // spaces, then '2'.
    EXPECT_EQ(bytes.mid(H + L, 11), QByteArray("          2"));
    EXPECT_EQ(bytes.back(), char(0x1A));
    // Byte 4 is the low byte of the record count.
    EXPECT_EQ(quint8(bytes[4]), 2);
    // Index 2 equals the count, so the read fails.
    EXPECT_FALSE(t->read(2));
}

TEST_F(DbaseTable, RollbackRestoresEveryBeforeImageAndCutsAppends) {
    auto t = openOrDie(m_path);
    ASSERT_TRUE(t->append({row(1, QStringLiteral("ANA")), row(2, QStringLiteral("ION"))}));
    // The committed state that rollback must reproduce.
    const QByteArray before = fileBytes(m_path);

    ASSERT_TRUE(t->begin());
    ASSERT_TRUE(t->append({row(3, QStringLiteral("NOU"))}));
    ASSERT_TRUE(t->updateField(0, 1, QStringLiteral("SCHIMBAT")));
    // A second update of the same field, so rollback must restore the value from before the first
    // update, not the intermediate one.
    ASSERT_TRUE(t->updateField(0, 1, QStringLiteral("DIN NOU")));
    ASSERT_TRUE(t->setDeleted(1, true));
    EXPECT_EQ(*t->recordCount(), 3u);
    // Another handle sees the committed count only.
    EXPECT_EQ(*openOrDie(m_path, Table::ReadOnly)->recordCount(), 2u);
    ASSERT_TRUE(t->rollback());
    EXPECT_EQ(fileBytes(m_path).mid(32), before.mid(32));  // all but the date bytes
    EXPECT_EQ(*t->recordCount(), 2u);
}

TEST_F(DbaseTable, SavepointsUndoOnlyTheirOwnPart) {
    auto t = openOrDie(m_path);
    ASSERT_TRUE(t->begin());
    ASSERT_TRUE(t->append({row(1, QStringLiteral("A"))}));
    // The mark separates the first append from the work that rollbackTo will undo.
    const int mark = t->savepoint();
    ASSERT_TRUE(t->append({row(2, QStringLiteral("B"))}));
    ASSERT_TRUE(t->updateField(0, 1, QStringLiteral("A2")));
    // Undoes row 2's append and the rename of row 0, but keeps row 1 and leaves the transaction
    // open.
    ASSERT_TRUE(t->rollbackTo(mark));
    // The transaction is still open, so this append is committed together with row 1.
    ASSERT_TRUE(t->append({row(3, QStringLiteral("C"))}));
    ASSERT_TRUE(t->commit());
    const std::vector<std::pair<qint64, QString>> want = {{1, QStringLiteral("A")}, {3, QStringLiteral("C")}};
    EXPECT_EQ(liveRows(m_path), want);
}

TEST_F(DbaseTable, RecordsBeyondTheCountAreNeverCutByReadingAndRepairKeepsTheOriginal) {
    {
        auto t = openOrDie(m_path);
        ASSERT_TRUE(t->append({row(1, QStringLiteral("A"))}));
    }
    QByteArray bytes = fileBytes(m_path);
    // 211 bytes: the 161-byte header, one 49-byte record and the 0x1A marker.
    const qsizetype committed = bytes.size();
    // Dropping the marker makes the extra bytes follow the last record directly.
    bytes.chop(1);
    bytes += QByteArray(49 + 20, 'Z');  // one whole record the count does not cover, and more
    QFile f(m_path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    {
        auto t = openOrDie(m_path);
        // damage() reports the surplus bytes without rewriting the file.
        EXPECT_FALSE(t->damage().isEmpty());
        EXPECT_EQ(fileBytes(m_path), bytes) << "opening and reading change nothing";
        auto img = t->snapshot();
        ASSERT_TRUE(img);
        // The header count still governs, so the extra bytes are not read as records.
        EXPECT_EQ(img->header.recordCount, 1u);
        auto refused = t->append({row(2, QStringLiteral("B"))});
        ASSERT_FALSE(refused);
        // The refusal names the repair command for table T.
        EXPECT_TRUE(refused.error().message.contains(QStringLiteral("data repair T")))
            << refused.error().message.toStdString();
        EXPECT_EQ(fileBytes(m_path), bytes);
    }
    const QString old = m_dir.filePath(QStringLiteral("Old"));
    auto report = repair(m_path, old);
    ASSERT_TRUE(report) << report.error().text().toStdString();
    EXPECT_EQ(report->declared, 1u);
    EXPECT_EQ(report->kept, 1u);
    // All 69 bytes past the last counted record are set aside; the end marker is written back
    // rather than counted.
    EXPECT_EQ(report->bytesSetAside, 49 + 20);
    QFile backup(report->backupPath);
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), bytes);
    // The size returns to 211, the table as it was before the damage.
    EXPECT_EQ(fileBytes(m_path).size(), committed);
    EXPECT_EQ(fileBytes(m_path).back(), char(0x1A));
    auto t = openOrDie(m_path);
    EXPECT_TRUE(t->damage().isEmpty());
    ASSERT_TRUE(t->append({row(2, QStringLiteral("B"))}));
    EXPECT_EQ(liveRows(m_path).size(), 2u);
}

TEST_F(DbaseTable, RepairCutsACountThatClaimsMoreRecordsThanTheFileHolds) {
    {
        auto t = openOrDie(m_path);
        ASSERT_TRUE(t->append({row(1, QStringLiteral("A")), row(2, QStringLiteral("B"))}));
        ASSERT_TRUE(t->setDeleted(0, true));
    }
    QByteArray bytes = fileBytes(m_path);
    // The count is little-endian at bytes 4..7 and below 256 here, so writing the low byte sets it
    // to 5.
    bytes[4] = 5;  // five declared, two present
    QFile f(m_path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    EXPECT_FALSE(Table::open(m_path, Table::ReadOnly)) << "a table missing records is refused";
    auto report = repair(m_path, m_dir.filePath(QStringLiteral("Old")));
    ASSERT_TRUE(report) << report.error().text().toStdString();
    EXPECT_EQ(report->declared, 5u);
    // kept is the number of whole records the file actually holds.
    EXPECT_EQ(report->kept, 2u);
    auto t = openOrDie(m_path);
    bool deleted = false;
    ASSERT_TRUE(t->read(0, &deleted));
    EXPECT_TRUE(deleted) << "repair keeps deleted records as they were";
    EXPECT_EQ(liveRows(m_path).size(), 1u);
}

TEST_F(DbaseTable, FirstWriteDetachesAProductionIndex) {
    QByteArray bytes = fileBytes(m_path);
    // Byte 28 set to 1 marks the table as having a production index, and an empty T.MDX is created
    // beside it.
    bytes[28] = 1;
    QFile f(m_path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QFile mdx(m_dir.filePath(QStringLiteral("T.MDX")));
    ASSERT_TRUE(mdx.open(QIODevice::WriteOnly));
    mdx.close();
    auto t = openOrDie(m_path);
    EXPECT_EQ(fileBytes(m_path)[28], 1) << "reading alone changes nothing";
    // The first write clears the flag and removes T.MDX.
    ASSERT_TRUE(t->append({row(1, QStringLiteral("A"))}));
    EXPECT_EQ(fileBytes(m_path)[28], 0);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("T.MDX"))));
}

TEST_F(DbaseTable, PackKeepsLiveRowsAndTheHeaderBytes) {
    {
        auto t = openOrDie(m_path);
        for (int i = 1; i <= 5; ++i)
            ASSERT_TRUE(t->append({row(i, QStringLiteral("R%1").arg(i))}));
        // Indexes 1 and 3 hold ids 2 and 4.
        ASSERT_TRUE(t->setDeleted(1, true));
        ASSERT_TRUE(t->setDeleted(3, true));
    }
    QByteArray bytes = fileBytes(m_path);
    bytes[29] = char(0x57);  // a foreign language driver stays as found
    QFile f(m_path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_TRUE(pack(m_path));
    const std::vector<std::pair<qint64, QString>> want = {
        {1, QStringLiteral("R1")}, {3, QStringLiteral("R3")}, {5, QStringLiteral("R5")}};
    EXPECT_EQ(liveRows(m_path), want);
    const QByteArray packed = fileBytes(m_path);
    EXPECT_EQ(quint8(packed[29]), 0x57);
    EXPECT_EQ(quint8(packed[4]), 3);
    // 161 + 3 * 49 + 1 = 309 bytes.
    EXPECT_EQ(packed.size(), 161 + 3 * 49 + 1);
    // Hidden files are listed too, so any temporary file left behind by pack would appear; only
    // the table and an empty journal remain.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("T.dbf"), QStringLiteral("Tolvan.jnl")}));
    EXPECT_EQ(QFileInfo(m_dir.filePath(QStringLiteral("Tolvan.jnl"))).size(), 0);
}

TEST_F(DbaseTable, RestructureAddsDropsWidensAndAbortsOnOverflow) {
    {
        auto t = openOrDie(m_path);
        ASSERT_TRUE(t->append({row(1, QStringLiteral("ANA"), 12.5), row(2, QStringLiteral("POPESCU ION"), 99999.99)}));
    }
    ASSERT_TRUE(addFields(m_path, {Field::character(QStringLiteral("OBS"), 30)}));
    // The lowercase name succeeds, so field lookup here ignores case.
    ASSERT_TRUE(widenField(m_path, QStringLiteral("nume"), 40));
    ASSERT_TRUE(dropFields(m_path, {QStringLiteral("DATA")}));
    {
        auto t = openOrDie(m_path);
        const QStringList names = [&] { QStringList n; for (const Field& f : t->fields()) n << f.name; return n; }();
        EXPECT_EQ(names, (QStringList{QStringLiteral("ID"), QStringLiteral("NUME"), QStringLiteral("SUMA"), QStringLiteral("OBS")}));
        EXPECT_EQ(t->fields()[1].width, 40);
        auto r = t->read(1);
        // Widening and dropping kept record 1's values, and OBS, added afterwards, reads as empty.
        EXPECT_EQ((*r)[1].toString(), QStringLiteral("POPESCU ION"));
        EXPECT_DOUBLE_EQ((*r)[2].toDouble(), 99999.99);
        EXPECT_EQ((*r)[3].toString(), QString());
    }
    const QByteArray before = fileBytes(m_path);
    QList<Field> narrower = {Field::numeric(QStringLiteral("ID"), 10), Field::character(QStringLiteral("NUME"), 5),
                             Field::numeric(QStringLiteral("SUMA"), 10, 2), Field::character(QStringLiteral("OBS"), 30)};
    // NUME at width 5 cannot hold "POPESCU ION" (11 characters), so the restructure fails.
    auto s = restructure(m_path, narrower);
    EXPECT_FALSE(s);
    QList<Field> smallSum = {Field::numeric(QStringLiteral("ID"), 10), Field::character(QStringLiteral("NUME"), 40),
                             Field::numeric(QStringLiteral("SUMA"), 6, 2), Field::character(QStringLiteral("OBS"), 30)};
    s = restructure(m_path, smallSum);
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().message.contains(QStringLiteral("SUMA"))) << s.error().text().toStdString();
    EXPECT_EQ(fileBytes(m_path), before) << "a failed restructure leaves the table as it was";
    EXPECT_FALSE(widenField(m_path, QStringLiteral("NOSUCH"), 10));
}

TEST_F(DbaseTable, PackIsRefusedWhileAnotherHandleOrProcessHasTheTable) {
    {
        auto other = openOrDie(m_path, Table::ReadOnly);
        // Even a read-only handle in the same process blocks pack, and its error mentions
        // exclusive use.
        auto s = pack(m_path);
        ASSERT_FALSE(s);
        EXPECT_TRUE(s.error().message.contains(QStringLiteral("exclusiv"))) << s.error().text().toStdString();
    }
    // toParent carries the child's open result and toChild releases the child, so the parent tests
    // while the child holds the table.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child keeps a read-write handle until the parent sends 'g', then leaves via _exit so
        // no test teardown runs in the forked copy.
        auto t = Table::open(m_path, Table::ReadWrite);
        const char ok = t ? 'y' : 'n';
        (void)!write(toParent[1], &ok, 1);
        char go;
        (void)!read(toChild[0], &go, 1);
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(toParent[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    // While another process holds the table, both pack and widenField are refused.
    EXPECT_FALSE(pack(m_path));
    EXPECT_FALSE(widenField(m_path, QStringLiteral("NUME"), 30));
    const char go = 'g';
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child has exited, its handle is gone, and pack succeeds.
    EXPECT_TRUE(pack(m_path));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
}

TEST_F(DbaseTable, TwoProcessesAppendingConcurrentlyLoseNothing) {
    constexpr int kRows = 10000;
    std::vector<pid_t> pids;
    for (int w = 0; w < 2; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            auto t = Table::open(m_path, Table::ReadWrite);
            if (!t) {
                fprintf(stderr, "open: %s\n", qPrintable(t.error().text()));
                _exit(2);
            }
            (*t)->setSyncWrites(false);  // the locks are under test here, not the disk
            for (int i = 0; i < kRows; ++i) {
                // Ids are w * 100000 + i, so the two workers' ids never overlap; worker 1's row 7
                // has id 100007 and name W1-7.
                auto s = (*t)->append({row(w * 100000 + i, QStringLiteral("W%1-%2").arg(w).arg(i))});
                if (!s) {
                    fprintf(stderr, "append %d: %s\n", i, qPrintable(s.error().text()));
                    _exit(3);
                }
            }
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Exit codes 2 and 3 mark an open or append failure in the child.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto rows = liveRows(m_path);
    ASSERT_EQ(rows.size(), size_t(2 * kRows));
    std::set<qint64> ids;
    for (const auto& [id, name] : rows) {
        ids.insert(id);
        // The name is rebuilt from the id, so a record mixing data from both workers fails.
        EXPECT_EQ(name, QStringLiteral("W%1-%2").arg(id / 100000).arg(id % 100000));
    }
    EXPECT_EQ(ids.size(), size_t(2 * kRows));
    // 161 + 20000 * 49 + 1 = 980162 bytes, so there are no gaps or partial records.
    EXPECT_EQ(fileBytes(m_path).size(), 161 + 2 * kRows * 49 + 1);
}

// A writer killed at random moments of a stream of appends and updates: the table opens and
// holds every row whose commit the writer reported.
TEST_F(DbaseTable, KillAtAnyMomentKeepsEveryCommittedRow) {
    // The file persists across rounds, so each writer continues numbering from the count the
    // previous round left.
    for (int round = 0; round < 6; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            auto t = Table::open(m_path, Table::ReadWrite);
            if (!t)
                _exit(2);
            // The loop never ends: the child stops only by SIGKILL, and exit codes 2 to 4 mark
            // failures.
            for (int i = 0;; ++i) {
                auto n = (*t)->recordCount();
                // Each new row's id equals its record index, and the checks below rely on that.
                const qint64 id = qint64(*n);
                if (!(*t)->append({row(id, QStringLiteral("ROW %1").arg(id), 0)}))
                    _exit(3);
                // The previous row's SUMA is set to its index / 100 before this row is reported;
                // row 41 gets 0.41.
                if (id > 0 && !(*t)->updateField(quint32(id - 1), 2, double(id - 1) / 100))
                    _exit(4);
                // Written only after both calls returned, so it is a count the table must keep.
                const qint32 committed = qint32(id + 1);
                (void)!write(fds[1], &committed, sizeof committed);
            }
        }
        // Closing the parent's write end lets read return end-of-file once the child is dead,
        // which ends the drain loop.
        close(fds[1]);
        qint32 last = 0, v = 0;
        // Round 0 waits for 20 reports and round 5 for 205, plus 0 to 1500 microseconds, so the
        // kill lands at varying points.
        const int wantBeforeKill = 20 + round * 37;
        int seen = 0;
        while (seen < wantBeforeKill && read(fds[0], &v, sizeof v) == sizeof v) {
            last = v;
            ++seen;
        }
        usleep(useconds_t(round * 300));
        kill(pid, SIGKILL);
        // Drains reports written before the kill, so last is the highest acknowledged count.
        while (read(fds[0], &v, sizeof v) == sizeof v)
            last = v;
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended on its own: " << WEXITSTATUS(status);

        auto t = Table::open(m_path, Table::ReadWrite);
        ASSERT_TRUE(t) << t.error().text().toStdString();
        auto img = (*t)->snapshot();
        ASSERT_TRUE(img) << img.error().text().toStdString();
        // Unreported rows may have survived, but no acknowledged row may be missing.
        ASSERT_GE(img->header.recordCount, quint32(last)) << "round " << round;
        for (quint32 i = 0; i < img->header.recordCount; ++i) {
            auto id = decodeField(img->header.fields[0], img->record(i), m_path, 0);
            auto name = decodeField(img->header.fields[1], img->record(i), m_path, 0);
            auto sum = decodeField(img->header.fields[2], img->record(i), m_path, 0);
            ASSERT_TRUE(id && name && sum) << "round " << round << " record " << i;
            ASSERT_EQ(id->toLongLong(), qint64(i));
            ASSERT_EQ(name->toString(), QStringLiteral("ROW %1").arg(i));
            const double s = sum->toDouble();
            // 0 covers a row whose SUMA update had not happened yet.
            ASSERT_TRUE(s == 0 || qFuzzyCompare(s, double(i) / 100)) << s;
        }
        const QByteArray bytes = fileBytes(m_path);
        // The recovered file is exactly the header, whole records and the marker, with no torn
        // tail.
        EXPECT_EQ(bytes.size(), 161 + qsizetype(img->header.recordCount) * 49 + 1);
        EXPECT_EQ(bytes.back(), char(0x1A));
    }
}
