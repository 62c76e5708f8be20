// An update from the maker's server to the clerk's folder, with real programs: the updater
// started with the four facts finds 1.0152 on a local HTTP peer and fetches the bundle and its
// signature into a folder install of CTolvan; the next start of the built CTolvan (offscreen)
// checks the signature, sets UpGradeOn and starts the installer, which puts the new version in
// the folder; the start after that sets the flag back and removes the bundle, goes on and starts
// the updater it carries. A bundle with a changed byte, or signed with another key, is deleted
// and never run; declining the offer changes nothing; the roll-back brings 1.0151 back.

#include "http_peer.h"
#include "test_files.h"
#include "platform/shell/single_instance.h"
#include "startup/core/appstate.h"
#include "startup/core/settings.h"
#include "support/scripted_interaction.h"
#include "updater/windows/updater_controller.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace tolvan::updater;
using tolvan::test::HttpPeer;
using tolvan::test::ScriptedInteraction;

namespace {

const UpdaterTimings kFast{10, 10, 10, 5000};

// Runs a program to its end; its standard error when it failed.
bool runToEnd(const QString& program, const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.start(program, args);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit &&
                    p.exitCode() == 0;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return ok;
}

}  // namespace

class UpdateEndToEnd : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_build;  // the bundles, made once
    QTemporaryDir* m_dir = nullptr;
    HttpPeer* m_peer = nullptr;
    QString m_user;
    QByteArray m_bundle, m_signature, m_otherSignature, m_publicKey;
    QList<QProcess*> m_programs;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString inst(const QString& name = {}) const {
        return name.isEmpty() ? path("inst") : path("inst/" + name);
    }
    QString flag() const {
        return tolvan::IniFile(inst("Data/Tolvan.set")).read("Server", "UpGradeOn");
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TOLVAN_CONFIG_HOME", path("cfg"));
        env.insert("XDG_DATA_HOME", path("xdg/data"));
        env.insert("XDG_CACHE_HOME", path("xdg/cache"));
        env.insert("XDG_CONFIG_HOME", path("xdg/config"));
        env.remove("TOLVAN_HOME");
        // A user of its own: the program's and the updater's doors stay apart from others'.
        env.insert("USER", m_user);
        return env;
    }
    QProcess* startProgram() {
        auto* p = new QProcess;
        p->setProcessEnvironment(environment());
        p->setWorkingDirectory(inst());
        p->start(inst("CTolvan"), {});
        m_programs.append(p);
        return p;
    }
    QString updaterLock() const {
        return tolvan::SingleInstance::lockPath(tolvan::SingleInstance::keyFor(m_user, "Actualizare"));
    }
    // The program went on to its end of start-up: it wrote the updater and started it. The
    // updater is ended here, by the process id its lock names.
    bool updaterStartedAndStopped() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (tolvan::SingleInstance::isRunning(
                    tolvan::SingleInstance::keyFor(m_user, "Actualizare"))) {
                qint64 pid = 0;
                QString host, app;
                QLockFile lock(updaterLock());
                if (!lock.getLockInfo(&pid, &host, &app))
                    pid = 0;
                // Only the updater this test's program started from the folder install.
                const QByteArray command =
                    readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0').value(0);
                if (pid > 0 && command == inst("RaVizer").toLocal8Bit()) {
                    ::kill(pid_t(pid), SIGTERM);
                    waitFor([pid] { return ::kill(pid_t(pid), 0) != 0; }, 10000);
                }
                return true;
            }
            QTest::qWait(100);
        }
        return false;
    }
    void stopPrograms() {
        for (QProcess* p : m_programs) {
            if (QTest::currentTestFailed())
                qWarning("%s: state %d, exit %d\n%s", qPrintable(p->program()), int(p->state()),
                         p->exitCode(),
                         (p->readAllStandardOutput() + p->readAllStandardError()).constData());
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000))
                    p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
        m_programs.clear();
        // An updater the test did not get to end (it would wait for its offer to be answered).
        const QStringList pids = QDir("/proc").entryList(QDir::Dirs);
        for (const QString& pid : pids) {
            if (pid.toLongLong() > 0 &&
                readAll("/proc/" + pid + "/cmdline").split('\0').value(0) == inst("RaVizer").toLocal8Bit())
                ::kill(pid_t(pid.toLongLong()), SIGKILL);
        }
        // The doors of the programs ended here (lock files, sockets).
        QDir temp = QFileInfo(tolvan::SingleInstance::lockPath("x")).dir();
        for (const QString& name : temp.entryList({"tolvan-" + m_user + "-*"}, QDir::Files | QDir::System))
            temp.remove(name);
    }
    bool waitFor(const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms)
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    // The updater's run with the four facts, fetching into the folder install.
    void runUpdater(bool accept) {
        ScriptedInteraction user;
        const QStringList facts{"47", "1.0151", "12", "Gura Ialomitei"};
        QVERIFY(writeFile(inst("RaVizer"), "the updater"));
        UpdaterController updater(facts, inst(), m_peer->url(), inst("RaVizer"), kFast);
        updater.askToUpdate = [accept](const CheckOutcome&) { return accept; };
        QSignalSpy finished(&updater, &UpdaterController::finished);
        updater.begin();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QCOMPARE(updater.result(), int(CheckNewer));
        QVERIFY(!QFile::exists(inst("RaVizer")));
    }
    void serve(const QByteArray& bundle, const QByteArray& signature) {
        m_peer->answer("/demo/UpList.php",
                       {200, "[47]\nVER=1.0152\n//Rapoarte noi\nFILE=" + m_peer->url().toLatin1() +
                                 "/demo/UpTolvan\nSIZE=3000\nVER=1.0151\n"});
        m_peer->answer("/demo/UpTolvan", {200, bundle});
        m_peer->answer("/demo/UpTolvan.sig", {200, signature});
    }

private slots:
    void initTestCase() {
        QVERIFY(m_build.isValid());
        const QString key = m_build.filePath("maker.key");
        QVERIFY(writeFile(key, QByteArray(32, 'm').toBase64()));
        QString out;
        QVERIFY2(runToEnd("bash", {QStringLiteral(TOLVAN_SOURCE) + "/scripts/make_update_bundle.sh",
                                   "--build", QStringLiteral(TOLVAN_BUILD), "--version", "1.0152",
                                   m_build.path(), key},
                          &out),
                 qPrintable(out));
        m_publicKey = QRegularExpression("UpdateKey\\): (\\S+)").match(out).captured(1).toLatin1();
        QVERIFY(!m_publicKey.isEmpty());
        m_bundle = readAll(m_build.filePath("UpTolvan"));
        m_signature = readAll(m_build.filePath("UpTolvan.sig"));
        QVERIFY(m_bundle.size() > 100000);

        const QString other = m_build.filePath("other.key");
        QVERIFY(writeFile(other, QByteArray(32, 'o').toBase64()));
        QVERIFY(runToEnd(QStringLiteral(TOLVAN_CLI),
                         {"update", "sign", m_build.filePath("UpTolvan"), other}));
        m_otherSignature = readAll(m_build.filePath("UpTolvan.sig"));
        QVERIFY(m_otherSignature != m_signature);
    }

    void init() {
        m_dir = new QTemporaryDir;
        m_peer = new HttpPeer;
        m_user = QStringLiteral("tolvan-e2e-%1-%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QDateTime::currentMSecsSinceEpoch());
        // The folder install of 1.0151.
        QVERIFY(QDir().mkpath(inst()));
        QVERIFY(QFile::copy(QStringLiteral(CTOLVAN), inst("CTolvan")));
        QVERIFY(writeFile(inst("VERSION"), "1.0151\n"));
        tolvan::appState().windowsFolder = path("cfg");
        QVERIFY(QDir().mkpath(path("cfg")));
        QVERIFY(tolvan::WriteMachineSetting("UpdateKey", QString::fromLatin1(m_publicKey)));
        QVERIFY(tolvan::WriteMachineSetting("ServiceUrl", m_peer->url()));
    }
    void cleanup() {
        stopPrograms();
        delete m_peer;
        delete m_dir;
    }

    void theAcceptedVersionIsInstalledAtTheNextStartExactlyOnce() {
        serve(m_bundle, m_signature);
        runUpdater(true);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(readAll(inst("UpTolvan")), m_bundle);
        QCOMPARE(readAll(inst("UpTolvan.sig")), m_signature);
        QCOMPARE(flag(), QString());

        // The next start hands over to the installer and ends at once.
        QProcess* first = startProgram();
        QVERIFY(first->waitForFinished(60000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(flag(), QString("1"));
        QVERIFY(!QFile::exists(inst("RaVizer")));  // it ended before the updater's step

        // The installer, on its own, puts 1.0152 in place and keeps 1.0151.
        QVERIFY(waitFor([&] { return readAll(inst("VERSION")) == "1.0152\n" &&
                                     !QFile::exists(inst(".UpTolvan.new")) &&
                                     !QFile::exists(inst(".UpTolvan.swapping")); },
                        60000));
        QVERIFY(QFileInfo(inst("tolvan-cli")).isExecutable());
        QCOMPARE(readAll(inst("Previous/VERSION")), QByteArray("1.0151\n"));
        const QByteArray old = readAll(QStringLiteral(CTOLVAN));
        QCOMPARE(readAll(inst("Previous/CTolvan")), old);
        QVERIFY(readAll(inst("CTolvan")) != old);

        // The start after that: the flag back to "0", the bundle gone, and the start goes on
        // to the updater.
        startProgram();
        QVERIFY(waitFor([&] { return flag() == "0" && !QFile::exists(inst("UpTolvan")); }, 60000));
        QVERIFY(!QFile::exists(inst("UpTolvan")));
        QVERIFY(!QFile::exists(inst("UpTolvan.sig")));
        QVERIFY(updaterStartedAndStopped());
        QVERIFY(QFileInfo(inst("RaVizer")).isExecutable());
        stopPrograms();
        // Run once only: a second run would have kept 1.0152 as the previous version.
        QCOMPARE(readAll(inst("Previous/VERSION")), QByteArray("1.0151\n"));
        QCOMPARE(flag(), QString("0"));

        // The way back.
        QVERIFY(runToEnd("/bin/sh", {inst("Previous/rollback")}));
        QCOMPARE(readAll(inst("VERSION")), QByteArray("1.0151\n"));
        QCOMPARE(readAll(inst("CTolvan")), old);
        QVERIFY(!QFile::exists(inst("tolvan-cli")));
    }

    void aBundleThatDoesNotVerifyIsDeletedAndNeverRun_data() {
        QTest::addColumn<bool>("flip");
        QTest::addColumn<bool>("otherKey");
        QTest::newRow("a changed byte") << true << false;
        QTest::newRow("another key") << false << true;
    }
    void aBundleThatDoesNotVerifyIsDeletedAndNeverRun() {
        QFETCH(bool, flip);
        QFETCH(bool, otherKey);
        // The change is in the script's own comment: run anyway, it would install.
        QByteArray bundle = m_bundle;
        if (flip) {
            const qsizetype at = bundle.indexOf("a new version of Tolvan");
            QVERIFY(at > 0);
            bundle[at + 2] = 'N';
        }
        const QByteArray signature = otherKey ? m_otherSignature : m_signature;
        serve(bundle, signature);
        {
            // The updater checks what it fetched: deleted at once, and said so.
            ScriptedInteraction user;
            QVERIFY(writeFile(inst("RaVizer"), "the updater"));
            UpdaterController updater({"47", "1.0151", "12", "Gura Ialomitei"}, inst(), m_peer->url(),
                                      inst("RaVizer"), kFast);
            updater.askToUpdate = [](const CheckOutcome&) { return true; };
            updater.begin();
            QTRY_VERIFY_WITH_TIMEOUT(!user.messages.isEmpty(), 60000);
            QVERIFY2(user.lastMessage().text.contains("nu a trecut verificarea"),
                     qPrintable(user.lastMessage().text));
            QVERIFY(!QFile::exists(inst("UpTolvan")));
            QVERIFY(!QFile::exists(inst("UpTolvan.sig")));
            updater.closeByUser();
        }
        // The same bundle put there by other means: the program deletes it, runs nothing of it.
        QVERIFY(writeFile(inst("UpTolvan"), bundle));
        QVERIFY(writeFile(inst("UpTolvan.sig"), signature));

        startProgram();
        QVERIFY(updaterStartedAndStopped());  // the start went on to its end
        stopPrograms();
        QVERIFY(!QFile::exists(inst("UpTolvan")));
        QVERIFY(!QFile::exists(inst("UpTolvan.sig")));
        QVERIFY(flag() != "1");
        QCOMPARE(readAll(inst("VERSION")), QByteArray("1.0151\n"));
        QVERIFY(!QFile::exists(inst("Previous")));
        QVERIFY(!QFile::exists(inst(".UpTolvan.new")));
        QCOMPARE(readAll(inst("CTolvan")), readAll(QStringLiteral(CTOLVAN)));
    }

    void decliningChangesNothing() {
        serve(m_bundle, m_signature);
        QStringList before = QDir(inst()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        runUpdater(false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(QDir(inst()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 before);  // the updater's own file is gone too: it was not in `before`
        QCOMPARE(m_peer->targets().size(), 1);  // the list only
        QCOMPARE(readAll(inst("VERSION")), QByteArray("1.0151\n"));
    }
};

QTEST_MAIN(UpdateEndToEnd)
#include "tst_update_end_to_end.moc"
