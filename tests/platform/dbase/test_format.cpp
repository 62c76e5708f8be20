/*
 * Checks the dBase table codec on byte arrays alone, with no files. buildHeader and parseHeader
 * must agree on the header layout, decodeField and encodeField convert single fields between
 * record bytes and QVariant, parseTable reads a whole table image and refuses damaged ones, and
 * validateFields screens new layouts. The helpers build one record around a single field placed
 * just after the deletion-flag byte, so each case can hand decodeField or encodeField a bare
 * record. Errors are checked for the file name and the byte offset they blame, not only for
 * failure.
 */
#include "platform/dbase/format.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tolvan::dbase;

namespace {

// Builds one record long enough (1 + offset + width bytes, filled with spaces) to hold the field
// at its offset, and copies the given bytes there; the bytes must not be longer than the field
// width.
QByteArray recordWith(const Field& f, const QByteArray& bytes) {
    QByteArray r(1 + f.offset + f.width, ' ');
    std::memcpy(r.data() + f.offset, bytes.constData(), size_t(bytes.size()));
    return r;
}

// Makes a field of a type that has no named constructor here (F or L), given by its type letter,
// width and decimals.
Field foreign(char type, int width, int decimals) {
    Field f;
    f.name = QStringLiteral("X");
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

// Offset 1 is the first byte after the record's deletion flag, so a lone field is placed as the
// first field of a record.
Field placed(Field f) {
    f.offset = 1;
    return f;
}

// A valid two-field table with two records, built by hand byte for byte.
QByteArray smallTable() {
    // The record length is 1 + 5 + 6 = 12 bytes, so each record string below is a flag byte, five
    // bytes of ID and six of NUME; the header is 32 + 2 × 32 + 1 = 97 bytes and the whole image 97
    // + 24 + 1 = 122.
    QList<Field> fields = {Field::numeric(QStringLiteral("ID"), 5), Field::character(QStringLiteral("NUME"), 6)};
    QByteArray b = buildHeader(fields, 2, QDate(2024, 3, 5));
    b += " 1    ANA   ";
    // A leading '*' marks the second record as deleted, which ParsesATableFromMemory expects from
    // isDeleted(1).
    b += "*2    ION   ";
    b += char(0x1A);
    return b;
}

}  // namespace

// Checks header bytes by position: the year counted from 1900 (2026 → 126), month 12, day 16,
// record count 7 at byte 4, header length 32 + 4 × 32 + 1 = 161 at bytes 8–9, and record length 1
// + 10 + 40 + 8 + 10 = 69 at bytes 10–11, both little-endian.
TEST(DbaseFormat, HeaderBytesMatchTheLevel4Layout) {
    QList<Field> fields = {Field::numeric(QStringLiteral("idcon"), 10), Field::character(QStringLiteral("NUME1"), 40),
                           Field::date(QStringLiteral("DATACON")), Field::numeric(QStringLiteral("SUPRAF"), 10, 4)};
    // buildHeader also fills in each field's offset in the list it is given: DATACON follows the
    // flag byte, IDCON and NUME1, so its offset is 1 + 10 + 40 = 51.
    const QByteArray h = buildHeader(fields, 7, QDate(2026, 12, 16));
    ASSERT_EQ(h.size(), 32 + 4 * 32 + 1);
    EXPECT_EQ(quint8(h[0]), 0x03);
    EXPECT_EQ(quint8(h[1]), 126);
    EXPECT_EQ(quint8(h[2]), 12);
    EXPECT_EQ(quint8(h[3]), 16);
    EXPECT_EQ(quint8(h[4]), 7);
    EXPECT_EQ(quint8(h[8]) | quint8(h[9]) << 8, 161);
    EXPECT_EQ(quint8(h[10]) | quint8(h[11]) << 8, 1 + 10 + 40 + 8 + 10);
    EXPECT_EQ(quint8(h[28]), 0);
    EXPECT_EQ(quint8(h[29]), 0xC8);
    // Field names are stored upper-cased in an 11-byte slot padded with zero bytes; the type
    // letter follows at byte 11 of each 32-byte descriptor, the width at 16 and the decimals at
    // 17.
    EXPECT_EQ(h.mid(32, 11), QByteArray("IDCON\0\0\0\0\0\0", 11));
    EXPECT_EQ(h[32 + 11], 'N');
    EXPECT_EQ(quint8(h[32 + 3 * 32 + 16]), 10);
    EXPECT_EQ(quint8(h[32 + 3 * 32 + 17]), 4);
    EXPECT_EQ(h.back(), char(0x0D));
    EXPECT_EQ(fields[2].offset, 51);

    // Parsing the same bytes must give back the count, date, fields and offsets; fieldIndex finds
    // a name regardless of case.
    auto parsed = parseHeader(h, QStringLiteral("x.dbf"));
    ASSERT_TRUE(parsed) << parsed.error().text().toStdString();
    EXPECT_EQ(parsed->recordCount, 7u);
    EXPECT_EQ(parsed->lastUpdate, QDate(2026, 12, 16));
    ASSERT_EQ(parsed->fields.size(), 4);
    EXPECT_EQ(parsed->fields[3].name, QStringLiteral("SUPRAF"));
    EXPECT_EQ(parsed->fields[3].decimals, 4);
    EXPECT_EQ(parsed->fields[2].offset, 51);
    EXPECT_EQ(parsed->fieldIndex(QStringLiteral("datacon")), 2);
}

TEST(DbaseFormat, DecodesEachTypeAsTheProgramSeesIt) {
    struct Case {
        Field field;
        QByteArray bytes;
        QVariant expected;
    };
    // Blank character fields decode to an empty, non-null string, while blank or asterisk-filled
    // numbers and blank or zero dates decode to null; numbers without decimals come back as qint64
    // and numbers with decimals as double, and trailing spaces and zero bytes are cut from text.
    const QList<Case> cases = {
        {Field::character(QStringLiteral("C"), 8), "ANA     ", QStringLiteral("ANA")},
        {Field::character(QStringLiteral("C"), 8), "        ", QStringLiteral("")},
        {Field::character(QStringLiteral("C"), 6), "\xAA\xDE\xC3" "a\0\0", QStringLiteral("ŞŢĂa")},
        {Field::numeric(QStringLiteral("N"), 10), "        42", QVariant(qint64(42))},
        {Field::numeric(QStringLiteral("N"), 10), "       -42", QVariant(qint64(-42))},
        {Field::numeric(QStringLiteral("N"), 10), "          ", QVariant()},
        {Field::numeric(QStringLiteral("N"), 10, 4), "   12.5000", QVariant(12.5)},
        {Field::numeric(QStringLiteral("N"), 5), "*****", QVariant()},
        {Field::date(QStringLiteral("D")), "20240229", QVariant(QDate(2024, 2, 29))},
        {Field::date(QStringLiteral("D")), "        ", QVariant()},
        {Field::date(QStringLiteral("D")), "00000000", QVariant()},
        {foreign('F', 10, 3), "  -1.250e1", QVariant(-12.5)},
        {foreign('L', 1, 0), "Y", QVariant(true)},
        {foreign('L', 1, 0), "?", QVariant()},
    };
    for (const Case& c : cases) {
        const Field f = placed(c.field);
        const QByteArray rec = recordWith(f, c.bytes);
        auto v = decodeField(f, rec.constData(), QStringLiteral("t.dbf"), 0);
        ASSERT_TRUE(v) << c.bytes.toStdString();
        EXPECT_EQ(*v, c.expected) << c.bytes.toStdString();
        // Checked apart from equality, so an empty string and a null value cannot pass for one
        // another.
        EXPECT_EQ(v->isNull(), c.expected.isNull()) << c.bytes.toStdString();
    }
}

// decodeField's last argument is where the record starts in the file; the error names the field's
// byte, here 100 + offset 1 = 101, together with the file name. Month 13 and a date written with
// dashes are both refused.
TEST(DbaseFormat, JunkInNumbersAndDatesIsAnErrorNamingTheOffset) {
    const Field n = placed(Field::numeric(QStringLiteral("SUMA"), 6));
    auto v = decodeField(n, recordWith(n, "12x4  ").constData(), QStringLiteral("P.dbf"), 100);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().offset, 101);
    EXPECT_TRUE(v.error().text().contains(QStringLiteral("P.dbf"))) << v.error().text().toStdString();
    const Field d = placed(Field::date(QStringLiteral("DATAP")));
    EXPECT_FALSE(decodeField(d, recordWith(d, "20241332").constData(), QStringLiteral("P.dbf"), 0));
    EXPECT_FALSE(decodeField(d, recordWith(d, "2024-1-1").constData(), QStringLiteral("P.dbf"), 0));
}

TEST(DbaseFormat, EncodesCutsRoundsAndRefusesWhatDoesNotFit) {
    struct Case {
        Field field;
        QVariant value;
        QByteArray expected;  // empty: an error
    };
    // Text longer than the width is cut, but a character with no byte in the table's code page is
    // refused. Numbers are rounded to the field's decimals and refused when the result needs more
    // than the width: 1000.0 with two decimals needs seven bytes for width 6, while 999.994 rounds
    // to "999.99". -0.001 rounds to zero and is written with no minus sign. Dates are accepted as
    // QDate or as yyyy-MM-dd and dd.MM.yyyy text.
    const QList<Case> cases = {
        {Field::character(QStringLiteral("C"), 5), QStringLiteral("ION"), "ION  "},
        {Field::character(QStringLiteral("C"), 5), QStringLiteral("POPESCU"), "POPES"},
        {Field::character(QStringLiteral("C"), 4), QStringLiteral("ŞȚĂ"), "\xAA\xDE\xC3 "},
        {Field::character(QStringLiteral("C"), 4), QStringLiteral("日本"), ""},
        {Field::character(QStringLiteral("C"), 4), QVariant(), "    "},
        {Field::numeric(QStringLiteral("N"), 6, 2), 2.345, "  2.35"},
        {Field::numeric(QStringLiteral("N"), 6, 2), -0.001, "  0.00"},
        {Field::numeric(QStringLiteral("N"), 6, 2), 1000.0, ""},
        {Field::numeric(QStringLiteral("N"), 6, 2), 999.994, "999.99"},
        {Field::numeric(QStringLiteral("N"), 3), qint64(999), "999"},
        {Field::numeric(QStringLiteral("N"), 3), qint64(1000), ""},
        {Field::numeric(QStringLiteral("N"), 3), qint64(-99), "-99"},
        {Field::numeric(QStringLiteral("N"), 4), QStringLiteral(" 12 "), "  12"},
        {Field::numeric(QStringLiteral("N"), 4), QStringLiteral("abc"), ""},
        {Field::numeric(QStringLiteral("N"), 4), QVariant(), "    "},
        {Field::date(QStringLiteral("D")), QDate(2003, 2, 1), "20030201"},
        {Field::date(QStringLiteral("D")), QStringLiteral("2003-02-01"), "20030201"},
        {Field::date(QStringLiteral("D")), QStringLiteral("01.02.2003"), "20030201"},
        {Field::date(QStringLiteral("D")), QStringLiteral("2003-02-30"), ""},
        {Field::date(QStringLiteral("D")), QStringLiteral(""), "        "},
    };
    for (const Case& c : cases) {
        const Field f = placed(c.field);
        // The buffer is filled with '#' so a failed encode can be shown to leave every byte as it
        // was; on success only the bytes after the flag are compared.
        QByteArray rec(1 + f.width, '#');
        const QByteArray before = rec;
        const Status s = encodeField(f, c.value, rec.data(), QStringLiteral("t.dbf"));
        const std::string label = c.value.toString().toStdString();
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(s) << label;
            EXPECT_EQ(rec, before) << "buffer changed on error: " << label;
        } else {
            ASSERT_TRUE(s) << label << ": " << s.error().text().toStdString();
            EXPECT_EQ(rec.mid(1), c.expected) << label;
        }
    }
}

// Record 1 is the deleted one, yet it is still readable by position, and its NUME decodes with
// trailing spaces cut.
TEST(DbaseFormat, ParsesATableFromMemory) {
    auto t = parseTable(smallTable(), QStringLiteral("mem"));
    ASSERT_TRUE(t) << t.error().text().toStdString();
    EXPECT_EQ(t->header.recordCount, 2u);
    EXPECT_FALSE(t->isDeleted(0));
    EXPECT_TRUE(t->isDeleted(1));
    auto v = decodeField(t->header.fields[1], t->record(1), QStringLiteral("mem"), 0);
    EXPECT_EQ(v->toString(), QStringLiteral("ION"));
}

TEST(DbaseFormat, DamagedFilesAreRefusedWithTheirNameAndOffset) {
    const QByteArray good = smallTable();
    struct Case {
        const char* what;
        QByteArray bytes;
        qint64 offset;
    };
    // Copies the good image and overwrites bytes starting at the given position, so each case
    // damages just one spot.
    auto patched = [&](int at, const QByteArray& with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    // Each case names the header byte the error blames. Too few record bytes blame the count at 4
    // (108 bytes cannot hold 24 bytes of records after the 97-byte header), and so does a count
    // far larger than the data. A width or record length that cannot fit blames the first
    // descriptor's width byte at 48, and a missing descriptor terminator blames byte 96.
    const QList<Case> cases = {
        {"empty file", QByteArray(), 0},
        {"not a table", QByteArray("PK\x03\x04 this is a zip archive, not a table at all....."), 0},
        {"level 7", patched(0, "\x04"), 0},
        {"truncated header", good.left(40), 8},
        {"truncated records", good.left(good.size() - 14), 4},
        {"count lies", patched(4, QByteArray("\x10\x27\0\0", 4)), 4},
        {"header length lies", patched(8, QByteArray("\xFF\x7F", 2)), 8},
        {"header length too small", patched(8, QByteArray("\x10\0", 2)), 8},
        {"record length too short for fields", patched(10, QByteArray("\x05\0", 2)), 32 + 16},
        {"zero width field", patched(32 + 16, QByteArray("\0", 1)), 32 + 16},
        {"unknown field type", patched(32 + 11, "X"), 32 + 11},
        {"no terminator", patched(32 + 64, "A"), 32 + 64},
        {"encrypted", patched(15, "\x01"), 15},
    };
    // Every refusal must carry the file name passed in, the expected offset and a non-empty
    // message.
    for (const Case& c : cases) {
        auto t = parseTable(c.bytes, QStringLiteral("Contract.dbf"));
        ASSERT_FALSE(t) << c.what;
        EXPECT_EQ(t.error().file, QStringLiteral("Contract.dbf")) << c.what;
        EXPECT_EQ(t.error().offset, c.offset) << c.what << ": " << t.error().text().toStdString();
        EXPECT_FALSE(t.error().message.isEmpty());
    }
}

// A 250-wide character field and a 10.2 number pass. Refused are an empty list, widths 0 and 255,
// an 11-letter name, two names that differ only in case, as many decimals as the width, and a
// numeric width of 21.
TEST(DbaseFormat, ValidatesNewLayouts) {
    EXPECT_TRUE(validateFields({Field::character(QStringLiteral("NUME2"), 250), Field::numeric(QStringLiteral("BUC"), 10, 2)}, {}));
    EXPECT_FALSE(validateFields({}, {}));
    EXPECT_FALSE(validateFields({Field::character(QStringLiteral("A"), 0)}, {}));
    EXPECT_FALSE(validateFields({Field::character(QStringLiteral("A"), 255)}, {}));
    EXPECT_FALSE(validateFields({Field::character(QStringLiteral("TOOLONGNAME"), 5)}, {}));
    EXPECT_FALSE(validateFields({Field::character(QStringLiteral("A"), 5), Field::date(QStringLiteral("a"))}, {}));
    EXPECT_FALSE(validateFields({Field::numeric(QStringLiteral("N"), 4, 4)}, {}));
    EXPECT_FALSE(validateFields({Field::numeric(QStringLiteral("N"), 21)}, {}));
}
