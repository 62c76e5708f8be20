/*
 * Table-driven checks of the text and number helpers: numbers and money amounts spelled out in
 * words, validators for CIF, CNP, phone and e-mail, rounding to a whole number, text cleaning,
 * joining conditions, plain replacement and the operator name. Each table test walks an array of
 * cases and calls SCOPED_TRACE with the row's name, so a failing expectation reports which row
 * broke. The inputs are plain ASCII or single Latin-1 bytes, so QString::fromLatin1 turns them
 * into text unchanged.
 */
#include "startup/core/helpers.h"

#include <QRegularExpression>

#include "startup/core/print_qt.h"

#include <gtest/gtest.h>

namespace tolvan {
namespace {

// One row for the word tests: name labels the trace, and form is passed as NumberToWords' second
// argument. The AmountInWords loop never reads form, so its rows carry 0.
struct WordsCase {
    const char* name;
    const char* input;
    int form;
    const char* expected;
};

// The rows fix how form changes the endings: 1 gives unu/doi, 0 gives una/doua, and 3 keeps unu
// for one but gives doua for two. Input parsing is pinned too: commas are dropped, anything after
// the dot is ignored, empty or all-zero text gives zero, and 1000000000000 yields only the word
// for one.
TEST(NumberToWords, Table) {
    const WordsCase cases[] = {
        {"one", "1", 1, "unu"},
        {"two", "2", 1, "doi"},
        {"two feminine", "2", 0, "doua"},
        {"one feminine", "1", 0, "una"},
        {"one only unu", "1", 3, "unu"},
        {"two only unu", "2", 3, "doua"},
        {"ten", "10", 1, "zece"},
        {"eleven", "11", 1, "unsprezece"},
        {"twelve", "12", 1, "doisprezece"},
        {"thirteen", "13", 1, "treisprezece"},
        {"sixteen", "16", 1, "saisprezece"},
        {"seventeen", "17", 1, "saptesprezece"},
        {"twenty one", "21", 1, "douazecisiunu"},
        {"twenty two", "22", 1, "douazecisidoi"},
        {"twenty two feminine", "22", 0, "douazecisidoua"},
        {"thirty four", "34", 1, "treizecisipatru"},
        {"sixty", "60", 1, "sasezeci"},
        {"hundred", "100", 1, "unasuta"},
        {"two hundred", "200", 1, "douasute"},
        {"hundred and two", "102", 1, "unasutadoi"},
        {"thousand", "1000", 1, "unamii"},
        {"two thousand", "2000", 1, "douamii"},
        {"1234", "1234", 1, "unamiidouasutetreizecisipatru"},
        {"million", "1000000", 1, "unamilioane"},
        {"million and one", "1000001", 1, "unamilioaneunu"},
        {"billion", "2000000000", 1, "douamiliarde"},
        {"beyond billions has no word", "1000000000000", 1, "unu"},
        {"zero", "0", 1, "zero"},
        {"empty", "", 1, "zero"},
        {"zeros", "000", 1, "zero"},
        {"decimals dropped", "25.99", 1, "douazecisicinci"},
        {"leading dot", ".5", 1, "zero"},
        {"grouping commas", "1,000", 1, "unamii"},
        {"months as duration", "5", 1, "cinci"},
    };
    // SCOPED_TRACE adds the row name to every failure reported while it is in scope, which here is
    // one loop pass.
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NumberToWords(QString::fromLatin1(c.input), c.form),
                  QString::fromLatin1(c.expected));
    }
}

// The rows show the amount split at the dot: the whole part is spelled with form 1, and the first
// two decimals become bani. A single decimal counts as tens, so 1234.5 gives cincizeci bani, and a
// third decimal is cut off, so .567 gives 56. A missing part on either side counts as zero.
TEST(AmountInWords, Table) {
    const WordsCase cases[] = {
        {"decimal one digit", "1234.5", 0, "unamiidouasutetreizecisipatru lei si cincizeci bani"},
        {"whole", "2", 0, "doi lei si zero bani"},
        {"unu in both parts", "21.01", 0, "douazecisiunu lei si unu bani"},
        {"no lei", "0.99", 0, "zero lei si nouazecisinoua bani"},
        {"sixteen", "16", 0, "saisprezece lei si zero bani"},
        {"bani truncated", "1234.567", 0,
         "unamiidouasutetreizecisipatru lei si cincizecisisase bani"},
        {"dot is the decimal separator", "1234.56", 0,
         "unamiidouasutetreizecisipatru lei si cincizecisisase bani"},
        {"grouping removed", "1,234.56", 0,
         "unamiidouasutetreizecisipatru lei si cincizecisisase bani"},
        {"two bani", "3.02", 0, "trei lei si doi bani"},
        {"empty", "", 0, "zero lei si zero bani"},
        {"leading dot", ".5", 0, "zero lei si cincizeci bani"},
        {"trailing dot", "7.", 0, "sapte lei si zero bani"},
        {"amount format", "12.00", 0, "doisprezece lei si zero bani"},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the input is passed here; there is no form argument to vary.
        EXPECT_EQ(AmountInWords(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected));
    }
}

// One row for the validators: the text to check and whether it must be accepted.
struct CheckCase {
    const char* name;
    const char* input;
    bool valid;
};

// Accepted CIFs may carry an RO prefix in either case and inner spaces, and hold 4 to 10 digits.
// The last digit is a check digit, since changing only that digit makes the rows fail. Two digits,
// eleven digits, any letter after the prefix, and empty text are refused.
TEST(IsValidCif, Table) {
    const CheckCase cases[] = {
        {"eight digits", "12345674", true},
        {"wrong check digit", "12345675", false},
        {"with RO", "RO12345674", true},
        {"lower-case ro and spaces", "ro 1234 5674", true},
        {"check digit zero", "14399840", true},
        {"four digits", "1235", true},
        {"five digits", "18598", true},
        {"ten digits", "1234567897", true},
        {"ten digits wrong", "1234567898", false},
        {"two characters", "12", false},
        {"two digits after prefix", "RO12", false},
        {"letter inside", "1234A675", false},
        {"eleven digits", "12345678901", false},
        {"empty", "", false},
        {"letters only", "ROABC", false},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidCif(QString::fromLatin1(c.input)), c.valid);
    }
}

// Only 13-digit strings pass. The first digit 1, 2, 5, 6 or 9 is accepted and 3 is refused here.
// The date inside must exist, so 29 February passes for 2000 but not for 1998 or 1900, and 30
// February never passes. The last digit is checked as well.
TEST(IsValidCnp, Table) {
    const CheckCase cases[] = {
        {"man born 1998", "1980510123451", true},
        {"remainder 10 counts as 1", "1980510123021", true},
        {"wrong check digit", "1980510123452", false},
        {"born 2000 on 29 February", "5000229123453", true},
        {"woman born 2003", "6030228123457", true},
        {"resident code 9", "9900101000019", true},
        {"29 February of a common year", "2980229123450", false},
        {"29 February 1900", "1900229123453", false},
        {"30 February", "1980230123451", false},
        {"first digit 3", "3980510123451", false},
        {"twelve digits", "198051012345", false},
        {"fourteen digits", "19805101234510", false},
        {"letter inside", "19805101234A1", false},
        {"blank inside", "198051012345 ", false},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidCnp(QString::fromLatin1(c.input)), c.valid);
    }
}

// After the - and . separators are removed, the rows accept ten digits beginning 01, 02, 03 or 07.
// They refuse 04, a +40 prefix and nine digits.
TEST(IsValidPhone, Table) {
    const CheckCase cases[] = {
        {"mobile", "0722123456", true},
        {"with separators", "0722-123.456", true},
        {"landline 02", "0212345678", true},
        {"landline 03", "0312345678", true},
        {"01", "0112345678", true},
        {"04", "0412345678", false},
        {"international prefix", "+40722123456", false},
        {"nine digits", "072212345", false},
        {"empty", "", false},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidPhone(QString::fromLatin1(c.input)), c.valid);
    }
}

// The rows accept at least three characters before a single @, and after it exactly one dot
// followed by two or three letters. Four characters after the @, as in n.ro, are too few, while
// nume.ro is enough. Blanks and a non-ASCII byte are refused.
TEST(IsValidEmail, Table) {
    const CheckCase cases[] = {
        {"dot ro", "ion@nume.ro", true},
        {"dot com", "ion.pop_1@nume.com", true},
        {"two letters before at", "io@nume.ro", false},
        {"two dots in domain", "ion@mail.nume.ro", false},
        {"four letters after dot", "ion@nume.info", false},
        {"one letter after dot", "ion@numel.r", false},
        {"four characters after at", "ion@n.ro", false},
        {"no dot in domain", "ion@numero", false},
        {"no at", "ion.nume.ro", false},
        {"two at signs", "ion@x@nume.ro", false},
        {"blank", "ion @nume.ro", false},
        {"diacritic", "ion@n\xe3me.ro", false},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidEmail(QString::fromLatin1(c.input)), c.valid);
    }
}

// Halves go up, toward positive infinity: 2.5 gives 3 and -2.5 gives -2. The -0.4 row passes even
// if the result is -0.0, because EXPECT_EQ compares with == and -0.0 == 0. 1e12 + 0.7 checks that
// large values still land on the exact next integer.
TEST(RoundWhole, Table) {
    const struct {
        double x;
        double expected;
    } cases[] = {
        {2.5, 3}, {2.49, 2}, {0, 0}, {7, 7}, {-0.4, 0}, {-2.5, -2}, {1e12 + 0.7, 1e12 + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RoundWhole(c.x), c.expected);
    }
}

struct TextCase {
    const char* name;
    const char* input;
    const char* expected;
};

// The rows show control bytes deleted, while tab, CR and LF become spaces so words stay apart.
// Runs of spaces collapse and double quotes are deleted after collapsing, so a quote between two
// spaces leaves both spaces. The literal is split after \x01 because a hex escape would otherwise
// also swallow the hex digits E and C that follow it.
TEST(CleanText, Table) {
    const TextCase cases[] = {
        {"trims", "  Ion Pop  ", "Ion Pop"},
        {"runs of spaces", "Ion    Pop   Vasile", "Ion Pop Vasile"},
        {"double quotes", "SC \"Agro\" SRL", "SC Agro SRL"},
        {"quote between spaces leaves two", "a \" b", "a  b"},
        {"empty", "", ""},
        {"controls inside a name", "POP\x01" "ESCU\x1f ION\x7f", "POPESCU ION"},
        {"escape and bell", "\x1b[31mION\x07", "[31mION"},
        {"a pasted line break or tab keeps the words apart", "STR.\tMORII\r\nNR. 4\n",
         "STR. MORII NR. 4"},
        {"only controls", "\x02\x03", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanText(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected));
    }
    // NUL cannot sit in a C string.
    EXPECT_EQ(CleanText(QStringLiteral("A") + QChar(0) + QStringLiteral("B")), QStringLiteral("AB"));
}

// Tab, CR and LF survive here and every other control byte goes. Trimming still strips a trailing
// newline, so the last row ends as x y.
TEST(CleanMemoText, KeepsLinesAndTabsOnly) {
    const TextCase cases[] = {
        {"lines and tabs kept", "rand 1\r\nrand\t2\nrand 3", "rand 1\r\nrand\t2\nrand 3"},
        {"other controls removed", "a\x01" "b\x1f" "c\x7f\x1b", "abc"},
        {"trimmed, spaces and quotes as in one line", "  x  \"y\"  \n", "x y"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanMemoText(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected));
    }
}

// " AND " is put only between groups that are adjacent at the top level, so doubled parentheses
// stay whole. Blanks around the text are trimmed, and blank input gives an empty result.
TEST(JoinConditions, Table) {
    const TextCase cases[] = {
        {"two", "(A=1)(B=2)", "(A=1) AND (B=2)"},
        {"three", " (A=1)(B=2)(C=3) ", "(A=1) AND (B=2) AND (C=3)"},
        {"nested", "((A=1))((B=2))", "((A=1)) AND ((B=2))"},
        {"one", "(A=1)", "(A=1)"},
        {"blank", "   ", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JoinConditions(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected));
    }
}

// The rows show matching that is case-sensitive and runs left to right without overlaps, so aaa
// with aa gives ba. Text that was just inserted is never searched again, which keeps a.b.c with ..
// finite. An empty search string leaves the text as it was.
TEST(ReplaceAll, Table) {
    const struct {
        const char* name;
        const char* text;
        const char* searched;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"every occurrence", "a-b-c", "-", "+", "a+b+c"},
        {"longer replacement", "x", "x", "yy", "yy"},
        {"replacement contains searched", "a.b.c", ".", "..", "a..b..c"},
        {"overlapping occurrences left to right", "aaa", "aa", "b", "ba"},
        {"case sensitive", "Aa", "a", "b", "Ab"},
        {"empty searched", "abc", "", "x", "abc"},
        {"delete", "a b c", " ", "", "abc"},
        {"not found", "abc", "z", "y", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceAll(c.text, c.searched, c.replacement), QString::fromLatin1(c.expected));
    }
}

TEST(OperatorName, HostAndUser) {
    const QString name = OperatorName();
    // Up to 15 characters, possibly none, then " - ", then a part that must not be empty; the
    // match is anchored at both ends.
    const QRegularExpression shape(QStringLiteral("^(.{0,15}) - (.+)$"));
    const auto match = shape.match(name);
    ASSERT_TRUE(match.hasMatch()) << name.toStdString();
    EXPECT_FALSE(match.captured(2).isEmpty());
}

}  // namespace
}  // namespace tolvan
