#pragma once
// Small shared operations used by many windows: numbers in Romanian words, checks of
// identification numbers, text cleaning before SQL. The file helpers are in files.h,
// included here so one include gives every shared helper.

#include "startup/core/files.h"

#include <QString>

namespace tolvan {

// "1234.5" -> "unamiidouasutetreizecisipatru lei si cincizeci bani". "," (grouping) is
// ignored; the bani are the first two decimals, not rounded.
QString AmountInWords(const QString& amount);

// Whole part of a number in words. form 1: masculine endings ("unu", "doi"); form 3: "unu"
// only; any other form: feminine ("una", "doua").
QString NumberToWords(const QString& number, int form);

bool IsValidCif(const QString& text);
bool IsValidCnp(const QString& text);
bool IsValidPhone(const QString& text);
bool IsValidEmail(const QString& text);

// Integer part (towards zero) of x + 0.5.
double RoundWhole(double x);

// Text typed or scripted into one line of a table: tabs and line breaks become spaces, the
// other control characters (U+0000..U+001F, U+007F) are removed; then trimmed, runs of spaces
// reduced to one, double quotes removed.
QString CleanText(const QString& text);
// The same for a memo of several lines (a contract's "Observatii" and "Notificari"): line
// breaks and tabs are kept, the other control characters removed.
QString CleanMemoText(const QString& text);

// "(a)(b)" -> "(a) AND (b)".
QString JoinConditions(const QString& filter);

// Every occurrence of searched replaced, left to right, each once (a replacement that
// contains the searched text is not searched again). Empty searched: text unchanged.
QString ReplaceAll(const QString& text, const QString& searched, const QString& replacement);

// Host name (at most 15 characters) + " - " + user name, or "Unknown" for a missing user.
QString OperatorName();

}  // namespace tolvan
