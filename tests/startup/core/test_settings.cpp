#include "startup/core/settings.h"

#include "platform/text/cp1250.h"
#include "startup/core/appstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "startup/core/print_qt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolvan {
namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        appState().dataFolder = m_dir.path() + "/Data";
        appState().windowsFolder = m_dir.path() + "/config/tolvan";
        ASSERT_TRUE(QDir().mkpath(appState().dataFolder));
    }
    QString settingsPath() const { return appState().dataFolder + "/Tolvan.set"; }

    QTemporaryDir m_dir;
};

TEST_F(SettingsTest, MissingFileReadsEmptyAndFirstWriteCreatesIt) {
    EXPECT_EQ(ReadSetting("CONST", "COMUNA"), QString());
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
    ASSERT_TRUE(WriteSetting("CONST", "COMUNA", "Ciresoaia"));
    EXPECT_EQ(fileBytes(settingsPath()), QByteArray("[CONST]\r\nCOMUNA=Ciresoaia\r\n"));
}

TEST_F(SettingsTest, SectionsAndKeysAreCaseBlindAndKeepTheirSpelling) {
    ASSERT_TRUE(WriteSetting("CONST", "Versiune", "1"));
    EXPECT_EQ(ReadSetting("Const", "VERSIUNE"), "1");
    ASSERT_TRUE(WriteSetting("const", "versiune", "2"));
    ASSERT_TRUE(WriteSetting("Const", "JUDET", "4"));
    EXPECT_EQ(fileBytes(settingsPath()), QByteArray("[CONST]\r\nVersiune=2\r\nJUDET=4\r\n"));
}

TEST_F(SettingsTest, TextIsWindows1250OnDiskAndValuesComeBackExactly) {
    // Leading and trailing blanks and "=" are part of the value (scrambled passwords).
    const QString value = QString::fromUtf8(" Ţăndărei = ş ");
    ASSERT_TRUE(WriteSetting("CONST", "COMUNA", value));
    EXPECT_EQ(ReadSetting("CONST", "COMUNA"), value);
    EXPECT_TRUE(fileBytes(settingsPath()).contains(text::toCp1250(value)));
    EXPECT_TRUE(fileBytes(settingsPath()).contains("\xDE\xE3nd\xE3rei"));
}

TEST_F(SettingsTest, ValuesStaySingleLine) {
    ASSERT_TRUE(WriteSetting("TEMP", "NUME1", "Ion\r\n[INIT]\nWIN=x"));
    EXPECT_EQ(ReadSetting("TEMP", "NUME1"), "Ion [INIT] WIN=x");
    EXPECT_EQ(ReadSetting("INIT", "WIN"), QString());
}

TEST_F(SettingsTest, RewriteKeepsForeignLinesAndOtherSections) {
    putBytes(settingsPath(),
             "; comment\r\ngarbage line\r\n[CONST]\r\nJUDET=3\r\n  junk [ here\r\n\r\n"
             "[Server]\r\nUpGradeOn=0\r\n");
    ASSERT_TRUE(WriteSetting("CONST", "TIPLOC", "1"));
    ASSERT_TRUE(WriteSetting("INDEX", "IDCON", "7"));
    EXPECT_EQ(fileBytes(settingsPath()),
              QByteArray("; comment\r\ngarbage line\r\n[CONST]\r\nJUDET=3\r\n  junk [ here\r\n"
                         "TIPLOC=1\r\n\r\n[Server]\r\nUpGradeOn=0\r\n\r\n[INDEX]\r\nIDCON=7\r\n"));
    EXPECT_EQ(ReadSetting("Server", "UpGradeOn"), "0");
}

TEST_F(SettingsTest, DamagedFilesAreReadAsFarAsTheyAreValid) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"unix line ends", "[CONST]\nJUDET=5\n", "CONST", "JUDET", "5"},
        {"missing closing bracket", "[CONST\nJUDET=5\n", "CONST", "JUDET", ""},
        {"key before any section", "JUDET=5\n[CONST]\n", "CONST", "JUDET", ""},
        {"line without equals", "[CONST]\nJUDET\nTIPLOC=2", "CONST", "TIPLOC", "2"},
        {"first of two equal keys", "[CONST]\nJUDET=1\njudet=2\n", "CONST", "JUDET", "1"},
        {"blanks around the key", "[ CONST ]\r\n  JUDET  =9\r\n", "CONST", "JUDET", "9"},
        {"binary with NULs", QByteArray("\x00\xff[\x01]\n=\n[CONST]\nJUDET=6\n\x00", 25), "CONST",
         "JUDET", "6"},
        {"empty file", "", "CONST", "JUDET", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putBytes(settingsPath(), c.bytes);
        EXPECT_EQ(ReadSetting(c.section, c.key), QString::fromLatin1(c.expected));
        // A write keeps what was there and adds the key.
        ASSERT_TRUE(WriteSetting("NEW", "K", "v"));
        EXPECT_EQ(ReadSetting("NEW", "K"), "v");
        EXPECT_TRUE(fileBytes(settingsPath()).startsWith(c.bytes.left(c.bytes.indexOf('\n'))));
    }
}

TEST_F(SettingsTest, NumbersAreFixedPointWithFourDecimals) {
    struct Case {
        const char* name;
        const char* stored;
        qint64 read;
    };
    const Case cases[] = {
        {"whole", "60", 600000},       {"one decimal", "5.5", 55000},
        {"version", "1.0151", 10151},  {"rounded fifth decimal", "0.00005", 1},
        {"negative", "-2.25", -22500}, {"not a number", "abc", 0},
        {"comma decimals", "5,5", 0},  {"empty", "", 0},
        {"blanks", " 7 ", 70000},      {"too large", "1e300", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSetting("CONST", "SALARMIN", c.stored));
        EXPECT_EQ(ReadSettingNumber("CONST", "SALARMIN"), c.read);
    }
    EXPECT_EQ(ReadSettingNumber("CONST", "ABSENT"), 0);

    struct Written {
        qint64 value;
        const char* text;
    };
    const Written written[] = {{600000, "60"}, {55000, "5.5"},   {10151, "1.0151"},
                               {0, "0"},       {-2500, "-0.25"}, {1, "0.0001"}};
    for (const Written& w : written) {
        ASSERT_TRUE(WriteSettingNumber("CONST", "CASSP", w.value));
        EXPECT_EQ(ReadSetting("CONST", "CASSP"), QString::fromLatin1(w.text));
        EXPECT_EQ(ReadSettingNumber("CONST", "CASSP"), w.value);
    }
}

TEST_F(SettingsTest, MachineSettingsLiveInSection47OfTheirOwnFile) {
    ASSERT_TRUE(WriteMachineSetting("CALESALVARI", "-"));
    EXPECT_EQ(ReadMachineSetting("calesalvari"), "-");
    EXPECT_EQ(fileBytes(appState().windowsFolder + "/VUD.dII"),
              QByteArray("[47]\r\nCALESALVARI=-\r\n"));
    EXPECT_EQ(ReadSetting("47", "CALESALVARI"), QString());
}

TEST_F(SettingsTest, UnreadableFileIsNotOverwritten) {
    // A folder in the file's place cannot be read as settings either.
    const QString other = appState().dataFolder;
    appState().dataFolder = m_dir.path() + "/odd";
    ASSERT_TRUE(QDir().mkpath(appState().dataFolder + "/Tolvan.set"));
    EXPECT_FALSE(WriteSetting("CONST", "TIPLOC", "1"));
    EXPECT_EQ(NextCounter("IDCON"), QString());
    EXPECT_TRUE(QFileInfo(appState().dataFolder + "/Tolvan.set").isDir());
    appState().dataFolder = other;

    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    putBytes(settingsPath(), "[CONST]\r\nJUDET=3\r\n");
    QFile::setPermissions(settingsPath(), QFileDevice::WriteOwner);
    EXPECT_FALSE(WriteSetting("CONST", "TIPLOC", "1"));
    EXPECT_EQ(NextCounter("IDCON"), QString());
    QFile::setPermissions(settingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(fileBytes(settingsPath()), QByteArray("[CONST]\r\nJUDET=3\r\n"));
}

TEST_F(SettingsTest, NoDataFolderMeansNoWrite) {
    appState().dataFolder.clear();
    EXPECT_FALSE(WriteSetting("CONST", "JUDET", "1"));
    EXPECT_EQ(ReadSetting("CONST", "JUDET"), QString());
    // A missing data folder (an unmounted share) is not made up locally.
    appState().dataFolder = m_dir.path() + "/share/Data";
    EXPECT_FALSE(WriteSetting("CONST", "JUDET", "1"));
    EXPECT_EQ(NextCounter("IDCON"), QString());
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + "/share"));
}

TEST_F(SettingsTest, IniFileListsSectionsAndKeys) {
    IniFile ini(m_dir.path() + "/products.set");
    ASSERT_TRUE(ini.write("Grau", "UM", "kg"));
    ASSERT_TRUE(ini.write("Grau", "PRETU", "0.8"));
    ASSERT_TRUE(ini.write("Porumb", "UM", "kg"));
    ASSERT_TRUE(ini.write("grau", "EXISTA", "DA"));
    EXPECT_EQ(ini.sections(), QStringList({"Grau", "Porumb"}));
    EXPECT_EQ(ini.keys("GRAU"), QStringList({"UM", "PRETU", "EXISTA"}));
    EXPECT_EQ(ini.keys("Orz"), QStringList());
}

TEST_F(SettingsTest, WriteLeavesNoTemporaryFilesBehind) {
    ASSERT_TRUE(WriteSetting("CONST", "JUDET", "1"));
    ASSERT_TRUE(WriteSetting("CONST", "JUDET", "2"));
    const QStringList entries = QDir(appState().dataFolder).entryList(QDir::Files);
    EXPECT_EQ(entries, QStringList({"Tolvan.set", "Tolvan.set.lck"}));
}

TEST_F(SettingsTest, CountersStartAtOneAndCount) {
    EXPECT_EQ(PeekCounter("IDCON"), "1");
    EXPECT_EQ(NextCounter("IDCON"), "1");
    EXPECT_EQ(ReadSetting("INDEX", "IDCON"), "2");
    EXPECT_EQ(PeekCounter("IDCON"), "2");
    EXPECT_EQ(NextCounter("idcon"), "2");
    EXPECT_EQ(PeekCounter("IDPARC"), "1");

    ASSERT_TRUE(SetCounter("AVIZ", 41));
    EXPECT_EQ(NextCounter("AVIZ"), "41");
    EXPECT_EQ(PeekCounter("AVIZ"), "42");

    struct Case {
        const char* name;
        const char* stored;
        const char* next;
        const char* after;
    };
    const Case cases[] = {
        {"zero", "0", "1", "2"},      {"not a number", "x12", "1", "2"},
        {"negative", "-4", "1", "2"}, {"decimals", "7.0", "7", "8"},
        {"empty", "", "1", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSetting("INDEX", "IDPLATA", c.stored));
        EXPECT_EQ(PeekCounter("IDPLATA"), QString::fromLatin1(c.next));
        EXPECT_EQ(NextCounter("IDPLATA"), QString::fromLatin1(c.next));
        EXPECT_EQ(ReadSetting("INDEX", "IDPLATA"), QString::fromLatin1(c.after));
    }
}

// Two processes taking counters from one settings file while both also write other keys.
TEST_F(SettingsTest, TwoProcessesNeverTakeTheSameCounter) {
    constexpr int kEach = 1000;
    const QString childOut = m_dir.path() + "/child.txt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        QFile out(childOut);
        if (!out.open(QIODevice::WriteOnly))
            ::_exit(2);
        for (int i = 0; i < kEach; ++i) {
            out.write(NextCounter("IDLOG").toLatin1() + '\n');
            if (i % 50 == 0)
                WriteSetting("TEMP", "CHILD", QString::number(i));
        }
        out.close();
        ::_exit(0);
    }
    QStringList taken;
    for (int i = 0; i < kEach; ++i) {
        taken.append(NextCounter("IDLOG"));
        if (i % 50 == 0)
            WriteSetting("TEMP", "PARENT", QString::number(i));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    taken += QString::fromLatin1(fileBytes(childOut)).split('\n', Qt::SkipEmptyParts);

    ASSERT_EQ(taken.size(), 2 * kEach);
    QSet<int> values;
    for (const QString& t : taken) {
        bool ok = false;
        values.insert(t.toInt(&ok));
        ASSERT_TRUE(ok) << t.toStdString();
    }
    EXPECT_EQ(values.size(), 2 * kEach);
    EXPECT_EQ(*std::min_element(values.begin(), values.end()), 1);
    EXPECT_EQ(*std::max_element(values.begin(), values.end()), 2 * kEach);
    EXPECT_EQ(PeekCounter("IDLOG"), "2001");
    EXPECT_EQ(ReadSetting("TEMP", "CHILD"), "950");
    EXPECT_EQ(ReadSetting("TEMP", "PARENT"), "950");
}

}  // namespace
}  // namespace tolvan
