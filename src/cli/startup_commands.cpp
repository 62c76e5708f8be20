// words, check, counter, setting, machine.

#include "cli/command.h"
#include "platform/text/numbers.h"
#include "startup/core/helpers.h"
#include "startup/core/setting_check.h"
#include "startup/core/settings.h"

#include <cmath>

namespace tolvan::cli {
namespace {

// Two forms are accepted: "amount TEXT" prints the sum in words, and "number TEXT FORM" needs FORM
// to parse as an integer. Any other shape, including a FORM that is not a number, ends in the
// usage error.
int words(const QStringList& a) {
    if (a.size() == 2 && a[0] == QLatin1String("amount")) {
        out() << AmountInWords(a[1]) << "\n";
        return ExitOk;
    }
    bool formOk = false;
    // FORM is parsed only when there are exactly three arguments. Otherwise formOk stays false and
    // form stays 0, so the number branch cannot be taken with a default form.
    const int form = a.size() == 3 ? a[2].toInt(&formOk) : 0;
    if (a.size() == 3 && a[0] == QLatin1String("number") && formOk) {
        out() << NumberToWords(a[1], form) << "\n";
        return ExitOk;
    }
    return usageError(QStringLiteral("words"));
}

// An unknown kind is a usage error, not a "false" answer. A known kind always exits with ExitOk,
// whether the text is valid or not, so the verdict is only in the printed "true" or "false".
int check(const QStringList& a) {
    if (a.size() != 2)
        return usageError(QStringLiteral("check"));
    const QString& kind = a[0];
    bool valid = false;
    if (kind == QLatin1String("cnp"))
        valid = IsValidCnp(a[1]);
    else if (kind == QLatin1String("cif"))
        valid = IsValidCif(a[1]);
    else if (kind == QLatin1String("phone"))
        valid = IsValidPhone(a[1]);
    else if (kind == QLatin1String("email"))
        valid = IsValidEmail(a[1]);
    else
        return usageError(QStringLiteral("check"));
    out() << (valid ? "true" : "false") << "\n";
    return ExitOk;
}

int counter(const QStringList& a) {
    if (a.size() == 2 && (a[0] == QLatin1String("next") || a[0] == QLatin1String("peek"))) {
        QString error;
        const QString value =
            a[0] == QLatin1String("next") ? NextCounter(a[1], &error) : PeekCounter(a[1], &error);
        // An empty result is taken as failure, and whatever text the call left in `error` is
        // printed to stderr.
        if (value.isEmpty()) {
            err() << error << Qt::endl;
            return ExitRefused;
        }
        out() << value << "\n";
        return ExitOk;
    }
    if (a.size() == 3 && a[0] == QLatin1String("set")) {
        const auto value = text::readNumber(a[2]);
        // A value that does not read as a number, or that has a fraction, is refused. For example,
        // "12.5" fails because floor(12.5) is 12, while "12" and "12.0" pass and are stored as 12.
        if (!value || *value != std::floor(*value))
            return usageError(QStringLiteral("counter"));
        QString error;
        if (!SetCounter(a[1], static_cast<qint64>(*value), &error)) {
            err() << "Nu pot scrie in fisierul de setari: " << error << Qt::endl;
            return ExitRefused;
        }
        return ExitOk;
    }
    return usageError(QStringLiteral("counter"));
}

int setting(const QStringList& args) {
    QStringList a = args;
    // "--new" may stand anywhere in the arguments. Every copy is removed before the count checks,
    // so "setting set S K V --new" leaves four arguments. "get" together with "--new" falls
    // through to the usage error.
    const bool allowNew = a.removeAll(QStringLiteral("--new")) > 0;
    if (a.size() == 3 && a[0] == QLatin1String("get") && !allowNew) {
        out() << ReadSetting(a[1], a[2]) << "\n";
        return ExitOk;
    }
    if (a.size() == 4 && a[0] == QLatin1String("set")) {
        // CheckSetting gets the last word: what is written is its checked.value, not the raw
        // argument. A failed check writes nothing.
        const SettingCheck checked = CheckSetting(a[1], a[2], a[3], allowNew);
        if (!checked.ok()) {
            err() << checked.error << Qt::endl;
            return ExitRefused;
        }
        QString error;
        if (!WriteSetting(a[1], a[2], checked.value, &error)) {
            err() << "Nu pot scrie in fisierul de setari: " << error << Qt::endl;
            return ExitRefused;
        }
        return ExitOk;
    }
    return usageError(QStringLiteral("setting"));
}

// Unlike setting, machine values are written as given, with no check step before
// WriteMachineSetting.
int machine(const QStringList& a) {
    if (a.size() == 2 && a[0] == QLatin1String("get")) {
        out() << ReadMachineSetting(a[1]) << "\n";
        return ExitOk;
    }
    if (a.size() == 3 && a[0] == QLatin1String("set")) {
        QString error;
        if (!WriteMachineSetting(a[1], a[2], &error)) {
            err() << "Nu pot scrie in fisierul de setari al calculatorului: " << error << Qt::endl;
            return ExitRefused;
        }
        return ExitOk;
    }
    return usageError(QStringLiteral("machine"));
}

// words and check pass false as a fourth value; the other entries leave it out and take the
// default.
const Registration registration{
    {QStringLiteral("words"), QStringLiteral("words amount TEXT | words number TEXT FORM"), words, false},
    {QStringLiteral("check"), QStringLiteral("check cnp|cif|phone|email TEXT"), check, false},
    {QStringLiteral("counter"), QStringLiteral("counter next|peek NAME | counter set NAME VALUE"), counter},
    {QStringLiteral("setting"),
     QStringLiteral("setting get SECTION KEY | setting set SECTION KEY VALUE [--new]"), setting},
    {QStringLiteral("machine"), QStringLiteral("machine get KEY | machine set KEY VALUE"), machine},
};

}  // namespace
}  // namespace tolvan::cli
