// "Copie - inlocuieste baza de date" pressed for real: a copy saved by hand with its checks and
// questions, an earlier copy loaded, the remote button's seam; and archive mode driven through
// the start-up sequence and the toolbar: the archive opened in a private copy, changed, and
// written back at the end of the session.

#include "admin/core/archive.h"
#include "admin/core/backup.h"
#include "admin/windows/backup_window.h"
#include "platform/dbase/database.h"
#include "platform/dbase/table.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/settings.h"
#include "startup/core/startup_sequence.h"
#include "startup/core/startup_services.h"
#include "startup/windows/splash_window.h"
#include "startup/windows/toolbar_window.h"
#include "support/scripted_interaction.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tolvan;
using tolvan::test::ScriptedInteraction;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing QVERIFY here returns only from this helper; the test itself goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

class TestBackupWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveByHand();
    void saveByHandRefusals();
    void loadByHand();
    void remoteButtonIsOneSeam();
    void archiveModeStartAndWriteBack();
    void aDamagedArchiveLeavesTheLocalData();
    void declinedChangesAreNotSavedAsTodaysCopy();

private:
    // Presses a button of the window once it is shown; the result of ShowBackupWindow.
    bool press(BackupWindow& window, const char* button) {
        QTimer::singleShot(0, &window, [&window, button] {
            auto* b = window.findChild<QPushButton*>(QString::fromLatin1(button));
            QVERIFY(b);
            QVERIFY(window.isVisible());
            if (b->isEnabled())
                b->click();
            else
                window.reject();
        });
        return window.ShowBackupWindow();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_data;
};

// Application state and services are reset, the folders created under `prog`, and three files
// written into the data folder; an archive of that folder holds these three entries.
void TestBackupWindow::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("TOLVAN_CONFIG_HOME", (m_dir->path() + "/cfg").toUtf8());
    appState() = AppState();
    startupServices() = StartupServices();
    QString error;
    QVERIFY(initialiseFolders(m_dir->path() + "/prog", &error));
    m_data = appState().dataFolder;
    writeFile(m_data + "/Tolvan.set", "[INDEX]\r\nIDCON=5\r\n");
    writeFile(m_data + "/ModCon3.rtf", "{\\rtf1 [NUME1]}");
    writeFile(m_data + "/C4.rtf", "{\\rtf1 contract 4}");
}

// Restores the global state so services set by one test do not carry into the next.
void TestBackupWindow::cleanup() {
    startupServices() = StartupServices();
    appState() = AppState();
}

void TestBackupWindow::saveByHand() {
    ScriptedInteraction script;
    BackupWindow window;
    const QString target = m_dir->path() + "/stick/copie";  // the extension is added
    QDir().mkpath(m_dir->path() + "/stick");
    script.fileAnswers.enqueue(target);
    // The first answer goes to the success message, the second (Nu) to the question about sending
    // the copy to the server.
    script.messageAnswers << ResultOk << ResultNo;
    // Saving closes the window, and ShowBackupWindow then returns false.
    QVERIFY(!press(window, "SalveazaBut"));
    QVERIFY(!window.isVisible());
    QCOMPARE(script.chooserTitles, QStringList{"Unde salvam datele ?"});
    QCOMPARE(script.messages.size(), 2);
    QCOMPARE(script.messages[0].title, QStringLiteral("Informatie"));
    QCOMPARE(script.messages[0].text, QStringLiteral("\rSalvare incheiata cu succes !"));
    QCOMPARE(script.messages[1].title, QStringLiteral("Copie la Distanta"));
    QCOMPARE(script.messages[1].text, QStringLiteral("\rDoriti sa transmiteti salvarea si pe Server?"));
    QVERIFY(script.progressDescriptions.contains(QStringLiteral("Pregatesc datele...")));
    QVERIFY(script.progressDescriptions.contains(QStringLiteral("Salvez datele...")));
    // The ".tlv" extension was added to the chosen name, and the archive verifies with the three
    // files from `init`.
    auto entries = archive::VerifyArchive(target + ".tlv");
    QVERIFY(entries);
    QCOMPARE(entries->size(), 3);

    // Saving again onto it: Nu keeps it, Da replaces it; the remote copy goes to the handler.
    const QByteArray first = readAll(target + ".tlv");
    writeFile(m_data + "/C4.rtf", "{\\rtf1 contract 4, schimbat}");
    script.messages.clear();
    script.fileAnswers.enqueue(target + ".tlv");
    script.messageAnswers << ResultNo;
    press(window, "SalveazaBut");
    QCOMPARE(script.lastMessage().title, QStringLiteral("Atentionare"));
    QCOMPARE(script.lastMessage().text, QStringLiteral("\rVreti sa inlocuiti salvarea copie.tlv?"));
    QCOMPARE(readAll(target + ".tlv"), first);

    QString sent;
    window.setRemoteHandler([&sent](const QString& archive) { sent = archive; });
    script.fileAnswers.enqueue(target + ".tlv");
    // Da to replace, Ok to the success message, Da to the remote question, which then calls the
    // handler with the archive's path.
    script.messageAnswers << ResultYes << ResultOk << ResultYes;
    press(window, "SalveazaBut");
    QCOMPARE(sent, target + ".tlv");
    QVERIFY(readAll(target + ".tlv") != first);
}

void TestBackupWindow::saveByHandRefusals() {
    ScriptedInteraction script;
    BackupWindow window;
    // A target inside the data folder is refused with a message and no file is created.
    script.fileAnswers.enqueue(m_data + "/aici.tlv");
    press(window, "SalveazaBut");
    QCOMPARE(script.lastMessage().title, QStringLiteral("Salvare date"));
    QCOMPARE(script.lastMessage().text, QStringLiteral("\rNu puteti salva aici!"));
    QVERIFY(!QFileInfo::exists(m_data + "/aici.tlv"));

    // Cancelled chooser: nothing at all.
    script.messages.clear();
    // A cancelled chooser ends the save without any message.
    script.fileAnswers.enqueue(std::nullopt);
    press(window, "SalveazaBut");
    QCOMPARE(script.messages.size(), 0);

    // A folder that cannot be written: the cause is shown, no success.
    script.fileAnswers.enqueue(m_dir->path() + "/nu/exista/copie.tlv");
    press(window, "SalveazaBut");
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.lastMessage().title, QStringLiteral("Salvare"));
    QVERIFY(script.lastMessage().text.startsWith(QStringLiteral("\rEroare la salvare!")));
}

void TestBackupWindow::loadByHand() {
    ScriptedInteraction script;
    // A restore takes only a copy of a register: the archive holds its tables.
    for (const char* table : {"Contract", "Parcele", "Plati2"})
        QVERIFY(dbase::Table::create(m_data + "/" + table + ".dbf", {dbase::Field::numeric("ID", 10)}));
    const QString tlv = m_dir->path() + "/copie.tlv";
    QVERIFY(backup::MakeArchive(m_data, tlv));
    // After the archive is made, C4 is changed and C5 added, so the restore must bring back C4 and
    // remove C5.
    writeFile(m_data + "/C4.rtf", "{\\rtf1 schimbat}");
    writeFile(m_data + "/C5.rtf", "{\\rtf1 nou}");

    BackupWindow window;
    // Nu at the question: nothing is asked further.
    script.messageAnswers << ResultNo;
    QVERIFY(!press(window, "IncarcaBut"));
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.lastMessage().title, QStringLiteral("Incarcare date"));
    QCOMPARE(script.lastMessage().buttons, int(ButtonDa | ButtonNu | DefaultNu));
    QVERIFY(script.chooserTitles.isEmpty());

    script.messageAnswers << ResultYes << ResultOk;
    script.fileAnswers.enqueue(tlv);
    // A successful load returns true; the replaced data, with C5, is kept in DataBAK in the
    // program folder.
    QVERIFY(press(window, "IncarcaBut"));
    QCOMPARE(script.chooserTitles, QStringList{"Indicati salvarea precedenta Tolvan"});
    QCOMPARE(script.lastMessage().text,
             QStringLiteral("Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !"));
    QCOMPARE(readAll(m_data + "/C4.rtf"), QByteArray("{\\rtf1 contract 4}"));
    QVERIFY(!QFileInfo::exists(m_data + "/C5.rtf"));
    QCOMPARE(readAll(appState().programFolder + "/DataBAK/C5.rtf"), QByteArray("{\\rtf1 nou}"));

    // The toolbar ends the session after a restore, without the backup question.
    startupServices().buildArchive = [](const QString&) { return true; };
    startupServices().automaticBackupFolder = [this] { return m_dir->path(); };
    ToolbarWindow toolbar;
    toolbar.setBackupHandler([&window] { return window.ShowBackupWindow(); });
    toolbar.UnlockToolbar();
    script.messages.clear();
    script.messageAnswers << ResultYes << ResultOk;
    script.fileAnswers.enqueue(tlv);
    // The outer timer runs inside the toolbar's loop and triggers the menu entry; the inner one,
    // posted on the window, runs once the window's own loop has started and presses the load
    // button.
    QTimer::singleShot(0, &toolbar, [&] {
        QTimer::singleShot(0, &window, [&] { window.findChild<QPushButton*>("IncarcaBut")->click(); });
        toolbar.menuAction("Salvare / Incarcare baza de date")->trigger();
    });
    toolbar.exec();
    // After a restore the toolbar ends the session locked, with only the load question and the
    // success message, without asking for a backup.
    QVERIFY(!toolbar.backupRequested());
    QVERIFY(!toolbar.isUnlocked());
    QCOMPARE(script.messages.size(), 2);

    // While an archive is open, loading another over it is not offered.
    appState().openArchive = tlv;
    script.messages.clear();
    QVERIFY(!press(window, "IncarcaBut"));
    QCOMPARE(script.messages.size(), 0);
}

void TestBackupWindow::remoteButtonIsOneSeam() {
    ScriptedInteraction script;
    BackupWindow window;
    // Without a handler the button only shows that the service is not available.
    press(window, "DistantaBut");
    QCOMPARE(script.lastMessage().title, QStringLiteral("Copie la Distanta"));
    QVERIFY(script.lastMessage().text.contains(QStringLiteral("nu este disponibil")));
    QStringList calls;
    window.setRemoteHandler([&calls](const QString& archive) { calls << archive; });
    press(window, "DistantaBut");
    // With a handler, one press calls it once with an empty path and closes the window.
    QCOMPARE(calls, QStringList{QString()});
    QVERIFY(!window.isVisible());
}

void TestBackupWindow::archiveModeStartAndWriteBack() {
    // An archive on a stick, made from another register.
    const QString stick = m_dir->path() + "/stick";
    QDir().mkpath(stick);
    const QString tlv = stick + "/Lucru.tlv";
    QVERIFY(backup::MakeArchive(m_data, tlv));
    const QByteArray localContract = readAll(m_data + "/C4.rtf");

    // Archive mode uses the real start-up opening; at the end of the session the archive is
    // written back when one is open, otherwise a new one is built.
    startupServices().openArchiveAtStart = &OpenArchiveAtStart;
    startupServices().buildArchive = [](const QString& archive) {
        return appState().openArchive.isEmpty() ? BuildArchive(archive) : WriteBackOpenArchive(archive);
    };
    startupServices().automaticBackupFolder = [this] { return m_dir->path() + "/Salvari"; };
    ScriptedInteraction script;
    ToolbarWindow toolbar;
    SplashWindow splash(&toolbar);
    const QString home = m_dir->path() + "/prog";
    qputenv("TOLVAN_HOME", home.toUtf8());
    // The archive's path is given as a start argument, which makes the sequence open it in a
    // private working folder under Temp instead of using the local data.
    StartupSequence sequence(home, {tlv}, QDate::currentDate());
    QCOMPARE(sequence.run(splash), StartupSequence::Outcome::RunSession);
    qunsetenv("TOLVAN_HOME");
    const QString work = appState().programFolder;
    QCOMPARE(appState().openArchive, tlv);
    QVERIFY(work.startsWith(home + "/Temp/DIR"));
    // The status shows the archive's file name in upper case.
    QCOMPARE(toolbar.status(), QStringLiteral("Lucru in salvarea: LUCRU.TLV."));
    QVERIFY(script.progressDescriptions.contains(QStringLiteral("Deschid baza de date...")));
    QCOMPARE(readAll(appState().dataFolder + "/C4.rtf"), localContract);

    // The session: unlocked, a document changed in the copy, Esc, Da to "Salvare modificari".
    script.messages.clear();
    // The first answer goes to a message this test does not check, Da to the question about saving
    // changes, Nu to the remote copy question.
    script.messageAnswers << ResultOk << ResultYes << ResultNo;
    QTimer::singleShot(0, &toolbar, [&] {
        toolbar.findChild<QToolButton*>("MButAdm")->click();
        // Only the working copy is changed; the local data folder keeps its C4.rtf.
        writeFile(appState().dataFolder + "/C4.rtf", "{\\rtf1 schimbat in salvare}");
        QTest::keyClick(&toolbar, Qt::Key_Escape);
    });
    toolbar.RunMainWindow();
    QCOMPARE(script.messages.size(), 3);
    QCOMPARE(script.messages[1].title, QStringLiteral("Salvare modificari"));
    QCOMPARE(script.messages[1].text, QStringLiteral("\rDoriti sa salvati modificarile ?"));
    QCOMPARE(script.messages[2].title, QStringLiteral("Copie la Distanta"));
    // Writing back removes the working folder, leaves the local data as it was and creates no
    // automatic backup folder, since the changes go into the archive.
    QVERIFY(!QFileInfo::exists(work));
    QCOMPARE(readAll(m_data + "/C4.rtf"), localContract);  // the local data is not touched
    QVERIFY(!QFileInfo::exists(m_dir->path() + "/Salvari"));

    const QString out = m_dir->path() + "/out";
    QDir().mkpath(out);
    // Extracting the archive shows the change made during the session.
    QVERIFY(archive::ExtractArchive(tlv, out));
    QCOMPARE(readAll(out + "/C4.rtf"), QByteArray("{\\rtf1 schimbat in salvare}"));
    // Only the archive is left on the stick, hidden files included, so the write-back leaves no
    // stray files beside it.
    QCOMPARE(QDir(stick).entryList(QDir::Files | QDir::Hidden), QStringList{"Lucru.tlv"});
}

void TestBackupWindow::aDamagedArchiveLeavesTheLocalData() {
    const QString tlv = m_dir->path() + "/Rupt.tlv";
    // The bytes given here are not a readable archive.
    writeFile(tlv, QByteArray("\x01\x00\x00\x00\x03\x00\x00\x00abc\x05\x00\x00\x00xx", 17));
    startupServices().openArchiveAtStart = &OpenArchiveAtStart;
    ScriptedInteraction script;
    ToolbarWindow toolbar;
    SplashWindow splash(&toolbar);
    const QString home = m_dir->path() + "/prog";
    qputenv("TOLVAN_HOME", home.toUtf8());
    StartupSequence sequence(home, {tlv}, QDate::currentDate());
    // The start still ends in a session, but on the local data, after one "Lucru in Salvare"
    // message, and with no working folder left under Temp.
    QCOMPARE(sequence.run(splash), StartupSequence::Outcome::RunSession);
    qunsetenv("TOLVAN_HOME");
    QCOMPARE(appState().openArchive, QString());
    QCOMPARE(appState().dataFolder, m_data);
    QCOMPARE(toolbar.status(), QStringLiteral("Lucru local."));
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.lastMessage().title, QStringLiteral("Lucru in Salvare"));
    QVERIFY(QDir(home + "/Temp").entryList({"DIR*"}).isEmpty());
}

void TestBackupWindow::declinedChangesAreNotSavedAsTodaysCopy() {
    // In an archive, Nu to "Salvare modificari" is the end: no automatic copy question, whose
    // backup would be written into the archive all the same.
    appState().openArchive = m_dir->path() + "/Lucru.tlv";
    startupServices().buildArchive = [](const QString&) { return true; };
    startupServices().automaticBackupFolder = [this] { return m_dir->path() + "/Salvari"; };
    ScriptedInteraction script;
    ToolbarWindow toolbar;
    toolbar.UnlockToolbar();
    // Nu ends the session after the one question; the queued Da is never used, so no automatic
    // copy is asked for or requested.
    script.messageAnswers << ResultNo << ResultYes;
    toolbar.show();
    QTest::keyClick(&toolbar, Qt::Key_Escape);
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.lastMessage().title, QStringLiteral("Salvare modificari"));
    QVERIFY(!toolbar.backupRequested());
}

QTEST_MAIN(TestBackupWindow)
#include "tst_backup_window.moc"
