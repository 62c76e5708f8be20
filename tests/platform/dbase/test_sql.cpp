/*
 * Tests drive the SQL layer over dBase tables in a temporary folder: the fixture creates Contract
 * and Parcele and opens a Database over them, and each test writes rows through SQL or through a
 * separate Table handle, then checks the answers, the raw file bytes, or both. Several tests copy
 * the module's tables into SQLite temp tables and require identical rows from both, and read
 * EXPLAIN QUERY PLAN to check that inner joins look rows up by an index and that ORDER BY needs no
 * sorting step of SQLite's. Byte comparisons use byte 4 as the low byte of the record count and
 * leave out the first four header bytes, which the dBase layout gives to the version and the date
 * of the last update.
 */
#include "platform/dbase/database.h"
#include "platform/dbase/table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvan::dbase;

namespace {

// A file that cannot be opened gives an empty array, because readAll on an unopened file returns
// nothing.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// VALOARE is 6 wide with 2 decimals, so 999.99 is the largest value that fits; SUPRAFT keeps 4
// decimals.
QList<Field> contractLayout() {
    return {Field::numeric(QStringLiteral("IDCON"), 10), Field::character(QStringLiteral("NUME1"), 40),
            Field::date(QStringLiteral("DATACON")), Field::numeric(QStringLiteral("SUPRAFT"), 10, 4),
            Field::numeric(QStringLiteral("VALOARE"), 6, 2)};
}

// SUPRAF is 10 wide with 4 decimals, too narrow for 1e9, which
// AFailedMultiTableChangeLeavesNothingHalfDone relies on to make a statement fail.
QList<Field> parcelLayout() {
    return {Field::numeric(QStringLiteral("IDCON"), 10), Field::numeric(QStringLiteral("IDPARC"), 10),
            Field::character(QStringLiteral("TARLANR"), 32), Field::numeric(QStringLiteral("SUPRAF"), 10, 4)};
}

class DbaseSql : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(Table::create(path(QStringLiteral("Contract.dbf")), contractLayout()));
        ASSERT_TRUE(Table::create(path(QStringLiteral("Parcele.dbf")), parcelLayout()));
        auto db = Database::open(m_dir.path());
        ASSERT_TRUE(db) << db.error().text().toStdString();
        m_db = std::move(*db);
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // An ASSERT failure here returns only from this helper; the test itself keeps running.
    void exec(const QString& sql, const QVariantList& p = {}) {
        auto s = m_db->exec(sql, p);
        ASSERT_TRUE(s) << sql.toStdString() << ": " << s.error().text().toStdString();
    }
    // A failed query records a test failure and yields an empty QueryResult, so row counts after
    // it read 0.
    QueryResult query(const QString& sql, const QVariantList& p = {}) {
        auto r = m_db->query(sql, p);
        EXPECT_TRUE(r) << sql.toStdString() << ": " << (r ? "" : r.error().text().toStdString());
        return r ? *r : QueryResult();
    }
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

}  // namespace

// Tables are listed by file name without the extension; the file created below has the upper-case
// extension ".DBF", yet it attaches, and it is found by a name in another case.
TEST_F(DbaseSql, AttachesEveryTableOfTheFolderUnderItsName) {
    EXPECT_EQ(m_db->tables(), (QStringList{QStringLiteral("Contract"), QStringLiteral("Parcele")}));
    ASSERT_TRUE(Table::create(path(QStringLiteral("Plati2.DBF")), parcelLayout()));
    ASSERT_TRUE(m_db->refresh());
    EXPECT_TRUE(m_db->hasTable(QStringLiteral("plati2")));
    // Once the file is gone and refresh() has run, the name is neither listed nor usable in a
    // query.
    QFile::remove(path(QStringLiteral("Plati2.DBF")));
    ASSERT_TRUE(m_db->refresh());
    EXPECT_FALSE(m_db->hasTable(QStringLiteral("Plati2")));
    auto r = m_db->query(QStringLiteral("SELECT * FROM Plati2"));
    EXPECT_FALSE(r);
}

TEST_F(DbaseSql, ValuesMapToSqlTypesAndBlanksToEmptyOrNull) {
    auto t = Table::open(path(QStringLiteral("Contract.dbf")));
    // The second row is blank in every column, to check how each type reads back when empty.
    ASSERT_TRUE((*t)->append({{qint64(7), QStringLiteral("ŞTEFĂNESCU ŢICU"), QDate(2003, 2, 1), 1.25, 10.5},
                              {QVariant(), QString(), QVariant(), QVariant(), QVariant()}}));
    const QueryResult r = query(QStringLiteral(
        "SELECT IDCON, typeof(IDCON), NUME1, DATACON, typeof(SUPRAFT), SUPRAFT, rowid "
        "FROM Contract ORDER BY rowid"));
    ASSERT_EQ(r.rowCount(), 2);
    // A numeric column without decimals comes back as a 64-bit integer, and SQLite's typeof
    // reports integer; SUPRAFT, which has decimals, reports real.
    EXPECT_EQ(r.value(0, 0), QVariant(qint64(7)));
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("integer"));
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("ŞTEFĂNESCU ŢICU"));
    EXPECT_EQ(r.value(0, 3), QVariant(QDate(2003, 2, 1)));
    EXPECT_EQ(r.value(0, 4).toString(), QStringLiteral("real"));
    // Rowids start at 1 for the first record of the file.
    EXPECT_EQ(r.value(0, "rowid"), QVariant(qint64(1)));
    EXPECT_TRUE(r.value(1, 0).isNull());
    // In the blank row, text reads as an empty string while the number, date and decimal columns
    // read as NULL.
    EXPECT_EQ(r.value(1, 2), QVariant(QString()));
    EXPECT_FALSE(r.value(1, 2).isNull()) << "blank text is '' and never NULL";
    EXPECT_TRUE(r.value(1, 3).isNull());
    EXPECT_TRUE(r.value(1, 5).isNull());
    EXPECT_EQ(r.declaredType(0), QStringLiteral("DECIMAL(10,0)"));
    EXPECT_EQ(r.columnType(0), ColumnType::Integer);
    EXPECT_EQ(r.columnType(2), ColumnType::Text);
    EXPECT_EQ(r.columnType(3), ColumnType::Date);
    EXPECT_EQ(r.columnType(5), ColumnType::Real);
    // The SQL text form of a date, and comparisons with bound dates.
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT DATACON || '' FROM Contract WHERE IDCON = 7"))->toString(),
              QStringLiteral("2003-02-01"));
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT count(*) FROM Contract WHERE DATACON >= ?"),
                           {QDate(2003, 1, 31)})->toInt(), 1);
}

// Text as the file holds it: padded with spaces or NULs, full width, Windows-1250 letters,
// a NUL inside the value. Written byte by byte so the padding is what other programs leave.
TEST_F(DbaseSql, TextIsTrimmedOfTrailingBlanksOnlyAndKeepsItsBytes) {
    struct Case {
        QByteArray stored;  // NUME1's 40 bytes, padded below with `pad`
        char pad;
        QString expected;
    };
    // Exactly 40 characters and no padding at all; every stored value must fit NUME1's 40 bytes,
    // or the padding count below would go negative.
    const QString full = QString(39, QLatin1Char('X')) + QLatin1Char('Y');
    const QList<Case> cases = {
        {"AB", '\0', QStringLiteral("AB")},
        {"AB", ' ', QStringLiteral("AB")},
        {"  A  B", ' ', QStringLiteral("  A  B")},                  // inner and leading blanks stay
        {"ABCDEFGHIJ       ", '\0', QStringLiteral("ABCDEFGHIJ")},  // spaces then NULs
        {QByteArray("A\0B", 3), ' ', QString::fromUtf8("A\0B", 3)},  // a NUL inside is kept
        {full.toLatin1(), ' ', full},                               // no blank at all
        {"\xAA" "TEFAN \xDE" "ICU", '\0', QStringLiteral("ŞTEFAN ŢICU")},
        {"", ' ', QString()},
        {"", '\0', QString()},
    };
    const QString file = path(QStringLiteral("Contract.dbf"));
    {
        auto t = Table::open(file);
        QList<Table::Row> rows;
        // Placeholder rows give the file records of the right layout; their NUME1 bytes are then
        // overwritten directly in the file.
        for (qsizetype i = 0; i < cases.size(); ++i)
            rows.append({qint64(i + 1), QStringLiteral("placeholder"), QVariant(), QVariant(), QVariant()});
        ASSERT_TRUE((*t)->append(rows));
    }
    QByteArray bytes = fileBytes(file);
    // Header length from bytes 8 and 9 and record length from bytes 10 and 11, both little-endian.
    // With 5 fields the header would be 32 + 5 × 32 + 1 = 193 and a record 1 + 10 + 40 + 8 + 10 +
    // 6 = 75, so case 2's NUME1 would start at 193 + 150 + 11 = 354.
    const int header = quint8(bytes[8]) | quint8(bytes[9]) << 8;
    const int record = quint8(bytes[10]) | quint8(bytes[11]) << 8;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        QByteArray value = cases[i].stored;
        value.append(QByteArray(40 - value.size(), cases[i].pad));
        bytes.replace(header + int(i) * record + 1 + 10, 40, value);  // flag byte, IDCON(10)
    }
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The file is rewritten whole at its old size, so only the NUME1 bytes differ.
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const QueryResult r = query(QStringLiteral("SELECT NUME1 FROM Contract ORDER BY IDCON"));
    ASSERT_EQ(r.rowCount(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Each value comes back as expected and never as NULL, even when all 40 bytes are padding.
        EXPECT_EQ(r.value(int(i), 0).toString(), cases[i].expected) << "case " << i;
        EXPECT_FALSE(r.value(int(i), 0).isNull()) << "case " << i;
    }
}

TEST_F(DbaseSql, WritesAreCutAndRoundedAndOverflowFailsCleanly) {
    // 41 characters, 40 'X' then 'Y', so cutting to the column's width drops exactly the 'Y'.
    const QString longName = QString(41, QLatin1Char('X')).replace(40, 1, QLatin1Char('Y'));
    exec(QStringLiteral("INSERT INTO Contract (IDCON, NUME1, SUPRAFT, VALOARE, DATACON) VALUES (?, ?, ?, ?, ?)"),
         {1, longName, 2.123456, 9.999, QDate(2020, 5, 6)});
    const QueryResult r = query(QStringLiteral("SELECT NUME1, SUPRAFT, VALOARE FROM Contract"));
    EXPECT_EQ(r.value(0, 0).toString(), QString(40, QLatin1Char('X')));
    // 2.123456 rounds to SUPRAFT's 4 decimals, giving 2.1235, and 9.999 rounds to VALOARE's 2
    // decimals, giving 10.00, which still fits 6 characters.
    EXPECT_DOUBLE_EQ(r.value(0, 1).toDouble(), 2.1235);
    EXPECT_DOUBLE_EQ(r.value(0, 2).toDouble(), 10.0);

    const QByteArray before = fileBytes(path(QStringLiteral("Contract.dbf")));
    struct Bad {
        const char* sql;
        QVariantList params;
    };
    // Each one must fail: 1000.00 and -1000.00 need 7 and 8 characters where VALOARE has 6,
    // 12345678901 has 11 digits where IDCON has 10, the text holds characters the test expects the
    // table's encoding to refuse, 31.02.2020 is no date, and "mult" is no number.
    const QList<Bad> bad = {
        {"INSERT INTO Contract (IDCON, VALOARE) VALUES (2, ?)", {1000.0}},
        {"INSERT INTO Contract (IDCON) VALUES (?)", {qint64(12345678901)}},
        {"INSERT INTO Contract (IDCON, NUME1) VALUES (2, ?)", {QStringLiteral("日本")}},
        {"INSERT INTO Contract (IDCON, DATACON) VALUES (2, ?)", {QStringLiteral("31.02.2020")}},
        {"INSERT INTO Contract (IDCON, SUPRAFT) VALUES (2, ?)", {QStringLiteral("mult")}},
        {"UPDATE Contract SET VALOARE = ? WHERE IDCON = 1", {-1000.0}},
    };
    for (const Bad& b : bad) {
        auto s = m_db->exec(QString::fromLatin1(b.sql), b.params);
        ASSERT_FALSE(s) << b.sql;
        EXPECT_FALSE(s.error().message.contains(QLatin1Char('*')));
        EXPECT_TRUE(s.error().message.contains(QStringLiteral("Contract.dbf"))) << s.error().message.toStdString();
    }
    const QByteArray after = fileBytes(path(QStringLiteral("Contract.dbf")));
    // From byte 4 on, the record count and every record must be as they were before the failed
    // writes.
    EXPECT_EQ(after.mid(4), before.mid(4)) << "failed writes leave the records as they were";
}

TEST_F(DbaseSql, DeleteMarksRowsAndUpdateKeepsOtherColumns) {
    exec(QStringLiteral("INSERT INTO Contract (IDCON, NUME1, VALOARE) VALUES (1, 'A', 1), (2, 'B', 2), (3, 'C', 3)"));
    exec(QStringLiteral("DELETE FROM Contract WHERE IDCON = 2"));
    // Exactly one row was marked deleted.
    EXPECT_EQ(m_db->changes(), 1);
    exec(QStringLiteral("UPDATE Contract SET VALOARE = VALOARE * 10 WHERE NUME1 = ?"), {QStringLiteral("C")});
    const QueryResult r = query(QStringLiteral("SELECT IDCON, NUME1, VALOARE FROM Contract ORDER BY IDCON"));
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(1, 1).toString(), QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(r.value(1, 2).toDouble(), 30);
    // The file still holds 3 records; the deleted one is only flagged.
    auto t = Table::open(path(QStringLiteral("Contract.dbf")), Table::ReadOnly);
    EXPECT_EQ(*(*t)->recordCount(), 3u);
    bool deleted = false;
    ASSERT_TRUE((*t)->read(1, &deleted));
    EXPECT_TRUE(deleted);
    // Closes this handle first: like widenField, pack is an exclusive operation and fails while
    // another handle is open.
    t->reset();
    // Only pack removes deleted rows; rowids then follow the new positions.
    ASSERT_TRUE(m_db->pack(QStringLiteral("Contract")));
    // Packing leaves 2 records, so the largest rowid is 2 and byte 4 of the header reads 2.
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT max(rowid) FROM Contract"))->toInt(), 2);
    EXPECT_EQ(fileBytes(path(QStringLiteral("Contract.dbf")))[4], 2);
}

TEST_F(DbaseSql, AFailedMultiTableChangeLeavesNothingHalfDone) {
    exec(QStringLiteral("INSERT INTO Contract (IDCON, NUME1) VALUES (1, 'A')"));
    exec(QStringLiteral("INSERT INTO Parcele (IDCON, IDPARC, SUPRAF) VALUES (1, 10, 1.5), (1, 11, 2)"));
    // Snapshots taken from byte 4 on, before a transaction that is never committed.
    const QByteArray contract = fileBytes(path(QStringLiteral("Contract.dbf"))).mid(4);
    const QByteArray parcels = fileBytes(path(QStringLiteral("Parcele.dbf"))).mid(4);
    {
        Transaction tx(*m_db);
        ASSERT_TRUE(tx.status());
        exec(QStringLiteral("DELETE FROM Parcele WHERE IDCON = 1"));
        exec(QStringLiteral("INSERT INTO Contract (IDCON, NUME1) VALUES (2, 'B')"));
        exec(QStringLiteral("UPDATE Contract SET NUME1 = 'Z' WHERE IDCON = 1"));
        // The second row does not fit: the statement fails, the transaction is not committed.
        EXPECT_FALSE(m_db->exec(QStringLiteral("INSERT INTO Parcele (IDCON, IDPARC, SUPRAF) VALUES (2, 12, 1), (2, 13, 1e9)")));
    }
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(fileBytes(path(QStringLiteral("Contract.dbf"))).mid(4), contract);
    EXPECT_EQ(fileBytes(path(QStringLiteral("Parcele.dbf"))).mid(4), parcels);

    // A statement that fails inside a transaction is undone alone; the rest commits.
    {
        Transaction tx(*m_db);
        exec(QStringLiteral("INSERT INTO Contract (IDCON, NUME1) VALUES (3, 'C')"));
        // VALOARE 1e6 does not fit, so neither row 4 nor row 5 is stored, while ids 3 and A2
        // commit; the table then holds 2 records, ids 1 and 3.
        EXPECT_FALSE(m_db->exec(QStringLiteral("INSERT INTO Contract (IDCON, NUME1, VALOARE) VALUES (4, 'D', 0), (5, 'E', 1e6)")));
        exec(QStringLiteral("UPDATE Contract SET NUME1 = 'A2' WHERE IDCON = 1"));
        ASSERT_TRUE(tx.commit());
    }
    const QueryResult r = query(QStringLiteral("SELECT IDCON, NUME1 FROM Contract ORDER BY IDCON"));
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("A2"));
    EXPECT_EQ(r.value(1, 0).toInt(), 3);
    EXPECT_EQ(fileBytes(path(QStringLiteral("Contract.dbf")))[4], 2);
}

TEST_F(DbaseSql, ChangesByAnotherHandleShowAtTheNextStatement) {
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT count(*) FROM Contract"))->toInt(), 0);
    auto other = Table::open(path(QStringLiteral("Contract.dbf")));
    // The append goes through a separate handle, not through m_db, and is expected in the very
    // next statement.
    ASSERT_TRUE((*other)->append({{qint64(1), QStringLiteral("A"), QVariant(), QVariant(), QVariant()}}));
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT count(*) FROM Contract"))->toInt(), 1);
    ASSERT_TRUE((*other)->updateField(0, 1, QStringLiteral("B")));
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT NUME1 FROM Contract WHERE IDCON = 1"))->toString(), QStringLiteral("B"));
    // While the other handle is open, exclusive operations fail at once and nothing changes.
    auto s = m_db->widenField(QStringLiteral("Contract"), QStringLiteral("NUME1"), 60);
    EXPECT_FALSE(s);
    EXPECT_TRUE(m_db->hasTable(QStringLiteral("Contract")));
    // Closing the other handle is what lets the second widenField succeed; the stored value B
    // survives the change of width.
    other->reset();
    ASSERT_TRUE(m_db->widenField(QStringLiteral("Contract"), QStringLiteral("NUME1"), 60));
    EXPECT_EQ(m_db->fields(QStringLiteral("Contract"))->at(1).width, 60);
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT NUME1 FROM Contract"))->toString(), QStringLiteral("B"));
}

// What one statement read may serve the next only while the file shows no change; an
// in-place update by another handle keeps size and count but moves the file's times.
TEST_F(DbaseSql, AKeptCopyIsDroppedWhenAnotherHandleUpdatesInPlace) {
    const QString file = path(QStringLiteral("Contract.dbf"));
    {
        auto t = Table::open(file);
        ASSERT_TRUE((*t)->append({{qint64(1), QStringLiteral("VECHI"), QVariant(), QVariant(), QVariant()}}));
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Sets the modification time an hour back, so the update by another handle below moves it to a
    // visibly different time.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    f.close();
    const QString sql = QStringLiteral("SELECT NUME1 FROM Contract WHERE IDCON = 1");
    EXPECT_EQ(m_db->scalar(sql)->toString(), QStringLiteral("VECHI"));
    // Asked twice with no change in between, so the second answer may come from what the first
    // statement read.
    EXPECT_EQ(m_db->scalar(sql)->toString(), QStringLiteral("VECHI"));
    auto other = Table::open(file);
    // The in-place update keeps the file's size and record count; only its times show the change.
    ASSERT_TRUE((*other)->updateField(0, 1, QStringLiteral("NOU")));
    EXPECT_EQ(m_db->scalar(sql)->toString(), QStringLiteral("NOU"));
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT count(*) FROM Contract WHERE NUME1 = 'NOU'"))->toInt(), 1);
}

TEST_F(DbaseSql, EqualityJoinsUseAnIndexAndMatchNativeTables) {
    constexpr int kContracts = 3000, kParcels = 15000;
    {
        auto c = Table::open(path(QStringLiteral("Contract.dbf")));
        auto p = Table::open(path(QStringLiteral("Parcele.dbf")));
        QList<Table::Row> cs, ps;
        for (int i = 1; i <= kContracts; ++i)
            cs.append({qint64(i), QStringLiteral("N%1").arg(i), QVariant(), QVariant(), QVariant()});
        for (int i = 1; i <= kParcels; ++i)
            ps.append({qint64(i % kContracts + 1), qint64(i), QStringLiteral("T%1").arg(i % 7), 0.5});
        ASSERT_TRUE((*c)->append(cs));
        ASSERT_TRUE((*p)->append(ps));
        // Deleting record 0 removes contract 1, so the join yields kContracts - 1 = 2999 groups;
        // the temp copies are made after the delete and do not hold it either.
        ASSERT_TRUE((*c)->setDeleted(0, true));
    }
    exec(QStringLiteral("CREATE TEMP TABLE nc AS SELECT * FROM Contract"));
    exec(QStringLiteral("CREATE TEMP TABLE np AS SELECT * FROM Parcele"));
    const QString join = QStringLiteral(
        "SELECT C.IDCON, count(*), sum(P.SUPRAF), min(P.TARLANR) FROM %1 P JOIN %2 C ON P.IDCON = C.IDCON "
        "GROUP BY C.IDCON ORDER BY C.IDCON");
    const QueryResult viaModule = query(join.arg(QStringLiteral("Parcele"), QStringLiteral("Contract")));
    const QueryResult native = query(join.arg(QStringLiteral("np"), QStringLiteral("nc")));
    ASSERT_EQ(viaModule.rowCount(), kContracts - 1);
    ASSERT_EQ(viaModule.rowCount(), native.rowCount());
    for (int i = 0; i < native.rowCount(); ++i)
        ASSERT_EQ(viaModule.row(i), native.row(i)) << i;
    bool indexed = false;
    const QueryResult plan = query(QStringLiteral("EXPLAIN QUERY PLAN ") +
                                   join.arg(QStringLiteral("Parcele"), QStringLiteral("Contract")));
    // Any row of the plan may carry the text the test looks for; the inner table must not be read
    // by a full scan.
    for (int i = 0; i < plan.rowCount(); ++i)
        indexed = indexed || plan.value(i, "detail").toString().contains(QStringLiteral("VIRTUAL TABLE INDEX 10"));
    // The plan, not a stopwatch, guards against a nested full scan (minutes on these rows).
    EXPECT_TRUE(indexed) << "the inner table is searched by its IDCON index";
    // Text keys, and a text parameter against a numeric column.
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT count(*) FROM Parcele WHERE TARLANR = ?"), {QStringLiteral("T3")})->toInt(),
              (kParcels + 4) / 7);
    // The text '42' bound against the numeric IDCON still finds the contract.
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT NUME1 FROM Contract WHERE IDCON = ?"), {QStringLiteral("42")})->toString(),
              QStringLiteral("N42"));
    // The record of id 1 is deleted, so no row matches and scalar holds NULL.
    EXPECT_TRUE(m_db->scalar(QStringLiteral("SELECT NUME1 FROM Contract WHERE IDCON = 1"))->isNull()) << "deleted";
}

// Leases and their payments joined as the payment reports join them, with either table named
// first: the same rows as SQLite's own tables give, and a plan that finds the inner table's
// rows by id. A year or a contract type is shared by many records; driving the inner loop by
// it instead reads every payment of the year once per contract (minutes at a register's size).
TEST_F(DbaseSql, JoinsGiveNativeRowsInBothOrdersAndLookUpTheInnerTableById) {
    constexpr int kLeases = 600, kYears = 5;
    const auto N = [](const char* name, int width, int decimals = 0) {
        return Field::numeric(QLatin1String(name), width, decimals);
    };
    const auto C = [](const char* name, int width) { return Field::character(QLatin1String(name), width); };
    ASSERT_TRUE(m_db->createTable(QStringLiteral("Lease"), {N("IDCON", 10), C("TIPCON", 32), C("NUME1", 40)}));
    ASSERT_TRUE(m_db->createTable(QStringLiteral("Pay"), {N("IDCON", 10), N("IDPLATA", 10), N("ANAFERENT", 6),
                                                           C("PRODUS", 32), N("DEPLATA", 10, 2), N("PLATA", 10, 2)}));
    {
        auto lease = Table::open(path(QStringLiteral("Lease.dbf")));
        auto pay = Table::open(path(QStringLiteral("Pay.dbf")));
        QList<Table::Row> ls, ps;
        for (int i = 1; i <= kLeases; ++i)
            ls.append({qint64(i), i % 7 == 0 ? QStringLiteral("CONCESIUNE") : QStringLiteral("ARENDA"),
                       QStringLiteral("NUME %1").arg(i % 250)});
        // Year after year, as a register grows; payments of leases that are gone (ids past the
        // last lease), leases without payments (ids divisible by 11), blank amounts.
        qint64 id = 0;
        // Each year adds payments for ids 1 to 620 except multiples of 11, that is 620 − 56 = 564
        // rows, 2820 over five years; ids 601 to 620 have no lease, PRODUS is blank unless i % 3
        // == 0, and PLATA is NULL when i % 5 == 0.
        for (int y = 0; y < kYears; ++y)
            for (int i = 1; i <= kLeases + 20; ++i)
                if (i % 11 != 0)
                    ps.append({qint64(i), ++id, qint64(2020 + y), i % 3 ? QString() : QStringLiteral("GRAU"),
                               100.0 + i % 13, i % 5 == 0 ? QVariant() : QVariant(90.0 + i % 17)});
        ASSERT_TRUE((*lease)->append(ls));
        ASSERT_TRUE((*pay)->append(ps));
        // Record 4 of the leases (id 5) and record 10 of the payments are marked deleted, and the
        // temp copies made below do not hold them.
        ASSERT_TRUE((*lease)->setDeleted(4, true));
        ASSERT_TRUE((*pay)->setDeleted(10, true));
    }
    exec(QStringLiteral("CREATE TEMP TABLE nLease AS SELECT * FROM Lease"));
    exec(QStringLiteral("CREATE TEMP TABLE nPay AS SELECT * FROM Pay"));
    // %1 the leases, %2 the payments; {from} is where the two orders differ.
    const QStringList statements = {
        QStringLiteral("SELECT count(*) {from} WHERE A.TIPCON = 'ARENDA' AND B.ANAFERENT = 2024"),
        QStringLiteral("SELECT A.NUME1, B.ANAFERENT, sum(round(B.PLATA * 100)) {from} "
                       "WHERE A.TIPCON = 'ARENDA' AND B.PLATA <> 0 AND B.ANAFERENT = ? GROUP BY A.NUME1, B.ANAFERENT"),
        QStringLiteral("SELECT A.NUME1, A.IDCON, coalesce(B.PRODUS, ''), B.PLATA {from} WHERE B.ANAFERENT = ? AND B.PLATA > 0"),
        QStringLiteral("SELECT A.IDCON, sum(B.DEPLATA) - sum(coalesce(B.PLATA, 0)) AS REST {from} "
                       "WHERE A.TIPCON = 'ARENDA' AND B.ANAFERENT <= ? GROUP BY A.IDCON HAVING REST > 0"),
        QStringLiteral("SELECT A.IDCON, B.IDPLATA {from} WHERE B.IDPLATA = 77 OR A.NUME1 = 'NUME 3'"),
    };
    // The third form is a comma join whose WHERE clause ends in AND; placed before a statement's
    // own WHERE it yields "AND WHERE", which the loop below collapses, e.g. "… A.IDCON = B.IDCON
    // AND A.TIPCON = 'ARENDA' …".
    const QStringList orders = {QStringLiteral("FROM %1 A JOIN %2 B ON A.IDCON = B.IDCON"),
                                QStringLiteral("FROM %2 B JOIN %1 A ON A.IDCON = B.IDCON"),
                                QStringLiteral("FROM %2 B, %1 A WHERE A.IDCON = B.IDCON AND")};
    // Rows are compared as sorted text, because the statements set no order; NULL prints as <NULL>
    // so it stays apart from an empty string.
    const auto sortedTexts = [](const QueryResult& r) {
        QStringList rows;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList cells;
            for (const QVariant& v : r.row(i))
                cells << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
            rows << cells.join(QLatin1Char('|'));
        }
        rows.sort();
        return rows;
    };
    for (const QString& statement : statements) {
        for (const QString& order : orders) {
            QString sql = statement;
            sql.replace(QStringLiteral("{from}"), order);
            if (order.endsWith(QLatin1String("AND")))
                sql.replace(QStringLiteral("AND WHERE"), QStringLiteral("AND"));
            // Statements with a placeholder all take the year 2023.
            const QVariantList params = sql.contains(QLatin1Char('?')) ? QVariantList{2023} : QVariantList{};
            const QStringList viaModule = sortedTexts(query(sql.arg(QStringLiteral("Lease"), QStringLiteral("Pay")), params));
            const QStringList native = sortedTexts(query(sql.arg(QStringLiteral("nLease"), QStringLiteral("nPay")), params));
            // The native side must return rows, so the comparison is never between two empty
            // results.
            ASSERT_FALSE(native.isEmpty()) << sql.toStdString();
            ASSERT_EQ(viaModule, native) << sql.toStdString();
            // EXPLAIN QUERY PLAN lists the loops from the outermost; the inner one must be a
            // lookup by IDCON (column 0 of both tables), never a scan or a lookup by year.
            const QueryResult plan = query(QStringLiteral("EXPLAIN QUERY PLAN ") +
                                               sql.arg(QStringLiteral("Lease"), QStringLiteral("Pay")),
                                           params);
            // Only plan rows that mention a virtual table are kept, one per loop over a module
            // table, the outer loop first.
            QStringList loops;
            for (int i = 0; i < plan.rowCount(); ++i)
                if (const QString d = plan.value(i, "detail").toString(); d.contains(QLatin1String("VIRTUAL TABLE")))
                    loops << d;
            if (statement.contains(QLatin1String(" OR ")))
                continue;  // an OR across both tables leaves no equality to look up by
            ASSERT_EQ(loops.size(), 2) << sql.toStdString();
            // The inner loop's detail must contain "INDEX 1000:", the lookup by IDCON that the
            // comment above names.
            EXPECT_TRUE(loops[1].contains(QLatin1String("INDEX 1000:"))) << sql.toStdString() << "\n"
                                                                         << loops.join('\n').toStdString();
        }
    }
}

// The module hands rows over in ORDER BY order itself: the same rows in the same order as SQLite
// gives for the same values in its own tables, with NULLs, blanks, letters outside ASCII,
// negative numbers, descending terms, a deleted record and a transaction's own changes.
TEST_F(DbaseSql, OrdersRowsByAnyColumnsAsNativeTablesDo) {
    const QStringList names = {QString(), QStringLiteral("ŞTEFAN"), QStringLiteral("STEFAN"),
                               QStringLiteral("Ăla"), QStringLiteral("ala"), QStringLiteral("a b"),
                               QStringLiteral("ab"), QStringLiteral("Zed"), QStringLiteral("ţarc")};
    {
        auto t = Table::open(path(QStringLiteral("Contract.dbf")));
        QList<Table::Row> rows;
        // Names cycle through all 9 entries, blank first; DATACON is NULL every 5th row, SUPRAFT
        // every 7th and otherwise (i % 11 − 5) × 0.75, from −3.75 to 3.75, and VALOARE every 4th
        // and otherwise 0 to 5.
        for (int i = 1; i <= 400; ++i)
            rows.append({qint64(i), names[i % names.size()],
                         i % 5 == 0 ? QVariant() : QVariant(QDate(2020, 1 + i % 12, 1 + i % 3)),
                         i % 7 == 0 ? QVariant() : QVariant((i % 11 - 5) * 0.75),
                         i % 4 == 0 ? QVariant() : QVariant(double(i % 6))});
        ASSERT_TRUE((*t)->append(rows));
        // Record 9 (id 10) is deleted before the copy is made, so neither side returns it.
        ASSERT_TRUE((*t)->setDeleted(9, true));
    }
    exec(QStringLiteral("CREATE TEMP TABLE nc AS SELECT * FROM Contract"));
    const QStringList orders = {
        QStringLiteral("ORDER BY NUME1, IDCON"),
        QStringLiteral("ORDER BY DATACON DESC, NUME1, IDCON"),
        QStringLiteral("ORDER BY SUPRAFT, VALOARE DESC, IDCON"),
        QStringLiteral("ORDER BY NUME1 DESC, IDCON DESC LIMIT 7"),
        QStringLiteral("ORDER BY DATACON, IDCON"),
        // The Romanian order of names: the module leaves it to SQLite, or gives the same.
        QStringLiteral("ORDER BY NUME1 COLLATE RO, IDCON"),
        QStringLiteral("ORDER BY DATACON, NUME1 COLLATE RO DESC, IDCON"),
    };
    const auto compare = [&](const QString& where) {
        for (const QString& order : orders) {
            const QString sql = QStringLiteral("SELECT IDCON, NUME1, DATACON, SUPRAFT, VALOARE FROM %1 ") +
                                where + QLatin1Char(' ') + order;
            const QueryResult viaModule = query(sql.arg(QStringLiteral("Contract")));
            const QueryResult native = query(sql.arg(QStringLiteral("nc")));
            ASSERT_GT(native.rowCount(), 0) << order.toStdString();
            ASSERT_EQ(viaModule.rowCount(), native.rowCount()) << order.toStdString();
            // As texts: the copy declares its own types (numbers, dates as text).
            const auto texts = [](const QVariantList& row) {
                QStringList out;
                for (const QVariant& v : row)
                    out.append(v.isNull() ? QStringLiteral("<NULL>")
                               : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                                 : v.toString());
                return out;
            };
            for (int i = 0; i < native.rowCount(); ++i)
                ASSERT_EQ(texts(viaModule.row(i)), texts(native.row(i))) << order.toStdString() << " row " << i;
        }
    };
    compare(QString());
    // The second pass filters rows by a condition on two columns before ordering them.
    compare(QStringLiteral("WHERE SUPRAFT > 0 OR NUME1 = ''"));
    // RO is the alphabet's order (A < Ă, S < Ş, T < Ţ), not the code points' (Ă, Ş, ţ after Z).
    QStringList byName;
    const QueryResult ro = query(QStringLiteral("SELECT DISTINCT NUME1 FROM Contract ORDER BY NUME1 COLLATE RO"));
    for (int i = 0; i < ro.rowCount(); ++i)
        byName << ro.value(i, 0).toString();
    // RO puts letters with diacritics right after their base letter and ignores case between Ă and
    // a, unlike the code-point order that puts Ă, Ş and ţ after Z.
    EXPECT_EQ(byName, (QStringList{"", "a b", "ab", "ala", "Ăla", "STEFAN", "ŞTEFAN", "ţarc", "Zed"}));
    // The order is the module's own: SQLite adds no sorting step.
    const QueryResult plan = query(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM Contract ") + orders[1]);
    for (int i = 0; i < plan.rowCount(); ++i)
        EXPECT_FALSE(plan.value(i, "detail").toString().contains(QStringLiteral("TEMP B-TREE")))
            << plan.value(i, "detail").toString().toStdString();
    // Inside a transaction, its new and changed rows take their places.
    exec(QStringLiteral("BEGIN"));
    for (const QString& table : {QStringLiteral("Contract"), QStringLiteral("nc")}) {
        exec(QStringLiteral("INSERT INTO %1 (IDCON, NUME1, SUPRAFT) VALUES (1000, 'ab', -9), (1001, '', NULL)").arg(table));
        exec(QStringLiteral("UPDATE %1 SET NUME1 = 'AAA', DATACON = '2030-01-01' WHERE IDCON = 3").arg(table));
    }
    compare(QString());
    // Rolls back both tables' changes together.
    exec(QStringLiteral("ROLLBACK"));
}

TEST_F(DbaseSql, TempTablesAndParametersWorkAlongside) {
    // Quotes and a statement separator in a bound value must come back unchanged through a temp
    // table.
    const QString tricky = QStringLiteral("O'Brien \"; DROP TABLE Contract; --");
    exec(QStringLiteral("INSERT INTO Contract (IDCON, NUME1) VALUES (?, ?)"), {1, tricky});
    exec(QStringLiteral("CREATE TEMP TABLE Temp0 (IDCON INTEGER, NUME TEXT)"));
    exec(QStringLiteral("INSERT INTO Temp0 SELECT IDCON, NUME1 FROM Contract"));
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT NUME FROM Temp0"))->toString(), tricky);
    // A placeholder with no value, two statements in one query and a syntax error each fail rather
    // than run.
    EXPECT_FALSE(m_db->exec(QStringLiteral("SELECT ?"), {}));
    EXPECT_FALSE(m_db->query(QStringLiteral("SELECT ?; SELECT 2"), {1}));
    EXPECT_FALSE(m_db->query(QStringLiteral("SELEC nonsense")));
}

TEST_F(DbaseSql, CreatedTablesAreAttachedAndRefuseDuplicates) {
    ASSERT_TRUE(m_db->createTable(QStringLiteral("Log"), {Field::numeric(QStringLiteral("IDLOG"), 10), Field::character(QStringLiteral("ACTIUNE"), 120)}));
    exec(QStringLiteral("INSERT INTO Log VALUES (1, 'Pornire')"));
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT ACTIUNE FROM Log"))->toString(), QStringLiteral("Pornire"));
    // LOG differs from Log only in case and must be refused; so must a text column of width 0,
    // which must leave no file behind.
    EXPECT_FALSE(m_db->createTable(QStringLiteral("LOG"), {Field::numeric(QStringLiteral("IDLOG"), 10)}));
    EXPECT_FALSE(m_db->createTable(QStringLiteral("Bad"), {Field::character(QStringLiteral("X"), 0)}));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Bad.dbf"))));
}

TEST(DbaseSqlErrors, ADamagedTableIsRefusedWithItsName) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("Plati2.dbf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Text long enough to hold a 32-byte header but not a table header; opening the folder must
    // fail and name the file.
    f.write("this is not a table but it is long enough to have a header of 32 bytes");
    f.close();
    auto db = Database::open(dir.path());
    ASSERT_FALSE(db);
    EXPECT_TRUE(db.error().text().contains(QStringLiteral("Plati2.dbf"))) << db.error().text().toStdString();
}
