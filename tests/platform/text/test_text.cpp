#include "platform/text/cp1250.h"
#include "platform/text/numbers.h"

#include <gtest/gtest.h>

using namespace tolvan::text;

TEST(Cp1250, RomanianLettersRoundTrip) {
    // a-breve, a-circumflex, i-circumflex, s-cedilla, t-cedilla in both cases
    const QByteArray bytes("\xE3\xE2\xEE\xBA\xFE\xC3\xC2\xCE\xAA\xDE");
    const QString text = fromCp1250(bytes);
    EXPECT_EQ(text, QString::fromUtf8("ăâîşţĂÂÎŞŢ"));
    EXPECT_EQ(toCp1250(text), bytes);
}

TEST(Cp1250, CommaBelowLettersBecomeCedilla) {
    EXPECT_EQ(toCp1250(QString::fromUtf8("ȘșȚț")), QByteArray("\xAA\xBA\xDE\xFE"));
}

TEST(Cp1250, EveryByteSurvivesRoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(toCp1250(fromCp1250(all)), all);
}

TEST(Cp1250, UnknownCharacterBecomesQuestionMark) {
    EXPECT_EQ(toCp1250(QString::fromUtf8("a€中")), QByteArray("a\x80?"));
}

TEST(Numbers, ShortestForm) {
    const struct { double v; int dec; const char* want; } cases[] = {
        {60, 4, "60"}, {5.5, 4, "5.5"}, {1.0151, 4, "1.0151"}, {-0.0, 4, "0"},
        {2.50, 10, "2.5"}, {0.1 + 0.2, 10, "0.3"}, {1234567.891, 2, "1234567.89"},
        {-3.25, 4, "-3.25"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatShortest(c.v, c.dec), QString::fromLatin1(c.want)) << c.v;
}

TEST(Numbers, FixedAndParse) {
    EXPECT_EQ(formatFixed(2.5, 2), "2.50");
    EXPECT_EQ(formatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(parseNumber(" 5.5 ").value(), 5.5);
    EXPECT_FALSE(parseNumber("abc").has_value());
    EXPECT_FALSE(parseNumber("5,5").has_value());
    EXPECT_FALSE(parseNumber("").has_value());
}

// "." is the only mark a number may carry; QLocale::c() on its own takes "," as grouping.
TEST(Numbers, ParseTakesOnlyPlainNumbers) {
    const struct {
        const char* text;
        std::optional<double> want;
    } cases[] = {
        {"0.004", 0.004},   {"1234", 1234},      {"-3.25", -3.25},   {"+7", 7},
        {" 60 ", 60},       {"5.", 5},           {".5", 0.5},        {"1e3", 1000},
        {"2.5E-2", 0.025},  {"0", 0},
        {"0,004", {}},      {"1,234", {}},       {"1,234.5", {}},    {"5,5", {}},
        {"1 234", {}},      {"1.234.567", {}},   {"12a", {}},        {"abc", {}},
        {"", {}},           {"  ", {}},          {".", {}},          {"-", {}},
        {"1e", {}},         {"e5", {}},          {"inf", {}},        {"nan", {}},
        {"0x10", {}},       {"1,", {}},          {",5", {}},         {"--1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = parseNumber(QString::fromLatin1(c.text));
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (c.want) {
            EXPECT_DOUBLE_EQ(*got, *c.want);
        }
    }
}

// What a clerk types: "," or "." as the decimal separator; with both, the last one is it and
// the other marks thousands in groups of three.
TEST(Numbers, ReadsWhatPeopleType) {
    const struct {
        const char* text;
        const char* plain;  // nullptr: refused
    } cases[] = {
        // either separator
        {"12,50", "12.50"},         {"12.50", "12.50"},         {"9000,50", "9000.50"},
        {"0,004", "0.004"},         {"1,234", "1.234"},         {"1,25", "1.25"},
        {",5", "0.5"},              {"5,", "5"},                {"-0,5", "-0.5"},
        {"+7", "7"},                {" 60 ", "60"},             {"0", "0"},
        // both kinds: the last is decimal, the other groups by three
        {"1.234,50", "1234.50"},    {"1,234.50", "1234.50"},    {"-1.234,5", "-1234.5"},
        {"12.345.678,9", "12345678.9"}, {"1,234,567.25", "1234567.25"},
        // one kind more than once: thousands
        {"1.234.567", "1234567"},   {"1,234,567", "1234567"},
        // refused
        {"1.23,4", nullptr},        {"1,23.4", nullptr},        {"1234.567,8", nullptr},
        {"1.234,5.6", nullptr},     {"1,2,3", nullptr},         {"1.234.", nullptr},
        {".234.567", nullptr},      {"1.2345,6", nullptr},      {",", nullptr},
        {"", nullptr},              {"-", nullptr},             {"1 234", nullptr},
        {"1e3", nullptr},           {"12a", nullptr},           {"--1", nullptr},
        {"1,5,", nullptr},          {"nan", nullptr},           {"0x10", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString typed = QString::fromLatin1(c.text);
        const auto plain = plainNumber(typed);
        const auto value = readNumber(typed);
        ASSERT_EQ(plain.has_value(), c.plain != nullptr);
        ASSERT_EQ(value.has_value(), c.plain != nullptr);
        if (c.plain) {
            EXPECT_EQ(*plain, QString::fromLatin1(c.plain));
            EXPECT_DOUBLE_EQ(*value, parseNumber(*plain).value());
        }
    }
}

// A number read key by key as it grows in a field: every state on the way to a number the
// whole text would be is kept, and the field's decimals settle what a lone mark means.
TEST(Numbers, ReadsANumberAsItIsTyped) {
    const struct {
        const char* text;
        int decimals;
        const char* plain;  // nullptr: no more keys can make it a number
        bool finished;
    } cases[] = {
        // on the way to "1.234,50" in a field of sums of lei
        {"1", 2, "1", true},             {"1.", 2, "1.", true},
        {"1.23", 2, "1.23", true},       {"1.234", 2, "1234", true},
        {"1.234,", 2, "1234.", true},    {"1.234,50", 2, "1234.50", true},
        // on the way to "12.345.678,90": an unfinished group counts its missing digits as 0
        {"12.345", 2, "12345", true},    {"12.345.", 2, "12345000", false},
        {"12.345.6", 2, "12345600", false}, {"12.345.678", 2, "12345678", true},
        {"12.345.678,9", 2, "12345678.9", true},
        // areas keep four decimals: a lone mark before three digits is their decimal point,
        // until the other kind of mark follows
        {"1.234", 4, "1.234", true},     {"1.234,5", 4, "1234.5", true},
        {"1.234.5", 4, "1234500", false},
        // plain decimals, either separator, a sign
        {"12,50", 2, "12.50", true},     {",5", 2, ".5", true},     {"-", 2, "-", false},
        {"-1.234,5", 2, "-1234.5", true}, {"", 2, "", true},
        // in a field with one decimal two digits after a lone mark start a group
        {"1.23", 1, "1230", false},
        // nothing can follow
        {"1.2345", 2, nullptr, false},   {"1.23,", 2, nullptr, false},
        {"0.234", 2, nullptr, false},    {"1234.567", 2, nullptr, false},
        {"1.234,567", 2, nullptr, false}, {"1.5.", 2, nullptr, false},
        {"1,234.5,", 2, nullptr, false}, {"1.2345", 4, "1.2345", true},
        {"1.23456", 4, nullptr, false},  {"12a", 2, nullptr, false},
        {"1-", 2, nullptr, false},       {",234", 2, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.decimals));
        const auto got = readTypedNumber(QString::fromLatin1(c.text), c.decimals);
        ASSERT_EQ(got.has_value(), c.plain != nullptr);
        if (!c.plain)
            continue;
        EXPECT_EQ(got->plain, QString::fromLatin1(c.plain));
        EXPECT_EQ(got->finished, c.finished);
        // What a finished number leaves in the field is a number in the program's form.
        if (c.finished && !got->plain.isEmpty()) {
            EXPECT_TRUE(parseNumber(got->plain.endsWith(u'.') ? got->plain + u'0' : got->plain));
        }
    }
}
