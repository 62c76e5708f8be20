/*
 * Reads typed dates and edits a date field one key at a time. readDate accepts only the dotted or
 * eight-digit shapes and then checks the day against the calendar. typeIntoDate works on a copy of
 * the field's text and cursor. It accepts an inserted digit or an ending dot only when typingShape
 * still matches the result, and returns nullopt for a refused key.
 */
#include "platform/text/dates.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolvan::text {
namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isSeparator(QChar c) { return c == u'.' || c == u','; }

// What a date field may hold while it is being typed: digits alone, or a day, a dot, a
// month, a dot and a year of up to four digits.
bool typingShape(const QString& text) {
    // The first branch admits the empty field and up to eight bare digits. The second branch
    // admits the dotted form partway, such as "12.", "12.3" or "12.03.20".
    static const QRegularExpression shape(
        QStringLiteral("^([0-9]{0,8}|[0-9]{1,2}\\.([0-9]{1,2}(\\.[0-9]{0,4})?)?)$"));
    return shape.match(text).hasMatch();
}

}  // namespace

std::optional<QDate> readDate(const QString& text) {
    static const QRegularExpression dotted(
        QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})$"));
    static const QRegularExpression digits(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = dotted.match(t);
    if (!m.hasMatch())
        m = digits.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    // Both patterns keep the day, month and year in groups 1, 2 and 3, so one path reads either
    // shape: "01112025" gives day 1, month 11, year 2025.
    const int year = m.captured(3).toInt();
    if (year < 1900 || year > 2999)
        return std::nullopt;
    // An impossible day or month (31.02, month 13) makes the QDate invalid. It is refused, not
    // rolled over to the next valid date.
    const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<DateTyping> typeIntoDate(const QString& text, int cursor, int selectionStart,
                                       int selectionLength, QChar typed) {
    QString s = text;
    int pos = std::clamp(cursor, 0, int(s.size()));
    // A selection is removed first and the cursor moves to where it began, so the typed character
    // replaces the selected text.
    if (selectionLength > 0 && selectionStart >= 0 && selectionStart < s.size()) {
        s.remove(selectionStart, selectionLength);
        pos = std::min(selectionStart, int(s.size()));
    }
    const bool atEnd = pos == s.size();

    if (isSeparator(typed)) {
        if (!atEnd) {
            // A dot typed inside the text leaves the text unchanged and only moves the cursor past
            // the next dot; with no dot ahead it is refused.
            const int dot = int(s.indexOf(u'.', pos));
            if (dot < 0)
                return std::nullopt;
            return DateTyping{s, dot + 1};
        }
        if (s.endsWith(u'.'))
            return DateTyping{s, pos};  // the dot that came by itself
        const int partStart = int(s.lastIndexOf(u'.')) + 1;
        // A one-digit part is padded before its dot: "1" becomes "01." and "01.3" becomes
        // "01.03.".
        if (s.size() - partStart == 1)
            s.insert(partStart, u'0');
        s += u'.';
        if (!typingShape(s))
            return std::nullopt;
        return DateTyping{s, int(s.size())};
    }

    if (!isAsciiDigit(typed))
        return std::nullopt;
    QString inserted = s;
    inserted.insert(pos, typed);
    if (typingShape(inserted)) {
        s = inserted;
        ++pos;
    } else {
        // The part is full: the digit goes over the one at the cursor.
        int at = pos;
        // When the inserted digit would break the shape, it overwrites the digit at the cursor. A
        // cursor just before a dot steps over it first, so typing 3 at position 2 of "12.05.2025"
        // gives "12.35.2025" with the cursor at 4.
        if (at < s.size() && s[at] == u'.')
            ++at;
        if (at >= s.size() || !isAsciiDigit(s[at]))
            return std::nullopt;
        s[at] = typed;
        pos = at + 1;
    }
    static const QRegularExpression dayOrMonthDone(
        QStringLiteral("^([0-9]{2}|[0-9]{1,2}\\.[0-9]{2})$"));
    // The automatic dot is added only when typing at the end, after a complete two-digit day or
    // month such as "12" or "1.05".
    if (pos == s.size() && dayOrMonthDone.match(s).hasMatch()) {
        s += u'.';
        ++pos;
    }
    return DateTyping{s, pos};
}

}  // namespace tolvan::text
