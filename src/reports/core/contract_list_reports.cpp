/*
 * Builds the lists for the authorities. Each report opens a template workbook in a filler: either
 * the editable "Lista.xls" or a copy extracted for the run. It then reads its rows from the
 * database, fills the template's marked detail rows, adjusts cells after the fill, and finishes
 * with FinishModel or FinishExport. Once a filler is open, every failure goes through
 * failAndClose, so the filler is closed before the error is returned. Extracted copies sit in a
 * TemplateCopy that is declared before the filler, so on any return the filler is destroyed first
 * and the copy's file is removed afterwards.
 */
#include "reports/core/contract_list_reports.h"

#include "contracts/core/records.h"
#include "platform/text/numbers.h"
#include "reports/core/detailrow.h"
#include "reports/core/unit_totals.h"
#include "startup/core/interaction.h"
#include "startup/core/settings.h"

#include <QFile>

#include <cmath>
#include <optional>

namespace tolvan {
namespace {

using Kind = RowSource::Kind;

// Rounds to four decimals with std::round, halves away from zero: 1.23456 becomes 12345.6, then
// 12346, then 1.2346. Areas and values are rounded this way before they are added up or written.
double round4(double v) {
    return std::round(v * 10000) / 10000;
}

// Owns the path of a template copy extracted for one run; the destructor deletes the file on every
// return path, and does nothing when extraction gave an empty path.
struct TemplateCopy {
    QString path;
    ~TemplateCopy() {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// The filler's own error wins over `fallback`; the generic message is used only when both are
// empty. The filler is closed in every case.
DocumentResult failAndClose(WorkbookFiller& filler, const QString& fallback = {}) {
    const QString e = filler.errorString().isEmpty() ? fallback : filler.errorString();
    filler.Close();
    return DocumentResult::fail(e.isEmpty() ? QStringLiteral("Raportul nu a putut fi creat.")
                                            : e);
}

// The period into the heading: at "#PERIOADA" where the template has it; a copy of
// "Lista.xls" deployed by an earlier build lacks it, and there the period goes under the
// heading all those copies carry, so the list never leaves without its period.
bool putPeriod(ModelFiller& filler, const QString& period) {
    xls::Workbook& book = filler.XCell();
    const int sheet = book.activeSheet();
    std::optional<std::pair<int, int>> heading;
    // The first cell that contains the marker decides the result, and ReplaceText then handles
    // every occurrence; cells after it are not scanned.
    for (const auto& [r, c] : fill::textCells(book, sheet)) {
        const QString t = book.cell(sheet, r, c).text.trimmed();
        if (t.contains(QStringLiteral("#PERIOADA"), Qt::CaseInsensitive))
            return filler.ReplaceText(QStringLiteral("#PERIOADA"), period);
        // Only the first cell whose whole trimmed text is the heading is kept, so a repeated
        // heading further down is ignored.
        if (!heading && t == QLatin1String("SITUATIA CONTRACTELOR DE ARENDA IN VIGOARE"))
            heading = std::pair{r, c};
    }
    // When the template has neither marker nor heading, or the cell below the heading already
    // holds something, nothing is written and the run goes on as a success.
    if (!heading || !book.cell(sheet, heading->first + 1, heading->second).isEmpty())
        return true;
    return book.setText(sheet, heading->first + 1, heading->second, period);
}

}  // namespace

DocumentResult AuditReport(dbase::Database& db, const QDate& from, const QDate& to,
                           const ReportUnit& unit, const QString& out) {
    // An invalid date or a reversed range is refused before any template is opened; equal dates
    // are a one-day period.
    if (!from.isValid() || !to.isValid() || to < from)
        return DocumentResult::fail(QStringLiteral("Perioada incorecta!"));
    ModelFiller filler;
    // OpenReportModel reports failure as a non-empty message; no filler is open yet, so there is
    // nothing to close.
    if (QString e = OpenReportModel(filler, EditableTemplatePath(QStringLiteral("Lista.xls")));
        !e.isEmpty())
        return DocumentResult::fail(e);
    // The two conditions select contracts whose span overlaps the period: a contract ending on
    // `from`, or signed on `to`, still counts.
    auto rows = ReadRows(db, QStringLiteral("SELECT * FROM Contract WHERE EXPIRA >= ? AND "
                                        "DATACON <= ? AND TIPCON = 'ARENDA'"),
                         {from, to});
    if (!rows)
        return failAndClose(filler, rows.error().text());
    // The result is not checked, so a template without "#PRIMARIE" still produces the list.
    filler.ReplaceText(QStringLiteral("#PRIMARIE"), unit.name);
    const QString period = QStringLiteral("care expira in perioada ") + dateText(from) +
                           QStringLiteral(" - ") + dateText(to);
    // The period is placed before FillRows, while the heading cells are still where the template
    // has them.
    if (!putPeriod(filler, period) || !filler.FillRows(*rows))
        return failAndClose(filler);
    return FinishModel(filler, out);
}

QString ApiaRangeError() {
    return QStringLiteral("Intervalul ales pentru numar de contract este incorect!");
}

// Only "DA", after trimming, turns the details on; any other stored text reads as false.
bool ReadApiaDetailsSetting() {
    return ReadSetting(QStringLiteral("CONST"), QStringLiteral("DETCONAPIA")).trimmed() ==
           QLatin1String("DA");
}

// Stores "DA" or "NU" and passes on whether WriteSetting succeeded.
bool WriteApiaDetailsSetting(bool details) {
    return WriteSetting(QStringLiteral("CONST"), QStringLiteral("DETCONAPIA"),
                        details ? QStringLiteral("DA") : QStringLiteral("NU"));
}

DocumentResult ApiaReport(dbase::Database& db, const ApiaChoice& choice, const QDate& today,
                          const QString& out) {
    // The range is checked only when it is used. Equal bounds select a single contract number.
    if (choice.onlyNumbers && choice.numberTo < choice.numberFrom)
        return DocumentResult::fail(ApiaRangeError());
    // Later code reads the columns by position: 0 is the parcel area, 1 the A.P.I.A. parcel
    // number, 11 the contract id. The SELECT order must stay as it is. EXPIRA must be strictly
    // after `today`.
    QString sql = QStringLiteral(
        "SELECT A.SUPRAF, A.APARCNR, A.ACULTNR, A.BLOCF, B.SUPRAFT, B.EXPIRA, B.NUME1, "
        "B.TIPCON, B.NRINREG, B.NRIPER, B.DATAINREG, B.IDCON FROM Parcele A JOIN Contract B "
        "ON A.IDCON = B.IDCON WHERE B.EXPIRA > ? AND B.TIPCON = 'ARENDA'");
    // Parameters are bound in the order the placeholders are appended: date, then lessee, then the
    // two bounds.
    QVariantList params{today};
    if (!choice.lessee.isEmpty()) {
        sql += QStringLiteral(" AND B.NUME2 = ?");
        params << choice.lessee;
    }
    if (choice.onlyNumbers) {
        sql += QStringLiteral(" AND B.NRCON >= ? AND B.NRCON <= ?");
        params << choice.numberFrom << choice.numberTo;
    }
    // The contract and parcel ids keep each contract's parcels together and in one order.
    sql += choice.byApiaParcel
               ? QStringLiteral(" ORDER BY A.APARCNR, B.NRINREG, B.NRIPER, B.IDCON, A.IDPARC")
               : QStringLiteral(" ORDER BY B.DATAINREG, B.NRINREG, B.NRIPER, B.IDCON, A.IDPARC");
    QString error;
    TemplateCopy copy{ExtractReportTemplate(QStringLiteral("APIA"), QStringLiteral("Apia"),
                                            &error)};
    if (copy.path.isEmpty())
        return DocumentResult::fail(error);
    ModelFiller filler;
    if (QString e = OpenReportModel(filler, copy.path); !e.isEmpty())
        return DocumentResult::fail(e);
    // The lambda limits the progress window to the query, so it closes before the workbook is
    // changed.
    auto rows = [&] {
        ProgressScope progress(QStringLiteral("Caut datele..."), 1);
        return ReadRows(db, sql, params);
    }();
    if (!rows)
        return failAndClose(filler, rows.error().text());
    xls::Workbook& book = filler.XCell();
    const int sheet = filler.activeSheet();
    const QList<int> marked = fill::detailRows(book, sheet);
    const int first = marked.last();
    // The column that holds the detail row's "#DBF" marker; the inserted total column takes its
    // place and pushes the marker one to the right.
    const int marker = fill::detailMarkerColumn(book, sheet, first);
    // By A.P.I.A. parcel the table gains a column for the parcel's total, a copy of the
    // parcel area's column (its heading, boxes and format) put in before "#DBF".
    int totalColumn = -1;
    if (choice.byApiaParcel && marker >= 1) {
        // Copies the column just before the marker once, into the marker's position, so the new
        // column has the area column's heading, borders and format.
        if (!book.insertColumnCopies(sheet, marker - 1, marker - 1, marker, 1))
            return failAndClose(filler, book.errorString());
        totalColumn = marker;
    }
    if (!filler.FillRows(*rows))
        return failAndClose(filler);

    const int count = rows->rowCount();
    constexpr int idcon = 11;  // B.IDCON of the statement
    // The loop starts at the second row and clears columns 1–6 on every row whose contract id
    // equals the row above. For ids 7, 7, 9 only the second row is cleared. In A.P.I.A.-parcel
    // order, one contract's parcels can be split into several runs, and each run keeps its
    // details.
    if (!choice.detailsOnEveryParcel) {
        // Type, registration number, "/", suffix, date and lessor on a contract's first row.
        for (int i = 1; i < count; ++i) {
            if (rows->value(i, idcon).toLongLong() != rows->value(i - 1, idcon).toLongLong())
                continue;
            for (int c = 1; c <= 6; ++c) book.clearCell(sheet, first + i, c);
        }
    }
    if (totalColumn >= 0) {
        // The area of each A.P.I.A. parcel number on the last row of its run; the column's
        // number under its heading; its total the sum of the parcels' totals.
        if (first >= 2)
            book.setText(sheet, first - 2, totalColumn,
                         QStringLiteral("Total parcela\nA.P.I.A. (ha)"));
        // When the cell above the first data row in the copied column is a column number, the new
        // column gets the next one, e.g. 7 becomes 8.
        if (first >= 1 && book.cell(sheet, first - 1, totalColumn - 1).type ==
                              xls::CellValue::Type::Number)
            book.setNumber(sheet, first - 1, totalColumn,
                           book.cell(sheet, first - 1, totalColumn - 1).number + 1);
        double sum = 0, all = 0;
        // Consecutive rows with the same A.P.I.A. parcel number form a run, and the sum of their
        // rounded areas goes on the run's last row. For numbers 12, 12, 15 with 0.5, 0.25 and 1
        // ha, the first row is cleared, the second gets 0.75 and the third 1; `all` ends at 1.75.
        for (int i = 0; i < count; ++i) {
            sum += round4(rows->value(i, 0).toDouble());
            if (i + 1 == count || rows->value(i + 1, 1) != rows->value(i, 1)) {
                book.setAmount(sheet, first + i, totalColumn, round4(sum));
                all += round4(sum);
                sum = 0;
            } else {
                book.clearCell(sheet, first + i, totalColumn);
            }
        }
        // The row right after the data. When it holds a formula copied with the column, that
        // formula is replaced by the sum of the run totals.
        const int totalRow = first + count;
        if (book.cell(sheet, totalRow, totalColumn).isFormula)
            book.setAmount(sheet, totalRow, totalColumn, round4(all));
    }
    return FinishModel(filler, out);
}

DocumentResult LessorSummaryReport(dbase::Database& db, const QDate& today, const QString& out) {
    QString error;
    TemplateCopy copy{ExtractReportTemplate(QStringLiteral("CenArend"),
                                            QStringLiteral("CenArend"), &error)};
    if (copy.path.isEmpty())
        return DocumentResult::fail(error);
    ModelFiller filler;
    if (QString e = OpenReportModel(filler, copy.path); !e.isEmpty())
        return DocumentResult::fail(e);
    // Values of different payment units are never added together: one row per lessor and
    // unit, and one total per unit.
    auto rows = db.query(
        QStringLiteral("SELECT NUME1, CNP1, TRIM(TIPPLATA) AS TIPPLATA, SUM(SUPRAFT) AS SUPRAFT, "
                       "SUM(VALOARE) AS VALOARE FROM Contract WHERE DATACON <= ? AND "
                       "EXPIRA >= ? GROUP BY NUME1, CNP1, TRIM(TIPPLATA) "
                       "ORDER BY NUME1 COLLATE RO, CNP1, TRIM(TIPPLATA)"),
        {today, today});
    if (!rows)
        return failAndClose(filler, rows.error().text());
    MemoryRows summary({{"NUME1", Kind::Text},
                        {"CNP1", Kind::Text},
                        {"TIPPLATA", Kind::Text},
                        {"SUPRAFT", Kind::Number},
                        {"VALOARE", Kind::Number}});
    // Area and value are rounded to four decimals before the rows are filled and the per-unit
    // totals are added.
    for (int i = 0; i < rows->rowCount(); ++i)
        summary.addRow({rows->value(i, 0).toString(), rows->value(i, 1).toString(),
                        rows->value(i, 2).toString(), round4(rows->value(i, 3).toDouble()),
                        round4(rows->value(i, 4).toDouble())});
    if (!FillRowsWithUnitTotals(filler, summary))
        return failAndClose(filler);
    return FinishModel(filler, out);
}

QList<int> StatisticsYears(const QDate& today) {
    // Going back 12 and 24 months always lands in the year before and the one before that, so the
    // list is this year and the two previous ones.
    return {today.year(), today.addMonths(-12).year(), today.addMonths(-24).year()};
}

int LandUseCode(const QString& categ) {
    // The comparison is exact and case-sensitive, so any other spelling or extra spaces give 2.
    return categ == QLatin1String("Teren arabil") ? 1 : 2;
}

QString RentText(double valoare, const QString& tipplata) {
    // The value is rounded to four decimals and then formatted. A unit is appended only when it is
    // neither "LEI" nor blank: 1500.5 with "KG" gives "1500.5 KG".
    QString text = text::formatShortest(round4(valoare), 4);
    if (tipplata != QLatin1String("LEI") && !tipplata.trimmed().isEmpty())
        text += QLatin1Char(' ') + tipplata;
    return text;
}

DocumentResult StatisticsReport(dbase::Database& db, int year, const ReportUnit& unit,
                                const QString& out) {
    ProgressScope progress(QStringLiteral("Calculez datele statistice..."), 100);
    // A contract counts when it was registered by 31 December and expires on or after 1 January,
    // so it was in force at some time in `year`. Areas are summed per contract, locality and
    // category.
    auto groups = ReadRows(db, 
        QStringLiteral(
            "SELECT B.LOCALIT, A.NRCON, A.DATAINREG, A.EXPIRA, SUM(B.SUPRAF) AS SUPRAF, "
            "B.CATEG, A.VALOARE, A.TIPPLATA FROM Contract A JOIN Parcele B ON A.IDCON = B.IDCON "
            "WHERE A.TIPCON = 'ARENDA' AND A.DATAINREG <= ? AND A.EXPIRA >= ? "
            "GROUP BY B.LOCALIT, A.NRCON, A.DATAINREG, A.EXPIRA, B.CATEG, A.VALOARE, "
            "A.TIPPLATA"),
        {QDate(year, 12, 31), QDate(year, 1, 1)});
    if (!groups)
        return DocumentResult::fail(groups.error().text());

    // The work table of the run: one row per contract, locality and land use, then added
    // up per land-use code.
    const QString table = QStringLiteral("temp.Statis");
    (void)db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    if (auto s = db.exec(QStringLiteral(
            "CREATE TEMP TABLE Statis (JUD1 TEXT, LOC1 TEXT, NRCON INTEGER, PER TEXT, "
            "SUPRAF REAL, CATEGN INTEGER, REDEV TEXT)"));
        !s)
        return DocumentResult::fail(s.error().text());
    // Removes the work table on every return after it has been created, including the error
    // returns inside the insert loop.
    struct Drop {
        dbase::Database& db;
        ~Drop() { (void)db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.Statis")); }
    } drop{db};
    {
        // All inserts run in one transaction, which is committed once after the loop.
        dbase::Transaction tx(db);
        for (int i = 0; i < groups->rowCount(); ++i) {
            const QString per = dateText(groups->value(i, 2).toDate()) + QStringLiteral(" - ") +
                                dateText(groups->value(i, 3).toDate());
            // The county and the rent text are cut to 24 characters. The land-use code folds every
            // category other than "Teren arabil" into 2, so the later GROUP BY merges those rows.
            auto s = db.exec(QStringLiteral("INSERT INTO temp.Statis VALUES (?, ?, ?, ?, ?, ?, ?)"),
                             {cutToWidth(unit.county, 24), groups->value(i, 0).toString(),
                              groups->value(i, 1), per, round4(groups->value(i, 4).toDouble()),
                              LandUseCode(groups->value(i, 5).toString()),
                              cutToWidth(RentText(groups->value(i, 6).toDouble(),
                                                  groups->value(i, 7).toString()),
                                         24)});
            if (!s)
                return DocumentResult::fail(s.error().text());
            // Every 200 rows the progress moves and the windows are kept responsive. The product
            // is computed in 64 bits, and row 399 of 1000 gives position 39.
            if ((i + 1) % 200 == 0) {
                progress.setPosition(int(qint64(i) * 100 / groups->rowCount()));
                KeepWindowsAlive();
            }
        }
        if (auto s = tx.commit(); !s)
            return DocumentResult::fail(s.error().text());
    }
    // Only groups of at least one hectare, compared on the four decimals kept.
    auto rows = db.query(QStringLiteral(
        "SELECT JUD1, LOC1, NRCON, PER, ROUND(SUM(SUPRAF), 4) AS SUPRAFT, REDEV, CATEGN "
        "FROM temp.Statis GROUP BY JUD1, LOC1, NRCON, PER, REDEV, CATEGN "
        "HAVING ROUND(SUM(SUPRAF), 4) >= 1 ORDER BY JUD1 COLLATE RO, LOC1 COLLATE RO, NRCON, CATEGN, PER, REDEV"));
    if (!rows)
        return DocumentResult::fail(rows.error().text());
    MemoryRows statistics({{"JUD1", Kind::Text},
                           {"LOC1", Kind::Text},
                           {"NRCON", Kind::Number},
                           {"PER", Kind::Text},
                           {"SUPRAFT", Kind::Number},
                           {"REDEV", Kind::Text},
                           {"CATEGN", Kind::Number}});
    for (int i = 0; i < rows->rowCount(); ++i) statistics.addRow(rows->row(i));

    QString error;
    TemplateCopy copy{ExtractReportTemplate(QStringLiteral("Statistica"),
                                            QStringLiteral("Statistica"), &error)};
    if (copy.path.isEmpty())
        return DocumentResult::fail(error);
    ExportFiller filler;
    if (QString e = OpenReportModel(filler, copy.path, 2, out); !e.isEmpty())
        return DocumentResult::fail(e);
    xls::Workbook& book = filler.XCell();
    const int sheet = filler.activeSheet();
    // The detail row is taken before FillRows, so its position is known for the empty case below.
    const int detail = fill::detailRows(book, sheet).first();
    if (!filler.FillRows(statistics))
        return failAndClose(filler);
    // With no rows the template's markers would otherwise stay in view, so every text cell on the
    // detail row is cleared.
    if (statistics.rowCount() == 0) {
        // No contract this year: the detail row stays, but not its markers.
        for (const auto& [r, c] : fill::textCells(book, sheet))
            if (r == detail)
                book.clearCell(sheet, r, c);
    }
    // The export is opened for the user only when no output path was given.
    return FinishExport(filler, out.isEmpty());
}

}  // namespace tolvan
