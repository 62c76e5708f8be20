// The updater's run against a local HTTP peer: the offer accepted (installer and signature
// fetched, the updater's file removed at the closing), declined, nothing newer, failures
// that keep it in the notification area, the stop command, too few arguments; and the
// new-version window itself.

#include "http_peer.h"
#include "test_files.h"
#include "support/scripted_interaction.h"
#include "updater/windows/new_version_dialog.h"
#include "updater/windows/update_progress_window.h"
#include "updater/windows/updater_controller.h"
#include "startup/core/appstate.h"
#include "startup/core/settings.h"
#include "updater/core/bundle_signature.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

using namespace tolvan::updater;
using tolvan::test::HttpPeer;
using tolvan::test::PeerAnswer;
using tolvan::test::ScriptedInteraction;

namespace {

// The request target checked after the accepted run shows the four facts sent as pr, ver, nj and
// lc, in that order.
const QStringList kArguments{"47", "1.0151", "12", "nespecificata"};
// These short timings keep every run within test time; `closingStopsARunningDownload` copies them
// and raises silenceMs on its own.
const UpdaterTimings kFast{10, 10, 10, 500};

}  // namespace

// Each test gets a fresh folder standing as the updater's folder, a fresh peer, and machine
// settings under cfg/settings. It also gets a bundle for 1.0152 signed with a newly made key. The
// settings folder is global application state, so it is reset in every init before any setting is
// written.
class UpdaterTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir* m_dir = nullptr;
    HttpPeer* m_peer = nullptr;
    QString m_self;
    QByteArray m_installer;
    QByteArray m_signature;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Only regular files at the top level, sorted by name, are listed. The cfg folder where the
    // bundle is made is a directory, so it never appears here.
    QStringList files() const {
        return QDir(m_dir->path()).entryList(QDir::Files, QDir::Name);
    }
    // The list offers 1.0152 over the running 1.0151 with two change lines and the given FILE
    // line. SIZE=20 becomes the progress bar's maximum. Reading stops at VER=1.0151, so "//old" is
    // never offered.
    void list(const QByteArray& fileLine) {
        m_peer->answer("/demo/UpList.php",
                       {200, "[47]\nVER=1.0152\n//Rapoarte noi\n//Declaratia 112\n" + fileLine +
                                 "\nSIZE=20\nVER=1.0151\n//old\n"});
    }
    // An empty name gives an address ending in "/", which the "address ends in /" row relies on.
    QByteArray fileLine(const QString& name) const {
        return "FILE=" + m_peer->url().toLatin1() + "/demo/" + name.toLatin1();
    }

private slots:
    void init() {
        m_dir = new QTemporaryDir;
        m_peer = new HttpPeer;
        m_self = path("RaVizer");
        QVERIFY(writeFile(m_self, "the updater"));
        // The maker's key in the machine settings, and a bundle of a newer version signed
        // with it, made outside the updater's folder.
        tolvan::appState().windowsFolder = m_dir->filePath("cfg/settings");
        QVERIFY(QDir().mkpath(tolvan::appState().windowsFolder));
        QVERIFY(sodium_init() >= 0);
        QByteArray secret(crypto_sign_SECRETKEYBYTES, '\0'), pub(crypto_sign_PUBLICKEYBYTES, '\0');
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pub.data()),
                            reinterpret_cast<unsigned char*>(secret.data()));
        // Only the public key goes to the settings; the secret key stays in memory for SignBundle.
        QVERIFY(tolvan::WriteMachineSetting("UpdateKey", QString::fromLatin1(pub.toBase64())));
        // The bundle is built and signed under cfg, outside the top level, so `files()` sees
        // nothing until the updater fetches. SignBundle leaves UpTolvan.sig beside it, and those
        // bytes are what the peer serves as the signature.
        m_installer = bundleOf(m_dir->filePath("cfg"), "1.0152") + QByteArray(12000, '#');
        QVERIFY(writeFile(m_dir->filePath("cfg/UpTolvan"), m_installer));
        QVERIFY(SignBundle(m_dir->filePath("cfg/UpTolvan"), secret));
        m_signature = readAll(m_dir->filePath("cfg/UpTolvan.sig"));
        m_peer->answer("/demo/UpTolvan", {200, m_installer});
        m_peer->answer("/demo/UpTolvan.sig", {200, m_signature});
    }
    // The peer is deleted before the folder.
    void cleanup() {
        delete m_peer;
        delete m_dir;
    }

    void acceptedFetchesInstallerAndSignatureThenRemovesItself() {
        ScriptedInteraction user;
        list(fileLine("UpTolvan"));
        UpdaterController updater(kArguments, m_dir->path(), m_peer->url(), m_self, kFast);
        QStringList offered;
        // The hook answers the offer and records the change lines it was shown.
        updater.askToUpdate = [&](const CheckOutcome& o) {
            offered = o.list.changes;
            return true;
        };
        QSignalSpy finished(&updater, &UpdaterController::finished);
        updater.begin();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(offered, (QStringList{"Rapoarte noi", "Declaratia 112"}));
        QCOMPARE(updater.result(), int(CheckNewer));
        QCOMPARE(readAll(path("UpTolvan")), m_installer);
        QCOMPARE(readAll(path("UpTolvan.sig")), m_signature);
        // Only the two fetched files remain: the updater's own file was removed at the closing.
        QCOMPARE(files(), (QStringList{"UpTolvan", "UpTolvan.sig"}));  // no info.txt, no updater
        QCOMPARE(user.messages.size(), 1);
        QCOMPARE(user.lastMessage().title, QString("Actualizare program"));
        QCOMPARE(user.lastMessage().text, QString("Redeschideti programul pentru a fi actualizat!"));
        QCOMPARE(user.lastMessage().kind, int(tolvan::KindWarning));
        QCOMPARE(updater.tipText(), QString("Finalizare actualizare..."));
        // The maximum is the list's SIZE. The value is the bytes fetched rounded up to kilobytes:
        // 12,500 bytes gives (12500 + 1023) / 1024 = 13.
        QCOMPARE(updater.progressWindow()->progressBar()->maximum(), 20);
        QCOMPARE(updater.progressWindow()->progressBar()->value(), int((m_installer.size() + 1023) / 1024));
        QVERIFY(updater.progressWindow()->isHidden());
        QVERIFY(m_peer->targets().value(0).startsWith(
            "/demo/UpList.php?pr=47&nj=12&lc=nespecificata&ver=1.0151"));
    }

    // Declining still gives CheckNewer, but nothing is fetched. A newer VER without a FILE line
    // counts as up to date, so no offer is made. A doctype first gives CheckNoConnection even
    // though a list follows it.
    void resultsWithoutADownload_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("offered");
        QTest::newRow("declined") << QByteArray("[47]\nVER=2\nFILE=http://h.ro/demo/UpTolvan\n")
                                  << false << int(CheckNewer) << true;
        QTest::newRow("up to date") << QByteArray("[47]\nVER=1.0151\nFILE=http://h.ro/d/UpTolvan\n")
                                    << true << int(CheckUpToDate) << false;
        QTest::newRow("no installer named") << QByteArray("[47]\nVER=2\n//x\n") << true
                                            << int(CheckUpToDate) << false;
        QTest::newRow("error page") << QByteArray("<!DOCTYPE html>\n[47]\nVER=2\n") << true
                                    << int(CheckNoConnection) << false;
    }
    // In every row the status shown equals the result's text, no message is raised, and the list
    // is the only request made. The updater's own file is gone even when nothing was fetched.
    void resultsWithoutADownload() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, accept);
        QFETCH(int, result);
        QFETCH(bool, offered);
        ScriptedInteraction user;
        m_peer->answer("/demo/UpList.php", {200, answer});
        UpdaterController updater(kArguments, m_dir->path(), m_peer->url(), m_self, kFast);
        bool asked = false;
        updater.askToUpdate = [&](const CheckOutcome&) {
            asked = true;
            return accept;
        };
        QSignalSpy finished(&updater, &UpdaterController::finished);
        updater.begin();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(updater.result(), result);
        QCOMPARE(asked, offered);
        QCOMPARE(updater.progressWindow()->status(), ResultText(result));
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(files(), QStringList());  // the updater's own file removed too
        QCOMPARE(m_peer->targets().size(), 1);
    }

    // An empty name and "Up" give no usable local name, hence CheckWriteError. Nothing is served
    // for Absent.run. NoSig.run has an installer but no .sig, and Page.run returns an error page;
    // all three give CheckNoConnection.
    void failedDownloadKeepsTheUpdaterRunning_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::newRow("address ends in /") << QString("") << int(CheckWriteError);
        QTest::newRow("name under four characters") << QString("Up") << int(CheckWriteError);
        QTest::newRow("installer missing") << QString("Absent.run") << int(CheckNoConnection);
        QTest::newRow("signature missing") << QString("NoSig.run") << int(CheckNoConnection);
        QTest::newRow("error page") << QString("Page.run") << int(CheckNoConnection);
    }
    void failedDownloadKeepsTheUpdaterRunning() {
        QFETCH(QString, name);
        QFETCH(int, result);
        m_peer->answer("/demo/NoSig.run", {200, m_installer});
        m_peer->answer("/demo/Page.run", {200, "<!DOCTYPE html>\n<p>eroare</p>"});
        ScriptedInteraction user;
        list(fileLine(name));
        UpdaterController updater(kArguments, m_dir->path(), m_peer->url(), m_self, kFast);
        updater.askToUpdate = [](const CheckOutcome&) { return true; };
        QSignalSpy finished(&updater, &UpdaterController::finished);
        updater.begin();
        // The error message comes while the updater is still running: `finished` stays at 0 after
        // the wait below.
        QTRY_COMPARE(user.messages.size(), 1);
        QCOMPARE(user.lastMessage().text, QString("Eroare la actualizare!"));
        QCOMPARE(user.lastMessage().title, QString("Actualizare program"));
        QCOMPARE(user.lastMessage().kind, int(tolvan::KindError));
        QCOMPARE(updater.result(), result);
        QVERIFY(updater.progressWindow()->isHidden());
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0);  // waits in the notification area for "Inchide."
        // No fetched file remains, not even the installer that did arrive for NoSig.run. Unlike a
        // finished run, the updater's own file also stays, both before and after the user closes
        // it.
        QCOMPARE(files(), QStringList{"RaVizer"});  // nothing half-fetched
        updater.closeByUser();
        // Closing by the user ends the run at once, so no QTRY is needed.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(files(), QStringList{"RaVizer"});
        QCOMPARE(updater.tipText(), QString("Inchidere Actualizare."));
    }

    // A bundle that arrives but does not verify (a damaged signature here) is deleted at once
    // with a message saying so, not left for the program to delete silently; when the same
    // version is offered again the user is told it was refused before.
    void aDownloadThatFailsItsCheckIsDeletedAndSaidSo() {
        // The signature text downloads, but it cannot verify the bundle.
        m_peer->answer("/demo/UpTolvan.sig", {200, "c2lnbmF0dXJl\n"});
        list(fileLine("UpTolvan"));
        {
            ScriptedInteraction user;
            UpdaterController updater(kArguments, m_dir->path(), m_peer->url(), m_self, kFast);
            updater.askToUpdate = [](const CheckOutcome&) { return true; };
            updater.begin();
            QTRY_COMPARE(user.messages.size(), 1);
            QCOMPARE(user.lastMessage().kind, int(tolvan::KindError));
            QVERIFY2(user.lastMessage().text.startsWith(
                         "Actualizarea descarcata (versiunea 1.0152) nu a trecut verificarea si a "
                         "fost stearsa"),
                     qPrintable(user.lastMessage().text));
            QCOMPARE(files(), QStringList{"RaVizer"});
            updater.closeByUser();
        }
        // The refused version is remembered in the UpdateRefused machine setting, which the next
        // run reads.
        QCOMPARE(tolvan::ReadMachineSetting("UpdateRefused"), QString("1.0152"));

        ScriptedInteraction user;
        UpdaterController again(kArguments, m_dir->path(), m_peer->url(), m_self, kFast);
        int messagesWhenAsked = -1;
        again.askToUpdate = [&](const CheckOutcome&) {
            // One message at the moment of asking means the warning about the earlier refusal
            // comes before the offer.
            messagesWhenAsked = int(user.messages.size());
            return false;
        };
        QSignalSpy finished(&again, &UpdaterController::finished);
        again.begin();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(messagesWhenAsked, 1);
        QVERIFY2(user.messages.value(0).text.startsWith("Versiunea 1.0152 a mai fost descarcata"),
                 qPrintable(user.messages.value(0).text));

        // A bundle that verifies clears the mark.
        m_peer->answer("/demo/UpTolvan.sig", {200, m_signature});
        // A bundle that verifies clears UpdateRefused and ends with the usual reopen message.
        ScriptedInteraction third;
        UpdaterController good(kArguments, m_dir->path(), m_peer->url(), m_self, kFast);
        good.askToUpdate = [](const CheckOutcome&) { return true; };
        QSignalSpy done(&good, &UpdaterController::finished);
        good.begin();
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(third.lastMessage().text, QString("Redeschideti programul pentru a fi actualizat!"));
        QVERIFY(tolvan::ReadMachineSetting("UpdateRefused").isEmpty());
    }

    void closingStopsARunningDownload_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("\"Inchide.\" from the menu") << false;
        QTest::newRow("\"Opreste\" on the window") << true;
    }

    void closingStopsARunningDownload() {
        QFETCH(bool, byButton);
        ScriptedInteraction user;
        // The installer answer stalls once it reaches `stallAfter`, so the download hangs mid-way.
        PeerAnswer stalled{200, m_installer};
        stalled.stallAfter = 6000;
        m_peer->answer("/demo/UpTolvan", stalled);
        list(fileLine("UpTolvan"));
        UpdaterTimings timings = kFast;
        // The long silence limit keeps the updater's own timeout from ending the run. Finishing
        // under 10 s below then shows that the close stopped it.
        timings.silenceMs = 20000;
        UpdaterController updater(kArguments, m_dir->path(), m_peer->url(), m_self, timings);
        updater.askToUpdate = [](const CheckOutcome&) { return true; };
        QSignalSpy finished(&updater, &UpdaterController::finished);
        // "Inchide." chosen while the download waits for more: the choice arrives through the
        // event loop the download runs, as a click on the icon's menu would.
        QTimer user_click;
        QString tipWhenClosed;
        // The timer polls every 5 ms. Once the tip reports progress it records the tip, stops
        // polling, and closes exactly once.
        QObject::connect(&user_click, &QTimer::timeout, [&] {
            if (updater.tipText().startsWith("Am preluat")) {
                tipWhenClosed = updater.tipText();
                user_click.stop();
                if (byButton) {
                    auto* stop = updater.progressWindow()->findChild<QPushButton*>("Opreste");
                    QVERIFY(stop && stop->isVisible());
                    QTest::mouseClick(stop, Qt::LeftButton);
                } else {
                    updater.closeByUser();
                }
            }
        });
        user_click.start(5);
        QElapsedTimer clock;
        clock.start();
        updater.begin();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY2(tipWhenClosed.startsWith("Am preluat "), qPrintable(tipWhenClosed));
        // QTRY allows the partial installer to be removed after `finished`; as with other user
        // closes, the updater's own file stays.
        QTRY_COMPARE(files(), QStringList{"RaVizer"});
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(updater.tipText(), QString("Inchidere Actualizare."));
    }

    // A package install: the updater runs from the user's cache folder and the program's
    // folder, its fifth argument, cannot be written. It tells of the new version, offers and
    // downloads nothing.
    void aPackageInstallIsToldTheUpdateComesThroughThePackageManager() {
        ScriptedInteraction user;
        list(fileLine("UpTolvan"));
        QString programFolder = path("usr-bin");
        QVERIFY(QDir().mkpath(programFolder));
        // Read and execute only, so the folder cannot be written. When it still can be, the code
        // falls back to a folder that does not exist.
        QVERIFY(QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        if (QFileInfo(programFolder).isWritable())  // a user who writes anywhere
            programFolder = path("not-there/bin");
        UpdaterController updater(kArguments, m_dir->path(), m_peer->url(), m_self, kFast);
        updater.setInstallFolder(programFolder);
        bool asked = false;
        // The assignment yields true, but the check below requires that the hook is never called.
        updater.askToUpdate = [&](const CheckOutcome&) { return asked = true; };
        QSignalSpy finished(&updater, &UpdaterController::finished);
        updater.begin();
        QTRY_COMPARE(finished.count(), 1);
        // Write permission is restored before the checks, so a failure cannot leave a folder that
        // cleanup cannot delete.
        QFile::setPermissions(path("usr-bin"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        QVERIFY(!asked);
        QCOMPARE(updater.progressWindow()->status(),
                 QString("A aparut versiunea 1.0152. Actualizarea vine prin managerul de pachete "
                         "al sistemului."));
        QCOMPARE(m_peer->targets().size(), 1);  // the list only
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(files(), QStringList());  // its own file removed at the closing
        QVERIFY(QDir(path("usr-bin")).isEmpty());
    }

    // The package's marker beside the program's folder says the same even when the folder can
    // be written, as /usr/bin can by root: nothing is offered, nothing lands in the folder.
    // Without the marker that folder is a folder install (the tests above).
    void aPackageMarkerMakesAWritableFolderAPackageInstall() {
        ScriptedInteraction user;
        list(fileLine("UpTolvan"));
        const QString programFolder = path("usr/bin");
        QVERIFY(QDir().mkpath(programFolder));
        QVERIFY(QDir().mkpath(path("usr/share/tolvan")));
        // The marker sits at ../share/tolvan/package-install relative to the program folder.
        QVERIFY(writeFile(path("usr/share/tolvan/package-install"), "package\n"));
        QVERIFY(QFileInfo(programFolder).isWritable());
        UpdaterController updater(kArguments, m_dir->path(), m_peer->url(), m_self, kFast);
        updater.setInstallFolder(programFolder);
        bool asked = false;
        updater.askToUpdate = [&](const CheckOutcome&) { return asked = true; };
        QSignalSpy finished(&updater, &UpdaterController::finished);
        updater.begin();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!asked);
        QCOMPARE(updater.progressWindow()->status(),
                 QString("A aparut versiunea 1.0152. Actualizarea vine prin managerul de pachete "
                         "al sistemului."));
        QCOMPARE(m_peer->targets().size(), 1);  // the list only
        QVERIFY(user.messages.isEmpty());
        QCOMPARE(files(), QStringList());
        QVERIFY(QDir(programFolder).isEmpty());
    }

    void tooFewArgumentsEndAtOnce() {
        ScriptedInteraction user;
        // With three facts instead of four the run ends without any request and without showing
        // the window.
        UpdaterController updater(kArguments.mid(0, 3), m_dir->path(), m_peer->url(), m_self,
                                  kFast);
        QSignalSpy finished(&updater, &UpdaterController::finished);
        updater.begin();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(m_peer->targets().isEmpty());
        QVERIFY(updater.progressWindow()->isHidden());
    }

    void progressWindowSlidesInAboveThePanel() {
        UpdateProgressWindow window;
        window.slideIn();
        QCOMPARE(window.height(), UpdateProgressWindow::kFullHeight);
        QCOMPARE(window.windowTitle(), QString("Actualizare Tolvan"));
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect::right() is the last pixel column, so this leaves a one-pixel gap at the right of
        // the available area. The bottom check keeps the window above the area's lower edge.
        QCOMPARE(window.geometry().right(), area.right() - 1);
        QVERIFY(window.geometry().bottom() < area.bottom());
    }

    void newVersionWindow() {
        // Versions are passed in fixed-point form and shown formatted: 10151 is "1.0151".
        NewVersionDialog dialog(10151, 10152, {"Rapoarte noi", "Declaratia 112"});
        QCOMPARE(dialog.windowTitle(), QString("Tolvan"));
        QCOMPARE(dialog.findChild<QLabel*>("current")->text(), QString("1.0151"));
        QCOMPARE(dialog.findChild<QLabel*>("newest")->text(), QString("1.0152"));
        QCOMPARE(dialog.changeList()->count(), 2);
        QStringList buttons;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            buttons << b->text();
        // The buttons are sorted because `findChildren` gives no fixed order.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&Actualizeaza programul", "&Nu ma intereseaza"}));
        // The dialog is shown before each key, since each key closes it: Escape rejects it and
        // Return accepts it.
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(UpdaterTest)
#include "tst_updater_controller.moc"
