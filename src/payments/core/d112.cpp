#include "payments/core/d112.h"

#include "reports/core/detailrow.h"
#include "reports/core/model_filler.h"
#include "startup/core/helpers.h"
#include "startup/core/interaction.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace tolvan {

Declaration112Figures BackwardsFromNet(double net, const PaymentReportConstants& k) {
    const double yearlyWages = 12 * k.salarMin;
    const double share = 1 - k.impozit * (k.bazaC / 100) / 100;
    const double yearlyContribution = RoundWhole(k.cassp * yearlyWages / 100);
    double gross = share > 0 ? net / share : 0;
    double contribution = 0;
    // The threshold is compared with the gross amount here (the amount-due editor compares
    // the base): the lessor bears the contribution, so the gross is raised by it.
    if (gross >= yearlyWages) {
        gross += yearlyContribution / share;
        contribution = yearlyContribution;
    }
    const double base = k.bazaC * gross / 100;
    const double tax = k.impozit * base / 100;
    return {RoundWhole(gross), RoundWhole(base), RoundWhole(tax), RoundWhole(contribution)};
}

std::pair<QString, QString> SplitLessorName(const QString& name) {
    const QString reduced = name.simplified();
    const qsizetype blank = reduced.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {reduced, QString()};
    return {reduced.left(blank).trimmed(), reduced.mid(blank + 1).trimmed()};
}

dbase::Result<QList<Declaration112Line>> Declaration112Lines(dbase::Database& db,
                                                             const Declaration112Selection& s,
                                                             const PaymentReportConstants& k) {
    // Plati2 drives the join (CROSS JOIN keeps the order) and finds each contract by id.
    QString sql = QStringLiteral(
        "SELECT A.NUME1, A.CNP1, SUM(B.PLATA) FROM Plati2 B CROSS JOIN Contract A ON A.IDCON = B.IDCON "
        "WHERE A.TIPCON = 'ARENDA' AND B.TIPPLATA = 0 AND B.PLATA <> 0 "
        "AND B.DATAP BETWEEN ? AND ?");
    QVariantList params = {s.from, s.to};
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
    sql += QStringLiteral(" GROUP BY A.NUME1, A.CNP1");
    auto r = db.query(sql, params);
    if (!r)
        return r.error();

    // One line per lessor and code: spellings that differ only in blanks are one lessor,
    // and the computation runs on what he was paid in all.
    QList<Declaration112Line> lines;
    QHash<QString, int> byKey;
    for (int i = 0; i < r->rowCount(); ++i) {
        const auto [nume, prenume] = SplitLessorName(r->value(i, 0).toString());
        const QString cnp = r->value(i, 1).toString().trimmed();
        const QString key = nume + QChar(0) + prenume + QChar(0) + cnp;
        auto at = byKey.constFind(key);
        if (at == byKey.constEnd()) {
            at = byKey.insert(key, int(lines.size()));
            lines.append({nume, prenume, cnp, 0, {}});
        }
        lines[*at].net += fill::numberOf(r->value(i, 2));
    }
    ProgressScope progress(QStringLiteral("Creez D112..."), int(lines.size()) / 100 + 1);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0 && i % 100 == 0) {
            progress.step();
            fill::processPendingEvents();
        }
        // The net sum is kept with two decimals, as paid.
        lines[i].net = std::round(lines[i].net * 100) / 100;
        lines[i].figures = BackwardsFromNet(lines[i].net, k);
    }
    std::sort(lines.begin(), lines.end(), [](const Declaration112Line& a, const Declaration112Line& b) {
        if (a.nume != b.nume)
            return a.nume < b.nume;
        if (a.prenume != b.prenume)
            return a.prenume < b.prenume;
        return a.cnp < b.cnp;
    });
    return lines;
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

DocumentResult Declaration112Report(dbase::Database& db, const Declaration112Selection& s,
                                    const PaymentReportConstants& k, const QString& out) {
    if (s.to < s.from)
        return DocumentResult::fail(QStringLiteral("Perioada incorecta!"));
    auto lines = Declaration112Lines(db, s, k);
    if (!lines)
        return DocumentResult::fail(lines.error().text());
    QString error;
    const QString copy = CopyFixedTemplate(QStringLiteral("D112"), QStringLiteral("D112_"), error);
    if (copy.isEmpty())
        return DocumentResult::fail(error);
    ModelFiller model;
    DocumentResult result;
    if (!model.OpenTemplate(copy)) {
        result = DocumentResult::fail(model.errorString());
    } else {
        model.ZeroText = 0;
        if (model.FillRows(Declaration112Rows(*lines, k.county))) {
            result = FinishModelReport(model, out);
        } else {
            result = DocumentResult::fail(model.errorString());
            model.Close();
        }
    }
    QFile::remove(copy);
    return result;
}

}  // namespace tolvan
