// report NAME [KEY=VALUE ...] [--out FILE]: the contract reports of the "Rapoarte" menu
// written to a workbook without windows; a key left out takes the dialog's default. Prints
// the path of the workbook written.

#include "admin/core/administration.h"
#include "cli/command.h"
#include "platform/dbase/database.h"
#include "platform/text/dates.h"
#include "reports/core/contract_list_reports.h"
#include "reports/core/crosstab_reports.h"
#include "reports/core/filter_report.h"
#include "startup/core/appstate.h"
#include "startup/core/counties.h"

#include <QDate>
#include <QHash>
#include <QLocale>

#include <memory>
#include <optional>

namespace tolvan::cli {
namespace {

// Usage listing every report, its aliases in parentheses and the keys each accepts.
const QString kUsage = QStringLiteral(
    "report NAME [KEY=VALUE ...] [--out FILE], NAME one of:\n"
    "    filter KIND=CONTRACTE|SUPRAFETE MODEL=1|2|3 [COLUMN=VALUE] [COLUMN=FROM..TO] ...\n"
    "    borderou (tarlale)\n"
    "    cenbloc (blocuri) [LESSEE=NAME] [LOCALIT=NAME] [TIPCON=TYPE] [DATE=dd.mm.yyyy]\n"
    "    cen1 (arendasi)\n"
    "    lista (curtea) FROM=dd.mm.yyyy TO=dd.mm.yyyy\n"
    "    apia [LESSEE=NAME] [NRFROM=N NRTO=N] [DETAILS=0|1] [APIAPARCELS=0|1]\n"
    "    cenarend (arendatori)\n"
    "    statistica YEAR=Y\n"
    "  filter columns: NRCON DATACON EXPIRA SUPRAFT VALOARE (ranges), TIPCON TIPPLATA NUME1\n"
    "  CNP1 ADRESA1 LOC1 NUME2 CNP2; with KIND=SUPRAFETE also SUPRAF SUPU (ranges), TARLADEN\n"
    "  ACT TARLANR PARCNR BLOCF NRCAD NRCADOLD APARCNR ACULTNR CATEG CULTURA LOCALIT");

// Names of the menu as the brief forms knew them.
const QHash<QString, QString>& aliases() {
    // Lower-cased aliases mapped to report names. A name not listed passes through unchanged.
    static const QHash<QString, QString> names = {
        {"tarlale", "borderou"}, {"blocuri", "cenbloc"},     {"arendasi", "cen1"},
        {"curtea", "lista"},     {"arendatori", "cenarend"},
    };
    return names;
}

// Prints the reason prefixed with "report: " when there is one, then the usage.
int usage(const QString& why = {}) {
    if (!why.isEmpty())
        err() << "report: " << why << Qt::endl;
    return usageError(QStringLiteral("report"));
}

// The same result handling as the payment reports: the error goes to standard error, the path to
// standard output.
int answer(const DocumentResult& r) {
    if (!r.ok()) {
        err() << r.error << Qt::endl;
        return ExitRefused;
    }
    out() << r.path << "\n";
    return ExitOk;
}

std::optional<QDate> dateArg(const QString& text) {
    return text::readDate(text);
}

// Any signed 64-bit value is accepted with surrounding spaces trimmed. Each caller applies its own
// range.
std::optional<qint64> numberArg(const QString& text) {
    bool ok = false;
    const qint64 n = QLocale::c().toLongLong(text.trimmed(), &ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Only the exact texts "1" and "0" are accepted, with no trimming.
std::optional<bool> flagArg(const QString& text) {
    if (text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// Reloads the administration settings on each call and pairs the commune with the county looked up
// by code.
ReportUnit unitOfSettings() {
    LoadAdministrationSettings(administration());
    return {administration().comuna, countyList().value(administration().judet)};
}

// KEY=VALUE pairs (keys upper-cased) in the order given; positional words apart.
struct Arguments {
    // Pairs keep their order and duplicates. value() and has() see only the first pair with a
    // given key.
    QList<std::pair<QString, QString>> pairs;
    QStringList words;
    // An absent key and an empty value both give an empty string, so callers use has() to tell
    // them apart.
    QString value(const QString& key) const {
        for (const auto& [k, v] : pairs)
            if (k == key)
                return v;
        return {};
    }
    bool has(const QString& key) const {
        for (const auto& p : pairs)
            if (p.first == key)
                return true;
        return false;
    }
    // A key not among `allowed`, or empty.
    QString unknownKey(const QStringList& allowed) const {
        // Returns the first offending key in the order given.
        for (const auto& p : pairs)
            if (!allowed.contains(p.first))
                return p.first;
        return {};
    }
};

// Only an '=' after the first character makes a pair. "=x" and plain words become positional
// words. The key is trimmed and upper-cased, but the value is kept as typed: "year = 2020" gives
// YEAR → " 2020".
Arguments split(const QStringList& args) {
    Arguments a;
    for (const QString& arg : args) {
        const int eq = int(arg.indexOf(QLatin1Char('=')));
        if (eq > 0)
            a.pairs.append({arg.left(eq).trimmed().toUpper(), arg.mid(eq + 1)});
        else
            a.words << arg;
    }
    return a;
}

// KIND defaults to contracts and MODEL to 1. Every other pair becomes a condition, in the order
// given, on a column valid for that base. A repeated key adds a second condition.
int filter(dbase::Database& db, const Arguments& a, const QString& outFile) {
    if (!a.words.isEmpty())
        return usage(QStringLiteral("filter takes only KEY=VALUE"));
    FilterBase base = FilterBase::Contracts;
    const QString kind = a.value(QStringLiteral("KIND")).toUpper();
    if (kind == QLatin1String("SUPRAFETE"))
        base = FilterBase::Parcels;
    else if (!kind.isEmpty() && kind != QLatin1String("CONTRACTE"))
        return usage(QStringLiteral("KIND is CONTRACTE or SUPRAFETE"));
    int model = 1;
    if (a.has(QStringLiteral("MODEL"))) {
        const auto m = numberArg(a.value(QStringLiteral("MODEL")));
        if (!m || *m < 1 || *m > 3)
            return usage(QStringLiteral("MODEL is 1, 2 or 3"));
        model = int(*m);
    }
    QList<FilterCondition> conditions;
    for (const auto& [key, text] : a.pairs) {
        if (key == QLatin1String("KIND") || key == QLatin1String("MODEL"))
            continue;
        const FilterColumn* column = findFilterColumn(base, key);
        if (!column)
            return usage(QStringLiteral("no condition on %1 for %2")
                             .arg(key, base == FilterBase::Contracts ? "CONTRACTE" : "SUPRAFETE"));
        FilterCondition c{column->column, {}, {}};
        if (column->range) {
            // A range column needs FROM..TO: "NRCON=10..20" splits into "10" and "20", and each
            // part must parse as a value of that column.
            const int dots = int(text.indexOf(QStringLiteral("..")));
            if (dots < 0)
                return usage(QStringLiteral("%1 takes a range FROM..TO").arg(key));
            c.from = parseFilterValue(*column, text.left(dots));
            c.to = parseFilterValue(*column, text.mid(dots + 2));
            if (c.from.isNull() || c.to.isNull())
                return usage(QStringLiteral("%1: %2 is not a range of its values").arg(key, text));
        } else {
            c.from = parseFilterValue(*column, text);
            if (c.from.isNull())
                return usage(QStringLiteral("%1: %2 is not one of its values").arg(key, text));
        }
        conditions.append(c);
    }
    return answer(FilterReport(db, base, model, conditions, unitOfSettings(), outFile));
}

// The first --out and its word are taken out before the report name. The name is lower-cased and
// resolved through the aliases. Each branch checks its keys and captures a ready selection by
// value in `make`, so the data folder is opened only for a valid call.
int runReport(const QStringList& args) {
    QStringList rest = args;
    QString outFile;
    if (const int at = int(rest.indexOf(QStringLiteral("--out"))); at >= 0) {
        if (at + 1 >= rest.size())
            return usage();
        outFile = rest.at(at + 1);
        rest.remove(at, 2);
    }
    if (rest.isEmpty())
        return usage();
    QString name = rest.takeFirst().toLower();
    name = aliases().value(name, name);
    const Arguments a = split(rest);
    const QDate today = QDate::currentDate();

    // Everything is checked before the data folder is opened.
    std::function<DocumentResult(dbase::Database&)> make;
    // This branch leaves `make` empty. The filter is dispatched separately below, so `make` is
    // never called for it.
    if (name == QLatin1String("filter")) {
        // Checked inside, with the data folder open.
    } else if (name == QLatin1String("borderou") || name == QLatin1String("cen1") ||
               name == QLatin1String("cenarend")) {
        if (!a.words.isEmpty() || !a.pairs.isEmpty())
            return usage(name + QStringLiteral(" takes no arguments"));
        if (name == QLatin1String("borderou"))
            make = [=](dbase::Database& db) { return TarlaScheduleReport(db, today, outFile); };
        else if (name == QLatin1String("cen1"))
            make = [=](dbase::Database& db) { return ParcelLesseeReport(db, today, outFile); };
        else
            make = [=](dbase::Database& db) { return LessorSummaryReport(db, today, outFile); };
    } else if (name == QLatin1String("cenbloc")) {
        if (const QString k = a.unknownKey({"LESSEE", "LOCALIT", "TIPCON", "DATE"}); !k.isEmpty())
            return usage(QStringLiteral("cenbloc has no key %1").arg(k));
        if (a.words.size() > 1)
            return usage();
        BlockScheduleChoice choice{a.value("LESSEE"), a.value("LOCALIT"), a.value("TIPCON"), today};
        // DATE wins over a positional word. Without either, the date stays today.
        const QString dateText = a.has("DATE") ? a.value("DATE") : a.words.value(0);
        if (!dateText.isEmpty()) {
            const auto d = dateArg(dateText);
            if (!d)
                return usage(QStringLiteral("DATE is dd.mm.yyyy"));
            choice.date = *d;
        }
        make = [=](dbase::Database& db) {
            return BlockScheduleReport(db, choice, unitOfSettings(), outFile);
        };
    } else if (name == QLatin1String("lista")) {
        if (const QString k = a.unknownKey({"FROM", "TO"}); !k.isEmpty())
            return usage(QStringLiteral("lista has no key %1").arg(k));
        // Up to two positional words, read as FROM then TO. A key of the same name takes
        // precedence over its word.
        if (a.words.size() > 2)
            return usage();
        // The period dialog's first choice: six months ago to today.
        QDate from = today.addMonths(-6), to = today;
        const QString fromText = a.has("FROM") ? a.value("FROM") : a.words.value(0);
        const QString toText = a.has("TO") ? a.value("TO") : a.words.value(1);
        if (!fromText.isEmpty()) {
            const auto d = dateArg(fromText);
            if (!d)
                return usage(QStringLiteral("FROM is dd.mm.yyyy"));
            from = *d;
        }
        if (!toText.isEmpty()) {
            const auto d = dateArg(toText);
            if (!d)
                return usage(QStringLiteral("TO is dd.mm.yyyy"));
            to = *d;
        }
        make = [=](dbase::Database& db) {
            return AuditReport(db, from, to, unitOfSettings(), outFile);
        };
    } else if (name == QLatin1String("apia")) {
        if (const QString k = a.unknownKey({"LESSEE", "NRFROM", "NRTO", "DETAILS", "APIAPARCELS"});
            !k.isEmpty())
            return usage(QStringLiteral("apia has no key %1").arg(k));
        if (!a.words.isEmpty())
            return usage();
        ApiaChoice choice;
        choice.lessee = a.value("LESSEE");
        // NRFROM and NRTO must come together. Only when both are given does onlyNumbers restrict
        // the report.
        if (a.has("NRFROM") != a.has("NRTO"))
            return usage(QStringLiteral("NRFROM and NRTO go together"));
        if (a.has("NRFROM")) {
            const auto f = numberArg(a.value("NRFROM")), t = numberArg(a.value("NRTO"));
            if (!f || !t)
                return usage(QStringLiteral("NRFROM and NRTO are whole numbers"));
            choice.onlyNumbers = true;
            choice.numberFrom = *f;
            choice.numberTo = *t;
        }
        // DETAILS defaults to the stored setting. APIAPARCELS keeps the ApiaChoice default unless
        // given.
        choice.detailsOnEveryParcel = ReadApiaDetailsSetting();
        if (a.has("DETAILS")) {
            const auto f = flagArg(a.value("DETAILS"));
            if (!f)
                return usage(QStringLiteral("DETAILS is 0 or 1"));
            choice.detailsOnEveryParcel = *f;
        }
        if (a.has("APIAPARCELS")) {
            const auto f = flagArg(a.value("APIAPARCELS"));
            if (!f)
                return usage(QStringLiteral("APIAPARCELS is 0 or 1"));
            choice.byApiaParcel = *f;
        }
        make = [=](dbase::Database& db) { return ApiaReport(db, choice, today, outFile); };
    } else if (name == QLatin1String("statistica")) {
        if (const QString k = a.unknownKey({"YEAR"}); !k.isEmpty())
            return usage(QStringLiteral("statistica has no key %1").arg(k));
        if (a.words.size() > 1)
            return usage();
        int year = today.year();
        const QString yearText = a.has("YEAR") ? a.value("YEAR") : a.words.value(0);
        if (!yearText.isEmpty()) {
            const auto y = numberArg(yearText);
            // Any year from 1900 to 9999 is accepted.
            if (!y || *y < 1900 || *y > 9999)
                return usage(QStringLiteral("YEAR is a year"));
            year = int(*y);
        }
        make = [=](dbase::Database& db) {
            return StatisticsReport(db, year, unitOfSettings(), outFile);
        };
    } else {
        return usage(QStringLiteral("unknown report %1").arg(name));
    }

    auto db = dbase::Database::open(appState().dataFolder);
    if (!db) {
        err() << db.error().text() << Qt::endl;
        return ExitRefused;
    }
    // This command requires only Contract and Parcele.
    for (const char* table : {"Contract", "Parcele"}) {
        if (!(*db)->hasTable(QLatin1String(table))) {
            err() << appState().dataFolder << ": lipseste tabela " << table << Qt::endl;
            return ExitRefused;
        }
    }
    // Filter keys are checked only here, after the data folder has been opened.
    if (name == QLatin1String("filter"))
        return filter(**db, a, outFile);
    return answer(make(**db));
}

const Registration registration{
    {QStringLiteral("report"), kUsage, runReport},
};

}  // namespace
}  // namespace tolvan::cli
