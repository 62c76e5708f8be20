/*
 * Builds two payment workbooks from Plati2 rows joined to their contracts: a yearly summary and a
 * list of the payments in a period. PaymentSummaryQuery composes the statement of one summary
 * sheet, and PaymentSummaryReport runs it once per sheet. PaymentListReport first fills a
 * temporary Parc table with one locality per contract, then runs one date-range query per payment
 * document and left-joins Parc to it. Both reports copy a template to a file that is removed on
 * return, open it in ModelFiller, and fill each sheet's #AZI heading and rows. They end on sheet 0
 * and hand the model to FinishModelReport.
 */
#include "payments/core/report_summary.h"

#include "contracts/core/records.h"
#include "payments/core/payment_records.h"
#include "reports/core/model_filler.h"
#include "startup/core/interaction.h"

#include <QFile>

namespace tolvan {

namespace {

// Deletes the file at `path` when the scope ends, so the template copy goes away on every return,
// early failures included; an empty path, left by a failed copy, deletes nothing.
struct RemoveFile {
    QString path;
    ~RemoveFile() {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

}  // namespace

// In every join of this file Plati2 is read once and each row finds its contract by id
// (CROSS JOIN keeps that order): the other way round would scan Plati2 once per contract.
std::pair<QString, QVariantList> PaymentSummaryQuery(int sheet, const PaymentSelection& s) {
    // CNP1 belongs to the contract: it groups nothing apart, and marks legal entities.
    const QString group = QStringLiteral("A.NUME1, A.NRCON, A.NRCPER, A.DATACON, A.CNP1");
    // Lessors (and products) in the Romanian order.
    const QString order = QStringLiteral("A.NUME1 COLLATE RO, A.NRCON, A.NRCPER, A.DATACON, A.CNP1");
    QString select;
    QString condition;
    QString extraGroup;
    QString extraOrder;
    // The year is the first bound value because the first placeholder is B.ANAFERENT = ?. Every
    // later append must follow the order of the ? marks in `sql`: the DOCJUS value, then the two
    // number bounds, then the lessor, then the lessee.
    QVariantList params = {s.year};
    switch (sheet) {
        // Sheet 0 sums what was due and what was paid, keeping only rows where either amount is
        // positive.
        case 0:
            select = QStringLiteral("COALESCE(SUM(B.DEPLATA), 0) AS DEPLATA, "
                                    "COALESCE(SUM(B.PLATA), 0) AS PLATA");
            condition = QStringLiteral(" AND (B.DEPLATA > 0 OR B.PLATA > 0)");
            break;
        // Sheets 1 and 2 take the first and second payment documents: sheet 1 binds
        // paymentDocuments().at(0), and sheet 2 binds at(1).
        case 1:
        case 2:
            select = QStringLiteral("COALESCE(SUM(B.PLATA), 0) AS PLATA");
            condition = QStringLiteral(" AND B.PLATA > 0 AND B.DOCJUS = ?");
            params << paymentDocuments().at(sheet - 1);
            break;
        // Every other sheet number, 3 and also any out-of-range value, binds the third document.
        // It also groups by product and unit, so a contract paid in two products gets two rows.
        default:
            select = QStringLiteral("B.PRODUS, B.UM, COALESCE(SUM(B.BUC), 0) AS BUC, "
                                    "COALESCE(SUM(B.PLATA), 0) AS PLATA");
            condition = QStringLiteral(" AND B.PLATA > 0 AND B.DOCJUS = ?");
            params << paymentDocuments().at(2);
            extraGroup = QStringLiteral(", B.PRODUS, B.UM");
            extraOrder = QStringLiteral(", B.PRODUS COLLATE RO, B.UM COLLATE RO");
            break;
    }
    // The group columns come before the sums, so each row starts with the contract columns that
    // MarkLegalEntities reads (NUME1, CNP1).
    QString sql = QStringLiteral("SELECT %1, %2 FROM Plati2 B CROSS JOIN Contract A ON A.IDCON = B.IDCON "
                                 "WHERE B.ANAFERENT = ?")
                      .arg(group, select) +
                  condition;
    // Both number bounds, only when the upper one is above 0.
    if (s.numberTo > 0) {
        // BETWEEN includes both ends: with bounds 10 and 20, contracts 10 and 20 are both kept.
        sql += QStringLiteral(" AND A.NRCON BETWEEN ? AND ?");
        params << s.numberFrom << s.numberTo;
    }
    if (isChosen(s.lessor)) {
        sql += QStringLiteral(" AND A.NUME1 = ?");
        params << s.lessor;
    }
    if (isChosen(s.lessee)) {
        sql += QStringLiteral(" AND A.NUME2 = ?");
        params << s.lessee;
    }
    // `extraGroup` and `extraOrder` stay empty except on the produce sheet, where they add PRODUS
    // and UM after the contract columns.
    sql += QStringLiteral(" GROUP BY %1%2 ORDER BY %3%4").arg(group, extraGroup, order, extraOrder);
    return {sql, params};
}

DocumentResult PaymentSummaryReport(dbase::Database& db, const PaymentSelection& s,
                                    const QDate& today, const QString& out) {
    QString error;
    // CopyFixedTemplate returns an empty path on failure and leaves the reason in `error`.
    RemoveFile copy{CopyFixedTemplate(QStringLiteral("CenPlati"), QStringLiteral("CenP"), error)};
    if (copy.path.isEmpty())
        return DocumentResult::fail(error);
    ModelFiller model;
    if (!model.OpenTemplate(copy.path))
        return DocumentResult::fail(model.errorString());
    // An empty text means the failure is the model's own, read from errorString() before Close().
    auto fail = [&model](const QString& text) {
        const QString why = text.isEmpty() ? model.errorString() : text;
        model.Close();
        return DocumentResult::fail(why);
    };
    const QString heading =
        QStringLiteral("pe anul %1, la data de %2").arg(yearText(s.year), dateText(today));
    ProgressScope progress(QStringLiteral("Creez centralizatorul..."), kSummarySheets);
    // The loop also stops at the template's sheet count, so a template with fewer sheets fills
    // only the sheets it has.
    for (int sheet = 0; sheet < kSummarySheets && sheet < model.XCell().sheetCount(); ++sheet) {
        const auto [sql, params] = PaymentSummaryQuery(sheet, s);
        auto r = db.query(sql, params);
        if (!r)
            return fail(r.error().text());
        model.XCell().setActiveSheet(sheet);
        // ZeroText is set again on each sheet before that sheet is filled.
        model.ZeroText = 0;
        if (!model.ReplaceText(QStringLiteral("#AZI"), heading) ||
            !model.FillRows(MarkLegalEntities(QueryRows(*r), QStringLiteral("NUME1"),
                                              QStringLiteral("CNP1"))))
            return fail({});
        progress.step();
    }
    // The workbook is left on its first sheet before FinishModelReport receives it.
    model.XCell().setActiveSheet(0);
    return FinishModelReport(model, out);
}

DocumentResult PaymentListReport(dbase::Database& db, const QDate& from, const QDate& to,
                                 const QString& out) {
    QString error;
    RemoveFile copy{
        CopyFixedTemplate(QStringLiteral("ListaPlati"), QStringLiteral("ListaP"), error)};
    if (copy.path.isEmpty())
        return DocumentResult::fail(error);

    // Each contract's locality: that of its largest parcel (the first of equal ones).
    (void)db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.Parc"));
    // Drops temp.Parc on every return from here on. The drop just above clears a table left behind
    // by an earlier run, so that CREATE TEMP TABLE can succeed.
    struct DropWork {
        dbase::Database& db;
        ~DropWork() { (void)db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.Parc")); }
    } dropWork{db};
    if (auto st = db.exec(QStringLiteral(
            "CREATE TEMP TABLE Parc (IDCON DECIMAL(10,0), SUPRAF DECIMAL(10,4), LOC1 CHAR(32))"));
        !st)
        return DocumentResult::fail(st.error().text());
    // Parcels without an area are skipped, so a contract with none gets no Parc row, and its LOC1
    // comes back NULL through the LEFT JOIN. Example: parcels (IDPARC 7, 2.5 ha), (IDPARC 3, 2.5
    // ha) and (IDPARC 9, 1 ha) rank IDPARC 3 first, because ties sort by IDPARC.
    if (auto st = db.exec(QStringLiteral(
            "INSERT INTO temp.Parc SELECT IDCON, SUPRAF, LOCALIT FROM ("
            "SELECT IDCON, SUPRAF, LOCALIT, ROW_NUMBER() OVER "
            "(PARTITION BY IDCON ORDER BY SUPRAF DESC, IDPARC) AS K "
            "FROM Parcele WHERE SUPRAF IS NOT NULL) WHERE K = 1"));
        !st)
        return DocumentResult::fail(st.error().text());
    // The index serves the LEFT JOIN lookup that each payment row makes by IDCON.
    if (auto st = db.exec(QStringLiteral("CREATE INDEX temp.ParcIdcon ON Parc (IDCON)")); !st)
        return DocumentResult::fail(st.error().text());

    // The model is opened only after Parc is ready, so a database failure above needs no Close().
    ModelFiller model;
    if (!model.OpenTemplate(copy.path))
        return DocumentResult::fail(model.errorString());
    auto fail = [&model](const QString& text) {
        const QString why = text.isEmpty() ? model.errorString() : text;
        model.Close();
        return DocumentResult::fail(why);
    };
    const QString heading = QStringLiteral("in perioada %1 - %2").arg(dateText(from), dateText(to));
    ProgressScope progress(QStringLiteral("Creez lista platilor..."), int(paymentDocuments().size()));
    // Sheet i lists the payments of paymentDocuments().at(i), as far as the template has sheets.
    for (int sheet = 0; sheet < paymentDocuments().size() && sheet < model.XCell().sheetCount();
         ++sheet) {
        // PLATA <> 0 keeps negative payments too, unlike the summary's PLATA > 0. Both dates are
        // inclusive, and rows sort by date, then by payment number.
        auto r = db.query(
            QStringLiteral("SELECT A.NUME1, C.LOC1, A.NRCON, A.NRCPER, A.DATACON, A.CNP1, B.* "
                           "FROM Plati2 B CROSS JOIN Contract A ON A.IDCON = B.IDCON "
                           "LEFT JOIN temp.Parc C ON C.IDCON = A.IDCON "
                           "WHERE B.DATAP BETWEEN ? AND ? AND B.PLATA <> 0 AND B.DOCJUS = ? "
                           "ORDER BY B.DATAP, B.NRP COLLATE RO"),
            {from, to, paymentDocuments().at(sheet)});
        if (!r)
            return fail(r.error().text());
        model.XCell().setActiveSheet(sheet);
        model.ZeroText = 0;
        if (!model.ReplaceText(QStringLiteral("#AZI"), heading) ||
            !model.FillRows(MarkLegalEntities(QueryRows(*r), QStringLiteral("NUME1"),
                                              QStringLiteral("CNP1"))))
            return fail({});
        progress.step();
    }
    model.XCell().setActiveSheet(0);
    return FinishModelReport(model, out);
}

}  // namespace tolvan
