// Whole exchanges against the test peer on 127.0.0.1: every command of the service, the
// packets on the wire, and a bad line in each of its forms, which must end in a clear text,
// within the limits, with nothing left behind.

#include "remote_peer.h"

#include "remote/core/remote_commands.h"
#include "remote/core/remote_exchange.h"
#include "remote/core/server_address.h"
#include "remote/core/stored_backups.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvan;
using tolvan::test::RemotePeer;

namespace {

// The test account, added to the peer in `SetUp`.
const QString kEmail = QStringLiteral("ion@primaria.ro");
const QString kPassword = QStringLiteral("PAROLA7");

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Each test gets its own temporary program folder, a peer listening on free ports, and an exchange
// logged in with the test account.
class RemoteExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The configuration home is moved into the temporary folder before the folders are set up
        // and the machine settings below are written.
        qputenv("TOLVAN_CONFIG_HOME", (m_dir.path() + "/cfg").toUtf8());
        QString error;
        ASSERT_TRUE(initialiseFolders(m_dir.path(), &error));
        appState().windowsFolder = resolveMachineFolder();
        QDir().mkpath(appState().windowsFolder);
        ASSERT_TRUE(m_peer.start());
        // The account is confirmed, its code is 4321 and its creation date is "14.12.2026". Tests
        // that need other values change them in `m_peer.accounts`.
        m_peer.accounts.insert(kEmail, {kPassword, true, 4321, "14.12.2026"});
        WriteMachineSetting("ServiceUrl", m_peer.serviceUrl());
        WriteMachineSetting("BackupPort", QString::number(m_peer.tcpPort()));
        m_exchange.setAccount(kEmail, kPassword, "SAGU", "ARAD");
        // Short limits in milliseconds, so stalled cases end within seconds. Tests that time a
        // fault set their own.
        m_exchange.setLimits({2000, 1000, 1000});
    }

    // Runs one whole exchange synchronously and returns its outcome. Attachments are paths of
    // files to send with the command.
    ExchangeOutcome run(const QStringList& lines, const QStringList& attachments = {}) {
        return RunRemoteCommand(m_exchange, lines, attachments);
    }

    // Nothing of an exchange stays beside the program: no command or reply file.
    QStringList leftovers() const {
        return QDir(m_dir.path()).entryList({"Comanda*", "Primit*", "Down*"}, QDir::Files);
    }

    // Always writes the same path, so each call replaces the previous archive.
    QString makeArchive(int size) {
        const QString path = m_dir.path() + "/arhiva.tlv";
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + i / 256) & 0xff);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // The `QFile` is closed when it goes out of scope on return, so the bytes are on disk
        // before the caller copies the file.
        return path;
    }

    QTemporaryDir m_dir;
    RemotePeer m_peer;
    RemoteExchange m_exchange;
};

}  // namespace

TEST_F(RemoteExchangeTest, AddressComesFromTheServiceUrl) {
    EXPECT_EQ(FetchServerAddress(), QStringLiteral("127.0.0.1"));
    // Fetching the address makes exactly one web request, for the address file.
    EXPECT_EQ(m_peer.httpPaths, QStringList{"/demo/BackUpS/adr.txt"});
    m_peer.addressAsErrorPage = true;
    // An error page in place of the address file yields an empty address, not the page's text.
    EXPECT_TRUE(FetchServerAddress().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(RemoteExchangeTest, LogInConfirmStoreListFetchDelete) {
    // Unconfirmed, so the first reply must report the address as not confirmed.
    m_peer.accounts[kEmail].confirmed = false;
    ExchangeOutcome o = run(InfoCommand());
    ASSERT_TRUE(o.ok()) << o.errorText.toStdString();
    EXPECT_FALSE(o.reply.passwordRefused);
    EXPECT_EQ(o.reply.addressConfirmed, std::optional<bool>(false));
    EXPECT_EQ(o.reply.createdOn, QStringLiteral("14.12.2026"));
    ASSERT_EQ(m_peer.userNames.size(), 1);
    // The identification user name is the e-mail address with "047" in front.
    EXPECT_EQ(m_peer.userNames[0], "047" + kEmail);
    // The room holds the password, 33 spaces and "SAGU/ARAD", padded to 140 characters. With
    // "PAROLA7" that is 7 + 33 + 9 = 49 characters, then 91 spaces.
    EXPECT_EQ(m_peer.rooms[0], (kPassword + QString(33, u' ') + "SAGU/ARAD").leftJustified(140, u' '));

    o = run(CheckCodeCommand(4321));
    ASSERT_TRUE(o.ok());
    // The code is sent zero-padded to six digits and followed by "/INFO". The same reply therefore
    // shows the address now confirmed.
    EXPECT_EQ(m_peer.commands.last(), (QStringList{"/CHECKCOD 004321", "/INFO"}));
    EXPECT_EQ(o.reply.addressConfirmed, std::optional<bool>(true));

    const QString archive = makeArchive(200000);
    // Attachments travel under the name "Srv", as the "#ATTACH Srv" lines of the command file
    // show.
    const QString upload = appState().tempFolder + "/Srv";
    QFile::copy(archive, upload);
    // An empty observation is sent as "***".
    o = run(PutFileCommand(BackupObservation("")), {upload});
    ASSERT_TRUE(o.ok()) << o.errorText.toStdString();
    EXPECT_EQ(o.reply.serverMessages, QStringList{"Salvarea a fost memorata pe server."});
    EXPECT_EQ(m_peer.commands.last(), QStringList{"/PUT_FILE ***"});
    // 200000 bytes of archive and its header travel in packets of at most 65535 bytes.
    const QList<int> packets = m_peer.commandPackets.last();
    // 200000 bytes plus the command lines need more than 3 × 65535 = 196605 bytes, so four
    // packets. The first one is full.
    ASSERT_EQ(packets.size(), 4);
    EXPECT_EQ(packets[0], 65535);
    EXPECT_EQ(m_peer.stored.size(), 1);
    EXPECT_EQ(m_peer.stored[0].bytes, readAll(archive));

    o = run(ListCommand());
    ASSERT_TRUE(o.ok());
    QList<StoredBackup> list;
    QString error;
    // The list reply is written to "Stoc.dbf" in the temporary folder, and it is read back from
    // there.
    ASSERT_TRUE(ReadStoredBackups(appState().tempFolder + "/Stoc.dbf", &list, &error));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].id, QStringLiteral("1000"));
    EXPECT_EQ(list[0].observation, QStringLiteral("***"));

    o = run(GetFileCommand("1000"));
    ASSERT_TRUE(o.ok());
    // A fetched copy is written to the temporary folder under its stored number.
    EXPECT_EQ(readAll(appState().tempFolder + "/1000"), readAll(archive));

    o = run(DeleteCommand("1000"));
    ASSERT_TRUE(o.ok());
    EXPECT_EQ(o.reply.serverMessages, QStringList{"Salvarea a fost stearsa."});
    EXPECT_TRUE(m_peer.stored.isEmpty());
    // After the delete, no command, reply or download file is left in the program folder.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(RemoteExchangeTest, CommandFileOfOnePacketAndOfTwo) {
    // "/INFO\r\n/END\r\n" is 13 bytes; an attachment brings the file to the size wanted.
    for (const int total : {65535, 65536}) {
        const QString header = QStringLiteral("/INFO\r\n#ATTACH Srv : %1\r\n/END\r\n");
        // The size depends on its own digit count, so it is worked out twice. For 65535 the header
        // is 34 characters, giving 65501. That also has five digits, so the second pass keeps
        // 65501.
        int size = total - header.arg(total).size();
        size = total - header.arg(size).size();
        const QString upload = appState().tempFolder + "/Srv";
        // `QFile::copy` does not replace an existing file, so the previous upload is removed
        // first.
        QFile::remove(upload);
        QFile::copy(makeArchive(size), upload);
        ASSERT_TRUE(run(InfoCommand(), {upload}).ok());
        EXPECT_EQ(m_peer.lastCommandFile.size(), total);
        // 65535 bytes fit one packet. One byte more spills into a second packet of one byte.
        EXPECT_EQ(m_peer.commandPackets.last(), (total == 65535 ? QList<int>{65535} : QList<int>{65535, 1}));
    }
}

TEST_F(RemoteExchangeTest, SlowLineThatKeepsGoingIsNotCutOff) {
    // Six packets asked for 400 ms apart: 2.4 s in all against a 1.5 s limit of silence.
    m_exchange.setLimits({1500, 1000, 1000});
    m_peer.readyDelayMs = 400;
    const QString upload = appState().tempFolder + "/Srv";
    // 100 bytes short of six full packets leaves room for the command lines, so the command stream
    // is exactly six packets.
    QFile::copy(makeArchive(6 * 65535 - 100), upload);
    QElapsedTimer clock;
    clock.start();
    const ExchangeOutcome o = run(PutFileCommand("lent"), {upload});
    EXPECT_TRUE(o.ok()) << o.errorText.toStdString();
    // Taking longer than the 1.5 s limit shows the limit counts silence between packets, not the
    // whole transfer.
    EXPECT_GT(clock.elapsed(), 1500);
    EXPECT_EQ(m_peer.commandPackets.last().size(), 6);
    ASSERT_EQ(m_peer.stored.size(), 1);
}

TEST_F(RemoteExchangeTest, RefusedPasswordStopsTheReply) {
    // The exchange itself succeeds with a wrong password. The refusal is reported in the reply,
    // and no further reply fields are read.
    m_exchange.setAccount(kEmail, "ALTA", "SAGU", "ARAD");
    const ExchangeOutcome o = run(InfoCommand());
    ASSERT_TRUE(o.ok());
    EXPECT_TRUE(o.reply.passwordRefused);
    EXPECT_FALSE(o.reply.addressConfirmed.has_value());
}

TEST_F(RemoteExchangeTest, BadLinesEndClearlyWithinTheLimits) {
    struct Case {
        const char* name;
        RemotePeer::Fault fault;
        bool errorPage;
        QString expected;
    };
    const Case cases[] = {
        {"address file is an error page", RemotePeer::Fault::None, true, "Nu aveti internet!"},
        {"never asks for identification", RemotePeer::Fault::StallBeforeIdentify, false,
         "Timp de asteptare prea mare!"},
        {"bytes that are no frames", RemotePeer::Fault::Garbage, false, "Serverul nu raspunde!"},
        {"offer refused", RemotePeer::Fault::RefuseOffer, false, "Eroare la transmisie."},
        {"closes in the middle of the command", RemotePeer::Fault::CloseMidCommand, false,
         "Eroare la transmisie."},
        {"closes in the middle of the reply", RemotePeer::Fault::CloseMidReply, false,
         "Eroare la transmisie."},
        {"stops answering after the command", RemotePeer::Fault::StallAfterCommand, false,
         "Oprire fortata."},
        {"answers no ping", RemotePeer::Fault::NoPong, false, "Eroare la transmisie."},
        {"a frame of length 3", RemotePeer::Fault::ShortFrame, false, "Eroare la transmisie."},
        {"a frame of length 2^31", RemotePeer::Fault::HugeFrame, false, "Eroare la transmisie."},
    };
    const QString upload = appState().tempFolder + "/Srv";
    // A 3 s waiting limit keeps the stalling cases short, and 8 s bounds each case below.
    m_exchange.setLimits({3000, 1000, 1000});
    for (const Case& c : cases) {
        m_peer.fault = c.fault;
        m_peer.addressAsErrorPage = c.errorPage;
        QFile::remove(upload);
        QFile::copy(makeArchive(100000), upload);
        QElapsedTimer clock;
        clock.start();
        const ExchangeOutcome o = run(PutFileCommand("x"), {upload});
        // No case may count as received, so the user is never told a failed transfer worked.
        EXPECT_FALSE(o.received) << c.name;
        EXPECT_EQ(o.errorText, c.expected) << c.name;
        EXPECT_LT(clock.elapsed(), 8000) << c.name;
        EXPECT_TRUE(leftovers().isEmpty()) << c.name << ": " << leftovers().join(' ').toStdString();
        // No file from a broken exchange may reach the data folder either.
        EXPECT_TRUE(QDir(appState().dataFolder).entryList(QDir::Files).isEmpty()) << c.name;
        // Whatever the server took before the line broke, the user is told it failed.
        m_peer.stored.clear();
    }
}

// Servers that keep the line busy for ever or offer more than can be kept: a trickle of one-byte
// packets, each soon enough to satisfy the waiting limit, is ended by the limit of the whole
// exchange; an offer of 2 GB is refused before a byte of it is written.
TEST_F(RemoteExchangeTest, TheWholeExchangeIsBoundedInTimeAndSize) {
    struct Case {
        const char* name;
        RemotePeer::Fault fault;
        int packetSize;
        int delayMs;
        const char* expected;
    };
    const Case cases[] = {
        {"one byte at a time", RemotePeer::Fault::None, 1, 150, "a durat prea mult"},
        {"an offer of 2 GB", RemotePeer::Fault::HugeOffer, 65535, 0, "Nu s-a scris nimic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 1.5 s base for the whole exchange. One byte every 150 ms keeps each wait short but
        // runs past this base.
        RemoteExchange::Limits limits;
        limits.waitMs = 1500;
        limits.pingMs = 1000;
        limits.closeMs = 1000;
        limits.totalBaseMs = 1500;
        m_exchange.setLimits(limits);
        m_peer.fault = c.fault;
        m_peer.replyPacketSize = c.packetSize;
        m_peer.replyDelayMs = c.delayMs;
        const ExchangeOutcome o = run(InfoCommand());
        EXPECT_FALSE(o.received);
        EXPECT_TRUE(o.errorText.contains(QLatin1String(c.expected))) << o.errorText.toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        // Not even a partial reply file may be left in the temporary folder.
        EXPECT_TRUE(QDir(appState().tempFolder).entryList(QDir::Files).isEmpty());
    }
    // The same trickle with room for it: the limit grows with what travels, so a slow line
    // that keeps going is not cut off.
    RemoteExchange::Limits roomy;
    roomy.waitMs = 1500;
    roomy.pingMs = 1000;
    roomy.closeMs = 1000;
    roomy.totalBaseMs = 1500;
    // Lets the total limit grow with the bytes that travel, as the comment above explains.
    roomy.minBytesPerSecond = 1;
    m_exchange.setLimits(roomy);
    m_peer.fault = RemotePeer::Fault::None;
    m_peer.replyPacketSize = 4;  // some 18 packets, 150 ms apart: longer than the base limit
    m_peer.replyDelayMs = 150;
    const ExchangeOutcome o = run(InfoCommand());
    EXPECT_TRUE(o.ok()) << o.errorText.toStdString();
}

// A web server that takes the request for the address and never answers is not a missing
// internet connection: the user is told the server is silent and to try later.
TEST_F(RemoteExchangeTest, ASilentAddressServerIsToldApartFromNoInternet) {
    RemoteExchange::Limits limits;
    // Only the address request gets a short limit of 500 ms. The other limits keep their defaults.
    limits.addressMs = 500;
    m_exchange.setLimits(limits);
    m_peer.webStalls = true;
    ExchangeOutcome o = run(InfoCommand());
    EXPECT_FALSE(o.received);
    EXPECT_TRUE(o.errorText.startsWith("Serverul Tolvan nu raspunde")) << o.errorText.toStdString();
    EXPECT_TRUE(o.errorText.contains("Incercati mai tarziu")) << o.errorText.toStdString();
    EXPECT_TRUE(leftovers().isEmpty());

    // An error page where the address should be is still reported as no internet, unlike the
    // silent server above.
    m_peer.webStalls = false;
    m_peer.addressAsErrorPage = true;
    o = run(InfoCommand());
    EXPECT_EQ(o.errorText, QStringLiteral("Nu aveti internet!"));
}

TEST_F(RemoteExchangeTest, DamagedReplyAndServerThatKeepsTheLine) {
    m_peer.fault = RemotePeer::Fault::WrongAttachmentSize;
    // A file of the user's own in the temporary folder. Cleaning up after a damaged reply must
    // leave it alone.
    QFile::copy(makeArchive(1000), appState().tempFolder + "/keep.txt");
    ExchangeOutcome o = run(ListCommand());
    EXPECT_TRUE(o.received);
    EXPECT_FALSE(o.ok());
    EXPECT_TRUE(o.errorText.startsWith("Raspunsul serverului este deteriorat")) << o.errorText.toStdString();
    // Only the exchange's own files are removed. The user's file is the only one left.
    EXPECT_EQ(QDir(appState().tempFolder).entryList(QDir::Files), QStringList{"keep.txt"});

    // A reply that arrived whole counts even when the server never closes the line.
    m_peer.fault = RemotePeer::Fault::KeepOpen;
    // With `KeepOpen` the server never closes after its reply, yet the whole reply must still
    // count.
    o = run(InfoCommand());
    EXPECT_TRUE(o.ok()) << o.errorText.toStdString();
    EXPECT_EQ(o.reply.createdOn, QStringLiteral("14.12.2026"));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(RemoteExchangeTest, AbortFromOutsideEndsTheWait) {
    m_peer.fault = RemotePeer::Fault::StallAfterCommand;
    // Long limits, so only the abort can end the exchange within 5 s.
    m_exchange.setLimits({60000, 30000, 5000});
    // The timer fires while `run` is still waiting. That means the exchange runs the event loop
    // during its wait, and `abort` is taken from there.
    QTimer::singleShot(300, &m_exchange, [this] { m_exchange.abort(); });
    QElapsedTimer clock;
    clock.start();
    const ExchangeOutcome o = run(InfoCommand());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(o.errorText, QStringLiteral("Oprire fortata."));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(RemoteExchangeTest, NoPasswordLeftInAnyFile) {
    // The peer stores the password as it arrives, so the check shows the new password reached it
    // unchanged.
    ASSERT_TRUE(run(SetPasswordCommand("NOUA PAROLA")).ok());
    EXPECT_EQ(m_peer.accounts[kEmail].password, QStringLiteral("NOUA PAROLA"));
    QStringList found;
    QDir::Filters filters = QDir::Files | QDir::Hidden;
    // Walks every file under the test folder, hidden ones included. Searching for "PAROLA" catches
    // both the old password "PAROLA7" and the new "NOUA PAROLA".
    std::function<void(const QString&)> scan = [&](const QString& folder) {
        for (const QFileInfo& f : QDir(folder).entryInfoList(filters | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (f.isDir())
                scan(f.absoluteFilePath());
            else if (readAll(f.absoluteFilePath()).contains("PAROLA"))
                found << f.absoluteFilePath();
        }
    };
    scan(m_dir.path());
    EXPECT_TRUE(found.isEmpty()) << found.join(' ').toStdString();
}

int main(int argc, char** argv) {
    // The sockets, timers and event loops of the peer and the exchange need a `QCoreApplication`
    // before any test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
