#pragma once
// What the contract reports share: the unit they are made for, the templates they fill
// (fixed ones written afresh, editable ones from the data folder), the checks that make a
// damaged or rearranged model a clear refusal instead of a half-filled workbook, and where
// the filled workbook goes.

#include "contracts/core/contract_documents.h"
#include "platform/dbase/database.h"
#include "reports/core/export_filler.h"
#include "reports/core/model_filler.h"

#include <QString>

namespace tolvan {

// The unit of the administration settings as the reports print it.
struct ReportUnit {
    QString name;    // "Denumire Unitate"
    QString county;  // "Judetul"
};

// The embedded template `type` written afresh to the first free `stem` + n + ".xls" of the
// program folder; empty, with `error`, when no name is free or the file cannot be written.
QString ExtractReportTemplate(const QString& type, const QString& stem, QString* error);

// The editable template `fileName` of the data folder, written from the embedded copy
// first when it is missing.
QString EditableTemplatePath(const QString& fileName);

// Opens `path` in `filler` and checks that its active sheet (after `sheet`, from 1, is made
// active) has a row marked "#DBF". An empty text when it can be filled; otherwise the
// message for the user, and nothing stays open.
QString OpenReportModel(ModelFiller& filler, const QString& path);
QString OpenReportModel(ExportFiller& filler, const QString& path, int sheet,
                        const QString& outputFile = {});
// Opens a template the report writes cell by cell (no "#DBF" row).
QString OpenPlainModel(ModelFiller& filler, const QString& path);

// The workbook saved where asked: `out` given (tolvan-cli, tests) saved there, nothing
// opened, an existing file never replaced; `out` empty: a numbered "Rap" workbook of the
// program folder, opened for the user. The workbook is closed either way.
DocumentResult FinishModel(ModelFiller& filler, const QString& out);
// The export filler's OutputFile was chosen at opening (`out` or a numbered "XLSTmp").
DocumentResult FinishExport(ExportFiller& filler, bool show);

// The contract type a list's heading prints: the type chosen, or without one (blank or
// "* indiferent *", a window's choice rather than something to print) the types the list
// holds, "ARENDA, COMODAT"; "TOATE TIPURILE" for an empty list.
QString ContractTypesHeading(const QString& chosen, const RowSource& rows);

// Lets the window repaint between steps of a long report.
void KeepWindowsAlive();

// The rows of one statement, read while the windows keep repainting (every few hundred
// rows). Column kinds as QueryRows gives them: character columns Text, DATE columns Date,
// an expression column by its values.
dbase::Result<MemoryRows> ReadRows(dbase::Database& db, const QString& sql,
                                   const QVariantList& params = {});

}  // namespace tolvan
