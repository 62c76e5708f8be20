// Two instances of the program on one key: the second asks the first to come forward and
// learns that it is running; a socket left by a crashed instance is taken over, a live one
// never.

#include "platform/shell/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

using namespace tolvan;

class TstSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // A program folder of its own, so runs side by side never share a key.
        m_folder = std::make_unique<QTemporaryDir>();
        m_key = SingleInstance::keyFor(qEnvironmentVariable("USER", "test"), m_folder->path());
    }
    void cleanup() { m_folder.reset(); }

    void secondInstanceHandsOverToTheFirst();
    void keysOfOtherFoldersAreApart();
    void socketOfACrashedInstanceIsTakenOver();
    void liveInstanceKeepsItsSocket();
    void endedInstanceLeavesTheNameFree();
    void theDoorIsInAFolderOfTheUsersOwn();
    void aListenerOfAnotherAccountIsNoInstance();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_key;
};

void TstSingleInstance::secondInstanceHandsOverToTheFirst() {
    SingleInstance first(m_key);
    QVERIFY(!first.askRunningInstanceToShow());  // nobody there yet
    QVERIFY(first.listen());
    QSignalSpy comeForward(&first, &SingleInstance::showRequested);

    SingleInstance second(m_key);
    QVERIFY(second.askRunningInstanceToShow());
    QTRY_COMPARE(comeForward.count(), 1);

    // A third start, later on, the same.
    SingleInstance third(m_key);
    QVERIFY(third.askRunningInstanceToShow());
    QTRY_COMPARE(comeForward.count(), 2);
}

void TstSingleInstance::keysOfOtherFoldersAreApart() {
    QTemporaryDir otherFolder;
    const QString user = qEnvironmentVariable("USER", "test");
    const QString otherKey = SingleInstance::keyFor(user, otherFolder.path());
    QVERIFY(otherKey != m_key);
    QCOMPARE(SingleInstance::keyFor(user, m_folder->path()), m_key);
    QVERIFY(SingleInstance::keyFor(user + "x", m_folder->path()) != m_key);
    // A user name from the environment never leads the socket or lock elsewhere.
    for (const QString& odd :
         {QString("../../etc/x"), QString("a/b"), QString("a_b"), QString("a b")}) {
        const QString key = SingleInstance::keyFor(odd, m_folder->path());
        QVERIFY2(!key.contains('/') && !key.contains(' ') && !key.contains(".."), qPrintable(key));
    }
    QVERIFY(SingleInstance::keyFor("a/b", m_folder->path()) !=
            SingleInstance::keyFor("a_b", m_folder->path()));

    SingleInstance first(m_key);
    QVERIFY(first.listen());
    SingleInstance elsewhere(otherKey);
    QVERIFY(!elsewhere.askRunningInstanceToShow());
    QVERIFY(elsewhere.listen());
}

void TstSingleInstance::socketOfACrashedInstanceIsTakenOver() {
    // An instance that dies without closing anything: its socket file and lock stay behind.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        SingleInstance crashed(m_key);
        ::_exit(crashed.listen() ? 0 : 1);
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(SingleInstance::lockPath(m_key)));

    SingleInstance restarted(m_key);
    QVERIFY(!restarted.askRunningInstanceToShow());  // nobody answers the old socket
    QVERIFY(restarted.listen());
    QSignalSpy comeForward(&restarted, &SingleInstance::showRequested);
    SingleInstance second(m_key);
    QVERIFY(second.askRunningInstanceToShow());
    QTRY_COMPARE(comeForward.count(), 1);
}

void TstSingleInstance::liveInstanceKeepsItsSocket() {
    // Two started at the same moment: both asked before either listened. The later one
    // must not take the name from the one already listening.
    SingleInstance first(m_key);
    SingleInstance late(m_key);
    QVERIFY(!first.askRunningInstanceToShow());
    QVERIFY(!late.askRunningInstanceToShow());
    QVERIFY(first.listen());
    QSignalSpy comeForward(&first, &SingleInstance::showRequested);
    QVERIFY(!late.listen());
    QVERIFY(late.askRunningInstanceToShow());
    QTRY_COMPARE(comeForward.count(), 1);

    SingleInstance next(m_key);
    QVERIFY(next.askRunningInstanceToShow());
    QTRY_COMPARE(comeForward.count(), 2);
}

void TstSingleInstance::endedInstanceLeavesTheNameFree() {
    {
        SingleInstance first(m_key);
        QVERIFY(first.listen());
    }
    SingleInstance next(m_key);
    QVERIFY(!next.askRunningInstanceToShow());
    QVERIFY(next.listen());
}

// The socket and its lock sit in a folder only this user can enter, never straight in the shared
// temporary folder where any account could take the name first. A runtime folder that is not
// the user's alone (another owner, open to others) is passed over.
void TstSingleInstance::theDoorIsInAFolderOfTheUsersOwn() {
    auto checkPrivate = [this](QString* folderOut) {
        const QString socket = SingleInstance::socketPath(m_key);
        QVERIFY(!socket.isEmpty());
        QCOMPARE(SingleInstance::lockPath(m_key), socket + ".lock");
        const QString folder = QFileInfo(socket).path();
        *folderOut = folder;
        QVERIFY2(QDir::cleanPath(folder) != QDir::cleanPath(QDir::tempPath()), qPrintable(folder));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::getuid());
        QCOMPARE(int(st.st_mode & 0777), 0700);
        SingleInstance first(m_key);
        QVERIFY(first.listen());
        QVERIFY(QFileInfo::exists(socket));
        SingleInstance second(m_key);
        QVERIFY(second.askRunningInstanceToShow());
    };
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([saved] {
        if (saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved);
    });
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QString folder;
    checkPrivate(&folder);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(folder, runtime.path() + "/tolvan");

    struct Case {
        const char* name;
        QFile::Permissions permissions;
    };
    const Case opened[] = {
        {"open to everyone", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                 QFile::WriteOther | QFile::ExeOther},
        {"open to the group", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteGroup |
                                  QFile::ExeGroup},
    };
    for (const Case& c : opened) {
        QTemporaryDir shared;
        QVERIFY(QFile::setPermissions(shared.path(), c.permissions));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared.path()));
        checkPrivate(&folder);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!folder.startsWith(shared.path()), c.name);
    }
}

// Another account's program listening under the name first (the socket bound, then the account
// changed, as a planted listener would be) is not taken for a running instance: this start
// goes on and takes the name.
void TstSingleInstance::aListenerOfAnotherAccountIsNoInstance() {
    if (::getuid() != 0)
        QSKIP("needs root to run a listener as another account");
    const QString socketPath = SingleInstance::socketPath(m_key);
    QVERIFY(!socketPath.isEmpty());
    QFile::remove(socketPath);
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(path.constData(), 0777) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0 || ::listen(fd, 8) != 0)
            ::_exit(1);
        (void)!::write(ready[1], "1", 1);
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            if (peer >= 0)
                ::close(peer);
        }
    }
    ::close(ready[1]);
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
    ::close(ready[0]);

    SingleInstance start(m_key);
    const bool handedOver = start.askRunningInstanceToShow();
    const bool listening = !handedOver && start.listen();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    QVERIFY2(!handedOver, "a foreign listener was taken for a running instance");
    QVERIFY(listening);
    SingleInstance second(m_key);
    QVERIFY(second.askRunningInstanceToShow());
}

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
