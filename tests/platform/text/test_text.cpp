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
