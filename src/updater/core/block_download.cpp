#include "updater/core/block_download.h"

#include "platform/net/http_get.h"
#include "updater/core/version_list.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace tolvan::updater {

BlockDownload::BlockDownload(QObject* parent) : QObject(parent) {}

void BlockDownload::stop() {
    m_stop = true;
    if (auto* reply = qobject_cast<QNetworkReply*>(m_running))
        reply->abort();
}

int BlockDownload::download(const QUrl& url, const QString& localFile) {
    m_stop = false;
    if (!net::IsHttpUrl(url))
        return CheckNoConnection;

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(net::FreshRequest(url, QStringLiteral("Actualizare")));
    m_running = reply;
    QFile file(localFile);
    bool created = false;  // only a file this download opened is ever removed
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    int code = CheckNewer;  // 0 while all goes well
    qint64 blocks = 0;

    auto fail = [&](int failure) {
        if (code == CheckNewer)
            code = failure;
        reply->abort();
    };
    // The local file is created only once the server has answered, so an unreachable
    // server never leaves an empty file behind.
    auto openFile = [&]() -> bool {
        if (file.isOpen())
            return true;
        // A link planted where the installer goes is refused, never written through.
        if (QFileInfo(localFile).isSymLink() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fail(CheckWriteError);
            return false;
        }
        created = true;
        return true;
    };
    auto writeBlocks = [&](bool last) {
        while (code == CheckNewer && !m_stop &&
               (reply->bytesAvailable() >= kBlockBytes || (last && reply->bytesAvailable() > 0))) {
            if (!openFile())
                return;
            const QByteArray block = reply->read(kBlockBytes);
            if (file.write(block) != block.size()) {
                fail(CheckWriteError);
                return;
            }
            emit blockWritten(++blocks);
        }
    };
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        silence.start(m_silenceMs);
        if (reply->error() == QNetworkReply::NoError)
            writeBlocks(false);
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&silence, &QTimer::timeout, &loop, [&] { fail(CheckNoConnection); });
    silence.start(m_silenceMs);
    if (!reply->isFinished())
        loop.exec();
    silence.stop();

    if (m_stop)
        code = CheckStopped;
    else if (code == CheckNewer && reply->error() != QNetworkReply::NoError)
        code = CheckNoConnection;  // refused, unreachable, broken off, or an HTTP error status
    if (code == CheckNewer) {
        writeBlocks(true);
        if (code == CheckNewer)
            openFile();  // an empty answer is still an answer
    }
    m_running = nullptr;
    delete reply;
    file.close();
    if (code != CheckNewer) {
        if (created)
            file.remove();
        return code;
    }
    QFile check(localFile);
    if (!check.open(QIODevice::ReadOnly) || IsErrorPage(check.read(4096))) {
        check.close();
        check.remove();
        return CheckNoConnection;
    }
    return CheckNewer;
}

}  // namespace tolvan::updater
