// The change log and its purge, counters re-aligned to the tables, pack, distinct values.

#include "datastore/core/changelog.h"
#include "datastore/core/query.h"
#include "datastore/core/tables.h"
#include "datastore/core/upgrade.h"
#include "datastore_fixture.h"
#include "startup/core/settings.h"

#include <QDateTime>
#include <QRegularExpression>

namespace tolvan::test {
namespace {

// Every test starts with the tables from CreateMissingTables in the temporary folder, so inserts
// into Log, Contract, Parcele and Plati2 have a target.
class StoreTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        ASSERT_TRUE(CreateMissingTables().ok());
    }
    // Opens a fresh database for each statement and stops the test on failure, printing the SQL
    // and the error.
    void exec(const QString& sql) {
        auto d = db();
        const auto s = d->exec(sql);
        ASSERT_TRUE(s.ok()) << sql.toStdString() << ": " << (s ? "" : s.error().text().toStdString());
    }
    // Log rows with ids 1..n, in one statement.
    void fillLog(int n) {
        // The recursive CTE counts from 1 to n; for n = 3 it inserts ids 1, 2 and 3, each with
        // action 'x'.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < %1) INSERT INTO Log (IDLOG, ACTIUNE) SELECT i, 'x' FROM n")
                 .arg(n));
    }
};

TEST_F(StoreTest, LogActionWritesOneRowWithCounterDateTimeAndOperator) {
    // With the counter at 41 the two log rows get 41 and 42, and the counter then reads 43.
    SetCounter(QStringLiteral("IDLOG"), 41);
    appState().operatorName = QStringLiteral("CALCULATOR-BIROU - administrator");
    // 130 characters go in but 120 come back, so the action is cut to the column's width.
    const QString action(130, QLatin1Char('a'));
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(LogAction(action).ok());
    ASSERT_TRUE(LogAction(QStringLiteral("Inchidere Tolvan")).ok());

    const auto r = rows(QStringLiteral("SELECT IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR FROM Log"));
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, "IDLOG"), QVariant(qint64(41)));
    EXPECT_EQ(r.value(1, "IDLOG"), QVariant(qint64(42)));
    const QDate logged = r.value(0, "DATAL").toDate();
    // Tomorrow is accepted because midnight may pass between reading today's date and writing the
    // row.
    EXPECT_TRUE(logged == today || logged == today.addDays(1));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(r.value(0, "ORA").toString()).hasMatch());
    EXPECT_EQ(r.value(0, "ACTIUNE").toString(), QString(120, QLatin1Char('a')));
    // Only the part of the operator name before " - " is stored as the user.
    EXPECT_EQ(r.value(0, "UTILIZATOR").toString(), QStringLiteral("CALCULATOR-BIROU"));
    EXPECT_EQ(r.value(1, "ACTIUNE").toString(), QStringLiteral("Inchidere Tolvan"));
    EXPECT_EQ(PeekCounter(QStringLiteral("IDLOG")), QStringLiteral("43"));
}

TEST_F(StoreTest, LogActionReportsAMissingLog) {
    // With Log.dbf gone, the failure's text must name the Log table.
    QFile::remove(path(QStringLiteral("Log.dbf")));
    const auto s = LogAction(QStringLiteral("Pornire Tolvan"));
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().text().contains(QStringLiteral("Log"))) << s.error().text().toStdString();
}

TEST_F(StoreTest, PurgeKeepsTheLastThousandIdsAsDeletedRowsInTheFile) {
    // 999 rows are under the keep limit, so the purge removes none.
    fillLog(999);
    ASSERT_TRUE(PurgeChangeLog().ok());
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Log")).value(0, 0), QVariant(qint64(999)));

    exec(QStringLiteral("DELETE FROM Log"));
    // After 1500 ids the purge keeps 500..1500, 1001 rows, and removes 1..499; dbfread still
    // counts them as deleted records, 499 plus the 999 deleted by the DELETE, 1498 in all.
    fillLog(1500);
    ASSERT_TRUE(PurgeChangeLog().ok());
    const auto r = rows(QStringLiteral("SELECT MIN(IDLOG), MAX(IDLOG), COUNT(*) FROM Log"));
    EXPECT_EQ(r.value(0, 0), QVariant(qint64(500)));
    EXPECT_EQ(r.value(0, 1), QVariant(qint64(1500)));
    EXPECT_EQ(r.value(0, 2), QVariant(qint64(1001)));

    const QJsonObject file = readWithDbfread(path(QStringLiteral("Log.dbf")));
    EXPECT_EQ(file.value(QStringLiteral("records")).toArray().size(), 1001);
    EXPECT_EQ(file.value(QStringLiteral("deleted")).toInt(), 999 + 499);
}

TEST_F(StoreTest, ReadChangeLogIsOldestFirst) {
    // Rows go in with id 7 before id 3, so the result proves sorting: id 3, with the earlier date,
    // comes back first.
    exec(QStringLiteral("INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) VALUES "
                        "(7, '2024-05-02', '10:00:00', 'b', 'PC - ana'), "
                        "(3, '2024-05-01', '09:00:00', 'a', 'PC - ion')"));
    auto r = ReadChangeLog();
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->size(), 2);
    EXPECT_EQ(r->at(0).id, 3);
    EXPECT_EQ(r->at(0).date, QDate(2024, 5, 1));
    EXPECT_EQ(r->at(1).action, QStringLiteral("b"));
    EXPECT_EQ(r->at(1).operatorName, QStringLiteral("PC - ana"));
}

// Forward only: a higher counter may belong to rows another process is adding right now.
TEST_F(StoreTest, ResyncRaisesEachCounterToTheLargestIdPlusOne) {
    // Traced: Contract's largest id is 57, but its counter of 5000 is never lowered; Parcele's 900
    // gives 901 and the NULL is ignored; Plati2's only row is deleted, giving 1; IDLOG holds "abc"
    // and Log is empty, giving 1.
    exec(QStringLiteral("INSERT INTO Contract (IDCON) VALUES (57), (3)"));
    exec(QStringLiteral("INSERT INTO Parcele (IDPARC) VALUES (900), (NULL)"));
    exec(QStringLiteral("INSERT INTO Plati2 (IDPLATA) VALUES (12)"));
    exec(QStringLiteral("DELETE FROM Plati2"));  // deleted rows do not count
    SetCounter(QStringLiteral("IDCON"), 5000);
    SetCounter(QStringLiteral("IDPARC"), 2);
    WriteSetting(QStringLiteral("INDEX"), QStringLiteral("IDLOG"), QStringLiteral("abc"));
    SetCounter(QStringLiteral("DISPOZITIE"), 77);

    ASSERT_TRUE(ResyncCounters().ok());
    EXPECT_EQ(PeekCounter(QStringLiteral("IDCON")), QStringLiteral("5000"));
    EXPECT_EQ(PeekCounter(QStringLiteral("IDPARC")), QStringLiteral("901"));
    EXPECT_EQ(PeekCounter(QStringLiteral("IDLOG")), QStringLiteral("1"));
    EXPECT_EQ(PeekCounter(QStringLiteral("IDPLATA")), QStringLiteral("1"));
    EXPECT_EQ(PeekCounter(QStringLiteral("DISPOZITIE")), QStringLiteral("77"));
}

TEST_F(StoreTest, ResyncLeavesTheCounterOfAnUnreadableTable) {
    exec(QStringLiteral("INSERT INTO Contract (IDCON) VALUES (8)"));
    SetCounter(QStringLiteral("IDPARC"), 300);
    QFile f(path(QStringLiteral("Parcele.dbf")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Cutting Parcele.dbf to 20 bytes makes it unreadable; the resync reports failure and leaves
    // IDPARC at 300.
    f.resize(20);
    f.close();
    EXPECT_FALSE(ResyncCounters().ok());
    EXPECT_EQ(PeekCounter(QStringLiteral("IDPARC")), QStringLiteral("300"));
}

TEST_F(StoreTest, PackRemovesDeletedRowsAndFailsWhileTheTableIsOpenElsewhere) {
    exec(QStringLiteral("INSERT INTO Contract (IDCON, NUME1) VALUES (1, 'A'), (2, 'B'), (3, 'C')"));
    exec(QStringLiteral("DELETE FROM Contract WHERE IDCON = 2"));
    {
        // While this read-only handle is open, pack must fail; the block closes it before the
        // second pack.
        auto held = dbase::Table::open(path(QStringLiteral("Contract.dbf")), dbase::Table::ReadOnly);
        ASSERT_TRUE(held.ok());
        EXPECT_FALSE(PackTable(QStringLiteral("Contract")).ok());
    }
    ASSERT_TRUE(PackTable(QStringLiteral("Contract")).ok());
    const QJsonObject file = readWithDbfread(path(QStringLiteral("Contract.dbf")));
    EXPECT_EQ(file.value(QStringLiteral("deleted")).toInt(), 0);
    const QJsonArray recs = file.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(recs.size(), 2);
    // Rows 1 and 3 survive the pack, so the second record's first value is 3.
    EXPECT_EQ(recs[1].toArray()[0].toString(), QStringLiteral("3"));
}

TEST_F(StoreTest, DistinctValuesAreTheNonBlankOnesInOrder) {
    // The blank locality and the NULL area are left out, duplicates collapse, and results come
    // back sorted.
    exec(QStringLiteral("INSERT INTO Parcele (IDCON, LOCALIT, SUPRAF) VALUES "
                        "(1, 'VOINESTI', 2.5), (1, '', 1), (2, 'ARGESEL', 2.5), (1, 'VOINESTI', NULL), "
                        "(1, 'BRADU', 0.1234)"));
    exec(QStringLiteral("INSERT INTO Contract (IDCON, DATACON) VALUES (1, '2024-03-09')"));
    auto all = DistinctValues(QStringLiteral("Parcele"), QStringLiteral("LOCALIT"));
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(*all, QStringList({"ARGESEL", "BRADU", "VOINESTI"}));
    // The condition's value is bound, so a quote in it is only a value.
    auto some = DistinctValues(QStringLiteral("Parcele"), QStringLiteral("LOCALIT"),
                               QStringLiteral("IDCON = ? OR LOCALIT = ?"), {1, QStringLiteral("x' OR 1=1 --")});
    ASSERT_TRUE(some.ok());
    EXPECT_EQ(*some, QStringList({"BRADU", "VOINESTI"}));
    // Numbers come back as text with no trailing zeros, and dates as dd.MM.yyyy.
    EXPECT_EQ(*DistinctValues(QStringLiteral("Parcele"), QStringLiteral("SUPRAF")),
              QStringList({"0.1234", "1", "2.5"}));
    EXPECT_EQ(*DistinctValues(QStringLiteral("Contract"), QStringLiteral("DATACON")),
              QStringList({"09.03.2024"}));
    // A table name carrying a second statement and an unknown column are both refused.
    EXPECT_FALSE(DistinctValues(QStringLiteral("Parcele; DELETE FROM Parcele"), QStringLiteral("LOCALIT")).ok());
    EXPECT_FALSE(DistinctValues(QStringLiteral("Parcele"), QStringLiteral("NOSUCH")).ok());
}

TEST_F(StoreTest, ResetQueryClosesAndClearsTheHolder) {
    exec(QStringLiteral("INSERT INTO Contract (IDCON, NUME1) VALUES (1, 'A'), (2, 'B')"));
    Query q;
    // The SQL is kept as a list of pieces; IDCON >= 1 returns both rows, and the filter then keeps
    // only NUME1 = 'B', giving one row with id 2.
    q.sql << QStringLiteral("SELECT IDCON, NUME1 FROM Contract") << QStringLiteral("WHERE IDCON >= ?");
    q.params = {1};
    q.filter = [](const dbase::QueryResult& r, int row) { return r.value(row, 1) == QVariant(QStringLiteral("B")); };
    ASSERT_TRUE(q.open().ok());
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.value(0, QStringLiteral("IDCON")), QVariant(qint64(2)));
    // ResetQuery must close the query and also clear its SQL, parameters and filter, so the holder
    // can be filled again from nothing.
    ResetQuery(q);
    EXPECT_FALSE(q.isOpen());
    EXPECT_EQ(q.rowCount(), 0);
    EXPECT_TRUE(q.sql.isEmpty());
    EXPECT_TRUE(q.params.isEmpty());
    EXPECT_FALSE(q.filter);
}

}  // namespace
}  // namespace tolvan::test
