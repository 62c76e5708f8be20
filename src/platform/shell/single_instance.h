#pragma once
// One running program per user and program folder. The first instance listens on a
// local socket; a second one asks it to come forward and ends without touching any
// file of the register. The socket and its lock live in a folder of the user's own
// ($XDG_RUNTIME_DIR, else a 0700 folder of the user), so no other account can take the name
// first; a listener run by another account is not taken for an instance.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace tolvan {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the instance (user and program folder).
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered; it has been asked to come forward.
    bool askRunningInstanceToShow();

    // Starts listening under a lock held until the end, taking over what a crashed
    // instance left. False when another instance holds the lock (it started after
    // askRunningInstanceToShow), or when the socket could not be made.
    bool listen();

    static QString keyFor(const QString& userName, const QString& programFolder);

    // True while an instance under `key` holds the door; asks it nothing.
    static bool isRunning(const QString& key);

    // Where the socket and the lock of `key` are; empty when the user has no private folder
    // (then there is no door: every start runs).
    static QString socketPath(const QString& key);
    static QString lockPath(const QString& key);

signals:
    void showRequested();

private:
    QString m_name;  // the socket's full path
    QLocalServer* m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;  // held while this instance is the one listening
};

}  // namespace tolvan
