/*
 * Reads BIFF8 formula token arrays, changes their references in place, and renders them as formula
 * text. walk steps through the first cce bytes token by token with tokenSize and baseId, and every
 * operation goes through it: applyEdit moves references for a block of rows or columns inserted or
 * deleted as AxisEdit describes, moveRelative shifts relative references by a row and column
 * delta, rebaseShared turns tokens holding offsets from a cell into plain references, and
 * referenceExtent reports the largest row and column used. The editing functions first check that
 * the whole array walks, so an unknown token leaves it untouched. A reference that can no longer
 * point anywhere becomes its deleted-reference form of the same size.
 */
#include "platform/xls/formula.h"

#include "platform/text/numbers.h"
#include "platform/xls/workbook.h"

#include <QStringList>

#include <cstring>
#include <optional>

namespace tolvan::xls {

namespace {

quint16 u16(const QByteArray& b, int at)
{
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

void put16(QByteArray& b, int at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

// Folds a token's class bits into one id, so callers switch on one value per kind: ids below 0x20
// stay as they are, the others keep their low five bits with 0x20 set, so 0x44 and 0x64 both
// become 0x24.
int baseId(quint8 ptg)
{
    return ptg < 0x20 ? ptg : ((ptg & 0x1F) | 0x20);
}

// Size of the token at `at` (with its id byte), 0 when unknown or truncated.
int tokenSize(const QByteArray& t, int at, int end)
{
    const int id = baseId(quint8(t[at]));
    int size = 0;
    switch (id) {
    case 0x01: case 0x02: size = 5; break;
    // String token: a length byte, then a flag byte whose bit 0 means two bytes per character, so
    // 5 characters stored as 16-bit take 3 + 10 = 13 bytes.
    case 0x17: {
        if (at + 3 > end)
            return 0;
        const int cch = quint8(t[at + 1]);
        size = 3 + cch * ((quint8(t[at + 2]) & 1) ? 2 : 1);
        break;
    }
    // Bit 0x04 of the flag byte adds a table of u16 entries, one more than the u16 at at + 2: a
    // stored 3 gives 4 + 2 * 4 = 12 bytes.
    case 0x19: {
        if (at + 4 > end)
            return 0;
        size = 4;
        if (quint8(t[at + 1]) & 0x04)
            size += 2 * (u16(t, at + 2) + 1);
        break;
    }
    case 0x1C: case 0x1D: size = 2; break;
    case 0x1E: size = 3; break;
    case 0x1F: size = 9; break;
    case 0x20: size = 8; break;
    case 0x21: size = 3; break;
    case 0x22: size = 4; break;
    case 0x23: size = 5; break;
    case 0x24: case 0x2A: case 0x2C: size = 5; break;
    case 0x25: case 0x2B: case 0x2D: size = 9; break;
    case 0x26: case 0x27: case 0x28: size = 7; break;
    case 0x29: size = 3; break;
    case 0x39: case 0x3A: case 0x3C: size = 7; break;
    case 0x3B: case 0x3D: size = 11; break;
    default:
        // Every other id from 0x03 to 0x16 is one byte long; ids not listed give 0, which stops
        // the walk.
        if (id >= 0x03 && id <= 0x16)
            size = 1;
        break;
    }
    // A token running past end counts as truncated, so no caller reads beyond the cce bytes.
    if (size == 0 || at + size > end)
        return 0;
    return size;
}

// Calls fn(offset, baseId) for each token; false on an unknown or truncated token.
template <typename Fn>
bool walk(const QByteArray& t, int cce, Fn fn)
{
    // Tokens are read only within the first cce bytes, and a cce larger than the array fails
    // before any token is visited.
    const int end = std::min<int>(cce, t.size());
    if (cce > t.size())
        return false;
    int at = 0;
    while (at < end) {
        const int size = tokenSize(t, at, end);
        if (size == 0)
            return false;
        // fn has already run for each token before a failing one, which is why the editing
        // functions call checkWalkable before they change anything.
        fn(at, baseId(quint8(t[at])));
        at += size;
    }
    return true;
}

// Keeps the class bits (0x60) of the stored id and replaces the rest: id 0x44 with newBase 0x2A
// becomes 0x4A, which baseId reads as 0x2A. Each replacement made in this file has the same
// tokenSize as the token it replaces, so the array's layout holds.
void setBase(QByteArray& t, int at, int newBase)
{
    const quint8 ptg = quint8(t[at]);
    t[at] = char((ptg & 0x60) | (newBase & 0x1F));
}

bool checkWalkable(const QByteArray& t, int cce)
{
    return walk(t, cce, [](int, int) {});
}

}  // namespace

// New place of row or column p after the edit, or -1 when it is deleted or pushed past limit().
// Inserting with at = 5 and count = 2 leaves 4 at 4 and sends 7 to 9; deleting with the same
// numbers gives -1 for 5 and 6 and sends 8 to 6.
int AxisEdit::movePosition(int p) const
{
    if (insert) {
        if (p < at)
            return p;
        return p + count > limit() ? -1 : p + count;
    }
    if (p < at)
        return p;
    if (p < at + count)
        return -1;
    return p - count;
}

// Moves the span first..last, written back low before high, and returns false when nothing of it
// is left or, on insert, when its start would pass limit(). A span covering 0..limit() is a whole
// row or column and stays as it is.
bool AxisEdit::moveRange(int* first, int* last) const
{
    int a = *first, b = *last;
    if (a > b)
        std::swap(a, b);
    if (a == 0 && b == limit())
        return true;
    // On insert a span ending before at stays, one that reaches at grows by count at its end
    // (capped at limit()), and one starting after at shifts as a whole.
    if (insert) {
        if (b < at)
            return true;
        if (a <= at) {
            *first = a;
            *last = std::min(b + count, limit());
            return true;
        }
        if (a + count > limit())
            return false;
        *first = a + count;
        *last = std::min(b + count, limit());
        return true;
    }
    const int end = at + count;  // first row kept below the deleted ones
    // Ends inside the deleted block are pulled to its edges: deleting 5..7 (at = 5, count = 3)
    // turns 3..9 into 3..6 and 6..10 into 5..7, while 6..7 becomes 5..4 and is reported gone.
    const int na = a < at ? a : (a >= end ? a - count : at);
    const int nb = b < at ? b : (b >= end ? b - count : at - 1);
    if (na > nb)
        return false;
    *first = na;
    *last = nb;
    return true;
}

// Moves the references of one formula for edit e. References without a sheet move only when
// onEditedSheet says the formula sits on the edited sheet; sheet-prefixed ones move only when
// their ixti maps through sheets to e.sheet. A reference whose cell or whole span is deleted or
// pushed off the sheet becomes the matching deleted-reference token, rendered #REF!.
TokenResult applyEdit(QByteArray& t, int cce, const AxisEdit& e, bool onEditedSheet,
                      const SheetOfIxti& sheets)
{
    // Checked before any change, so an unknown token leaves t as it was and the walk below cannot
    // stop half way.
    if (!checkWalkable(t, cce))
        return TokenResult::Unknown;
    bool changed = false;
    // Row fields are whole u16; column fields keep their relative flags in the top bits.
    auto movePos = [&](int at, bool isRow) -> bool {
        const int field = u16(t, at);
        const int p = isRow ? field : (field & 0x00FF);
        const int np = e.movePosition(p);
        // On failure nothing is written; the caller turns the token into its deleted form, whose
        // bytes still hold the old position.
        if (np < 0)
            return false;
        if (np != p) {
            put16(t, at, isRow ? np : ((field & 0xFF00) | np));
            changed = true;
        }
        return true;
    };
    auto moveArea = [&](int fr, int lr, int fc, int lc) -> bool {
        // e.rows picks which pair of fields holds the span; the other axis is not touched.
        const int fieldFirst = u16(t, e.rows ? fr : fc);
        const int fieldLast = u16(t, e.rows ? lr : lc);
        int a = e.rows ? fieldFirst : (fieldFirst & 0xFF);
        int b = e.rows ? fieldLast : (fieldLast & 0xFF);
        const int oa = a, ob = b;
        if (!e.moveRange(&a, &b))
            return false;
        if (a != oa || b != ob) {
            put16(t, e.rows ? fr : fc, e.rows ? a : ((fieldFirst & 0xFF00) | a));
            put16(t, e.rows ? lr : lc, e.rows ? b : ((fieldLast & 0xFF00) | b));
            changed = true;
        }
        return true;
    };
    auto sheetMatches = [&](int at) {
        const int ixti = u16(t, at);
        // An ixti beyond the end of sheets matches nothing, so that reference is left as it is.
        return ixti < int(sheets.size()) && sheets[ixti] == e.sheet;
    };
    walk(t, cce, [&](int at, int id) {
        switch (id) {
        case 0x24:
            // Row field at at + 1, column field at at + 3; in the sheet-prefixed forms below the
            // ixti takes at + 1 and the fields sit two bytes further on.
            if (onEditedSheet && !movePos(at + (e.rows ? 1 : 3), e.rows)) {
                setBase(t, at, 0x2A);
                changed = true;
            }
            break;
        case 0x25:
            if (onEditedSheet && !moveArea(at + 1, at + 3, at + 5, at + 7)) {
                setBase(t, at, 0x2B);
                changed = true;
            }
            break;
        case 0x3A:
            if (sheetMatches(at + 1) && !movePos(at + (e.rows ? 3 : 5), e.rows)) {
                setBase(t, at, 0x3C);
                changed = true;
            }
            break;
        case 0x3B:
            if (sheetMatches(at + 1) && !moveArea(at + 3, at + 5, at + 7, at + 9)) {
                setBase(t, at, 0x3D);
                changed = true;
            }
            break;
        case 0x01:
        case 0x02:
            // Points at the anchor cell of an array or table on the same sheet.
            if (onEditedSheet) {
                // Here the column is the whole u16, with no flag byte to keep, and a position that
                // the edit deletes (np < 0) leaves the field as it was.
                const int off = at + (e.rows ? 1 : 3);
                const int p = u16(t, off);
                const int np = e.movePosition(p);
                if (np >= 0 && np != p) {
                    put16(t, off, np);
                    changed = true;
                }
            }
            break;
        default:
            break;
        }
    });
    return changed ? TokenResult::Changed : TokenResult::Unchanged;
}

// Shifts the references flagged relative by dRow rows and dCol columns; bit 0x8000 of the column
// field marks the row relative and bit 0x4000 the column. Only the single-cell and range
// references, with or without a sheet, are changed, and a result outside rows 0..65535 or columns
// 0..255 turns the token into its deleted form.
TokenResult moveRelative(QByteArray& t, int cce, int dRow, int dCol)
{
    if (!checkWalkable(t, cce))
        return TokenResult::Unknown;
    bool changed = false;
    // Moves one (row, column) pair by the deltas where flagged relative; false off the sheet.
    auto movePair = [&](int rowAt, int colAt) -> bool {
        const int rowField = u16(t, rowAt);
        const int colField = u16(t, colAt);
        int row = rowField, col = colField & 0xFF;
        if (colField & 0x8000)
            row += dRow;
        if (colField & 0x4000)
            col += dCol;
        // With a row field of 10 flagged relative and dRow = -12 the row would be -2, so the pair
        // is refused and none of it is written.
        if (row < 0 || row > 65535 || col < 0 || col > 255)
            return false;
        if (row != rowField || col != (colField & 0xFF)) {
            put16(t, rowAt, row);
            put16(t, colAt, (colField & 0xFF00) | col);
            changed = true;
        }
        return true;
    };
    walk(t, cce, [&](int at, int id) {
        switch (id) {
        case 0x24:
            if (!movePair(at + 1, at + 3)) {
                setBase(t, at, 0x2A);
                changed = true;
            }
            break;
        case 0x3A:
            if (!movePair(at + 3, at + 5)) {
                setBase(t, at, 0x3C);
                changed = true;
            }
            break;
        case 0x25:
        case 0x3B: {
            const int o = id == 0x25 ? at + 1 : at + 3;
            // The first corner may already be written when the second one fails, so the saved 8
            // bytes are put back before the token is marked deleted; a range is either moved or
            // marked as a whole.
            const QByteArray before = t.mid(o, 8);
            if (!movePair(o, o + 4) || !movePair(o + 2, o + 6)) {
                t.replace(o, 8, before);
                setBase(t, at, id == 0x25 ? 0x2B : 0x3D);
                changed = true;
            }
            break;
        }
        default:
            break;
        }
    });
    return changed ? TokenResult::Changed : TokenResult::Unchanged;
}

// Turns the offset tokens 0x2C and 0x2D, rendered #RELATIVE, into plain references at cell row,
// column: a flagged field has the cell added, wrapping within 16 bits for rows and 8 bits for
// columns, and an unflagged one stays. With column 3, a flagged column byte 0xFE gives (3 + 0xFE)
// & 0xFF = 1. The flag bits are kept in the new token.
TokenResult rebaseShared(QByteArray& t, int cce, int row, int column)
{
    if (!checkWalkable(t, cce))
        return TokenResult::Unknown;
    bool changed = false;
    auto rebase = [&](int rowAt, int colAt) {
        const int rowField = u16(t, rowAt);
        const int colField = u16(t, colAt);
        const int r = (colField & 0x8000) ? ((row + rowField) & 0xFFFF) : rowField;
        const int c = (colField & 0x4000) ? ((column + colField) & 0xFF) : (colField & 0xFF);
        put16(t, rowAt, r);
        put16(t, colAt, (colField & 0xC000) | c);
    };
    walk(t, cce, [&](int at, int id) {
        if (id == 0x2C) {
            rebase(at + 1, at + 3);
            setBase(t, at, 0x24);
            changed = true;
        } else if (id == 0x2D) {
            rebase(at + 1, at + 5);
            rebase(at + 3, at + 7);
            setBase(t, at, 0x25);
            changed = true;
        }
    });
    return changed ? TokenResult::Changed : TokenResult::Unchanged;
}

// Largest row and column among the references without a sheet and the two pointer tokens, -1 when
// there are none. Returns false when the array does not walk or holds any sheet-prefixed or offset
// reference, whose cells this count cannot place; the maxima are written either way.
bool referenceExtent(const QByteArray& t, int cce, int* maxRow, int* maxColumn)
{
    int mr = -1, mc = -1;
    bool bounded = true;
    const bool ok = walk(t, cce, [&](int at, int id) {
        switch (id) {
        case 0x24:
            mr = std::max(mr, int(u16(t, at + 1)));
            mc = std::max(mc, int(u16(t, at + 3) & 0xFF));
            break;
        case 0x25:
            mr = std::max({mr, int(u16(t, at + 1)), int(u16(t, at + 3))});
            mc = std::max({mc, int(u16(t, at + 5) & 0xFF), int(u16(t, at + 7) & 0xFF)});
            break;
        case 0x01:
        case 0x02:
            mr = std::max(mr, int(u16(t, at + 1)));
            // The pointer tokens keep a whole u16 column, with no flag bits to mask.
            mc = std::max(mc, int(u16(t, at + 3)));
            break;
        case 0x3A:
        case 0x3B:
        case 0x2C:
        case 0x2D:
            bounded = false;
            break;
        default:
            break;
        }
    });
    *maxRow = mr;
    *maxColumn = mc;
    return ok && bounded;
}

// True only when the first byte is exactly 0x01 or 0x02 and at least five bytes are there; class
// bits are not folded here.
bool startsWithPointer(const QByteArray& t, int cce)
{
    return cce >= 5 && t.size() >= 5 && (t[0] == 0x01 || t[0] == 0x02);
}

// ---------------------------------------------------------------------------------------
// Rendering

namespace {

// One built-in function: its id in the format, its name and the argument count that the
// fixed-argument token relies on.
struct FunctionInfo {
    int id;
    const char* name;
    int argc;  // -1: variable
};

// The built-in function table of the format (the ones templates and reports meet).
const FunctionInfo kFunctions[] = {
    {0, "COUNT", -1}, {1, "IF", -1}, {2, "ISNA", 1}, {3, "ISERROR", 1}, {4, "SUM", -1},
    {5, "AVERAGE", -1}, {6, "MIN", -1}, {7, "MAX", -1}, {8, "ROW", -1}, {9, "COLUMN", -1},
    {10, "NA", 0}, {11, "NPV", -1}, {12, "STDEV", -1}, {13, "DOLLAR", -1}, {14, "FIXED", -1},
    {15, "SIN", 1}, {16, "COS", 1}, {17, "TAN", 1}, {18, "ATAN", 1}, {19, "PI", 0},
    {20, "SQRT", 1}, {21, "EXP", 1}, {22, "LN", 1}, {23, "LOG10", 1}, {24, "ABS", 1},
    {25, "INT", 1}, {26, "SIGN", 1}, {27, "ROUND", 2}, {28, "LOOKUP", -1}, {29, "INDEX", -1},
    {30, "REPT", 2}, {31, "MID", 3}, {32, "LEN", 1}, {33, "VALUE", 1}, {34, "TRUE", 0},
    {35, "FALSE", 0}, {36, "AND", -1}, {37, "OR", -1}, {38, "NOT", 1}, {39, "MOD", 2},
    {40, "DCOUNT", 3}, {41, "DSUM", 3}, {42, "DAVERAGE", 3}, {43, "DMIN", 3}, {44, "DMAX", 3},
    {45, "DSTDEV", 3}, {46, "VAR", -1}, {47, "DVAR", 3}, {48, "TEXT", 2}, {56, "PV", -1},
    {57, "FV", -1}, {58, "NPER", -1}, {59, "PMT", -1}, {60, "RATE", -1}, {61, "MIRR", 3},
    {62, "IRR", -1}, {63, "RAND", 0}, {64, "MATCH", -1}, {65, "DATE", 3}, {66, "TIME", 3},
    {67, "DAY", 1}, {68, "MONTH", 1}, {69, "YEAR", 1}, {70, "WEEKDAY", -1}, {71, "HOUR", 1},
    {72, "MINUTE", 1}, {73, "SECOND", 1}, {74, "NOW", 0}, {75, "AREAS", 1}, {76, "ROWS", 1},
    {77, "COLUMNS", 1}, {78, "OFFSET", -1}, {82, "SEARCH", -1}, {83, "TRANSPOSE", 1},
    {86, "TYPE", 1}, {97, "ATAN2", 2}, {98, "ASIN", 1}, {99, "ACOS", 1}, {100, "CHOOSE", -1},
    {101, "HLOOKUP", -1}, {102, "VLOOKUP", -1}, {105, "ISREF", 1}, {109, "LOG", -1},
    {111, "CHAR", 1}, {112, "LOWER", 1}, {113, "UPPER", 1}, {114, "PROPER", 1},
    {115, "LEFT", -1}, {116, "RIGHT", -1}, {117, "EXACT", 2}, {118, "TRIM", 1},
    {119, "REPLACE", 4}, {120, "SUBSTITUTE", -1}, {121, "CODE", 1}, {124, "FIND", -1},
    {125, "CELL", -1}, {126, "ISERR", 1}, {127, "ISTEXT", 1}, {128, "ISNUMBER", 1},
    {129, "ISBLANK", 1}, {130, "T", 1}, {131, "N", 1}, {140, "DATEVALUE", 1},
    {141, "TIMEVALUE", 1}, {142, "SLN", 3}, {143, "SYD", 4}, {144, "DDB", -1},
    {148, "INDIRECT", -1}, {162, "CLEAN", 1}, {163, "MDETERM", 1}, {164, "MINVERSE", 1},
    {165, "MMULT", 2}, {167, "IPMT", -1}, {168, "PPMT", -1}, {169, "COUNTA", -1},
    {183, "PRODUCT", -1}, {184, "FACT", 1}, {189, "DPRODUCT", 3}, {190, "ISNONTEXT", 1},
    {193, "STDEVP", -1}, {194, "VARP", -1}, {197, "TRUNC", -1}, {198, "ISLOGICAL", 1},
    {212, "ROUNDUP", 2}, {213, "ROUNDDOWN", 2}, {216, "RANK", -1}, {219, "ADDRESS", -1},
    {220, "DAYS360", -1}, {221, "TODAY", 0}, {227, "MEDIAN", -1}, {228, "SUMPRODUCT", -1},
    {229, "SINH", 1}, {230, "COSH", 1}, {231, "TANH", 1}, {247, "DB", -1},
    {252, "FREQUENCY", 2}, {261, "ERROR.TYPE", 1}, {269, "AVEDEV", -1}, {276, "COMBIN", 2},
    {279, "EVEN", 1}, {285, "FLOOR", 2}, {288, "CEILING", 2}, {298, "ODD", 1},
    {318, "DEVSQ", -1}, {321, "SUMSQ", -1}, {336, "CONCATENATE", -1}, {337, "POWER", 2},
    {342, "RADIANS", 1}, {343, "DEGREES", 1}, {344, "SUBTOTAL", -1}, {345, "SUMIF", -1},
    {346, "COUNTIF", 2}, {347, "COUNTBLANK", 1}, {359, "HYPERLINK", -1},
};

// Linear search over the table; nullptr for an id the table does not list.
const FunctionInfo* findFunction(int id)
{
    for (const FunctionInfo& f : kFunctions)
        if (f.id == id)
            return &f;
    return nullptr;
}

// Codes not listed come out as #ERR followed by the decimal code.
QString errorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#ERR%1").arg(code);
    }
}

// A clear flag bit means absolute and gets a $, and rows print 1-based: row 4 with column field
// 0x8002 (row flagged, column not) gives "$" + columnName(2) + "5".
QString refText(int row, int colField)
{
    QString s;
    if (!(colField & 0x4000))
        s += QLatin1Char('$');
    s += columnName(colField & 0xFF);
    if (!(colField & 0x8000))
        s += QLatin1Char('$');
    s += QString::number(row + 1);
    return s;
}

// The sheet name comes from ctx, or is #SHEET and the ixti when there is no callback or it returns
// nothing. A name that starts with a digit or holds anything other than letters, digits and
// underscore is quoted, with inner quotes doubled: O'Neil becomes 'O''Neil'!.
QString sheetPrefix(const RenderContext& ctx, int ixti)
{
    QString name = ctx.sheetOfIxti ? ctx.sheetOfIxti(ixti) : QString();
    if (name.isEmpty())
        name = QStringLiteral("#SHEET%1").arg(ixti);
    bool plain = !name.isEmpty() && !name[0].isDigit();
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            plain = false;
    if (!plain)
        name = QLatin1Char('\'') + QString(name).replace(QLatin1Char('\''), QLatin1String("''"))
               + QLatin1Char('\'');
    return name + QLatin1Char('!');
}

}  // namespace

// Evaluates the tokens as a postfix program on a stack of texts: operands push, operators pop
// theirs and push the joined text, so 0x1E integers 3 and 4 followed by 0x05 give 3*4. One text
// left gives "=" plus that text; an unknown token, a missing operand, an unusable fixed-argument
// function or a stack not left with exactly one text gives a "=? " message instead.
QString renderFormula(const QByteArray& t, int cce, const RenderContext& ctx)
{
    QStringList stack;
    QString problem;
    // An empty stack sets problem and gives an empty text; from then on the walk callback skips
    // every later token.
    auto pop = [&]() -> QString {
        if (stack.isEmpty()) {
            problem = QStringLiteral("operand missing");
            return QString();
        }
        return stack.takeLast();
    };
    // Indexed by id - 0x03 for the ids 0x03 to 0x11, one entry each.
    static const char* const kBinary[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=",
                                          ">=", ">", "<>", " ", ",", ":"};
    const bool ok = walk(t, cce, [&](int at, int id) {
        if (!problem.isEmpty())
            return;
        switch (id) {
        case 0x01: case 0x02:
            stack << QStringLiteral("{=%1}").arg(cellName(u16(t, at + 1), u16(t, at + 3)));
            break;
        case 0x12: stack << QLatin1Char('+') + pop(); break;
        case 0x13: stack << QLatin1Char('-') + pop(); break;
        case 0x14: stack << pop() + QLatin1Char('%'); break;
        case 0x15: stack << QLatin1Char('(') + pop() + QLatin1Char(')'); break;
        case 0x16: stack << QString(); break;
        case 0x17: {
            const int cch = quint8(t[at + 1]);
            QString s;
            // Bit 0 of the flag byte picks 16-bit characters or one Latin-1 byte each, the same
            // way tokenSize counted them.
            if (quint8(t[at + 2]) & 1)
                for (int i = 0; i < cch; ++i)
                    s += QChar(u16(t, at + 3 + 2 * i));
            else
                s = QString::fromLatin1(t.constData() + at + 3, cch);
            stack << QLatin1Char('"') + s.replace(QLatin1Char('"'), QLatin1String("\"\""))
                         + QLatin1Char('"');
            break;
        }
        // Attribute tokens without flag 0x10 push nothing; tokenSize has already accounted for
        // their bytes.
        case 0x19:
            if (quint8(t[at + 1]) & 0x10)  // SUM with one argument
                stack << QStringLiteral("SUM(%1)").arg(pop());
            break;
        case 0x1C: stack << errorText(quint8(t[at + 1])); break;
        case 0x1D: stack << (t[at + 1] ? QStringLiteral("TRUE") : QStringLiteral("FALSE")); break;
        case 0x1E: stack << QString::number(u16(t, at + 1)); break;
        case 0x1F: {
            double v;
            std::memcpy(&v, t.constData() + at + 1, 8);
            stack << text::formatShortest(v, 15);
            break;
        }
        case 0x20: stack << QStringLiteral("{...}"); break;
        case 0x21:
        case 0x22: {
            int argc;
            int fid;
            // 0x21 takes its argument count from the table and fails for an unlisted or
            // variable-count function; 0x22 keeps the count in the low 7 bits of its first byte
            // and the id in the low 15 bits of the next u16.
            if (id == 0x21) {
                fid = u16(t, at + 1);
                const FunctionInfo* f = findFunction(fid);
                if (!f || f->argc < 0) {
                    problem = QStringLiteral("function %1").arg(fid);
                    return;
                }
                argc = f->argc;
            } else {
                argc = quint8(t[at + 1]) & 0x7F;
                fid = u16(t, at + 2) & 0x7FFF;
            }
            QStringList args;
            for (int i = 0; i < argc; ++i)
                args.prepend(pop());
            QString name;
            // For id 255 the first popped argument is the function's name, written in place of a
            // table name and dropped from the arguments.
            if (fid == 255 && !args.isEmpty())
                name = args.takeFirst();
            else if (const FunctionInfo* f = findFunction(fid))
                name = QString::fromLatin1(f->name);
            else
                name = QStringLiteral("FUNC%1").arg(fid);
            stack << name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
            break;
        }
        case 0x23: {
            const int index = int(u16(t, at + 1));
            QString name = ctx.nameOfIndex ? ctx.nameOfIndex(index) : QString();
            // Names that ctx cannot resolve print as #NAME followed by the index.
            stack << (name.isEmpty() ? QStringLiteral("#NAME%1").arg(index) : name);
            break;
        }
        case 0x24:
            stack << refText(u16(t, at + 1), u16(t, at + 3));
            break;
        case 0x25:
            stack << refText(u16(t, at + 1), u16(t, at + 5)) + QLatin1Char(':')
                         + refText(u16(t, at + 3), u16(t, at + 7));
            break;
        case 0x26: case 0x27: case 0x28: case 0x29:
            break;  // wrappers around the sub-expression that follows
        case 0x2A: case 0x2B:
            stack << QStringLiteral("#REF!");
            break;
        case 0x2C: case 0x2D:
            stack << QStringLiteral("#RELATIVE");
            break;
        case 0x39:
            stack << QStringLiteral("#NAMEX%1").arg(u16(t, at + 3));
            break;
        case 0x3A:
            stack << sheetPrefix(ctx, u16(t, at + 1)) + refText(u16(t, at + 3), u16(t, at + 5));
            break;
        case 0x3B:
            stack << sheetPrefix(ctx, u16(t, at + 1)) + refText(u16(t, at + 3), u16(t, at + 7))
                         + QLatin1Char(':') + refText(u16(t, at + 5), u16(t, at + 9));
            break;
        case 0x3C: case 0x3D:
            stack << sheetPrefix(ctx, u16(t, at + 1)) + QStringLiteral("#REF!");
            break;
        default:
            // Binary operators pop the right operand first, so the second pop gives the left one.
            if (id >= 0x03 && id <= 0x11) {
                const QString b = pop();
                const QString a = pop();
                stack << a + QLatin1String(kBinary[id - 0x03]) + b;
            }
            break;
        }
    });
    if (!ok)
        return QStringLiteral("=? unknown token");
    if (!problem.isEmpty())
        return QStringLiteral("=? ") + problem;
    // Leftover operands, such as two constants with no operator between them, count as unbalanced.
    if (stack.size() != 1)
        return QStringLiteral("=? unbalanced expression");
    return QLatin1Char('=') + stack.first();
}

}  // namespace tolvan::xls
