/*
 * Fills the shipped "ImportProb" model workbook with the plan's problems and saves it at `path`.
 * The model is extracted into a temporary directory and opened. Each problem goes on the first
 * sheet, one row each from row 1, with row 0 left as the model has it. Any failure returns an
 * error naming `path`.
 */
#include "import/core/import_report.h"

#include "platform/xls/workbook.h"
#include "startup/core/embedded_files.h"

#include <QTemporaryDir>

namespace tolvan {

dbase::Status WriteImportReport(const ImportPlan& plan, const QString& path) {
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("ImportProb.xls"));
    if (!dir.isValid() || !ExtractResourceToFile(QStringLiteral("ImportProb"), QStringLiteral("Model"), model))
        return dbase::Error{path, -1, QStringLiteral("Modelul ImportProb nu poate fi scris.")};
    xls::Workbook book;
    if (!book.open(model))
        return dbase::Error{path, -1, book.errorString()};
    // Row 0 is already taken, so a sheet of kMaxRows rows holds at most kMaxRows - 1 problems.
    if (plan.problems.size() >= xls::Workbook::kMaxRows)
        return dbase::Error{path, -1, QStringLiteral("Prea multe probleme pentru o foaie.")};
    int row = 1;
    for (const ImportProblem& p : plan.problems) {
        const bool ok =
            book.setText(0, row, 0, p.severity == ImportProblem::Error ? QStringLiteral("Problema")
                                                                        : QStringLiteral("Atentie")) &&
            book.setText(0, row, 1, p.sheet) &&
            (p.row > 0 ? book.setInteger(0, row, 2, p.row) : true) &&
            book.setText(0, row, 3, p.column) && book.setText(0, row, 4, p.value) &&
            book.setText(0, row, 5, p.message);
        // The && chain stops at the first cell that cannot be written, and that cell's error is
        // returned.
        if (!ok)
            return dbase::Error{path, -1, book.errorString()};
        ++row;
    }
    if (!book.save(path))
        return dbase::Error{path, -1, book.errorString()};
    return {};
}

}  // namespace tolvan
