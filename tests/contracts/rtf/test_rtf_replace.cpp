// The template filler: replacement rules line by line, the split into header and body,
// damaged templates, output file naming and the steps of one document on disk.

#include "contracts/core/rtf_replace.h"

#include "contracts/rtf/rtf_fixtures.h"
#include "startup/core/files.h"
#include "support/scripted_interaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tolvan {
namespace {

using test::readFile;
using test::rtfDocument;
using test::rtfLines;
using test::writeFile;

// A letter beyond ASCII as it goes into the document: its Unicode number, then its
// Windows-1250 byte for readers without Unicode.
QByteArray U(int code, const char* byte) {
    return "{\\uc1\\u" + QByteArray::number(code) + "\\'" + byte + "}";
}

struct Pair {
    const char* placeholder;
    QString value;
};

// The body lines a template with the given lines produces, the "\pard" line left out.
QList<QByteArray> filled(const QList<Pair>& pairs, const QList<QByteArray>& lines) {
    RtfReplacements replacements;
    for (const Pair& p : pairs) replacements.add(QString::fromLatin1(p.placeholder), p.value);
    // The body must open with a "\pard" line or fillRtf refuses the template (see the NoPard
    // case), so one is put first here and cut from the result again below.
    QList<QByteArray> body{"\\pard"};
    body += lines;
    // The result is compared as lines, and its first line must be the fixture's default header, so
    // each case sees only what its own lines became.
    auto result = fillRtf(rtfDocument(body), replacements);
    EXPECT_TRUE(result) << result.error.text().toStdString();
    // A refused template yields an empty list, so the case's comparison fails too, after the error
    // text has already been printed.
    if (!result)
        return {};
    QList<QByteArray> out = rtfLines(*result.value);
    // header line, "\pard", ..., "}"
    EXPECT_EQ(out.first(), "{\\rtf1\\ansi\\ansicpg1250");
    EXPECT_EQ(out.last(), "}");
    return out.mid(2, out.size() - 3);
}

// One row of the table: name becomes the test's suffix through the lambda below, pairs are added
// in the order listed, lines follow the "\pard" line, and expected is what those lines become.
struct LineCase {
    const char* name;
    QList<Pair> pairs;
    QList<QByteArray> lines;
    QList<QByteArray> expected;
};

class ReplaceInLine : public ::testing::TestWithParam<LineCase> {};

// The whole rule set is checked through filled, so each case only states the template lines and
// what they must become.
TEST_P(ReplaceInLine, Fills) {
    const LineCase& c = GetParam();
    EXPECT_EQ(filled(c.pairs, c.lines), c.expected);
}

// Shared by a line case and the escape table, so both must give the same escaped bytes for it.
const QString kStefan = QString::fromUtf8("\u015etefan \u0162u\u0163ea");  // Ştefan Ţuţea

// Cases as the table shows them: a placeholder is found whatever its letter case, and its value is
// upper-cased only where the template writes it all in capitals and it is longer than four
// characters, so "[N1]" keeps "a." while "[N10]" gives "B."; an empty value prints ten dots;
// backslashes are doubled and braces become parentheses; a repeated placeholder writes its line
// once per value, and three values over two slots on one line give "1-2" then "3-3".
INSTANTIATE_TEST_SUITE_P(
    Rules, ReplaceInLine,
    ::testing::Values(
        LineCase{"CaseIgnoredUpperWhenTemplateHasNoLowerCase",
                 {{"[NUME1]", "Abc"}},
                 {"[Nume1] si [NUME1] si [nume1]"},
                 {"Abc si ABC si Abc"}},
        LineCase{"FourCharactersNeverUpperCased",
                 {{"[DL]", "Dl."}, {"[N1]", "a."}, {"[N10]", "b."}},
                 {"[DL] [N1] [N10]"},
                 {"Dl. a. B."}},
        LineCase{"UpperCaseCoversRomanianLetters",
                 {{"[LOC1]", QString::fromUtf8("T\u00e2rgu \u015fi \u0163ara")}},
                 {"[LOC1]|[Loc1]"},
                 {"T" + U(194, "c2") + "RGU " + U(350, "aa") + "I " + U(354, "de") + "ARA|T" +
                  U(226, "e2") + "rgu " + U(351, "ba") + "i " + U(355, "fe") + "ara"}},
        LineCase{"EmptyValueIsTenDots",
                 {{"[CNP1]", ""}, {"[Tata]", ""}},
                 {"CNP [CNP1], tata [Tata]"},
                 {"CNP .........., tata .........."}},
        LineCase{
            "UnregisteredPlaceholderStays", {{"[A]", "1"}}, {"[A] [Judet2] [A"}, {"1 [Judet2] [A"}},
        LineCase{"BackslashAndBracesCannotEscapeTheText",
                 {{"[OBS]", "a\\par}{\\b x"}},
                 {"{[OBS]}"},
                 {"{A\\\\PAR)(\\\\B X}"}},
        LineCase{"EightBitLettersEscaped",
                 {{"[Nume1]", kStefan}},
                 {"[Nume1]"},
                 {U(350, "aa") + "tefan " + U(354, "de") + "u" + U(355, "fe") + "ea"}},
        LineCase{"ValueHoldingItsPlaceholderIsNotReplacedAgain",
                 {{"[A]", "x[A]y"}},
                 {"[A][A]"},
                 {"x[A]yx[A]y"}},
        // A value is text: placeholders typed into it print as typed, whichever of them
        // comes first in the list and whatever their letter case.
        LineCase{"ValuesAreNeverSearchedForPlaceholders",
                 {{"[A]", "[B]"}, {"[B]", "z"}},
                 {"[A] [B]"},
                 {"[B] z"}},
        LineCase{"TypedAddressWithPlaceholdersPrintsAsTyped",
                 {{"[NUME2]", "AGRO"}, {"[ADRESA2]", "STR [NUME2] NR [VALOARE]"}, {"[VALOARE]", "0"}},
                 {"[Adresa2], [NUME2], [Valoare] lei"},
                 {"STR [NUME2] NR [VALOARE], AGRO, 0 lei"}},
        LineCase{"EarlierPlaceholderInALaterValue",
                 {{"[A]", "1"}, {"[B]", "x[a]"}},
                 {"[B][A]"},
                 {"x[a]1"}},
        LineCase{"OverlappingPlaceholdersFirstInTheListWins",
                 {{"[AB", "1"}, {"B]", "2"}},
                 {"[AB] B]"},
                 {"1] 2"}},
        LineCase{"RepeatedPlaceholderRepeatsTheLine",
                 {{"[B]", "1"}, {"[B]", "2"}, {"[B]", "3"}},
                 {"x [B] y", "no placeholder", "[B]"},
                 {"x 1 y", "x 2 y", "x 3 y", "no placeholder", "1", "2", "3"}},
        LineCase{"RepeatedPlaceholderTwiceOnALine",
                 {{"[B]", "1"}, {"[B]", "2"}, {"[B]", "3"}},
                 {"[B]-[B]"},
                 {"1-2", "3-3"}},
        LineCase{"PlaceholderSplitOverTwoLinesIsNotFound",
                 {{"[Nume1]", "X"}},
                 {"[Nu", "me1]"},
                 {"[Nu", "me1]"}},
        LineCase{"EmptyLinesDropped", {}, {"a", "", "b"}, {"a", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceInLine, TwoRepeatedPlaceholdersOnOneLineEnd) {
    // Each would keep the other's value cursor going for ever.
    const auto out =
        filled({{"[B]", "1"}, {"[B]", "2"}, {"[C]", "3"}, {"[C]", "4"}}, {"[B] [C]", "after"});
    // Only an end is required, not an exact output: the filler must stop within five lines and
    // still copy the following line unchanged.
    ASSERT_FALSE(out.isEmpty());
    EXPECT_LE(out.size(), 5);
    EXPECT_EQ(out.last(), "after");
}

// Escaping rules: a backslash is doubled, braces become parentheses, letters beyond ASCII become U
// groups, each of "\n", "\r\n" and "\r" becomes "\line" plus a space, a tab becomes "\tab", and
// control characters such as NUL and bell are dropped. The negative number is the code point less
// 65536: 64257 - 65536 = -1279.
TEST(EscapeRtfValue, Table) {
    const struct {
        QString value;
        QByteArray expected;
    } cases[] = {
        {"plain 1.50", "plain 1.50"},
        {"C:\\dir", "C:\\\\dir"},
        {"{x}", "(x)"},
        {kStefan, U(350, "aa") + "tefan " + U(354, "de") + "u" + U(355, "fe") + "ea"},
        {QString::fromUtf8("\u0218\u021b"), U(536, "aa") + U(539, "fe")},  // comma below
        {QString::fromUtf8("\u0103\u00ee"), U(259, "e3") + U(238, "ee")},
        {QString::fromUtf8("\u4e2d"), U(20013, "3f")},  // no Windows-1250 byte: "?" for old readers
        {QString::fromUtf8("\ufb01"), U(-1279, "3f")},  // numbers above 32767 are negative
        // Line breaks typed in a field stay line breaks; a bare line end is nothing in RTF.
        {"LINE1\nLINE2", "LINE1\\line LINE2"},
        {"LINE1\r\nLINE2\rLINE3\n", "LINE1\\line LINE2\\line LINE3\\line "},
        {"a\tb", "a\\tab b"},
        {QString("a") + QChar(0) + QChar(7) + "b", "ab"},
    };
    // The value is streamed into the failure message so a failing row can be told apart from the
    // others.
    for (const auto& c : cases)
        EXPECT_EQ(escapeRtfValue(c.value), c.expected) << c.value.toStdString();
}

// Counts opening minus closing braces, skipping any brace that follows a backslash; a doubled
// backslash escapes itself, so in "\\}" the brace still counts and gives -1.
TEST(RtfBraceDelta, EscapedBracesAreText) {
    EXPECT_EQ(rtfBraceDelta("{\\b x}"), 0);
    EXPECT_EQ(rtfBraceDelta("{{"), 2);
    EXPECT_EQ(rtfBraceDelta("a \\} b \\{ c }"), -1);
    EXPECT_EQ(rtfBraceDelta("\\\\}"), -1);  // an escaped backslash, then a real brace
}

// The header runs up to the first "\pard": a line holding both, like "\sectd \pard", is split
// there, and the brace that ends the document is moved onto its own line. Every line ends in CRLF.
TEST(FillRtf, HeaderBodyAndClosingBrace) {
    const QByteArray source =
        "{\\rtf1\\ansi\\ansicpg1250\r\n"
        "{\\fonttbl{\\f0 Times New Roman;}}\r\n"
        "\\sectd \\pard\\plain [X] {\\b [Y]}\\par\r\n"
        "\\pard literal \\} brace\\par\r\n"
        "\\pard last [X]}\r\n";
    RtfReplacements r;
    r.add("[X]", "x");
    r.add("[Y]", "y");
    auto result = fillRtf(source, r);
    ASSERT_TRUE(result) << result.error.text().toStdString();
    EXPECT_EQ(*result.value,
              "{\\rtf1\\ansi\\ansicpg1250\r\n"
              "{\\fonttbl{\\f0 Times New Roman;}}\r\n"
              "\\sectd\r\n"
              "\\pard\\plain x {\\b y}\\par\r\n"
              "\\pard literal \\} brace\\par\r\n"
              "\\pard last x\r\n"
              "}\r\n");
    // Replacements are spent by the body step, so a second body would need the list filled again.
    EXPECT_EQ(r.size(), 0);  // the body step clears the list
}

TEST(FillRtf, SoundEscapesAreAccepted) {
    // "\\u" with its number, negative too; control words that merely begin with "u"; hex of
    // either case; an escaped backslash before a letter "u".
    const QByteArray t =
        "{\\rtf1\\ansi\\ansicpg1250\r\n\\pard {\\uc1\\u355\\'fe}{\\uc1\\u-3\\'3F}\\ul x"
        "\\ulnone\\up2 y\\\\u [X]\\par\r\n}\r\n";
    RtfReplacements r;
    r.add("[X]", "z");
    const auto filled = fillRtf(t, r, "T.rtf");
    ASSERT_TRUE(filled) << filled.error.text().toStdString();
    EXPECT_TRUE(filled.value->contains("y\\\\u z\\par"));
}

TEST(FillRtf, LineFeedsAloneAndTheNulAfterTheEnd) {
    RtfReplacements r;
    r.add("[X]", "x");
    // The length 20 keeps the NUL: 7 bytes for "{\rtf1\n", 10 for the "\pard" line, 2 for "}\n",
    // then the NUL. Bare LF line ends come out as CRLF, and the NUL after the last line is not
    // written.
    auto result = fillRtf(QByteArray("{\\rtf1\n\\pard [X]\n}\n\0", 20), r);
    ASSERT_TRUE(result) << result.error.text().toStdString();
    EXPECT_EQ(*result.value, "{\\rtf1\r\n\\pard x\r\n}\r\n");
}

TEST(FillRtf, WholeDocumentOnOneLine) {
    RtfReplacements r;
    r.add("[X]", "x");
    // With no line breaks at all, the filler still cuts the document before "\pard" and before the
    // final brace, giving three CRLF lines.
    auto result = fillRtf("{\\rtf1 {\\fonttbl{\\f0 A;}}\\pard [X]\\par}", r);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result.value, "{\\rtf1 {\\fonttbl{\\f0 A;}}\r\n\\pard x\\par\r\n}\r\n");
}

// Every damaged template is refused before anything is written.
struct BadCase {
    const char* name;
    QByteArray bytes;
    // A substring, so a case can check just the part of the message that tells it apart.
    const char* message;  // part of the error text
};

class BadTemplate : public ::testing::TestWithParam<BadCase> {};

// A refused template must stop every later step: no output file, nothing shown to the user, the
// source bytes unchanged, and fillRtf refusing the same bytes from memory.
TEST_P(BadTemplate, NoDocument) {
    const BadCase& c = GetParam();
    QTemporaryDir dir;
    const QString source = dir.filePath("T.rtf");
    ASSERT_TRUE(writeFile(source, c.bytes));
    test::ScriptedInteraction ui;

    RtfFiller rtf;
    rtf.setRTFSursa(source);
    // Picking the output name succeeds even for a damaged template; the template is only judged at
    // BeginDocument.
    ASSERT_TRUE(rtf.ChooseFreeDest(dir.filePath("DP")));
    EXPECT_FALSE(rtf.BeginDocument());
    EXPECT_NE(rtf.lastError().text().indexOf(QString::fromUtf8(c.message)), -1)
        << rtf.lastError().text().toStdString();
    // A replacement added after the failed start must not let WriteBody go on.
    rtf.AddReplacement("[X]", "x");
    EXPECT_FALSE(rtf.WriteBody());
    EXPECT_FALSE(rtf.FinishDocument());
    EXPECT_FALSE(rtf.OpenDocument());
    EXPECT_FALSE(QFile::exists(rtf.RTFDest()));
    EXPECT_TRUE(ui.openedDocuments.isEmpty());
    EXPECT_EQ(readFile(source), c.bytes);

    // The same refusal from memory.
    RtfReplacements r;
    // An empty list is enough, because the template is refused before any replacement is looked
    // at.
    EXPECT_FALSE(fillRtf(c.bytes, r));
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, BadTemplate,
    ::testing::Values(
        BadCase{"Empty", "", "gol"}, BadCase{"OnlyBlanks", " \r\n\r\n", "gol"},
        BadCase{"NotRtf", "hello \\pard [X]\r\n", "nu este un document RTF"},
        BadCase{"NoPard", "{\\rtf1\\ansi\r\n{\\b [X]}\r\n}\r\n", "\\pard"},
        BadCase{"PardOnlyAfterTheEnd", "{\\rtf1 x}\r\n", "\\pard"},
        BadCase{"UnclosedGroup", "{\\rtf1\r\n\\pard {\\b [X]\\par\r\n}\r\n", "lipsesc 1 acolade"},
        BadCase{"BraceTooMany", "{\\rtf1\r\n\\pard [X]}\\par\r\n\\pard rest\\par\r\n}\r\n",
                "octetul 18: text dupa sfarsitul"},
        BadCase{"TextAfterTheEnd", "{\\rtf1\r\n\\pard [X]\\par\r\n}\r\nmore\r\n",
                "text dupa sfarsitul"},
        // Broken escapes, named by the byte of their backslash.
        BadCase{"UnicodeWithoutNumber", "{\\rtf1\r\n\\pard \\u [X]\\par\r\n}\r\n",
                "T.rtf, octetul 14: secventa Unicode \\u nu are numarul caracterului"},
        BadCase{"UnicodeMinusOnly", "{\\rtf1\r\n\\pard x\\u-? [X]\\par\r\n}\r\n",
                "octetul 15: secventa Unicode \\u nu are numarul"},
        BadCase{"UnicodeOutOfRange", "{\\rtf1\r\n\\pard {\\uc1\\u70000?}[X]\\par\r\n}\r\n",
                "octetul 19: secventa Unicode \\u are un numar in afara intervalului"},
        BadCase{"HexCutShort", "{\\rtf1\r\n\\pard Sa\\'e [X]\\par\r\n}\r\n",
                "T.rtf, octetul 16: secventa \\' nu are doua cifre hexazecimale"},
        BadCase{"HexBeforeTheBrace", "{\\rtf1\r\n\\pard [X]\\par\\'4}\r\n",
                "octetul 21: secventa \\' nu are doua cifre"},
        BadCase{"BackslashAtTheEnd", "{\\rtf1\r\n\\pard [X]\\par\\",
                "octetul 21: sablonul se termina cu \\"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtfFiller, MissingTemplateAndStepsOutOfOrder) {
    QTemporaryDir dir;
    RtfFiller rtf;
    rtf.setRTFSursa(dir.filePath("absent.rtf"));
    rtf.setRTFDest(dir.filePath("out.rtf"));
    EXPECT_FALSE(rtf.BeginDocument());
    // Without a template nothing is started, and the error names the missing template rather than
    // a later step.
    EXPECT_NE(rtf.lastError().text().indexOf("sablonul nu exista"), -1);

    // A body or an end without a started document writes nothing.
    ASSERT_TRUE(writeFile(dir.filePath("T.rtf"), rtfDocument({"\\pard x"})));
    rtf.setRTFSursa(dir.filePath("T.rtf"));
    // A source is set but BeginDocument has not run since, so the body is refused as out of order.
    EXPECT_FALSE(rtf.WriteBody());
    EXPECT_NE(rtf.lastError().text().indexOf("nu a fost inceput"), -1);
    EXPECT_FALSE(rtf.FinishDocument());
    EXPECT_FALSE(QFile::exists(dir.filePath("out.rtf")));

    // Once finished, the document takes nothing more after its closing brace.
    ASSERT_TRUE(rtf.BeginDocument());
    ASSERT_TRUE(rtf.WriteBody());
    ASSERT_TRUE(rtf.FinishDocument());
    const QByteArray done = readFile(dir.filePath("out.rtf"));
    // After the closing brace is written, neither step may append to the file, which stays byte
    // for byte as it was.
    EXPECT_FALSE(rtf.WriteBody());
    EXPECT_FALSE(rtf.FinishDocument());
    EXPECT_EQ(readFile(dir.filePath("out.rtf")), done);
}

TEST(RtfFiller, OutputNamedAsTheTemplateIsRefused) {
    QTemporaryDir dir;
    const QByteArray bytes = rtfDocument({"\\pard [X]"});
    const QString path = dir.filePath("ModCon3.rtf");
    ASSERT_TRUE(writeFile(path, bytes));
    RtfFiller rtf;
    rtf.setRTFSursa(path);
    // The "/./" spelling names the same file as the template, and the check must see through it,
    // leaving the template unchanged.
    rtf.setRTFDest(dir.path() + "/./ModCon3.rtf");
    EXPECT_FALSE(rtf.BeginDocument());
    EXPECT_EQ(readFile(path), bytes);
}

TEST(RtfFiller, StepsStopWhenTheOutputCannotBeWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("T.rtf"), rtfDocument({"\\pard [X]"})));
    RtfFiller rtf;
    rtf.setRTFSursa(dir.filePath("T.rtf"));
    rtf.setRTFDest(dir.filePath("out.rtf"));
    ASSERT_TRUE(rtf.BeginDocument());
    // Someone takes the output away between the steps: no half document is left behind.
    ASSERT_TRUE(QFile::remove(dir.filePath("out.rtf")));
    // A folder in place of the output file makes the later writes fail. The steps then report
    // failure instead of leaving a partial document.
    ASSERT_TRUE(QDir(dir.path()).mkdir("out.rtf"));
    EXPECT_FALSE(rtf.WriteBody());
    EXPECT_FALSE(rtf.FinishDocument());
    test::ScriptedInteraction ui;
    // A document whose steps failed is never handed on to be shown.
    EXPECT_FALSE(rtf.OpenDocument());
    EXPECT_TRUE(ui.openedDocuments.isEmpty());
}

TEST(RtfFiller, OneDocumentOnDisk) {
    QTemporaryDir dir;
    const QString source = dir.filePath("DispPlata.rtf");
    ASSERT_TRUE(
        writeFile(source, rtfDocument({"\\pard Nr. [NrP] [ARENDATOR]\\par", "\\pard [Scop]\\par"},
                                      "{\\rtf1\\ansi\r\n{\\fonttbl{\\f0 A;}}")));
    test::ScriptedInteraction ui;
    RtfFiller rtf;
    rtf.setRTFSursa(source);
    ASSERT_TRUE(rtf.ChooseFreeDest(dir.filePath("DP")));
    // Numbering starts at 0: the base "DP" gives "DP0.rtf" in the same folder.
    EXPECT_EQ(rtf.RTFDest(), dir.filePath("DP0.rtf"));
    rtf.AddReplacement("[NRP]", "lost");  // BeginDocument clears the list
    ASSERT_TRUE(rtf.BeginDocument());
    EXPECT_EQ(readFile(rtf.RTFDest()), "{\\rtf1\\ansi\r\n{\\fonttbl{\\f0 A;}}\r\n");
    // "[NRP]" matches "[NrP]" in the template whatever the letter case; because the template does
    // not write it all in capitals, "7" goes in as given, while "[ARENDATOR]" is written in
    // capitals in the template, so its value comes out as "POP ION".
    rtf.AddReplacement("[NRP]", "7");
    rtf.AddReplacement("[ARENDATOR]", "Pop Ion");
    // An empty value prints as ten dots.
    rtf.AddReplacement("[SCOP]", "");
    ASSERT_TRUE(rtf.WriteBody());
    ASSERT_TRUE(rtf.FinishDocument());
    EXPECT_EQ(readFile(rtf.RTFDest()),
              "{\\rtf1\\ansi\r\n{\\fonttbl{\\f0 A;}}\r\n"
              "\\pard Nr. 7 POP ION\\par\r\n"
              "\\pard ..........\\par\r\n"
              "}\r\n");
    ASSERT_TRUE(rtf.OpenDocument());
    // The finished file is handed to the user interface exactly once, under its full path.
    EXPECT_EQ(ui.openedDocuments, QStringList{dir.filePath("DP0.rtf")});
}

TEST(RtfFiller, OpenDocumentNeedsAnExistingFileWithAFolder) {
    test::ScriptedInteraction ui;
    QTemporaryDir dir;
    RtfFiller rtf;
    rtf.setRTFDest("DP0.rtf");
    // A bare name with no folder is refused, and so is a full path to a file that does not exist.
    EXPECT_FALSE(rtf.OpenDocument());
    rtf.setRTFDest(dir.filePath("DP0.rtf"));
    EXPECT_FALSE(rtf.OpenDocument());
    EXPECT_TRUE(ui.openedDocuments.isEmpty());
}

TEST(RtfFiller, ChooseFreeDestSkipsDocumentsInUse) {
    QTemporaryDir dir;
    const QString base = dir.filePath("DP");
    RtfFiller rtf;

    // A stale output is deleted and its name reused.
    ASSERT_TRUE(writeFile(base + "0.rtf", "old"));
    // ChooseFreeDest tries base plus 0, 1, 2 and so on up to 99, deleting a stale file it can take
    // over.
    ASSERT_TRUE(rtf.ChooseFreeDest(base));
    EXPECT_EQ(rtf.RTFDest(), base + "0.rtf");
    EXPECT_FALSE(QFile::exists(base + "0.rtf"));

    // Open in the office suite, or locked by another program: skipped.
    ASSERT_TRUE(writeFile(base + "0.rtf", "open"));
    // A ".~lock.<name>#" file beside a document marks it as open in the office suite.
    ASSERT_TRUE(writeFile(dir.filePath(".~lock.DP0.rtf#"), "user"));
    ASSERT_TRUE(writeFile(base + "1.rtf", "locked"));
    const int fd = ::open(QFile::encodeName(base + "1.rtf").constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // flock locks belong to an open file description, so the filler's own attempt on "DP1.rtf"
    // sees this exclusive lock as held by another program, even though this process holds it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_TRUE(rtf.ChooseFreeDest(base));
    EXPECT_EQ(rtf.RTFDest(), base + "2.rtf");
    EXPECT_EQ(readFile(base + "0.rtf"), "open");
    EXPECT_EQ(readFile(base + "1.rtf"), "locked");
    ::close(fd);

    // Its lock given up, but shown to the user a moment ago (the word processor may not
    // have written its lock file yet): skipped too.
    ASSERT_TRUE(writeFile(base + "1.rtf", "shown"));
    // Marks the file as just shown, which keeps it from reuse for a while even though it has no
    // lock.
    NoteFileShown(base + "1.rtf");
    ASSERT_TRUE(rtf.ChooseFreeDest(base));
    EXPECT_EQ(rtf.RTFDest(), base + "2.rtf");
    EXPECT_EQ(readFile(base + "1.rtf"), "shown");

    // All hundred in use: no name, so no document.
    for (int n = 0; n < 100; ++n) {
        const QString name = QStringLiteral("DP%1.rtf").arg(n);
        ASSERT_TRUE(writeFile(dir.filePath(name), "open"));
        ASSERT_TRUE(writeFile(dir.filePath(".~lock." + name + "#"), "user"));
    }
    // Only the hundred names from 0 to 99 are tried, so "DP100.rtf" is never created.
    EXPECT_FALSE(rtf.ChooseFreeDest(base));
    EXPECT_FALSE(QFile::exists(base + "100.rtf"));
}

}  // namespace
}  // namespace tolvan
