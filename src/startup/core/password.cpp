#include "startup/core/password.h"

#include "platform/text/cp1250.h"

#include <QByteArray>

namespace tolvan {

namespace {

// 32-bit linear congruential generator; random(n) takes the upper 32 bits of g * n so the
// result is spread over 0 .. n - 1.
class Scrambler {
public:
    explicit Scrambler(std::uint32_t seed) : m_g(seed) {}

    int random(int n) {
        m_g = m_g * kCodeazaMultiplier + 1u;
        if (n <= 0)
            return 0;
        return int((std::uint64_t(m_g) * std::uint32_t(n)) >> 32);
    }

private:
    std::uint32_t m_g;
};

}  // namespace

QString CodeazaStr(const QString& password) {
    // Works on the 8-bit codes the stored text has always been made of.
    QByteArray s = text::toCp1250(password);
    std::uint32_t sum = 0;
    for (const char c : s) sum += std::uint8_t(c);
    Scrambler g(sum);

    const int inserts = g.random(30) + 6;
    for (int n = 0; n < inserts; ++n) {
        const int at = g.random(int(s.size()));
        const char c = char(g.random(150) + 32);
        s.insert(at, c);
    }

    const int swaps = g.random(50) + 50;
    s.prepend(' ');
    for (int n = 0; n < swaps; ++n) {
        const int i = g.random(int(s.size()) - 2) + 1;
        const int j = g.random(int(s.size()) - 2) + 1;
        s[0] = s[i];
        s[i] = s[j];
        s[j] = s[0];
    }
    return text::fromCp1250(s);
}

}  // namespace tolvan
