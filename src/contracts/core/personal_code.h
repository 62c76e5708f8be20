#pragma once
// The personal numeric code (CNP) of a lessor, read in one place for the register's code
// field and the written contract: 13 digits, the first 1, 2 or 5-9 (5 and 6 for births from
// 2000 on), the birth date in digits 2-7 (YYMMDD) and a check digit.

#include <QDate>
#include <QString>

namespace tolvan {

// Valid: 13 digits, first 1, 2 or 5-9, an existing birth date and the right check digit
// (weights 279146358279, remainder 10 read as 1). Empty is invalid.
bool IsValidPersonalCode(const QString& code);

// The birth date written in the code, valid code or not: a null date for 6 characters or
// fewer or letters among the date's digits, 1 January 1900 when the digits make no date.
QDate PersonalCodeBirthDate(const QString& code);

// First digit 1, 5, 7 or 9, or an empty code.
bool PersonalCodeIsMasculine(const QString& code);

// What the written contract takes from the code: an invalid code gives no birth date and
// the masculine forms.
struct PersonalCode {
    bool valid = false;
    QDate birthDate;
    bool masculine = true;
};
PersonalCode ReadPersonalCode(const QString& code);

}  // namespace tolvan
