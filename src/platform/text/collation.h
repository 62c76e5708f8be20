#pragma once
// The order and the search of texts a person reads: every sorted list, every report and the
// SQL collation RO. ICU's Romanian rules (A < Ă < Â, I < Î, S < Ş, T < Ţ; the comma-below and
// cedilla forms of Ş and Ţ equal), with runs of digits compared by their value, so numbers
// kept as text come out as numbers ("108" < "1068" < "1086", "9" < "10").

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <string_view>
#include <vector>

namespace tolvan::text {

// Negative, zero or positive as `a` comes before, with or after `b`.
int compareRo(QStringView a, QStringView b);
// The same over UTF-8 texts (SQLite's), without converting them.
int compareRoUtf8(std::string_view a, std::string_view b);

// A key whose byte order is the Romanian order of `s`: computed once per value, compared as
// bytes many times.
QByteArray roSortKey(QStringView s);

// The positions 0..n-1 of `texts` in their Romanian order, equal texts by position: an ICU
// sort key per text, computed once, then keys compared as bytes (a sort of n texts calls ICU
// n times, not n log n times).
std::vector<qsizetype> roOrder(const QStringList& texts);

// The same for `n` items whose texts `textOf(i)` gives (as QString).
template <typename TextOf>
std::vector<qsizetype> roOrder(qsizetype n, TextOf textOf) {
    QStringList texts;
    texts.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        texts.append(textOf(i));
    return roOrder(texts);
}

// `list` in Romanian order; equal texts keep their order.
void sortRo(QStringList& list);

// Text as a search sees it: upper case, without diacritics ("Şerban" -> "SERBAN").
QString foldForSearch(QStringView s);
// Whether `value`, folded as foldForSearch does, begins with `folded` (a foldForSearch
// result). Folds on the fly: no copy of `value`.
bool foldedStartsWith(QStringView value, QStringView folded);

}  // namespace tolvan::text
