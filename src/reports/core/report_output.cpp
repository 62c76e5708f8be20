/*
 * Holds the steps the contract reports share: getting a template, opening it in a filler and
 * checking it, saving and closing the result, and reading a statement's rows into memory. A report
 * first gets a path from ExtractReportTemplate or EditableTemplatePath, then opens it with
 * OpenReportModel or OpenPlainModel, which return empty text on success or a message for the user.
 * It then fills the workbook and ends with FinishModel or FinishExport, which turn the filler's
 * outcome into a DocumentResult. ReadRows builds a MemoryRows whose column kinds follow the same
 * rules QueryRows applies to a query result.
 */
#include "reports/core/report_output.h"

#include "reports/core/detailrow.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "startup/core/files.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

namespace tolvan {
namespace {

// The message depends on why the model can't be used: a file in use gets the advice to close the
// spreadsheet program, naming its folder, and any other failure names the path and the filler's
// own reason.
QString unreadableModel(const QString& path, const QString& reason) {
    // The spreadsheet program of the old register locked an open model; ours may still
    // lock one, so that case keeps its well-known advice.
    if (FileInUse(path))
        return QStringLiteral("Fisierul model %1/ este deschis!\nInchideti Excelul si "
                              "reincercati!")
            .arg(QFileInfo(path).absolutePath());
    return QStringLiteral("Fisierul model %1 nu poate fi folosit: %2").arg(path, reason);
}

// Returned once the template has opened but its active sheet has no "#DBF" row; the callers close
// the filler before returning it.
QString missingDetailRow(const QString& path) {
    return QStringLiteral("Fisierul model %1 nu mai are randul marcat cu #DBF!\nRefaceti "
                          "modelul initial sau adaugati marcajul.")
        .arg(path);
}

}  // namespace

QString ExtractReportTemplate(const QString& type, const QString& stem, QString* error) {
    // An empty name means every numbered name is taken, so nothing is written and the error names
    // the stem and the program folder.
    const QString file = FreeNumberedFileName(stem, QStringLiteral(".xls"));
    if (file.isEmpty()) {
        *error = QStringLiteral("Toate fisierele %1 din %2 sunt deschise in alte programe!")
                     .arg(stem, appState().programFolder);
        return {};
    }
    // On either failure `error` is written through, so callers must pass a non-null pointer.
    if (!ExtractResourceToFile(type, QStringLiteral("Model"), file)) {
        *error = QStringLiteral("Modelul %1 nu poate fi scris in %2!").arg(type, file);
        return {};
    }
    return file;
}

QString EditableTemplatePath(const QString& fileName) {
    const QString path = appState().dataFolder + QLatin1Char('/') + fileName;
    // Deployment runs only when the file is missing, so a copy the user has edited is kept. The
    // path is returned whether or not the file now exists; opening it later reports any absence.
    if (!QFileInfo::exists(path))
        DeployEmbeddedFiles();
    return path;
}

QString OpenReportModel(ModelFiller& filler, const QString& path) {
    if (!filler.OpenTemplate(path))
        return unreadableModel(path, filler.errorString());
    // The filler is closed before the message is returned, so a refused model leaves nothing open.
    if (fill::detailRows(filler.XCell(), filler.activeSheet()).isEmpty()) {
        filler.Close();
        return missingDetailRow(path);
    }
    return {};
}

QString OpenReportModel(ExportFiller& filler, const QString& path, int sheet,
                        const QString& outputFile) {
    if (!filler.OpenTemplate(path, outputFile))
        return unreadableModel(path, filler.errorString());
    // SelectSheet counts sheets from 1 and activeSheet from 0, so sheet 2 must leave activeSheet
    // at 1. Any other value means the template lacks that sheet, and it is refused like a missing
    // marker.
    filler.SelectSheet(sheet);
    if (filler.activeSheet() != sheet - 1 ||
        fill::detailRows(filler.XCell(), filler.activeSheet()).isEmpty()) {
        filler.Close();
        return missingDetailRow(path);
    }
    return {};
}

QString OpenPlainModel(ModelFiller& filler, const QString& path) {
    if (!filler.OpenTemplate(path))
        return unreadableModel(path, filler.errorString());
    return {};
}

DocumentResult FinishModel(ModelFiller& filler, const QString& out) {
    DocumentResult r;
    if (out.isEmpty()) {
        // SaveAndShow can fail after the file was saved, for example when it cannot be opened.
        // Success is therefore judged by OutputFile existing, and `opened` then stays false.
        r.opened = filler.SaveAndShow();
        r.path = filler.OutputFile();
        // A report saved but not shown is still made; only a missing file is a failure.
        if (r.path.isEmpty() || !QFileInfo::exists(r.path))
            r = DocumentResult::fail(filler.errorString());
    } else if (filler.SaveAs(out)) {
        r.path = out;
    } else {
        r = DocumentResult::fail(filler.errorString());
    }
    // The filler is closed on every path, after its output path and error text have been read.
    filler.Close();
    // A failure whose errorString was empty would otherwise look like a success with no path, so a
    // general message is supplied.
    if (r.error.isEmpty() && r.path.isEmpty())
        r.error = QStringLiteral("Raportul nu a putut fi salvat.");
    return r;
}

DocumentResult FinishExport(ExportFiller& filler, bool show) {
    DocumentResult r;
    const QString path = filler.OutputFile();
    // The filler is closed here only on failure. On success the path read before Finish is
    // reported, and `opened` simply mirrors `show`.
    if (!filler.Finish(show)) {
        r = DocumentResult::fail(filler.errorString());
        filler.Close();
        return r;
    }
    r.path = path;
    r.opened = show;
    return r;
}

QString ContractTypesHeading(const QString& chosen, const RowSource& rows) {
    const QString type = chosen.trimmed();
    if (!type.isEmpty() && type != QLatin1String("* indiferent *"))
        return type;
    // The TIPCON column is found by a case-insensitive name match, and the search stops at the
    // first match. Without such a column `field` stays -1, the next loop never runs, and the
    // heading is "TOATE TIPURILE".
    int field = -1;
    for (int c = 0; c < rows.columnCount() && field < 0; ++c)
        if (rows.columnName(c).compare(QLatin1String("TIPCON"), Qt::CaseInsensitive) == 0)
            field = c;
    QStringList types;
    for (int i = 0; field >= 0 && i < rows.rowCount(); ++i) {
        const QString t = rows.value(i, field).toString().trimmed();
        if (!t.isEmpty() && !types.contains(t))
            types << t;
    }
    // Distinct, trimmed, sorted types: the values "COMODAT", "ARENDA", "COMODAT" give "ARENDA,
    // COMODAT".
    types.sort();
    return types.isEmpty() ? QStringLiteral("TOATE TIPURILE") : types.join(QStringLiteral(", "));
}

void KeepWindowsAlive() {
    fill::processPendingEvents();
}

dbase::Result<MemoryRows> ReadRows(dbase::Database& db, const QString& sql,
                                   const QVariantList& params) {
    QList<QVariantList> rows;
    QList<dbase::ColumnType> types;
    QStringList names, declared;
    auto r = db.forEachRow(sql, params, [&](const dbase::QueryResult& columns,
                                            const QVariantList& row) {
        // Column names and types are taken from the first row's result, once.
        if (names.isEmpty()) {
            names = columns.columnNames();
            for (int c = 0; c < columns.columnCount(); ++c) {
                types << columns.columnType(c);
                declared << columns.declaredType(c);
            }
        }
        rows.append(row);
        // Repaints every 500 rows, so 1200 rows give two calls.
        if (rows.size() % 500 == 0)
            KeepWindowsAlive();
        return true;
    });
    if (!r)
        return r.error();
    // With no rows the callback never ran, so names and types come from the returned result, and
    // an empty report still has its named columns.
    if (names.isEmpty()) {
        names = r->columnNames();
        for (int c = 0; c < r->columnCount(); ++c) {
            types << r->columnType(c);
            declared << r->declaredType(c);
        }
    }
    QList<MemoryRows::Column> columns;
    for (int c = 0; c < names.size(); ++c) {
        RowSource::Kind kind = RowSource::Kind::Text;
        switch (types[c]) {
            case dbase::ColumnType::Text:
                break;
            case dbase::ColumnType::Date:
                kind = RowSource::Kind::Date;
                break;
            case dbase::ColumnType::Integer:
            case dbase::ColumnType::Real:
            case dbase::ColumnType::Bool:
                kind = RowSource::Kind::Number;
                break;
            case dbase::ColumnType::Unknown:
                // An untyped column takes the kind of its first non-null value; a column of nulls
                // only stays Text.
                for (const QVariantList& row : rows) {
                    const QVariant& v = row.at(c);
                    if (v.isNull())
                        continue;
                    kind = v.typeId() == QMetaType::QString ? RowSource::Kind::Text
                           : v.typeId() == QMetaType::QDate ? RowSource::Kind::Date
                                                             : RowSource::Kind::Number;
                    break;
                }
                break;
        }
        // A column with no declared type is an expression column, so a Text kind may still be a
        // date when every non-null value is a valid 10-character ISO date string.
        if (kind == RowSource::Kind::Text && declared[c].isEmpty()) {
            // An expression column of 'YYYY-MM-DD' dates only (MIN(DATACON)) is a date.
            bool any = false, dates = true;
            for (const QVariantList& row : rows) {
                const QVariant& v = row.at(c);
                if (v.isNull())
                    continue;
                const QString t = v.toString();
                if (v.typeId() != QMetaType::QString || t.size() != 10 ||
                    !QDate::fromString(t, Qt::ISODate).isValid()) {
                    dates = false;
                    break;
                }
                any = true;
            }
            if (any && dates)
                kind = RowSource::Kind::Date;
        }
        columns.append({names[c], kind});
    }
    // Columns and rows are moved into the MemoryRows, with one kind per column in query order.
    return MemoryRows(std::move(columns), std::move(rows));
}

}  // namespace tolvan
