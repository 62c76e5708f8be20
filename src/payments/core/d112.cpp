/*
 * Builds declaration 112 of lease income, turning each natural-person lessor's payments in a
 * period into gross, taxable base, tax and health contribution. Declaration112Lines sums PLATA in
 * bani per lessor name, code and reference year. It then reads the unpaid amount-due rows of the
 * same selection. Per year, `withheld` recomputes the editor's taxes from those rows and takes the
 * paid share; failing that, `backwards` derives the figures from the paid net alone. Lines are
 * sorted in Romanian order, and checksOf lists doubtful codes, names and years.
 * Declaration112Report fills a copy of the D112 template with the lines and, when a second sheet
 * exists, the checks.
 */
#include "payments/core/d112.h"

#include "payments/core/amount_due.h"
#include "platform/text/collation.h"
#include "reports/core/detailrow.h"
#include "reports/core/model_filler.h"
#include "startup/core/helpers.h"
#include "startup/core/interaction.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tolvan {
namespace {

// Figures before they are rounded for the declaration.
struct Exact {
    // Figures are in lei, unrounded. A lessor's years are summed first and rounded once, so
    // per-year rounding does not add up.
    double gross = 0;
    double base = 0;
    double tax = 0;
    double contribution = 0;

    Exact& operator+=(const Exact& o) {
        gross += o.gross;
        base += o.base;
        tax += o.tax;
        contribution += o.contribution;
        return *this;
    }
    // Takes the share of the withheld figures that the payments make of the recorded net.
    Exact scaled(double r) const { return {gross * r, base * r, tax * r, contribution * r}; }
    Declaration112Figures rounded() const {
        return {RoundWhole(gross), RoundWhole(base), RoundWhole(tax), RoundWhole(contribution)};
    }
};

// Inverts the editor's rule net = gross x share - contribution. With impozit 10 and bazaC 60,
// share is 0.94: a net of 940 gives gross 1000, base 600 and tax 60 while the base stays under the
// threshold.
Exact backwards(double net, const TaxConstants& k) {
    const double share = 1 - k.impozit * k.bazaC / 10000;
    // No gross leaves a positive net, so all figures stay 0.
    if (share <= 0)
        return {};
    const double threshold = 12 * k.salarMin;
    double gross = net / share;
    double contribution = 0;
    // The editor's rule: the contribution is due once the taxable base reaches the threshold.
    if (k.bazaC * gross / 100 >= threshold) {
        contribution = k.cassp * threshold / 100;
        gross = (net + contribution) / share;
    }
    const double base = k.bazaC * gross / 100;
    return {gross, base, k.impozit * base / 100, contribution};
}

// The gross amount an amount-due row was written for. The editor stores BUC = gross / price
// to two decimals, so BUC x PRETU misses the gross by up to half a ban times the price: a
// whole number of lei within that is the gross the editor proposed.
double dueGross(double buc, double price) {
    // A gross of 1000 at 4.97 was stored as BUC 201.21. The product 1000.0137 lies within 4.97 x
    // 0.005 of 1000, so 1000 is taken; anything farther is kept to the ban.
    const double value = buc * price;
    const double whole = std::round(value);
    if (std::fabs(value - whole) <= std::fabs(price) * 0.005 + 1e-9)
        return whole;
    return std::round(value * 100) / 100;
}

struct DueRow {
    double gross = 0;
    double net = 0;  // DEPLATA as recorded
};

// One lessor's payments of one year and his amounts due of that year.
struct YearPart {
    // From SUM(ROUND(PLATA * 100)), so already exact bani.
    qint64 paid = 0;  // bani
    QList<DueRow> dues;
};

// What the editor withheld from the year's amounts due, in the share the payments make of
// their net; nullopt when there is none, or one does not recompute to its recorded net.
std::optional<Exact> withheld(const YearPart& y, const TaxConstants& k) {
    // ComputeTaxes runs without the legal-entity flag; such lessors never get here. One row whose
    // net differs in bani from its DEPLATA, e.g. written under other constants, drops the whole
    // year to `backwards`.
    Exact sum;
    qint64 net = 0;
    for (const DueRow& d : y.dues) {
        const TaxResult t = ComputeTaxes(d.gross, k);
        if (toBani(t.net) != toBani(d.net))
            return std::nullopt;
        sum += {d.gross, t.base, t.tax, t.cass};
        net += toBani(t.net);
    }
    if (net <= 0)
        return std::nullopt;
    // Dues netting 940 lei with 470 paid scale every figure by 0.5.
    return y.paid == net ? sum : sum.scaled(double(y.paid) / double(net));
}

struct Lessor {
    QString nume;
    QString prenume;
    QString cnp;
    // Keyed by reference year, so years run in ascending order.
    QMap<int, YearPart> years;
    qint64 paid() const {
        qint64 total = 0;
        for (const YearPart& y : years)
            total += y.paid;
        return total;
    }
};

QString lessorKey(const QString& nume, const QString& prenume, const QString& cnp) {
    // The QChar(0) separators keep "AB"+"C" and "A"+"BC" apart.
    return nume + QChar(0) + prenume + QChar(0) + cnp;
}

QString fullName(const Lessor& l) {
    return l.prenume.isEmpty() ? l.nume : l.nume + QLatin1Char(' ') + l.prenume;
}

// The conditions of the selection on Plati2 B joined with Contract A.
dbase::Result<std::pair<QString, QVariantList>> selectionFilter(const Declaration112Selection& s) {
    QString sql;
    QVariantList params;
    // Each chosen criterion appends an AND condition and its bound value in the same order. A year
    // that does not read as an integer fails the whole selection.
    if (isChosen(s.year)) {
        bool ok = false;
        const int year = s.year.toInt(&ok);
        if (!ok)
            return dbase::Error{QStringLiteral("Declaratia 112"), -1,
                                QStringLiteral("Anul aferent %1 nu este un an!").arg(s.year)};
        sql += QStringLiteral(" AND B.ANAFERENT = ?");
        params << year;
    }
    if (isChosen(s.lessee)) {
        sql += QStringLiteral(" AND A.NUME2 = ?");
        params << s.lessee;
    }
    if (isChosen(s.lessor)) {
        sql += QStringLiteral(" AND A.NUME1 = ?");
        params << s.lessor;
    }
    return std::pair{sql, params};
}

// "De verificat": codes that are no CNP, one CNP under two names, one name under two CNPs,
// and the years whose payments were computed without their own constants.
QList<Declaration112Check> checksOf(const QList<Lessor>& lessors, const PaymentReportConstants& k) {
    QHash<QString, QStringList> namesOfCode;
    QHash<QString, QStringList> codesOfName;
    for (const Lessor& l : lessors) {
        // Empty codes are not grouped, so lessors without a CNP are not reported as sharing one.
        if (!l.cnp.isEmpty() && !namesOfCode[l.cnp].contains(fullName(l)))
            namesOfCode[l.cnp] << fullName(l);
        if (!codesOfName[fullName(l)].contains(l.cnp))
            codesOfName[fullName(l)] << l.cnp;
    }
    QList<Declaration112Check> checks;
    QSet<int> years;
    for (const Lessor& l : lessors) {
        const QString name = fullName(l);
        const auto add = [&](const QString& reason) { checks.append({name, l.cnp, reason}); };
        if (l.cnp.isEmpty())
            add(QStringLiteral("CNP lipsa"));
        else if (!IsValidCnp(l.cnp))
            add(QStringLiteral("CNP invalid"));
        // The copy drops this lessor's own name; what remains are the other names under the same
        // code.
        if (QStringList others = namesOfCode.value(l.cnp); others.size() > 1) {
            others.removeAll(name);
            add(QStringLiteral("Acelasi CNP si la: ") + others.join(QStringLiteral(", ")));
        }
        if (QStringList others = codesOfName.value(name); others.size() > 1) {
            others.removeAll(l.cnp);
            // An empty code among the others is shown as "fara CNP".
            for (QString& c : others)
                if (c.isEmpty())
                    c = QStringLiteral("fara CNP");
            add(QStringLiteral("Acelasi nume cu alt CNP: ") + others.join(QStringLiteral(", ")));
        }
        for (auto y = l.years.keyBegin(); y != l.years.keyEnd(); ++y)
            years.insert(*y);
    }
    QList<int> sorted(years.begin(), years.end());
    std::sort(sorted.begin(), sorted.end());
    for (int year : sorted) {
        const YearConstants y = k.year(year);
        QStringList borrowed;
        // PRETGRAU plays no part in the taxes, so only the other keys count. A key whose value
        // comes from a section other than the year's own is listed as borrowed.
        for (const QString& key : taxConstantKeys())
            if (key != QLatin1String("PRETGRAU") && y.from(key) != yearSection(year))
                borrowed << key;
        if (!borrowed.isEmpty())
            checks.append({QStringLiteral("Anul %1").arg(year), QString(),
                           QStringLiteral("Plati ale unui an fara constantele lui (%1): %2 luate "
                                          "din CONST sau implicite")
                               .arg(yearSection(year), borrowed.join(QStringLiteral(", ")))});
    }
    return checks;
}

}  // namespace

std::pair<QDate, QDate> MonthPeriod(int year, int month) {
    // The last day is the next month's first minus one: (2026, 2) gives 2026-02-01 to 2026-02-28.
    const QDate first(year, month, 1);
    return {first, first.addMonths(1).addDays(-1)};
}

Declaration112Figures BackwardsFromNet(double net, const TaxConstants& k) {
    return backwards(net, k).rounded();
}

// The first word is the surname and the rest the first names: "POPESCU  ION  VASILE" gives
// ("POPESCU", "ION VASILE").
std::pair<QString, QString> SplitLessorName(const QString& name) {
    const QString reduced = name.simplified();
    const qsizetype blank = reduced.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {reduced, QString()};
    return {reduced.left(blank).trimmed(), reduced.mid(blank + 1).trimmed()};
}

dbase::Result<Declaration112Result> Declaration112Lines(dbase::Database& db,
                                                        const Declaration112Selection& s,
                                                        const PaymentReportConstants& k) {
    const auto filter = selectionFilter(s);
    if (!filter)
        return filter.error();
    // Plati2 drives the joins (CROSS JOIN keeps the order) and finds each contract by id.
    // Amounts are summed in bani, so the sums are exact.
    QVariantList params = {s.from, s.to};
    params += filter->second;
    // Grouped by the stored NUME1 and CNP1; spellings that differ only in blanks merge afterwards
    // through lessorOf.
    auto paid = db.query(
        QStringLiteral("SELECT A.NUME1, A.CNP1, B.ANAFERENT, SUM(ROUND(B.PLATA * 100)) "
                       "FROM Plati2 B CROSS JOIN Contract A ON A.IDCON = B.IDCON "
                       "WHERE A.TIPCON = 'ARENDA' AND B.PLATA <> 0 AND B.DATAP BETWEEN ? AND ?") +
            filter->first + QStringLiteral(" GROUP BY A.NUME1, A.CNP1, B.ANAFERENT"),
        params);
    if (!paid)
        return paid.error();

    // One lessor per name (blanks reduced) and code; legal entities pay their own taxes.
    QList<Lessor> lessors;
    QHash<QString, int> byKey;
    // A legal entity's code gives nullptr and its payments are skipped. The pointer is used before
    // the next append can move the list.
    const auto lessorOf = [&](const QString& name, const QString& code) -> Lessor* {
        const auto [nume, prenume] = SplitLessorName(name);
        const QString cnp = code.trimmed();
        if (IsLegalEntityCode(cnp))
            return nullptr;
        const QString key = lessorKey(nume, prenume, cnp);
        auto at = byKey.constFind(key);
        if (at == byKey.constEnd()) {
            at = byKey.insert(key, int(lessors.size()));
            lessors.append({nume, prenume, cnp, {}});
        }
        return &lessors[*at];
    };
    for (int i = 0; i < paid->rowCount(); ++i)
        if (Lessor* l = lessorOf(paid->value(i, 0).toString(), paid->value(i, 1).toString()))
            l->years[int(paid->value(i, 2).toLongLong())].paid +=
                qint64(fill::numberOf(paid->value(i, 3)));

    if (!lessors.isEmpty()) {
        // The amount-due rows take only the filter's conditions, not the payment period, and count
        // only for the lessors and years already found.
        auto dues = db.query(
            QStringLiteral("SELECT A.NUME1, A.CNP1, B.ANAFERENT, B.BUC, B.PRETU, B.DEPLATA "
                           "FROM Plati2 B CROSS JOIN Contract A ON A.IDCON = B.IDCON "
                           "WHERE A.TIPCON = 'ARENDA' AND B.DEPLATA > 0 AND COALESCE(B.PLATA, 0) = 0") +
                filter->first,
            filter->second);
        if (!dues)
            return dues.error();
        for (int i = 0; i < dues->rowCount(); ++i) {
            const auto [nume, prenume] = SplitLessorName(dues->value(i, 0).toString());
            const auto at = byKey.constFind(
                lessorKey(nume, prenume, dues->value(i, 1).toString().trimmed()));
            if (at == byKey.constEnd())
                continue;
            auto year = lessors[*at].years.find(int(dues->value(i, 2).toLongLong()));
            if (year == lessors[*at].years.end())
                continue;
            year->dues.append({dueGross(fill::numberOf(dues->value(i, 3)),
                                        fill::numberOf(dues->value(i, 4))),
                               fill::numberOf(dues->value(i, 5))});
        }
    }

    Declaration112Result d;
    // One progress step per hundred lessors.
    ProgressScope progress(QStringLiteral("Creez D112..."), int(lessors.size()) / 100 + 1);
    // Caches each year's constants so k.year is read once per year.
    QHash<int, TaxConstants> constants;
    for (int i = 0; i < lessors.size(); ++i) {
        if (i > 0 && i % 100 == 0) {
            progress.step();
            fill::processPendingEvents();
        }
        const Lessor& l = lessors[i];
        Exact figures;
        for (auto y = l.years.constBegin(); y != l.years.constEnd(); ++y) {
            if (!constants.contains(y.key()))
                constants.insert(y.key(), k.year(y.key()).values);
            const TaxConstants& c = constants[y.key()];
            figures += withheld(*y, c).value_or(backwards(double(y->paid) / 100, c));
        }
        // The net is everything paid, in lei; the figures are rounded once per lessor.
        d.lines.append({l.nume, l.prenume, l.cnp, double(l.paid()) / 100, figures.rounded()});
    }
    // By name in the Romanian order, as the register lists lessors (the surname has no blank,
    // so it comes first), then by code; the lessors to check in the same order.
    const std::vector<qsizetype> order = text::roOrder(lessors.size(), [&](qsizetype at) {
        return lessors[at].nume + QLatin1Char(' ') + lessors[at].prenume + QLatin1Char(' ') +
               lessors[at].cnp;
    });
    QList<Declaration112Line> lines;
    QList<Lessor> sorted;
    // `d.lines` and `lessors` were appended in the same order, so one index picks both.
    for (qsizetype i : order) {
        lines.append(std::move(d.lines[i]));
        sorted.append(std::move(lessors[i]));
    }
    d.lines = std::move(lines);
    // Built from the sorted lessors, so the checks follow the declaration's order.
    d.checks = checksOf(sorted, k);
    return d;
}

MemoryRows Declaration112Rows(const QList<Declaration112Line>& lines, const QString& county) {
    using K = RowSource::Kind;
    MemoryRows rows({{"NUME", K::Text},
                     {"PRENUME", K::Text},
                     {"CNP", K::Text},
                     {"NET", K::Number},
                     {"BRUT", K::Number},
                     {"BAZA", K::Number},
                     {"CASS", K::Number},
                     {"IMPOZIT", K::Number},
                     {"JUD", K::Text}});
    for (const Declaration112Line& l : lines)
        rows.addRow({l.nume, l.prenume, l.cnp, l.net, l.figures.gross, l.figures.base,
                     l.figures.contribution, l.figures.tax, county});
    return rows;
}

MemoryRows Declaration112CheckRows(const QList<Declaration112Check>& checks) {
    using K = RowSource::Kind;
    MemoryRows rows({{"NUME", K::Text}, {"CNP", K::Text}, {"MOTIV", K::Text}});
    for (const Declaration112Check& c : checks)
        rows.addRow({c.nume, c.cnp, c.reason});
    return rows;
}

DocumentResult Declaration112Report(dbase::Database& db, const Declaration112Selection& s,
                                    const PaymentReportConstants& k, const QString& out) {
    // The period is checked before anything is read.
    if (s.to < s.from)
        return DocumentResult::fail(QStringLiteral("Perioada incorecta!"));
    auto d = Declaration112Lines(db, s, k);
    if (!d)
        return DocumentResult::fail(d.error().text());
    QString error;
    // The template is worked on as a copy, which is removed whatever the outcome.
    const QString copy = CopyFixedTemplate(QStringLiteral("D112"), QStringLiteral("D112_"), error);
    if (copy.isEmpty())
        return DocumentResult::fail(error);
    ModelFiller model;
    DocumentResult result;
    if (!model.OpenTemplate(copy)) {
        result = DocumentResult::fail(model.errorString());
    } else {
        model.ZeroText = 0;
        // A template of an older build has no second sheet: the lines are still written.
        const bool filled =
            model.FillRows(Declaration112Rows(d->lines, k.county)) &&
            (model.XCell().sheetCount() < 2 ||
             (model.XCell().setActiveSheet(1) && model.FillRows(Declaration112CheckRows(d->checks)) &&
              model.XCell().setActiveSheet(0)));
        if (filled) {
            result = FinishModelReport(model, out);
        } else {
            result = DocumentResult::fail(model.errorString());
            model.Close();
        }
    }
    QFile::remove(copy);
    // Only a finished report shows the counts of lessors and of entries to check.
    if (result.ok())
        Mesaj(QStringLiteral("Declaratia 112"),
              QStringLiteral("Declaratia 112 are %1 arendatori.\rDe verificat: %2 (foaia \"De "
                             "verificat\").")
                  .arg(d->lines.size())
                  .arg(d->checks.size()),
              ButtonOk, KindInformation);
    return result;
}

}  // namespace tolvan
