#pragma once
// BIFF8 formula tokens (the parsed expression of FORMULA, NAME, SHRFMLA and ARRAY records):
// moving references for structural edits and copies, and rendering as "=SUM(H8:H12)".
//
// Token bytes are edited in place and keep their size: a reference that falls off the sheet
// or into deleted cells becomes its #REF! form (same size), so jump offsets stay valid.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace tolvan::xls {

// One structural edit along rows or columns of one sheet.
struct AxisEdit {
    bool rows = true;     // rows, else columns
    bool insert = true;   // insert `count` at `at`, else delete at..at+count-1
    int at = 0;
    int count = 0;
    int sheet = 0;        // tab index of the edited sheet

    int limit() const { return rows ? 65535 : 255; }
    // New position of a single cell; -1 when it was deleted or pushed off the sheet.
    int movePosition(int p) const;
    // New bounds of a range; false when nothing of it is left. Ranges that span the
    // insertion point grow; a range covering the whole axis never changes.
    bool moveRange(int* first, int* last) const;
};

// What a 3-D reference index (ixti) of the workbook points to: the tab index when it names
// exactly one sheet of this workbook, else -1.
using SheetOfIxti = std::vector<int>;

enum class TokenResult { Unchanged, Changed, Unknown };

// Applies `edit` to the references of a token stream of `cce` bytes. `onEditedSheet` says
// whether the formula lives on the edited sheet (its 2-D references follow the edit).
// Unknown tokens leave the bytes untouched and give TokenResult::Unknown.
TokenResult applyEdit(QByteArray& tokens, int cce, const AxisEdit& edit, bool onEditedSheet,
                      const SheetOfIxti& sheets);

// Moves every relative coordinate by (dRow, dColumn), as when a formula is copied.
TokenResult moveRelative(QByteArray& tokens, int cce, int dRow, int dColumn);

// Turns the relative-offset tokens of a shared formula into plain references for the cell
// at (row, column).
TokenResult rebaseShared(QByteArray& tokens, int cce, int row, int column);

// The largest row and column any reference in the tokens can touch; false when it cannot
// be bounded (3-D references, unknown tokens).
bool referenceExtent(const QByteArray& tokens, int cce, int* maxRow, int* maxColumn);

// True when the tokens begin with an array or table pointer (PtgExp / PtgTbl).
bool startsWithPointer(const QByteArray& tokens, int cce);

struct RenderContext {
    std::function<QString(int ixti)> sheetOfIxti;   // "" when not known
    std::function<QString(int index)> nameOfIndex;  // 1-based NAME index
};

// "=SUM(H8:H12)"; "=?" followed by the reason when the tokens cannot be rendered.
QString renderFormula(const QByteArray& tokens, int cce, const RenderContext& context);

}  // namespace tolvan::xls
