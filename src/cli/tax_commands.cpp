// tax show [YEAR] | tax set YEAR KEY=VALUE...: the calculation constants of a year, each with
// the section it comes from, and their change with the administration's checks.

#include "cli/command.h"
#include "startup/core/tax_constants.h"
#include "platform/text/numbers.h"

#include <QDate>

namespace tolvan::cli {
namespace {

int show(const QStringList& a) {
    int year = QDate::currentDate().year();
    if (a.size() > 1)
        return usageError(QStringLiteral("tax"));
    if (a.size() == 1) {
        const auto y = ParseConstantYear(a[0]);
        if (!y) {
            err() << a[0] << ": nu este un an" << Qt::endl;
            return ExitUsage;
        }
        year = *y;
    }
    const YearConstants y = LoadYearConstants(year);
    for (const QString& key : taxConstantKeys()) {
        const QString from = y.from(key);
        out() << key << "=" << text::formatShortest(y.values.value(key), 4) << " (from "
              << (from.isEmpty() ? QStringLiteral("default") : from) << ")\n";
    }
    return ExitOk;
}

// Every pair is checked before anything is written; only the keys given are written (keys
// not given go on falling back to CONST). The current year's values go into CONST too, as the
// administration window stores them.
int set(const QStringList& a) {
    if (a.size() < 2)
        return usageError(QStringLiteral("tax"));
    const auto year = ParseConstantYear(a[0]);
    if (!year) {
        err() << a[0] << ": nu este un an" << Qt::endl;
        return ExitUsage;
    }
    TaxConstants k;
    QStringList given;
    for (const QString& pair : a.mid(1)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? pair.left(eq).trimmed().toUpper() : pair;
        const QString value = eq > 0 ? pair.mid(eq + 1) : QString();
        if (eq <= 0 || !k.field(key)) {
            err() << pair << ": cheia trebuie sa fie una din " << taxConstantKeys().join(", ")
                  << Qt::endl;
            return ExitUsage;
        }
        if (const QString bad = CheckTaxConstant(key, value); !bad.isEmpty()) {
            err() << bad << Qt::endl;
            return ExitRefused;
        }
        *k.field(key) = *text::readNumber(value);
        if (!given.contains(key))
            given << key;
    }
    QString error;
    if (!SaveYearConstants(*year, k, *year == QDate::currentDate().year(), &error, given)) {
        err() << "Nu pot scrie in fisierul de setari: " << error << Qt::endl;
        return ExitRefused;
    }
    return ExitOk;
}

int tax(const QStringList& a) {
    if (!a.isEmpty() && a[0] == QLatin1String("show"))
        return show(a.mid(1));
    if (!a.isEmpty() && a[0] == QLatin1String("set"))
        return set(a.mid(1));
    return usageError(QStringLiteral("tax"));
}

const Registration registration{
    {QStringLiteral("tax"),
     QStringLiteral("tax show [YEAR] | tax set YEAR KEY=VALUE... (BAZAC IMPOZIT CASSP SALARMIN "
                    "PRETGRAU)"),
     tax},
};

}  // namespace
}  // namespace tolvan::cli
