// tolvan-cli remote and suggest against the test peer program: a whole account's life, the
// remembered account, a bad line, and the suggestion page.

#include "cli/cli_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tolvan::test::CliResult;
using tolvan::test::runCli;

namespace {

// The peer program, listening until the test ends.
class PeerProcess {
public:
    // Starts the peer program named by REMOTE_PEER and waits up to 10 s for its first line, "PORTS
    // <tcp> <http>". Any other shape leaves both ports at 0, which `pointAt` then rejects with its
    // first assertion.
    explicit PeerProcess(const QStringList& args) {
        m_process.start(QStringLiteral(REMOTE_PEER), args);
        m_process.waitForReadyRead(10000);
        const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
        if (words.size() == 3) {
            tcp = words[1].toUShort();
            http = words[2].toUShort();
        }
    }
    // Closing the peer's standard input is what makes the peer program quit on its own. Only if it
    // has not finished within 3 s is it killed, and the last wait collects it.
    ~PeerProcess() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    // The next line the peer prints, waiting up to `ms`.
    QString nextLine(int ms = 10000) {
        // A line may already be buffered from an earlier read. The wait happens only when no whole
        // line is ready, and a timeout returns an empty string.
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(ms);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // Zero means the "PORTS" line was not read.
    quint16 tcp = 0;
    quint16 http = 0;

private:
    QProcess m_process;
};

class RemoteCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    // Points the command-line program at this peer through its own "machine set" command, so the
    // settings land in this test's home. The service URL keeps a trailing slash, unlike the one
    // `RemotePeer::serviceUrl` gives.
    void pointAt(const PeerProcess& peer) {
        ASSERT_NE(peer.tcp, 0);
        ASSERT_EQ(cli({"machine", "set", "ServiceUrl", QStringLiteral("http://127.0.0.1:%1/").arg(peer.http)}).exitCode, 0);
        ASSERT_EQ(cli({"machine", "set", "BackupPort", QString::number(peer.tcp)}).exitCode, 0);
    }
    // Each call runs the command-line program with `m_home` as its home, so every test starts from
    // an empty folder.
    CliResult cli(const QStringList& args) { return runCli(m_home.path(), args); }
    // The password is given in lower case while the peer's accounts hold "PAROLA7". The log-ins
    // below count on it being accepted as the same password.
    QStringList account() const { return {"--email", "ion@primaria.ro", "--password", "parola7"}; }

    QTemporaryDir m_home;
};

// A missing or unreadable file yields an empty array, so comparing two missing files would pass.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST_F(RemoteCli, AccountLifeFromConfirmationToDelete) {
    // Unconfirmed, so "remote info" must first report the address as not confirmed.
    PeerProcess peer({"--account", "ion@primaria.ro:PAROLA7:unconfirmed"});
    pointAt(peer);

    CliResult r = cli(QStringList{"remote", "info"} + account());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("E-mail confirmat: NU")) << r.out.toStdString();

    // 999 is not the account's code. The peer's default is 123456, which the next call sends.
    r = cli(QStringList{"remote", "confirm", "999"} + account());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Codul introdus este incorect!"));
    r = cli(QStringList{"remote", "confirm", "123456"} + account());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QString archive = m_home.path() + "/14122026_0.tlv";
    ASSERT_EQ(cli({"data", "init"}).exitCode, 0);
    r = cli({"backup", "save", archive});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The observation travels with the first copy. The second put has none, and the list shows it
    // as "***".
    r = cli(QStringList{"remote", "put", archive, "OBS=Inainte de plati"} + account());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Salvarea a fost memorata pe server."));
    r = cli(QStringList{"remote", "put", archive} + account());
    ASSERT_EQ(r.exitCode, 0);

    r = cli(QStringList{"remote", "list"} + account());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.trimmed().split('\n');
    // Two puts give two stored copies, numbered from the peer's `nextId` of 1000 upward.
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("1000,14.12.2026 12:00,Inainte de plati"));
    EXPECT_EQ(lines[1], QStringLiteral("1001,14.12.2026 13:00,***"));

    const QString back = m_home.path() + "/inapoi.tlv";
    r = cli(QStringList{"remote", "get", "1000", back} + account());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The fetched copy must be byte for byte the archive that was sent.
    EXPECT_EQ(readAll(back), readAll(archive));

    r = cli(QStringList{"remote", "delete", "1000"} + account());
    ASSERT_EQ(r.exitCode, 0);
    r = cli(QStringList{"remote", "list"} + account());
    // After deleting 1000, only the copy numbered 1001 is listed.
    EXPECT_EQ(r.out.trimmed().split('\n').size(), 1);

    // A wrong password ends with exit code 1 and the server's refusal text.
    r = cli({"remote", "info", "--email", "ion@primaria.ro", "--password", "gresita"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Parola este incorecta!"));

    // Nothing of the exchanges is left in the program folder.
    EXPECT_TRUE(QDir(m_home.path()).entryList({"Comanda*", "Primit*", "Down*"}, QDir::Files).isEmpty());
    QStringList temp = QDir(m_home.path() + "/Temp").entryList(QDir::Files);
    temp.removeAll("Tolvan.jnl");  // the engine's, from reading the list of stored copies
    EXPECT_TRUE(temp.isEmpty()) << temp.join(' ').toStdString();
    EXPECT_TRUE(QDir(m_home.path() + "/Data").entryList({"Stoc*", "Comanda*", "Primit*", "Down*", "1000*"},
                                                        QDir::Files).isEmpty());
}

// An archive that a restore would refuse is not sent (the server would keep a copy the user
// counts on and cannot use); a copy fetched to a name that is a link replaces the link and
// never writes where it points.
TEST_F(RemoteCli, PutSendsOnlyRestorableArchivesAndGetNeverWritesThroughALink) {
    // A confirmed account, so puts and gets are not held back by confirmation.
    PeerProcess peer({"--account", "ion@primaria.ro:PAROLA7"});
    pointAt(peer);
    ASSERT_EQ(cli({"data", "init"}).exitCode, 0);
    const QString good = m_home.path() + "/buna.tlv";
    ASSERT_EQ(cli({"backup", "save", good}).exitCode, 0);

    const QString damaged = m_home.path() + "/rupta.tlv";
    QFile::copy(good, damaged);
    // Cutting 7 bytes off the end gives an archive with a sound start but a damaged end.
    QFile::resize(damaged, QFileInfo(good).size() - 7);
    const QString notArchive = m_home.path() + "/text.tlv";
    QFile f(notArchive);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an archive at all");
    f.close();
    // Each bad file must be refused locally with exit code 1, before any transfer.
    for (const QString& bad : {damaged, notArchive}) {
        const CliResult r = cli(QStringList{"remote", "put", bad} + account());
        EXPECT_EQ(r.exitCode, 1) << bad.toStdString();
        EXPECT_TRUE(r.err.contains("Salvarea nu a fost transmisa")) << r.err.toStdString();
    }
    CliResult r = cli(QStringList{"remote", "list"} + account());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // An empty list is what shows that neither bad file reached the server.
    EXPECT_TRUE(r.out.trimmed().isEmpty()) << "nothing reached the server: " << r.out.toStdString();

    // The good archive becomes stored copy 1000, the one fetched below.
    ASSERT_EQ(cli(QStringList{"remote", "put", good} + account()).exitCode, 0);
    const QString victim = m_home.path() + "/altcineva.txt";
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("someone else's file");
    v.close();
    const QString out = m_home.path() + "/legatura.tlv";
    // `out` is a symbolic link to the victim file, so writing through it would overwrite the
    // victim.
    ASSERT_TRUE(QFile::link(victim, out));
    r = cli(QStringList{"remote", "get", "1000", out} + account());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("legatura simbolica")) << r.err.toStdString();
    // The file the link points to keeps its contents.
    EXPECT_EQ(readAll(victim), QByteArray("someone else's file"));
    QStringList temp = QDir(m_home.path() + "/Temp").entryList(QDir::Files);
    temp.removeAll("Tolvan.jnl");  // the engine's, from reading the list of stored copies
    EXPECT_TRUE(temp.isEmpty()) << temp.join(' ').toStdString();
}

// The new password is read from standard input, so it never shows in the process list.
TEST_F(RemoteCli, SetPassReadsTheNewPasswordFromStandardInput) {
    PeerProcess peer({"--account", "ion@primaria.ro:PAROLA7"});
    pointAt(peer);
    // Runs the program directly rather than through `runCli`, because it has to write to the
    // program's standard input. Both home variables point into this test's folder.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOLVAN_HOME", m_home.path());
    env.insert("TOLVAN_CONFIG_HOME", m_home.path() + "/cfg");
    p.setProcessEnvironment(env);
    // Both passwords are "-". The written lines show the order they are read in: the current
    // password first, then the new one.
    p.start(QStringLiteral(TOLVAN_CLI),
            {"remote", "setpass", "-", "--email", "ion@primaria.ro", "--password", "-"});
    ASSERT_TRUE(p.waitForStarted());
    p.write("parola7\nnoua9\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // No text about the command line may appear on the error output.
    EXPECT_FALSE(p.readAllStandardError().contains("linia de comanda"));

    // After the change, the old password must be refused and the new one accepted.
    EXPECT_EQ(cli(QStringList{"remote", "info"} + account()).exitCode, 1) << "the old one is refused";
    const CliResult r = cli({"remote", "info", "--email", "ion@primaria.ro", "--password", "noua9"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

TEST_F(RemoteCli, BadLineExitsOneWithTheReason) {
    struct Case {
        const char* fault;
        const char* expected;
    };
    // Each fault is started by the peer program's `--fault` option. "html-address" makes the
    // address page an error page instead of a line fault.
    const Case cases[] = {
        {"html-address", "Nu aveti internet!"},
        {"close-mid-reply", "Eroare la transmisie."},
        {"huge-frame", "Eroare la transmisie."},
    };
    for (const Case& c : cases) {
        // A fresh peer for each case. The previous one is stopped when it goes out of scope at the
        // end of the iteration.
        PeerProcess peer({"--account", "ion@primaria.ro:PAROLA7", "--fault", c.fault});
        pointAt(peer);
        const CliResult r = cli(QStringList{"remote", "info"} + account());
        EXPECT_EQ(r.exitCode, 1) << c.fault;
        EXPECT_EQ(r.err.trimmed(), QString::fromLatin1(c.expected)) << c.fault;
    }
    // No server at all.
    ASSERT_EQ(cli({"machine", "set", "ServiceUrl", "http://127.0.0.1:1"}).exitCode, 0);
    // The service URL now points at port 1, where no server is expected, so the address cannot be
    // fetched and the user is told there is no internet.
    const CliResult r = cli(QStringList{"remote", "list"} + account());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("Nu aveti internet!"));
}

TEST_F(RemoteCli, SuggestionSentAndChecked) {
    // No account is needed: suggestions only go to the web page.
    PeerProcess peer({});
    pointAt(peer);
    CliResult r = cli({"suggest", "NAME=Ion", "LOCALITY=Sagu / Arad", "PHONE=0722222777",
                       "EMAIL=ion@primaria.ro", "TEXT=O sugestie buna"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Mesajul a fost transmis!"));
    // The name arrives prefixed with "TOLVAN : ", the locality upper-cased, and spaces as "+". The
    // peer prints the query as its page reads it.
    EXPECT_EQ(peer.nextLine(), QStringLiteral("SUGGESTION nume=TOLVAN+:+Ion&comuna=SAGU+/+ARAD"
                                              "&telefon_fax=0722222777&mail=ion@primaria.ro"
                                              "&produs=O+sugestie+buna"));
    // A two-letter name is refused with the name error and exit code 1.
    r = cli({"suggest", "NAME=Io", "PHONE=0722222777", "EMAIL=ion@primaria.ro", "TEXT=O sugestie buna"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("Nume incorect!"));

    // Every Romanian letter reaches the page as the Windows-1250 byte it reads.
    r = cli({"suggest", QStringLiteral("NAME=Ştefan Ţăranu"), QStringLiteral("LOCALITY=Sânmărtin / Bistriţa"),
             "PHONE=0722222777", "EMAIL=ion@primaria.ro",
             QStringLiteral("TEXT=ă î â ş ţ ș ț\\nĂ Î Â Ş Ţ Ș Ț")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The "\n" typed in TEXT arrives as a CR LF pair, shown escaped by the peer. The comma-below ș
    // and ț come back as the cedilla ş and ţ, the only forms Windows-1250 has.
    EXPECT_EQ(peer.nextLine(), QStringLiteral("SUGGESTION nume=TOLVAN+:+Ştefan+Ţăranu&comuna=SÂNMĂRTIN+/+BISTRIŢA"
                                              "&telefon_fax=0722222777&mail=ion@primaria.ro"
                                              "&produs=ă+î+â+ş+ţ+ş+ţ\\r\\nĂ+Î+Â+Ş+Ţ+Ş+Ţ"));
}
