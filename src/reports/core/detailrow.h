#pragma once
// The marker rules both fillers share: finding the detail row, reading its markers once,
// and writing one record's values into a copy of it.

#include "platform/xls/workbook.h"
#include "reports/core/rowsource.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace tolvan::fill {

inline constexpr char kDetailMarker[] = "#DBF";
inline constexpr char kCounterMarker[] = "%NRCRT";

// The text a marker is compared with: a plain text cell trimmed and upper-cased; empty for
// numbers, formulas and empty cells, which are never markers.
QString markerText(const xls::CellValue& cell);

// Rows (0-based) of the active sheet holding "#DBF", top to bottom.
QList<int> detailRows(const xls::Workbook& book, int sheet);
// Column of the "#DBF" cell in that row, or -1.
int detailMarkerColumn(const xls::Workbook& book, int sheet, int row);

// A cell of the detail row that receives something: the running number or a field.
struct MarkedCell {
    int column = 0;
    int field = -1;  // column of the row source; -1 for "%NRCRT"
};

// The marked cells of `row`, each "#NAME" matched with the first field of that name
// (names compared upper-cased); markers naming no field are left out, so they stay as written.
QList<MarkedCell> markedCells(const xls::Workbook& book, int sheet, int row, const RowSource& rows);

// Writes record `record` into `row` through the marked cells. A numeric zero (also a
// value that cannot be read as a number) is written as zeroText: a number stays a number,
// a text is written as text, and an empty text leaves the cell empty.
bool writeRecord(xls::Workbook& book, int sheet, int row, const QList<MarkedCell>& cells,
                 const RowSource& rows, int record, int counter, const QVariant& zeroText);

// The text cells of a sheet as (row, column) pairs, row by row: the cells themselves, not
// the rectangle they span, so a tall or wide sheet costs only what it holds.
QList<std::pair<int, int>> textCells(const xls::Workbook& book, int sheet);

// What a placeholder replacement put into each text cell, so a later placeholder is never
// looked for inside a value: "STR #TIPCON" typed as a unit's name stays as typed.
class InsertedText {
public:
    struct Span {
        qsizetype start = 0;
        qsizetype end = 0;  // exclusive
    };
    using Spans = QList<Span>;

    void clear() { m_cells.clear(); }
    // The inserted parts of the cell, while its text is still the one written with them.
    Spans spans(int sheet, int row, int column, const QString& text) const;
    void record(int sheet, int row, int column, const QString& text, const Spans& spans);

    struct Result {
        QString text;
        Spans spans;
        int replaced = 0;
    };
    // `placeholder` (letter case ignored) replaced by `value` in `text` outside `spans`:
    // the first occurrence, or every one, left to right in one pass.
    static Result replace(const QString& text, const Spans& spans, const QString& placeholder,
                          const QString& value, bool firstOnly);

private:
    struct Entry {
        QString text;
        Spans spans;
    };
    QHash<quint64, Entry> m_cells;
};

// "There is no open file": an operation on a filler without an open workbook.
QString noOpenFileText();
// A report that would not fit the 65536 rows of a sheet.
QString tooManyRowsText(int records);
// Lets the window repaint between rows (when a Qt application runs).
void processPendingEvents();

// A field's value read as a number: 0 when it is null or cannot be read as one.
double numberOf(const QVariant& value);

}  // namespace tolvan::fill
