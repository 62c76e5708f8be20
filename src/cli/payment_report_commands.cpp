// payreport NAME [KEY=VALUE...] [--out FILE]: the payment reports and Declaration 112 written
// to a workbook with the menu's code; prints the path. Without --out the numbered file the
// menu would write, not opened. A missing key takes the selection dialog's default.

#include "admin/core/administration.h"
#include "cli/command.h"
#include "payments/core/d112.h"
#include "payments/core/report_common.h"
#include "payments/core/report_schedule.h"
#include "payments/core/report_summary.h"
#include "platform/dbase/database.h"
#include "platform/text/dates.h"
#include "startup/core/appstate.h"
#include "startup/core/counties.h"

#include <QDate>
#include <QHash>

#include <limits>
#include <tuple>
#include <memory>
#include <optional>

namespace tolvan::cli {
namespace {

// The command word, used both to register the command and to print its usage on a refusal.
const QString kCommand = QStringLiteral("payreport");

// One parsed call: `keys` maps each upper-cased KEY to its value as typed, and `out` stays empty
// when no --out was given.
struct Call {
    QString name;
    QHash<QString, QString> keys;
    QString out;
};

// Refusals of the call itself: the message, then the usage.
int usage(const QString& message) {
    if (!message.isEmpty())
        err() << message << Qt::endl;
    return usageError(kCommand);
}

// `known` holds the report name first, then the keys it accepts. Only the first --out is taken,
// together with the word after it. A trailing --out with nothing after it returns nullopt with
// `message` left empty, so only the usage is printed. Every other word must be KEY=VALUE with a
// non-empty key. "year=2023" is stored as YEAR → "2023", and a repeated key overwrites the earlier
// value.
std::optional<Call> parse(const QStringList& args, const QStringList& known, QString& message) {
    Call call;
    QStringList a = args;
    if (const int at = int(a.indexOf(QStringLiteral("--out"))); at >= 0) {
        if (at + 1 >= a.size())
            return std::nullopt;
        call.out = a.at(at + 1);
        a.remove(at, 2);
    }
    for (const QString& arg : a) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? arg.left(eq).toUpper() : arg;
        if (eq <= 0 || !known.contains(key)) {
            // known.first() is the report name, so the refusal names the report whose keys were
            // checked.
            message = QStringLiteral("Cheie necunoscuta pentru %1: %2").arg(known.first(), arg);
            return std::nullopt;
        }
        call.keys.insert(key, arg.mid(eq + 1));
    }
    return call;
}

// Accepts 0 through 9999999999 after trimming and clamps anything above INT_MAX. "9999999999"
// gives 2147483647, while "-1" or "12a" gives nullopt.
std::optional<int> number(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < 0 || v > 9999999999LL)
        return std::nullopt;
    return int(qMin<qint64>(v, std::numeric_limits<int>::max()));
}

std::optional<QDate> date(const QString& text) {
    return text::readDate(text);
}

// Reloads the administration settings on every call, then looks up the county by its stored code.
// A code missing from the list gives the container's default value.
PaymentReportConstants constants() {
    LoadAdministrationSettings(administration());
    const AdministrationValues& a = administration();
    PaymentReportConstants k;
    k.county = countyList().value(a.judet);
    return k;
}

// A failed document prints its error on standard error and exits refused. A written one prints
// only its path on standard output.
int result(const DocumentResult& r) {
    if (!r.ok()) {
        err() << r.error << Qt::endl;
        return ExitRefused;
    }
    out() << r.path << "\n";
    return ExitOk;
}

// A name key must be one of the dialog's list entries ("* indiferent *" or a stored name).
bool checkName(const Call& call, const QString& key, const QStringList& entries,
               const QString& label, QString& value, QString& message) {
    // An absent key defaults to kAnyEntry, which always passes. `value` is assigned even when the
    // check then fails.
    value = call.keys.value(key, kAnyEntry);
    if (value == kAnyEntry || entries.contains(value))
        return true;
    message = QStringLiteral("%1=%2: nu este in lista \"%3\"").arg(key, value, label);
    return false;
}

// Report name and keys are checked before the data folder is opened. The three tables must exist
// before any report is built. Each branch then validates its own keys against values read from the
// database and hands the selection to its report.
int run(const QStringList& args) {
    if (args.isEmpty())
        return usage({});
    // The lease schedule's closing notice goes to stderr.
    CliInteraction notices(false);
    const QString name = args.first().toLower();
    // Per report: its name, then the keys it accepts. Parse rejects any other key before anything
    // is opened.
    static const QHash<QString, QStringList> known = {
        {QStringLiteral("bordplc"), {"bordplc", "YEAR", "LESSOR", "LESSEE", "NRFROM", "NRTO"}},
        {QStringLiteral("bordplati"), {"bordplati", "YEAR", "LESSEE"}},
        {QStringLiteral("cenplati"), {"cenplati", "YEAR", "LESSOR", "LESSEE", "NRFROM", "NRTO"}},
        {QStringLiteral("listaplati"), {"listaplati", "FROM", "TO"}},
        {QStringLiteral("d112"), {"d112", "FROM", "TO", "MONTH", "YEAR", "LESSOR", "LESSEE"}},
    };
    if (!known.contains(name))
        return usage(QStringLiteral("Raport necunoscut: %1").arg(args.first()));
    QString message;
    // Only the words after the report name are passed, so "--out" is looked for among the keys.
    const auto call = parse(args.mid(1), known.value(name), message);
    if (!call)
        return usage(message);

    // The open result holds a pointer to the database, hence the double dereference below.
    auto opened = dbase::Database::open(appState().dataFolder);
    if (!opened) {
        err() << opened.error().text() << Qt::endl;
        return ExitRefused;
    }
    dbase::Database& db = **opened;
    // All three tables are required even for reports that may read fewer of them.
    for (const char* table : {"Contract", "Parcele", "Plati2"}) {
        if (!db.hasTable(QLatin1String(table))) {
            err() << appState().dataFolder << ": lipseste tabela " << table << Qt::endl;
            return ExitRefused;
        }
    }
    const QDate today = QDate::currentDate();

    // These two reports share one selection: a year, a contract number range and lessor/lessee
    // names.
    if (name == QLatin1String("bordplc") || name == QLatin1String("cenplati")) {
        PaymentSelection s;
        s.year = today.year();
        if (call->keys.contains("YEAR")) {
            const auto y = number(call->keys.value("YEAR"));
            if (!y)
                return usage(QStringLiteral("YEAR=%1 nu este un an").arg(call->keys.value("YEAR")));
            s.year = *y;
        }
        // Each key is paired with a pointer to its field. An absent key leaves the
        // PaymentSelection default in place.
        for (const auto& [key, bound] : {std::pair{"NRFROM", &s.numberFrom}, std::pair{"NRTO", &s.numberTo}}) {
            if (!call->keys.contains(key))
                continue;
            const auto n = number(call->keys.value(key));
            if (!n)
                return usage(QStringLiteral("%1=%2 nu este un numar de contract")
                                 .arg(key, call->keys.value(key)));
            *bound = *n;
        }
        // checkNumberRange returns an empty string when the range is acceptable, otherwise the
        // message to print.
        if (const QString bad = checkNumberRange(s.numberFrom, s.numberTo); !bad.isEmpty())
            return usage(bad);
        auto lessors = ContractNames(db, QStringLiteral("NUME1"), true);
        auto lessees = ContractNames(db, QStringLiteral("NUME2"), true);
        if (!lessors || !lessees) {
            // Prints the error of whichever list failed, the lessors' when both did.
            err() << (lessors ? lessees.error() : lessors.error()).text() << Qt::endl;
            return ExitRefused;
        }
        if (!checkName(*call, "LESSOR", *lessors, "Arendator", s.lessor, message) ||
            !checkName(*call, "LESSEE", *lessees, "Arendas", s.lessee, message))
            return usage(message);
        if (name == QLatin1String("bordplc"))
            return result(LeaseScheduleReport(db, s, constants(), call->out));
        return result(PaymentSummaryReport(db, s, today, call->out));
    }

    if (name == QLatin1String("bordplati")) {
        auto years = PaymentYears(db, true);
        auto lessees = ContractNames(db, QStringLiteral("NUME2"), false);
        if (!years || !lessees) {
            err() << (years ? lessees.error() : years.error()).text() << Qt::endl;
            return ExitRefused;
        }
        // Without YEAR the first year in the list is used. An empty list gives an empty text,
        // which is refused below.
        const QString yearText = call->keys.value("YEAR", years->value(0));
        if (yearText.isEmpty() || !years->contains(yearText.trimmed()))
            return usage(QStringLiteral("Nu ati ales Anul aferent!"));
        QString lessee;
        if (!checkName(*call, "LESSEE", *lessees, "Arendas", lessee, message))
            return usage(message);
        return result(ProduceScheduleReport(db, yearText.trimmed().toInt(), lessee, call->out));
    }

    // listaplati and d112: a period.
    QDate from = name == QLatin1String("listaplati") ? today.addMonths(-6) : today;
    QDate to = today;
    for (const auto& [key, day] : {std::pair{"FROM", &from}, std::pair{"TO", &to}}) {
        if (!call->keys.contains(key))
            continue;
        const auto d = date(call->keys.value(key));
        if (!d)
            return usage(QStringLiteral("%1=%2 nu este o data zz.ll.aaaa").arg(key, call->keys.value(key)));
        *day = *d;
    }
    // A monthly declaration: MONTH=mm.yyyy is that month's first to last day.
    if (call->keys.contains("MONTH")) {
        // MONTH=03.2024 becomes "01.03.2024", the first of March. MONTH may not be combined with
        // FROM or TO.
        const QDate first = QDate::fromString(QStringLiteral("01.") + call->keys.value("MONTH").trimmed(),
                                              QStringLiteral("dd.MM.yyyy"));
        if (!first.isValid() || call->keys.contains("FROM") || call->keys.contains("TO"))
            return usage(QStringLiteral("MONTH=%1: o luna ll.aaaa, fara FROM si TO")
                             .arg(call->keys.value("MONTH")));
        std::tie(from, to) = MonthPeriod(first.year(), first.month());
    }
    // Equal dates are accepted, so a one-day period is allowed.
    if (to < from)
        return usage(QStringLiteral("Perioada incorecta!"));
    if (name == QLatin1String("listaplati"))
        return result(PaymentListReport(db, from, to, call->out));

    // For d112 the year is a text checked against the years list, not a number, and it defaults to
    // kAnyEntry like the names.
    Declaration112Selection s{from, to};
    auto years = PaymentYears(db, false);
    auto lessors = ContractNames(db, QStringLiteral("NUME1"), false);
    auto lessees = ContractNames(db, QStringLiteral("NUME2"), false);
    if (!years || !lessors || !lessees) {
        // Reports the first list that failed, in the order years, lessors, lessees.
        err() << (!years ? years.error() : !lessors ? lessors.error() : lessees.error()).text()
              << Qt::endl;
        return ExitRefused;
    }
    if (!checkName(*call, "YEAR", *years, "An aferent", s.year, message) ||
        !checkName(*call, "LESSOR", *lessors, "Arendator", s.lessor, message) ||
        !checkName(*call, "LESSEE", *lessees, "Arendas", s.lessee, message))
        return usage(message);
    return result(Declaration112Report(db, s, constants(), call->out));
}

// One command, registered with its usage text and handler.
const Registration registration{
    {kCommand,
     QStringLiteral("payreport bordplc|cenplati [YEAR=Y] [LESSOR=..] [LESSEE=..] [NRFROM=1] "
                    "[NRTO=999999] [--out FILE] | payreport bordplati [YEAR=Y] [LESSEE=..] [--out FILE] "
                    "| payreport listaplati|d112 [FROM=dd.mm.yyyy] [TO=dd.mm.yyyy] (d112: [MONTH=mm.yyyy] "
                    "[YEAR=Y] [LESSOR=..] [LESSEE=..]) [--out FILE]"),
     run},
};

}  // namespace
}  // namespace tolvan::cli
