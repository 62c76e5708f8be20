#pragma once
// The calculation constants of the tax withheld from rents, kept per year in "Tolvan.set":
// section "CONST2025" holds 2025's values, with the same keys as "CONST". A year without its
// section, or a key missing from it (or not a number), takes the value of "CONST", then the
// shipped default; so a folder written before the yearly sections reads as it always did, and
// an older program still finds "CONST". Nothing is cached: each call reads the file.
//
//   const YearConstants y = LoadYearConstants(2025);
//   ComputeTaxes(gross, y.values);            // y.from("SALARMIN") == "CONST2025" or "CONST"
//
// Also here: who the tax is withheld from at all (a lessor with a fiscal code is a legal
// entity and pays its own taxes).

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvan {

struct TaxConstants {
    double bazaC = 60;       // BAZAC: taxable share of the gross amount, percent
    double impozit = 10;     // IMPOZIT: income tax rate on the base, percent
    double cassp = 5.5;      // CASSP: health contribution rate, percent
    double salarMin = 3300;  // SALARMIN: gross minimum monthly wage, lei
    double pretGrau = 1;     // PRETGRAU: wheat price, lei per kg

    // The field of a key of taxConstantKeys(); nullptr for any other name (case-blind).
    double* field(const QString& key);
    double value(const QString& key) const;
};

// "BAZAC", "IMPOZIT", "CASSP", "SALARMIN", "PRETGRAU", in the order they are shown.
const QStringList& taxConstantKeys();

inline const QString kCommonConstants = QStringLiteral("CONST");
// "CONST" + the year: "CONST2025".
QString yearSection(int year);

// A year as a section can name it: four digits, 1900 to 9999; nullopt otherwise.
std::optional<int> ParseConstantYear(const QString& text);

struct YearConstants {
    int year = 0;
    TaxConstants values;
    // Key -> the section its value was read from ("CONST2025" or "CONST"); a key absent
    // here has the shipped default.
    QHash<QString, QString> sections;

    // "CONST2025", "CONST", or empty for the shipped default.
    QString from(const QString& key) const { return sections.value(key.toUpper()); }
    // True when every key comes from the year's own section.
    bool complete() const;
};

YearConstants LoadYearConstants(int year);

// True when the year's section holds at least one of the keys as a number.
bool HasOwnConstants(int year);

// The stored text of a key for a year ("CONST2025", else "CONST"), as typed; empty when
// neither holds it. The amount-due editor proposes the wheat price from it, and proposes
// nothing when no price was ever stored.
QString YearSettingText(int year, const QString& key);

// Whether `text` may be stored under `key`: a number as typed numbers are read
// (text::readNumber, "0,95" too), not negative, that
// fits the administration's field (percentages at most 100, the minimum wage whole with at
// most 6 digits, the wheat price below 100000 with 2 decimals). Empty when it may; otherwise
// the reason.
QString CheckTaxConstant(const QString& key, const QString& text);

// Writes the values of `keys` (all five by default) into the year's section and, when
// `alsoCommon`, into "CONST" too (the current year's values are what an older program reads).
// False with `error` when the settings file cannot be written.
bool SaveYearConstants(int year, const TaxConstants& k, bool alsoCommon, QString* error = nullptr,
                       const QStringList& keys = taxConstantKeys());

// The years the administration offers: the current year first, then the following one and
// the years before it (down to 2015), and every year that has its own section.
QList<int> ConstantYears(int currentYear);

// A lessor code that is a valid fiscal code and not a valid personal code: a legal entity
// (a parish, a company), from which no income tax or contribution is withheld.
bool IsLegalEntityCode(const QString& code);

}  // namespace tolvan
