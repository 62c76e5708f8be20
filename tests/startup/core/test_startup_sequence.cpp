// The start-up sequence and the session's closing rules, run without windows: a fake
// splash records what it was told, the hooks of later subsystems are counted.

#include "print_qt.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/settings.h"
#include "startup/core/startup_sequence.h"
#include "startup/core/startup_services.h"
#include "support/scripted_interaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvan;
using tolvan::test::ScriptedInteraction;

namespace {

// Keeps the last label, status, maximum and position and counts step() calls; status() hands back
// the last status set, and processEvents does nothing since no event loop runs.
class FakeSplash : public SplashView {
public:
    void setLabel(const QString& text) override { label = text; }
    void setMaximum(int m) override { maximum = m; }
    void setPosition(int p) override { position = p; }
    void step() override { ++steps; }
    void setStatus(const QString& text) override { statusText = text; }
    QString status() const override { return statusText; }
    void processEvents() override {}
    QString label, statusText;
    int maximum = 0, position = 0, steps = 0;
};

// Makes an empty file with its parent folders.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class StartupSequenceTest : public ::testing::Test {
protected:
    // Points the home and config variables into the temporary folder and resets the global
    // services and state, so no hook or folder from another test leaks in. packTable only records
    // names and succeeds.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("TOLVAN_HOME", (dir.path() + "/prog").toUtf8());
        qputenv("TOLVAN_CONFIG_HOME", (dir.path() + "/cfg").toUtf8());
        startupServices() = StartupServices();
        appState() = AppState();
        startupServices().packTable = [this](const QString& table, QString*) {
            packed << table;
            return true;
        };
    }
    // Hooks capture this or test locals, so the services are reset before those die; appState() is
    // reset by the next SetUp.
    void TearDown() override {
        startupServices() = StartupServices();
        qunsetenv("TOLVAN_HOME");
        qunsetenv("TOLVAN_CONFIG_HOME");
    }
    // A fresh sequence per call, so repeated calls act as separate starts sharing the same files.
    StartupSequence::Outcome run(const QDate& day, const QStringList& args = {}) {
        return StartupSequence(dir.path(), args, day).run(splash);
    }
    QTemporaryDir dir;
    FakeSplash splash;
    // Collects the messages shown during run for the tests to inspect.
    ScriptedInteraction script;
    QStringList packed;
    const QDate day = QDate(2026, 12, 14);
};

// Without a server or archive, Data and Temp are created under TOLVAN_HOME, and the version goes
// both to the machine file and to section 47 of the data file.
TEST_F(StartupSequenceTest, SetsFoldersAndWritesVersions) {
    ASSERT_EQ(run(day), StartupSequence::Outcome::RunSession);
    const AppState& s = appState();
    EXPECT_EQ(s.programFolder, dir.path() + "/prog");
    EXPECT_EQ(s.dataFolder, dir.path() + "/prog/Data");
    EXPECT_EQ(s.localDataFolder, s.dataFolder);
    EXPECT_EQ(s.tempFolder, dir.path() + "/prog/Temp");
    EXPECT_TRUE(QFileInfo(s.dataFolder).isDir());
    EXPECT_TRUE(QFileInfo(s.tempFolder).isDir());
    EXPECT_EQ(ReadMachineSetting("CALE"), s.programFolder);
    EXPECT_EQ(ReadMachineSetting("VER"), "1.0151");
    EXPECT_EQ(ReadSetting("47", "VER"), "1.0151");
    EXPECT_EQ(splash.statusText, "Lucru local.");
    EXPECT_EQ(splash.label, "Verific baza de date ...");
    EXPECT_FALSE(s.loggedIn);
    EXPECT_TRUE(script.messages.isEmpty());
}

// Every hook appends its name, so the list checks the full order, with the three tables packed
// after the upgrade and before the counter resync.
TEST_F(StartupSequenceTest, RunsTheDatabaseStepsInOrder) {
    QStringList calls;
    StartupServices& s = startupServices();
    s.createMissingTables = [&](QString*) { calls << "create"; return true; };
    s.purgeChangeLog = [&] { calls << "purge"; };
    s.deployEmbeddedFiles = [&] { calls << "deploy"; };
    s.upgradeDatabase = [&](QString*) { calls << "upgrade"; return true; };
    s.packTable = [&](const QString& t, QString*) { calls << "pack " + t; return true; };
    s.resyncCounters = [&] { calls << "resync"; };
    s.loadAdministrationSettings = [&] { calls << "administration"; };
    ASSERT_EQ(run(day), StartupSequence::Outcome::RunSession);
    EXPECT_EQ(calls, QStringList({"administration", "create", "purge", "deploy", "upgrade",
                                  "pack Contract", "pack Parcele", "pack Plati2", "resync"}));
}

TEST_F(StartupSequenceTest, PacksOncePerDay) {
    ASSERT_EQ(run(day), StartupSequence::Outcome::RunSession);
    EXPECT_EQ(packed, QStringList({"Contract", "Parcele", "Plati2"}));
    EXPECT_EQ(splash.maximum, 24);
    EXPECT_EQ(splash.steps, 3);
    // The stored day is what the later runs compare against: the same day packs nothing, the next
    // day packs all three again.
    EXPECT_EQ(ReadSetting("CONST", "LASTPACK"), "46370");  // 14.12.2026

    packed.clear();
    splash.steps = 0;
    ASSERT_EQ(run(day), StartupSequence::Outcome::RunSession);
    EXPECT_TRUE(packed.isEmpty());
    EXPECT_EQ(splash.steps, 3);  // the bar advances whether or not packing ran

    ASSERT_EQ(run(day.addDays(1)), StartupSequence::Outcome::RunSession);
    EXPECT_EQ(packed.size(), 3);
}

// Only the Parcele pack reports failure; its text is shown once as an error and the program ends.
// The second run the same day packs nothing, so the day was recorded despite the failure.
TEST_F(StartupSequenceTest, FailedPackStopsAndIsNotRetriedThatDay) {
    startupServices().packTable = [&](const QString& table, QString* error) {
        packed << table;
        *error = "Tabela Parcele este deschisa de alt calculator.";
        return table != "Parcele";
    };
    EXPECT_EQ(run(day), StartupSequence::Outcome::EndProgram);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.lastMessage().text, "Tabela Parcele este deschisa de alt calculator.");
    EXPECT_EQ(script.lastMessage().kind, int(KindError));
    packed.clear();
    EXPECT_EQ(run(day), StartupSequence::Outcome::RunSession);
    EXPECT_TRUE(packed.isEmpty());
}

// The server has only two of the three tables. The SERVER machine setting is written into the cfg
// folder that TOLVAN_CONFIG_HOME names, and the run falls back to local data after one OK message.
TEST_F(StartupSequenceTest, IncompleteServerFolderFallsBackToLocalData) {
    const QString server = dir.path() + "/server";
    touch(server + "/Contract.dbf");
    touch(server + "/Parcele.dbf");
    QDir().mkpath(dir.path() + "/cfg");
    appState().windowsFolder = dir.path() + "/cfg";
    ASSERT_TRUE(WriteMachineSetting("SERVER", server));

    ASSERT_EQ(run(day), StartupSequence::Outcome::RunSession);
    EXPECT_FALSE(appState().networkMode());
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.lastMessage().title, "Conectare server");
    EXPECT_EQ(script.lastMessage().text,
              "Baza de date " + server + "\rNU este accesibila sau este incompleta!\r"
              "Verificati conexiunea si baza si reporniti programul!");
    EXPECT_EQ(script.lastMessage().buttons, int(ButtonOk));
    EXPECT_EQ(splash.statusText, "Lucru local.");
}

// Table names match case-blind ("contract.DBF"), and the trailing "/" is dropped from the stored
// server path. The local data folder stays under prog.
TEST_F(StartupSequenceTest, CompleteServerFolderIsNetworkMode) {
    const QString server = dir.path() + "/server";
    for (const char* t : {"contract.DBF", "Parcele.dbf", "Plati2.dbf"})
        touch(server + "/" + t);
    QDir().mkpath(dir.path() + "/cfg");
    appState().windowsFolder = dir.path() + "/cfg";
    ASSERT_TRUE(WriteMachineSetting("SERVER", server + "/"));
    QString shownServer;
    startupServices().showServerFolder = [&](const QString& f) { shownServer = f; };

    ASSERT_EQ(run(day), StartupSequence::Outcome::RunSession);
    EXPECT_TRUE(appState().networkMode());
    EXPECT_EQ(appState().dataFolder, server);
    EXPECT_EQ(appState().localDataFolder, dir.path() + "/prog/Data");
    EXPECT_EQ(splash.statusText, "Lucru in retea: " + server);
    EXPECT_EQ(shownServer, server);
    EXPECT_TRUE(script.messages.isEmpty());
}

// The archive opens into a private program folder Temp/DIR0 with its own Data and Tmp, the file
// type is not registered, and the status shows the name in upper case.
TEST_F(StartupSequenceTest, ArchiveArgumentOpensAPrivateCopy) {
    const QString archive = dir.path() + "/Lucru.tlv";
    touch(archive);
    QString extractedInto;
    startupServices().openArchiveAtStart = [&](const QString& a, const QString& data) {
        extractedInto = data;
        return a == archive;
    };
    bool registered = false;
    startupServices().registerArchiveFileType = [&] { registered = true; };

    ASSERT_EQ(run(day, {archive}), StartupSequence::Outcome::RunSession);
    EXPECT_FALSE(registered);  // never when started on an archive
    EXPECT_EQ(appState().openArchive, archive);
    EXPECT_EQ(appState().programFolder, dir.path() + "/prog/Temp/DIR0");
    EXPECT_EQ(extractedInto, appState().programFolder + "/Data");
    EXPECT_EQ(appState().tempFolder, appState().programFolder + "/Tmp");
    EXPECT_EQ(splash.statusText, "Lucru in salvarea: LUCRU.TLV.");
}

// An argument naming no existing file is ignored: no archive opens and the start proceeds as a
// normal one.
TEST_F(StartupSequenceTest, WithoutArgumentTheFileTypeIsRegistered) {
    bool registered = false;
    startupServices().registerArchiveFileType = [&] { registered = true; };
    ASSERT_EQ(run(day, {"/no/such/file.tlv"}), StartupSequence::Outcome::RunSession);
    EXPECT_TRUE(registered);
    EXPECT_TRUE(appState().openArchive.isEmpty());
}

// Names follow the day as ddMMyyyy_N.tlv with the first unused N: 0, then 1 once the first exists.
TEST(SessionTest, AutomaticBackupsOfOneDayAreNumbered) {
    QTemporaryDir dir;
    const QDate day(2026, 12, 14);
    const QString first = session::automaticBackupTarget(dir.path(), day);
    EXPECT_EQ(first, dir.path() + "/14122026_0.tlv");
    touch(first);
    EXPECT_EQ(session::automaticBackupTarget(dir.path(), day), dir.path() + "/14122026_1.tlv");
}

// The queued Yes answers the remote-copy question, so the finished backup path is passed to
// sendToRemote.
TEST(SessionTest, FinishWritesTheBackupAndOffersTheRemoteCopy) {
    QTemporaryDir dir;
    appState() = AppState();
    appState().programFolder = dir.path();
    startupServices() = StartupServices();
    QStringList logged;
    QString sent;
    startupServices().logAction = [&](const QString& a) { logged << a; };
    startupServices().automaticBackupFolder = [&] { return dir.path() + "/Salvari"; };
    startupServices().buildArchive = [](const QString& scratch) {
        QFile f(scratch);
        return f.open(QIODevice::WriteOnly) && f.write("archive") == 7;
    };
    startupServices().sendToRemote = [&](const QString& a) { sent = a; };
    ScriptedInteraction script;
    script.messageAnswers.enqueue(ResultYes);

    session::finish(true, QDate(2026, 12, 14));
    const QString target = dir.path() + "/Salvari/14122026_0.tlv";
    EXPECT_EQ(logged, QStringList({"Inchidere Tolvan"}));
    EXPECT_TRUE(QFile::exists(target));
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.lastMessage().title, "Copie la Distanta");
    EXPECT_EQ(sent, target);
    // No file matching TmpSv* may remain in the program folder.
    EXPECT_TRUE(QDir(dir.path()).entryList({"TmpSv*"}).isEmpty());

    // A failing archive says so and leaves no scratch file.
    startupServices().buildArchive = [](const QString&) { return false; };
    session::finish(true, QDate(2026, 12, 14));
    EXPECT_EQ(script.lastMessage().title, "Salvare automata");
    EXPECT_EQ(script.lastMessage().text, "\rEroare la salvare!");
    // Number 0 already exists, so a backup would have taken number 1; its absence shows nothing
    // was put in place.
    EXPECT_FALSE(QFile::exists(dir.path() + "/Salvari/14122026_1.tlv"));
    // Resets the hooks, since they capture locals of this test.
    startupServices() = StartupServices();
}

}  // namespace
