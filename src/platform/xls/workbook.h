#pragma once
// BIFF8 (.xls) workbooks: open, read and change cells, insert copies of rows and columns,
// delete rows, set column widths and the active sheet, save.
//
// Only what edits need is modelled (cells, rows, column widths, merged areas, shared strings,
// formula tokens, sheet list, windows); every other record passes through byte for byte.
// Rows, columns and sheets are numbered from 0. Failing operations return false (or an empty
// value) and leave the workbook unchanged; errorString() says why, naming the file and, for
// damaged input, the byte offset.
//
//     tolvan::xls::Workbook book;
//     if (!book.open(path)) return book.errorString();
//     book.insertRowCopies(0, 7, 7, 7, 99);   // 99 copies of row 8 pushed in above it
//     book.setText(0, 7, 2, "ION");
//     if (!book.save(out)) return book.errorString();

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tolvan::xls {

// One cell as stored. A formula cell holds its text ("=SUM(H8:H12)") and the value the
// writing program last computed for it (type, number, text) in the other fields.
struct CellValue {
    enum class Type { Empty, Number, Text, Bool, Error };

    Type type = Type::Empty;
    double number = 0;     // Number; Bool 1 or 0
    QString text;          // Text; Error as "#DIV/0!", "#REF!", ...
    bool isDate = false;   // a Number shown through a date or time format
    bool isFormula = false;
    QString formula;       // "=..." when isFormula

    bool isEmpty() const { return type == Type::Empty && !isFormula; }
    // The value as a user would read it: text, shortest number ("12.5"), "TRUE"/"FALSE",
    // the error text, "" when empty. Dates stay numbers here (their serial day number).
    QString toText() const;
};

// The rectangle of cells in use, inclusive; empty() when the sheet has no cells.
struct CellRange {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = -1;
    int lastColumn = -1;
    bool empty() const { return lastRow < firstRow || lastColumn < firstColumn; }
};

// What a cell's format shows: its number format code ("0.00", "#,##0.00", "DD.MM.YYYY",
// "General") and its font.
struct CellStyle {
    QString numberFormat = QStringLiteral("General");
    int fontHeight = 200;  // twips (1/20 point)
    bool bold = false;
};

// How a sheet prints. A sheet without page set-up records reads as these defaults.
struct PageSetup {
    int paperSize = 9;         // 9 A4, 8 A3
    bool landscape = false;
    bool fitToPages = false;   // scaled to fitWidth x fitHeight pages (0: as many as needed)
    int fitWidth = 1;
    int fitHeight = 1;
    int scale = 100;           // percent, used when not fitting
    bool ownPageNumbers = false;  // numbered from firstPage, not on from the sheet before
    int firstPage = 1;
    double leftMargin = 0.75;  // inches
    double rightMargin = 0.75;
    QString footer;            // "&P" page, "&N" pages
};

class Workbook {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    Workbook();
    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Reads a whole workbook. A file that is not an OLE2 container, has no BIFF8 Workbook
    // stream, is encrypted or damaged is refused: false, and the workbook stays closed.
    bool open(const QString& path);
    bool openFromBytes(const QByteArray& bytes, const QString& nameForErrors = QString());
    bool isOpen() const;
    void close();

    // Writes the workbook (with every other stream of the container) atomically: on failure
    // no file or the old file is left at path. Existing files are replaced.
    bool save(const QString& path);
    QByteArray saveToBytes();

    QString errorString() const;

    int sheetCount() const;
    QString sheetName(int sheet) const;
    // Hidden (or "very hidden") in the sheet tabs.
    bool isSheetHidden(int sheet) const;
    // The merged areas of a sheet, as stored.
    QList<CellRange> mergedAreas(int sheet) const;
    // Day numbers count from 1904-01-01 instead of 1899-12-30.
    bool uses1904Dates() const;
    int activeSheet() const;
    bool setActiveSheet(int sheet);
    CellRange usedRange(int sheet) const;

    CellValue cell(int sheet, int row, int column) const;
    // Rows that hold cells (formatted blanks included), ascending; the columns of one row's
    // cells, ascending. For scanning sparse sheets without visiting every empty cell.
    QList<int> rowsWithCells(int sheet) const;
    QList<int> columnsWithCells(int sheet, int row) const;

    // Writers keep the cell's format (XF). A cell that did not exist takes the row's
    // format, else the column's, else the default cell format. A formula is replaced.
    bool setText(int sheet, int row, int column, const QString& text);
    bool setNumber(int sheet, int row, int column, double value);
    bool setInteger(int sheet, int row, int column, qint64 value);
    // A fixed-point amount: rounded to four decimals, stored as a number.
    bool setAmount(int sheet, int row, int column, double amount);
    // The day number of the workbook's date system; the cell's format shows it as a date.
    bool setDate(int sheet, int row, int column, const QDate& date);
    bool setBool(int sheet, int row, int column, bool value);
    // Removes the value, keeps the format.
    bool clearCell(int sheet, int row, int column);

    // Inserts `copies` copies of rows first..last at row `destination`; the rows at and
    // below it move down. Copies carry cells, formats, heights, merged areas wholly inside
    // the block and formulas whose relative references move with the copy. References at
    // or below `destination` move down; a range [a, b] with a <= destination <= b grows.
    // Refused when a cell would pass the last row.
    bool insertRowCopies(int sheet, int first, int last, int destination, int copies);
    // Empty rows (no cells, default height), same reference rule.
    bool insertRows(int sheet, int at, int count);
    // Rows at..at+count-1 go, those below move up; ranges shrink, references into the
    // deleted rows (and ranges that lose every row) become #REF!.
    bool deleteRows(int sheet, int at, int count);

    // Column counterparts of the above; copies carry widths too.
    bool insertColumnCopies(int sheet, int first, int last, int destination, int copies);
    bool insertColumns(int sheet, int at, int count);
    bool deleteColumns(int sheet, int at, int count);

    // Width in 1/256 of a character; 0 for a hidden column. Setting 0 hides the column.
    int columnWidth(int sheet, int column) const;
    bool setColumnWidth(int sheet, int column, int width);

    // Whether the column has a width record of its own (else the sheet's default applies).
    bool hasColumnWidth(int sheet, int column) const;
    bool isColumnHidden(int sheet, int column) const;

    // Row height in twips (1/20 point).
    int rowHeight(int sheet, int row) const;

    CellStyle cellStyle(int sheet, int row, int column) const;
    // Every cell format's number format code is given to `change`; an answer that differs
    // becomes the format's code (a built-in code takes its built-in number, a custom one is
    // rewritten, another format of that code is shared). Codes nothing can carry (a
    // built-in format changed into a code the workbook lacks) stay. Returns the number of
    // cell formats changed.
    int changeNumberFormats(const std::function<QString(const QString&)>& change);

    PageSetup pageSetup(int sheet) const;
    // Writes the sheet's page set-up records, adding those it lacks.
    bool setPageSetup(int sheet, const PageSetup& setup);

    // Formulas whose tokens this engine did not understand; they were kept unchanged by
    // structural edits. One line per formula: "Sheet!A1: reason".
    QStringList warnings() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// Whether a number format (a built-in format id, or a custom one with its code) shows a
// date or a time. The ids are those of BIFF8 and of .xlsx styles alike.
bool isDateFormat(int formatId, const QString& code);

// "A1" style name of a cell, 0-based: (0, 0) -> "A1", (7, 27) -> "AB8".
QString cellName(int row, int column);
QString columnName(int column);

// Every non-empty cell as "Sheet!A1<TAB>value", formulas as "Sheet!A1<TAB>=SUM(..)<TAB>cached",
// sheets in order, rows then columns; then one line per column with a width record:
// "Sheet!B:B<TAB>width 2560"; a hidden column reads "width 0 hidden".
QStringList dumpWorkbook(const Workbook& book);

}  // namespace tolvan::xls
