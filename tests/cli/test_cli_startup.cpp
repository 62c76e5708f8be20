// tolvan-cli: words, checks, counters and settings, as a script would call them.

#include "cli/cli_runner.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tolvan::test::runCli;

namespace {

// One CLI call with the exit code and the exact standard output it must give; `name` labels the
// row in failure messages.
struct Case {
    const char* name;
    QStringList args;
    int exitCode;
    const char* out;
};

// Each test gets its own temporary directory, passed to runCli as the program folder, so counters
// and settings never leak between tests.
class CliStartupTest : public ::testing::Test {
protected:
    QTemporaryDir home;
};

TEST_F(CliStartupTest, Answers) {
    // Exit 0 means the call was understood, even when the answer is "false". Exit 2 is for calls
    // the CLI cannot take: an unknown check or command, a missing argument, or a form that is not
    // a number. Those print nothing on standard output.
    const Case cases[] = {
        {"amount", {"words", "amount", "1234.5"}, 0,
         "unamiidouasutetreizecisipatru lei si cincizeci bani\n"},
        {"amount cut to bani", {"words", "amount", "1234.567"}, 0,
         "unamiidouasutetreizecisipatru lei si cincizecisisase bani\n"},
        {"number masculine", {"words", "number", "22", "1"}, 0, "douazecisidoi\n"},
        {"number feminine", {"words", "number", "2", "0"}, 0, "doua\n"},
        {"valid cnp", {"check", "cnp", "1800101221144"}, 0, "true\n"},
        {"cnp on 30 February", {"check", "cnp", "1800230221144"}, 0, "false\n"},
        {"cif with RO", {"check", "cif", "RO 18547290"}, 0, "true\n"},
        {"phone", {"check", "phone", "0722 123 456"}, 0, "true\n"},
        {"email two dots", {"check", "email", "ion@mail.name.ro"}, 0, "false\n"},
        {"unknown check", {"check", "iban", "x"}, 2, ""},
        {"unknown command", {"frobnicate"}, 2, ""},
        {"missing argument", {"words", "number", "12"}, 2, ""},
        {"form not a number", {"words", "number", "12", "x"}, 2, ""},
    };
    // EXPECT rather than ASSERT, so one bad row does not hide the rest; each failure names its
    // case and shows the CLI's standard error.
    for (const Case& c : cases) {
        const auto r = runCli(home.path(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), c.out) << c.name;
    }
}

// Words and checks answer from their arguments: no folder made, no data folder looked at, so a
// program folder that cannot exist does not stop them; a command on the data still needs it.
TEST_F(CliStartupTest, WordsAndChecksNeedNoProgramFolder) {
    // An empty plain file is made here, so any path below it can never become a folder.
    const QString blocked = home.path() + "/file";
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString inside = blocked + "/home";  // under a plain file: no folder can be made there
    EXPECT_EQ(runCli(inside, {"check", "cnp", "1800101221144"}).out, "true\n");
    EXPECT_EQ(runCli(inside, {"words", "number", "2", "0"}).out, "doua\n");
    EXPECT_EQ(runCli(inside, {"check", "iban", "x"}).exitCode, 2);
    // A counter needs the data folder, so under the blocked path it must fail and print nothing: a
    // script reading standard output gets no number.
    const auto counter = runCli(inside, {"counter", "peek", "IDCON"});
    EXPECT_NE(counter.exitCode, 0);
    EXPECT_TRUE(counter.out.isEmpty()) << counter.out.toStdString();
    // This home does not exist yet; running a words command must leave it absent.
    const auto fresh = runCli(home.path() + "/new", {"words", "amount", "1"});
    EXPECT_EQ(fresh.exitCode, 0);
    EXPECT_FALSE(QFile::exists(home.path() + "/new")) << "no program folder made";
}

TEST_F(CliStartupTest, CountersAndSettings) {
    // Each runCli call is a separate run against the same home, so the counter persists on disk.
    // next returns the value and advances it, peek shows what next would return without advancing
    // it (3 after two nexts), and set fixes the value the next next returns (40).
    EXPECT_EQ(runCli(home.path(), {"counter", "next", "IDCON"}).out, "1\n");
    EXPECT_EQ(runCli(home.path(), {"counter", "next", "IDCON"}).out, "2\n");
    EXPECT_EQ(runCli(home.path(), {"counter", "peek", "IDCON"}).out, "3\n");
    EXPECT_EQ(runCli(home.path(), {"counter", "set", "IDCON", "40"}).exitCode, 0);
    EXPECT_EQ(runCli(home.path(), {"counter", "next", "IDCON"}).out, "40\n");
    EXPECT_EQ(runCli(home.path(), {"counter", "set", "IDCON", "abc"}).exitCode, 2);

    // Section and key match without regard to case: the value set under CONST/COMUNA is read back
    // with lowercase names, letters included.
    EXPECT_EQ(runCli(home.path(), {"setting", "set", "CONST", "COMUNA", "ŞTEFĂNEŞTI"}).exitCode, 0);
    EXPECT_EQ(runCli(home.path(), {"setting", "get", "const", "comuna"}).out, "ŞTEFĂNEŞTI\n");
    // The settings file that `setting set` writes under the home's Data folder; the raw bytes are
    // checked, not only the round trip.
    QFile file(home.path() + "/Data/Tolvan.set");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("COMUNA=\xAA" "TEF\xC3" "NE\xAA" "TI"));  // Windows-1250 on disk

    // Machine settings go to their own file under cfg, apart from the Data settings file.
    EXPECT_EQ(runCli(home.path(), {"machine", "set", "SERVER", "/srv/date"}).exitCode, 0);
    EXPECT_EQ(runCli(home.path(), {"machine", "get", "server"}).out, "/srv/date\n");
    EXPECT_TRUE(QFile::exists(home.path() + "/cfg/VUD.dII"));
    // A get with a section but no key is a usage error.
    EXPECT_EQ(runCli(home.path(), {"setting", "get", "CONST"}).exitCode, 2);
}

// `setting set` reads numbers as typed and refuses what the program would misread or never
// read: a value outside its key's kind, a mistyped key, unless --new says the key is new.
TEST_F(CliStartupTest, SettingSetChecksWhatItStores) {
    const auto set = [&](const QStringList& args) {
        return runCli(home.path(), QStringList{"setting", "set"} + args);
    };
    // Only standard output is kept, so a key that is not stored reads as a lone newline.
    const auto get = [&](const char* section, const char* key) {
        return runCli(home.path(), {"setting", "get", section, key}).out;
    };
    // A refused value exits 1, not 2, names the key and value on standard error, and stores
    // nothing. The accepted kind depends on the key: "0,95" is refused for SALARMIN, while "60,5"
    // is taken for BAZAC and stored as 60.5.
    auto r = set({"CONST", "SALARMIN", "0,95"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("SALARMIN=0,95")) << r.err.toStdString();
    EXPECT_EQ(get("CONST", "SALARMIN"), "\n");
    EXPECT_EQ(set({"CONST", "BAZAC", "60,5"}).exitCode, 0);
    EXPECT_EQ(get("CONST", "BAZAC"), "60.5\n");
    EXPECT_EQ(set({"CONST2026", "IMPOZIT", "8"}).exitCode, 0);
    EXPECT_EQ(get("CONST2026", "IMPOZIT"), "8\n");

    // A key the section does not know is refused with a hint about --new. The flag works before
    // the positional arguments as well as after them, and it also lets a new section through.
    r = set({"CONST", "SALRMIN", "3700"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("SALRMIN") && r.err.contains("--new")) << r.err.toStdString();
    EXPECT_EQ(get("CONST", "SALRMIN"), "\n");
    EXPECT_EQ(set({"CONST", "SALRMIN", "3700", "--new"}).exitCode, 0);
    EXPECT_EQ(get("CONST", "SALRMIN"), "3700\n");
    EXPECT_EQ(set({"NOUA", "CHEIE", "x"}).exitCode, 1);
    EXPECT_EQ(set({"--new", "NOUA", "CHEIE", "x"}).exitCode, 0);
    EXPECT_EQ(get("NOUA", "CHEIE"), "x\n");
}

}  // namespace
