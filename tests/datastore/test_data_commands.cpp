// tolvan-cli data init, data pack, sql and log, run as a separate program on a temporary
// program folder.

#include "datastore/core/tables.h"
#include "datastore_fixture.h"
#include "startup/core/settings.h"

#include <QFile>

namespace tolvan::test {
namespace {

// Result of one CLI run: the exit code, plus all of stdout and all of stderr decoded as UTF-8. The
// code is -1 until a run fills it in.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// Each test gets a fresh temporary home folder. The test process and the spawned CLI are both
// pointed at it, so ReadSetting and PeekCounter here read what the CLI wrote.
class CliTest : public ::testing::Test {
protected:
    // The test stops if the temporary folder could not be made. Otherwise both in-process data
    // folders are set to home/Data, the folder where the CLI's tables are checked.
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        data = m_home.path() + QStringLiteral("/Data");
        appState().dataFolder = appState().localDataFolder = data;
    }

    // Runs the binary named by the TOLVAN_CLI define with the given arguments. It uses a copy of
    // the system environment with TOLVAN_HOME set to the temporary folder and TOLVAN_CONFIG_HOME
    // set to its cfg subfolder.
    CliRun cli(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLVAN_HOME"), m_home.path());
        env.insert(QStringLiteral("TOLVAN_CONFIG_HOME"), m_home.path() + QStringLiteral("/cfg"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TOLVAN_CLI), args);
        // This is EXPECT rather than ASSERT because gtest's ASSERT_* macros can only be used in
        // functions returning void. A run that takes longer than 60 seconds is marked failed, but
        // its results are still returned.
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Absolute path of home/Data, filled in by SetUp.
    QString data;
    QString home() const { return m_home.path(); }

private:
    // QTemporaryDir removes the folder and its contents when the fixture is destroyed, so each
    // test starts from an empty home.
    QTemporaryDir m_home;
};

// The first init must create the four tables listed below and record both the data version and the
// last-pack setting.
TEST_F(CliTest, InitCreatesUpgradesPacksAndAlignsCounters) {
    CliRun r = cli({QStringLiteral("data"), QStringLiteral("init")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const char* t : {"Contract.dbf", "Parcele.dbf", "Plati2.dbf", "Log.dbf"})
        EXPECT_TRUE(QFile::exists(data + QLatin1Char('/') + QLatin1String(t))) << t;
    EXPECT_EQ(ReadSetting(QStringLiteral("CONST"), QStringLiteral("Versiune")), QStringLiteral("1.0151"));
    EXPECT_FALSE(ReadSetting(QStringLiteral("CONST"), QStringLiteral("LASTPACK")).isEmpty());

    // An INSERT needs --write. Without it, sql refuses changes (see
    // SqlRefusesChangesWithoutWrite).
    r = cli({QStringLiteral("sql"), QStringLiteral("--write"),
             QStringLiteral("INSERT INTO Contract (IDCON, NRCON) VALUES (57, 1)")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The row inserted directly with IDCON 57 leaves the counter behind the table. This second
    // init must align the counter with the table.
    ASSERT_EQ(cli({QStringLiteral("data"), QStringLiteral("init")}).code, 0);
    // Worked number: the largest IDCON in the table is 57, so the counter must now read 58.
    EXPECT_EQ(PeekCounter(QStringLiteral("IDCON")), QStringLiteral("58"));
}

// The old payments table is only ever deleted; the steps before the upgrade open every table
// of the folder, so a damaged copy must be gone before them.
TEST_F(CliTest, InitIsNotStoppedByADamagedOldPaymentsTable) {
    ASSERT_EQ(cli({QStringLiteral("data"), QStringLiteral("init")}).code, 0);
    // A log row is written first so the final query can show that init, while deleting the old
    // table, left the other tables' rows intact.
    ASSERT_EQ(cli({QStringLiteral("log"), QStringLiteral("Pornire Tolvan")}).code, 0);
    // Each spelling gets its own pass: the file is written and init must delete it, so the match
    // on the old table's name cannot depend on case.
    for (const char* name : {"Plati.dbf", "PLATI.DBF"}) {
        SCOPED_TRACE(name);
        QFile plati(data + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(plati.open(QIODevice::WriteOnly));
        // The length of 25 is given explicitly because the literal contains a zero byte, which
        // would otherwise cut the write short.
        plati.write(QByteArray("\x03garbage, not a table\xff\x00\x1a", 25));
        plati.close();
        const CliRun r = cli({QStringLiteral("data"), QStringLiteral("init")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(plati.fileName()));
    }
    const CliRun r = cli({QStringLiteral("sql"), QStringLiteral("SELECT ACTIUNE FROM Log")});
    // The sql command prints a header line and then one line per row, each ending in CRLF.
    EXPECT_EQ(r.out, QStringLiteral("ACTIUNE\r\nPornire Tolvan\r\n"));
}

TEST_F(CliTest, SqlPrintsCsvWithAHeader) {
    ASSERT_EQ(cli({QStringLiteral("data"), QStringLiteral("init")}).code, 0);
    // The first row tests quoting: a comma and quotes in NUME1, a decimal area and a leap-day
    // date. The second row has a non-ASCII name and two NULLs.
    ASSERT_EQ(cli({QStringLiteral("sql"), QStringLiteral("--write"),
                   QStringLiteral("INSERT INTO Contract (IDCON, NUME1, SUPRAFT, VALOARE, DATACON) VALUES "
                                  "(1, 'POP, \"ION\"', 2.5, 1, '2024-02-29'), (2, 'ŞTEFAN', 4.5, NULL, NULL)")})
                  .code,
              0);
    const CliRun r = cli({QStringLiteral("sql"),
                       QStringLiteral("SELECT IDCON, NUME1, SUPRAFT, VALOARE, DATACON FROM Contract ORDER BY IDCON")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // 'POP, "ION"' is wrapped in quotes with its inner quotes doubled. The non-ASCII name passes
    // through unquoted. Each NULL prints as an empty field, so the last line ends in ",,".
    EXPECT_EQ(r.out, QStringLiteral("IDCON,NUME1,SUPRAFT,VALOARE,DATACON\r\n"
                                    "1,\"POP, \"\"ION\"\"\",2.5,1,2024-02-29\r\n"
                                    "2,ŞTEFAN,4.5,,\r\n"));
}

TEST_F(CliTest, SqlRefusesChangesWithoutWrite) {
    ASSERT_EQ(cli({QStringLiteral("data"), QStringLiteral("init")}).code, 0);
    ASSERT_EQ(cli({QStringLiteral("log"), QStringLiteral("Pornire Tolvan")}).code, 0);
    const QStringList refused = {
        QStringLiteral("DELETE FROM Log"),
        QStringLiteral("WITH x AS (SELECT 1) DELETE FROM Log"),
        QStringLiteral("SELECT 1; DELETE FROM Log"),
        QStringLiteral("ATTACH DATABASE '/tmp/x.db' AS x"),
        QStringLiteral("PRAGMA user_version = 3"),
    };
    for (const QString& sql : refused) {
        const CliRun r = cli({QStringLiteral("sql"), sql});
        EXPECT_EQ(r.code, 1) << sql.toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << sql.toStdString();
    }
    // A WITH that only reads is still allowed. N is 1 because the refused DELETEs left the one log
    // row written above.
    const CliRun r = cli({QStringLiteral("sql"), QStringLiteral("WITH n AS (SELECT COUNT(*) AS N FROM Log) SELECT N FROM n")});
    EXPECT_EQ(r.out, QStringLiteral("N\r\n1\r\n"));
    // A query that fails, here on an unknown table, also exits with 1.
    EXPECT_EQ(cli({QStringLiteral("sql"), QStringLiteral("SELECT * FROM Nope")}).code, 1);
}

TEST_F(CliTest, LogAppendsARowWithTheNextId) {
    ASSERT_EQ(cli({QStringLiteral("data"), QStringLiteral("init")}).code, 0);
    ASSERT_EQ(cli({QStringLiteral("log"), QStringLiteral("Pornire Tolvan")}).code, 0);
    ASSERT_EQ(cli({QStringLiteral("log"), QStringLiteral("Inchidere Tolvan")}).code, 0);
    const CliRun r = cli({QStringLiteral("sql"), QStringLiteral("SELECT IDLOG, ACTIUNE FROM Log ORDER BY IDLOG")});
    // In a fresh Log table the ids start at 1, and each log call takes the next one.
    EXPECT_EQ(r.out, QStringLiteral("IDLOG,ACTIUNE\r\n1,Pornire Tolvan\r\n2,Inchidere Tolvan\r\n"));
}

TEST_F(CliTest, WrongCallsAndFailuresHaveTheirExitCodes) {
    // Exit code 2 marks a call with a missing or unknown subcommand or argument. Code 1, tested
    // below, marks a command that ran and failed.
    EXPECT_EQ(cli({QStringLiteral("data")}).code, 2);
    EXPECT_EQ(cli({QStringLiteral("data"), QStringLiteral("fix")}).code, 2);
    EXPECT_EQ(cli({QStringLiteral("sql")}).code, 2);
    EXPECT_EQ(cli({QStringLiteral("sql"), QStringLiteral("--write")}).code, 2);
    EXPECT_EQ(cli({QStringLiteral("log")}).code, 2);

    ASSERT_EQ(cli({QStringLiteral("data"), QStringLiteral("init")}).code, 0);
    {
        // While the test process holds Parcele.dbf open, pack must fail with code 1 and a message.
        // After the block ends and held is destroyed, pack succeeds.
        auto held = dbase::Table::open(data + QStringLiteral("/Parcele.dbf"), dbase::Table::ReadOnly);
        ASSERT_TRUE(held.ok());
        const CliRun r = cli({QStringLiteral("data"), QStringLiteral("pack")});
        EXPECT_EQ(r.code, 1);
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_EQ(cli({QStringLiteral("data"), QStringLiteral("pack")}).code, 0);

    // A table cut short whose header still declares records may have held rows: refused and
    // left as it is for the user to see.
    QFile f(data + QStringLiteral("/Contract.dbf"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The file is cut to 10 bytes first. Then the record count at byte 4 of the header is set to
    // 5, so the header claims records the file cannot hold.
    f.resize(10);
    f.seek(4);
    f.write("\x05", 1);
    f.close();
    const CliRun r = cli({QStringLiteral("data"), QStringLiteral("init")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Contract"))) << r.err.toStdString();
    // The size is still 10, which shows init neither recreated nor rewrote the table.
    EXPECT_EQ(QFileInfo(data + QStringLiteral("/Contract.dbf")).size(), 10);
}

// A first start killed while it created the tables (by an older build) left an empty Log.dbf
// or a header without records: made again, with a warning, and the commands work.
TEST_F(CliTest, ATableWhoseCreationWasCutShortIsMadeAgain) {
    ASSERT_EQ(cli({QStringLiteral("data"), QStringLiteral("init")}).code, 0);
    QFile log(data + QStringLiteral("/Log.dbf"));
    ASSERT_TRUE(log.open(QIODevice::ReadWrite));
    // Log.dbf is emptied to zero bytes, and Plati2.dbf is cut to 40 bytes just below.
    log.resize(0);
    log.close();
    QFile plati(data + QStringLiteral("/Plati2.dbf"));
    ASSERT_TRUE(plati.open(QIODevice::ReadWrite));
    plati.resize(40);
    plati.close();
    // Init must succeed, name both remade files on stderr, and leave tables that accept a log
    // write and a query.
    const CliRun r = cli({QStringLiteral("data"), QStringLiteral("init")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Log.dbf"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Plati2.dbf"))) << r.err.toStdString();
    EXPECT_EQ(cli({QStringLiteral("log"), QStringLiteral("Pornire Tolvan")}).code, 0);
    EXPECT_EQ(cli({QStringLiteral("sql"), QStringLiteral("SELECT COUNT(*) FROM Plati2")}).code, 0);
}

// A header that counts fewer records than the file holds: told at the start, read as the
// header says, changes refused until `data repair`, which keeps the original under Old.
TEST_F(CliTest, ATableWithRecordsBeyondItsCountIsReportedAndRepairedOnRequest) {
    ASSERT_EQ(cli({QStringLiteral("data"), QStringLiteral("init")}).code, 0);
    // Two log rows are written so that the count patched below can cover only the first of them.
    ASSERT_EQ(cli({QStringLiteral("log"), QStringLiteral("Pornire Tolvan")}).code, 0);
    ASSERT_EQ(cli({QStringLiteral("log"), QStringLiteral("Inchidere Tolvan")}).code, 0);
    const QString path = data + QStringLiteral("/Log.dbf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(4);
    f.write("\x01", 1);  // the header now covers one of the two records
    f.close();
    // The size is taken before the checks below, so they can show the file was neither grown nor
    // shrunk.
    const qint64 size = QFileInfo(path).size();

    CliRun r = cli({QStringLiteral("data"), QStringLiteral("init")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Init still exits with 0, but the warning names the exact repair command to run.
    EXPECT_TRUE(r.err.contains(QStringLiteral("data repair Log"))) << r.err.toStdString();
    r = cli({QStringLiteral("sql"), QStringLiteral("SELECT ACTIUNE FROM Log")});
    // Only the row the header counts is read. The second record stays invisible.
    EXPECT_EQ(r.out, QStringLiteral("ACTIUNE\r\nPornire Tolvan\r\n"));
    // Writing is refused with exit code 1 while the header and the file disagree.
    EXPECT_EQ(cli({QStringLiteral("log"), QStringLiteral("Alta")}).code, 1);
    EXPECT_EQ(QFileInfo(path).size(), size) << "reading and a refused change leave the file";

    r = cli({QStringLiteral("data"), QStringLiteral("repair"), QStringLiteral("Log")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Old"))) << r.out.toStdString();
    // Repair leaves exactly one copy, matching Log.*.dbf, in home/Old, and that copy has the
    // damaged file's original size.
    const QStringList kept = QDir(home() + QStringLiteral("/Old")).entryList({QStringLiteral("Log.*.dbf")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(home() + QStringLiteral("/Old/") + kept[0]).size(), size);
    EXPECT_EQ(cli({QStringLiteral("log"), QStringLiteral("Alta")}).code, 0);
    // Repairing an unknown table fails with 1.
    EXPECT_EQ(cli({QStringLiteral("data"), QStringLiteral("repair"), QStringLiteral("Nope")}).code, 1);
}

// A header that counts more records than the file holds is refused on reading, and the refusal
// names the command that mends it.
TEST_F(CliTest, ATableCountingMoreRecordsThanItHoldsNamesTheRepair) {
    ASSERT_EQ(cli({QStringLiteral("data"), QStringLiteral("init")}).code, 0);
    ASSERT_EQ(cli({QStringLiteral("log"), QStringLiteral("Pornire Tolvan")}).code, 0);
    QFile f(data + QStringLiteral("/Log.dbf"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(4);
    // The header now claims 9 records while the file holds 1.
    f.write("\x09", 1);
    f.close();
    CliRun r = cli({QStringLiteral("sql"), QStringLiteral("SELECT ACTIUNE FROM Log")});
    EXPECT_EQ(r.code, 1);
    // The refusal must include the full repair command, not just its name.
    EXPECT_TRUE(r.err.contains(QStringLiteral("tolvan-cli data repair Log"))) << r.err.toStdString();
    r = cli({QStringLiteral("data"), QStringLiteral("repair"), QStringLiteral("Log")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli({QStringLiteral("sql"), QStringLiteral("SELECT ACTIUNE FROM Log")});
    // After repair, the one real row is read again.
    EXPECT_EQ(r.out, QStringLiteral("ACTIUNE\r\nPornire Tolvan\r\n"));
}

// Repair keeps the records the header covers; a header whose record or header length does not
// describe its columns would have it write every record shifted. Refused, the file unchanged,
// no copy left behind; zero padding after the column list is a header some writers make.
TEST_F(CliTest, RepairRefusesAHeaderWhoseLengthsLie) {
    ASSERT_EQ(cli({QStringLiteral("data"), QStringLiteral("init")}).code, 0);
    ASSERT_EQ(cli({QStringLiteral("log"), QStringLiteral("Pornire Tolvan")}).code, 0);
    ASSERT_EQ(cli({QStringLiteral("log"), QStringLiteral("Inchidere Tolvan")}).code, 0);
    const QString path = data + QStringLiteral("/Log.dbf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    // Reads the 16-bit little-endian value at the given offset. Here that is header length at
    // offset 8 and record length at offset 10, as read on the next two lines.
    auto u16 = [](const QByteArray& b, int at) { return quint8(b[at]) | (quint8(b[at + 1]) << 8); };
    const int headerLength = u16(original, 8);
    const int recordLength = u16(original, 10);
    // Returns a copy of the original with a 16-bit little-endian value written at the given
    // offset. For example, 300 is written as the bytes 0x2C, 0x01.
    auto withLength = [&](int at, int value) {
        QByteArray b = original;
        b[at] = char(value & 0xFF);
        b[at + 1] = char(value >> 8);
        return b;
    };
    // The same table with one zero byte more between the column list and the records.
    QByteArray padded = withLength(8, headerLength + 1);
    // The header length goes up by one and a zero is inserted where the records used to begin, so
    // the new length still points exactly at the first record.
    padded.insert(headerLength, '\0');
    const struct {
        const char* name;
        QByteArray bytes;
        // True where repair must succeed, false where it must refuse and leave no trace.
        bool mended;
    } cases[] = {
        {"record length one byte too long", withLength(10, recordLength + 1), false},
        {"record length far too long", withLength(10, recordLength + 40), false},
        {"header length reaching into the records", withLength(8, headerLength + 3), false},
        {"header length with zero padding", padded, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Old is emptied each pass, so the empty-folder check sees only this case's leftovers.
        QDir(home() + QStringLiteral("/Old")).removeRecursively();
        // Truncate ensures no bytes from the previous case remain past the end of this one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const CliRun r = cli({QStringLiteral("data"), QStringLiteral("repair"), QStringLiteral("Log")});
        if (c.mended) {
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            const CliRun rows = cli({QStringLiteral("sql"), QStringLiteral("SELECT ACTIUNE FROM Log")});
            // Both rows must survive repair of the padded header, not just the one the count
            // covers.
            EXPECT_EQ(rows.out, QStringLiteral("ACTIUNE\r\nPornire Tolvan\r\nInchidere Tolvan\r\n"));
            continue;
        }
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("nu poate fi reparata"))) << r.err.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The table must still be byte-for-byte identical to what this case wrote.
        EXPECT_EQ(f.readAll(), c.bytes) << "the table is left as it was";
        f.close();
        // No copy may be left in Old for a refused repair.
        EXPECT_TRUE(QDir(home() + QStringLiteral("/Old")).entryList(QDir::Files).isEmpty());
    }
}

}  // namespace
}  // namespace tolvan::test
