/*
 * Builds the two yearly schedules. The lease schedule reads the leases in force into memory rows,
 * adjusts value and unit price by payment unit, and fills the data folder's template with them and
 * the year's tax constants. The produce schedule copies an embedded template and gathers into the
 * temporary table BPlati one zero row per contract in force plus one row per payment of the year.
 * It then fills one first-sheet block per named product and, on the second sheet, the contracts
 * whose summed payments are zero. Destructors drop the work table and remove the template copy on
 * every return.
 */
#include "payments/core/report_schedule.h"

#include "contracts/core/records.h"
#include "reports/core/detailrow.h"
#include "reports/core/export_filler.h"
#include "reports/core/model_filler.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"
#include "startup/core/tax_constants.h"

#include <QFile>

#include <cmath>

namespace tolvan {

namespace {

// Scales by 10^decimals, rounds half away from zero and scales back: roundTo(3.14159, 2) ->
// 314.159 -> 314 -> 3.14.
double roundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Drops a work table when the report ends, however it ends.
class TempTable {
public:
    // Keeps the database by reference, so the database has to outlive this object, because the
    // destructor still uses it.
    TempTable(dbase::Database& db, const QString& name) : m_db(db), m_name(name) {}
    // Dropping in the destructor means every early return of a report removes the table. The
    // status is ignored because a destructor has nowhere to report it.
    ~TempTable() { (void)m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(m_name)); }
    // Any existing table of that name is dropped first, so CREATE does not fail on it. A failed
    // drop is returned without attempting the create.
    dbase::Status create(const QString& columns) {
        if (auto s = m_db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(m_name)); !s)
            return s;
        return m_db.exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(m_name, columns));
    }

private:
    dbase::Database& m_db;
    QString m_name;
};

// The address line of the schedule: address, " loc." + locality, " jud." + county.
QString joinedAddress(const QString& address, const QString& locality, const QString& county) {
    QString text = address.trimmed();
    if (!locality.trimmed().isEmpty())
        text += QStringLiteral(" loc.") + locality.trimmed();
    if (!county.trimmed().isEmpty())
        text += QStringLiteral(" jud.") + county.trimmed();
    return cutToWidth(text.trimmed(), 200);
}

}  // namespace

// Equal bounds are accepted; only a reversed range is refused.
QString checkNumberRange(qint64 from, qint64 to) {
    return to < from ? QStringLiteral("Numerele de contract sunt incorecte!") : QString();
}

// Filters in SQL with bound parameters. The date window keeps leases signed on or before 1 June of
// the year and expiring after 1 January. Each bound of the number range is added only when it is
// above 0, and each name only when it is chosen.
dbase::Result<MemoryRows> LeaseScheduleRows(dbase::Database& db, const PaymentSelection& s,
                                            const PaymentReportConstants& k) {
    QString sql = QStringLiteral(
        "SELECT IDCON, NRCON, NRCPER, DATACON, TIPPLATA, SUPRAFT, NUME1, ADRESA1, LOC1, JUD1, "
        "CNP1, VALOARE, CISERIA, CINR FROM Contract "
        "WHERE TIPCON = 'ARENDA' AND DATACON <= ? AND EXPIRA > ?");
    QVariantList params = {QDate(s.year, 6, 1), QDate(s.year, 1, 1)};
    if (isChosen(s.lessor)) {
        sql += QStringLiteral(" AND NUME1 = ?");
        params << s.lessor;
    }
    if (isChosen(s.lessee)) {
        sql += QStringLiteral(" AND NUME2 = ?");
        params << s.lessee;
    }
    if (s.numberFrom > 0) {
        sql += QStringLiteral(" AND NRCON >= ?");
        params << s.numberFrom;
    }
    if (s.numberTo > 0) {
        sql += QStringLiteral(" AND NRCON <= ?");
        params << s.numberTo;
    }
    sql += QStringLiteral(" ORDER BY TIPPLATA, NRCON, NRCPER, DATACON");
    auto r = db.query(sql, params);
    if (!r)
        return r.error();

    using K = RowSource::Kind;
    // These columns are in the order addRow fills them. UM repeats the payment unit, NUME is NUME1
    // with any legal-entity mark, and ADRESA1 is the joined address. VALOARE may be multiplied by
    // the area, and PRETU is the unit price.
    MemoryRows rows({{"IDCON", K::Number},   {"NRCON", K::Number},  {"NRCPER", K::Text},
                     {"DATACON", K::Date},   {"TIPPLATA", K::Text}, {"UM", K::Text},
                     {"SUPRAFT", K::Number}, {"NUME", K::Text},     {"ADRESA", K::Text},
                     {"LOC", K::Text},       {"JUD", K::Text},      {"ADRESA1", K::Text},
                     {"CNP", K::Text},       {"VALOARE", K::Number}, {"CI", K::Text},
                     {"PRETU", K::Number}});
    // The progress has a range of rowCount/100 + 1. For 250 rows that is 3, with steps taken at
    // rows 100 and 200.
    ProgressScope progress(QStringLiteral("Fac Borderoul..."), r->rowCount() / 100 + 1);
    // The constants of the schedule's year; the wheat price goes into a column of two decimals.
    const TaxConstants year = k.year(s.year).values;
    const double wheatPrice = roundTo(year.pretGrau, 2);
    for (int i = 0; i < r->rowCount(); ++i) {
        // Pending events are processed every 100 rows, together with the progress step.
        if (i > 0 && i % 100 == 0) {
            progress.step();
            fill::processPendingEvents();
        }
        const QString unit = r->value(i, 4).toString();
        const QVariant area = r->value(i, 5);
        QVariant value = r->value(i, 11);
        // The unit price stays 1 except for "KG/HA". There, SUPRAFT 2.5 and VALOARE 400 give a
        // value of 1000, priced at wheatPrice. For "LEI" the value is multiplied by the area the
        // same way, and the price stays 1.
        double price = 1;
        // "KG/HA" and "LEI" values are per hectare.
        if (unit == QLatin1String("KG/HA") || unit == QLatin1String("LEI"))
            value = roundTo(fill::numberOf(area) * fill::numberOf(value), 4);
        if (unit == QLatin1String("KG/HA"))
            price = wheatPrice;
        const QString address = r->value(i, 7).toString();
        const QString locality = r->value(i, 8).toString();
        const QString county = r->value(i, 9).toString();
        const QString card =
            (r->value(i, 12).toString() + QLatin1Char(' ') + r->value(i, 13).toString()).trimmed();
        // A legal entity pays its own taxes: marked, so nothing is withheld on signing.
        QString name = r->value(i, 6).toString();
        // Column 10 is CNP1, which is also written to the CNP column unchanged.
        if (IsLegalEntityCode(r->value(i, 10).toString()))
            name += kLegalEntityMark;
        rows.addRow({r->value(i, 0), r->value(i, 1), r->value(i, 2), r->value(i, 3), unit, unit,
                     area, name, address, locality, county,
                     joinedAddress(address, locality, county), r->value(i, 10), value, card,
                     price});
    }
    return rows;
}

// The rows are read before the workbook is opened, so a query failure opens nothing. The && chain
// stops at the first marker that fails. [SALARM] receives 12 × salarMin.
DocumentResult LeaseScheduleReport(dbase::Database& db, const PaymentSelection& s,
                                   const PaymentReportConstants& k, const QString& out) {
    auto rows = LeaseScheduleRows(db, s, k);
    if (!rows)
        return DocumentResult::fail(rows.error().text());
    const TaxConstants year = k.year(s.year).values;

    ModelFiller model;
    if (!model.OpenTemplate(appState().dataFolder + QStringLiteral("/BordPLC.xls")))
        return DocumentResult::fail(model.errorString());
    const bool filled =
        model.ReplaceText(QStringLiteral("#NUME2"), chosenForHeading(s.lessee)) &&
        model.ReplaceText(QStringLiteral("#ANUL"), yearText(s.year)) &&
        model.ReplaceAmount(QStringLiteral("[BAZAI]"), year.bazaC) &&
        model.ReplaceAmount(QStringLiteral("[IMP]"), year.impozit) &&
        model.ReplaceAmount(QStringLiteral("[SALARM]"), 12 * year.salarMin) &&
        model.ReplaceAmount(QStringLiteral("[CASS]"), year.cassp) && model.FillRows(*rows);
    // FinishModelReport is not reached on this path, so the workbook is closed here after its
    // error is taken.
    if (!filled) {
        const QString error = model.errorString();
        model.Close();
        return DocumentResult::fail(error);
    }
    // Looks for the mark at the end of NUME (column 7) to decide whether the notice adds the
    // legal-entity line. The loop stops at the first match. The notice is shown before the
    // workbook is saved or opened.
    bool legalEntities = false;
    for (int i = 0; i < rows->rowCount() && !legalEntities; ++i)
        legalEntities = rows->value(i, 7).toString().endsWith(kLegalEntityMark);
    Mesaj(QStringLiteral("Borderou Plati"),
          QStringLiteral("\rLa Contractele care nu sunt in lei, treceti Pretul unitar!") +
              (legalEntities ? QStringLiteral("\rLa persoanele juridice") + kLegalEntityMark +
                                   QStringLiteral(" nu se retin impozit si C.A.S.S.!")
                             : QString()),
          ButtonOk, KindInformation);
    return FinishModelReport(model, out);
}

// Objects are destroyed in reverse order of declaration. So book is closed first, then the work
// table is dropped, then the template copy is deleted.
DocumentResult ProduceScheduleReport(dbase::Database& db, int year, const QString& lessee,
                                     const QString& out) {
    QString error;
    const QString templ =
        CopyFixedTemplate(QStringLiteral("BordPlati"), QStringLiteral("BordPlati"), error);
    if (templ.isEmpty())
        return DocumentResult::fail(error);
    struct RemoveCopy {
        QString path;
        ~RemoveCopy() { QFile::remove(path); }
    } removeCopy{templ};

    // Its columns are the ones the later GROUP BY queries sum: CANT from BUC and VALOARE from
    // PLATA.
    TempTable work(db, QStringLiteral("BPlati"));
    if (auto st = work.create(QStringLiteral(
            "NUME1 CHAR(40), NRCON DECIMAL(12,0), NRCPER CHAR(12), DATACON DATE, "
            "PRODUS CHAR(32), CANT DECIMAL(10,2), VALOARE DECIMAL(10,2)"));
        !st)
        return DocumentResult::fail(st.error().text());

    const bool byLessee = isChosen(lessee);
    // Every contract in force in the year, of any type, with nothing paid ...
    QString sql = QStringLiteral(
        "INSERT INTO temp.BPlati SELECT NUME1, NRCON, NRCPER, DATACON, '', 0, 0 FROM Contract "
        "WHERE DATACON <= ? AND EXPIRA >= ?");
    // A contract qualifies when it was in force at any time of the year: signed by 31 December and
    // expiring on or after 1 January. Its blank row lets a contract with no payment still be
    // grouped and found.
    QVariantList params = {QDate(year, 12, 31), QDate(year, 1, 1)};
    if (byLessee) {
        sql += QStringLiteral(" AND NUME2 = ?");
        params << lessee;
    }
    if (auto st = db.exec(sql, params); !st)
        return DocumentResult::fail(st.error().text());
    // ... and every payment of the year (money payments have no product); Plati2 drives the
    // join and finds each contract by id.
    sql = QStringLiteral(
        "INSERT INTO temp.BPlati SELECT A.NUME1, A.NRCON, A.NRCPER, A.DATACON, "
        "COALESCE(B.PRODUS, ''), B.BUC, B.PLATA FROM Plati2 B CROSS JOIN Contract A ON A.IDCON = B.IDCON "
        "WHERE B.ANAFERENT = ? AND B.PLATA > 0");
    params = {year};
    if (byLessee) {
        sql += QStringLiteral(" AND A.NUME2 = ?");
        params << lessee;
    }
    if (auto st = db.exec(sql, params); !st)
        return DocumentResult::fail(st.error().text());
    // The empty product appears here whenever any contract row or money payment was inserted. It
    // sets withoutProduct and never gets a block of its own.
    auto products = db.query(QStringLiteral("SELECT DISTINCT PRODUS FROM temp.BPlati ORDER BY PRODUS COLLATE RO"));
    if (!products)
        return DocumentResult::fail(products.error().text());
    QStringList named;
    bool withoutProduct = false;
    for (int i = 0; i < products->rowCount(); ++i) {
        const QString p = products->value(i, 0).toString();
        if (p.isEmpty())
            withoutProduct = true;
        else
            named << p;
    }

    ExportFiller book;
    if (!book.OpenTemplate(templ, out))
        return DocumentResult::fail(book.errorString());
    // Closes the book before returning. An empty text means book's own error is used.
    auto fail = [&book](const QString& text) {
        book.Close();
        return DocumentResult::fail(text.isEmpty() ? book.errorString() : text);
    };
    const QString heading = QStringLiteral("pentru anul aferent %1 - %2").arg(year).arg(chosenForHeading(lessee));
    // The heading goes on both sheets. For 2024 with no lessee chosen it reads "pentru anul
    // aferent 2024 - toti arendasii".
    for (int sheet : {1, 2})
        if (!book.SelectSheet(sheet) || !book.ReplaceValue(QStringLiteral("[aferent]"), heading))
            return fail({});

    ProgressScope progress(QStringLiteral("Creez borderoul..."), int(products->rowCount()));
    // One six-row block (rows 4-9) per product on the first sheet.
    book.SelectSheet(1);
    const int sheet1 = book.activeSheet();
    // The template already holds one block, so one fewer copy is made than there are named
    // products: three products need two copies.
    for (int i = 1; i < named.size(); ++i)
        if (!book.CopyRowBlock(4, 10, 6))
            return fail({});
    // With no named product, the single block remains, row 6 of the first sheet is deleted and its
    // #PRODUS marker becomes "-".
    if (named.isEmpty()) {
        if (!book.XCell().deleteRows(sheet1, 6, 1) ||
            !book.ReplaceValue(QStringLiteral("#PRODUS"), QStringLiteral("-")))
            return fail(book.XCell().errorString());
    }
    // Product i is written at 6*i + 3, column 4, in setText's coordinates: 3, 9 and 15 for the
    // first three products.
    for (int i = 0; i < named.size(); ++i)
        if (!book.XCell().setText(sheet1, 6 * i + 3, 4, named[i]))
            return fail(book.XCell().errorString());

    const QString groups = QStringLiteral(
        " GROUP BY NUME1, NRCON, NRCPER, DATACON ORDER BY NUME1 COLLATE RO, NRCON, NRCPER");
    // Products are filled in the order their names were written to the blocks. Quantity and value
    // are summed per contract within each product.
    for (const QString& product : named) {
        progress.step();
        auto r = db.query(QStringLiteral("SELECT NUME1, NRCON, NRCPER, DATACON, SUM(CANT) AS CANT, "
                                         "SUM(VALOARE) AS VALOARE FROM temp.BPlati WHERE PRODUS = ?") +
                              groups,
                          {product});
        if (!r)
            return fail(r.error().text());
        if (!book.FillRows(QueryRows(*r)))
            return fail({});
    }
    // The contracts with no payment at all in the year.
    book.SelectSheet(2);
    const int sheet2 = book.activeSheet();
    // The second sheet's detail rows are found before filling, so that the first one can be
    // deleted when nothing is listed.
    const QList<int> unpaidRow = fill::detailRows(book.XCell(), sheet2);
    int unpaid = 0;
    if (withoutProduct) {
        progress.step();
        // HAVING SUM(VALOARE) = 0 keeps the contracts whose blank row and payments add up to zero.
        // A contract with any money or produce payment sums above zero and is left out.
        auto r = db.query(QStringLiteral("SELECT NUME1, NRCON, NRCPER, DATACON, 0 AS CANT, "
                                         "SUM(VALOARE) AS VALOARE FROM temp.BPlati") +
                          QStringLiteral(" GROUP BY NUME1, NRCON, NRCPER, DATACON "
                                         "HAVING SUM(VALOARE) = 0 ORDER BY NUME1 COLLATE RO, NRCON, NRCPER"));
        if (!r)
            return fail(r.error().text());
        unpaid = r->rowCount();
        if (!book.FillRows(QueryRows(*r)))
            return fail({});
    }
    // With nobody to list, the detail row would print its markers: it goes.
    if (unpaid == 0 && !unpaidRow.isEmpty()) {
        if (!book.XCell().deleteRows(sheet2, unpaidRow.first(), 1))
            return fail(book.XCell().errorString());
    }
    book.SelectSheet(1);
    DocumentResult result;
    // Finish shows the workbook only when `out` is empty. result.opened repeats that choice rather
    // than anything reported by the viewer.
    if (!book.Finish(out.isEmpty()))
        return fail({});
    result.path = book.OutputFile();
    result.opened = out.isEmpty();
    return result;
}

}  // namespace tolvan
