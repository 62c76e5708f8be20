#include "startup/core/password.h"

#include "platform/text/cp1250.h"

#include <QSet>

#include "startup/core/print_qt.h"

#include <gtest/gtest.h>

namespace tolvan {
namespace {

// The scrambler's steps, written out independently from the description: used to check
// the implementation against hand-followed rules on a few passwords.
QByteArray referenceScramble(const QByteArray& password) {
    std::uint32_t g = 0;
    for (unsigned char c : password) g += c;
    auto random = [&g](std::uint32_t n) -> std::uint32_t {
        g = g * 134775813u + 1u;
        return std::uint32_t((std::uint64_t(g) * n) >> 32);
    };
    std::string s(password.constData(), size_t(password.size()));
    const std::uint32_t k = random(30) + 6;
    for (std::uint32_t n = 0; n < k; ++n) {
        const std::uint32_t a = random(std::uint32_t(s.size()));
        const char c = char(random(150) + 32);
        s.insert(s.begin() + a, c);
    }
    const std::uint32_t m = random(50);
    s = " " + s;
    for (std::uint32_t n = 0; n < m + 50; ++n) {
        const std::uint32_t i = random(std::uint32_t(s.size() - 2)) + 1;
        const std::uint32_t j = random(std::uint32_t(s.size() - 2)) + 1;
        s[0] = s[i];
        s[i] = s[j];
        s[j] = s[0];
    }
    return QByteArray(s.data(), qsizetype(s.size()));
}

TEST(CodeazaStr, FollowsTheScramblingSteps) {
    for (const char* password : {"A", "PAROLA", "admin2024", "Ştefan"}) {
        SCOPED_TRACE(password);
        const QByteArray bytes = text::toCp1250(QString::fromUtf8(password));
        EXPECT_EQ(text::toCp1250(CodeazaStr(QString::fromUtf8(password))),
                  referenceScramble(bytes));
    }
}

TEST(CodeazaStr, SamePasswordSameTextAndPermutationsDiffer) {
    EXPECT_EQ(CodeazaStr("PAROLA"), CodeazaStr("PAROLA"));
    // Same character codes, so the same seed: the order must still matter.
    const QStringList permutations = {"PAROLA", "AROLAP", "LOPARA", "ALORAP", "PARLOA"};
    QSet<QString> texts;
    for (const QString& p : permutations) texts.insert(CodeazaStr(p));
    EXPECT_EQ(texts.size(), permutations.size());
    EXPECT_NE(CodeazaStr("parola"), CodeazaStr("PAROLA"));
}

TEST(CodeazaStr, LengthAndCharacterBounds) {
    // One leading space plus 6 to 35 inserted characters of codes 32 to 181.
    for (const QString& p :
         {QString("x"), QString("PAROLA"), QString(40, 'Z'), QString(200, 'q')}) {
        SCOPED_TRACE(p.toStdString());
        const QByteArray stored = text::toCp1250(CodeazaStr(p));
        EXPECT_GE(stored.size(), p.size() + 1 + 6);
        EXPECT_LE(stored.size(), p.size() + 1 + 35);
        int extra = 0;
        for (unsigned char c : stored) extra += (c < 32 || c > 181) ? 1 : 0;
        EXPECT_EQ(extra, 0);
    }
}

TEST(CodeazaStr, LongPasswordWorksAndKeepsItsCharacters) {
    QString p;
    for (int i = 0; i < 200; ++i) p += QChar(u'A' + i % 26);
    const QString stored = CodeazaStr(p);
    EXPECT_EQ(stored, CodeazaStr(p));
    // Every character of the password is still there: the scrambler only inserts and swaps.
    QByteArray original = text::toCp1250(p);
    QByteArray scrambled = text::toCp1250(stored);
    for (char c : original) {
        const qsizetype at = scrambled.indexOf(c);
        ASSERT_GE(at, 0);
        scrambled.remove(at, 1);
    }
    EXPECT_NE(CodeazaStr(p.left(199) + QChar(u'B')), stored);
}

}  // namespace
}  // namespace tolvan
