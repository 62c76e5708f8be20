/*
 * Downloads an http or https URL into a local file with Qt's network classes, blocking the caller
 * in a local event loop. A readyRead handler copies the body to the file in 1 KiB blocks. A
 * single-shot timer, an optional 100 ms cancellation poll, the size cap and a failed file write
 * all abort the reply and set the shared failed flag, which also stops any further writing. On
 * failure the partly written file is removed.
 */
#include "platform/net/http_get.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tolvan::net {

bool IsHttpUrl(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QNetworkRequest FreshRequest(const QUrl& url, const QString& userAgent) {
    // This switches on the system proxy settings for the whole process, and does so each time a
    // request is built.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    // AlwaysNetwork bypasses Qt's own cache, while the no-cache header asks proxies on the way for
    // a fresh copy.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    // Redirects are followed, except those that would go from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

int DownloadToFile(const QUrl& url, const QString& localFile, int timeoutMs,
                   const std::function<bool()>& cancelled) {
    if (!IsHttpUrl(url))
        return DownloadNoConnection;
    QFile file(localFile);
    // A link planted at the name is refused, never written through.
    if (QFileInfo(localFile).isSymLink() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return DownloadNoFile;

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(FreshRequest(url, QStringLiteral("Sugestii")));
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool failed = false;
    bool timedOut = false;
    qint64 written = 0;
    auto writeBlock = [&] {
        while (reply->bytesAvailable() > 0 && !failed) {
            const QByteArray block = reply->read(1024);
            written += block.size();
            // The count is raised before writing, so the block that crosses kMaxDownloadBytes is
            // never written to the file.
            if (written > kMaxDownloadBytes || file.write(block) != block.size()) {
                failed = true;
                reply->abort();
            }
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, writeBlock);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        failed = true;
        timedOut = true;
        reply->abort();
    });
    limit.start(timeoutMs);
    QTimer poll;
    if (cancelled) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cancelled() && !failed) {
                failed = true;
                reply->abort();
            }
        });
        poll.start(100);
    }
    // The reply may already be finished before the connections existed; in that case running the
    // loop would wait until the timer fired.
    if (!reply->isFinished())
        loop.exec();
    limit.stop();
    poll.stop();
    // Data still unread when finished arrives is written here.
    if (!failed)
        writeBlock();

    // A reply with an HTTP status still carries the page; only a failed transfer counts.
    const QNetworkReply::NetworkError error = reply->error();
    // A 404 carries a status code, so its page is kept and DownloadDone is returned; a refused
    // connection has no status and counts as failed.
    const bool transferFailed =
        failed || (error != QNetworkReply::NoError &&
                   !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    delete reply;
    file.close();
    if (transferFailed) {
        file.remove();
        return timedOut ? DownloadTimedOut : DownloadNoConnection;
    }
    return DownloadDone;
}

}  // namespace tolvan::net
