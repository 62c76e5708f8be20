#pragma once
// The export filler: like the model filler, but its output name ("XLSTmp<n>.xls" in the
// program folder, or one given by the caller) is chosen when the template opens, it works
// on any sheet, replaces placeholders by typed values, copies row blocks for reports that
// repeat whole sections, and inserts all detail rows in one step.
//
//     ExportFiller e;
//     if (!e.OpenTemplate(path)) return e.errorString();
//     e.SelectSheet(2);
//     e.FillRows(QueryRows(result));
//     if (!e.Finish(true)) return e.errorString();
//
// Markers as for the model filler, except that the upper "#DBF" row is the detail row and a
// numeric zero is written as ZeroText, empty after every OpenTemplate (an empty cell). With
// no record the detail row stays as in the template, its field markers included.

#include "reports/core/workbook_filler.h"

#include <QString>
#include <QVariant>

namespace tolvan {

class ExportFiller : public WorkbookFiller {
public:
    ExportFiller() : WorkbookFiller(QString()) {}

    // Chooses OutputFile (outputFile, or the first free "XLSTmp<n>.xls" of the program
    // folder), opens the template (closing a workbook left open) and makes sheet 1 active.
    // False with a clear errorString() when the file is missing or damaged, or no output
    // name is free.
    bool OpenTemplate(const QString& path, const QString& outputFile = QString());

    // Makes sheet n (from 1) active when the workbook has it; otherwise nothing changes.
    bool SelectSheet(int n);

    // A text cell that is exactly the placeholder (ignoring case) takes the value with its
    // type (QString, a number, QDate, bool; null empties it). In longer texts every
    // occurrence becomes the value's text (dates "dd.MM.yyyy", numbers with ".").
    bool ReplaceValue(const QString& placeholder, const QVariant& value);

    // Inserts at row `destination` one copy of rows first .. first + count - 1 (from 1).
    bool CopyRowBlock(int first, int destination, int count);
    // Inserts count copies of row `row` (from 1) at that row; count < 1 inserts nothing.
    bool InsertRowCopies(int row, int count);

    // Fills the upper "#DBF" row of the active sheet with every record: all copies are
    // inserted first, the last record goes into the template row itself. A sheet without
    // "#DBF" is left as it is. False when the rows would not fit the sheet (nothing is
    // changed then) or the workbook refused an edit.
    bool FillRows(const RowSource& rows);

    // Saves to OutputFile and closes; opens the file for the user when `show`. An existing
    // OutputFile is never replaced: false, and the workbook stays open.
    bool Finish(bool show);
};

// The text ReplaceValue puts into a longer text: dates "dd.MM.yyyy", numbers with "." and
// no grouping, other values as their text.
QString valueText(const QVariant& value);

}  // namespace tolvan
