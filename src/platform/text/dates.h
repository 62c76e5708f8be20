#pragma once
// Dates as a clerk types them: "dd.mm.yyyy" with the dots, or the eight digits alone. One
// reader for every date field, dialog and command-line key, so a typed date is exactly that
// date or is refused; it is never turned into a neighbouring one.
//
//   readDate("01.11.2025") == readDate("01112025") == QDate(2025, 11, 1)
//   readDate("31.02.2025") == std::nullopt       (no such day)

#include <QChar>
#include <QDate>
#include <QString>

#include <optional>

namespace tolvan::text {

// "dd.mm.yyyy" (a day or month of one digit is read too: "1.2.2025"), or "ddmmyyyy";
// blanks around it allowed. Years 1900 to 2999 (a two-digit or mistyped year is refused,
// not guessed). nullopt for anything else and for a day the calendar does not have.
std::optional<QDate> readDate(const QString& text);

// The text and cursor of a date field after one more character.
struct DateTyping {
    QString text;
    int cursor = 0;
};

// One character typed into a date field holding `text`, the cursor at `cursor` and
// `selectionLength` characters selected from `selectionStart` (0: none). Digits go in at
// the cursor, or over the digit there when the part (day, month, year) is full; at the end
// a dot follows the second digit of the day and of the month by itself. A dot (or the
// keypad's ",") ends the day or month typed so far ("1." gives "01."), is taken as typed
// right after an automatic one, and inside the text moves past the next dot. nullopt when
// the character is refused (a letter, an eleventh character, a third dot).
std::optional<DateTyping> typeIntoDate(const QString& text, int cursor, int selectionStart,
                                       int selectionLength, QChar typed);

}  // namespace tolvan::text
