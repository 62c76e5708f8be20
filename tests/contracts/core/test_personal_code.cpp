// The personal code as the register's code field and the written contract both read it: one
// row per code, with what each reading answers.

#include "contracts/core/personal_code.h"

#include <gtest/gtest.h>

#include <string>

using namespace tolvan;

namespace {

// A default QDate in birth means no date can be read from the code at all.
struct CodeCase {
    const char* name;
    const char* code;
    bool valid;
    QDate birth;  // PersonalCodeBirthDate, valid code or not
    bool masculine;
};

// googletest prints a failing row as its name and its quoted code, instead of the struct's raw
// bytes.
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name << " \"" << c.code << "\"";
}

class PersonalCodeReading : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PersonalCodeReading, ValidityBirthDateAndForms) {
    const CodeCase& c = GetParam();
    const QString code = QString::fromLatin1(c.code);
    EXPECT_EQ(IsValidPersonalCode(code), c.valid);
    EXPECT_EQ(PersonalCodeBirthDate(code), c.birth);
    EXPECT_EQ(PersonalCodeIsMasculine(code), c.masculine);

    // The written contract takes the date and the feminine forms from valid codes only.
    const PersonalCode read = ReadPersonalCode(code);
    EXPECT_EQ(read.valid, c.valid);
    EXPECT_EQ(read.birthDate, c.valid ? c.birth : QDate());
    EXPECT_EQ(read.masculine, c.valid ? c.masculine : true);
}

// An invalid code can still give a date, as WrongCheckDigit and FirstDigit3 show. A date that does
// not exist, as in NoSuchDay and NoLeapDay1900, reads as 1 January 1900. A code too short to hold
// a date, or with a letter inside its date, gives none, while TwelveDigits still gives one. The
// last argument names each generated test after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, PersonalCodeReading,
    ::testing::Values(CodeCase{"Man1900s", "1800101220011", true, {1980, 1, 1}, true},
                      CodeCase{"Woman1900s", "2850312226661", true, {1985, 3, 12}, false},
                      CodeCase{"Woman2000s", "6800101220010", true, {2080, 1, 1}, false},
                      CodeCase{"FirstDigit7", "7800101220012", true, {1980, 1, 1}, true},
                      CodeCase{"FirstDigit9", "9800101220016", true, {1980, 1, 1}, true},
                      CodeCase{"FirstDigit3", "3800101220015", false, {1980, 1, 1}, false},
                      CodeCase{"WrongCheckDigit", "2850312226662", false, {1985, 3, 12}, false},
                      CodeCase{"Remainder10CountsAs1", "1101012001231", true, {1910, 10, 12}, true},
                      CodeCase{
                          "Remainder10WrittenAs0", "1101012001230", false, {1910, 10, 12}, true},
                      CodeCase{"NoSuchDay", "1800431123458", false, {1900, 1, 1}, true},
                      CodeCase{"LeapDay2000", "5000229123453", true, {2000, 2, 29}, true},
                      CodeCase{"NoLeapDay1900", "1000229123456", false, {1900, 1, 1}, true},
                      CodeCase{"LetterInside", "18001012200A1", false, {1980, 1, 1}, true},
                      CodeCase{"LetterInTheDate", "18A0101220011", false, {}, true},
                      CodeCase{"TwelveDigits", "180010122001", false, {1980, 1, 1}, true},
                      CodeCase{"SixCharacters", "180010", false, {}, true},
                      CodeCase{"CompanyCode", "RO1234567", false, {}, false},
                      CodeCase{"Empty", "", false, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
