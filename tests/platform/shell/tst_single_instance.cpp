// Two instances of the program on one key: the second asks the first to come forward and
// learns that it is running; a socket left by a crashed instance is taken over, a live one
// never.

#include "platform/shell/single_instance.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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
    QVERIFY(QFile::exists(QDir::temp().filePath(m_key + ".lock")));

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

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
