#include "platform/shell/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace tolvan {
namespace {
const QByteArray kShowRequest = "show\n";
}

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), m_name(key) {}

SingleInstance::~SingleInstance() {
    // The socket first, so no later start finds the lock free and the socket still there.
    delete m_server;
    m_server = nullptr;
}

QString SingleInstance::keyFor(const QString& userName, const QString& programFolder) {
    // The key names files in the temporary folder: the user name from the environment is
    // shown only in plain characters (a "/" would lead elsewhere), and hashed whole with the
    // folder so names that read alike stay apart.
    QString shown;
    for (const QChar c : userName)
        shown += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ||
                         c == QLatin1Char('-')
                     ? c
                     : QLatin1Char('_');
    const QByteArray hash =
        QCryptographicHash::hash(userName.toUtf8() + '\0' + programFolder.toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QStringLiteral("tolvan-") + shown.left(32) + QLatin1Char('-') +
           QString::fromLatin1(hash);
}

bool SingleInstance::askRunningInstanceToShow() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kShowRequest);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::isRunning(const QString& key) {
    // Only read: taking the lock to test it, however briefly, would turn away an instance
    // starting at that moment. A crashed instance's lock names a process that is gone.
    const QLockFile lock(QDir::temp().filePath(key + QStringLiteral(".lock")));
    qint64 pid = 0;
    QString host, application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool SingleInstance::listen() {
    // The lock makes checking and listening one step. Listening alone would not tell: with
    // access options Qt binds the socket aside and renames it into place, replacing the
    // socket of an instance started in the meantime. A crashed instance's lock names a
    // process that is gone and is taken over.
    m_lock = std::make_unique<QLockFile>(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    QLocalServer::removeServer(m_name);  // the socket a crashed instance left behind
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("show"))
                    emit showRequested();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}

}  // namespace tolvan
