// Repetition of the marked table row: numbering, copies in order, the layouts word
// processors write, and the templates that must be refused unchanged.

#include "contracts/core/rtf_rows.h"

#include "contracts/core/rtf_replace.h"
#include "contracts/rtf/rtf_fixtures.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvan {
namespace {

using test::readFile;
using test::rtfDocument;
using test::writeFile;

// A table as the shipped templates write it: each row's definition on one line
// ("\trowd\irowN\irowbandN" and its cell), its cells and "\row" on the next.
QList<QByteArray> table(const QList<QByteArray>& cells) {
    // Each cell becomes two lines: a row definition tagged with its zero-based index, and the cell
    // text followed by "\cell\row"; only the last definition gets "\lastrow", so three cells give
    // rows \irow0 to \irow2 with \irow2 marked last.
    QList<QByteArray> lines;
    for (int i = 0; i < cells.size(); ++i) {
        const QByteArray n = QByteArray::number(i);
        lines << "\\trowd\\irow" + n + "\\irowband" + n +
                     (i + 1 == cells.size() ? "\\lastrow" : "") + "\\trgaph57\\cellx2000"
              << "\\pard\\intbl " + cells[i] + "\\cell\\row";
    }
    return lines;
}

// The "between" paragraph follows the table, and `after` is appended after it, which is how the
// refused cases place a second table after the first.
QByteArray document(const QList<QByteArray>& cells, const QList<QByteArray>& after = {}) {
    QList<QByteArray> body{"\\pard before\\par"};
    body += table(cells);
    body << "\\pard between\\par";
    body += after;
    return rtfDocument(body);
}

// The cell texts of a document, in order.
QList<QByteArray> cellsOf(const QByteArray& rtf) {
    // Captures the run of letters, digits, dots, brackets, stars and slashes right before "\cell";
    // the lookahead keeps "\cellx2000" from counting. For "{\*\bkmkstart b}[N*]\cell" the brace
    // ends the run, so only "[N*]" is captured.
    static const QRegularExpression cell(R"(([A-Za-z0-9.\[\]*/]+)\\cell(?![a-z]))");
    QList<QByteArray> out;
    for (const auto& m : cell.globalMatch(QString::fromLatin1(rtf)))
        out << m.captured(1).toLatin1();
    return out;
}

// `extra` is the number of copies added after the marked row, and `expectedCells` are every cell
// text of the result, in order.
struct RowCase {
    const char* name;
    QByteArray rtf;
    int extra;
    QList<QByteArray> expectedCells;
};

class ReplicateRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(ReplicateRows, CopiesTheMarkedRow) {
    const RowCase& c = GetParam();
    // On failure the result carries an error whose text is printed by the assertion below.
    auto result = replicateRtfRows(c.rtf, "[N*]", c.extra, "T.rtf");
    ASSERT_TRUE(result) << result.error.text().toStdString();
    EXPECT_EQ(cellsOf(*result.value), c.expectedCells);
    // Every copy, the first included, has its star marker numbered, so no "[N*]" may survive
    // anywhere.
    EXPECT_FALSE(result.value->contains("[N*]"));
    // Still one well-formed document that the filler accepts.
    EXPECT_TRUE(RtfTemplate::parse(*result.value, "T.rtf"));
}

// Word writes each row's properties again at its end, in a group, and may put a whole
// table on one line; the marked row starts at the last row tag before the marker.
const QByteArray kWordTable =
    rtfDocument({"\\pard before\\par",
                 "\\trowd \\irow0\\irowband0\\ts11\\cellx2000\\pard\\intbl {Nr.\\cell }\\pard"
                 "\\intbl {\\trowd \\irow0\\irowband0\\ts11\\cellx2000\\row }\\trowd \\irow1"
                 "\\irowband1\\ts11\\cellx2000\\pard\\intbl {[N*]/[T*]\\cell }\\pard\\intbl "
                 "{\\trowd \\irow1\\irowband1\\ts11\\cellx2000\\row }\\trowd \\irow2\\irowband2"
                 "\\lastrow\\ts11\\cellx2000\\pard\\intbl {TOTAL\\cell }\\pard\\intbl {\\trowd "
                 "\\irow2\\irowband2\\lastrow\\ts11\\cellx2000\\row }",
                 "\\pard after\\par"});

// LibreOffice writes no row tags: each row is "\trowd" ... "\row", and a "\pard" sits
// between one row's end and the next row's definition.
QByteArray officeTable(const QList<QByteArray>& cells, const QList<QByteArray>& after = {}) {
    // Rows carry no \irow tags. Every row after the first starts with "\pard\trowd", and each cell
    // text follows "\loch" and a CRLF.
    QByteArray line = "\\par \\trowd\\trql\\trleft-57\\cellx2000";
    for (int i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += "\\pard\\trowd\\trql\\trleft-57\\cellx2000";
        line += "\\pard\\plain \\intbl{\\loch\r\n" + cells[i] + "\\cell}\\row";
    }
    QList<QByteArray> body{"\\pard before"};
    // Splitting on '\n' puts each cell text at the start of its own line, and the "\r" left at the
    // end of the previous line is removed below.
    body += line.split('\n');
    for (QByteArray& l : body) l.replace("\r", "");
    body << "\\pard\\pard\\plain between\\par";
    body += after;
    return rtfDocument(body);
}

// Copies are numbered from 1 in table order. An extra of 0 still numbers the marked row as 1, an
// extra of 2 gives rows 1 to 3, and an extra of 11 gives twelve rows, which checks two-digit
// numbers such as [N10].
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReplicateRows,
    ::testing::Values(
        RowCase{"NoExtraRowOnlyNumbers",
                document({"Nr.", "[N*]/[T*]", "TOTAL"}),
                0,
                {"Nr.", "[N1]/[T1]", "TOTAL"}},
        RowCase{"TwoExtraRowsInOrder",
                document({"Nr.", "[N*]/[T*]", "TOTAL"}),
                2,
                {"Nr.", "[N1]/[T1]", "[N2]/[T2]", "[N3]/[T3]", "TOTAL"}},
        RowCase{"MarkerInTheFirstRow", document({"[N*]", "[S]"}), 1, {"[N1]", "[N2]", "[S]"}},
        RowCase{"TwelveRowsNumberedPastNine",
                document({"[N*]", "TOTAL"}),
                11,
                {"[N1]", "[N2]", "[N3]", "[N4]", "[N5]", "[N6]", "[N7]", "[N8]", "[N9]", "[N10]",
                 "[N11]", "[N12]", "TOTAL"}},
        RowCase{"OptionalDestinationInTheRowKept",
                document({"Nr.", "{\\*\\bkmkstart b}[N*]", "TOTAL"}),
                1,
                {"Nr.", "[N1]", "[N2]", "TOTAL"}},
        RowCase{"WordLayoutOnOneLine",
                kWordTable,
                2,
                {"Nr.", "[N1]/[T1]", "[N2]/[T2]", "[N3]/[T3]", "TOTAL"}},
        RowCase{"OfficeSuiteRowsWithoutTags",
                officeTable({"Nr.", "[N*]/[T*]", "TOTAL"}),
                2,
                {"Nr.", "[N1]/[T1]", "[N2]/[T2]", "[N3]/[T3]", "TOTAL"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The "\*" of an optional destination inside the copied row is not a marker star. With one extra
// copy the group appears twice, unchanged.
TEST(ReplicateRows, OptionalDestinationMarkKeepsItsStar) {
    auto result =
        replicateRtfRows(document({"Nr.", "{\\*\\bkmkstart b}[N*]", "TOTAL"}), "[N*]", 1, "T");
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value->count("{\\*\\bkmkstart b}"), 2);
}

// A negative count succeeds and returns the input byte for byte. Unlike a count of 0, it does not
// even number the marker.
TEST(ReplicateRows, NegativeCountLeavesTheTemplate) {
    const QByteArray rtf = document({"Nr.", "[N*]", "TOTAL"});
    auto result = replicateRtfRows(rtf, "[N*]", -1, "T.rtf");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result.value, rtf);
}

// `message` is a substring the error text must contain.
struct RefusedCase {
    const char* name;
    QByteArray rtf;
    const char* message;
};

class ReplicateRowsRefused : public ::testing::TestWithParam<RefusedCase> {};

// The file form of the call must fail, report the expected text, and leave the file's bytes
// exactly as they were written.
TEST_P(ReplicateRowsRefused, FileLeftAsItWas) {
    const RefusedCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("ModCon0.rtf");
    ASSERT_TRUE(writeFile(path, c.rtf));
    RtfError error;
    EXPECT_FALSE(ReplicateRtfRows(path, "[N*]", 2, &error));
    EXPECT_NE(error.text().indexOf(QString::fromLatin1(c.message)), -1)
        << error.text().toStdString();
    EXPECT_EQ(readFile(path), c.rtf);
}

// In the untagged layout a table after the marked row still gives "ultimul rand", while the tagged
// layout reports "altui tabel". In the brace case the group opened in the marker's cell closes in
// the next row's cell.
INSTANTIATE_TEST_SUITE_P(
    Templates, ReplicateRowsRefused,
    ::testing::Values(
        RefusedCase{"NoMarker", document({"Nr.", "[X]", "TOTAL"}), "marcajul [N*] nu exista"},
        RefusedCase{"MarkerRowIsTheLastRow", document({"Nr.", "[N*]"}), "ultimul rand"},
        RefusedCase{"MarkerRowLastAndAnotherTableFollows",
                    document({"Nr.", "[N*]"}, table({"A", "B", "C"})), "altui tabel"},
        RefusedCase{"UntaggedMarkerRowIsTheLastRow", officeTable({"Nr.", "[N*]"}), "ultimul rand"},
        RefusedCase{"UntaggedMarkerRowLastAndAnotherTableFollows",
                    officeTable({"Nr.", "[N*]"}, table({"A", "B"})), "ultimul rand"},
        RefusedCase{"MarkerOutsideAnyTable", rtfDocument({"\\pard [N*]\\par", "\\pard x\\par"}),
                    "lipseste \\irow"},
        RefusedCase{"RowWithUnpairedBrace", document({"Nr.", "{\\b [N*]", "}TOTAL"}), "acoladele"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is reported as an error. On an existing file, -1 leaves the bytes alone and 1
// rewrites the file with one added row.
TEST(ReplicateRtfRowsFile, RewritesInPlaceOrReportsAMissingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ModCon0.rtf");
    RtfError error;
    EXPECT_FALSE(ReplicateRtfRows(path, "[N*]", 1, &error));
    EXPECT_NE(error.text().indexOf("sablonul nu exista"), -1);

    const QByteArray rtf = document({"Nr.", "[N*]", "TOTAL"});
    ASSERT_TRUE(writeFile(path, rtf));
    EXPECT_TRUE(ReplicateRtfRows(path, "[N*]", -1));
    EXPECT_EQ(readFile(path), rtf);
    EXPECT_TRUE(ReplicateRtfRows(path, "[N*]", 1));
    EXPECT_EQ(cellsOf(readFile(path)), (QList<QByteArray>{"Nr.", "[N1]", "[N2]", "TOTAL"}));
    // Already numbered: the marker is gone, so a second run refuses and changes nothing.
    const QByteArray once = readFile(path);
    EXPECT_FALSE(ReplicateRtfRows(path, "[N*]", 1));
    EXPECT_EQ(readFile(path), once);
}

// Two extra copies give three numbered rows, and every star marker in the row, "[TarlaNr*]" as
// well as "[N*]", gets the copy's number. The keys are given in capitals while the template writes
// "[TarlaNr1]"; the expected cells show fillRtf still replaces them.
TEST(ReplicateThenFill, OneRowPerItemAndTheTotalAfter) {
    auto rows =
        replicateRtfRows(document({"Nr.", "[N*]/[TarlaNr*]", "[SuprafT]"}), "[N*]", 2, "T.rtf");
    ASSERT_TRUE(rows);
    RtfReplacements r;
    for (int k = 1; k <= 3; ++k) {
        r.add(QStringLiteral("[N%1]").arg(k), QStringLiteral("%1.").arg(k));
        r.add(QStringLiteral("[TARLANR%1]").arg(k), QStringLiteral("T%1").arg(10 * k));
    }
    r.add("[SUPRAFT]", "4.25");
    auto doc = fillRtf(*rows.value, r);
    ASSERT_TRUE(doc);
    EXPECT_EQ(cellsOf(*doc.value),
              (QList<QByteArray>{"Nr.", "1./T10", "2./T20", "3./T30", "4.25"}));
}

// Replication is refused here, so the template is filled as typed. The keys "[N1]" and
// "[TARLANR1]" match nothing, and the star markers stay in the cell.
TEST(ReplicateThenFill, MarkerRowLastStaysAsTyped) {
    const QByteArray rtf = document({"Nr.", "[N*]/[TarlaNr*]"});
    EXPECT_FALSE(replicateRtfRows(rtf, "[N*]", 2, "T.rtf"));
    RtfReplacements r;
    r.add("[N1]", "1.");
    r.add("[TARLANR1]", "T10");
    auto doc = fillRtf(rtf, r);
    ASSERT_TRUE(doc);
    EXPECT_EQ(cellsOf(*doc.value), (QList<QByteArray>{"Nr.", "[N*]/[TarlaNr*]"}));
}

}  // namespace
}  // namespace tolvan
