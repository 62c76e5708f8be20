/*
 * Names the record ids of a BIFF8 Workbook stream and gives the little-endian readers and writers
 * used to take records apart and build them. The readers read in place at a byte offset and check
 * no bounds, so the caller keeps each read within the array. put16 and put32 overwrite bytes that
 * must already exist, while the add helpers append at the end.
 */
#pragma once
// Record ids and little-endian helpers of the BIFF8 Workbook stream.

#include <QByteArray>

#include <cstring>

namespace tolvan::xls::biff {

// Values are the 16-bit ids records carry; the list is not sorted by value, so its order says
// nothing.
enum RecordId : quint16 {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFooter = 0x0015,
    kLeftMargin = 0x0026,
    kRightMargin = 0x0027,
    kFont = 0x0031,
    kWsBool = 0x0081,
    kSetup = 0x00A1,
    kNote = 0x001C,
    kDateMode = 0x0022,
    kExternSheet = 0x0017,
    kName = 0x0018,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kBoundSheet = 0x0085,
    kStandardWidth = 0x0099,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kDbCell = 0x00D7,
    kXf = 0x00E0,
    kMergedCells = 0x00E5,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kSupBook = 0x01AE,
    kCondFmt = 0x01B0,
    kHLink = 0x01B8,
    kRecalcId = 0x01C1,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRow = 0x0208,
    kIndex = 0x020B,
    kArray = 0x0221,
    kDefaultRowHeight = 0x0225,
    kTable = 0x0236,
    kWindow2 = 0x023E,
    kRk = 0x027E,
    kFormat = 0x041E,
    kShrFmla = 0x04BC,
    kBof = 0x0809,
};

// Largest data part of one record; longer contents go on in kContinue records.
constexpr int kMaxRecordData = 8224;

// Low byte first: bytes 0x34, 0x12 give 0x1234. Each byte goes through quint8 so that a negative
// char does not spread its sign bits into the result.
inline quint16 u16(const char* p)
{
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}
inline quint16 u16(const QByteArray& b, int at)
{
    return u16(b.constData() + at);
}
inline quint32 u32(const QByteArray& b, int at)
{
    return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16);
}
// Copies the 8 bytes as they are stored, with no byte swapping; at + 8 must lie within b.
inline double f64(const QByteArray& b, int at)
{
    double v;
    std::memcpy(&v, b.constData() + at, 8);
    return v;
}
// Only the low 16 bits of v are written, over bytes at and at + 1, which must already exist.
inline void put16(QByteArray& b, int at, quint32 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
inline void put32(QByteArray& b, int at, quint32 v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
inline void add8(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xFF));
}
inline void add16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
inline void add32(QByteArray& b, quint32 v)
{
    add16(b, v & 0xFFFF);
    add16(b, v >> 16);
}
inline void addF64(QByteArray& b, double v)
{
    char raw[8];
    std::memcpy(raw, &v, 8);
    b.append(raw, 8);
}

}  // namespace tolvan::xls::biff
