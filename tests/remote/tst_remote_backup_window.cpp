// The remote backup window against the test peer, offscreen: the buttons pressed as a user
// would, the scripted interaction answering the questions.

#include "remote_peer.h"

#include "admin/core/administration.h"
#include "remote/core/remembered_account.h"
#include "remote/windows/remote_backup_window.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/settings.h"
#include "support/scripted_interaction.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace tolvan;
using tolvan::test::RemotePeer;
using tolvan::test::ScriptedInteraction;

namespace {

// init registers this account on the test peer with kPassword, and the tests log in with it.
const QString kEmail = QStringLiteral("ion@primaria.ro");
const QString kPassword = QStringLiteral("PAROLA7");

// Returns an empty array for a file that cannot be opened.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

// QtTest runs init before and cleanup after every private slot, so each test gets a fresh folder
// tree, peer, scripted interaction and window.
class RemoteBackupWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rememberedAccountFillsAndIsForgotten();
    void confirmStoreListFetch();
    void deletingTheOnlyCopyDisablesTheButtons();
    void refusedPasswordShowsTheMailButton();
    void passwordChangedOnTheServerOnly();
    void silentServerLeavesTheWindowUsable();
    void stopEndsTheTransferAndKeepsTheWindow();
    void enterInThePasswordLogsIn();
    void archiveOfUnconfirmedAccountWaitsForTheCode();
    void archiveOfConfirmedAccountIsStoredAndCloses();

private:
    // Opens the window and runs `steps` inside it; the window is closed afterwards if open.
    bool openWith(const QString& archive, const std::function<void()>& steps);
    // Fills the two fields without pressing anything.
    void type(const QString& email, const QString& password);
    // Looks up a child by object name. findChild returns null when no such child exists.
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(name); }

    QTemporaryDir* m_dir = nullptr;
    RemotePeer* m_peer = nullptr;
    RemoteBackupWindow* m_window = nullptr;
    ScriptedInteraction* m_ui = nullptr;
    // Holds the bytes the restorer was handed, cleared in init for each test.
    QByteArray m_restoredBytes;
};

void RemoteBackupWindowTest::init() {
    m_dir = new QTemporaryDir;
    qputenv("TOLVAN_CONFIG_HOME", (m_dir->path() + "/cfg").toUtf8());
    QString error;
    // The config home is set just before, so the settings and key files fall inside the temporary
    // tree that cleanup removes.
    QVERIFY(initialiseFolders(m_dir->path(), &error));
    appState().windowsFolder = resolveMachineFolder();
    QDir().mkpath(appState().windowsFolder);
    administration().comuna = QStringLiteral("SAGU");
    administration().judet = 1;
    m_peer = new RemotePeer;
    // The peer is started before its URL and port are written to the machine settings, because
    // both values come from the running peer.
    QVERIFY(m_peer->start());
    // The later tests show what the values mean: 4321 is the code /CHECKCOD is accepted for (sent
    // as 004321), and 14.12.2026 the creation date shown in DataCrearii. The true flag is what
    // confirmStoreListFetch and archiveOfUnconfirmedAccountWaitsForTheCode set to false.
    m_peer->accounts.insert(kEmail, {kPassword, true, 4321, "14.12.2026"});
    WriteMachineSetting("ServiceUrl", m_peer->serviceUrl());
    WriteMachineSetting("BackupPort", QString::number(m_peer->tcpPort()));
    m_ui = new ScriptedInteraction;
    m_window = new RemoteBackupWindow;
    // Short limits keep a silent peer from holding a test long: silentServerLeavesTheWindowUsable
    // expects the failure within 6 seconds.
    m_window->exchange().setLimits({1500, 1000, 1000});
    // Writes 70000 'T' bytes and reports success only when all of them were written.
    // confirmStoreListFetch checks that the same bytes come back to the restorer after a store and
    // fetch.
    m_window->setArchiveBuilder([](const QString& target) {
        QFile f(target);
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray(70000, 'T')) == 70000;
    });
    m_restoredBytes.clear();
    // Records the archive's bytes instead of restoring anything, and reports success.
    m_window->setRestorer([this](const QString& archive) {
        m_restoredBytes = readAll(archive);
        return true;
    });
}

// The window goes first and the temporary directory last, so the tree is removed only after
// everything that used it is gone.
void RemoteBackupWindowTest::cleanup() {
    delete m_window;
    delete m_ui;
    delete m_peer;
    delete m_dir;
}

// Open returns only when the window closes, so the steps are queued on a zero timer and run inside
// it. Rejecting afterwards lets Open return even when the steps leave the window open. The result
// is Open's own, which confirmStoreListFetch checks as the restored flag.
bool RemoteBackupWindowTest::openWith(const QString& archive, const std::function<void()>& steps) {
    QTimer::singleShot(0, m_window, [this, steps] {
        steps();
        if (m_window->isVisible())
            m_window->reject();
    });
    return m_window->Open(archive);
}

void RemoteBackupWindowTest::type(const QString& email, const QString& password) {
    child<QLineEdit>("Email")->setText(email);
    child<QLineEdit>("Pass")->setText(password);
}

void RemoteBackupWindowTest::rememberedAccountFillsAndIsForgotten() {
    QVERIFY(StoreRememberedAccount(true, kEmail, kPassword));
    openWith({}, [this] {
        QCOMPARE(child<QLineEdit>("Email")->text(), kEmail);
        QCOMPARE(child<QLineEdit>("Pass")->text(), kPassword);
        QVERIFY(child<QCheckBox>("Memoreaza")->isChecked());
        QCOMPARE(child<QLineEdit>("Pass")->echoMode(), QLineEdit::Password);
        // No password in any file of the program folder or the settings.
        QStringList found;
        // Walks every file in the temporary tree, hidden ones and subfolders included, so the
        // settings and key files under cfg are searched too.
        for (QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            if (readAll(path).contains(kPassword.toLatin1()))
                found << path;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(' ')));

        child<QCheckBox>("Memoreaza")->setChecked(false);
        // With Memoreaza unchecked, logging in forgets the account: the checks after the window
        // closes find MEMOPASS set to NU and EM and PS cleared.
        child<QPushButton>("Conectare")->click();
        QCOMPARE(m_window->panelMask(), QStringLiteral("00110"));
    });
    QCOMPARE(ReadSetting("CONST", "MEMOPASS"), QStringLiteral("NU"));
    QVERIFY(ReadSetting("CONST", "EM").isEmpty());
    QVERIFY(ReadSetting("CONST", "PS").isEmpty());
}

void RemoteBackupWindowTest::confirmStoreListFetch() {
    m_peer->accounts[kEmail].confirmed = false;
    // The window's questions take these answers in order. The last answer, Yes, accepts the
    // "Incarcare date" question checked after the window closes.
    for (int answer : {ResultOk, ResultOk, ResultYes})
        m_ui->messageAnswers.enqueue(answer);
    // An empty observation is stored as "***", which the peer's stored entry shows below.
    m_ui->textAnswers.enqueue(QString());
    const bool restored = openWith({}, [this] {
        // A wrong address is refused at the field.
        type("ion", kPassword);
        child<QPushButton>("Conectare")->click();
        // The malformed address is refused before any connection is opened.
        QCOMPARE(m_peer->connections, 0);

        type(kEmail, kPassword);
        child<QPushButton>("Conectare")->click();
        // "01100" is the mask an unconfirmed account gets after login. After the right code it
        // becomes "00110", as for a confirmed account.
        QCOMPARE(m_window->panelMask(), QStringLiteral("01100"));
        QCOMPARE(child<QLabel>("DataCrearii")->text(), QStringLiteral("14.12.2026"));
        QCOMPARE(child<QLabel>("ContEmail")->text(), kEmail);

        child<QLineEdit>("CodConf")->setText("1111");
        child<QPushButton>("VerificaCod")->click();
        QCOMPARE(m_ui->lastMessage().title, QStringLiteral("Verificare Cod"));
        QCOMPARE(m_ui->lastMessage().text, QStringLiteral("\rCodul introdus este incorect!"));
        child<QLineEdit>("CodConf")->setText("4321");
        child<QPushButton>("VerificaCod")->click();
        // The code goes out padded to six digits, in the same command file as /INFO.
        QCOMPARE(m_peer->commands.last(), (QStringList{"/CHECKCOD 004321", "/INFO"}));
        QCOMPARE(m_window->panelMask(), QStringLiteral("00110"));

        child<QPushButton>("SalveazaCopie")->click();
        QCOMPARE(m_peer->stored.size(), 1);
        QCOMPARE(m_peer->stored[0].observation, QStringLiteral("***"));
        QCOMPARE(m_ui->lastMessage().title, QStringLiteral("Mesaj de la Server"));
        QCOMPARE(child<QLabel>("ProgressText")->text(), QStringLiteral("Terminat."));
        // The Srv attachment built for the store is removed once the transfer ends.
        QVERIFY(!QFile::exists(appState().tempFolder + "/Srv"));

        child<QPushButton>("IncarcaSalvare")->click();
        // Opening the list of stored copies gives the mask "00101".
        QCOMPARE(m_window->panelMask(), QStringLiteral("00101"));
        auto* grid = child<QTableWidget>("Salvari");
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("14.12.2026"));
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("12:00:00"));
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("***"));
        QVERIFY(child<QPushButton>("IncarcaDate")->isEnabled());

        child<QPushButton>("IncarcaDate")->click();
    });
    // Open reports true only after the restore, and the restorer received exactly the 70000 bytes
    // the builder made. Neither temporary files nor command or reply files are left behind.
    QVERIFY(restored);
    QCOMPARE(m_restoredBytes, QByteArray(70000, 'T'));
    QCOMPARE(m_ui->messages.last().title, QStringLiteral("Incarcare date"));
    QCOMPARE(m_ui->messages.last().buttons, int(ButtonDa | ButtonNu | DefaultNu));
    QVERIFY(QDir(appState().tempFolder).entryList(QDir::Files).isEmpty());
    QVERIFY(QDir(m_dir->path()).entryList({"Comanda*", "Primit*"}, QDir::Files).isEmpty());
}

void RemoteBackupWindowTest::deletingTheOnlyCopyDisablesTheButtons() {
    // Preloads one stored copy, id 1000. The single Yes answers the delete confirmation.
    m_peer->stored.append({1000, 46370.5, "prima", "x"});
    m_ui->messageAnswers.enqueue(ResultYes);
    openWith({}, [this] {
        type(kEmail, kPassword);
        child<QPushButton>("Conectare")->click();
        child<QPushButton>("IncarcaSalvare")->click();
        QCOMPARE(child<QTableWidget>("Salvari")->rowCount(), 1);
        child<QPushButton>("StergeSalvarea")->click();
        QCOMPARE(m_ui->messages.first().title, QStringLiteral("Stergere Salvare"));
        QCOMPARE(m_ui->messages.first().buttons, int(ButtonDa | ButtonNu | DefaultNu));
        QCOMPARE(m_peer->commands.last(), QStringList{"/DEL 1000"});
        QCOMPARE(child<QTableWidget>("Salvari")->rowCount(), 0);
        // With the only row deleted, both the delete and load buttons are disabled, since no row
        // is left to act on.
        QVERIFY(!child<QPushButton>("StergeSalvarea")->isEnabled());
        QVERIFY(!child<QPushButton>("IncarcaDate")->isEnabled());
        child<QPushButton>("Inapoi")->click();
        QCOMPARE(m_window->panelMask(), QStringLiteral("00110"));
        // Going back returns to the logged-in panel and removes the downloaded Stoc.dbf from the
        // temporary folder.
        QVERIFY(!QFile::exists(appState().tempFolder + "/Stoc.dbf"));
    });
}

// A wrong password shows the message and the mail button and leaves the mask at "10000". Asking
// for the password by mail sends /EMAIL_PASS and hides the button again.
void RemoteBackupWindowTest::refusedPasswordShowsTheMailButton() {
    openWith({}, [this] {
        type(kEmail, "ALTA");
        QVERIFY(child<QPushButton>("TrimiteParola")->isHidden());
        child<QPushButton>("Conectare")->click();
        QCOMPARE(m_ui->lastMessage().title, QStringLiteral("Conectare la server"));
        QCOMPARE(m_ui->lastMessage().text, QStringLiteral("\rParola este incorecta!"));
        QVERIFY(!child<QPushButton>("TrimiteParola")->isHidden());
        QCOMPARE(m_window->panelMask(), QStringLiteral("10000"));

        child<QPushButton>("TrimiteParola")->click();
        QCOMPARE(m_peer->commands.last(), QStringList{"/EMAIL_PASS"});
        QCOMPARE(m_ui->lastMessage().title, QStringLiteral("Mesaj de la Server"));
        QCOMPARE(m_ui->lastMessage().text, QStringLiteral("\rParola a fost trimisa pe adresa de e-mail."));
        QCOMPARE(m_ui->lastMessage().kind, int(KindInformation));
        QVERIFY(child<QPushButton>("TrimiteParola")->isHidden());
    });
}

void RemoteBackupWindowTest::passwordChangedOnTheServerOnly() {
    QVERIFY(StoreRememberedAccount(true, kEmail, kPassword));
    // The prompt answers "noua parola". The window sends it upper-cased, and the peer stores it
    // that way.
    m_window->setNewPasswordPrompt([] { return std::optional<QString>("noua parola"); });
    openWith({}, [this] {
        // Nothing is typed: the remembered account filled the fields when the window opened.
        child<QPushButton>("Conectare")->click();
        child<QPushButton>("SchimbaParola")->click();
        QCOMPARE(m_peer->commands.last(), QStringList{"/SET_PASS NOUA PAROLA"});
        QCOMPARE(m_peer->accounts[kEmail].password, QStringLiteral("NOUA PAROLA"));
        QCOMPARE(m_ui->lastMessage().text, QStringLiteral("\rParola a fost schimbata."));
        QVERIFY(child<QPushButton>("SchimbaParola")->isEnabled());
        // Only the server's password changes. The field and the remembered password keep
        // kPassword, as the check after the window closes confirms.
        QCOMPARE(child<QLineEdit>("Pass")->text(), kPassword);
    });
    QCOMPARE(LoadRememberedAccount().password, kPassword);
    QVERIFY(QDir(m_dir->path()).entryList({"Comanda*", "Primit*"}, QDir::Files).isEmpty());
}

void RemoteBackupWindowTest::silentServerLeavesTheWindowUsable() {
    // The peer accepts the command and then stays silent, so the exchange can end only through its
    // limits, a Stop, or the window closing.
    m_peer->fault = RemotePeer::Fault::StallAfterCommand;
    openWith({}, [this] {
        type(kEmail, kPassword);
        QElapsedTimer clock;
        clock.start();
        // The click returns only when the exchange has ended, so the timing and message checks see
        // its final state.
        child<QPushButton>("Conectare")->click();
        QVERIFY(clock.elapsed() < 6000);
        QCOMPARE(m_ui->lastMessage().title, QStringLiteral("Transmitere date"));
        QCOMPARE(m_ui->lastMessage().text, QStringLiteral("\rOprire fortata."));
        QVERIFY(child<QPushButton>("Conectare")->isEnabled());
        QVERIFY(m_window->isVisible());
        QVERIFY(child<QWidget>("ProgressStrip")->isHidden());
        // Closing while an exchange waits ends it at once, without a message.
        m_window->exchange().setLimits({60000, 30000, 5000});
        const int shown = m_ui->messages.size();
        // The timer fires while the click below is still waiting, and the rejection must end the
        // exchange within 3 seconds without adding a message.
        QTimer::singleShot(200, m_window, [this] { m_window->reject(); });
        clock.restart();
        child<QPushButton>("Conectare")->click();
        QVERIFY(clock.elapsed() < 3000);
        QCOMPARE(m_ui->messages.size(), shown);
    });
    // Nor does a web server that never sends the address hold a closed window.
    m_peer->webStalls = true;
    openWith({}, [this] {
        type(kEmail, kPassword);
        QTimer::singleShot(200, m_window, [this] { m_window->reject(); });
        QElapsedTimer clock;
        clock.start();
        child<QPushButton>("Conectare")->click();
        QVERIFY(clock.elapsed() < 3000);
    });
    // Only the settings file, where "Memoreaza-mi datele" left "NU".
    QStringList data = QDir(appState().dataFolder).entryList(QDir::Files | QDir::Hidden);
    data.removeAll("Tolvan.set");
    data.removeAll("Tolvan.set.lck");
    QVERIFY2(data.isEmpty(), qPrintable(data.join(' ')));
}

// "Opreste" beside the bar ends a transfer that would otherwise wait for the server's limit
// (ten minutes here: a Stop that did nothing would run the test into its own time limit).
void RemoteBackupWindowTest::stopEndsTheTransferAndKeepsTheWindow() {
    m_peer->fault = RemotePeer::Fault::StallAfterCommand;
    // The limits are raised to ten minutes, so only the Stop button can end this wait.
    m_window->exchange().setLimits({600000, 30000, 5000});
    openWith({}, [this] {
        type(kEmail, kPassword);
        bool stopShown = false;
        // Captures stopShown by reference. It fires during the click below, while this lambda's
        // locals still exist, and records whether Opreste was visible and enabled before pressing
        // it.
        QTimer::singleShot(300, m_window, [&] {
            auto* stop = child<QPushButton>("Opreste");
            stopShown = stop->isVisible() && stop->isEnabled();
            stop->click();
        });
        child<QPushButton>("Conectare")->click();
        QVERIFY(stopShown);
        QCOMPARE(m_ui->lastMessage().title, QStringLiteral("Transmitere date"));
        QCOMPARE(m_ui->lastMessage().text, QStringLiteral("\rOprire fortata."));
        // Stop ends the transfer with the same message as a timeout, but leaves the window open
        // and ready to connect again.
        QVERIFY(m_window->isVisible());
        QVERIFY(child<QPushButton>("Conectare")->isEnabled());
        QVERIFY(child<QWidget>("ProgressStrip")->isHidden());
    });
}

// Enter in "Parola" connects, as "Conectare la cont" does; in "E-mail" it moves on.
void RemoteBackupWindowTest::enterInThePasswordLogsIn() {
    openWith({}, [this] {
        type(kEmail, kPassword);
        child<QLineEdit>("Email")->setFocus();
        QTest::keyClick(child<QLineEdit>("Email"), Qt::Key_Return);
        // Enter in the e-mail field only moves the focus to the password, without connecting.
        QCOMPARE(m_peer->connections, 0);
        QCOMPARE(m_window->focusWidget(), child<QLineEdit>("Pass"));
        QTest::keyClick(child<QLineEdit>("Pass"), Qt::Key_Return);
        QCOMPARE(m_peer->connections, 1);
        QCOMPARE(m_window->panelMask(), QStringLiteral("00110"));
    });
}

// With an archive to store and an account not yet confirmed, only /INFO is sent. The window waits
// at the code panel, and nothing is stored.
void RemoteBackupWindowTest::archiveOfUnconfirmedAccountWaitsForTheCode() {
    m_peer->accounts[kEmail].confirmed = false;
    const QString archive = m_dir->path() + "/14122026_0.tlv";
    QFile f(archive);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("arhiva");
    f.close();
    openWith(archive, [this] {
        type(kEmail, kPassword);
        child<QPushButton>("Conectare")->click();
        QCOMPARE(m_window->panelMask(), QStringLiteral("01100"));
    });
    QCOMPARE(m_peer->commands, QList<QStringList>{QStringList{"/INFO"}});
    QVERIFY(m_peer->stored.isEmpty());
}

// With a confirmed account, the archive is stored at once under the fixed closing observation, and
// the window closes by itself. The peer holds the file's 100000 bytes unchanged.
void RemoteBackupWindowTest::archiveOfConfirmedAccountIsStoredAndCloses() {
    const QString archive = m_dir->path() + "/14122026_0.tlv";
    QFile f(archive);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100000, 'A'));
    f.close();
    openWith(archive, [this] {
        type(kEmail, kPassword);
        child<QPushButton>("Conectare")->click();
        QVERIFY(!m_window->isVisible());
    });
    QCOMPARE(m_peer->stored.size(), 1);
    QCOMPARE(m_peer->stored[0].observation, QStringLiteral("Salvare la inchiderea programului."));
    QCOMPARE(m_peer->stored[0].bytes, readAll(archive));
}

// QTEST_MAIN builds the application and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(RemoteBackupWindowTest)
#include "tst_remote_backup_window.moc"
