/*
 * Reads, checks and writes the yearly rent-tax constants in the settings file. LoadYearConstants
 * looks in the year's section first and then in "CONST". It fills each key from the first section
 * that holds a finite number there and records which section that was, so "CONST" only fills gaps.
 * Keys found in neither keep TaxConstants' built-in values. Both loading and saving reach the
 * members through TaxConstants::field, values are written as integers scaled by 10000, and every
 * function opens the settings file afresh.
 */
#include "startup/core/tax_constants.h"

#include "platform/text/numbers.h"
#include "startup/core/helpers.h"
#include "startup/core/settings.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tolvan {
namespace {

// Text that is missing, not a number, infinite or NaN counts as absent, so the caller moves on to
// the next section.
std::optional<double> storedNumber(const IniFile& file, const QString& section,
                                   const QString& key) {
    const auto v = text::parseNumber(file.read(section, key));
    if (v && std::isfinite(*v))
        return v;
    return std::nullopt;
}

// Scales to ten-thousandths and rounds to the nearest integer, so 5.5 is written as 55000. Four
// places are as many decimals as CheckTaxConstant allows for any key (CASSP).
qint64 fixedPoint(double value) { return std::llround(value * 10000.0); }

// Exactly four ASCII digits; a sign, an inner space or digits of another script fail.
bool fourDigits(const QString& t) {
    return t.size() == 4 &&
           std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

// Trimmed first, so " 2025 " gives 2025. "1899" fails the 1900 floor and five digits fail the
// length check, so results run from 1900 to 9999.
std::optional<int> ParseConstantYear(const QString& text) {
    const QString t = text.trimmed();
    if (!fourDigits(t) || t.toInt() < 1900)
        return std::nullopt;
    return t.toInt();
}

// Built once, on first use. Its order drives the load, save and check loops.
const QStringList& taxConstantKeys() {
    static const QStringList keys = {QStringLiteral("BAZAC"), QStringLiteral("IMPOZIT"),
                                     QStringLiteral("CASSP"), QStringLiteral("SALARMIN"),
                                     QStringLiteral("PRETGRAU")};
    return keys;
}

// Compares the upper-cased key, so "cassp" and "CASSP" reach the same member.
double* TaxConstants::field(const QString& key) {
    const QString k = key.toUpper();
    if (k == QLatin1String("BAZAC"))
        return &bazaC;
    if (k == QLatin1String("IMPOZIT"))
        return &impozit;
    if (k == QLatin1String("CASSP"))
        return &cassp;
    if (k == QLatin1String("SALARMIN"))
        return &salarMin;
    if (k == QLatin1String("PRETGRAU"))
        return &pretGrau;
    return nullptr;
}

// Reuses field through a const_cast and only reads through the pointer; an unknown key reads as 0.
double TaxConstants::value(const QString& key) const {
    const double* f = const_cast<TaxConstants*>(this)->field(key);
    return f ? *f : 0;
}

QString yearSection(int year) { return kCommonConstants + QString::number(year); }

// A key taken from "CONST" or left at its default makes the year incomplete.
bool YearConstants::complete() const {
    const QString own = yearSection(year);
    return std::all_of(taxConstantKeys().begin(), taxConstantKeys().end(),
                       [&](const QString& key) { return from(key) == own; });
}

YearConstants LoadYearConstants(int year) {
    const IniFile file(settingsFilePath());
    YearConstants y;
    y.year = year;
    // The year's section comes first, and the contains check then skips the keys it supplied.
    // Example: if CONST2025 holds only SALARMIN, that key comes from CONST2025 and the other four
    // come from CONST where they are numeric there, else from the defaults.
    for (const QString& section : {yearSection(year), kCommonConstants}) {
        for (const QString& key : taxConstantKeys()) {
            if (y.sections.contains(key))
                continue;
            if (const auto v = storedNumber(file, section, key)) {
                *y.values.field(key) = *v;
                y.sections.insert(key, section);
            }
        }
    }
    return y;
}

// One numeric key is enough; a section holding only non-numeric text counts as having none.
bool HasOwnConstants(int year) {
    const IniFile file(settingsFilePath());
    const QString section = yearSection(year);
    return std::any_of(taxConstantKeys().begin(), taxConstantKeys().end(),
                       [&](const QString& key) { return storedNumber(file, section, key).has_value(); });
}

// Returns the raw text unparsed. A year value of only spaces falls back to "CONST", while
// non-numeric text in the year's section is returned as typed.
QString YearSettingText(int year, const QString& key) {
    const IniFile file(settingsFilePath());
    const QString own = file.read(yearSection(year), key);
    return own.trimmed().isEmpty() ? file.read(kCommonConstants, key) : own;
}

// Checks in order: known key, number, not negative, then that key's maximum and decimal count. The
// first failure's message is returned.
QString CheckTaxConstant(const QString& key, const QString& text) {
    const QString k = key.toUpper();
    if (!taxConstantKeys().contains(k))
        return QStringLiteral("%1 nu este o constanta de calcul").arg(key);
    const auto v = text::readNumber(text);
    if (!v)
        return QStringLiteral("%1=%2 nu este un numar").arg(k, text);
    if (*v < 0)
        return QStringLiteral("%1=%2 nu poate fi negativ").arg(k, text);
    // The limits of the administration's fields.
    struct Limit {
        const char* key;
        double max;
        int decimals;
    };
    static const Limit limits[] = {{"BAZAC", 100, 2},     {"IMPOZIT", 100, 2},
                                   {"CASSP", 100, 4},     {"SALARMIN", 999999, 0},
                                   {"PRETGRAU", 99999.99, 2}};
    for (const Limit& l : limits) {
        if (k != QLatin1String(l.key))
            continue;
        if (*v > l.max)
            return QStringLiteral("%1=%2 este peste %3").arg(k, text, text::formatShortest(l.max, 2));
        // Scaled by 10^decimals, the value must sit within 1e-6 of an integer. CASSP 5.12345 gives
        // 51234.5, which is off by 0.5 and so has too many decimals. BAZAC 60.5 gives 6050 and
        // passes; SALARMIN 3300.5 fails as not whole.
        const double scale = std::pow(10.0, l.decimals);
        if (std::fabs(*v * scale - std::round(*v * scale)) > 1e-6)
            return l.decimals == 0
                       ? QStringLiteral("%1=%2 trebuie sa fie un numar intreg").arg(k, text)
                       : QStringLiteral("%1=%2 are mai mult de %3 zecimale").arg(k, text).arg(l.decimals);
    }
    return {};
}

// Writes section by section and key by key, stopping at the first failed write. Writes made before
// it stay in the file.
bool SaveYearConstants(int year, const TaxConstants& k, bool alsoCommon, QString* error,
                       const QStringList& keys) {
    QStringList sections = {yearSection(year)};
    if (alsoCommon)
        sections << kCommonConstants;
    for (const QString& section : sections)
        for (const QString& key : keys)
            if (!WriteSettingNumber(section, key, fixedPoint(k.value(key)), error))
                return false;
    return true;
}

// The fixed window runs from the next year down to five years back: 2025 gives 2026 and then 2024
// to 2020.
QList<int> ConstantYears(int currentYear) {
    QList<int> others;
    for (int y = currentYear + 1; y >= currentYear - 5; --y)
        if (y != currentYear)
            others << y;
    const QString prefix = kCommonConstants;
    for (const QString& section : IniFile(settingsFilePath()).sections()) {
        // The prefix match ignores case, so "const2019" counts.
        if (!section.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const auto y = ParseConstantYear(section.mid(prefix.size()));
        // The length check rejects names such as "CONST 2019", which the trimming in
        // ParseConstantYear would let through. The current year and years already listed are
        // skipped.
        if (y && section.size() == prefix.size() + 4 && *y != currentYear && !others.contains(*y))
            others << *y;
    }
    // The others are sorted newest first and the current year is put in front: 2025 gives 2025,
    // 2026, 2024, and so on.
    std::sort(others.begin(), others.end(), std::greater<int>());
    return QList<int>{currentYear} + others;
}

// A code that passes both the fiscal-code and the personal-code checks counts as a person.
bool IsLegalEntityCode(const QString& code) {
    const QString c = code.trimmed();
    return !c.isEmpty() && IsValidCif(c) && !IsValidCnp(c);
}

}  // namespace tolvan
