// The key index files beside the tables: whatever wrote the table last (this session, another
// handle, a program that knows nothing of the index, a damaged or outdated index file), a
// lookup, MAX() and an ordered scan answer exactly what a scan of the records answers.

#include "platform/dbase/database.h"
#include "platform/dbase/key_index.h"
#include "platform/dbase/table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tolvan::dbase;

namespace {

// Four columns whose widths (IDCON 10, NUME1 40, an 8-byte date, OBS 250) the byte offset worked
// out in EveryWriterLeavesLookupsEqualToAScan depends on, so a change here must be carried into
// that arithmetic.
QList<Field> layout() {
    return {Field::numeric(QStringLiteral("IDCON"), 10), Field::character(QStringLiteral("NUME1"), 40),
            Field::date(QStringLiteral("DATACON")), Field::character(QStringLiteral("OBS"), 250)};
}

// Values follow the order of layout(); the date defaults to 2020-01-01 and OBS is always "obs".
Table::Row row(qint64 id, const QString& name, const QDate& date = QDate(2020, 1, 1)) {
    return {id, name, date, QStringLiteral("obs")};
}

// Reads one counter of the process from /proc/self/io: for the line "rchar: 12345" and key
// "rchar:" it drops the key, trims " 12345" and returns 12345. It returns 0 when the file cannot
// be opened or holds no line with that key.
qint64 counter(const char* key) {
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().toLongLong();
    return 0;
}

// Minor page faults of the whole process so far; only the difference between two calls is used.
long minorFaults() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Each test gets its own temporary folder holding an empty Contract.dbf, with m_db opened over
// that folder.
class KeyIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(Table::create(file(), layout()));
        reopen();
    }
    QString file() const { return m_dir.filePath(QStringLiteral("Contract.dbf")); }
    // The old session is destroyed before the new one opens, so the checks after reopen() read
    // what is on disk rather than anything the previous Database still holds.
    void reopen() {
        m_db.reset();
        auto db = Database::open(m_dir.path());
        ASSERT_TRUE(db) << db.error().text().toStdString();
        m_db = std::move(*db);
    }
    // Turns a result into text, cells joined by '|' and rows by '\n', so two answers compare as
    // strings; a failed query records a test failure and yields an empty string.
    QString answer(const QString& sql, const QVariantList& params = {}) {
        auto r = m_db->query(sql, params);
        EXPECT_TRUE(r) << sql.toStdString() << ": " << (r ? "" : r.error().text().toStdString());
        QStringList out;
        if (r)
            for (int i = 0; i < r->rowCount(); ++i) {
                QStringList cells;
                for (const QVariant& v : r->row(i))
                    cells << v.toString();
                out << cells.join(QLatin1Char('|'));
            }
        return out.join(QLatin1Char('\n'));
    }
    // Every question the indexes answer, asked through them and through a plain scan ("+"
    // makes a column an expression, which SQLite cannot hand to the table).
    void expectIndexesAgreeWithScan(const char* when) {
        // The label passed in names the state of the files, so a failing check says after which
        // writer it failed.
        SCOPED_TRACE(when);
        const QString maxIndexed = answer(QStringLiteral("SELECT MAX(IDCON), MIN(IDCON) FROM Contract"));
        EXPECT_EQ(maxIndexed, answer(QStringLiteral("SELECT MAX(+IDCON), MIN(+IDCON) FROM Contract")));
        // Straight from the index: every live row once, in the order of the column.
        QStringList ordered = answer(QStringLiteral("SELECT rowid, IDCON FROM Contract ORDER BY IDCON DESC"))
                                  .split(QLatin1Char('\n'));
        for (int i = 1; i < ordered.size(); ++i)
            EXPECT_GE(ordered[i - 1].section(QLatin1Char('|'), 1).toDouble(),
                      ordered[i].section(QLatin1Char('|'), 1).toDouble()) << ordered[i].toStdString();
        // Both lists are sorted, so only the set of (rowid, id) pairs is compared: the indexed
        // order must hold every live row once, no more and no fewer than the scan.
        QStringList scanned = answer(QStringLiteral("SELECT rowid, IDCON FROM Contract")).split(QLatin1Char('\n'));
        ordered.sort();
        scanned.sort();
        EXPECT_EQ(ordered, scanned);
        // Ids the tests store, duplicate, change or never write: after the second append 7 is held
        // by two records, so its lookup must return both rowids, and 5000 and 999 exist only after
        // in-place changes.
        for (const QVariant& id : {QVariant(1), QVariant(2), QVariant(7), QVariant(150), QVariant(999),
                                   QVariant(1000), QVariant(5000)})
            EXPECT_EQ(answer(QStringLiteral("SELECT rowid FROM Contract WHERE IDCON = ? ORDER BY rowid"), {id}),
                      answer(QStringLiteral("SELECT rowid FROM Contract WHERE +IDCON = ? ORDER BY rowid"), {id}))
                << id.toInt();
        // Includes a non-ASCII name that is never stored and an empty QString, so a blank name
        // must match the same rows whether the index or the scan answers.
        for (const QString& name : {QStringLiteral("NUME 7"), QStringLiteral("NOU"), QStringLiteral("STRĂIN"),
                                    QString()})
            EXPECT_EQ(answer(QStringLiteral("SELECT rowid FROM Contract WHERE NUME1 = ? ORDER BY rowid"), {name}),
                      answer(QStringLiteral("SELECT rowid FROM Contract WHERE +NUME1 = ? ORDER BY rowid"), {name}))
                << name.toStdString();
        EXPECT_EQ(answer(QStringLiteral("SELECT rowid FROM Contract WHERE DATACON = ? ORDER BY rowid"),
                         {QDate(2021, 5, 5)}),
                  answer(QStringLiteral("SELECT rowid FROM Contract WHERE +DATACON = ? ORDER BY rowid"),
                         {QDate(2021, 5, 5)}));
    }
    // The second handle goes out of scope when the lambda returns, so every change it makes is
    // finished and the handle closed before the next check; an ASSERT inside the lambda returns
    // only from the lambda.
    void withOtherHandle(const std::function<void(Table&)>& change) {
        auto other = Table::open(file());
        ASSERT_TRUE(other) << other.error().text().toStdString();
        change(**other);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

}  // namespace

TEST_F(KeyIndexTest, EveryWriterLeavesLookupsEqualToAScan) {
    // Names repeat every 10 rows and the day cycles through 4, 5 and 6 May, so about a third of
    // the rows match the probe date 2021-05-05.
    withOtherHandle([](Table& t) {
        QList<Table::Row> rows;
        for (int i = 1; i <= 300; ++i)
            rows.append(row(i, QStringLiteral("NUME %1").arg(i % 10), QDate(2021, 5, i % 3 + 4)));
        ASSERT_TRUE(t.append(rows));
    });
    expectIndexesAgreeWithScan("first reading builds the key file");
    ASSERT_TRUE(QFile::exists(keyIndexPath(file())));
    // Kept until later, when it goes back in place of the key file as an index of an older state
    // of the table.
    const QString outdated = m_dir.filePath(QStringLiteral("outdated.tix"));
    ASSERT_TRUE(QFile::copy(keyIndexPath(file()), outdated));

    withOtherHandle([](Table& t) {
        ASSERT_TRUE(t.append({row(1000, QStringLiteral("NOU")), row(7, QStringLiteral("NOU"))}));
    });
    expectIndexesAgreeWithScan("another handle appended");

    withOtherHandle([](Table& t) {
        ASSERT_TRUE(t.begin());
        // Records are counted from 0, so record 4 holds id 5 and record 9 holds id 10; record 1,
        // deleted below, holds id 2.
        ASSERT_TRUE(t.updateField(4, 0, qint64(5000)));  // an id changed in place
        ASSERT_TRUE(t.updateField(5, 1, QStringLiteral("NOU")));
        ASSERT_TRUE(t.setDeleted(1, true));
        ASSERT_TRUE(t.updateField(9, 0, QVariant()));  // a blank id sorts first
        ASSERT_TRUE(t.commit());
    });
    expectIndexesAgreeWithScan("another handle changed and deleted in one transaction");
    reopen();
    expectIndexesAgreeWithScan("a new session reads the key file");

    // A program that knows nothing of the key file changes an id in place; its write moves
    // the file's modification time.
    {
        // 32 header bytes, 4 field descriptors of 32 bytes and 1 terminator make 161; each record
        // is 1 flag byte plus 10 + 40 + 8 + 250 = 309, so skipping two records and the flag gives
        // 161 + 618 + 1 = 780, the IDCON of record 2 (id 3).
        const qint64 at = 32 + 4 * 32 + 1 + 2 * qint64(1 + 10 + 40 + 8 + 250) + 1;
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at));
        ASSERT_EQ(f.write("       999"), 10);
        f.close();
        // Sets the modification time 5 seconds ahead, so it differs from any time the file had
        // before this write.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    // The "+" forces a scan, which proves the raw write landed on exactly one record before the
    // indexes are checked.
    ASSERT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM Contract WHERE +IDCON = 999")), QStringLiteral("1"));
    expectIndexesAgreeWithScan("a foreign program changed an id");

    ASSERT_TRUE(QFile::remove(keyIndexPath(file())));
    // The saved copy predates the second append and the in-place changes, so it lists ids and
    // records the table no longer holds as they were.
    ASSERT_TRUE(QFile::copy(outdated, keyIndexPath(file())));
    reopen();
    expectIndexesAgreeWithScan("a key file of an older table");

    {
        QFile f(keyIndexPath(file()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        ASSERT_TRUE(f.seek(bytes.size() / 2));
        // Four 0xFF bytes over the middle of the key file; the lookups must still agree with the
        // scan afterwards.
        ASSERT_EQ(f.write("\xFF\xFF\xFF\xFF", 4), 4);
    }
    reopen();
    expectIndexesAgreeWithScan("a damaged key file");
}

// The ".index" folder is the engine's own: made for the user alone, and a link planted in its
// place (to a folder of someone else's) is neither written through nor read from.
TEST_F(KeyIndexTest, TheIndexFolderIsNeverReachedThroughALink) {
    withOtherHandle([](Table& t) {
        QList<Table::Row> rows;
        for (int i = 1; i <= 50; ++i)
            rows.append(row(i, QStringLiteral("NUME %1").arg(i)));
        ASSERT_TRUE(t.append(rows));
    });
    expectIndexesAgreeWithScan("the first reading makes the folder");
    const QString folder = QFileInfo(keyIndexPath(file())).path();
    // Checks that the folder the first reading made has permission bits 0700, readable and
    // writable by its owner alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The index folder is replaced by a link to another, empty folder before the next session
    // opens.
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    reopen();
    expectIndexesAgreeWithScan("the folder is a link");
    withOtherHandle([](Table& t) { ASSERT_TRUE(t.append({row(500, QStringLiteral("NOU"))})); });
    expectIndexesAgreeWithScan("a writer with the folder a link");
    // The link is neither written through nor replaced by a real folder: the target stays empty
    // and the path is still a link.
    EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "nothing written through the link";
    EXPECT_TRUE(QFileInfo(folder).isSymLink());
}

TEST_F(KeyIndexTest, ATransactionSeesItsOwnChangesAndARollbackLeavesNoTrace) {
    withOtherHandle([](Table& t) {
        ASSERT_TRUE(t.append({row(1, QStringLiteral("NUME 1")), row(2, QStringLiteral("NUME 2"))}));
    });
    expectIndexesAgreeWithScan("before");
    {
        // Everything below runs inside one transaction that ends in an explicit rollback.
        Transaction tx(*m_db);
        ASSERT_TRUE(tx.status());
        ASSERT_TRUE(m_db->exec(QStringLiteral("INSERT INTO Contract (IDCON, NUME1) VALUES (150, 'NOU')")));
        ASSERT_TRUE(m_db->exec(QStringLiteral("UPDATE Contract SET IDCON = 999 WHERE IDCON = 1")));
        ASSERT_TRUE(m_db->exec(QStringLiteral("DELETE FROM Contract WHERE IDCON = 2")));
        // MAX sees the transaction's own update of id 1 to 999, and the lookup of 150 sees its own
        // insert.
        EXPECT_EQ(answer(QStringLiteral("SELECT MAX(IDCON) FROM Contract")), QStringLiteral("999"));
        EXPECT_EQ(answer(QStringLiteral("SELECT COUNT(*) FROM Contract WHERE IDCON = 150")), QStringLiteral("1"));
        expectIndexesAgreeWithScan("inside the transaction");
        ASSERT_TRUE(tx.rollback());
    }
    expectIndexesAgreeWithScan("after the rollback");
    // After the rollback MAX is back to 2, the largest id appended before the transaction.
    EXPECT_EQ(answer(QStringLiteral("SELECT MAX(IDCON) FROM Contract")), QStringLiteral("2"));
    reopen();
    expectIndexesAgreeWithScan("a new session after the rollback");
}

// A lookup by id and the largest id read the key file and the records they need, not the table:
// bytes read and pages touched stay far below the table's size.
TEST_F(KeyIndexTest, ALookupTouchesAFewPagesNotTheTable) {
    // 20000 records of 309 bytes make a table of about 6 MB, so one twentieth is about 300 KB and
    // about 75 pages of 4096 bytes.
    withOtherHandle([](Table& t) {
        QList<Table::Row> rows;
        for (int i = 1; i <= 20000; ++i)
            rows.append(row(i, QStringLiteral("NUME %1").arg(i)));
        ASSERT_TRUE(t.append(rows));
    });
    // This first MAX builds the key file; reopen() then drops the session, so the measured queries
    // start from disk with the key file already present.
    ASSERT_EQ(answer(QStringLiteral("SELECT MAX(IDCON) FROM Contract")), QStringLiteral("20000"));
    const qint64 tableBytes = QFile(file()).size();
    reopen();
    // rchar counts bytes the process read through read calls and minor faults count pages touched
    // through a mapping, so between them a full pass over the table shows up whichever way it
    // reads.
    const qint64 readBefore = counter("rchar:");
    const long faultsBefore = minorFaults();
    EXPECT_EQ(answer(QStringLiteral("SELECT MAX(IDCON) FROM Contract")), QStringLiteral("20000"));
    EXPECT_EQ(answer(QStringLiteral("SELECT NUME1 FROM Contract WHERE IDCON = ?"), {12345}),
              QStringLiteral("NUME 12345"));
    const qint64 read = counter("rchar:") - readBefore;
    const long faults = minorFaults() - faultsBefore;
    EXPECT_LT(read, tableBytes / 20) << read;
    // A scan through the mapping would touch every one of the table's pages.
    EXPECT_LT(faults, tableBytes / 4096 / 20) << faults;
}
