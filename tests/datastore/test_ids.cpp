// New ids: the counter checked against its table's largest id under the counter's lock.

#include "datastore/core/changelog.h"
#include "datastore/core/ids.h"
#include "datastore/core/tables.h"
#include "datastore_fixture.h"
#include "startup/core/settings.h"

#include <QFile>

namespace tolvan::test {
namespace {

// Each test starts with all tables created and known largest ids: Contract 57, Parcele 900 next to
// a NULL id, and Log 12. Plati2 held id 40 but was then emptied.
class IdsTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        ASSERT_TRUE(CreateMissingTables().ok());
        session = db();
        ASSERT_TRUE(session);
        for (const char* sql : {"INSERT INTO Contract (IDCON) VALUES (57), (3)",
                                "INSERT INTO Parcele (IDPARC) VALUES (900), (NULL)",
                                "INSERT INTO Log (IDLOG) VALUES (12)",
                                "INSERT INTO Plati2 (IDPLATA) VALUES (40)", "DELETE FROM Plati2"})
            ASSERT_TRUE(session->exec(QLatin1String(sql)).ok()) << sql;
    }
    // Replaces the settings file with the given raw bytes. QFile closes it when f leaves scope,
    // before any NextId call reads it.
    void putSettings(const QByteArray& bytes) {
        QFile f(path(QStringLiteral("Tolvan.set")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The session NextId is called on. It must be reset before a table file is deleted, then
    // reopened.
    std::unique_ptr<dbase::Database> session;
};

TEST_F(IdsTest, NewIdIsAboveTheLargestInTheTableWhateverTheCounter) {
    struct Case {
        const char* name;
        QByteArray settings;  // empty: no settings file
        const char* table;
        const char* column;
        qint64 id;
    };
    const QByteArray garbage = QByteArray("\x01\xff\x00[INDEX\x7f]", 10) + QByteArray(64, '\xa0');
    // Worked cases: counter 17 with table maximum 900 gives 901, and counter 5000 above 57 is used
    // as it is. For Log, counter 12 equals the maximum and gives 13, and counter 13 also gives 13.
    // The emptied Plati2 gives 1.
    const Case cases[] = {
        {"no settings file", {}, "Contract", "IDCON", 58},
        {"garbled settings file", garbage, "Contract", "IDCON", 58},
        {"counter behind", "[INDEX]\r\nIDPARC=17\r\n", "Parcele", "IDPARC", 901},
        {"counter ahead", "[INDEX]\r\nIDCON=5000\r\n", "Contract", "IDCON", 5000},
        {"counter just above", "[INDEX]\r\nIDLOG=13\r\n", "Log", "IDLOG", 13},
        {"counter at the largest", "[INDEX]\r\nIDLOG=12\r\n", "Log", "IDLOG", 13},
        {"names in other case", "[INDEX]\r\nIDCON=1\r\n", "contract", "idcon", 58},
        {"deleted rows do not count", {}, "Plati2", "IDPLATA", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings file is removed each pass, so a counter from one case never reaches the
        // next.
        QFile::remove(path(QStringLiteral("Tolvan.set")));
        if (!c.settings.isEmpty())
            putSettings(c.settings);
        auto id = NextId(*session, QLatin1String(c.table), QLatin1String(c.column));
        ASSERT_TRUE(id.ok()) << id.error().text().toStdString();
        EXPECT_EQ(*id, c.id);
        // The counter, stored under the upper-case column name, is left at the returned id plus
        // one, so 901 leaves 902.
        EXPECT_EQ(PeekCounter(QString::fromLatin1(c.column).toUpper()), QString::number(c.id + 1));
    }
}

TEST_F(IdsTest, NoIdWhenTheCounterOrTheTableCannotBeTrusted) {
    // A counter that is not a number must stop NextId with an error naming the counter and the
    // settings file path, and must stay "abc".
    putSettings("[INDEX]\r\nIDCON=abc\r\nIDLOG=4\r\n");
    auto id = NextId(*session, QStringLiteral("Contract"), QStringLiteral("IDCON"));
    ASSERT_FALSE(id.ok());
    EXPECT_TRUE(
        id.error().text().contains(QStringLiteral("contorul IDCON nu este un numar intreg")));
    EXPECT_TRUE(id.error().text().contains(path(QStringLiteral("Tolvan.set"))));
    EXPECT_EQ(ReadSetting(QStringLiteral("INDEX"), QStringLiteral("IDCON")), QStringLiteral("abc"));

    // Only the register's numbered tables: a name from outside never becomes SQL.
    for (const auto& [table, column] :
         {std::pair{"Contract", "IDPARC"}, std::pair{"Stoc", "IDSTOC"},
          std::pair{"Log; DROP TABLE Log", "IDLOG"}}) {
        SCOPED_TRACE(table);
        EXPECT_FALSE(NextId(*session, QLatin1String(table), QLatin1String(column)).ok());
    }
    // A table that is gone: the log's counter is left as it was.
    session.reset();
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Log.dbf"))));
    session = db();
    EXPECT_FALSE(NextId(*session, QStringLiteral("Log"), QStringLiteral("IDLOG")).ok());
    // The IDLOG=4 written to the settings file is still there, untouched by the failed call.
    EXPECT_EQ(PeekCounter(QStringLiteral("IDLOG")), QStringLiteral("4"));
}

// The change log takes its ids the same way.
TEST_F(IdsTest, ChangeLogRowsGoAboveTheLargestLogId) {
    QFile::remove(path(QStringLiteral("Tolvan.set")));
    ASSERT_TRUE(LogAction(*session, QStringLiteral("Pornire Tolvan")).ok());
    ASSERT_TRUE(LogAction(*session, QStringLiteral("Inchidere Tolvan")).ok());
    // The row with id 12 from SetUp comes first. The two LogAction calls, made with no settings
    // file, take 13 and 14.
    const auto r = rows(QStringLiteral("SELECT IDLOG FROM Log ORDER BY IDLOG"));
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.value(1, 0), QVariant(qint64(13)));
    EXPECT_EQ(r.value(2, 0), QVariant(qint64(14)));
}

}  // namespace
}  // namespace tolvan::test
