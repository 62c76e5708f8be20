// The program's run as CTolvan runs it: RunProgram inside the application's event loop, the real
// message dialogs, file chooser and archive writers, and a user at the screen who answers each
// message once it is shown and acts whenever the toolbar is in front. The messages of the start
// (a damaged archive, an unreachable server folder) lead on to the session; the end of the
// session shows its failures and its offer; an archive's changes whose write-back failed outlive
// the next sessions until they are written back or saved elsewhere.

#include "admin/core/archive.h"
#include "admin/core/backup.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/kept_work.h"
#include "startup/core/settings.h"
#include "startup/core/startup_services.h"
#include "startup/windows/message_dialog.h"
#include "startup/windows/program_run.h"
#include "startup/windows/splash_window.h"
#include "startup/windows/toolbar_window.h"
#include "startup/windows/widget_interaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QQueue>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace tolvan;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// One file of an archive, extracted into a fresh folder.
QByteArray fileInArchive(const QString& archivePath, const QString& name) {
    QTemporaryDir out;
    if (!archive::ExtractArchive(archivePath, out.path()))
        return {};
    return readAll(out.filePath(name));
}

struct Shown {
    QString title;
    QString text;  // line breaks as the label shows them ("\n")
};

using ToolbarAct = std::function<void(ToolbarWindow&)>;

const char* const kDa = "BE1";
const char* const kNu = "BE2";
const char* const kOk = "BE4";

void unlock(ToolbarWindow& toolbar) {
    toolbar.findChild<QToolButton*>(QStringLiteral("MButAdm"))->click();
}

void leave(ToolbarWindow& toolbar) {
    QTest::keyClick(&toolbar, Qt::Key_Escape);
}

// The user at the screen. Each message is answered with the next button of `answers` (the
// harmless one, Nu or OK, when none is left), each save chooser with the next of `savedAs`, and
// whenever the toolbar is the window in front the next act of `inToolbar` is done (leaving with
// Esc when none is left). Everything is done from the event loop, as a person's clicks are, so
// a dialog opened by an act runs its own loop while this one goes on looking.
class User : public QObject {
public:
    QList<Shown> shown;
    QQueue<const char*> answers;
    QQueue<QString> savedAs;
    QQueue<ToolbarAct> inToolbar;
    int toolbarActs = 0;

    explicit User(ToolbarWindow& toolbar) : m_toolbar(toolbar) {
        connect(&m_tick, &QTimer::timeout, this, &User::look);
        m_tick.start(20);
        // A run that does not end by itself (a dialog that never came): everything is closed.
        QTimer::singleShot(120000, this, [this] { m_giveUp = true; });
    }
    bool gaveUp() const { return m_giveUp; }

private:
    void look() {
        QWidget* front = QApplication::activeModalWidget();
        if (m_pending || !front || !front->isVisible())
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this, front = QPointer<QWidget>(front)] {
            m_pending = false;
            if (front && front->isVisible())
                act(front);
        });
    }

    void act(QWidget* front) {
        if (m_giveUp) {
            if (auto* dialog = qobject_cast<QDialog*>(front))
                dialog->reject();
            return;
        }
        if (auto* message = qobject_cast<MessageDialog*>(front)) {
            QString text = message->findChild<QLabel*>(QStringLiteral("MessageLabel"))->text();
            text.remove(QChar(0x200B));
            shown.append({message->findChild<QLabel*>(QStringLiteral("TitleLabel"))->text(), text});
            press(message, answers.isEmpty() ? nullptr : answers.dequeue());
        } else if (auto* chooser = qobject_cast<QFileDialog*>(front)) {
            if (savedAs.isEmpty()) {
                chooser->reject();
                return;
            }
            // Typed into the name field, as a person does (selectFile leaves a focused field).
            const QFileInfo file(savedAs.dequeue());
            chooser->setDirectory(file.absolutePath());
            chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file.fileName());
            QMetaObject::invokeMethod(chooser, "accept");  // a slot, protected in the class
        } else if (front == &m_toolbar) {
            ++toolbarActs;
            const ToolbarAct next = inToolbar.isEmpty() ? ToolbarAct(&leave) : inToolbar.dequeue();
            next(m_toolbar);
        }
    }

    static void press(MessageDialog* message, const char* name) {
        for (const char* candidate : {name, kNu, kOk, "BE3"}) {
            if (!candidate)
                continue;
            auto* button = message->findChild<QPushButton*>(QString::fromLatin1(candidate));
            if (button && button->isVisible()) {
                button->click();
                return;
            }
        }
    }

    ToolbarWindow& m_toolbar;
    QTimer m_tick;
    bool m_pending = false;
    bool m_giveUp = false;
};

QStringList titles(const QList<Shown>& shown) {
    QStringList list;
    for (const Shown& s : shown)
        list << s.title;
    return list;
}

}  // namespace

class TestProgramRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void aStartMessageLeadsOnToTheSession_data();
    void aStartMessageLeadsOnToTheSession();
    void theAutomaticBackupReportsItsEnd_data();
    void theAutomaticBackupReportsItsEnd();
    void archiveChangesOutliveAFailedWriteBack();
    void keptChangesCanBeSavedElsewhere();

private:
    QString home() const { return m_dir->path() + "/prog"; }
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // One run of the program with `arguments`; the user is set up by `script`. The exit code.
    int run(const QStringList& arguments, const std::function<void(User&)>& script) {
        ToolbarWindow toolbar;
        SplashWindow splash(&toolbar);
        WidgetInteraction windows;
        setInteraction(&windows);
        User user(toolbar);
        script(user);
        const int code = RunProgram(splash, toolbar, home(), arguments);
        setInteraction(nullptr);
        m_shown = user.shown;
        m_toolbarActs = user.toolbarActs;
        if (user.gaveUp())
            qWarning("the run did not end by itself; messages: %s",
                     qPrintable(titles(m_shown).join(" | ")));
        return code;
    }

    QString stick() const { return path("stick"); }
    QString tlv() const { return path("stick/Lucru.tlv"); }

    // The first session on an archive on a stick, made from the local data: unlocked, a
    // contract document changed in the private copy, the stick pulled out, Esc, Da to "Salvare
    // modificari". Returns the work folder the changes stayed in.
    QString failWriteBack() {
        const QString stick = this->stick();
        const QString tlv = this->tlv();
        [&] {
            QVERIFY(QDir().mkpath(stick));
            QVERIFY(backup::MakeArchive(home() + "/Data", tlv));
        }();
        if (QTest::currentTestFailed())
            return {};
        QString work;
        const int code = run({tlv}, [&](User& user) {
            user.answers << kOk << kDa << kOk << kOk;
            user.inToolbar << &unlock << [&](ToolbarWindow& toolbar) {
                work = appState().programFolder;
                writeFile(appState().dataFolder + "/C4.rtf", "{\\rtf1 schimbat in salvare}");
                QDir(stick).removeRecursively();
                leave(toolbar);
            };
        });
        [&] {
            QCOMPARE(code, 0);
            QCOMPARE(titles(m_shown), (QStringList{"Administrare", "Salvare modificari", "Salvare",
                                                   "Salvare automata"}));
            QVERIFY(m_shown[3].text.contains("Eroare la salvare!"));
            QVERIFY(m_shown[3].text.contains("Modificarile au ramas in " + work + "/Data"));
            QVERIFY(m_shown[3].text.contains("La pornirea urmatoare"));
            QCOMPARE(readAll(work + "/Data/C4.rtf"), QByteArray("{\\rtf1 schimbat in salvare}"));
            QCOMPARE(kept_work::ArchiveOf(work), tlv);
        }();
        return work;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_backupFolder;
    QString m_sent;
    QList<Shown> m_shown;
    int m_toolbarActs = 0;
};

void TestProgramRun::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("TOLVAN_HOME", home().toUtf8());
    qputenv("TOLVAN_CONFIG_HOME", path("cfg").toUtf8());
    appState() = AppState();
    QString error;
    QVERIFY2(initialiseFolders(home(), &error), qPrintable(error));
    QVERIFY(writeFile(appState().dataFolder + "/C4.rtf", "{\\rtf1 contract 4}"));
    m_backupFolder = QStringLiteral("-");
    m_sent.clear();

    StartupServices& services = startupServices();
    services = StartupServices();
    services.openArchiveAtStart = &OpenArchiveAtStart;
    services.buildArchive = [](const QString& archive) {
        return appState().openArchive.isEmpty() ? BuildArchive(archive) : WriteBackOpenArchive(archive);
    };
    services.writeKeptWork = &WriteBackArchive;
    services.automaticBackupFolder = [this] { return m_backupFolder; };
    services.sendToRemote = [this](const QString& archive) { m_sent = archive; };
}

void TestProgramRun::cleanup() {
    startupServices() = StartupServices();
    appState() = AppState();
    qunsetenv("TOLVAN_HOME");
    qunsetenv("TOLVAN_CONFIG_HOME");
    m_dir.reset();
}

void TestProgramRun::aStartMessageLeadsOnToTheSession_data() {
    QTest::addColumn<bool>("damagedArchive");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("textParts");
    QTest::newRow("a damaged archive") << true << "Lucru in Salvare"
                                       << QStringList{"Rupt.tlv este deteriorata", "Lucram pe datele locale."};
    QTest::newRow("an unreachable server folder")
        << false << "Conectare server"
        << QStringList{"NU este accesibila sau este incompleta!", "/server-oprit"};
}

void TestProgramRun::aStartMessageLeadsOnToTheSession() {
    QFETCH(bool, damagedArchive);
    QFETCH(QString, title);
    QFETCH(QStringList, textParts);
    QStringList arguments;
    if (damagedArchive) {
        QVERIFY(writeFile(path("Rupt.tlv"), QByteArray("\x01\x00\x00\x00\x03\x00\x00\x00"
                                                       "abc\x05\x00\x00\x00xx",
                                                       17)));
        arguments << path("Rupt.tlv");
    } else {
        appState().windowsFolder = resolveMachineFolder();
        QVERIFY(WriteMachineSetting("SERVER", path("server-oprit")));
    }
    QString status;
    const int code = run(arguments, [&](User& user) {
        user.inToolbar << [&](ToolbarWindow& toolbar) {
            status = toolbar.status();
            leave(toolbar);
        };
    });
    QCOMPARE(code, 0);
    QCOMPARE(titles(m_shown), QStringList{title});
    for (const QString& part : textParts)
        QVERIFY2(m_shown[0].text.contains(part), qPrintable(m_shown[0].text));
    // The message was answered and the session ran, on the local data.
    QCOMPARE(m_toolbarActs, 1);
    QCOMPARE(status, QStringLiteral("Lucru local."));
    QCOMPARE(appState().dataFolder, home() + "/Data");
    QVERIFY(!QFileInfo::exists(home() + "/Temp"));
}

void TestProgramRun::theAutomaticBackupReportsItsEnd_data() {
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("its folder cannot be made")
        << false << QStringList{"Administrare", "Salvare Automata", "Salvare", "Salvare automata"};
    QTest::newRow("written") << true
                             << QStringList{"Administrare", "Salvare Automata", "Copie la Distanta"};
}

void TestProgramRun::theAutomaticBackupReportsItsEnd() {
    QFETCH(bool, writable);
    QFETCH(QStringList, expected);
    // A folder below a file cannot be made, whoever runs the test.
    QVERIFY(writeFile(path("fisier"), "not a folder"));
    m_backupFolder = writable ? path("Salvari") : path("fisier/Salvari");
    const int code = run({}, [](User& user) {
        user.answers << kOk << kDa << kDa;
        user.inToolbar << &unlock << &leave;
    });
    QCOMPARE(code, 0);
    QCOMPARE(titles(m_shown), expected);
    QCOMPARE(m_shown[1].text, QStringLiteral("\nDoriti sa facem o copie la datele de azi?"));
    const QStringList written = QDir(path("Salvari")).entryList({"*.tlv"}, QDir::Files);
    if (!writable) {
        QCOMPARE(m_shown.last().text, QStringLiteral("\nEroare la salvare!"));
        QVERIFY(written.isEmpty());
        QVERIFY(m_sent.isEmpty());
        return;
    }
    QCOMPARE(m_shown.last().text, QStringLiteral("\nDoriti sa transmiteti salvarea si pe Server?"));
    QCOMPARE(written.size(), 1);
    QCOMPARE(m_sent, path("Salvari/" + written[0]));
    QCOMPARE(fileInArchive(m_sent, "C4.rtf"), QByteArray("{\\rtf1 contract 4}"));
}

void TestProgramRun::archiveChangesOutliveAFailedWriteBack() {
    const QString work = failWriteBack();
    if (QTest::currentTestFailed())
        return;
    const QString tlv = this->tlv();

    // The next session, the stick still out: the changes are offered, cannot be written, are
    // not saved elsewhere either, and stay through this session's end.
    int code = run({}, [](User& user) { user.answers << kDa << kOk << kNu << kOk; });
    QCOMPARE(code, 0);
    QCOMPARE(titles(m_shown), (QStringList{"Salvare modificari", "Salvare", "Salvare modificari",
                                           "Salvare modificari"}));
    QVERIFY(m_shown[0].text.contains("salvarea Lucru.tlv nu au fost scrise in ea"));
    QVERIFY(m_shown[0].text.contains("Au ramas in " + work + "/Data"));
    QVERIFY(m_shown[0].text.contains("Le scriem acum in " + tlv + " ?"));
    QCOMPARE(m_shown[2].text, QStringLiteral("\nLe salvam in alt loc?"));
    QVERIFY(m_shown[3].text.contains("Modificarile raman in " + work + "/Data"));
    QCOMPARE(m_toolbarActs, 1);
    QCOMPARE(readAll(work + "/Data/C4.rtf"), QByteArray("{\\rtf1 schimbat in salvare}"));
    QCOMPARE(kept_work::ArchiveOf(work), tlv);

    // The one after, the stick back: written into the archive, the work folder gone.
    QVERIFY(QDir().mkpath(stick()));
    code = run({}, [](User& user) { user.answers << kDa << kOk; });
    QCOMPARE(code, 0);
    QCOMPARE(titles(m_shown), (QStringList{"Salvare modificari", "Informatie"}));
    QCOMPARE(m_shown[1].text, QStringLiteral("\nSalvare incheiata cu succes !"));
    QCOMPARE(fileInArchive(tlv, "C4.rtf"), QByteArray("{\\rtf1 schimbat in salvare}"));
    QVERIFY(!QFileInfo::exists(work));
    QVERIFY(!QFileInfo::exists(home() + "/Temp"));
    // The local data was never touched.
    QCOMPARE(readAll(home() + "/Data/C4.rtf"), QByteArray("{\\rtf1 contract 4}"));
}

void TestProgramRun::keptChangesCanBeSavedElsewhere() {
    const QString work = failWriteBack();
    if (QTest::currentTestFailed())
        return;
    const QString tlv = this->tlv();

    // A copy inside the temporary folder would go with it: refused, the changes stay.
    int code = run({}, [&](User& user) {
        user.answers << kNu << kDa << kOk << kOk;
        user.savedAs << home() + "/Temp/Copie.tlv";
    });
    QCOMPARE(code, 0);
    QCOMPARE(titles(m_shown), (QStringList{"Salvare modificari", "Salvare modificari",
                                           "Salvare date", "Salvare modificari"}));
    QCOMPARE(m_shown[2].text, QStringLiteral("\nNu puteti salva aici!"));
    QCOMPARE(kept_work::ArchiveOf(work), tlv);

    // Another folder, the name without its extension.
    QVERIFY(QDir().mkpath(path("alt")));
    code = run({}, [&](User& user) {
        user.answers << kNu << kDa << kOk;
        user.savedAs << path("alt/Copie");
    });
    QCOMPARE(code, 0);
    QCOMPARE(titles(m_shown), (QStringList{"Salvare modificari", "Salvare modificari", "Informatie"}));
    QCOMPARE(fileInArchive(path("alt/Copie.tlv"), "C4.rtf"),
             QByteArray("{\\rtf1 schimbat in salvare}"));
    QVERIFY(!QFileInfo::exists(work));
    QVERIFY(!QFileInfo::exists(tlv));  // the stick's archive was not made up
}

QTEST_MAIN(TestProgramRun)
#include "tst_program_run.moc"
