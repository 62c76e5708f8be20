#pragma once
// The program's own number formats: "." as decimal separator, no grouping,
// never the system locale; and the one reader of numbers a person types.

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

// A number as a person types it (an entry field, a command-line value, a setting): "," and
// "." are both the decimal separator, so "12,50" and "12.50" are 12.5. With both kinds in
// the text the last one is the decimal separator and the other kind marks thousands, in
// groups of three ("1.234,50" and "1,234.50" are 1234.5; "1.23,4" is refused); one kind
// written more than once marks thousands ("1.234.567"). Blanks around and a leading sign
// are allowed; exponents, blanks inside and anything else are not.
// Returns the program's own form of it ("1234.50", "-0.5", "5" for "5,"), or nullopt.
std::optional<QString> plainNumber(const QString& typed);
// plainNumber read as a value.
std::optional<double> readNumber(const QString& typed);

// A number as far as it has been typed, key by key, into a field that keeps `decimals`
// decimals (at least one). Read as plainNumber reads it, except that
// - a mark written once before three digits, in a field that keeps fewer decimals, marks
//   thousands ("1.234" is 1234 in a field of sums of lei, 1.234 in one of areas);
// - a group of thousands still short of digits ("12.345.6", "12.345.") is not wrong yet,
//   only unfinished;
// - a leading "-" alone is an unfinished number.
// nullopt when no more keys can make it a number ("1.23,", "1.2345" in a field of sums).
struct TypedNumber {
    // The program's form: "." decimal, no marks; a decimal separator typed last stays
    // ("1.234," is "1234."). In an unfinished number the missing digits count as zeros.
    QString plain;
    bool finished = true;
};
std::optional<TypedNumber> readTypedNumber(const QString& typed, int decimals);

}  // namespace tolvan::text
