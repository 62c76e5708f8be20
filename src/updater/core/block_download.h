#pragma once
// A file fetched over HTTP in blocks of 1024 bytes, waited on with a local event loop so the
// caller's windows keep painting and its stop command is heard after every block. No partial
// file is ever left: a stopped, failed or error-page download removes what it wrote.

#include <QObject>
#include <QString>
#include <QUrl>

namespace tolvan::updater {

class BlockDownload : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlockBytes = 1024;
    // A server that sends nothing for this long is given up (code 2).
    static constexpr int kDefaultSilenceMs = 30000;

    explicit BlockDownload(QObject* parent = nullptr);

    void setSilenceLimit(int ms) { m_silenceMs = ms; }

    // Fetches `url` into `localFile`. Returns CheckResult codes: 0 the file is complete,
    // 2 no connection, an HTTP error, a silent server or an error page ("<!"), 3 the file
    // could not be created or written, 4 stopped by stop(). The agent name is "Actualizare"
    // and the system's proxy is used; nothing comes from a cache.
    int download(const QUrl& url, const QString& localFile);

    // Sets the stop flag: a running download ends with code 4 at once; a later one is not
    // affected (download() clears the flag when it starts).
    void stop();
    bool stopRequested() const { return m_stop; }

signals:
    // After each block written; `blocks` counts from 1 (a short last block counts as one).
    void blockWritten(qint64 blocks);

private:
    int m_silenceMs = kDefaultSilenceMs;
    bool m_stop = false;
    QObject* m_running = nullptr;  // the reply of the download in progress
};

}  // namespace tolvan::updater
