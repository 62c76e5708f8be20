#pragma once
// Value totals that add up one payment unit at a time. A contract's value is in lei, in
// kilograms per hectare, in percent of the crop, in euro ... (TIPPLATA), so one sum over a
// list's values means nothing; its totals row gives one total per unit instead.

#include "platform/xls/workbook.h"
#include "reports/core/model_filler.h"
#include "reports/core/rowsource.h"

#include <QList>
#include <QString>

namespace tolvan {

struct UnitTotal {
    QString unit;
    double value = 0;
    bool operator==(const UnitTotal&) const = default;
};

// VALOARE added up per TIPPLATA (trimmed), four decimals kept; units in alphabetical order,
// a blank unit last. Empty when the rows lack either field.
QList<UnitTotal> TotalsByUnit(const RowSource& rows);

// The cells of a detail row marked "#VALOARE" and "#TIPPLATA"; -1 for a missing one.
struct UnitColumns {
    int value = -1;
    int unit = -1;
};
UnitColumns FindUnitColumns(const xls::Workbook& book, int sheet, int detailRow);

// The totals row `totalRow` under filled detail rows, whose value column holds a sum: with
// one unit, that unit is written beside the sum; with several, the row holds the first
// unit's total and a copy of the row below it each further unit's, each with its unit (the
// copies' other sums emptied). A model without both columns, or without a sum under the
// values, is left as it is. False only when the workbook refuses an edit.
bool WriteTotalsByUnit(xls::Workbook& book, int sheet, int totalRow, const UnitColumns& columns,
                       const QList<UnitTotal>& totals);

// FillRows of the model filler, then the value total split by unit as above.
bool FillRowsWithUnitTotals(ModelFiller& filler, const RowSource& rows);

}  // namespace tolvan
