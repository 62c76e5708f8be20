/*
 * Helpers shared by the payment reports. They mark legal entities in a row set, read the texts of
 * choice lists and load the distinct values those lists show. They also copy an embedded template
 * to a free numbered file and save or show a filled model workbook. The database helpers hand back
 * their query's error unchanged. The file helpers report failure through an empty path or a failed
 * DocumentResult that carries the message.
 */
#include "payments/core/report_common.h"

#include "reports/core/model_filler.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "startup/core/files.h"
#include "startup/core/tax_constants.h"

#include <QFile>
#include <QFileInfo>

namespace tolvan {

// Copies every column and row of `rows` into memory. Column names are matched without regard to
// case. When either the name or the code column is missing, no row is marked.
MemoryRows MarkLegalEntities(const RowSource& rows, const QString& name, const QString& code) {
    QList<MemoryRows::Column> columns;
    int nameAt = -1, codeAt = -1;
    for (int c = 0; c < rows.columnCount(); ++c) {
        columns.append({rows.columnName(c), rows.columnKind(c)});
        if (rows.columnName(c).compare(name, Qt::CaseInsensitive) == 0)
            nameAt = c;
        if (rows.columnName(c).compare(code, Qt::CaseInsensitive) == 0)
            codeAt = c;
    }
    MemoryRows marked(columns);
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantList values;
        for (int c = 0; c < rows.columnCount(); ++c)
            values << rows.value(r, c);
        // The mark is appended as text, so the column becomes the name followed by " (P.J.)".
        if (nameAt >= 0 && codeAt >= 0 && IsLegalEntityCode(values[codeAt].toString()))
            values[nameAt] = values[nameAt].toString() + kLegalEntityMark;
        marked.addRow(values);
    }
    return marked;
}

// Text made only of spaces counts as not chosen. The comparison with kAnyEntry is exact.
bool isChosen(const QString& listText) {
    return !listText.trimmed().isEmpty() && listText != kAnyEntry;
}

QString chosenForHeading(const QString& listText) {
    return isChosen(listText) ? listText : QStringLiteral("toti arendasii");
}

// The column name is placed into the SQL text, so only the three listed names are accepted. Any
// other name returns an SQL error without running a query.
dbase::Result<QStringList> ContractNames(dbase::Database& db, const QString& column,
                                         bool leasesOnly) {
    // The column is one of the program's own names, never typed text.
    static const QStringList allowed = {QStringLiteral("NUME1"), QStringLiteral("NUME2"),
                                        QStringLiteral("TIPCON")};
    if (!allowed.contains(column))
        return dbase::Error{QStringLiteral("SQL"), -1, QStringLiteral("coloana %1 nu are lista").arg(column)};
    QString sql = QStringLiteral("SELECT DISTINCT %1 FROM Contract WHERE TRIM(%1) <> ''").arg(column);
    if (leasesOnly)
        sql += QStringLiteral(" AND TIPCON = 'ARENDA'");
    // Sorted by the collation named RO. The TRIM condition leaves out blank and space-only values.
    sql += QStringLiteral(" ORDER BY %1 COLLATE RO").arg(column);
    auto r = db.query(sql);
    if (!r)
        return r.error();
    QStringList names;
    for (int i = 0; i < r->rowCount(); ++i)
        names << r->value(i, 0).toString();
    return names;
}

// Null years are skipped, and DISTINCT lists each year once. Each year comes back as a
// whole-number text.
dbase::Result<QStringList> PaymentYears(dbase::Database& db, bool newestFirst) {
    auto r = db.query(QStringLiteral("SELECT DISTINCT ANAFERENT FROM Plati2 "
                                     "WHERE ANAFERENT IS NOT NULL ORDER BY ANAFERENT %1")
                          .arg(newestFirst ? QStringLiteral("DESC") : QStringLiteral("ASC")));
    if (!r)
        return r.error();
    QStringList years;
    for (int i = 0; i < r->rowCount(); ++i)
        years << QString::number(r->value(i, 0).toLongLong());
    return years;
}

// Fails with a message either when FreeNumberedFileName returns no name or when the resource
// cannot be extracted. The written copy stays on disk, and removing it is left to the caller.
QString CopyFixedTemplate(const QString& resource, const QString& stem, QString& error) {
    const QString path = FreeNumberedFileName(stem, QStringLiteral(".xls"));
    if (path.isEmpty()) {
        error = QStringLiteral("Toate fisierele %1 din %2 sunt deschise in alte programe!")
                    .arg(stem, appState().programFolder);
        return {};
    }
    if (!ExtractResourceToFile(resource, QStringLiteral("Model"), path)) {
        error = QStringLiteral("Modelul %1 nu poate fi scris in %2!").arg(resource, path);
        return {};
    }
    return path;
}

// With `out` empty, success is judged by the output file existing; SaveAndShow's return only sets
// `opened`. Every branch reaches Close, failures included.
DocumentResult FinishModelReport(ModelFiller& model, const QString& out) {
    DocumentResult r;
    if (out.isEmpty()) {
        r.opened = model.SaveAndShow();
        r.path = model.OutputFile();
        if (r.path.isEmpty() || !QFileInfo::exists(r.path))
            r = DocumentResult::fail(model.errorString());
    } else if (model.SaveAs(out)) {
        r.path = out;
    } else {
        r = DocumentResult::fail(model.errorString());
    }
    model.Close();
    return r;
}

QString yearText(int year) {
    return QString::number(year);
}

}  // namespace tolvan
