// Ids are never handed out twice: counters that cannot be stored or read are refused with
// their reason, a lost or garbled settings file does not restart ids below the tables' own,
// and `data init` beside processes adding contracts never moves a counter back.

#include "cli/cli_runner.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using tolvan::test::CliResult;
using tolvan::test::runCli;

namespace {

// The platform's own text for an errno value, so the checks below match whatever wording the
// system gives for EFBIG, EISDIR and EACCES.
QString reason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// A missing or unreadable file reads as an empty array, so the before/after comparisons still work
// when the file is gone.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a fresh temporary home; its Data folder holds Tolvan.set and the lock file
// Tolvan.set.lck that the tests inspect and tamper with.
class CliIdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        data = home.path() + "/Data";
    }

    CliResult cli(const QStringList& args) { return runCli(home.path(), args); }

    // The same environment runCli builds, for tests that must drive QProcess themselves to set
    // resource limits or run processes side by side.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOLVAN_HOME", home.path());
        env.insert("TOLVAN_CONFIG_HOME", home.path() + "/cfg");
        return env;
    }

    // Arguments for adding one lease contract whose NRCON and first name follow nrcon, so repeated
    // adds differ; on success the CLI prints the new IDCON, which the tests read from stdout.
    static QStringList addContract(const QString& nrcon) {
        return {"contract",
                "add",
                "--yes",
                "TIPCON=ARENDA",
                "NRCON=" + nrcon,
                "DATACON=01.01.2024",
                "EXPIRA=01.01.2034",
                "NUME1=ION " + nrcon,
                "NUME2=AGRO SRL",
                "JUD2=ALBA"};
    }

    // One column of a query, each row's value as text.
    QStringList column(const QString& sql) {
        const CliResult r = cli({"sql", sql});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Query output rows end in CRLF and the first line is the column header; a row with
        // several columns comes back as one comma-joined line.
        QStringList lines = r.out.split("\r\n", Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst();  // the header
        return lines;
    }

    QTemporaryDir home;
    QString data;
};

TEST_F(CliIdsTest, CounterThatCannotBeStoredOrReadIsRefusedWithItsReason) {
    // Setting the counter creates Tolvan.set and its lock file, both of which the steps below
    // compare or remove.
    ASSERT_EQ(cli({"counter", "set", "IDCON", "41"}).exitCode, 0);
    const QByteArray before = fileBytes(data + "/Tolvan.set");

    // A full disk: the file-size limit makes the write fail for any user, root included.
    QProcess p;
    p.setProcessEnvironment(environment());
    // Runs in the child before the CLI starts: with SIGXFSZ ignored, going past the 8-byte size
    // limit makes the write fail with EFBIG instead of killing the process.
    p.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {8, 8};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(QStringLiteral(TOLVAN_CLI), {"counter", "next", "IDCON"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray());
    EXPECT_TRUE(err.contains(data + "/Tolvan.set")) << err.toStdString();
    EXPECT_TRUE(err.contains(reason(EFBIG))) << err.toStdString();
    // The failed write must leave the file byte for byte as it was, with nothing partly written.
    EXPECT_EQ(fileBytes(data + "/Tolvan.set"), before);

    // The lock's file cannot be made: a folder in its place stops root as well.
    ASSERT_TRUE(QFile::remove(data + "/Tolvan.set.lck"));
    ASSERT_TRUE(QDir().mkpath(data + "/Tolvan.set.lck"));
    // All three commands that write settings go through the lock, including setting set on an
    // unrelated key.
    for (const QStringList& args :
         {QStringList{"counter", "next", "IDCON"}, QStringList{"counter", "set", "IDCON", "50"},
          QStringList{"setting", "set", "CONST", "JUDET", "3"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliResult r = cli(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains(data + "/Tolvan.set.lck")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(reason(EISDIR))) << r.err.toStdString();
    }
    ASSERT_TRUE(QDir(data + "/Tolvan.set.lck").removeRecursively());
    EXPECT_EQ(fileBytes(data + "/Tolvan.set"), before);

    // Permissions are restored before the checks so a failed expectation cannot leave the folder
    // unwritable when the temporary home is removed.
    if (::geteuid() != 0) {  // a read-only folder stops only other users
        QFile::remove(data + "/Tolvan.set.lck");
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const CliResult r = cli({"counter", "next", "IDCON"});
        QFile::setPermissions(
            data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(reason(EACCES))) << r.err.toStdString();
    }

    // A counter that is not a whole number is named, never taken as 1. `setting set` refuses
    // to store one, so it is garbled by hand.
    ASSERT_EQ(cli({"data", "init"}).exitCode, 0);
    ASSERT_EQ(cli({"setting", "set", "INDEX", "IDCON", "abc"}).exitCode, 1);
    {
        QString text = QString::fromLatin1(fileBytes(data + "/Tolvan.set"));
        // (?m) makes ^ match at every line start; an existing IDCON line is overwritten, otherwise
        // an INDEX section is appended with CRLF endings like the rest of the file.
        const QRegularExpression counter(QStringLiteral("(?m)^IDCON=[^\r\n]*"));
        if (text.contains(counter))
            text.replace(counter, QStringLiteral("IDCON=abc"));
        else
            text += QStringLiteral("\r\n[INDEX]\r\nIDCON=abc\r\n");
        QFile f(data + "/Tolvan.set");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toLatin1());
    }
    // next, peek and a contract add must all stop with the value and the file named; an empty
    // Contract table and the value still reading "abc" show that nothing fell back to 1.
    for (const QStringList& args : {QStringList{"counter", "next", "IDCON"},
                                    QStringList{"counter", "peek", "IDCON"}, addContract("7")}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliResult r = cli(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains("contorul IDCON nu este un numar intreg (\"abc\")") &&
                    r.err.contains(data + "/Tolvan.set"))
            << r.err.toStdString();
    }
    EXPECT_EQ(column("SELECT IDCON FROM Contract"), QStringList());
    EXPECT_EQ(cli({"setting", "get", "INDEX", "IDCON"}).out, "abc\n");
}

// Contracts get ids 1, 2, 3; then the settings file is lost three ways, and each following add
// must still continue from the table, giving 4, 5 and 6.
TEST_F(CliIdsTest, LostOrGarbledSettingsFileDoesNotRepeatIds) {
    ASSERT_EQ(cli({"data", "init"}).exitCode, 0);
    QStringList ids;
    for (const char* nrcon : {"1", "2", "3"}) {
        const CliResult r = cli(addContract(nrcon));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        ids << r.out.trimmed();
    }
    // A parcel on contract 3 puts a row in Parcele as well, so its ids are checked for repeats
    // too.
    CliResult r = cli({"parcel", "add", "3", "--yes", "SUPRAF=1.5", "PARCNR=1", "TARLANR=1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ids, QStringList({"1", "2", "3"}));

    struct Loss {
        const char* name;
        QByteArray bytes;  // empty: the file is deleted
    };
    const Loss losses[] = {
        {"deleted", {}},
        {"garbled",
         QByteArray("\x00\xff[IND\x01\r\nIDCON\x00=\xfe\r\n", 17) + QByteArray(300, '\x9c')},
        {"emptied", QByteArray("\r\n")},
    };
    int nrcon = 10;
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.name);
        QFile::remove(data + "/Tolvan.set");
        if (!loss.bytes.isEmpty()) {
            QFile f(data + "/Tolvan.set");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(loss.bytes);
        }
        r = cli(addContract(QString::number(++nrcon)));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString idcon = r.out.trimmed();
        EXPECT_FALSE(ids.contains(idcon)) << idcon.toStdString();
        EXPECT_EQ(idcon.toLongLong(), ids.last().toLongLong() + 1);
        ids << idcon;
        r = cli({"parcel", "add", idcon, "--yes", "SUPRAF=2", "PARCNR=2", "TARLANR=2"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // Every table's ids distinct, the change log's included.
    for (const char* sql : {"SELECT COUNT(*) - COUNT(DISTINCT IDCON) FROM Contract",
                            "SELECT COUNT(*) - COUNT(DISTINCT IDPARC) FROM Parcele",
                            "SELECT COUNT(*) - COUNT(DISTINCT IDLOG) FROM Log"})
        EXPECT_EQ(column(sql), QStringList({"0"})) << sql;
    // One parcel from before the losses plus one per loss gives 4.
    EXPECT_EQ(column("SELECT COUNT(*) FROM Parcele"), QStringList({"4"}));

    // data init aligns a counter below the table, and leaves a higher one where it is.
    ASSERT_EQ(cli({"counter", "set", "IDCON", "2"}).exitCode, 0);
    ASSERT_EQ(cli({"data", "init"}).exitCode, 0);
    EXPECT_EQ(cli({"counter", "peek", "IDCON"}).out, "7\n");
    ASSERT_EQ(cli({"counter", "set", "IDCON", "500"}).exitCode, 0);
    ASSERT_EQ(cli({"data", "init"}).exitCode, 0);
    EXPECT_EQ(cli({"counter", "peek", "IDCON"}).out, "500\n");
}

// Four workstations add contracts while a fifth runs `data init` over and over: every add
// succeeds and no id is handed out twice.
TEST_F(CliIdsTest, DataInitBesideFourAddingProcesses) {
    ASSERT_EQ(cli({"data", "init"}).exitCode, 0);  // the day's pack is done here
    // 4 stations adding 16 contracts each gives 64 ids that must all differ.
    constexpr int kStations = 4;
    constexpr int kEach = 16;
    struct Station {
        QProcess process;
        int done = 0;
        QStringList ids;
        QStringList failures;
    };
    Station stations[kStations];
    // NRCON is (s+1)*1000 + done, so station 2's fifth add uses 3004 and no two contracts share a
    // number.
    const auto startAdd = [&](int s) {
        stations[s].process.setProcessEnvironment(environment());
        stations[s].process.start(QStringLiteral(TOLVAN_CLI),
                                  addContract(QString::number((s + 1) * 1000 + stations[s].done)));
    };
    for (int s = 0; s < kStations; ++s) startAdd(s);
    QProcess init;
    init.setProcessEnvironment(environment());
    init.start(QStringLiteral(TOLVAN_CLI), {"data", "init"});
    int inits = 0;
    QStringList initFailures;

    // A station stops once it has finished its adds or has failed, so its first error is kept and
    // not buried under later ones.
    const auto running = [&] {
        for (const Station& s : stations)
            if (s.done < kEach && s.failures.isEmpty())
                return true;
        return false;
    };
    while (running()) {
        for (int s = 0; s < kStations; ++s) {
            Station& st = stations[s];
            // Waiting only 5 ms per station polls all of them in turn, so no station is held up
            // behind another.
            if (st.done == kEach || !st.failures.isEmpty() || !st.process.waitForFinished(5))
                continue;
            if (st.process.exitStatus() != QProcess::NormalExit || st.process.exitCode() != 0) {
                st.failures << QString::fromUtf8(st.process.readAllStandardError());
                continue;
            }
            st.ids << QString::fromUtf8(st.process.readAllStandardOutput()).trimmed();
            if (++st.done < kEach)
                startAdd(s);
        }
        // init is restarted as soon as each run ends, so data init keeps running for as long as
        // the adds go on; inits counts the runs that finished.
        if (init.state() == QProcess::NotRunning || init.waitForFinished(5)) {
            ++inits;
            if (init.exitCode() != 0)
                initFailures << QString::fromUtf8(init.readAllStandardError());
            init.start(QStringLiteral(TOLVAN_CLI), {"data", "init"});
        }
    }
    // The last init run is waited for so the table checks below see its finished result.
    init.waitForFinished(60000);
    if (init.exitCode() != 0)
        initFailures << QString::fromUtf8(init.readAllStandardError());

    QStringList all;
    for (const Station& s : stations) {
        EXPECT_TRUE(s.failures.isEmpty()) << s.failures.join('\n').toStdString();
        all += s.ids;
    }
    EXPECT_TRUE(initFailures.isEmpty()) << initFailures.join('\n').toStdString();
    // More than one finished run shows that data init actually overlapped with the adds.
    EXPECT_GT(inits, 1);
    ASSERT_EQ(all.size(), kStations * kEach);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), kStations * kEach);
    // Count and distinct count come back on one comma-joined row, so 64 unique ids read as
    // "64,64".
    EXPECT_EQ(
        column("SELECT COUNT(*), COUNT(DISTINCT IDCON) FROM Contract").join(' ').toStdString(),
        QString("%1,%1").arg(kStations * kEach).toStdString());
    EXPECT_EQ(column("SELECT COUNT(*) - COUNT(DISTINCT IDLOG) FROM Log").join(' ').toStdString(),
              "0");
}

}  // namespace
