/*
 * Validates one setting before it is stored, using a fixed table of known sections and keys, each
 * with its value kind and digit limits. CheckSetting resolves the section first: any CONST with a
 * four-digit suffix maps to CONST, and an unlisted section already in the settings file is read as
 * a product section. It then finds the key and either normalizes the value by its kind or returns
 * a Romanian error naming where the check failed.
 */
#include "startup/core/setting_check.h"

#include "platform/text/numbers.h"
#include "startup/core/settings.h"
#include "startup/core/tax_constants.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace tolvan {
namespace {

// Each kind selects a branch in CheckSetting's switch; only Number uses the digit limits in Key.
enum class Kind { Text, Number, YesNo, Flag, Date };

struct Key {
    const char* name;
    Kind kind;
    int integerDigits = 0;  // numbers: at most this many digits before the decimal separator
    int decimals = 0;       // numbers: at most this many after it (0: a whole number)
};

struct Section {
    const char* name;
    QList<Key> keys;
};

// Sizes as the administration window and the editors take them.
const QList<Section>& knownSections() {
    // Built once on first use; names are compared without case, and a key not listed here is
    // unknown even if the settings file holds it.
    static const QList<Section> sections = {
        {"CONST",
         {{"Versiune", Kind::Number, 5, 4},   {"LASTPACK", Kind::Number, 7, 0},
          {"UPGRADEPAS", Kind::Number, 4, 0}, {"TIPLOC", Kind::Number, 1, 0},
          {"JUDET", Kind::Number, 2, 0},      {"COMUNA", Kind::Text},
          {"CASSP", Kind::Number, 3, 4},      {"BAZAC", Kind::Number, 3, 2},
          {"IMPOZIT", Kind::Number, 3, 2},    {"SALARMIN", Kind::Number, 6, 0},
          {"PRETGRAU", Kind::Number, 5, 2},   {"PretDPEURO", Kind::Number, 8, 2},
          {"PretDPProc", Kind::Number, 8, 2}, {"PretDPUSD", Kind::Number, 8, 2},
          {"DETCONAPIA", Kind::YesNo},        {"MEMOPASS", Kind::YesNo},
          {"EM", Kind::Text},                 {"PS", Kind::Text}}},
        {"INIT", {{"WIN", Kind::Text}}},
        {"INDEX",
         {{"IDCON", Kind::Number, 10, 0},      {"IDPARC", Kind::Number, 10, 0},
          {"IDPLATA", Kind::Number, 10, 0},    {"IDLOG", Kind::Number, 10, 0},
          {"DISPOZITIE", Kind::Number, 10, 0}, {"AVIZ", Kind::Number, 10, 0}}},
        {"TEMP",
         {{"NUME1", Kind::Text}, {"CNP1", Kind::Text}, {"NUME2", Kind::Text},
          {"CNP2", Kind::Text}, {"DATACON", Kind::Date}, {"EXPIRA", Kind::Date}}},
        {"Server", {{"UpGradeOn", Kind::Flag}}},
        {"47", {{"VER", Kind::Number, 5, 4}}},
    };
    return sections;
}

// A product paid in kind keeps its unit and price in a section of its own name.
const Section& productSection() {
    // The name is never compared; findSection returns this only for an unlisted section that the
    // settings file already has.
    static const Section s{"", {{"UM", Kind::Text}, {"PRETU", Kind::Number, 8, 2},
                                {"EXISTA", Kind::YesNo}}};
    return s;
}

bool isConstSection(const QString& section) {
    static const QRegularExpression byYear(QStringLiteral("^CONST(\\d{4})?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Matches CONST alone or CONST followed by exactly four digits, ignoring case and surrounding
    // spaces: "const1234" matches, "CONST12" does not.
    return byYear.match(section.trimmed()).hasMatch();
}

const Section* findSection(const QString& section) {
    const QString name = isConstSection(section) ? QStringLiteral("CONST") : section.trimmed();
    for (const Section& s : knownSections())
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return &s;
    // The settings file is read on each such lookup; a file that cannot be read lists no sections,
    // so the section stays unknown.
    if (IniFile(settingsFilePath()).sections().contains(name, Qt::CaseInsensitive))
        return &productSection();
    return nullptr;
}

const Key* findKey(const Section& section, const QString& key) {
    for (const Key& k : section.keys)
        if (key.trimmed().compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString numberRule(const Key& k) {
    if (k.decimals == 0)
        return QStringLiteral("un numar intreg de cel mult %1 cifre").arg(k.integerDigits);
    return QStringLiteral("un numar cu cel mult %1 cifre intregi si %2 zecimale")
        .arg(k.integerDigits)
        .arg(k.decimals);
}

std::optional<QString> checkedNumber(const Key& k, const QString& value) {
    const auto plain = text::plainNumber(value);
    if (!plain || plain->startsWith(u'-'))
        return std::nullopt;
    // The fraction is the text after the first '.'; without a '.' it is empty.
    const qsizetype point = plain->indexOf(u'.');
    QString fraction = point < 0 ? QString() : plain->mid(point + 1);
    // "4.000" for a whole number is meant as 4000 as often as 4: neither is guessed.
    if (k.decimals == 0 && fraction.size() == 3)
        return std::nullopt;
    // Trailing zeros do not count against the decimals limit: with 2 decimals, "5.500" becomes
    // "5.5".
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString integer = point < 0 ? *plain : plain->left(point);
    // Leading zeros are dropped but one digit is always kept, so "007" counts as one digit and "0"
    // stays "0".
    while (integer.size() > 1 && integer.startsWith(u'0'))
        integer.remove(0, 1);
    // SALARMIN allows 6 whole digits and no decimals: "3700.0" passes as "3700", "3.700" is
    // refused by the three-digit rule above, and "3700.5" fails here because one decimal remains.
    if (integer.size() > k.integerDigits || fraction.size() > k.decimals)
        return std::nullopt;
    return fraction.isEmpty() ? integer : integer + u'.' + fraction;
}

}  // namespace

SettingCheck CheckSetting(const QString& section, const QString& key, const QString& value,
                          bool allowNew) {
    // Errors name the section and key as typed but trimmed, for example "CONST SALARMIN".
    const QString where = section.trimmed() + QLatin1Char(' ') + key.trimmed();
    const Section* s = findSection(section);
    if (!s) {
        // With allowNew, an unknown section or key is stored exactly as given, untrimmed and
        // unchecked.
        if (allowNew)
            return {value, {}};
        return {{}, QStringLiteral("Sectiunea %1 nu este folosita de program (scrieti --new "
                                   "pentru o sectiune noua).")
                        .arg(section.trimmed())};
    }
    const Key* k = findKey(*s, key);
    if (!k) {
        if (allowNew)
            return {value, {}};
        return {{}, QStringLiteral("Cheia %1 nu este folosita de program in sectiunea %2 "
                                   "(scrieti --new pentru o cheie noua).")
                        .arg(key.trimmed(), section.trimmed())};
    }
    switch (k->kind) {
    case Kind::Text:
        return {value, {}};
    case Kind::Number:
        // The calculation constants have the administration's own rule (tax set's too).
        if (isConstSection(section) && taxConstantKeys().contains(k->name, Qt::CaseInsensitive)) {
            const QString bad = CheckTaxConstant(key, value);
            if (!bad.isEmpty())
                return {{}, section.trimmed() + QStringLiteral(": ") + bad};
        }
        if (const auto number = checkedNumber(*k, value))
            return {*number, {}};
        return {{}, QStringLiteral("%1: \"%2\" nu este %3.").arg(where, value, numberRule(*k))};
    case Kind::YesNo: {
        // Case and surrounding spaces are ignored, so " da " is stored as "DA".
        const QString v = value.trimmed().toUpper();
        if (v == QLatin1String("DA") || v == QLatin1String("NU"))
            return {v, {}};
        return {{}, QStringLiteral("%1: se scrie DA sau NU, nu \"%2\".").arg(where, value)};
    }
    case Kind::Flag: {
        const QString v = value.trimmed();
        if (v == QLatin1String("0") || v == QLatin1String("1"))
            return {v, {}};
        return {{}, QStringLiteral("%1: se scrie 0 sau 1, nu \"%2\".").arg(where, value)};
    }
    case Kind::Date: {
        // An impossible date such as 31.02 fails QDate's validity check; a valid one is stored
        // re-formatted in the same layout.
        const QDate d = QDate::fromString(value.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (d.isValid())
            return {d.toString(QStringLiteral("dd.MM.yyyy")), {}};
        return {{}, QStringLiteral("%1: \"%2\" nu este o data (zz.ll.aaaa).").arg(where, value)};
    }
    }
    return {value, {}};
}

}  // namespace tolvan
