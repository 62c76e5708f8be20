#pragma once
// The dBase level 4 file format (no memo): header, field descriptors and field values.
// Pure functions over bytes, so tables can be parsed from memory (tests, fuzzing, archives)
// as well as from files. File access, locking and transactions live in table.h.
//
// Layout: 32-byte header, 32 bytes per field, 0x0D, then records of recordLength bytes
// (deletion flag ' ' or '*', then the fields packed), then 0x1A.

#include "platform/dbase/result.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>

namespace tolvan::dbase {

inline constexpr quint8 kVersionDbase4 = 0x03;       // level 3/4 table without memo
inline constexpr quint8 kLanguageWindows1250 = 0xC8; // what readers map to Windows-1250
inline constexpr int kHeaderSize = 32;
inline constexpr int kDescriptorSize = 32;
inline constexpr int kMaxFields = 255;
inline constexpr int kMaxRecordLength = 4000;
inline constexpr char kFieldTerminator = 0x0D;
inline constexpr char kEndOfFile = 0x1A;

// One column. Types written by us: 'C' character, 'N' numeric, 'D' date.
// Read from foreign files as well: 'F' float (like N), 'L' logical.
struct Field {
    QString name;      // upper case, at most 10 characters
    char type = 'C';
    int width = 0;     // bytes in the record; D is always 8, L always 1
    int decimals = 0;  // N and F only
    int offset = 0;    // position in the record, the deletion flag being byte 0; computed
    std::array<quint8, 14> reserved{};  // descriptor bytes 18-31, carried as found

    static Field character(const QString& name, int width);
    static Field numeric(const QString& name, int width, int decimals = 0);
    static Field date(const QString& name);

    // Integer when a numeric field has no decimals and fits 64 bits.
    bool isInteger() const { return (type == 'N' || type == 'F') && decimals == 0 && width <= 18; }
    bool isNumber() const { return type == 'N' || type == 'F'; }
    // The column type as the old engine's SQL names it: CHAR(40), DECIMAL(10,4), DATE,
    // FLOAT(20,4), BOOLEAN. Used as the declared type of the SQL column.
    QString sqlType() const;
};

struct Header {
    quint8 version = kVersionDbase4;
    QDate lastUpdate;
    quint32 recordCount = 0;
    quint16 headerLength = 0;
    quint16 recordLength = 0;
    quint8 productionIndex = 0;  // byte 28: the old engine then wants NAME.MDX
    quint8 languageDriver = kLanguageWindows1250;  // byte 29, kept as found
    QByteArray raw;  // the first 32 bytes as found, so untouched bytes are written back
    QList<Field> fields;

    int fieldIndex(const QString& name) const;  // case-insensitive; -1 when absent
    qint64 dataOffset() const { return headerLength; }
    qint64 recordOffset(quint32 index) const {  // 0-based record index
        return qint64(headerLength) + qint64(index) * recordLength;
    }
};

// Checks a field list for a new table: names (1-10 chars, letters, digits, '_', unique),
// types C/N/D, widths (C 1-254, N 1-20 with decimals < width and <= 18), record length.
Status validateFields(const QList<Field>& fields, const QString& file);

// Header bytes for a new table with these fields and record count; offsets filled in.
QByteArray buildHeader(QList<Field>& fields, quint32 recordCount, const QDate& today,
                       const QByteArray& keepFrom = {});

// Parses the header and descriptors from the start of a file. `fileSize` (-1 when unknown)
// lets the counts be checked against the file. Refuses: other versions (level 7, memo
// tables are read but their memo fields are not), encrypted tables, lengths that lie,
// fields of zero width or running past the record, a missing 0x0D.
Result<Header> parseHeader(const QByteArray& bytes, const QString& file, qint64 fileSize = -1);

// A whole table held in memory.
struct TableImage {
    Header header;
    QByteArray records;  // recordCount x recordLength bytes
    bool isDeleted(quint32 i) const { return records.at(qsizetype(i) * header.recordLength) == '*'; }
    const char* record(quint32 i) const { return records.constData() + qsizetype(i) * header.recordLength; }
};

// Parses a complete table from memory; a torn tail beyond the record count is ignored,
// a file shorter than the count claims is refused.
Result<TableImage> parseTable(const QByteArray& bytes, const QString& file);

// One field value read from a record (`record` points at the deletion flag).
// C: QString, trailing blanks removed, never null; N/F: qint64 for integer fields, double
// otherwise, null QVariant when blank; D: QDate, null QVariant when blank; L: bool or null.
// Junk in a numeric or date field is an error naming the byte offset `recordPos` + field.
Result<QVariant> decodeField(const Field& f, const char* record, const QString& file,
                             qint64 recordPos);

// Writes a value into a record buffer the way the engine stores it: text cut to the width in
// Windows-1250 bytes and blank-padded; numbers rounded to the decimals and right-aligned;
// dates YYYYMMDD; null as blanks. Accepts QString, numbers, QDate and null. A number that
// does not fit, a date text that is not a date or a character without a Windows-1250 form
// is an error, and the buffer is left unchanged.
Status encodeField(const Field& f, const QVariant& value, char* record, const QString& file);

// Low-level helpers shared with the SQL module.
// Text of a number as stored in an N field; nullopt when it does not fit.
std::optional<QByteArray> formatNumber(double value, int width, int decimals);
// Parses the bytes of an N/F field: blanks or '*' -> nullopt with ok=true; junk -> ok=false.
std::optional<double> parseNumberBytes(const char* p, int width, bool* ok);
// Windows-1250 bytes of a text for a C field of `width`: cut, not padded. nullopt when a
// character has no Windows-1250 form.
std::optional<QByteArray> encodeText(const QString& text, int width);

}  // namespace tolvan::dbase
