// Downloads in blocks and whole checks against a local HTTP peer: a complete file, a stop
// in the middle, a server that never answers, error pages and HTTP errors, a folder that
// cannot be written. None of the failures may leave a file behind.

#include "http_peer.h"
#include "updater/core/block_download.h"
#include "updater/core/update_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tolvan::updater;
using tolvan::test::HttpPeer;
using tolvan::test::PeerAnswer;

namespace {

// Builds deterministic content in which byte i is (7*i + i/1024) & 0xff. The i/1024 term shifts
// the pattern by one in each kilobyte, so a block written twice, dropped or out of order cannot
// compare equal to the expected bytes.
QByteArray bundleBytes(int size) {
    QByteArray bytes;
    bytes.reserve(size);
    for (int i = 0; i < size; ++i)
        bytes.append(char((i * 7 + i / 1024) & 0xff));
    bytes[0] = '#';
    return bytes;
}

// A missing or unreadable file reads as empty, exactly like a zero-length file, so tests that must
// tell the two apart also check QFile::exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Download : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString file(const QString& name = QStringLiteral("UpTolvan")) const {
        return m_dir.filePath(name);
    }
    // Hidden files are listed too, so a hidden partial download left behind by a failure also
    // shows up.
    QStringList leftOver() const {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the server thread stops before the temporary
    // folder is removed.
    HttpPeer m_peer;
};

TEST_F(Download, WholeFileInBlocksOfOneKilobyte) {
    // 5*1024+300 = 5420 bytes gives five full 1024-byte blocks and one block of 300 bytes, so
    // blockWritten reports block numbers 1 to 6.
    const QByteArray bytes = bundleBytes(5 * 1024 + 300);
    m_peer.answer("/demo/UpTolvan", {200, bytes});
    BlockDownload download;
    QList<qint64> blocks;
    QObject::connect(&download, &BlockDownload::blockWritten, [&](qint64 n) { blocks << n; });
    EXPECT_EQ(download.download(QUrl(m_peer.url() + "/demo/UpTolvan"), file()), CheckNewer);
    EXPECT_EQ(readAll(file()), bytes);
    EXPECT_EQ(blocks, (QList<qint64>{1, 2, 3, 4, 5, 6}));
    // One request was made, so exactly one user agent was recorded.
    EXPECT_EQ(m_peer.agents(), QStringList{"Actualizare"});

    // An empty answer is a file too; an existing file is replaced.
    m_peer.answer("/demo/UpTolvan", {200, {}});
    // The second download replaces the 5420-byte file with an empty one.
    EXPECT_EQ(download.download(QUrl(m_peer.url() + "/demo/UpTolvan"), file()), CheckNewer);
    EXPECT_TRUE(QFile::exists(file()));
    EXPECT_EQ(QFileInfo(file()).size(), 0);
}

TEST_F(Download, FailuresLeaveNoFile) {
    const QByteArray bytes = bundleBytes(64 * 1024);
    PeerAnswer stalled{200, bytes};
    stalled.stallAfter = 20 * 1024;
    PeerAnswer silent;
    silent.silent = true;
    m_peer.answer("/stalled", stalled);
    m_peer.answer("/silent", silent);
    // Status 200 with an HTML body must still count as a failed connection, so the body content is
    // checked, not only the status.
    m_peer.answer("/page", {200, "<!DOCTYPE html>\n<html><body>404</body></html>\n"});
    m_peer.answer("/gone", {404, "Not here, but no error page either"});
    m_peer.answer("/servererror", {500, "#!/bin/sh\necho half a bundle\n"});

    // The port is taken and then released, so connecting to it is refused.
    QTcpServer closed;  // a port nobody listens on any more
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    const struct {
        const char* name;
        QString url;
        int code;
    } cases[] = {
        {"server never answers", m_peer.url() + "/silent", CheckNoConnection},
        {"server stops sending midway", m_peer.url() + "/stalled", CheckNoConnection},
        {"error page", m_peer.url() + "/page", CheckNoConnection},
        {"HTTP 404", m_peer.url() + "/gone", CheckNoConnection},
        {"HTTP 500", m_peer.url() + "/servererror", CheckNoConnection},
        {"connection refused", QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort),
         CheckNoConnection},
        {"not a web address", QStringLiteral("file:///etc/passwd"), CheckNoConnection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlockDownload download;
        // A short silence limit ends the silent and stalled cases quickly enough to stay under the
        // 10000 ms bound checked below.
        download.setSilenceLimit(500);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(download.download(QUrl(c.url), file()), c.code);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(leftOver(), QStringList());
    }
}

TEST_F(Download, StopMidwayEndsWithCode4AndRemovesThePart) {
    const QByteArray bytes = bundleBytes(64 * 1024);
    PeerAnswer stalled{200, bytes};
    // 20 KiB is 20 blocks before the stall, so block 3 arrives while more data is still coming in.
    stalled.stallAfter = 20 * 1024;  // keeps the download running until it is stopped
    m_peer.answer("/demo/UpTolvan", stalled);
    BlockDownload download;
    qint64 last = 0;
    QObject::connect(&download, &BlockDownload::blockWritten, [&](qint64 n) {
        last = n;
        if (n == 3)
            download.stop();
    });
    EXPECT_EQ(download.download(QUrl(m_peer.url() + "/demo/UpTolvan"), file()), CheckStopped);
    // last staying at 3 shows that no block was written after stop() was called from inside the
    // signal handler.
    EXPECT_EQ(last, 3);
    EXPECT_TRUE(download.stopRequested());
    EXPECT_EQ(leftOver(), QStringList());

    // The stop flag belongs to one download: the next one starts afresh.
    m_peer.answer("/demo/UpTolvan", {200, bytes});
    // Removes the handler that calls stop, so the second download runs to the end.
    QObject::disconnect(&download, nullptr, nullptr, nullptr);
    EXPECT_EQ(download.download(QUrl(m_peer.url() + "/demo/UpTolvan"), file()), CheckNewer);
    EXPECT_EQ(readAll(file()), bytes);
}

TEST_F(Download, FolderThatCannotBeWritten) {
    m_peer.answer("/demo/UpTolvan", {200, "#!/bin/sh\n"});
    BlockDownload download;
    // The parent folders do not exist; the download must report a write error rather than create
    // them, and no file may appear in the temporary folder.
    EXPECT_EQ(download.download(QUrl(m_peer.url() + "/demo/UpTolvan"),
                                m_dir.filePath("missing/folder/UpTolvan")),
              CheckWriteError);
    EXPECT_EQ(leftOver(), QStringList());
}

// A link planted where the installer goes, dangling or not, is refused: nothing is written
// where it points.
TEST_F(Download, ALinkInTheInstallersPlaceIsNotWrittenThrough) {
    m_peer.answer("/demo/UpTolvan", {200, "#!/bin/sh\n"});
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim");
    // The first pass links to a victim that does not exist yet; the second writes the victim and
    // then links to it.
    for (const bool dangling : {true, false}) {
        if (!dangling) {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("someone else's");
        }
        QFile::remove(file());
        ASSERT_TRUE(QFile::link(victim, file()));
        BlockDownload download;
        EXPECT_EQ(download.download(QUrl(m_peer.url() + "/demo/UpTolvan"), file()), CheckWriteError)
            << (dangling ? "dangling" : "to a file");
        EXPECT_EQ(readAll(victim), dangling ? QByteArray() : QByteArray("someone else's"));
        // In the dangling pass the victim must still be absent, so the download did not create a
        // file through the link.
        EXPECT_EQ(QFileInfo::exists(victim), !dangling);
    }
}

TEST_F(Download, CheckSendsTheFactsAndRemovesTheList) {
    // The list starts with an <html> line and still parses, unlike the <!DOCTYPE body below. Of
    // its two VER lines, 1.0152 is expected as the newest, SIZE=3 becomes sizeKb 3, the // line
    // becomes a change note, and FILE gives the installer name.
    m_peer.answer("/demo/UpList.php",
                  {200, "<html>\n[47]\nVER=1.0152\n//Rapoarte noi\n"
                        "FILE=" + m_peer.url().toLatin1() + "/demo/UpTolvan\nSIZE=3\nVER=1.0151\n"});
    BlockDownload download;
    const CheckRequest request{"47", "1.0151", "12", QString::fromUtf8("Tărtăşeşti & Co")};
    // The query keys come in the order pr, nj, lc, ver, with the company name percent-encoded.
    EXPECT_EQ(VersionListUrl(m_peer.url() + "/", request).toEncoded().toStdString(),
              (m_peer.url() + "/demo/UpList.php?pr=47&nj=12&lc=T%E3rt%E3%BAe%BAti%20%26%20Co&ver=1.0151").toStdString());
    const CheckOutcome outcome = RunCheck(download, m_peer.url() + "/", request, m_dir.path());
    EXPECT_EQ(outcome.code, CheckNewer);
    EXPECT_EQ(FormatVersion(outcome.list.newest), "1.0152");
    EXPECT_EQ(outcome.list.changes, QStringList{"Rapoarte noi"});
    EXPECT_EQ(outcome.list.sizeKb, 3);
    EXPECT_EQ(outcome.installerName, "UpTolvan");
    EXPECT_EQ(leftOver(), QStringList());  // info.txt read and removed
    // Only the list was requested: the installer named by FILE is not downloaded by the check.
    EXPECT_EQ(m_peer.targets().join(u' ').toStdString(),
              "/demo/UpList.php?pr=47&nj=12&lc=T%E3rt%E3%BAe%BAti%20%26%20Co&ver=1.0151");

    // An error page instead of the list, and no server at all.
    m_peer.answer("/demo/UpList.php", {200, "<!DOCTYPE html>\n[47]\nVER=9\n"});
    EXPECT_EQ(RunCheck(download, m_peer.url(), request, m_dir.path()).code, CheckNoConnection);
    PeerAnswer silent;
    silent.silent = true;
    m_peer.answer("/demo/UpList.php", silent);
    download.setSilenceLimit(300);
    EXPECT_EQ(RunCheck(download, m_peer.url(), request, m_dir.path()).code, CheckNoConnection);
    // With the server silent, a folder that does not exist still yields CheckNoConnection. With an
    // answer, the same folder yields CheckWriteError at the next check.
    EXPECT_EQ(RunCheck(download, m_peer.url(), request, m_dir.filePath("no/such")).code,
              CheckNoConnection);
    EXPECT_EQ(leftOver(), QStringList());

    // A folder where info.txt cannot be written.
    m_peer.answer("/demo/UpList.php", {200, "[47]\n"});
    EXPECT_EQ(RunCheck(download, m_peer.url(), request, m_dir.filePath("no/such")).code,
              CheckWriteError);
}

}  // namespace

int main(int argc, char** argv) {
    // In-process downloads wait in a local event loop, which needs a QCoreApplication to exist
    // first.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
