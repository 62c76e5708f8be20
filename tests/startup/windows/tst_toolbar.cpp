// The toolbar window: caption, administrator login in its four cases, keys, menu states
// and the closing question, with every message answered by the scripted interaction.

#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/password.h"
#include "startup/core/settings.h"
#include "startup/core/startup_services.h"
#include "startup/windows/toolbar_window.h"
#include "support/scripted_interaction.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tolvan;
using tolvan::test::ScriptedInteraction;

// Each test gets a new temporary configuration home, a logged-out state that is not read-only, and
// default startup services. ScriptedInteraction records every message in messages and takes its
// answers from its password and message queues, so nothing waits for a person.
class TestToolbar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void captionAndLockedState();
    void wholeFrameAlongTheTopAndEvenIcons();
    void loginWithoutPassword();
    void login_data();
    void login();
    void keysActOnlyWhenUnlocked();
    void menuItemsWithoutWindowAreDisabled();
    void readOnlySessionDisablesBackupItem();
    void closingAsksForTheAutomaticBackup_data();
    void closingAsksForTheAutomaticBackup();

private:
    // Finds a button by object name; findChild gives null when no child has that name, so a
    // renamed button shows up as a crash at the call site.
    QToolButton* button(ToolbarWindow& toolbar, const char* name) {
        return toolbar.findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // Owns the temporary folder; resetting it in cleanup removes the folder and everything written
    // into it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestToolbar::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // The configuration home must point into the temporary folder before initialiseFolders runs,
    // so that settings written by the tests stay inside it.
    qputenv("TOLVAN_CONFIG_HOME", (m_dir->path() + "/cfg").toUtf8());
    QString error;
    QVERIFY(initialiseFolders(m_dir->path(), &error));
    // appState and startupServices are process-wide, so they are reset here; otherwise a login in
    // one test would leave the next one unlocked.
    appState().loggedIn = false;
    appState().readOnlySession = false;
    startupServices() = StartupServices();
}

void TestToolbar::cleanup() {
    // Reset again after the test so that services replaced by one test, such as buildArchive, do
    // not carry into the next.
    startupServices() = StartupServices();
    m_dir.reset();
}

void TestToolbar::captionAndLockedState() {
    ToolbarWindow toolbar;
    toolbar.setToolbarCaption();
    QCOMPARE(toolbar.windowTitle(), QStringLiteral("Tolvan  ver.1.0151"));
    QVERIFY(button(toolbar, "MBut1")->isHidden());
    QVERIFY(button(toolbar, "MBut2")->isHidden());
    QVERIFY(button(toolbar, "MBut3")->isHidden());
    QVERIFY(!button(toolbar, "MButAdm")->isHidden());
    QVERIFY(!button(toolbar, "ModelF")->isHidden());
    QCOMPARE(button(toolbar, "MBut1")->toolTip(), QStringLiteral("Evidenta Tolvan."));
    QCOMPARE(button(toolbar, "MBut3")->toolTip(),
             QStringLiteral("Operatii cu datele. Sugestii. Explicatii. Legislatie."));
}

// init writes no password setting, so pressing the administrator button gives one warning and
// unlocks with full rights, and the button stays visible.
void TestToolbar::loginWithoutPassword() {
    ScriptedInteraction script;
    ToolbarWindow toolbar;
    button(toolbar, "MButAdm")->click();
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.lastMessage().title, QStringLiteral("Administrare"));
    QCOMPARE(script.lastMessage().text, QStringLiteral("        ATENTIE!\r\nNu aveti nici o parola!"));
    QCOMPARE(script.lastMessage().kind, int(KindWarning));
    QVERIFY(toolbar.isUnlocked());
    QVERIFY(appState().loggedIn);
    QVERIFY(!appState().readOnlySession);
    QVERIFY(!button(toolbar, "MButAdm")->isHidden());
}

void TestToolbar::login_data() {
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("messageTitle");
    QTest::addColumn<QString>("messageText");
    // Rows: the right password unlocks silently with full rights; an empty answer unlocks
    // read-only with a welcome message; a password that differs only in case is rejected; a closed
    // prompt stays locked with no message; a 200-character answer is rejected like any wrong one.
    QTest::newRow("right password") << false << "Secret9" << true << false << "" << "";
    QTest::newRow("empty password") << false << "" << true << true << "Bine ati venit!"
                                    << "Nu aveti dreptul sa modificati datele!";
    QTest::newRow("wrong password") << false << "secret9" << false << false << "Greseala!"
                                    << "PAROLA INCORECTA !";
    QTest::newRow("prompt closed") << true << "" << false << false << "" << "";
    QTest::newRow("200 characters") << false << QString(200, QLatin1Char('x')) << false << false
                                    << "Greseala!" << "PAROLA INCORECTA !";
}

void TestToolbar::login() {
    QFETCH(bool, cancelled);
    QFETCH(QString, typed);
    QFETCH(bool, unlocked);
    QFETCH(bool, readOnly);
    QFETCH(QString, messageTitle);
    QFETCH(QString, messageText);
    // Unlike loginWithoutPassword, each row starts with a password setting stored through
    // CodeazaStr.
    QVERIFY(WriteSetting("INIT", "WIN", CodeazaStr("Secret9")));

    ScriptedInteraction script;
    // An empty optional is the prompt closed without an answer; otherwise the row's typed text is
    // returned.
    script.passwordAnswers.enqueue(cancelled ? std::optional<QString>() : typed);
    ToolbarWindow toolbar;
    int administrationOpened = 0;
    toolbar.setAdministrationHandler([&] { ++administrationOpened; });
    button(toolbar, "MButAdm")->click();

    QCOMPARE(toolbar.isUnlocked(), unlocked);
    QCOMPARE(appState().loggedIn, unlocked);
    QCOMPARE(appState().readOnlySession, readOnly);
    if (messageTitle.isEmpty()) {
        QCOMPARE(script.messages.size(), 0);
    } else {
        QCOMPARE(script.messages.size(), 1);
        QCOMPARE(script.lastMessage().title, messageTitle);
        QCOMPARE(script.lastMessage().text, messageText);
    }
    // The administrator button is expected to be hidden exactly when the session is read-only.
    QCOMPARE(button(toolbar, "MButAdm")->isHidden(), readOnly);

    // Pressed again once logged in: the administration window, only with full rights.
    if (unlocked && !readOnly) {
        button(toolbar, "MButAdm")->click();
        QCOMPARE(administrationOpened, 1);
    }
}

void TestToolbar::keysActOnlyWhenUnlocked() {
    ScriptedInteraction script;
    ToolbarWindow toolbar;
    int contractsOpened = 0;
    toolbar.setContractsHandler([&] { ++contractsOpened; });
    toolbar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolbar));

    // Before any login, F1 must not call the contracts handler and F2 must not pop up the report
    // menu.
    QTest::keyClick(&toolbar, Qt::Key_F1);
    QTest::keyClick(&toolbar, Qt::Key_F2);
    QCOMPARE(contractsOpened, 0);
    QVERIFY(!toolbar.reportMenu()->isVisible());

    button(toolbar, "MButAdm")->click();  // no password stored
    QVERIFY(toolbar.isUnlocked());
    QTest::keyClick(&toolbar, Qt::Key_F1);
    QCOMPARE(contractsOpened, 1);
    QTest::keyClick(&toolbar, Qt::Key_F2);
    // The popup appears only after events are processed, so its visibility is polled.
    QTRY_VERIFY(toolbar.reportMenu()->isVisible());
    toolbar.reportMenu()->hide();

    // F12 is expected to hide the toolbar itself, again checked by polling.
    QTest::keyClick(&toolbar, Qt::Key_F12);
    QTRY_VERIFY(!toolbar.isVisible());
}

void TestToolbar::menuItemsWithoutWindowAreDisabled() {
    ToolbarWindow toolbar;
    const QStringList reports = {"Raport Curtea de Conturi", "Liste diverse", "Lista Suprafete",
                                 "Centralizator Parcele - Arendasi", "Borderou Contracte - Tarlale",
                                 "Borderou Contracte - Blocuri fizice", "Centralizator pe Arendatori",
                                 "Evidenta Plati", "A.P.I.A. - Tabel Centralizator",
                                 "Statistica - Raport", "Declaratia 112"};
    QStringList shown;
    for (QAction* a : toolbar.reportMenu()->actions())
        shown << a->text();
    // The report menu's items must appear exactly in this order, with no extra items.
    QCOMPARE(shown, reports);

    // The history item is disabled until setMenuHandler gives it a handler; "Declaratia 112" never
    // gets one and must stay disabled.
    QAction* log = toolbar.menuAction("Istoricul modificarii datelor");
    QVERIFY(log);
    QVERIFY(!log->isEnabled());
    int opened = 0;
    toolbar.setMenuHandler("Istoricul modificarii datelor", [&] { ++opened; });
    QVERIFY(log->isEnabled());
    log->trigger();
    QCOMPARE(opened, 1);
    QVERIFY(!toolbar.menuAction("Declaratia 112")->isEnabled());
}

void TestToolbar::readOnlySessionDisablesBackupItem() {
    QVERIFY(WriteSetting("INIT", "WIN", CodeazaStr("Secret9")));
    ScriptedInteraction script;
    // An empty answer gives a read-only session, as in the login rows, and that must disable the
    // backup item even though a backup handler is set.
    script.passwordAnswers.enqueue(QString());
    ToolbarWindow toolbar;
    toolbar.setBackupHandler([] { return false; });
    QVERIFY(toolbar.menuAction("Salvare / Incarcare baza de date")->isEnabled());
    button(toolbar, "MButAdm")->click();
    QVERIFY(appState().readOnlySession);
    QVERIFY(!toolbar.menuAction("Salvare / Incarcare baza de date")->isEnabled());
}

void TestToolbar::closingAsksForTheAutomaticBackup_data() {
    QTest::addColumn<bool>("unlock");
    QTest::addColumn<QString>("backupFolder");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("requested");
    // Only an unlocked toolbar whose backup folder is not "-" asks the question, and only a
    // ResultYes answer marks a backup as requested.
    QTest::newRow("unlocked, Da") << true << "/tmp" << int(ResultYes) << true << true;
    QTest::newRow("unlocked, Nu") << true << "/tmp" << int(ResultNo) << true << false;
    QTest::newRow("backups switched off") << true << "-" << int(ResultYes) << false << false;
    QTest::newRow("still locked") << false << "/tmp" << int(ResultYes) << false << false;
}

void TestToolbar::closingAsksForTheAutomaticBackup() {
    QFETCH(bool, unlock);
    QFETCH(QString, backupFolder);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, requested);
    // The archive build is made to succeed and the backup folder comes from the row, so that only
    // the question and the answer decide the outcome.
    startupServices().buildArchive = [](const QString&) { return true; };
    startupServices().automaticBackupFolder = [backupFolder] { return backupFolder; };
    ScriptedInteraction script;
    ToolbarWindow toolbar;
    if (unlock)
        button(toolbar, "MButAdm")->click();
    // Messages from the login, such as the no-password warning, are cleared so that only the
    // closing question is counted; its answer is queued after that.
    script.messages.clear();
    script.messageAnswers.enqueue(answer);
    // Pop3.pdf is placed in the program folder so that closing can be seen removing it; every row
    // expects it to be gone, whatever the answer.
    QFile::copy(QFINDTESTDATA("tst_toolbar.cpp"), appState().programFolder + "/Pop3.pdf");
    toolbar.show();
    // Escape closes the toolbar, and closing is what asks the automatic-backup question.
    QTest::keyClick(&toolbar, Qt::Key_Escape);
    QCOMPARE(script.messages.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(script.lastMessage().title, QStringLiteral("Salvare Automata"));
        QCOMPARE(script.lastMessage().text, QStringLiteral("\rDoriti sa facem o copie la datele de azi?"));
    }
    QCOMPARE(toolbar.backupRequested(), requested);
    QVERIFY(!QFile::exists(appState().programFolder + "/Pop3.pdf"));
}

// The toolbar spans the screen's free area along its top, and its buttons' pictures are all of
// one size, so their labels stand on one line.
void TestToolbar::wholeFrameAlongTheTopAndEvenIcons() {
    ToolbarWindow toolbar;
    toolbar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
    // Processing events first lets the window reach its final placement before its frame is
    // compared with the screen's free area.
    QApplication::processEvents();
    const QRect area = toolbar.screen()->availableGeometry();
    QCOMPARE(toolbar.frameGeometry().topLeft(), area.topLeft());
    QCOMPARE(toolbar.frameGeometry().width(), area.width());
    const QList<QToolButton*> buttons = toolbar.findChildren<QToolButton*>();
    QVERIFY(buttons.size() >= 5);
    for (QToolButton* b : buttons) {
        // Each icon must offer just one picture size, equal to its button's icon size, and all
        // buttons must share the first button's size.
        QCOMPARE(b->icon().availableSizes(), QList<QSize>{b->iconSize()});
        QCOMPARE(b->iconSize(), buttons.first()->iconSize());
    }
    toolbar.hide();
}

QTEST_MAIN(TestToolbar)
#include "tst_toolbar.moc"
