#pragma once
// The problem list of an import as a workbook (the shipped model "ImportProb"): one row per
// problem with its kind, sheet, row, column, value and message.

#include "import/core/import_plan.h"
#include "platform/dbase/result.h"

#include <QString>

namespace tolvan {

// Written to `path` (replaced when it exists); an error names the file.
dbase::Status WriteImportReport(const ImportPlan& plan, const QString& path);

}  // namespace tolvan
