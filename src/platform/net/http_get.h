#pragma once
// An HTTP GET whose body is written into a local file, waited on with a local event loop so
// windows keep painting. The HTTP status is not examined: whatever body the server sends
// is written, as the service's pages are read by their content.

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <functional>

namespace tolvan::net {

enum DownloadResult : int {
    DownloadDone = 0,        // the body is in the file
    DownloadNoFile = 1,      // the local file could not be created
    DownloadNoConnection = 2, // the URL could not be fetched (no network, refused, too large)
    DownloadTimedOut = 3      // the server did not send the whole answer within the limit
};

// A download that takes longer than this, or sends more than kMaxDownloadBytes, is given up
// (DownloadNoConnection) and its file removed: a stalled server never holds the program.
inline constexpr int kDownloadTimeoutMs = 30000;
inline constexpr qint64 kMaxDownloadBytes = 16 * 1024 * 1024;

// An http or https address with a host: the only ones fetched.
bool IsHttpUrl(const QUrl& url);
// A GET that always goes to the server (no cache), follows only redirects that keep it as safe,
// and names the asking program; also sets the proxy from the system's configuration.
QNetworkRequest FreshRequest(const QUrl& url, const QString& userAgent);

// `cancelled`, asked every 100 ms, gives the download up at once (a window closed meanwhile).
int DownloadToFile(const QUrl& url, const QString& localFile, int timeoutMs = kDownloadTimeoutMs,
                   const std::function<bool()>& cancelled = {});

}  // namespace tolvan::net
