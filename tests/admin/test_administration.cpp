// Administration settings: loading with defaults, storing, password change, server and
// backup folders with their refusals.

#include "admin/core/administration.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/password.h"
#include "startup/core/settings.h"
#include "support/scripted_interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolvan;
using tolvan::test::ScriptedInteraction;

namespace {

class AdministrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // HOME is saved here so that TearDown can put back the real value, because every later
        // test in the same process reads this environment.
        oldHome = qgetenv("HOME");
        qputenv("HOME", (dir.path() + "/home").toUtf8());
        qputenv("TOLVAN_CONFIG_HOME", (dir.path() + "/cfg").toUtf8());
        QString error;
        // Both variables are set before initialiseFolders is called. Anything it reads from them
        // therefore already points into the temporary tree, and no real configuration is touched.
        ASSERT_TRUE(initialiseFolders(dir.path() + "/prog", &error));
    }
    void TearDown() override {
        qputenv("HOME", oldHome);
        // The config variable is unset rather than restored, so a test never leaves a path into
        // its deleted temporary directory behind.
        qunsetenv("TOLVAN_CONFIG_HOME");
    }
    // mkpath creates any missing parents. Each table is an empty file, so only its name counts.
    // For example, ("server", {"Contract", "Parcele", "Plati2"}) gives <tmp>/server/Contract.dbf,
    // Parcele.dbf and Plati2.dbf.
    QString makeFolderWithTables(const QString& name, QStringList tables) {
        const QString folder = dir.path() + "/" + name;
        QDir().mkpath(folder);
        for (const QString& t : tables) {
            QFile f(folder + "/" + t + ".dbf");
            f.open(QIODevice::WriteOnly);
        }
        return folder;
    }
    QTemporaryDir dir;
    QByteArray oldHome;
    ScriptedInteraction script;
};

// With no stored settings, every value takes its default. The backup folder is built from HOME,
// created on disk and written back to the machine setting CALESALVARI.
TEST_F(AdministrationTest, FirstStartUsesDefaultsAndCreatesTheBackupFolder) {
    AdministrationValues v;
    LoadAdministrationSettings(v);
    EXPECT_EQ(v.tipLoc, 0);
    EXPECT_EQ(v.judet, 0);
    EXPECT_EQ(v.comuna, "");
    EXPECT_EQ(v.bazaC, 60);
    EXPECT_EQ(v.impozit, 10);
    EXPECT_EQ(v.cassp, 5.5);
    EXPECT_EQ(v.salarMin, 3300);
    EXPECT_EQ(v.pretGrau, 1);
    EXPECT_EQ(v.caleServer, "-");
    const QString backups = dir.path() + "/home/Salvari_Tolvan";
    EXPECT_EQ(v.caleSalvari, backups);
    EXPECT_TRUE(QFileInfo(backups).isDir());
    EXPECT_EQ(ReadMachineSetting("CALESALVARI"), backups);
}

// A HOME under /proc cannot hold a new folder. The backup path becomes the "-" marker, and that
// marker is kept only in memory.
TEST_F(AdministrationTest, UnusableHomeMeansNoAutomaticBackup) {
    qputenv("HOME", "/proc/no-such-home");
    AdministrationValues v;
    LoadAdministrationSettings(v);
    EXPECT_EQ(v.caleSalvari, "-");
    EXPECT_EQ(ReadMachineSetting("CALESALVARI"), "");  // "-" is not written back
}

// IMPOZIT is written under "Const" but still found, so section names match regardless of case.
// "abc" does not parse as a number, so CASSP keeps its default of 5.5.
TEST_F(AdministrationTest, StoredValuesAreLoadedAndBadNumbersKeepTheDefault) {
    WriteSetting("CONST", "CASSP", "abc");
    WriteSetting("Const", "IMPOZIT", "16");
    WriteSetting("CONST", "JUDET", "41");
    WriteSetting("CONST", "TIPLOC", "2");
    WriteSetting("CONST", "COMUNA", "SAGU");
    WriteMachineSetting("SERVER", "/srv/tolvan");
    AdministrationValues v;
    LoadAdministrationSettings(v);
    EXPECT_EQ(v.cassp, 5.5);
    EXPECT_EQ(v.impozit, 16);
    EXPECT_EQ(v.judet, 41);
    EXPECT_EQ(v.tipLoc, 2);
    EXPECT_EQ(v.comuna, "SAGU");
    EXPECT_EQ(v.caleServer, "/srv/tolvan");
}

// Numbers are stored in their shortest form: 10 becomes "10" and 1.25 becomes "1.25". The name has
// its spaces collapsed and trimmed and its double quotes removed. BAZAC is written even though it
// was never set.
TEST_F(AdministrationTest, SaveWritesShortestNumbersAndCleansTheName) {
    AdministrationValues v;
    v.comuna = "  SAGU   DE  \"JOS\" ";
    v.judet = 1;
    v.cassp = 10;
    v.pretGrau = 1.25;
    SaveAdministrationSettings(v);
    EXPECT_EQ(ReadSetting("CONST", "COMUNA"), "SAGU DE JOS");
    EXPECT_EQ(ReadSetting("CONST", "JUDET"), "1");
    EXPECT_EQ(ReadSetting("CONST", "CASSP"), "10");
    EXPECT_EQ(ReadSetting("CONST", "PRETGRAU"), "1.25");
    EXPECT_EQ(ReadSetting("CONST", "BAZAC"), "60");
}

TEST_F(AdministrationTest, PasswordChange) {
    // When the two entries differ, the change is refused with one beep and nothing is stored under
    // INIT/WIN.
    EXPECT_FALSE(ChangeAdministratorPassword("abc", "abd"));
    EXPECT_EQ(script.lastMessage().text, "Nu ati scris parola noua la fel in cele doua casute !");
    EXPECT_EQ(script.beeps, 1);
    EXPECT_EQ(ReadSetting("INIT", "WIN"), "");

    EXPECT_TRUE(ChangeAdministratorPassword("Abc1", "Abc1"));
    EXPECT_EQ(script.lastMessage().text, "Parola a fost schimbata cu succes!");
    // The stored value is the CodeazaStr form of the password, never the password as typed.
    EXPECT_EQ(ReadSetting("INIT", "WIN"), CodeazaStr("Abc1"));
    EXPECT_NE(ReadSetting("INIT", "WIN"), "Abc1");

    // Answers are queued before the call. The confirmation about disabling the password takes them
    // in order: No keeps the old value and Yes clears it.
    script.messageAnswers.enqueue(ResultNo);
    EXPECT_FALSE(ChangeAdministratorPassword("", ""));
    EXPECT_EQ(script.lastMessage().text, "ATENTIE !\r\nDoriti sa dezactivati parola de administrator?");
    EXPECT_EQ(ReadSetting("INIT", "WIN"), CodeazaStr("Abc1"));
    script.messageAnswers.enqueue(ResultYes);
    EXPECT_TRUE(ChangeAdministratorPassword("", ""));
    EXPECT_EQ(ReadSetting("INIT", "WIN"), "");
}

TEST_F(AdministrationTest, ServerPathRefusals) {
    AdministrationValues v;
    // The local data folder is refused both with a trailing slash and in upper case, so the
    // comparison must ignore both differences.
    for (const QString& local : {appState().dataFolder + "/", appState().localDataFolder.toUpper()}) {
        script.folderAnswers.enqueue(local);
        EXPECT_FALSE(ChangeServerPath(v));
        EXPECT_EQ(script.lastMessage().text, "Baza de date nu poate fi cea locala!");
    }

    // Two of the three expected tables are not enough. The folder is refused by name, and nothing
    // is stored.
    const QString partial = makeFolderWithTables("partial", {"Contract", "Parcele"});
    script.folderAnswers.enqueue(partial);
    EXPECT_FALSE(ChangeServerPath(v));
    EXPECT_EQ(script.lastMessage().title, "Conectare server");
    EXPECT_EQ(script.lastMessage().text,
              "Baza de date " + partial + "\rNU este corecta!\rVerificati ce-ati ales!");
    EXPECT_EQ(ReadMachineSetting("SERVER"), "");

    // An empty answer acts as a dismissed chooser. No message is added, but the chooser's title is
    // still recorded.
    script.folderAnswers.enqueue(std::nullopt);
    const int shown = script.messages.size();
    EXPECT_FALSE(ChangeServerPath(v));
    EXPECT_EQ(script.messages.size(), shown);
    EXPECT_EQ(script.chooserTitles.last(), "Indicati baza de date din retea");
}

TEST_F(AdministrationTest, ServerPathConnectAndDisconnect) {
    AdministrationValues v;
    const QString server = makeFolderWithTables("server", {"Contract", "Parcele", "Plati2"});
    // The chosen path ends in a slash, but the stored and returned path does not.
    script.folderAnswers.enqueue(server + "/");
    EXPECT_TRUE(ChangeServerPath(v));
    EXPECT_EQ(v.caleServer, server);
    EXPECT_EQ(ReadMachineSetting("SERVER"), server);
    EXPECT_EQ(script.lastMessage().text, "Conectarea la server a reusit!\rPorniti programul din nou !");

    // Disconnecting asks first. No leaves the SERVER setting in place, and Yes clears it.
    script.messageAnswers.enqueue(ResultNo);
    EXPECT_FALSE(RemoveServerPath(v));
    EXPECT_EQ(ReadMachineSetting("SERVER"), server);
    script.messageAnswers.enqueue(ResultYes);
    EXPECT_TRUE(RemoveServerPath(v));
    EXPECT_EQ(ReadMachineSetting("SERVER"), "");
    EXPECT_EQ(script.lastMessage().title, "Deconectat de la server");
}

TEST_F(AdministrationTest, BackupPath) {
    AdministrationValues v;
    // Folders nothing can be written in, whoever runs the test: a file chosen as the folder,
    // and a link to a folder that is gone. Permissions stop only users.
    const QString file = dir.path() + "/file.txt";
    QFile(file).open(QIODevice::WriteOnly);
    const QString gone = dir.path() + "/gone";
    QFile::link(dir.path() + "/nowhere", gone);
    QStringList unwritable = {file, gone};
    // Mode 0555 refuses writes only to a process that is not root, so the read-only folder is a
    // case only for other users.
    if (geteuid() != 0) {
        const QString readOnly = dir.path() + "/readonly";
        QDir().mkpath(readOnly);
        chmod(readOnly.toLocal8Bit().constData(), 0555);
        unwritable << readOnly;
    }
    // The setting as it stood before the refusals; each refused folder must leave it unchanged.
    const QString kept = ReadMachineSetting("CALESALVARI");
    for (const QString& folder : unwritable) {
        SCOPED_TRACE(folder.toStdString());
        script.folderAnswers.enqueue(folder);
        EXPECT_FALSE(ChangeBackupPath(v));
        EXPECT_EQ(script.lastMessage().title, "Stabilire cale salvari");
        EXPECT_EQ(ReadMachineSetting("CALESALVARI"), kept);
    }
    // A folder that does not exist is not created. It is refused with a message naming the path as
    // given.
    script.folderAnswers.enqueue(dir.path() + "/missing/folder");
    EXPECT_FALSE(ChangeBackupPath(v));
    EXPECT_EQ(script.lastMessage().text, "Nu pot scrie in " + dir.path() +
                                             "/missing/folder !\rAlegeti alta cale, unde sa pot scrie!");

    // The check of a good folder leaves nothing behind and touches no file of the user's.
    const QString good = dir.path() + "/good";
    QDir().mkpath(good);
    QFile mine(good + "/test.txt");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("notes");
    mine.close();
    script.folderAnswers.enqueue(good);
    EXPECT_TRUE(ChangeBackupPath(v));
    EXPECT_EQ(ReadMachineSetting("CALESALVARI"), good);
    // Hidden files are listed too, so a probe file left by the writability check would show up
    // here.
    EXPECT_EQ(QDir(good).entryList(QDir::Files | QDir::Hidden), QStringList{"test.txt"});
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "notes");
    mine.close();
    EXPECT_EQ(script.lastMessage().text, "Calea pentru Salvari Automate este acum \r" + good + ".");

    // After a confirmed removal, both the stored setting and the in-memory value hold the "-"
    // marker.
    script.messageAnswers.enqueue(ResultYes);
    EXPECT_TRUE(RemoveBackupPath(v));
    EXPECT_EQ(ReadMachineSetting("CALESALVARI"), "-");
    EXPECT_EQ(v.caleSalvari, "-");

    // Only the computer that holds the data makes automatic backups.
    appState().dataFolder = good;
    // Here dataFolder differs from localDataFolder, which marks this computer as not holding the
    // data. The real value is put back afterwards because appState is shared by all tests.
    EXPECT_FALSE(ChangeBackupPath(v));
    EXPECT_EQ(script.lastMessage().text, "Numai Serverul poate salva automat!");
    appState().dataFolder = appState().localDataFolder;
}

TEST_F(AdministrationTest, CheckUnitNameAsksOnlyWhenEmpty) {
    AdministrationValues v;
    // A name made only of spaces counts as empty. After the question, a Yes answer makes the call
    // return true.
    v.comuna = "  ";
    script.messageAnswers.enqueue(ResultYes);
    EXPECT_TRUE(CheckUnitName(v));
    EXPECT_EQ(script.lastMessage().title, "Atentionare");
    EXPECT_EQ(script.lastMessage().text,
              "Nu ati completat denumirea primariei la Administrare!\rDoriti sa o completati acum?");
    v.comuna = "SAGU";
    const int shown = script.messages.size();
    // A filled name returns false and shows no message at all.
    EXPECT_FALSE(CheckUnitName(v));
    EXPECT_EQ(script.messages.size(), shown);
}

}  // namespace

namespace {

TEST_F(AdministrationTest, TemplatesAreEditedAndReset) {
    const QString file = appState().dataFolder + "/TabNom.xls";
    // Editing a template that is not yet in the data folder creates it there and opens it, once.
    EditTemplate("TabNom.xls");
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(script.openedDocuments, QStringList({file}));

    QFile edited(file);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("edited");
    edited.close();
    script.messageAnswers.enqueue(ResultNo);
    ResetTemplate("TabNom.xls");
    EXPECT_EQ(script.lastMessage().text, "\rDoriti sa punem inapoi Modelul initial?");
    // Six is the length of "edited", so a No answer leaves the user's version in place.
    EXPECT_EQ(QFileInfo(file).size(), 6);

    script.messageAnswers.enqueue(ResultYes);
    ResetTemplate("TabNom.xls");
    // A Yes answer brings back the larger original and opens it again, which makes two opened
    // documents.
    EXPECT_GT(QFileInfo(file).size(), 6);
    EXPECT_EQ(script.openedDocuments.size(), 2);

    // A template that cannot be removed stays as it is and the user is told.
    const QString blocked = appState().dataFolder + "/Aviz.xls";
    QFile::remove(blocked);
    // A folder with content sits under the template's name, so it cannot be removed as a file. The
    // reset reports this and opens nothing.
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    script.messageAnswers.enqueue(ResultYes);
    ResetTemplate("Aviz.xls");
    EXPECT_EQ(script.lastMessage().title, "Refacere model initial");
    EXPECT_EQ(script.lastMessage().text, "\rModelul indicat este Deschis!\rInchideti-l si reincercati!");
    EXPECT_EQ(script.openedDocuments.size(), 2);
}

}  // namespace
