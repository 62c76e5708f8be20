/*
 * Exercises the settings store through its free functions and the IniFile class. Each test works
 * in a fresh temporary folder that SetUp puts into the global appState() as the data and machine
 * folders. Most checks compare exact bytes on disk: CRLF line ends, Windows-1250 text, foreign
 * lines kept in place. Failure tests expect an error naming the path plus the system's strerror
 * text, and an old file left untouched. Counter tests cover the start at one, floors and raises,
 * and two forked processes sharing one file whose lock keeps every handed-out value unique.
 */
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
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolvan {
namespace {

// An unopenable file and an empty file both give an empty array, so tests that must tell them
// apart check QFileInfo::exists separately.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the same localized strerror text the error messages are expected to contain, so the
// checks follow the running locale rather than fixed English words.
QString reason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Plants raw bytes as the file, bypassing WriteSetting, so a test can start from damaged or
// foreign content; a failing ASSERT here returns only from this helper.
void putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class SettingsTest : public ::testing::Test {
protected:
    // Only Data is created; the config folder is not, yet the machine-setting test expects its
    // file to appear, while a missing data folder is never created (see NoDataFolderMeansNoWrite).
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        appState().dataFolder = m_dir.path() + "/Data";
        appState().windowsFolder = m_dir.path() + "/config/tolvan";
        ASSERT_TRUE(QDir().mkpath(appState().dataFolder));
    }
    // Recomputed on each call from appState(), so it follows tests that change dataFolder.
    QString settingsPath() const { return appState().dataFolder + "/Tolvan.set"; }

    // Removed with its contents when the fixture dies; appState() keeps the stale paths until the
    // next SetUp overwrites them.
    QTemporaryDir m_dir;
};

// A read of a missing file must not create it; the first write creates it holding only the header
// and the key.
TEST_F(SettingsTest, MissingFileReadsEmptyAndFirstWriteCreatesIt) {
    EXPECT_EQ(ReadSetting("CONST", "COMUNA"), QString());
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
    ASSERT_TRUE(WriteSetting("CONST", "COMUNA", "Ciresoaia"));
    EXPECT_EQ(fileBytes(settingsPath()), QByteArray("[CONST]\r\nCOMUNA=Ciresoaia\r\n"));
}

// The second write, with lower-case names, updates the existing "Versiune" line under "[CONST]"
// instead of adding a new section or key, and the new key JUDET goes at the end of that section.
TEST_F(SettingsTest, SectionsAndKeysAreCaseBlindAndKeepTheirSpelling) {
    ASSERT_TRUE(WriteSetting("CONST", "Versiune", "1"));
    EXPECT_EQ(ReadSetting("Const", "VERSIUNE"), "1");
    ASSERT_TRUE(WriteSetting("const", "versiune", "2"));
    ASSERT_TRUE(WriteSetting("Const", "JUDET", "4"));
    EXPECT_EQ(fileBytes(settingsPath()), QByteArray("[CONST]\r\nVersiune=2\r\nJUDET=4\r\n"));
}

// The value must come back with its blanks and inner "=", so the reader splits at the first "="
// and trims only the key side.
TEST_F(SettingsTest, TextIsWindows1250OnDiskAndValuesComeBackExactly) {
    // Leading and trailing blanks and "=" are part of the value (scrambled passwords).
    const QString value = QString::fromUtf8(" Ţăndărei = ş ");
    ASSERT_TRUE(WriteSetting("CONST", "COMUNA", value));
    EXPECT_EQ(ReadSetting("CONST", "COMUNA"), value);
    // The second check uses fixed bytes independent of text::toCp1250, so a converter fault shared
    // by reading and writing would still show.
    EXPECT_TRUE(fileBytes(settingsPath()).contains(text::toCp1250(value)));
    EXPECT_TRUE(fileBytes(settingsPath()).contains("\xDE\xE3nd\xE3rei"));
}

TEST_F(SettingsTest, ValuesStaySingleLine) {
    // The CRLF pair and the lone LF each become one space, so a value cannot start a new line that
    // would read as a section header.
    ASSERT_TRUE(WriteSetting("TEMP", "NUME1", "Ion\r\n[INIT]\nWIN=x"));
    EXPECT_EQ(ReadSetting("TEMP", "NUME1"), "Ion [INIT] WIN=x");
    EXPECT_EQ(ReadSetting("INIT", "WIN"), QString());
}

// Foreign lines, the "[" inside a junk line and the blank line are kept. The new key lands after
// the last non-blank line of CONST, before the blank separator, and a new section is appended
// after a blank line.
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

// A header without "]" opens no section, a key before any section belongs to none, a line without
// "=" is skipped, and of two keys equal but for case the first wins.
TEST_F(SettingsTest, DamagedFilesAreReadAsFarAsTheyAreValid) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* section;
        const char* key;
        const char* expected;
    };
    // The binary case passes an explicit length of 25, because a QByteArray built from a bare char
    // pointer would stop at the first NUL.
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
    // Each iteration overwrites the file, so the NEW section added by the previous case is gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putBytes(settingsPath(), c.bytes);
        EXPECT_EQ(ReadSetting(c.section, c.key), QString::fromLatin1(c.expected));
        // A write keeps what was there and adds the key.
        ASSERT_TRUE(WriteSetting("NEW", "K", "v"));
        EXPECT_EQ(ReadSetting("NEW", "K"), "v");
        // Checks that the first line of the planted bytes survives the rewrite unchanged; for the
        // empty file the prefix is empty, so only the write and re-read count.
        EXPECT_TRUE(fileBytes(settingsPath()).startsWith(c.bytes.left(c.bytes.indexOf('\n'))));
    }
}

// Values read as integers scaled by 10000: "5.5" gives 55000, and a fifth decimal rounds
// ("0.00005" gives 1). Outer blanks are allowed (" 7 " gives 70000), but commas, letters, empty
// text and out-of-range values such as "1e300" read as 0.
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
        {"comma before decimals", "0,004", 0}, {"grouped thousands", "1,234", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSetting("CONST", "SALARMIN", c.stored));
        EXPECT_EQ(ReadSettingNumber("CONST", "SALARMIN"), c.read);
    }
    // A missing key reads 0 as well, the same as an unparseable one.
    EXPECT_EQ(ReadSettingNumber("CONST", "ABSENT"), 0);

    struct Written {
        qint64 value;
        const char* text;
    };
    // Writing uses the shortest text, with no trailing zeros and no point for whole values: 600000
    // becomes "60", -2500 becomes "-0.25", and each reads back to the same integer.
    const Written written[] = {{600000, "60"}, {55000, "5.5"},   {10151, "1.0151"},
                               {0, "0"},       {-2500, "-0.25"}, {1, "0.0001"}};
    for (const Written& w : written) {
        ASSERT_TRUE(WriteSettingNumber("CONST", "CASSP", w.value));
        EXPECT_EQ(ReadSetting("CONST", "CASSP"), QString::fromLatin1(w.text));
        EXPECT_EQ(ReadSettingNumber("CONST", "CASSP"), w.value);
    }
}

// Machine settings go to VUD.dII in windowsFolder under "[47]", keys are matched case-blind, and
// the data-folder file gets no copy of them.
TEST_F(SettingsTest, MachineSettingsLiveInSection47OfTheirOwnFile) {
    ASSERT_TRUE(WriteMachineSetting("CALESALVARI", "-"));
    EXPECT_EQ(ReadMachineSetting("calesalvari"), "-");
    EXPECT_EQ(fileBytes(appState().windowsFolder + "/VUD.dII"),
              QByteArray("[47]\r\nCALESALVARI=-\r\n"));
    EXPECT_EQ(ReadSetting("47", "CALESALVARI"), QString());
}

// Tolvan.set is made a directory. The write must fail with the path and the EISDIR text, counters
// give nothing, and the directory stays. dataFolder is restored afterwards because the link cases
// use the real Data folder.
TEST_F(SettingsTest, UnreadableFileIsNotOverwritten) {
    // A folder in the file's place cannot be read as settings either.
    const QString other = appState().dataFolder;
    appState().dataFolder = m_dir.path() + "/odd";
    ASSERT_TRUE(QDir().mkpath(appState().dataFolder + "/Tolvan.set"));
    QString error;
    EXPECT_FALSE(WriteSetting("CONST", "TIPLOC", "1", &error));
    EXPECT_TRUE(error.contains("/odd/Tolvan.set")) << error.toStdString();
    EXPECT_TRUE(error.contains(reason(EISDIR))) << error.toStdString();
    EXPECT_EQ(NextCounter("IDCON"), QString());
    EXPECT_TRUE(QFileInfo(appState().dataFolder + "/Tolvan.set").isDir());
    appState().dataFolder = other;

    // Files that exist but cannot be opened, whoever runs the test (root reads any file
    // whatever its permissions, but not through a link that loops or runs through a file).
    const QString outside = m_dir.path() + "/plain.txt";
    putBytes(outside, "x");
    const struct {
        const char* name;
        QString target;
        int code;
    } faults[] = {{"link to itself", settingsPath(), ELOOP},
                  {"link through a file", outside + "/Tolvan.set", ENOTDIR}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        // QFile::link does not replace an existing name, so the previous link is removed first.
        QFile::remove(settingsPath());
        ASSERT_TRUE(QFile::link(f.target, settingsPath()));
        error.clear();
        EXPECT_FALSE(WriteSetting("CONST", "TIPLOC", "1", &error));
        EXPECT_TRUE(error.contains(reason(f.code))) << error.toStdString();
        // Counters live in the same file, so Next and Peek fail alike and hand out nothing.
        EXPECT_EQ(NextCounter("IDCON", &error), QString());
        EXPECT_EQ(PeekCounter("IDCON"), QString());
        // The link must still point where it did, so the failed write did not put a regular file
        // in its place.
        EXPECT_EQ(QFileInfo(settingsPath()).symLinkTarget(),
                  QFileInfo(f.target).absoluteFilePath());
    }
    QFile::remove(settingsPath());

    // The file is made write-only for its owner. Permissions are restored before fileBytes reads
    // it, otherwise the read would give an empty array and hide whether the content changed.
    if (::geteuid() != 0) {  // permissions stop only other users
        putBytes(settingsPath(), "[CONST]\r\nJUDET=3\r\n");
        QFile::setPermissions(settingsPath(), QFileDevice::WriteOwner);
        EXPECT_FALSE(WriteSetting("CONST", "TIPLOC", "1"));
        EXPECT_EQ(NextCounter("IDCON"), QString());
        QFile::setPermissions(settingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(fileBytes(settingsPath()), QByteArray("[CONST]\r\nJUDET=3\r\n"));
    }
}

// The lock files beside the settings files are opened without following a link: a dangling
// link planted at "Tolvan.set.lck" or "VUD.dII.lck" makes the write fail, never creates a file
// where it points.
TEST_F(SettingsTest, APlantedLockLinkIsRefusedNotFollowed) {
    // The machine folder is made first, because a link cannot be planted in a missing folder.
    // Neither the link target nor the settings file may exist afterwards, so the lock is taken
    // before the settings file is touched.
    const QString machine = machineSettingsFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(machine).path()));
    for (const QString& settings : {settingsPath(), machine}) {
        SCOPED_TRACE(settings.toStdString());
        const QString target = m_dir.path() + "/planted-" + QFileInfo(settings).fileName();
        ASSERT_TRUE(QFile::link(target, settings + ".lck"));
        QString error;
        // IniFile is used directly with each path, so one check covers both files.
        EXPECT_FALSE(IniFile(settings).write("CONST", "COMUNA", "SAGU", &error));
        EXPECT_TRUE(error.contains(".lck")) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target)) << "a file was made through the link";
        EXPECT_FALSE(QFileInfo::exists(settings));
    }
}

// Both an empty dataFolder and one that does not exist must refuse writes and counters, and no
// parent folder may be created.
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

// sections() lists sections in file order with their first spelling. The write to "grau" joins the
// existing "Grau" section, keys() finds sections case-blind in written order, and an unknown
// section gives an empty list.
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

// After the writes only the file and its lock remain: the lock file is left in place, and no
// scratch file stays behind.
TEST_F(SettingsTest, WriteLeavesNoTemporaryFilesBehind) {
    ASSERT_TRUE(WriteSetting("CONST", "JUDET", "1"));
    ASSERT_TRUE(WriteSetting("CONST", "JUDET", "2"));
    const QStringList entries = QDir(appState().dataFolder).entryList(QDir::Files);
    EXPECT_EQ(entries, QStringList({"Tolvan.set", "Tolvan.set.lck"}));
}

// INDEX holds the next value to hand out: Peek shows it, and Next returns it and stores one more.
// A missing counter starts at 1, and SetCounter(41) makes Next give 41 and leave 42.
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

    // next empty: not a whole number, reported and nothing stored.
    struct Case {
        const char* name;
        const char* stored;
        const char* next;
        const char* after;
    };
    // Values under 1, empty text and blanks restart at 1, and "7.0" counts as 7. Letters,
    // fractions and grouped digits give empty results and leave the stored text as it was.
    const Case cases[] = {
        {"zero", "0", "1", "2"},
        {"negative", "-4", "1", "2"},
        {"whole with decimals", "7.0", "7", "8"},
        {"empty", "", "1", "2"},
        {"blanks", "  ", "1", "2"},
        {"not a number", "x12", "", "x12"},
        {"letters", "abc", "", "abc"},
        {"fraction", "7.5", "", "7.5"},
        {"grouped", "1,234", "", "1,234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSetting("INDEX", "IDPLATA", c.stored));
        EXPECT_EQ(PeekCounter("IDPLATA"), QString::fromLatin1(c.next));
        QString error;
        EXPECT_EQ(NextCounter("IDPLATA", &error), QString::fromLatin1(c.next));
        EXPECT_EQ(ReadSetting("INDEX", "IDPLATA"), QString::fromLatin1(c.after));
        // An empty expected next value marks the refused cases, whose error must name the key, the
        // file and the reason.
        if (*c.next == 0) {
            EXPECT_TRUE(error.contains("IDPLATA") && error.contains(settingsPath()) &&
                        error.contains("nu este un numar intreg"))
                << error.toStdString();
        } else {
            EXPECT_EQ(error, QString());
        }
    }
}

// Stored 5 with floor 58 hands out 58 and stores 59; floor 3 then gives 59 and stores 60. A failed
// floor passes its text through and leaves 60. RaiseCounter only raises (10 leaves 60, 75 gives
// 75) and replaces a non-numeric value such as "abc", which NextCounter refuses.
TEST_F(SettingsTest, CounterFloorRaisesTheValueTakenAndRaiseNeverLowers) {
    ASSERT_TRUE(SetCounter("IDCON", 5));
    // The floor is asked under the lock; the larger of the two is handed out.
    CounterTaken t = TakeCounter("IDCON", [](QString*) { return std::optional<qint64>(58); });
    ASSERT_TRUE(t) << t.error.toStdString();
    EXPECT_EQ(t.value, 58);
    t = TakeCounter("IDCON", [](QString*) { return std::optional<qint64>(3); });
    EXPECT_EQ(t.value, 59);
    // A floor that cannot be read hands out nothing and stores nothing.
    t = TakeCounter("IDCON", [](QString* error) {
        *error = "tabela nu poate fi citita";
        return std::optional<qint64>();
    });
    EXPECT_FALSE(t);
    EXPECT_EQ(t.error, "tabela nu poate fi citita");
    EXPECT_EQ(PeekCounter("IDCON"), "60");

    EXPECT_TRUE(RaiseCounter("IDCON", 10));
    EXPECT_EQ(PeekCounter("IDCON"), "60");
    EXPECT_TRUE(RaiseCounter("IDCON", 75));
    EXPECT_EQ(PeekCounter("IDCON"), "75");
    ASSERT_TRUE(WriteSetting("INDEX", "IDLOG", "abc"));
    EXPECT_TRUE(RaiseCounter("IDLOG", 4));
    EXPECT_EQ(PeekCounter("IDLOG"), "4");
}

// A full disk while a counter is stored: the write fails with the system's reason and the
// old file, with every counter in it, is still there. The file-size limit stands in for the
// full disk; it applies to the forked child only.
TEST_F(SettingsTest, FailedWriteKeepsTheOldFileAndGivesTheReason) {
    // The old file is already far over the 64-byte limit set below, so any rewrite must fail.
    QByteArray old = "[INDEX]\r\nIDCON=41\r\nIDPARC=300\r\n[CONST]\r\nCOMUNA=";
    old += QByteArray(200, 'x') + "\r\n";
    putBytes(settingsPath(), old);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The file-size limit and the ignored SIGXFSZ apply only in the child; with the signal
    // ignored, an over-limit write fails with EFBIG instead of killing the process.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        // Exit code 3 means the limit could not be set and 4 that the write wrongly succeeded; the
        // parent expects 0.
        struct rlimit limit = {64, 64};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        QString counterError;
        const QString taken = NextCounter("IDCON", &counterError);
        QString settingError;
        const bool written = WriteSetting("CONST", "JUDET", "7", &settingError);
        // The three parts are the taken id, the counter error and the setting error, so each error
        // must fit on one line for the split below to give three lines.
        const QByteArray report = (taken + '\n' + counterError + '\n' + settingError).toUtf8();
        (void)!::write(pipeFds[1], report.constData(), size_t(report.size()));
        ::_exit(written ? 4 : 0);
    }
    ::close(pipeFds[1]);
    QByteArray report;
    char buffer[512];
    // EOF arrives only after the child exits, because the parent has already closed its own write
    // end.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << report.toStdString();

    const QStringList lines = QString::fromUtf8(report).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QString());  // no id handed out
    for (const QString& error : lines.mid(1)) {
        EXPECT_TRUE(error.contains(settingsPath())) << error.toStdString();
        EXPECT_TRUE(error.contains(reason(EFBIG))) << error.toStdString();
    }
    // The failed writes leave the bytes, both counters and the folder listing exactly as before.
    EXPECT_EQ(fileBytes(settingsPath()), old);
    EXPECT_EQ(PeekCounter("IDCON"), "41");
    EXPECT_EQ(PeekCounter("IDPARC"), "300");
    EXPECT_EQ(QDir(appState().dataFolder).entryList(QDir::Files),
              QStringList({"Tolvan.set", "Tolvan.set.lck"}));
}

// Two processes taking counters from one settings file while both also write other keys.
TEST_F(SettingsTest, TwoProcessesNeverTakeTheSameCounter) {
    // Each process takes 1000 values. The 2000 results must be distinct and span exactly 1 to
    // 2000, and both last extra writes happen at i=950.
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
    // The child's file is read only after waitpid, so it is complete.
    taken += QString::fromLatin1(fileBytes(childOut)).split('\n', Qt::SkipEmptyParts);

    ASSERT_EQ(taken.size(), 2 * kEach);
    QSet<int> values;
    for (const QString& t : taken) {
        bool ok = false;
        // An empty result from a failed NextCounter fails toInt and the ASSERT below.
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
