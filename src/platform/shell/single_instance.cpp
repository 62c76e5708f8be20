#include "platform/shell/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tolvan {
namespace {
const QByteArray kShowRequest = "show\n";

// A real folder (not a link) of this user that no one else can enter; made 0700 when missing
// and `create` is set.
bool privateFolder(const QString& folder, bool create) {
    const QByteArray native = QFile::encodeName(folder);
    if (create)
        ::mkdir(native.constData(), 0700);
    struct stat st {};
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR/tolvan when the runtime folder is the user's alone; else the temporary
// folder's tolvan-<uid>; else the user's cache folder. A folder another account made in the
// user's place is passed over.
QString runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && privateFolder(runtime, false) &&
        privateFolder(runtime + QStringLiteral("/tolvan"), true))
        return runtime + QStringLiteral("/tolvan");
    const QString temp = QDir::temp().filePath(QStringLiteral("tolvan-%1").arg(::getuid()));
    if (privateFolder(temp, true))
        return temp;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString own = cache + QStringLiteral("/tolvan-run");
    QDir().mkpath(cache);
    if (privateFolder(own, true))
        return own;
    return {};
}

// The listener at the other end runs under this user (a socket can be bound by one account
// and handed to another; the name alone proves nothing).
bool peerIsThisUser(const QLocalSocket& socket) {
    struct ucred peer {};
    socklen_t length = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), m_name(socketPath(key)) {}

QString SingleInstance::socketPath(const QString& key) {
    const QString folder = runtimeFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + key;
}

QString SingleInstance::lockPath(const QString& key) {
    const QString socket = socketPath(key);
    return socket.isEmpty() ? QString() : socket + QStringLiteral(".lock");
}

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
    if (m_name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(1000))
        return false;
    if (!peerIsThisUser(socket)) {
        socket.abort();
        return false;
    }
    socket.write(kShowRequest);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::isRunning(const QString& key) {
    // Only read: taking the lock to test it, however briefly, would turn away an instance
    // starting at that moment. A crashed instance's lock names a process that is gone.
    const QString path = lockPath(key);
    if (path.isEmpty())
        return false;
    const QLockFile lock(path);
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
    if (m_name.isEmpty())
        return false;
    m_lock = std::make_unique<QLockFile>(m_name + QStringLiteral(".lock"));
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
