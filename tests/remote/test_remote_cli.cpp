// tolvan-cli remote and suggest against the test peer program: a whole account's life, the
// remembered account, a bad line, and the suggestion page.

#include "cli/cli_runner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tolvan::test::CliResult;
using tolvan::test::runCli;

namespace {

// The peer program, listening until the test ends.
class PeerProcess {
public:
    explicit PeerProcess(const QStringList& args) {
        m_process.start(QStringLiteral(REMOTE_PEER), args);
        m_process.waitForReadyRead(10000);
        const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
        if (words.size() == 3) {
            tcp = words[1].toUShort();
            http = words[2].toUShort();
        }
    }
    ~PeerProcess() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    // The next line the peer prints, waiting up to `ms`.
    QString nextLine(int ms = 10000) {
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(ms);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    quint16 tcp = 0;
    quint16 http = 0;

private:
    QProcess m_process;
};

class RemoteCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    void pointAt(const PeerProcess& peer) {
        ASSERT_NE(peer.tcp, 0);
        ASSERT_EQ(cli({"machine", "set", "ServiceUrl", QStringLiteral("http://127.0.0.1:%1/").arg(peer.http)}).exitCode, 0);
        ASSERT_EQ(cli({"machine", "set", "BackupPort", QString::number(peer.tcp)}).exitCode, 0);
    }
    CliResult cli(const QStringList& args) { return runCli(m_home.path(), args); }
    QStringList account() const { return {"--email", "ion@primaria.ro", "--password", "parola7"}; }

    QTemporaryDir m_home;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST_F(RemoteCli, AccountLifeFromConfirmationToDelete) {
    PeerProcess peer({"--account", "ion@primaria.ro:PAROLA7:unconfirmed"});
    pointAt(peer);

    CliResult r = cli(QStringList{"remote", "info"} + account());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("E-mail confirmat: NU")) << r.out.toStdString();

    r = cli(QStringList{"remote", "confirm", "999"} + account());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Codul introdus este incorect!"));
    r = cli(QStringList{"remote", "confirm", "123456"} + account());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QString archive = m_home.path() + "/14122026_0.tlv";
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 3000; ++i)
        f.write(QByteArray::number(i * 7919) + '\0');
    f.close();
    r = cli(QStringList{"remote", "put", archive, "OBS=Inainte de plati"} + account());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Salvarea a fost memorata pe server."));
    r = cli(QStringList{"remote", "put", archive} + account());
    ASSERT_EQ(r.exitCode, 0);

    r = cli(QStringList{"remote", "list"} + account());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("1000,14.12.2026 12:00,Inainte de plati"));
    EXPECT_EQ(lines[1], QStringLiteral("1001,14.12.2026 13:00,***"));

    const QString back = m_home.path() + "/inapoi.tlv";
    r = cli(QStringList{"remote", "get", "1000", back} + account());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readAll(back), readAll(archive));

    r = cli(QStringList{"remote", "delete", "1000"} + account());
    ASSERT_EQ(r.exitCode, 0);
    r = cli(QStringList{"remote", "list"} + account());
    EXPECT_EQ(r.out.trimmed().split('\n').size(), 1);

    r = cli({"remote", "info", "--email", "ion@primaria.ro", "--password", "gresita"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Parola este incorecta!"));

    // Nothing of the exchanges is left in the program folder.
    EXPECT_TRUE(QDir(m_home.path()).entryList({"Comanda*", "Primit*", "Down*"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(m_home.path() + "/Data").entryList(QDir::Files).isEmpty());
}

TEST_F(RemoteCli, BadLineExitsOneWithTheReason) {
    struct Case {
        const char* fault;
        const char* expected;
    };
    const Case cases[] = {
        {"html-address", "Nu aveti internet!"},
        {"close-mid-reply", "Eroare la transmisie."},
        {"huge-frame", "Eroare la transmisie."},
    };
    for (const Case& c : cases) {
        PeerProcess peer({"--account", "ion@primaria.ro:PAROLA7", "--fault", c.fault});
        pointAt(peer);
        const CliResult r = cli(QStringList{"remote", "info"} + account());
        EXPECT_EQ(r.exitCode, 1) << c.fault;
        EXPECT_EQ(r.err.trimmed(), QString::fromLatin1(c.expected)) << c.fault;
    }
    // No server at all.
    ASSERT_EQ(cli({"machine", "set", "ServiceUrl", "http://127.0.0.1:1"}).exitCode, 0);
    const CliResult r = cli(QStringList{"remote", "list"} + account());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("Nu aveti internet!"));
}

TEST_F(RemoteCli, SuggestionSentAndChecked) {
    PeerProcess peer({});
    pointAt(peer);
    CliResult r = cli({"suggest", "NAME=Ion", "LOCALITY=Sagu / Arad", "PHONE=0722222777",
                       "EMAIL=ion@primaria.ro", "TEXT=O sugestie buna"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Mesajul a fost transmis!"));
    EXPECT_EQ(peer.nextLine(), QStringLiteral("SUGGESTION nume=TOLVAN+:+Ion&comuna=SAGU+/+ARAD"
                                              "&telefon_fax=0722222777&mail=ion@primaria.ro"
                                              "&produs=O+sugestie+buna"));
    r = cli({"suggest", "NAME=Io", "PHONE=0722222777", "EMAIL=ion@primaria.ro", "TEXT=O sugestie buna"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("Nume incorect!"));

    // Every Romanian letter reaches the page as the Windows-1250 byte it reads.
    r = cli({"suggest", QStringLiteral("NAME=Ştefan Ţăranu"), QStringLiteral("LOCALITY=Sânmărtin / Bistriţa"),
             "PHONE=0722222777", "EMAIL=ion@primaria.ro",
             QStringLiteral("TEXT=ă î â ş ţ ș ț\\nĂ Î Â Ş Ţ Ș Ț")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(peer.nextLine(), QStringLiteral("SUGGESTION nume=TOLVAN+:+Ştefan+Ţăranu&comuna=SÂNMĂRTIN+/+BISTRIŢA"
                                              "&telefon_fax=0722222777&mail=ion@primaria.ro"
                                              "&produs=ă+î+â+ş+ţ+ş+ţ\\r\\nĂ+Î+Â+Ş+Ţ+Ş+Ţ"));
}
