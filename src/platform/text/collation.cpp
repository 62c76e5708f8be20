#include "platform/text/collation.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>

namespace tolvan::text {
namespace {

static_assert(sizeof(UChar) == sizeof(char16_t));

const UChar* uchars(QStringView s) { return reinterpret_cast<const UChar*>(s.utf16()); }

UCollator* openRomanian() {
    UErrorCode e = U_ZERO_ERROR;
    UCollator* c = ucol_open("ro", &e);
    if (U_FAILURE(e))
        return nullptr;
    // Romanian data of some ICU versions keep the comma-below letters apart from the cedilla
    // ones; the tables hold only the cedilla forms, what is typed has either.
    const UChar cedilla[] = {0x015E}, comma[] = {0x0218};
    if (ucol_strcoll(c, cedilla, 1, comma, 1) != UCOL_EQUAL) {
        int32_t length = 0;
        const UChar* rules = ucol_getRules(c, &length);
        const QString tailored = QString::fromUtf16(reinterpret_cast<const char16_t*>(rules), length) +
                                 QStringLiteral("&\u015F=\u0219&\u015E=\u0218&\u0163=\u021B&\u0162=\u021A");
        UErrorCode te = U_ZERO_ERROR;
        UCollator* t = ucol_openRules(uchars(tailored), int32_t(tailored.size()), UCOL_DEFAULT,
                                      UCOL_DEFAULT_STRENGTH, nullptr, &te);
        if (U_SUCCESS(te)) {
            ucol_close(c);
            c = t;
        }
    }
    ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &e);
    return c;
}

// Opened once; ICU collators may be used from several threads for comparing and keys.
const UCollator* romanian() {
    static const UCollator* c = openRomanian();
    return c;
}

// Each character of the Latin blocks as a search sees it: upper case, its diacritics
// dropped (0: a combining mark, skipped).
const std::array<char16_t, 0x250>& latinFold() {
    static const std::array<char16_t, 0x250> table = [] {
        std::array<char16_t, 0x250> t{};
        for (char16_t u = 0; u < t.size(); ++u) {
            const QChar ch(u);
            if (ch.category() == QChar::Mark_NonSpacing) {
                t[u] = 0;
                continue;
            }
            const QString base = QString(ch).normalized(QString::NormalizationForm_D);
            t[u] = base.isEmpty() ? u : base.at(0).toUpper().unicode();
        }
        return t;
    }();
    return table;
}

// The folded form of `ch`, or 0 when a search skips it.
char16_t fold(QChar ch) {
    const char16_t u = ch.unicode();
    if (u < 0x250)
        return latinFold()[u];
    if (ch.category() == QChar::Mark_NonSpacing)
        return 0;
    return ch.toUpper().unicode();
}

// Appends the sort key of `s` to `bytes` (its UTF-8 bytes when ICU could not be opened).
void appendSortKey(std::string& bytes, QStringView s) {
    const size_t at = bytes.size();
    const UCollator* c = romanian();
    if (!c) {
        const QByteArray u = s.toUtf8();
        bytes.append(u.constData(), size_t(u.size()));
        return;
    }
    size_t room = size_t(s.size()) * 3 + 16;
    for (;;) {
        bytes.resize(at + room);
        const int32_t n = ucol_getSortKey(c, uchars(s), int32_t(s.size()),
                                          reinterpret_cast<uint8_t*>(bytes.data() + at),
                                          int32_t(room));
        if (size_t(n) <= room) {
            bytes.resize(at + size_t(n));
            return;
        }
        room = size_t(n);  // too small: n is the length needed
    }
}

}  // namespace

int compareRo(QStringView a, QStringView b) {
    if (const UCollator* c = romanian())
        return int(ucol_strcoll(c, uchars(a), int32_t(a.size()), uchars(b), int32_t(b.size())));
    return a.compare(b);
}

int compareRoUtf8(std::string_view a, std::string_view b) {
    if (const UCollator* c = romanian()) {
        UErrorCode e = U_ZERO_ERROR;
        const UCollationResult r =
            ucol_strcollUTF8(c, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &e);
        if (U_SUCCESS(e))
            return int(r);
    }
    return a.compare(b);
}

QByteArray roSortKey(QStringView s) {
    std::string key;
    appendSortKey(key, s);
    return QByteArray(key.data(), qsizetype(key.size()));
}

std::vector<qsizetype> roOrder(const QStringList& texts) {
    // Every key in one buffer: a key per text, computed once, then compared as bytes.
    std::string bytes;
    std::vector<std::pair<size_t, size_t>> spans;  // offset and length in `bytes`
    bytes.reserve(size_t(texts.size()) * 40);
    spans.reserve(size_t(texts.size()));
    for (const QString& s : texts) {
        const size_t at = bytes.size();
        appendSortKey(bytes, s);
        spans.emplace_back(at, bytes.size() - at);
    }
    std::vector<qsizetype> order(spans.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const auto& x = spans[size_t(a)];
        const auto& y = spans[size_t(b)];
        const int r = std::string_view(bytes.data() + x.first, x.second)
                          .compare(std::string_view(bytes.data() + y.first, y.second));
        return r != 0 ? r < 0 : a < b;
    });
    return order;
}

void sortRo(QStringList& list) {
    const std::vector<qsizetype> order = roOrder(list);
    QStringList sorted;
    sorted.reserve(list.size());
    for (qsizetype i : order)
        sorted.append(std::move(list[i]));
    list = std::move(sorted);
}

QString foldForSearch(QStringView s) {
    // Decomposed first, so a letter typed as base + combining mark folds as the precomposed one.
    const QString d = s.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar ch : d)
        if (const char16_t f = fold(ch))
            out.append(QChar(f));
    return out;
}

bool foldedStartsWith(QStringView value, QStringView folded) {
    qsizetype j = 0;
    for (qsizetype i = 0; i < value.size() && j < folded.size(); ++i) {
        const char16_t f = fold(value[i]);
        if (!f)
            continue;
        if (f != folded[j].unicode())
            return false;
        ++j;
    }
    return j == folded.size();
}

}  // namespace tolvan::text
