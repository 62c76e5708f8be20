/*
 * Formats numbers for display and reads numbers that people type, always through the C locale.
 * plainNumber turns a typed value that uses "." or "," as a decimal or thousands mark into a plain
 * signed "1234.5" form. parseNumber accepts only that plain shape, and readNumber chains the two.
 * readTypedNumber checks a value still being typed: the field's number of decimals decides what a
 * lone mark means, and a partly typed thousands group is reported as unfinished.
 */
#include "platform/text/numbers.h"

#include <QLocale>
#include <cmath>

namespace tolvan::text {

QString formatShortest(double value, int maxDecimals) {
    // NaN and the infinities are shown as "0".
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString s = QLocale::c().toString(value, 'f', maxDecimals);
    // Trailing zeros are trimmed only after a point; without this check, "100" formatted with 0
    // decimals would lose its zeros.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A small negative value rounds to "-0", for example -0.0001 with 2 decimals gives "-0.00" and
    // then "-0"; it is shown as "0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString formatFixed(double value, int decimals) {
    QString s = QLocale::c().toString(value, 'f', decimals);
    // "-0.00" is not a value a clerk wants to read.
    bool allZero = true;
    // The sign is dropped only when every digit is 0: -0.004 with 2 decimals gives "0.00", while
    // -0.01 stays "-0.01".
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
    // Digits on both sides of the point are counted together, so ".5" and "5." pass but a lone "."
    // does not.
    qsizetype digits = digitsFrom(i);
    if (i < n && t[i] == u'.') {
        ++i;
        digits += digitsFrom(i);
    }
    if (digits == 0)
        return false;
    // An exponent needs at least one digit, so "1e" and "1e+" are refused.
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
    // A value that passes the shape check but is out of range, such as "1e999", is refused instead
    // of becoming infinity.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

namespace {

bool allDigits(QStringView s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "1.234.567" with `mark` "." -> "1234567"; nullopt unless the first group has one to three
// digits and every other group exactly three.
std::optional<QString> ungrouped(QStringView integer, QChar mark) {
    QString digits;
    qsizetype start = 0;
    for (int group = 0;; ++group) {
        const qsizetype end = integer.indexOf(mark, start);
        const QStringView part = integer.mid(start, end < 0 ? -1 : end - start);
        // For example, "12.345.678" splits into "12", "345" and "678" and gives "12345678", while
        // "1.23.456" is refused at "23".
        const bool sized = group == 0 ? part.size() >= 1 && part.size() <= 3 : part.size() == 3;
        if (!sized || !allDigits(part))
            return std::nullopt;
        digits += part;
        if (end < 0)
            return digits;
        start = end + 1;
    }
}

}  // namespace

std::optional<QString> plainNumber(const QString& typed) {
    QStringView t = QStringView(typed).trimmed();
    QString sign;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        if (t.front() == u'-')
            sign = QStringLiteral("-");
        t = t.mid(1);
    }
    const qsizetype dots = t.count(u'.');
    const qsizetype commas = t.count(u',');
    // The position of the last mark of either kind; it splits the integer part from the fraction
    // when a decimal mark is chosen.
    const qsizetype last = qMax(t.lastIndexOf(u'.'), t.lastIndexOf(u','));
    QStringView integer = t;
    QStringView fraction;
    QChar mark;  // the thousands mark, when there is one
    // When both marks appear, the last one is the decimal mark and must occur once, and the other
    // is the thousands mark: "1.234,5" gives "1234.5".
    if (dots > 0 && commas > 0) {
        const QChar decimal = t.at(last);
        if ((decimal == u'.' ? dots : commas) != 1)
            return std::nullopt;
        mark = decimal == u'.' ? u',' : u'.';
        integer = t.left(last);
        fraction = t.mid(last + 1);
    } else if (dots + commas == 1) {
        integer = t.left(last);
        fraction = t.mid(last + 1);
    } else if (dots + commas > 1) {
        mark = dots > 0 ? u'.' : u',';
    }
    QString digits = integer.toString();
    if (!mark.isNull() && integer.contains(mark)) {
        const auto plain = ungrouped(integer, mark);
        if (!plain)
            return std::nullopt;
        digits = *plain;
    }
    // An empty integer part is allowed only with a fraction: ",5" gives "0.5", while "" or "-"
    // alone is refused.
    if (!allDigits(digits) || !allDigits(fraction) || digits.size() + fraction.size() == 0)
        return std::nullopt;
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    return sign + digits + (fraction.isEmpty() ? QString() : u'.' + fraction.toString());
}

std::optional<double> readNumber(const QString& typed) {
    const auto plain = plainNumber(typed);
    return plain ? parseNumber(*plain) : std::nullopt;
}

std::optional<TypedNumber> readTypedNumber(const QString& typed, int decimals) {
    QStringView t(typed);
    QString sign;
    if (t.startsWith(u'-')) {
        sign = QStringLiteral("-");
        t = t.mid(1);
    }
    // An empty field yields true in the second member, but a lone "-" yields false.
    if (t.isEmpty())
        return TypedNumber{sign, sign.isEmpty()};
    QList<QStringView> parts;  // the digits between the marks
    QString marks;
    qsizetype start = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' || c == u',') {
            parts << t.mid(start, i - start);
            marks += c;
            start = i + 1;
        } else if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    parts << t.mid(start);
    if (marks.isEmpty())
        return TypedNumber{sign + t.toString(), true};

    qsizetype decimal = -1;  // which mark is the decimal separator; -1: all mark thousands
    // With mixed marks, the last one is the decimal mark. A lone mark is the decimal mark when the
    // digits after it fit within `decimals`. Otherwise it can only be a thousands mark, which
    // needs at most three following digits and fewer than 3 decimals. With 2 decimals, "1,5" gives
    // "1.5", "1,234" gives "1234", and "1,2345" is refused.
    if (marks.contains(u'.') && marks.contains(u',')) {
        decimal = marks.size() - 1;
        if (marks.count(marks.back()) != 1)
            return std::nullopt;
    } else if (marks.size() == 1) {
        const qsizetype after = parts[1].size();
        if (after <= decimals)
            decimal = 0;
        else if (after > 3 || decimals >= 3)
            return std::nullopt;
    }
    const qsizetype groups = decimal < 0 ? parts.size() : decimal + 1;
    QString digits = parts[0].toString();
    bool finished = true;
    if (groups > 1) {
        // With thousands groups, the leading group has one to three digits and no leading 0, so
        // "0.123" with 0 decimals is refused.
        if (digits.isEmpty() || digits.size() > 3 || digits.front() == u'0')
            return std::nullopt;
        for (qsizetype g = 1; g < groups; ++g) {
            const QStringView part = parts[g];
            // The last thousands group may still be incomplete: it is padded with zeros and marked
            // unfinished. With 0 decimals, "1.23" gives "1230".
            if (g == groups - 1 && decimal < 0 && part.size() < 3) {
                finished = false;
                digits += part;
                digits += QString(3 - part.size(), u'0');
            } else if (part.size() == 3) {
                digits += part;
            } else {
                return std::nullopt;
            }
        }
    }
    QString plain = sign + digits;
    if (decimal >= 0) {
        const QStringView fraction = parts[decimal + 1];
        // A fraction longer than the field's decimals is refused rather than rounded.
        if (fraction.size() > decimals)
            return std::nullopt;
        plain += u'.' + fraction.toString();
    }
    return TypedNumber{plain, finished};
}

}  // namespace tolvan::text
