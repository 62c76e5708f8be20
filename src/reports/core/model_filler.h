#pragma once
// The model filler: opens a report template, replaces its placeholders, repeats its detail
// row once per record, saves the result as a numbered "Rap" workbook in the program folder
// and opens it for the user.
//
//     ModelFiller m;
//     if (!m.OpenTemplate(dataFolder + "/Lista.xls")) ...;
//     m.ReplaceText("#PRIMARIE", unit);
//     m.FillRows(QueryRows(result));
//     if (!m.SaveAndShow()) Mesaj("Eroare", m.errorString(), ButtonOk, KindError);
//
// Template markers (compared trimmed and without regard to case): "#DBF" in any cell marks
// the detail row (the lowest such row); "#" + field name receives that field of the record;
// "%NRCRT" receives the running number 1, 2, 3 ... Numeric zeros are written as ZeroText
// ("-" after every OpenTemplate). Operations on a filler without an open workbook fail with
// "There is no open file".

#include "reports/core/workbook_filler.h"

#include <QString>

namespace tolvan {

class ModelFiller : public WorkbookFiller {
public:
    ModelFiller() : WorkbookFiller(QStringLiteral("-")) {}

    // Opens the template (closing a workbook left open) and makes sheet 1 active. False,
    // with errorString(), when the file is missing or is not a readable workbook.
    bool OpenTemplate(const QString& path);

    // Replaces the first occurrence (ignoring case) of placeholder in every text cell of the
    // active sheet; a changed cell is written back trimmed, as text.
    bool ReplaceText(const QString& placeholder, const QString& text);
    // Every text cell of the active sheet that is exactly the placeholder (trimmed, ignoring
    // case) becomes the amount, rounded to four decimals, as a number.
    bool ReplaceAmount(const QString& placeholder, double amount);

    // Repeats the detail row once per record from `firstRecord` to the end; the template row
    // is removed, so totals below cover exactly the filled rows. A sheet without "#DBF" is
    // left as it is. False when the rows would not fit the sheet (nothing is changed then)
    // or the workbook refused an edit.
    bool FillRows(const RowSource& rows, int firstRecord = 0);

    // Saves to the first free "Rap<n>.xls" of the program folder, closes the workbook and
    // opens the file for the user. False when no template is open; when every name is in
    // use (the workbook is closed unsaved, nothing is shown); when the file cannot be
    // written (the workbook stays open); when the saved file cannot be shown.
    bool SaveAndShow();
    // Saves to `path` and closes; shows nothing. An existing file is never replaced: false,
    // and the workbook stays open.
    bool SaveAs(const QString& path);
};

}  // namespace tolvan
