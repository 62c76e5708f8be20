/*
 * Checks and reads a 13-digit personal code. The first digit must be one of 1256789 and also sets
 * the century, the second to seventh digits must form a real date, and the last digit must equal a
 * weighted sum of the first twelve modulo 11, with 10 counted as 1.
 */
#include "contracts/core/personal_code.h"

namespace tolvan {
namespace {

bool allDigits(const QString& text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Two characters as a number, or -1 when they are not one.
int twoDigits(const QString& text, int from) {
    const QString part = text.mid(from, 2);
    if (part.size() != 2 || !allDigits(part))
        return -1;
    return part.toInt();
}

int century(QChar first) {
    return first == QLatin1Char('5') || first == QLatin1Char('6') ? 2000 : 1900;
}

}  // namespace

bool IsValidPersonalCode(const QString& code) {
    if (code.size() != 13 || !allDigits(code))
        return false;
    const QChar first = code.at(0);
    if (!QStringLiteral("1256789").contains(first))
        return false;
    if (!QDate::isValid(twoDigits(code, 1) + century(first), twoDigits(code, 3),
                        twoDigits(code, 5)))
        return false;
    static const char kWeights[] = "279146358279";
    int sum = 0;
    // Each digit is multiplied by the kWeights digit at the same position; for example, a sum of
    // 208 leaves 10, which becomes 1, so the last digit must be 1.
    for (int i = 0; i < 12; ++i) sum += code.at(i).digitValue() * (kWeights[i] - '0');
    int r = sum % 11;
    if (r == 10)
        r = 1;
    return code.at(12).digitValue() == r;
}

QDate PersonalCodeBirthDate(const QString& code) {
    if (code.size() <= 6)
        return {};
    const int yy = twoDigits(code, 1);
    const int month = twoDigits(code, 3);
    const int day = twoDigits(code, 5);
    if (yy < 0 || month < 0 || day < 0)
        return {};
    const QDate date(yy + century(code.at(0)), month, day);
    // Digits that form no real date give 1 January 1900 rather than an invalid date; text that is
    // too short or has non-digits in the date gives an invalid date.
    return date.isValid() ? date : QDate(1900, 1, 1);
}

bool PersonalCodeIsMasculine(const QString& code) {
    // An empty code counts as masculine.
    return code.isEmpty() || QStringLiteral("1579").contains(code.at(0));
}

PersonalCode ReadPersonalCode(const QString& code) {
    if (!IsValidPersonalCode(code))
        return {};
    return {true, PersonalCodeBirthDate(code), PersonalCodeIsMasculine(code)};
}

}  // namespace tolvan
