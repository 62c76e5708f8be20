#pragma once
// The program's own number formats: "." as decimal separator, no grouping,
// never the system locale.

#include <QString>
#include <optional>

namespace tolvan::text {

// Shortest decimal form with "." and at most maxDecimals decimals:
// 60 -> "60", 5.5 -> "5.5", 1.0151 -> "1.0151", -0.0 -> "0".
QString formatShortest(double value, int maxDecimals = 10);

// Fixed decimals with ".": formatFixed(2.5, 2) -> "2.50".
QString formatFixed(double value, int decimals);

// A whole text read as a number with "." decimals (leading/trailing blanks allowed);
// nullopt when it is not a number. There is no grouping mark: "1,234" and "0,004" are
// not numbers.
std::optional<double> parseNumber(const QString& text);

}  // namespace tolvan::text
