#include "platform/text/numbers.h"

#include <QLocale>
#include <cmath>

namespace tolvan::text {

QString formatShortest(double value, int maxDecimals) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString s = QLocale::c().toString(value, 'f', maxDecimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString formatFixed(double value, int decimals) {
    QString s = QLocale::c().toString(value, 'f', decimals);
    // "-0.00" is not a value a clerk wants to read.
    bool allZero = true;
    for (QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    if (allZero && s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    return s;
}

namespace {

// Digits with an optional "." part and exponent: QLocale::c() alone would also take ","
// as a grouping mark anywhere ("0,004" is 4 to it), so the shape is checked first.
bool plainNumberShape(const QString& t) {
    qsizetype i = 0;
    const qsizetype n = t.size();
    const auto digitsFrom = [&](qsizetype& at) {
        const qsizetype start = at;
        while (at < n && t[at] >= u'0' && t[at] <= u'9') ++at;
        return at - start;
    };
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype digits = digitsFrom(i);
    if (i < n && t[i] == u'.') {
        ++i;
        digits += digitsFrom(i);
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        if (digitsFrom(i) == 0)
            return false;
    }
    return i == n;
}

}  // namespace

std::optional<double> parseNumber(const QString& text) {
    const QString t = text.trimmed();
    if (!plainNumberShape(t))
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace tolvan::text
