#pragma once
// Shared by the readers: gathers one sheet's non-empty cells row by row and enforces the
// limits, so every format refuses the same things with the same words.

#include "import/core/spreadsheet.h"

namespace tolvan::import_detail {

class SheetCollector {
public:
    SheetCollector(Sheet* sheet, const SpreadsheetLimits& limits) : m_sheet(sheet), m_limits(limits) {}

    // Starts row `row` (from 0); the previous row is kept only when it got a cell.
    void startRow(int row);
    // Adds a cell to the current row; blank text without a number is skipped. False (with
    // error()) when a limit is passed.
    bool addCell(int column, SheetCell cell);
    // Ends the sheet; false when a limit is passed.
    bool finish();
    const QString& error() const { return m_error; }

private:
    bool flush();

    Sheet* m_sheet;
    SpreadsheetLimits m_limits;
    SheetRow m_current;
    bool m_open = false;
    QString m_error;
};

// The text of a number cell: shortest form, "." decimals.
QString numberText(double value);
// A number cell, made a date when `isDate` and the day number is a date.
SheetCell numberCell(double value, bool isDate, bool system1904);

dbase::Error fileError(const QString& file, const QString& message);

}  // namespace tolvan::import_detail
