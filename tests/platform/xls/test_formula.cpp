// Formula tokens: the reference rule of structural edits, copies, shared formulas, rendering.

#include "platform/xls/formula.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tolvan::xls;

namespace {

// Token builders, in the byte layout of the format (class "value" unless told).
QByteArray bytes(std::initializer_list<int> values)
{
    // Each int is narrowed by char(v), so only its low eight bits reach the array; callers pass
    // byte values or already-split halves.
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Little-endian 16-bit field: le16(0x1234) yields 0x34 then 0x12, and anything above 0xFFFF loses
// its upper bits.
QByteArray le16(int v)
{
    return bytes({v & 0xFF, (v >> 8) & 0xFF});
}

// Packs the column index with the two relative flags in its high bits: colField(5, true, true) is
// 5 | 0x4000 | 0x8000 = 0xC005. The column must stay below 0x4000 or it runs into the flags.
int colField(int col, bool relRow, bool relCol)
{
    return col | (relCol ? 0x4000 : 0) | (relRow ? 0x8000 : 0);
}

// The row field comes before the column field. Passing false for both flags gives the $A$1 form
// that the render and copy cases expect.
QByteArray ref(int row, int col, bool relRow = true, bool relCol = true)
{
    return bytes({0x44}) + le16(row) + le16(colField(col, relRow, relCol));
}

// One rel flag covers both corners, so this builder can only make wholly relative or wholly
// absolute areas. The layout is row1, row2, then the two column fields.
QByteArray area(int r1, int c1, int r2, int c2, bool rel = true)
{
    return bytes({0x25}) + le16(r1) + le16(r2) + le16(colField(c1, rel, rel))
           + le16(colField(c2, rel, rel));
}

// The leading 16-bit field is the ixti that render() and kSheets resolve to a sheet name or index.
// The position is always built fully relative.
QByteArray ref3d(int ixti, int row, int col)
{
    return bytes({0x5A}) + le16(ixti) + le16(row) + le16(colField(col, true, true));
}

QByteArray area3d(int ixti, int r1, int c1, int r2, int c2)
{
    return bytes({0x3B}) + le16(ixti) + le16(r1) + le16(r2) + le16(colField(c1, true, true))
           + le16(colField(c2, true, true));
}

// The argument count byte goes before the 16-bit function id. func(4, 1) renders as SUM and
// func(1, 3) as IF in the cases below.
QByteArray func(int id, int argc)
{
    return bytes({0x42, argc}) + le16(id);
}

QByteArray op(int id)
{
    return bytes({id});
}

// The length byte counts the bytes of s, and the zero after it marks the text as stored one byte
// per character. A string over 255 bytes would wrap the length.
QByteArray str(const char* s)
{
    return bytes({0x17, int(std::strlen(s)), 0}) + QByteArray(s);
}

// Copies the double's bytes as they lie in memory, so the token has the file's byte order only on
// a little-endian host.
QByteArray num(double v)
{
    QByteArray b = bytes({0x1F});
    b.append(reinterpret_cast<const char*>(&v), 8);
    return b;
}

// Sheet names come from a context where ixti 0 is "Lista" and any other ixti is "Foaie 2". The
// space in the second name is why the expected 3-D texts quote it.
QString render(const QByteArray& t)
{
    RenderContext ctx;
    ctx.sheetOfIxti = [](int ixti) {
        return ixti == 0 ? QStringLiteral("Lista") : QStringLiteral("Foaie 2");
    };
    return renderFormula(t, t.size(), ctx);
}

// In the edit cases a 3-D reference with ixti 0 moves and one with ixti 1 stays, whatever
// onEditedSheet says. That makes this map the link between ixti 0 and the edited sheet 0.
const SheetOfIxti kSheets{0, 1};  // ixti 0 -> sheet 0, ixti 1 -> sheet 1

}  // namespace

TEST(AxisEditTest, PositionsAndRangesFollowTheReferenceRule)
{
    struct Case {
        const char* name;
        bool insert;
        int at, count;
        int first, last;      // a range before the edit
        bool kept;
        int newFirst, newLast;
    };
    // Insertion keeps a range that ends before at, grows a range that starts at or before at and
    // ends at or after it, and shifts a range that starts after at. For example, 4..9 with 3
    // inserted at 7 becomes 4..12. Deletion trims the deleted indices out of a range and reports
    // it lost only when none are left: 8..12 less 7..8 becomes 7..10.
    const Case cases[] = {
        {"range above insertion unchanged", true, 7, 3, 2, 6, true, 2, 6},
        {"single-row total range at insertion grows", true, 7, 3, 7, 7, true, 7, 10},
        {"range ending at insertion grows", true, 7, 3, 4, 7, true, 4, 10},
        {"range spanning insertion grows", true, 7, 3, 4, 9, true, 4, 12},
        {"range below insertion moves", true, 7, 3, 8, 9, true, 11, 12},
        {"whole column never changes", true, 7, 3, 0, 65535, true, 0, 65535},
        {"end pushed past the sheet is clipped", true, 7, 10, 7, 65530, true, 7, 65535},
        {"range above deletion unchanged", false, 7, 2, 2, 6, true, 2, 6},
        {"range losing its end shrinks", false, 7, 2, 4, 7, true, 4, 6},
        {"range spanning deletion shrinks", false, 7, 2, 4, 12, true, 4, 10},
        {"range losing its start shrinks and moves", false, 7, 2, 8, 12, true, 7, 10},
        {"range wholly deleted is lost", false, 7, 2, 7, 8, false, 0, 0},
        {"range below deletion moves up", false, 7, 2, 10, 11, true, 8, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first field is true here for rows (the column case below passes false), and the last
        // field is 0 in every case.
        AxisEdit e{true, c.insert, c.at, c.count, 0};
        int a = c.first, b = c.last;
        ASSERT_EQ(e.moveRange(&a, &b), c.kept);
        if (c.kept) {
            EXPECT_EQ(a, c.newFirst);
            EXPECT_EQ(b, c.newLast);
        }
    }
    const AxisEdit insert{true, true, 7, 3, 0};
    // A single position at the insertion point moves (7 becomes 10), while a range starting at 7
    // keeps its start. 65534 + 3 passes row 65535, so the result is -1 instead of a clipped value.
    EXPECT_EQ(insert.movePosition(6), 6);
    EXPECT_EQ(insert.movePosition(7), 10);
    EXPECT_EQ(insert.movePosition(65534), -1);
    const AxisEdit remove{true, false, 7, 2, 0};
    EXPECT_EQ(remove.movePosition(6), 6);
    // Positions 7 and 8 lie in the deleted block and give -1. Position 9 moves up by the count of
    // 2 to 7.
    EXPECT_EQ(remove.movePosition(7), -1);
    EXPECT_EQ(remove.movePosition(8), -1);
    EXPECT_EQ(remove.movePosition(9), 7);
    // 250 + 10 = 260 is past the last column, so the position is lost; 249 lies before the
    // insertion and stays.
    const AxisEdit columns{false, true, 250, 10, 0};
    EXPECT_EQ(columns.movePosition(249), 249);
    EXPECT_EQ(columns.movePosition(250), -1);  // pushed past the last column
}

TEST(FormulaEditTest, StructuralEditsRewriteReferences)
{
    struct Case {
        const char* name;
        QByteArray tokens;
        AxisEdit edit;
        bool onEditedSheet;
        const char* expected;
    };
    const Case cases[] = {
        {"total under the detail row grows", area(7, 7, 7, 7) + func(4, 1),
         {true, true, 7, 5, 0}, true, "=SUM(H8:H13)"},
        {"product in a moved row follows it", ref(7, 5) + ref(7, 6) + op(0x05),
         {true, true, 7, 2, 0}, true, "=F10*G10"},
        {"absolute references move too", ref(9, 0, false, false), {true, true, 3, 1, 0}, true,
         "=$A$11"},
        {"reference into deleted rows is #REF!", ref(2, 0), {true, false, 2, 1, 0}, true,
         "=#REF!"},
        {"range losing every row is #REF!", area(2, 0, 3, 0) + func(4, 1),
         {true, false, 2, 2, 0}, true, "=SUM(#REF!)"},
        {"range shrinks on deletion", area(1, 0, 4, 0) + func(4, 1), {true, false, 2, 1, 0},
         true, "=SUM(A2:A4)"},
        {"2-D references of another sheet stay", ref(7, 0), {true, true, 0, 4, 0}, false,
         "=A8"},
        {"3-D reference to the edited sheet moves", ref3d(0, 7, 0), {true, true, 0, 4, 0}, false,
         "=Lista!A12"},
        {"3-D reference to another sheet stays", ref3d(1, 7, 0), {true, true, 0, 4, 0}, true,
         "='Foaie 2'!A8"},
        {"3-D range spanning the insertion grows", area3d(0, 7, 7, 7, 7) + func(4, 1),
         {true, true, 7, 3, 0}, false, "=SUM(Lista!H8:H11)"},
        {"column insertion grows a row range", area(1, 2, 1, 2) + func(4, 1),
         {false, true, 2, 3, 0}, true, "=SUM(C2:F2)"},
        {"column deletion moves a reference left", ref(0, 5), {false, false, 1, 2, 0}, true,
         "=D1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray t = c.tokens;
        const int size = t.size();
        // Every case must come back as something other than Unknown, including those that end in
        // #REF!. The rewritten reference therefore occupies the same bytes, as the size check
        // below requires.
        EXPECT_NE(applyEdit(t, t.size(), c.edit, c.onEditedSheet, kSheets), TokenResult::Unknown);
        EXPECT_EQ(t.size(), size);  // same size, so jump offsets stay valid
        EXPECT_EQ(render(t), QString::fromLatin1(c.expected));
    }
}

TEST(FormulaEditTest, CopiesMoveRelativeReferencesOnly)
{
    // The copy moves three rows down: the relative F8 becomes F11 and the absolute $G$8 stays.
    QByteArray t = ref(7, 5) + ref(7, 6, false, false) + op(0x05);  // F8*$G$8
    EXPECT_EQ(moveRelative(t, t.size(), 3, 0), TokenResult::Changed);
    EXPECT_EQ(render(t), QStringLiteral("=F11*$G$8"));

    // Both corners of a relative area move by the column offset: C (2) + 2 = E (4).
    QByteArray mixed = area(7, 2, 7, 2) + func(4, 1);  // SUM(C8:C8) copied two columns right
    moveRelative(mixed, mixed.size(), 0, 2);
    EXPECT_EQ(render(mixed), QStringLiteral("=SUM(E8:E8)"));

    // Row index 1 - 3 = -2 is off the sheet, so the reference renders as #REF! instead of
    // wrapping.
    QByteArray off = ref(1, 0);  // copying A2 three rows up falls off the sheet
    moveRelative(off, off.size(), -3, 0);
    EXPECT_EQ(render(off), QStringLiteral("=#REF!"));
}

TEST(FormulaEditTest, SharedFormulaOffsetsBecomePlainReferences)
{
    // RefN row offset 0, column offset -2 (relative): "two columns to the left, same row".
    QByteArray t = bytes({0x4C}) + le16(0) + le16(0xC000 | 0xFE) + bytes({0x4C}) + le16(0)
                   + le16(0xC000 | 0xFF) + op(0x05);
    // The offsets are added to the base cell row 9, column 7. The first token gives column 7 +
    // (-2) = 5 (F) and the second gives 7 + (-1) = 6 (G), both on row index 9, which displays as
    // 10.
    EXPECT_EQ(rebaseShared(t, t.size(), 9, 7), TokenResult::Changed);
    EXPECT_EQ(render(t), QStringLiteral("=F10*G10"));
}

TEST(FormulaEditTest, UnknownTokensLeaveTheFormulaUnchanged)
{
    // The 0x18 token is not one the edit code knows. applyEdit must then report Unknown and leave
    // every byte untouched, and the renderer marks its output with a leading "=?".
    const QByteArray original = ref(7, 0) + bytes({0x18, 0x01, 0x02}) + op(0x03);
    QByteArray t = original;
    EXPECT_EQ(applyEdit(t, t.size(), {true, true, 0, 1, 0}, true, kSheets), TokenResult::Unknown);
    EXPECT_EQ(t, original);
    EXPECT_TRUE(render(t).startsWith(QStringLiteral("=?")));
    // Keeping 3 of the reference's 5 bytes cuts off its column field, so moveRelative must stop
    // with Unknown instead of reading past the end.
    QByteArray truncated = ref(7, 0).left(3);
    EXPECT_EQ(moveRelative(truncated, truncated.size(), 1, 1), TokenResult::Unknown);
}

TEST(FormulaRenderTest, PrintsFormulasAsSpreadsheetsWriteThem)
{
    struct Case {
        QByteArray tokens;
        const char* expected;
    };
    // Column index 27 renders as AB (0..25 are A..Z, 26 is AA). The embedded quote in a\"b is
    // doubled in the output. The four-byte token after a lone area also renders as SUM of that
    // area.
    const Case cases[] = {
        {ref(0, 0) + num(0) + op(0x0D) + str("da") + str("nu") + func(1, 3),
         "=IF(A1>0,\"da\",\"nu\")"},
        {ref(0, 0, false, false) + ref(1, 1, false, true) + op(0x03), "=$A$1+B$2"},
        {ref(0, 0) + num(2) + bytes({0x41}) + le16(27), "=ROUND(A1,2)"},
        {ref(0, 0) + op(0x14) + op(0x13), "=-A1%"},
        {ref(0, 0) + ref(0, 1) + op(0x03) + op(0x15) + num(1.5) + op(0x05), "=(A1+B1)*1.5"},
        {area(0, 0, 9, 0) + bytes({0x19, 0x10, 0, 0}), "=SUM(A1:A10)"},
        {ref3d(1, 0, 0), "='Foaie 2'!A1"},
        {str("a\"b") + ref(0, 27) + op(0x08), "=\"a\"\"b\"&AB1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(c.tokens), QString::fromLatin1(c.expected));
    // An operator that has only one operand on the stack cannot be printed, so the output gets the
    // "=?" marker.
    EXPECT_TRUE(render(ref(0, 0) + op(0x03)).startsWith(QStringLiteral("=?")));
}
