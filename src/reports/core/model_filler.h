#pragma once
// The model filler: opens a report template, replaces its placeholders, repeats its detail
// row once per record, saves the result as a numbered "Rap" workbook in the program folder
// and opens it for the user.
//
//     TExportXLSModel& m = ...;          // one per program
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

#include "platform/xls/workbook.h"
#include "reports/core/detailrow.h"
#include "reports/core/rowsource.h"

#include <QString>
#include <QVariant>

namespace tolvan {

class TExportXLSModel {
public:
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
    // Closes without saving.
    void Close();

    bool IsOpen() const { return m_isOpen; }
    const QString& OutputFile() const { return m_outputFile; }

    // A text or a number written instead of a numeric zero.
    QVariant ZeroText = QStringLiteral("-");

    // The open workbook, for direct cell operations of reports (0-based rows and columns).
    xls::Workbook& XCell() { return m_book; }
    int activeSheet() const { return m_book.activeSheet(); }

    QString errorString() const { return m_error; }

private:
    bool requireOpen();
    bool saveTo(const QString& path);

    xls::Workbook m_book;
    fill::InsertedText m_inserted;
    bool m_isOpen = false;
    QString m_outputFile;
    QString m_error;
};

}  // namespace tolvan
