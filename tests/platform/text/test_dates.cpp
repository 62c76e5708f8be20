// Dates as typed: the reader and the typing of a date field, key by key.

#include "platform/text/dates.h"

#include <gtest/gtest.h>

using namespace tolvan::text;

TEST(ReadDate, Table) {
    const struct {
        const char* typed;
        QDate expected;  // invalid: refused
    } cases[] = {
        {"01.01.2025", {2025, 1, 1}},
        {"31.12.2024", {2024, 12, 31}},
        {"01112025", {2025, 11, 1}},
        {"1.2.2025", {2025, 2, 1}},
        {" 17.11.2025 ", {2025, 11, 17}},
        {"29.02.2024", {2024, 2, 29}},
        {"29.02.2025", {}},  // not a leap year
        {"31.02.2025", {}},
        {"31.04.2025", {}},
        {"00.01.2025", {}},
        {"01.13.2025", {}},
        {"01.01.25", {}},    // a short year is not guessed
        {"010125", {}},
        {"1112025", {}},     // seven digits: which part is short is not guessed
        {"01.01.0025", {}},
        {"01.01.3025", {}},
        {"01.01.2025.", {}},
        {"01-01-2025", {}},
        {"2025-01-01", {}},
        {"01.01.2025x", {}},
        {"", {}},
        {"..", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto d = readDate(QString::fromLatin1(c.typed));
        if (c.expected.isValid()) {
            ASSERT_TRUE(d.has_value());
            EXPECT_EQ(d->toString(Qt::ISODate).toStdString(),
                      c.expected.toString(Qt::ISODate).toStdString());
        } else {
            EXPECT_FALSE(d.has_value()) << d->toString(Qt::ISODate).toStdString();
        }
    }
}

// Keys typed one after the other into an empty field.
QString typeAll(const QString& keys, QString text = {}, int cursor = -1) {
    if (cursor < 0)
        cursor = int(text.size());
    for (const QChar k : keys) {
        const auto next = typeIntoDate(text, cursor, -1, 0, k);
        if (!next)
            continue;  // refused: the field beeps and stays
        text = next->text;
        cursor = next->cursor;
    }
    return text;
}

TEST(TypeIntoDate, KeysFromAnEmptyField) {
    const struct {
        const char* keys;
        const char* shown;
    } cases[] = {
        {"01112025", "01.11.2025"},      // digits alone: the dots come by themselves
        {"01.11.2025", "01.11.2025"},    // the typed dots fall on the automatic ones
        {"1.1.2025", "01.01.2025"},      // a short day or month is completed by its dot
        {"01,11,2025", "01.11.2025"},    // the keypad's decimal key on a Romanian layout
        {"31.02.2025", "31.02.2025"},    // typed as is; the reader refuses it on leaving
        {"01.11.20251", "01.11.2025"},   // an eleventh character is refused
        {"01.11.2025.", "01.11.2025"},   // so is a third dot
        {"0a1b.", "01."},                // letters are refused
        {".", ""},
        {"1..2", "01.2"},                // a second dot after a typed one is taken as given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(typeAll(QString::fromLatin1(c.keys)).toStdString(), std::string(c.shown));
    }
}

TEST(TypeIntoDate, InsideAWholeDate) {
    const QString whole = QStringLiteral("17.11.2025");
    // From the start, digits go over the day, past the dot over the month.
    EXPECT_EQ(typeAll(QStringLiteral("0111"), whole, 0), QStringLiteral("01.11.2025"));
    EXPECT_EQ(typeAll(QStringLiteral("2"), whole, 2), QStringLiteral("17.21.2025"));
    // A dot inside the text moves to the next part.
    EXPECT_EQ(typeAll(QStringLiteral(".12"), whole, 0), QStringLiteral("17.12.2025"));
    // A short part takes a digit in before it is overwritten.
    EXPECT_EQ(typeAll(QStringLiteral("0"), QStringLiteral("1.11.2025"), 0),
              QStringLiteral("01.11.2025"));

    // The selected month replaced by what is typed.
    const auto month = typeIntoDate(whole, 5, 3, 2, u'0');
    ASSERT_TRUE(month.has_value());
    EXPECT_EQ(month->text, QStringLiteral("17.0.2025"));
    EXPECT_EQ(month->cursor, 4);
    const auto second = typeIntoDate(month->text, month->cursor, -1, 0, u'3');
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->text, QStringLiteral("17.03.2025"));
}
