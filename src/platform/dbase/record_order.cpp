#include "platform/dbase/record_order.h"

#include "platform/dbase/key_index.h"
#include "platform/text/cp1250.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace tolvan::dbase {
namespace {

// Unicode code point of each Windows-1250 byte: comparing code points orders texts as
// comparing their UTF-8 bytes does (SQLite's BINARY collation).
const std::array<char32_t, 256>& codePoints() {
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString s = text::fromCp1250(&c, 1);
            t[size_t(b)] = s.isEmpty() ? char32_t(b) : char32_t(s.at(0).unicode());
        }
        return t;
    }();
    return table;
}

int compareText(std::string_view a, std::string_view b) {
    const auto& cp = codePoints();
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const char32_t x = cp[quint8(a[i])], y = cp[quint8(b[i])];
        return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// One term's value for one record. Numbers and dates: `null` or `number`; texts: the bytes
// at `text` in the key texts (records may be read into one reused buffer, so they are copied).
struct Key {
    bool null = false;
    double number = 0;
    quint32 text = 0;
    quint32 size = 0;
};

Key keyOf(const Field& f, const char* record, std::string& texts) {
    const char* v = record + f.offset;
    Key k;
    if (f.type == 'C') {
        const std::string_view t = trimmedField(v, f.width);
        k.text = quint32(texts.size());
        k.size = quint32(t.size());
        texts.append(t);
        return k;
    }
    if (f.type == 'D') {
        // Blank, zeros or not a date: NULL here (reading the value reports a bad one).
        int day = 0;
        for (int i = 0; i < 8; ++i) {
            if (v[i] < '0' || v[i] > '9') {
                day = 0;
                break;
            }
            day = day * 10 + (v[i] - '0');
        }
        k.null = day == 0;
        k.number = day;
        return k;
    }
    bool ok = true;
    const auto d = parseNumberBytes(v, f.width, &ok);
    k.null = !ok || !d;
    k.number = d ? (*d == 0 ? 0.0 : *d) : 0;
    return k;
}

int compareKeys(const Key& a, const Key& b, char type, const std::string& texts) {
    if (type == 'C')
        return compareText({texts.data() + a.text, a.size}, {texts.data() + b.text, b.size});
    if (a.null || b.null)
        return a.null == b.null ? 0 : a.null ? -1 : 1;
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

}  // namespace

bool canOrderBy(const Field& f) {
    return f.type == 'C' || f.type == 'D' || f.type == 'N' || f.type == 'F';
}

std::optional<std::vector<quint32>> orderRecords(
    const std::vector<OrderTerm>& terms, quint32 count,
    const std::function<const char*(quint32)>& recordAt) {
    // keys[k * terms + t]: term t of the k-th live record.
    const size_t n = terms.size();
    std::vector<Key> keys;
    std::vector<quint32> recordNumber;
    std::string texts;
    for (quint32 i = 0; i < count; ++i) {
        const char* r = recordAt(i);
        if (!r)
            return std::nullopt;
        if (r[0] == '*')
            continue;
        recordNumber.push_back(i);
        for (const OrderTerm& term : terms)
            keys.push_back(keyOf(*term.field, r, texts));
    }
    std::vector<quint32> order(recordNumber.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = quint32(k);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        for (size_t t = 0; t < n; ++t) {
            const int c = compareKeys(keys[a * n + t], keys[b * n + t], terms[t].field->type, texts);
            if (c != 0)
                return terms[t].descending ? c > 0 : c < 0;
        }
        return false;
    });
    for (quint32& k : order)
        k = recordNumber[k];
    return order;
}

}  // namespace tolvan::dbase
