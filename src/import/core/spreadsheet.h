#pragma once
// A spreadsheet read for an import: every visible and hidden sheet with its non-empty cells,
// whatever the file's format (.xls, .xlsx, .ods, .csv). The readers refuse a file they cannot
// read whole: a damaged or truncated file, one that is not a spreadsheet, one that unpacks
// past the limits (a zip bomb) or holds more rows than a register can have. Nothing is ever
// returned half read.
//
//   auto book = ReadSpreadsheet(path);
//   if (!book) return book.error().text();
//   for (const SheetRow& row : book->sheets[0].rows) ...

#include "platform/dbase/result.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace tolvan {

// One non-empty cell. A formula cell holds the result its program stored.
struct SheetCell {
    int column = 0;                 // from 0
    QString text;                   // as a user reads it: numbers in their shortest form, dates "dd.MM.yyyy"
    std::optional<double> number;   // when the cell holds a number (a date: its day number)
    QDate date;                     // valid when the cell is shown or typed as a date
};

// A row that holds at least one non-empty cell; its cells in column order.
struct SheetRow {
    int row = 0;  // from 0, as in the file (empty rows are skipped, not renumbered)
    QList<SheetCell> cells;
    // The cell of that column, or nullptr when it is empty.
    const SheetCell* cell(int column) const;
};

// A merged area, inclusive, from 0.
struct MergedArea {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
};

struct Sheet {
    QString name;
    bool hidden = false;
    QList<SheetRow> rows;
    QList<MergedArea> merged;
};

struct Spreadsheet {
    QString format;  // "xls", "xlsx", "ods", "csv"
    QList<Sheet> sheets;
};

// What a file may hold before it is refused.
struct SpreadsheetLimits {
    qint64 maxRows = 300000;                 // non-empty rows of one sheet
    int maxColumns = 1024;                   // a cell further right is refused
    qint64 maxUnpacked = 1024LL * 1024 * 1024;  // bytes unpacked from a zip, all parts together
    int maxRatio = 500;                      // unpacked / packed size of a large part
};

// Reads the file by its content (a zip: .xlsx or .ods; an OLE2 container: .xls; text with a
// .csv or .txt name: CSV). Errors name the file and say what is wrong, in the program's words.
dbase::Result<Spreadsheet> ReadSpreadsheet(const QString& path, const SpreadsheetLimits& limits = {});

// The readers behind it, over the file's bytes or path.
dbase::Result<Spreadsheet> ReadCsv(const QByteArray& bytes, const QString& name,
                                   const SpreadsheetLimits& limits = {});
dbase::Result<Spreadsheet> ReadXls(const QString& path, const SpreadsheetLimits& limits = {});
dbase::Result<Spreadsheet> ReadXlsx(const QString& path, const SpreadsheetLimits& limits = {});
dbase::Result<Spreadsheet> ReadOds(const QString& path, const SpreadsheetLimits& limits = {});

// The date of a spreadsheet day number (1900 system, with its missing 29.02.1900, or the
// 1904 system); invalid outside 1900-2999.
QDate dateFromSerial(double serial, bool system1904 = false);

// "A1" name of a cell, from 0.
QString cellReference(int row, int column);

}  // namespace tolvan
