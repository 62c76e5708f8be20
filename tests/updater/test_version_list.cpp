// The version list as the updater reads it: the product's section, versions newest first,
// change lines, the installer's address and size; the result codes; the installer's name.

#include "updater/core/version_list.h"

#include <gtest/gtest.h>

using namespace tolvan::updater;

namespace {

// `text` is the raw server answer and `current` the running version as text. The URL is expected
// only when the result is CheckNewer; `sizeKb` is checked in every case.
struct ListCase {
    const char* name;
    const char* text;
    const char* current;
    int result;
    const char* newest;
    QStringList changes;
    const char* url;
    int sizeKb;
};

// Only a section head equal to the product key counts, even when padded with spaces, so "[470]"
// and "[4]" never match "47". CRLF endings are removed, keys match in any case, and change text is
// trimmed. When no section matches, newest stays 0 ("0.0000").
TEST(VersionList, ReadsTheProductSectionAsTheServerWritesIt) {
    // In the first case, junk and section [46] are skipped. 1.0152 is above 1.0151, so its change,
    // FILE and SIZE=2048 are taken. The next VER, 1.0151, is not above the running version, so
    // reading stops and "old change" and Old.exe are never seen. A newer VER with no FILE read
    // before stopping, whether from a [48] head or a missing line, yields CheckUpToDate.
    const ListCase cases[] = {
        {"newer version, reading stops at the running one",
         "junk before\n[46]\nVER=9.0\n//other product\n[47]\r\nVER=1.0152\r\n// Rapoarte noi \r\n"
         "FILE=http://www.tolvan.ro/demo/UpTolvan\r\nSIZE=2048\r\nVER=1.0151\r\n//old change\r\n"
         "FILE=http://www.tolvan.ro/demo/Old.exe\r\n",
         "1.0151", CheckNewer, "1.0152", {"Rapoarte noi"}, "http://www.tolvan.ro/demo/UpTolvan",
         2048},
        {"equal version is up to date",
         "[47]\nVER=1.0152\n//x\nFILE=http://h.ro/demo/UpTolvan\n", "1.0152", CheckUpToDate,
         "1.0152", {}, "", kDefaultSizeKb},
        {"running version newer than the list",
         "[47]\nVER=1.0150\nFILE=http://h.ro/demo/UpTolvan\n", "1.0151", CheckUpToDate,
         "1.0150", {}, "", kDefaultSizeKb},
        {"several versions above; the last FILE before stopping wins, keys in any case",
         "  [47]  \nver=1.0200\n//a\nfile=http://h.ro/demo/A.exe\nVer=1.0160\n//  b\n"
         "File=http://h.ro/demo/B.exe\nsize=abc\nVER=1.0100\nFILE=http://h.ro/demo/C.exe\n",
         "1.0151", CheckNewer, "1.0200", {"a", "b"}, "http://h.ro/demo/B.exe", kDefaultSizeKb},
        {"the next section stops reading",
         "[47]\nVER=1.0152\n//a\n[48]\nFILE=http://h.ro/demo/UpTolvan\n", "1.0151",
         CheckUpToDate, "1.0152", {"a"}, "", kDefaultSizeKb},
        {"newer version without an installer",
         "[47]\nVER=1.0152\n//a\nSIZE=12\n", "1.0151", CheckUpToDate, "1.0152", {"a"}, "", 12},
        {"no section for the product", "[470]\nVER=2\n[4]\nVER=2\n", "1.0151", CheckUpToDate, "0.0000",
         {}, "", kDefaultSizeKb},
        {"section head is the last line", "x\n[47]", "1.0151", CheckUpToDate, "0.0000", {}, "",
         kDefaultSizeKb},
        {"empty answer", "", "1.0151", CheckUpToDate, "0.0000", {}, "", kDefaultSizeKb},
        {"a running version that is not a number counts as 0",
         "[47]\nVER=1.0001\nFILE=http://h.ro/demo/UpTolvan\n", "abc", CheckNewer, "1.0001", {},
         "http://h.ro/demo/UpTolvan", kDefaultSizeKb},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The running version is parsed first, so "abc" becomes 0 and any listed version counts as
        // newer.
        const VersionList list =
            ParseVersionList(QByteArray(c.text), QStringLiteral("47"), ParseVersion(c.current));
        EXPECT_EQ(list.result(), c.result);
        EXPECT_EQ(FormatVersion(list.newest), QString::fromLatin1(c.newest));
        EXPECT_EQ(list.changes, c.changes);
        // A URL parsed on an up-to-date result is ignored here; for example, "equal version" reads
        // a FILE line but expects no URL.
        EXPECT_EQ(list.result() == CheckNewer ? list.installerUrl : QString(),
                  QString::fromLatin1(c.url));
        // SIZE is read even when the result is up to date (12 in the no-installer case), and "abc"
        // leaves kDefaultSizeKb.
        EXPECT_EQ(list.sizeKb, c.sizeKb);
    }
}

// Change bytes above 0x7F are decoded as Windows-1250, giving the expected UTF-8 text. The running
// version is passed already in fixed-point form: 10151 is 1.0151.
TEST(VersionList, ChangeLinesAreWindows1250) {
    const QByteArray text = "[47]\nVER=2\n//Declara\xfeia 112 \xeen lei\nFILE=http://h.ro/d/Up.exe\n";
    const VersionList list = ParseVersionList(text, QStringLiteral("47"), 10151);
    EXPECT_EQ(list.changes, QStringList{QString::fromUtf8("Declaraţia 112 în lei")});
}

// A value is the version times 10000. "1.5" gives 15000, and " 2 " is trimmed to 20000. "1.01515"
// gives 10151.5, which rounds to 10152. A comma, a prefix, a sign or an empty text all give 0.
TEST(VersionList, VersionsAreFourDecimalFixedPoint) {
    const struct {
        const char* text;
        qint64 value;
    } cases[] = {{"1.0151", 10151}, {"1.0152", 10152}, {" 2 ", 20000}, {"1.5", 15000},
                 {"1.01515", 10152}, {"", 0}, {"1,0151", 0}, {"v1", 0}, {"-1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseVersion(QString::fromLatin1(c.text)), c.value);
    }
    EXPECT_GT(ParseVersion("1.0152"), ParseVersion("1.0151"));
    // Formatting pads the fraction to four digits: 20005 gives "2.0005", not "2.5".
    EXPECT_EQ(FormatVersion(10151), "1.0151");
    EXPECT_EQ(FormatVersion(20005), "2.0005");
}

TEST(VersionList, ResultTextsAndErrorPages) {
    EXPECT_EQ(ResultText(CheckNewer), "Actualizare program...");
    EXPECT_EQ(ResultText(CheckUpToDate), "Aveti deja ultima versiune a programului.");
    EXPECT_EQ(ResultText(CheckNoConnection), "Eroare de conectare.");
    EXPECT_EQ(ResultText(CheckWriteError), "Eroare scriere fisier.");
    EXPECT_EQ(ResultText(CheckStopped), "Oprire fortata.");
    // An unknown code such as 5 has no text.
    EXPECT_TRUE(ResultText(5).isEmpty());

    // Only how the answer begins counts, after leading whitespace: a doctype or an HTML comment
    // marks an error page. Markup after list text, binary bytes, or an empty answer do not.
    EXPECT_TRUE(IsErrorPage("<!DOCTYPE html>\n<html>"));
    EXPECT_TRUE(IsErrorPage("  <!-- eroare -->\r\n"));
    EXPECT_FALSE(IsErrorPage("[47]\n<!DOCTYPE html>"));
    EXPECT_FALSE(IsErrorPage("\x7f" "ELF"));
    EXPECT_FALSE(IsErrorPage(""));
}

// The name is the text after the last "/". It is refused when empty, under four characters ("abcd"
// passes, "abc" does not), or holding a backslash, a colon, a leading dot or a tab. It is also
// refused when no "/" stands at or past the tenth character. An empty result means the installer
// is not saved.
TEST(VersionList, InstallerIsSavedOnlyUnderAPlainName) {
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://www.tolvan.ro/demo/UpTolvan", "UpTolvan"},
        {"http://h.ro/UpTolvan.exe", "UpTolvan.exe"},
        {"http://h.ro/d/abcd", "abcd"},
        {"http://h.ro/demo/", ""},        // ends in "/"
        {"http://h.ro/demo/abc", ""},     // under four characters
        {"http://h.ro/d/..\\..\\x.sh", ""},
        {"http://h.ro/d/C:evil.exe", ""},
        {"http://h.ro/d/..bashrc", ""},
        {"http://h.ro/d/a\tb.exe", ""},
        {"UpTolvan", ""},                  // no "/" past the host
        {"http:/UpTolvan", ""},            // the only "/" stands before the tenth character
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(LocalInstallerName(QString::fromLatin1(c.url)), QString::fromLatin1(c.name));
    }
}

}  // namespace
