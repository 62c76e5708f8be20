#pragma once
// What every filled workbook gets before it is saved, so that it reads on paper whatever the
// run put into it: amounts with thousands separators, columns wide enough for the largest
// number of the run (totals included), pages numbered on over the whole workbook, and a
// sheet fitted to the page width only as far as its text stays at least 8 points.

#include "platform/xls/workbook.h"

#include <QString>

#include <optional>

namespace tolvan {

// "0.00" -> "#,##0.00", "0.0000" -> "#,##0.0000"; any other code (whole numbers, dates,
// text, codes already grouped) is answered unchanged.
QString GroupedNumberFormat(const QString& code);

// The characters a number takes when shown through `code` ("#,##0.00": 1234.5 -> 8).
int ShownLength(double value, const QString& code);

// The value a formula cell computes from the cells as they are now (the cached values of a
// filled template are those of the empty template). Handles what the report templates use:
// + - * / ^ & and comparisons, SUM, N, INT, IF, ROUND, ABS, MIN, MAX; nullopt for anything
// else, for a text result and for an error.
std::optional<double> ComputedNumber(const xls::Workbook& book, int sheet, int row, int column);

// The smallest text a readable page may print, in points.
inline constexpr double kMinimumPrintedPoints = 8.0;

void MakeReadable(xls::Workbook& book);

}  // namespace tolvan
