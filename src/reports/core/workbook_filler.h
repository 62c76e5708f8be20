#pragma once
// What the two workbook fillers (ModelFiller, ExportFiller) have in common: the open
// template, its state, the error text, the placeholder bookkeeping, the check that a
// workbook is open, the detail row filled from a row source, and saving a new file and
// showing it. The fillers differ in where their output goes and in their marker and
// placeholder rules; those stay in each of them.

#include "platform/xls/workbook.h"
#include "reports/core/detailrow.h"
#include "reports/core/rowsource.h"

#include <QString>
#include <QVariant>

namespace tolvan {

class WorkbookFiller {
public:
    // Closes without saving.
    void Close();

    bool IsOpen() const { return m_isOpen; }
    const QString& OutputFile() const { return m_outputFile; }

    // A text or a number written instead of a numeric zero; each filler sets its own
    // default at every OpenTemplate.
    QVariant ZeroText;

    // The open workbook, for direct cell operations of reports (0-based rows and columns).
    xls::Workbook& XCell() { return m_book; }
    int activeSheet() const { return m_book.activeSheet(); }

    QString errorString() const { return m_error; }

protected:
    explicit WorkbookFiller(const QVariant& zeroText) : ZeroText(zeroText) {}

    // Closes a workbook left open and forgets the last error; false with "Fisierul X nu
    // exista." when the template is not a file.
    bool beginOpening(const QString& path);
    // Reads the template and makes sheet 1 active. False with the engine's reason when it is
    // refused; nothing stays open then.
    bool readTemplate(const QString& path);
    // The first free `stem` + n + ".xls" of the program folder; empty, with the message,
    // when every name is in use.
    QString numberedOutput(const QString& stem);

    // False with "There is no open file" when no workbook is open.
    bool requireOpen();
    // False with the engine's last error.
    bool failed();

    // `placeholder` (letter case ignored) replaced by `value` in `text`, the cell's text,
    // outside the `spans` put in before: the first occurrence or every one. A changed cell is
    // written back and its inserted parts remembered. False only when the write fails.
    bool replaceInCell(int sheet, int row, int column, const QString& text,
                       const fill::InsertedText::Spans& spans, const QString& placeholder,
                       const QString& value, bool firstOnly);

    // False (nothing changed) when `records` rows from one detail row would not fit the
    // sheet. One record goes into the detail row itself, so a full sheet still takes one.
    bool rowsFit(int sheet, int records);
    // Records from `firstRecord` on into `row` and the copies of it inserted above it in one
    // step; the last record goes into `row` itself. Every copy is the unfilled row, so its
    // markers are read once. Nothing happens without a record.
    bool fillDetailRow(int sheet, int row, const RowSource& rows, int firstRecord);

    // Saves to `path` (never over an existing file: false, the workbook stays open), makes
    // it the OutputFile and closes.
    bool saveNew(const QString& path);
    // Opens the saved OutputFile for the user (the interaction names it when nothing can).
    bool showOutput();

    xls::Workbook m_book;
    // What placeholder replacements put into cells, forgotten whenever rows move.
    fill::InsertedText m_inserted;
    bool m_isOpen = false;
    QString m_outputFile;
    QString m_error;
};

}  // namespace tolvan
