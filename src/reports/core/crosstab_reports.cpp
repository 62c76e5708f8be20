/*
 * Spreads parcel areas into cross tables: one column per tarla, per physical block, or per lessee.
 * Each report first gathers the distinct column keys and the row keys in hashes, then widens its
 * template by copying one column, so every copy keeps its format and its own total formula. Rows
 * are then written either as a MemoryRows passed to FillRows or cell by cell. Extracted templates
 * live in a TemplateCopy that is removed on any return, and once a filler is open, failures go
 * through failAndClose.
 */
#include "reports/core/crosstab_reports.h"

#include "contracts/core/records.h"
#include "datastore/core/query.h"
#include "platform/text/collation.h"
#include "reports/core/detailrow.h"
#include "startup/core/interaction.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tolvan {
namespace {

using Kind = RowSource::Kind;

// Four-decimal rounding with std::round: 2.34565 becomes 23456.5, then 23457, then 2.3457. It is
// applied to each parcel area before summing and again to each sum.
double round4(double v) {
    return std::round(v * 10000) / 10000;
}

// An invalid or missing date becomes a null variant, so the date cell stays empty instead of
// holding an invalid date.
QVariant dateOrNull(const QVariant& v) {
    return v.toDate().isValid() ? QVariant(v.toDate()) : QVariant();
}

// Removes the template copy of a run whatever the outcome.
struct TemplateCopy {
    QString path;
    ~TemplateCopy() {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// Uses the filler's error, else `fallback`, else a generic message, and always closes the filler.
DocumentResult failAndClose(WorkbookFiller& filler, const QString& fallback = {}) {
    const QString e = filler.errorString().isEmpty() ? fallback : filler.errorString();
    filler.Close();
    return DocumentResult::fail(e.isEmpty() ? QStringLiteral("Raportul nu a putut fi creat.")
                                            : e);
}

// A heading's text for a choice; "any" is said in words, never as the list's
// "* indiferent *".
QString choiceText(const QString& value, const QString& any) {
    return value.isEmpty() ? any : value;
}

}  // namespace

// The progress range is 0–100 and advances as parcel rows are read.
DocumentResult TarlaScheduleReport(dbase::Database& db, const QDate& today, const QString& out) {
    ProgressScope progress(QStringLiteral("Generez Borderoul..."), 100);
    // Tarla numbers in numeric order; a number with letters after it counts by its digits,
    // one without digits as 0, instead of ending the report.
    auto parcels = ReadRows(db, 
        QStringLiteral("SELECT A.TARLANR, A.SUPRAF, B.NRCON, B.NRCPER, B.DATACON, B.NUME1, "
                       "B.CNP1, B.EXPIRA FROM Parcele A JOIN Contract B ON A.IDCON = B.IDCON "
                       "WHERE B.EXPIRA > ? ORDER BY CAST(A.TARLANR AS REAL), A.TARLANR"),
        {today});
    if (!parcels)
        return DocumentResult::fail(parcels.error().text());

    // One schedule row per distinct contract text, contract date, lessor, code and year count. Its
    // area list gets one entry per tarla once the tarla count is known.
    struct Row {
        QString contract;
        QVariant datacon;
        QString nume1;
        QString cnp1;
        int nrani = 1;
        QList<double> areas;
    };
    QStringList tarlas;
    QHash<QString, int> tarlaIndex;
    QList<Row> rows;
    QHash<QString, int> rowIndex;
    // Each parcel's row and tarla index, together with its area in `parcelAreas`. Areas are added
    // only after the loop, because the number of tarla columns is not known until the last parcel
    // is read.
    QList<std::pair<int, int>> cells;  // (row, tarla) per parcel
    QList<double> parcelAreas;
    const int count = parcels->rowCount();

    for (int i = 0; i < count; ++i) {
        const QString tarla = parcels->value(i, 0).toString();
        auto t = tarlaIndex.constFind(tarla);
        if (t == tarlaIndex.cend()) {
            t = tarlaIndex.insert(tarla, int(tarlas.size()));
            tarlas.append(tarla);
        }
        // A null contract number gives an empty text. A suffix is added after "/", so 125 with "A"
        // gives "125/A", and the result is cut to 25 characters.
        QString contract = parcels->value(i, 2).isNull() ? QString()
                                                          : QString::number(parcels->value(i, 2).toLongLong());
        const QString suffix = parcels->value(i, 3).toString().trimmed();
        if (!suffix.isEmpty())
            contract += QLatin1Char('/') + suffix;
        contract = cutToWidth(contract, 25);
        const QDate datacon = parcels->value(i, 4).toDate();
        const QDate expira = parcels->value(i, 7).toDate();
        // The year count is the difference of the two years, at least 1: 2020 to 2025 gives 5, the
        // same year gives 1, and a missing date gives 1.
        int nrani = datacon.isValid() && expira.isValid() ? expira.year() - datacon.year() : 1;
        if (nrani < 1)
            nrani = 1;
        const QString nume1 = parcels->value(i, 5).toString();
        const QString cnp1 = parcels->value(i, 6).toString();
        // The fields are joined with the character 1 so that neighbouring fields cannot run
        // together: "1" plus "23" stays apart from "12" plus "3".
        const QString key = contract + QChar(1) + dateText(datacon) + QChar(1) + nume1 +
                            QChar(1) + cnp1 + QChar(1) + QString::number(nrani);
        auto r = rowIndex.constFind(key);
        if (r == rowIndex.cend()) {
            r = rowIndex.insert(key, int(rows.size()));
            rows.append({contract, dateOrNull(parcels->value(i, 4)), nume1, cnp1, nrani, {}});
        }
        cells.append({*r, *t});
        parcelAreas.append(parcels->value(i, 1).toDouble());
        if ((i + 1) % 200 == 0) {
            progress.setPosition(int(qint64(i) * 100 / count));
            KeepWindowsAlive();
        }
    }
    const int n = int(tarlas.size());
    // Five columns before the tarlas and one for "#DBF" after them, in a sheet of 256.
    if (n > kMaxTarlaColumns)
        return DocumentResult::fail(
            QStringLiteral("Borderoul nu incape in foaia de calcul: %1 tarlale, cel mult %2.")
                .arg(n)
                .arg(kMaxTarlaColumns));
    // Each row gets one zero per tarla; each parcel's rounded area is then added into the cell of
    // its row and tarla.
    for (Row& row : rows) row.areas.fill(0.0, n);
    for (int i = 0; i < cells.size(); ++i)
        rows[cells[i].first].areas[cells[i].second] += round4(parcelAreas[i]);

    // By contract date, then lessor in the Romanian order; the contract text (its number by
    // value) keeps ties in one order.
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // The Romanian sort keys are built once per row rather than on every comparison. Ties on the
    // date compare the lessor first, then the contract text.
    QList<std::pair<QByteArray, QByteArray>> keys;
    keys.reserve(rows.size());
    for (const Row& row : rows)
        keys.append({text::roSortKey(row.nume1), text::roSortKey(row.contract)});
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QDate da = rows[a].datacon.toDate(), dbd = rows[b].datacon.toDate();
        if (da != dbd)
            return da < dbd;
        return keys[a] < keys[b];
    });
    QList<MemoryRows::Column> columns{{"CONTRACT", Kind::Text},
                                      {"DATACON", Kind::Date},
                                      {"NUME1", Kind::Text},
                                      {"CNP1", Kind::Text},
                                      {"NRANI", Kind::Number}};
    // The columns T0, T1, … match the "#T0", "#T1", … markers written into the marker row below.
    for (int t = 0; t < n; ++t) columns.append({QStringLiteral("T%1").arg(t), Kind::Number});
    MemoryRows schedule(columns);
    for (int i : order) {
        const Row& row = rows[i];
        QVariantList values{row.contract, row.datacon, row.nume1, row.cnp1, row.nrani};
        for (double a : row.areas) values << round4(a);
        schedule.addRow(values);
    }

    QString error;
    TemplateCopy copy{ExtractReportTemplate(QStringLiteral("Borderou"),
                                            QStringLiteral("Borderou"), &error)};
    if (copy.path.isEmpty())
        return DocumentResult::fail(error);
    ModelFiller filler;
    if (QString e = OpenReportModel(filler, copy.path); !e.isEmpty())
        return DocumentResult::fail(e);
    xls::Workbook& book = filler.XCell();
    const int sheet = filler.activeSheet();
    // Column F (the first tarla) is copied, so each copy carries its own total formula. The
    // copies go after it: copied onto itself, F's total would grow over the copies too.
    constexpr int kFirstTarla = 5, kHeadingRow = 4, kMarkerRow = 5;
    // Column F is copied n−1 times into the columns starting at G, so n tarlas need n columns.
    // With one tarla or none, nothing is copied.
    if (n > 1 &&
        !book.insertColumnCopies(sheet, kFirstTarla, kFirstTarla, kFirstTarla + 1, n - 1))
        return failAndClose(filler, book.errorString());
    const int width = book.columnWidth(sheet, kFirstTarla - 1);
    for (int t = 0; t < n; ++t) {
        // The tarla text goes in the heading row and a "#T<index>" marker in the marker row, which
        // ties each column to its MemoryRows column for FillRows.
        book.setText(sheet, kHeadingRow, kFirstTarla + t, tarlas[t]);
        book.setText(sheet, kMarkerRow, kFirstTarla + t, QStringLiteral("#T%1").arg(t));
        if (t < n - 1)
            book.setColumnWidth(sheet, kFirstTarla + t, width);
    }
    // With no tarla at all, the heading cell of column F is cleared.
    if (n == 0)
        book.clearCell(sheet, kHeadingRow, kFirstTarla);
    book.setText(sheet, 1, 4, QStringLiteral("BORDEROUL DESFASURATOR AL CONTRACTELOR"));
    book.setText(sheet, 2, 4, QStringLiteral("PE TARLALE,     la data de ") + dateText(today));
    if (!filler.FillRows(schedule))
        return failAndClose(filler);
    return FinishModel(filler, out);
}

DocumentResult BlockScheduleReport(dbase::Database& db, const BlockScheduleChoice& choice,
                                   const ReportUnit& unit, const QString& out) {
    ProgressScope progress(QStringLiteral("Generez Borderoul..."), 100);
    // Column positions used below: 0 contract id, 1–9 contract fields, 10 block, 11 the block's
    // summed area. The order keeps a contract's blocks together, and the writing loop relies on
    // that to start a new sheet row only when the id changes.
    QString sql = QStringLiteral(
        "SELECT A.IDCON, B.NUME1, B.CNP1, B.NRCON, B.NRCPER, B.DATACON, B.NRINREG, B.NRIPER, "
        "B.DATAINREG, B.SUPRAFT, A.BLOCF, SUM(A.SUPRAF) AS SUPRAFB "
        "FROM Parcele A JOIN Contract B ON A.IDCON = B.IDCON "
        "WHERE B.DATACON <= ? AND B.EXPIRA >= ?");
    QVariantList params{choice.date, choice.date};
    if (!choice.type.isEmpty()) {
        sql += QStringLiteral(" AND B.TIPCON = ?");
        params << choice.type;
    }
    if (!choice.locality.isEmpty()) {
        sql += QStringLiteral(" AND A.LOCALIT = ?");
        params << choice.locality;
    }
    if (!choice.lessee.isEmpty()) {
        sql += QStringLiteral(" AND B.NUME2 = ?");
        params << choice.lessee;
    }
    sql += QStringLiteral(" GROUP BY A.IDCON, A.BLOCF "
                          "ORDER BY B.DATACON, B.NRCON, B.NRCPER, A.IDCON, A.BLOCF");
    auto d = ReadRows(db, sql, params);
    if (!d)
        return DocumentResult::fail(d.error().text());

    // Blocks in numeric order; a blank block is a column of its own, first.
    QList<qint64> blocks;
    bool blankSeen = false;
    QSet<qint64> seen;
    QSet<qint64> contracts;
    for (int i = 0; i < d->rowCount(); ++i) {
        contracts.insert(d->value(i, 0).toLongLong());
        const QVariant b = d->value(i, 10);
        if (b.isNull())
            blankSeen = true;
        else if (!seen.contains(b.toLongLong())) {
            seen.insert(b.toLongLong());
            blocks.append(b.toLongLong());
        }
    }
    std::sort(blocks.begin(), blocks.end());
    QStringList blockTexts;
    if (blankSeen)
        blockTexts << QString();
    for (qint64 b : blocks) blockTexts << QString::number(b);
    // Finds a block's column by its text, with a null block matching the leading blank column.
    auto blockColumn = [&](const QVariant& b) {
        return int(blockTexts.indexOf(b.isNull() ? QString() : QString::number(b.toLongLong())));
    };

    // Twelve columns before the blocks, in a sheet of 256.
    if (blockTexts.size() > kMaxBlockColumns)
        return DocumentResult::fail(
            QStringLiteral("Borderoul nu incape in foaia de calcul: %1 blocuri fizice, cel mult "
                           "%2.")
                .arg(blockTexts.size())
                .arg(kMaxBlockColumns));
    QString error;
    TemplateCopy copy{ExtractReportTemplate(QStringLiteral("CenBloc"),
                                            QStringLiteral("CenBlocT"), &error)};
    if (copy.path.isEmpty())
        return DocumentResult::fail(error);
    ModelFiller filler;
    // The plain model is written cell by cell, so no detail markers are filled.
    if (QString e = OpenPlainModel(filler, copy.path); !e.isEmpty())
        return DocumentResult::fail(e);
    xls::Workbook& book = filler.XCell();
    const int sheet = filler.activeSheet();
    book.setText(sheet, 0, 0, unit.name);
    book.setText(sheet, 2, 2, choiceText(choice.locality, QStringLiteral("toate localitatile")));
    book.setText(sheet, 3, 2, choiceText(choice.lessee, QStringLiteral("toti arendasii")));

    // Columns M and N hold two blocks; more blocks get copies of N, put after it so that
    // N's total does not grow over them.
    constexpr int kFirstBlock = 12, kBlockRow = 6, kFirstData = 7;
    const int blockCount = int(blockTexts.size());
    // M and N already take two blocks. Five blocks need three copies of N, placed at O to Q.
    if (blockCount > 2 &&
        !book.insertColumnCopies(sheet, kFirstBlock + 1, kFirstBlock + 1, kFirstBlock + 2,
                                 blockCount - 2))
        return failAndClose(filler, book.errorString());
    // As text: the totals' ranges start at this heading row.
    for (int i = 0; i < blockCount; ++i)
        book.setText(sheet, kBlockRow, kFirstBlock + i, blockTexts[i]);
    const int contractCount = int(contracts.size());
    // The first data row is copied so that there is one row per distinct contract; the loop below
    // fills each row.
    if (contractCount > 1 &&
        !book.insertRowCopies(sheet, kFirstData, kFirstData, kFirstData, contractCount - 1))
        return failAndClose(filler, book.errorString());


    // With a locality chosen, a contract's leased area is that of its parcels there (the
    // sum of its blocks), not the whole contract's.
    QHash<qint64, double> localArea;
    if (!choice.locality.isEmpty())
        for (int i = 0; i < d->rowCount(); ++i)
            localArea[d->value(i, 0).toLongLong()] += round4(d->value(i, 11).toDouble());
    // `r` starts one row above the data and moves down each time the contract id changes. Column 0
    // numbers the rows 1, 2, and so on.
    int r = kFirstData - 1;
    qint64 previous = -1;
    bool first = true;
    for (int i = 0; i < d->rowCount(); ++i) {
        const qint64 idcon = d->value(i, 0).toLongLong();
        if (first || idcon != previous) {
            first = false;
            ++r;
            book.setInteger(sheet, r, 0, r - kFirstData + 1);
            book.setText(sheet, r, 1, d->value(i, 1).toString());
            book.setText(sheet, r, 2, d->value(i, 2).toString());
            book.setInteger(sheet, r, 3, d->value(i, 3).toLongLong());
            book.setText(sheet, r, 5, d->value(i, 4).toString());
            if (const QDate dc = d->value(i, 5).toDate(); dc.isValid())
                book.setDate(sheet, r, 6, dc);
            book.setInteger(sheet, r, 7, d->value(i, 6).toLongLong());
            book.setText(sheet, r, 9, d->value(i, 7).toString());
            if (const QDate di = d->value(i, 8).toDate(); di.isValid())
                book.setDate(sheet, r, 10, di);
            book.setAmount(sheet, r, 11,
                           choice.locality.isEmpty() ? d->value(i, 9).toDouble()
                                                     : round4(localArea.value(idcon)));
            previous = idcon;
        }
        // Each (contract, block) pair comes once from the GROUP BY, so each block cell of a row is
        // written only once.
        book.setAmount(sheet, r, kFirstBlock + blockColumn(d->value(i, 10)),
                       round4(d->value(i, 11).toDouble()));
        if ((i + 1) % 200 == 0) {
            progress.setPosition(int(qint64(i) * 100 / d->rowCount()));
            KeepWindowsAlive();
        }
    }
    return FinishModel(filler, out);
}

DocumentResult ParcelLesseeReport(dbase::Database& db, const QDate& today, const QString& out) {
    // The distinct lessees of contracts not yet expired, in Romanian order. Their positions are
    // the lessee columns 1, 2, … of the summary.
    auto lesseeRows =
        db.query(QStringLiteral("SELECT DISTINCT NUME2 FROM Contract WHERE EXPIRA >= ? "
                                "ORDER BY NUME2 COLLATE RO"),
                 {today});
    if (!lesseeRows)
        return DocumentResult::fail(lesseeRows.error().text());
    QStringList lessees;
    QHash<QString, int> lesseeIndex;
    for (int i = 0; i < lesseeRows->rowCount(); ++i) {
        const QString name = lesseeRows->value(i, 0).toString();
        lesseeIndex.insert(name, int(lessees.size()));
        lessees << name;
    }

    ModelFiller filler;
    const QString model = EditableTemplatePath(QStringLiteral("Cen1.xls"));
    if (QString e = OpenReportModel(filler, model); !e.isEmpty())
        return DocumentResult::fail(e);
    xls::Workbook& book = filler.XCell();
    const int sheet = filler.activeSheet();
    // Only as many lessees as the template has columns get a heading, by replacing "[SOC1]",
    // "[SOC2]", and so on.
    const int shown = int(std::min<qsizetype>(lessees.size(), kLesseeColumns));
    for (int k = 1; k <= shown; ++k)
        filler.ReplaceText(QStringLiteral("[SOC%1]").arg(k), lessees[k - 1]);
    // The lessee columns left over are hidden; their heading and marker are cleared so no
    // placeholder shows through when a user unhides them.
    if (shown < kLesseeColumns) {
        // The trimmed, upper-case cell texts mapped to their cells; if the same text appears
        // twice, the later cell wins.
        QHash<QString, std::pair<int, int>> cellOf;
        for (const auto& [r, c] : fill::textCells(book, sheet))
            cellOf.insert(book.cell(sheet, r, c).text.trimmed().toUpper(), {r, c});
        for (int k = shown + 1; k <= kLesseeColumns; ++k) {
            // The heading's own column is used when a "[SOCk]" cell exists; otherwise column k+2.
            // A width of 0 hides the column.
            int column = k + 2;
            const auto heading = cellOf.constFind(QStringLiteral("[SOC%1]").arg(k));
            if (heading != cellOf.cend()) {
                column = heading->second;
                book.clearCell(sheet, heading->first, heading->second);
            }
            const auto marker = cellOf.constFind(QStringLiteral("#SUP%1").arg(k));
            if (marker != cellOf.cend())
                book.clearCell(sheet, marker->first, marker->second);
            book.setColumnWidth(sheet, column, 0);
        }
    }

    ProgressScope progress(QStringLiteral("Calculez Centralizatorul..."), 100);
    // Per tarla, parcel and lessee: how many contracts and how much area. The order keeps each
    // tarla–parcel pair together, so the loop can gather it into one row.
    auto c = ReadRows(db, QStringLiteral(
                          "SELECT P.TARLANR, P.PARCNR, C.NUME2, COUNT(C.NUME2) AS TCON1, "
                          "SUM(P.SUPRAF) AS SUP FROM Parcele P JOIN Contract C "
                          "ON P.IDCON = C.IDCON WHERE C.EXPIRA >= ? "
                          "GROUP BY P.TARLANR, P.PARCNR, C.NUME2 ORDER BY P.TARLANR COLLATE RO, P.PARCNR"),
                      {today});
    if (!c)
        return failAndClose(filler, c.error().text());
    // TARLANR, PARCNR and TCON come first, then SUP1 to SUPn, which match the "#SUP<k>" markers of
    // the lessee columns.
    QList<MemoryRows::Column> columns{
        {"TARLANR", Kind::Text}, {"PARCNR", Kind::Number}, {"TCON", Kind::Number}};
    for (int k = 1; k <= lessees.size(); ++k)
        columns.append({QStringLiteral("SUP%1").arg(k), Kind::Number});
    MemoryRows summary(columns);
    QVariantList current;
    QString currentTarla;
    QVariant currentParcel;
    // Rounds the lessee areas, from index 3 on, appends the row being built and empties it; it
    // does nothing before the first row.
    auto flush = [&] {
        if (current.isEmpty())
            return;
        for (int k = 3; k < current.size(); ++k) current[k] = round4(current[k].toDouble());
        summary.addRow(current);
        current.clear();
    };
    for (int i = 0; i < c->rowCount(); ++i) {
        const QString tarla = c->value(i, 0).toString();
        const QVariant parcel = c->value(i, 1);
        // A new row starts when the tarla or the parcel changes. For tarla 12, parcel 5, with two
        // contracts of lessee A (2 ha) and one of B (1 ha), TCON is 3, A's column 2 and B's column
        // 1.
        if (current.isEmpty() || tarla != currentTarla || parcel != currentParcel) {
            flush();
            current = QVariantList{tarla, parcel, qint64(0)};
            for (int k = 0; k < lessees.size(); ++k) current << 0.0;
            currentTarla = tarla;
            currentParcel = parcel;
        }
        current[2] = current[2].toLongLong() + c->value(i, 3).toLongLong();
        const auto k = lesseeIndex.constFind(c->value(i, 2).toString());
        if (k != lesseeIndex.cend())
            current[3 + *k] = current[3 + *k].toDouble() + c->value(i, 4).toDouble();
        if ((i + 1) % 100 == 0) {
            progress.setPosition(int(qint64(i) * 100 / c->rowCount()));
            KeepWindowsAlive();
        }
    }
    // The last pair has no following row to trigger its flush, so it is added here.
    flush();
    if (!filler.FillRows(summary))
        return failAndClose(filler);
    return FinishModel(filler, out);
}

}  // namespace tolvan
