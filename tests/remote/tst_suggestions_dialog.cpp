// The suggestion window against the test peer's page, offscreen.

#include "remote_peer.h"

#include "admin/core/administration.h"
#include "platform/widgets/problemballoon.h"
#include "remote/windows/suggestions_dialog.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/settings.h"
#include "support/scripted_interaction.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace tolvan;
using tolvan::test::RemotePeer;
using tolvan::test::ScriptedInteraction;

// Qt Test calls init before and cleanup after each private test slot, so every test gets a fresh
// temporary folder, peer and dialog.
class SuggestionsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wrongFieldsKeepTheWindowOpen();
    void confirmedSuggestionRemembersTheSender();
    void unconfirmedSuggestionKeepsTheText();
    void romanianLettersReachThePageIntact();

private:
    // Schedules steps with a zero-delay timer owned by the dialog, so they run once Run() starts
    // processing events. Any window still open afterwards is rejected, so Run() returns. The
    // result of Run() is what the tests treat as a confirmed send.
    bool runWith(const std::function<void()>& steps);
    void fill(const QString& name, const QString& phone, const QString& email, const QString& text);
    // Looks a widget of the dialog up by object name; Qt's findChild gives nullptr when no child
    // has that name and type.
    template <typename T> T* child(const char* name) { return m_dialog->findChild<T*>(name); }

    // All four are created in init and deleted in cleanup.
    QTemporaryDir* m_dir = nullptr;
    RemotePeer* m_peer = nullptr;
    SuggestionsDialog* m_dialog = nullptr;
    ScriptedInteraction* m_ui = nullptr;
};

void SuggestionsDialogTest::init() {
    m_dir = new QTemporaryDir;
    // Points the configuration home inside the temporary folder before the folders are
    // initialised, so settings the tests read and write stay there.
    qputenv("TOLVAN_CONFIG_HOME", (m_dir->path() + "/cfg").toUtf8());
    QString error;
    QVERIFY(initialiseFolders(m_dir->path(), &error));
    appState().windowsFolder = resolveMachineFolder();
    QDir().mkpath(appState().windowsFolder);
    // With these values the dialog's comuna field reads "SAGU / ARAD", as the first test checks.
    administration().comuna = QStringLiteral("SAGU");
    administration().judet = 1;
    m_peer = new RemotePeer;
    QVERIFY(m_peer->start());
    // The dialog sends to whatever ServiceUrl names, here the local test peer.
    WriteMachineSetting("ServiceUrl", m_peer->serviceUrl());
    m_ui = new ScriptedInteraction;
    m_dialog = new SuggestionsDialog;
}

void SuggestionsDialogTest::cleanup() {
    // The dialog goes first and the temporary folder last, so the folder outlives everything that
    // may still use it.
    delete m_dialog;
    delete m_ui;
    delete m_peer;
    delete m_dir;
}

bool SuggestionsDialogTest::runWith(const std::function<void()>& steps) {
    QTimer::singleShot(0, m_dialog, [this, steps] {
        steps();
        // A test whose steps leave the window open ends with reject(), which makes Run() report no
        // confirmation.
        if (m_dialog->isVisible())
            m_dialog->reject();
    });
    return m_dialog->Run();
}

void SuggestionsDialogTest::fill(const QString& name, const QString& phone, const QString& email,
                                 const QString& text) {
    child<QLineEdit>("nume")->setText(name);
    child<QLineEdit>("telefon_fax")->setText(phone);
    child<QLineEdit>("mail")->setText(email);
    child<QPlainTextEdit>("produs")->setPlainText(text);
}

void SuggestionsDialogTest::wrongFieldsKeepTheWindowOpen() {
    const bool confirmed = runWith([this] {
        QCOMPARE(child<QLineEdit>("comuna")->text(), QStringLiteral("SAGU / ARAD"));
        // Each row differs from the valid values in exactly one field. It names the balloon text
        // expected and the object name of the control the balloon must point at.
        const struct {
            QString name, phone, email, text, balloon;
            const char* field;
        } cases[] = {
            {"Io", "0722222777", "ion@primaria.ro", "destul de lung", "Nume incorect!", "nume"},
            {"Ion", "0822222777", "ion@primaria.ro", "destul de lung", "Telefon incorect!", "telefon_fax"},
            {"Ion", "0722222777", "ion@primaria", "destul de lung", "Email incorect!", "mail"},
            {"Ion", "0722222777", "ion@primaria.ro", "scurt\nprea", "Sugestia dvs e prea scurta!", "produs"},
        };
        for (const auto& c : cases) {
            fill(c.name, c.phone, c.email, c.text);
            child<QPushButton>("Trimite")->click();
            QCOMPARE(ProblemBalloon::lastMessage(), c.balloon);
            QCOMPARE(ProblemBalloon::lastControl()->objectName(), QString::fromLatin1(c.field));
            // After a refused field the window must stay up, so the next row can be tried on the
            // same dialog.
            QVERIFY(m_dialog->isVisible());
        }
        // Not one request reached the peer while the fields were wrong.
        QVERIFY(m_peer->httpPaths.isEmpty());
    });
    QVERIFY(!confirmed);
    // No message box was shown either.
    QVERIFY(m_ui->messages.isEmpty());
}

void SuggestionsDialogTest::confirmedSuggestionRemembersTheSender() {
    const bool confirmed = runWith([this] {
        // The name arrives trimmed, with its double space reduced to one and the "TOLVAN : "
        // prefix added. The line break is sent as %0D%0A, and the double quotes are dropped from
        // the text.
        fill("  Ion  Pop ", "0722222777", "ion@primaria.ro", "doua vorbe\nalte \"doua\"");
        child<QPushButton>("Trimite")->click();
    });
    QVERIFY(confirmed);
    QCOMPARE(m_peer->httpPaths.size(), 1);
    QCOMPARE(m_peer->httpPaths[0],
             QStringLiteral("/sugestii.php?nume=TOLVAN+:+Ion+Pop&comuna=SAGU+%2F+ARAD"
                            "&telefon_fax=0722222777&mail=ion%40primaria.ro&produs=doua+vorbe%0D%0Aalte+doua"));
    QCOMPARE(m_ui->lastMessage().title, QStringLiteral("Transmitere Sugestie"));
    QCOMPARE(m_ui->lastMessage().kind, int(KindInformation));
    // Only after a confirmed send are the sender's name (cleaned) and email stored as machine
    // settings.
    QCOMPARE(ReadMachineSetting("SugestieNume"), QStringLiteral("Ion Pop"));
    QCOMPARE(ReadMachineSetting("mail"), QStringLiteral("ion@primaria.ro"));
    // The text box is emptied, and no rezultat.txt is left in the program folder.
    QVERIFY(child<QPlainTextEdit>("produs")->toPlainText().isEmpty());
    QVERIFY(!QFile::exists(appState().programFolder + "/rezultat.txt"));
}

// The page reads Windows-1250: every Romanian letter arrives as its byte, "ș" and "ț" in the
// cedilla forms the code page has.
void SuggestionsDialogTest::romanianLettersReachThePageIntact() {
    const bool confirmed = runWith([this] {
        fill(QStringLiteral("Ştefănescu Ţăranu"), "0722222777", "ion@primaria.ro",
             QStringLiteral("ă î â ş ţ ș ț\nĂ Î Â Ş Ţ Ș Ț"));
        child<QPushButton>("Trimite")->click();
    });
    QVERIFY(confirmed);
    // suggestions holds the peer's decoded view of each submission, while httpPaths keeps the raw
    // request path.
    QCOMPARE(m_peer->suggestions.size(), 1);
    QCOMPARE(m_peer->suggestions[0],
             QStringLiteral("nume=TOLVAN+:+Ştefănescu+Ţăranu&comuna=SAGU+/+ARAD"
                            "&telefon_fax=0722222777&mail=ion@primaria.ro"
                            "&produs=ă+î+â+ş+ţ+ş+ţ\r\nĂ+Î+Â+Ş+Ţ+Ş+Ţ"));
    const QString raw = m_peer->httpPaths.value(0);
    for (const char* byte : {"%BA", "%FE", "%E3", "%EE", "%E2", "%AA", "%DE", "%C3", "%CE", "%C2"})
        QVERIFY2(raw.contains(QLatin1String(byte)), qPrintable(raw));
    // No UTF-8 replacement-character escape may appear, which would mean a letter had no
    // Windows-1250 byte.
    QVERIFY2(!raw.contains(QLatin1String("%EF%BF%BD")), qPrintable(raw));
}

void SuggestionsDialogTest::unconfirmedSuggestionKeepsTheText() {
    // Makes the peer answer the submission with an error page instead of its usual reply.
    m_peer->suggestionAnswer = "<html>EROARE</html>";
    const bool confirmed = runWith([this] {
        fill("Ion", "0722222777", "ion@primaria.ro", "o sugestie buna");
        child<QPushButton>("Trimite")->click();
    });
    QVERIFY(!confirmed);
    QCOMPARE(m_ui->lastMessage().kind, int(KindError));
    QVERIFY(m_ui->lastMessage().text.startsWith("Mesajul nu poate fi transmis!"));
    // After a failed send the text stays for another try, and no sender name is remembered.
    QCOMPARE(child<QPlainTextEdit>("produs")->toPlainText(), QStringLiteral("o sugestie buna"));
    QVERIFY(ReadMachineSetting("SugestieNume").isEmpty());
}

// Generates main() for this class. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(SuggestionsDialogTest)
#include "tst_suggestions_dialog.moc"
