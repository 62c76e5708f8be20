// The Romanian order of texts a person reads, its sort keys, and the search that ignores
// diacritics and case.

#include "platform/text/collation.h"

#include <gtest/gtest.h>

using namespace tolvan::text;

namespace {

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

TEST(Collation, RomanianOrderOfPairs) {
    const struct {
        const char* a;
        const char* b;
        int order;  // -1: a first, 0: equal, 1: b first
    } cases[] = {
        // The alphabet's own letters, between their neighbours.
        {"A", "Ă", -1},
        {"Ă", "Â", -1},
        {"Â", "B", -1},
        {"AZ", "ĂA", -1},  // Ă is a letter of its own, not an A with an accent
        {"ĂZ", "ÂA", -1},
        {"I", "Î", -1},
        {"IZ", "ÎA", -1},
        {"Î", "J", -1},
        {"SZABO", "ŞERBAN", -1},
        {"ŞERBAN", "TUDOR", -1},
        {"TUDOR", "ŢICU", -1},
        {"ŢICU", "ZAHARIA", -1},
        {"ŞTEFAN", "SZ", 1},
        // Comma-below and cedilla forms are one letter.
        {"ŞERBAN", "ȘERBAN", 0},
        {"ŢICU", "ȚICU", 0},
        {"şerban", "șerban", 0},
        {"ţicu", "țicu", 0},
        {"ȘERBAN", "SZABO", 1},
        {"ȚICU", "TUDOR", 1},
        // Case only breaks ties; it never separates a name from its neighbours.
        {"ion", "ION", -1},
        {"ionescu", "IONESCU B", -1},
        {"popovici", "POPA", 1},
        // Digits by value: numbers kept as text.
        {"108", "1068", -1},
        {"1068", "1086", -1},
        {"9", "10", -1},
        {"12/A", "102/A", -1},
        {"T 2", "T 10", -1},
        // Blank before everything.
        {"", "A", -1},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        SCOPED_TRACE(QStringLiteral("%1 | %2").arg(a, b).toStdString());
        EXPECT_EQ(sign(compareRo(a, b)), c.order);
        EXPECT_EQ(sign(compareRo(b, a)), -c.order);
        EXPECT_EQ(sign(compareRoUtf8(c.a, c.b)), c.order);
        // The key's byte order is the same order.
        const QByteArray ka = roSortKey(a), kb = roSortKey(b);
        EXPECT_EQ(ka < kb ? -1 : kb < ka ? 1 : 0, c.order);
    }
}

TEST(Collation, SortsAListAsTheAlphabetDoes) {
    QStringList names = QStringList{"ZAHARIA", "ŢICU", "ȘTEFAN", "TUDOR", "ŞERBAN", "SZABO",
                                    "ÎNCU", "IONESCU", "ÂRDELEAN", "ĂLINEI", "ALBU", "1068",
                                    "108", "1086"};
    sortRo(names);
    EXPECT_EQ(names, (QStringList{"108", "1068", "1086", "ALBU", "ĂLINEI", "ÂRDELEAN", "IONESCU",
                                  "ÎNCU", "SZABO", "ŞERBAN", "ȘTEFAN", "TUDOR", "ŢICU",
                                  "ZAHARIA"}));
    // Equal texts keep their places.
    QStringList same = {"ŞERBAN", "ȘERBAN", "ŞERBAN"};
    sortRo(same);
    EXPECT_EQ(same, (QStringList{"ŞERBAN", "ȘERBAN", "ŞERBAN"}));
    const std::vector<qsizetype> order =
        roOrder(3, [](qsizetype i) { return QString(i == 0 ? "ŢICU" : i == 1 ? "TUDOR" : "ȚICU"); });
    EXPECT_EQ(order, (std::vector<qsizetype>{1, 0, 2}));
}

TEST(Collation, SearchIgnoresDiacriticsAndCase) {
    const struct {
        const char* value;
        const char* typed;
        bool found;
    } cases[] = {
        {"ŞERBAN ION", "SERBAN", true},
        {"ȘERBAN ION", "serban", true},
        {"ŞERBAN ION", "Șerban i", true},
        {"serban ion", "ŞERBAN", true},
        {"ŢICU MĂRĂŞEŞTI", "ticu marasesti", true},
        {"ÎNCU ÂNCA", "inc", true},
        {"ÎNCU", "Î", true},
        {"POPESCU", "", true},  // nothing typed is no condition
        {"POPESCU", "OPESCU", false},  // a beginning, not anywhere
        {"ŞERBAN", "SERBANU", false},  // longer than the value
        {"SERBAN", "ŞERBĂN", true},
        {"O'BRIEN \\ %", "o'brien \\ %", true},
        {"ION", "I_N", false},  // no wildcards
        // A value stored decomposed (base letter and combining mark) folds the same.
        {"S\u0327ERBAN", "SERB", true},
    };
    for (const auto& c : cases) {
        const QString value = QString::fromUtf8(c.value), typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(QStringLiteral("%1 | %2").arg(value, typed).toStdString());
        EXPECT_EQ(foldedStartsWith(value, foldForSearch(typed)), c.found);
    }
    EXPECT_EQ(foldForSearch(u"Şerban Ţicu-Ăâî"), QStringLiteral("SERBAN TICU-AAI"));
}
