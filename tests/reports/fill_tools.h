#pragma once
// Fixtures of the fillers' tests: templates written by xlwt (an independent writer), outputs
// read back by xlrd (an independent reader).

#include "platform/xls/xls_tools.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>

namespace tolvan::test {

// Writes a workbook with xlwt from a Python literal:
//   {"sheets": [{"name": "Raport",
//                "cells": [[row, col, value, style], ...],   # 0-based; "=..." is a formula;
//                                                           # style "", "num", "date"
//                "merges": [[r1, r2, c1, c2], ...],         # inclusive
//                "widths": [[col, width], ...]}]}
// Returns an empty text, or what went wrong.
QString makeTemplate(const QString& path, const QString& pythonSpec);

// What xlrd reads: "Sheet!A1" -> value (whole numbers without ".0"), and the merged areas
// as "Sheet r1 r2 c1 c2" in xlrd's half-open form.
struct XlrdBook {
    bool ok = false;
    QString error;
    std::map<QString, QString> cells;
    QStringList merges;
    QString value(const QString& cell) const {
        const auto it = cells.find(cell);
        return it == cells.end() ? QString() : it->second;
    }
    bool has(const QString& cell) const { return cells.count(cell) != 0; }
};
XlrdBook readWithXlrd(const QString& path);

// The workbook's day number of a date (1900 date system).
int dayNumber(const QDate& date);

// A number as xlrd dumps it.
QString xlrdNumber(double value);

}  // namespace tolvan::test
