/*
 * Reads and writes the dBASE table format: the fixed header, one descriptor per field, and a
 * terminator byte. validateFields checks a field list before a table is created, and buildHeader
 * lays it out, assigning each field's offset. parseHeader checks header bytes against the file
 * size, and parseTable slices a whole file image into a header and a record block. decodeField and
 * encodeField convert one field at Field::offset inside a record buffer between bytes and
 * QVariant: code page 1250 text, right-aligned numbers, yyyyMMdd dates and one-letter logicals.
 * Errors carry the file, a byte offset or -1, and a message.
 */
#include "platform/dbase/format.h"

#include "platform/text/cp1250.h"
#include "platform/text/numbers.h"

#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tolvan::dbase {

namespace {

// Little-endian: the bytes 0x34, 0x12 read as 0x1234. Each byte goes through quint8 first so that
// a negative char cannot sign-extend.
quint16 u16(const char* p) { return quint8(p[0]) | (quint16(quint8(p[1])) << 8); }
quint32 u32(const char* p) {
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) |
           (quint32(quint8(p[2])) << 16) | (quint32(quint8(p[3])) << 24);
}
void put16(char* p, quint16 v) { p[0] = char(v & 0xFF); p[1] = char(v >> 8); }
void put32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

Error makeError(const QString& file, qint64 offset, const QString& message) {
    return Error{file, offset, message};
}

bool isBlank(char c) { return c == ' ' || c == '\0'; }

}  // namespace

// An offset of -1 means no position, so the "octetul" part is left out. An empty file name gives
// the bare message.
QString Error::text() const {
    if (file.isEmpty())
        return message;
    if (offset >= 0)
        return QStringLiteral("%1, octetul %2: %3").arg(file).arg(offset).arg(message);
    return QStringLiteral("%1: %2").arg(file, message);
}

// Names are upper-cased here so they match what parseHeader produces and what validateFields
// checks.
Field Field::character(const QString& name, int width) {
    Field f;
    f.name = name.toUpper();
    f.type = 'C';
    f.width = width;
    return f;
}

Field Field::numeric(const QString& name, int width, int decimals) {
    Field f;
    f.name = name.toUpper();
    f.type = 'N';
    f.width = width;
    f.decimals = decimals;
    return f;
}

Field Field::date(const QString& name) {
    Field f;
    f.name = name.toUpper();
    f.type = 'D';
    f.width = 8;
    return f;
}

// The SQL-style spelling used in "does not fit" messages, e.g. N(10,2) gives "DECIMAL(10,2)". Any
// other letter, including 'M', reports as BLOB.
QString Field::sqlType() const {
    switch (type) {
    case 'C': return QStringLiteral("CHAR(%1)").arg(width);
    case 'N': return QStringLiteral("DECIMAL(%1,%2)").arg(width).arg(decimals);
    case 'F': return QStringLiteral("FLOAT(%1,%2)").arg(width).arg(decimals);
    case 'D': return QStringLiteral("DATE");
    case 'L': return QStringLiteral("BOOLEAN");
    default: return QStringLiteral("BLOB");
    }
}

// Case-insensitive linear scan; the first match wins, and -1 means absent.
int Header::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Accepts only C, N and D for new tables, even though parseHeader also reads F, L and M.
Status validateFields(const QList<Field>& fields, const QString& file) {
    if (fields.isEmpty())
        return makeError(file, -1, QStringLiteral("tabela trebuie sa aiba cel putin o coloana"));
    if (fields.size() > kMaxFields)
        return makeError(file, -1, QStringLiteral("prea multe coloane (%1)").arg(fields.size()));
    QSet<QString> names;
    // Starts at 1 for the record's leading byte, which no field uses; buildHeader likewise starts
    // field offsets at 1.
    int length = 1;
    for (const Field& f : fields) {
        const QString n = f.name.toUpper();
        // 1 to 10 characters, with a letter first, checked on the upper-cased name.
        bool nameOk = !n.isEmpty() && n.size() <= 10 && n.at(0).isLetter();
        for (QChar c : n)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 0x7F)
                nameOk = false;
        if (!nameOk)
            return makeError(file, -1, QStringLiteral("nume de coloana invalid: '%1'").arg(f.name));
        if (names.contains(n))
            return makeError(file, -1, QStringLiteral("coloana %1 apare de doua ori").arg(n));
        names.insert(n);
        bool ok = false;
        switch (f.type) {
        case 'C': ok = f.width >= 1 && f.width <= 254 && f.decimals == 0; break;
        // Decimals must leave two places for the point and a digit or sign: N(5,3) passes, while
        // N(5,4) fails because 4 > 5 - 2.
        case 'N': ok = f.width >= 1 && f.width <= 20 && f.decimals >= 0 && f.decimals <= 18 &&
                       (f.decimals == 0 || f.decimals <= f.width - 2); break;
        case 'D': ok = f.width == 8 && f.decimals == 0; break;
        default: ok = false;
        }
        if (!ok)
            return makeError(file, -1, QStringLiteral("coloana %1: tip %2(%3,%4) invalid")
                                           .arg(n, QString(QLatin1Char(f.type)))
                                           .arg(f.width).arg(f.decimals));
        length += f.width;
    }
    // The total includes the leading byte, so C(254) plus C(10) counts as 265.
    if (length > kMaxRecordLength)
        return makeError(file, -1, QStringLiteral("inregistrare prea lunga (%1 octeti)").arg(length));
    return {};
}

// Writes each field's offset back into `fields`, so the caller's list matches the layout written.
// When keepFrom holds an existing fixed header, its bytes are kept and only the date, record count
// and lengths are rewritten.
QByteArray buildHeader(QList<Field>& fields, quint32 recordCount, const QDate& today,
                       const QByteArray& keepFrom) {
    // Fixed part, then one descriptor per field, then one terminator byte.
    const int headerLength = kHeaderSize + kDescriptorSize * int(fields.size()) + 1;
    QByteArray h(headerLength, '\0');
    char* p = h.data();
    if (keepFrom.size() >= kHeaderSize) {
        std::memcpy(p, keepFrom.constData(), kHeaderSize);
        p[28] = 0;  // a production index is not rebuilt by this engine
    } else {
        p[0] = char(kVersionDbase4);
        p[29] = char(kLanguageWindows1250);
    }
    // The year is stored minus 1900 in one byte, and the month and day as plain numbers.
    p[1] = char(today.year() - 1900);
    p[2] = char(today.month());
    p[3] = char(today.day());
    put32(p + 4, recordCount);
    // Offsets run on from 1 and the record length is 1 plus the sum of widths: C(10) and N(5,0)
    // get offsets 1 and 11 and a length of 16.
    int offset = 1;
    for (Field& f : fields) {
        f.offset = offset;
        offset += f.width;
    }
    put16(p + 8, quint16(headerLength));
    put16(p + 10, quint16(offset));
    for (int i = 0; i < fields.size(); ++i) {
        char* d = p + kHeaderSize + i * kDescriptorSize;
        // The name is cut to 10 bytes. The rest of the descriptor's name area stays zero from the
        // buffer's initial fill, which terminates the name.
        const QByteArray name = fields[i].name.toUpper().toLatin1().left(10);
        std::memcpy(d, name.constData(), size_t(name.size()));
        d[11] = fields[i].type;
        d[16] = char(fields[i].width);
        d[17] = char(fields[i].decimals);
        // The reserved bytes read by parseHeader are written back, so descriptor data this engine
        // does not interpret survives a rewrite.
        std::memcpy(d + 18, fields[i].reserved.data(), 14);
    }
    p[headerLength - 1] = kFieldTerminator;
    return h;
}

// A negative fileSize skips every check against the file's length.
Result<Header> parseHeader(const QByteArray& bytes, const QString& file, qint64 fileSize) {
    if (bytes.size() < kHeaderSize)
        return makeError(file, 0, QStringLiteral("fisierul este prea scurt pentru o tabela dBase"));
    const char* p = bytes.constData();
    Header h;
    h.version = quint8(p[0]);
    // Only the low three bits are tested, so version bytes 0x03 and 0x83 both pass.
    if ((h.version & 0x07) != 0x03)
        return makeError(file, 0, QStringLiteral("nu este o tabela dBase de nivel 3 sau 4 "
                                                 "(versiune 0x%1)")
                                      .arg(h.version, 2, 16, QLatin1Char('0')));
    if (p[15] != 0)
        return makeError(file, 15, QStringLiteral("tabela este criptata"));
    // Impossible date bytes give an invalid QDate rather than an error.
    h.lastUpdate = QDate(1900 + quint8(p[1]), quint8(p[2]), quint8(p[3]));
    h.recordCount = u32(p + 4);
    h.headerLength = u16(p + 8);
    h.recordLength = u16(p + 10);
    h.productionIndex = quint8(p[28]);
    h.languageDriver = quint8(p[29]);
    h.raw = bytes.left(kHeaderSize);
    // The header must have room for at least one descriptor and the terminator.
    if (h.headerLength < kHeaderSize + kDescriptorSize + 1)
        return makeError(file, 8, QStringLiteral("lungimea antetului (%1) este invalida")
                                      .arg(h.headerLength));
    if (h.recordLength < 2)
        return makeError(file, 10, QStringLiteral("lungimea inregistrarii (%1) este invalida")
                                       .arg(h.recordLength));
    // This check runs before the buffer-size check, so a header longer than the whole file is
    // reported as such, not as merely truncated.
    if (fileSize >= 0 && h.headerLength > fileSize)
        return makeError(file, 8, QStringLiteral("antetul (%1 octeti) depaseste fisierul "
                                                 "(%2 octeti)").arg(h.headerLength).arg(fileSize));
    if (bytes.size() < h.headerLength)
        return makeError(file, bytes.size(), QStringLiteral("antetul este trunchiat"));
    int pos = kHeaderSize;
    int offset = 1;
    bool terminated = false;
    // The loop stops at the terminator. A descriptor that would cross headerLength ends it without
    // one, and the check after the loop reports that.
    while (pos < h.headerLength) {
        if (p[pos] == kFieldTerminator) {
            terminated = true;
            break;
        }
        if (pos + kDescriptorSize > h.headerLength)
            break;
        const char* d = p + pos;
        Field f;
        int nameLen = 0;
        // The name is read up to 11 bytes or the first NUL, then trimmed and upper-cased.
        while (nameLen < 11 && d[nameLen] != '\0')
            ++nameLen;
        f.name = QString::fromLatin1(d, nameLen).trimmed().toUpper();
        f.type = d[11];
        f.width = quint8(d[16]);
        f.decimals = quint8(d[17]);
        std::memcpy(f.reserved.data(), d + 18, 14);
        if (f.name.isEmpty())
            return makeError(file, pos, QStringLiteral("coloana fara nume"));
        switch (f.type) {
        // The decimals byte is ignored for text fields.
        case 'C': f.decimals = 0; break;
        case 'N': case 'F':
            // Numeric widths up to 32 are read, wider than the 20 validateFields allows for new
            // tables; decimals must stay below the width.
            if (f.width > 32 || f.decimals >= f.width)
                return makeError(file, pos + 16, QStringLiteral("coloana %1: latime %2 cu %3 "
                                                                "zecimale invalida")
                                                     .arg(f.name).arg(f.width).arg(f.decimals));
            break;
        case 'D':
            if (f.width != 8)
                return makeError(file, pos + 16, QStringLiteral("coloana %1: data cu latimea %2")
                                                     .arg(f.name).arg(f.width));
            break;
        case 'L':
            if (f.width != 1)
                return makeError(file, pos + 16, QStringLiteral("coloana %1: logic cu latimea %2")
                                                     .arg(f.name).arg(f.width));
            break;
        // Memo fields are accepted with any nonzero width, and their contents are not decoded
        // here.
        case 'M': break;
        default:
            return makeError(file, pos + 11, QStringLiteral("coloana %1: tip necunoscut '%2'")
                                                 .arg(f.name, QString(QLatin1Char(f.type))));
        }
        if (f.width == 0)
            return makeError(file, pos + 16, QStringLiteral("coloana %1 are latimea 0").arg(f.name));
        f.offset = offset;
        offset += f.width;
        // Each field must end within the record: with recordLength 16, widths 10 and 6 reach 17
        // and fail.
        if (offset > h.recordLength)
            return makeError(file, pos + 16, QStringLiteral("coloanele depasesc lungimea "
                                                            "inregistrarii (%1)")
                                                 .arg(h.recordLength));
        h.fields.append(f);
        pos += kDescriptorSize;
    }
    if (!terminated)
        return makeError(file, pos, QStringLiteral("lipseste terminatorul listei de coloane"));
    if (h.fields.isEmpty())
        return makeError(file, kHeaderSize, QStringLiteral("tabela nu are coloane"));
    if (fileSize >= 0) {
        const qint64 need = h.recordOffset(h.recordCount);
        // The count in the message is how many whole records fit: a header of 97, records of 16
        // and a file of 257 bytes give 10.
        if (need > fileSize)
            return makeError(file, 4, QStringLiteral("antetul declara %1 inregistrari, dar fisierul "
                                                     "are doar %2; reparati tabela cu tolvan-cli "
                                                     "data repair %3")
                                          .arg(h.recordCount)
                                          .arg((fileSize - h.headerLength) / h.recordLength)
                                          .arg(QFileInfo(file).completeBaseName()));
    }
    return h;
}

Result<TableImage> parseTable(const QByteArray& bytes, const QString& file) {
    // Passing the image size checks the declared record count against the bytes actually present.
    auto h = parseHeader(bytes, file, bytes.size());
    if (!h)
        return h.error();
    TableImage img;
    img.header = std::move(*h);
    // Only recordCount records are taken; any bytes after them are dropped.
    img.records = bytes.mid(img.header.headerLength,
                            qsizetype(img.header.recordCount) * img.header.recordLength);
    return img;
}

// nullopt with *ok true means an empty value, either all blanks and NULs or all '*'. *ok false
// means the text is malformed.
std::optional<double> parseNumberBytes(const char* p, int width, bool* ok) {
    *ok = true;
    int b = 0, e = width;
    while (b < e && isBlank(p[b]))
        ++b;
    while (e > b && isBlank(p[e - 1]))
        --e;
    if (b == e)
        return std::nullopt;
    bool stars = true;
    for (int i = b; i < e; ++i)
        stars = stars && p[i] == '*';
    if (stars)
        return std::nullopt;
    // Holds up to 39 characters plus the NUL; longer text is rejected.
    char buf[40];
    if (e - b >= int(sizeof buf)) {
        *ok = false;
        return std::nullopt;
    }
    int i = b;
    if (p[i] == '-' || p[i] == '+')
        ++i;
    // Accepted form: an optional sign, digits, an optional '.' or ',' fraction, and an optional
    // exponent with at least one digit. At least one mantissa digit is required, and nothing may
    // follow. "-12,5" passes, while "1e", "." and "e5" fail.
    int digits = 0;
    while (i < e && p[i] >= '0' && p[i] <= '9') { ++i; ++digits; }
    if (i < e && (p[i] == '.' || p[i] == ',')) {
        ++i;
        while (i < e && p[i] >= '0' && p[i] <= '9') { ++i; ++digits; }
    }
    if (digits > 0 && i < e && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        if (i < e && (p[i] == '-' || p[i] == '+'))
            ++i;
        int exp = 0;
        while (i < e && p[i] >= '0' && p[i] <= '9') { ++i; ++exp; }
        if (exp == 0)
            digits = 0;
    }
    if (digits == 0 || i != e) {
        *ok = false;
        return std::nullopt;
    }
    std::memcpy(buf, p + b, size_t(e - b));
    buf[e - b] = '\0';
    // A decimal comma becomes a point before strtod.
    for (int k = 0; k < e - b; ++k)
        if (buf[k] == ',')
            buf[k] = '.';
    return std::strtod(buf, nullptr);
}

// Right-aligns the text::formatFixed output in `width` spaces. nullopt means the value is NaN or
// infinite, or its text is wider than the field.
std::optional<QByteArray> formatNumber(double value, int width, int decimals) {
    if (!std::isfinite(value))
        return std::nullopt;
    QByteArray s = text::formatFixed(value, decimals).toLatin1();
    if (s.size() > width)
        return std::nullopt;
    return QByteArray(width - s.size(), ' ') + s;
}

// Text is cut to `width` characters before conversion. Any output '?' that was not '?' in the
// input marks a character the code page lacks, so the whole value is refused.
std::optional<QByteArray> encodeText(const QString& text, int width) {
    const QString cut = text.left(width);
    QByteArray out = text::toCp1250(cut);
    for (int i = 0; i < cut.size(); ++i)
        if (out.at(i) == '?' && cut.at(i) != QLatin1Char('?'))
            return std::nullopt;
    return out;
}

Result<QVariant> decodeField(const Field& f, const char* record, const QString& file,
                             qint64 recordPos) {
    const char* p = record + f.offset;
    switch (f.type) {
    case 'C': {
        // Only trailing blanks and NULs are trimmed; leading spaces stay.
        int e = f.width;
        while (e > 0 && isBlank(p[e - 1]))
            --e;
        return QVariant(text::fromCp1250(p, e));
    }
    case 'N': case 'F': {
        bool ok = true;
        auto v = parseNumberBytes(p, f.width, &ok);
        if (!ok)
            return makeError(file, recordPos + f.offset,
                             QStringLiteral("coloana %1: '%2' nu este un numar")
                                 .arg(f.name, QString::fromLatin1(p, f.width).trimmed()));
        if (!v)
            return QVariant();
        // The ±9.2e18 bound keeps llround inside qint64 range. Larger integral values come back as
        // double.
        if (f.isInteger() && std::fabs(*v) < 9.2e18)
            return QVariant(qint64(std::llround(*v)));
        return QVariant(*v);
    }
    case 'D': {
        bool blank = true, zeros = true, digits = true;
        for (int i = 0; i < 8; ++i) {
            blank = blank && isBlank(p[i]);
            zeros = zeros && p[i] == '0';
            digits = digits && p[i] >= '0' && p[i] <= '9';
        }
        // Blank or "00000000" means no date, and both give a null QVariant.
        if (blank || zeros)
            return QVariant();
        // Any non-digit skips parsing, leaving an invalid date that is reported as an error.
        const QDate d = digits ? QDate::fromString(QString::fromLatin1(p, 8), QStringLiteral("yyyyMMdd"))
                               : QDate();
        if (!d.isValid())
            return makeError(file, recordPos + f.offset,
                             QStringLiteral("coloana %1: '%2' nu este o data")
                                 .arg(f.name, QString::fromLatin1(p, 8)));
        return QVariant(d);
    }
    case 'L':
        switch (p[0]) {
        // Only T, t, Y and y are true, and F, f, N and n false. Any other byte, such as a blank or
        // '?', reads as null.
        case 'T': case 't': case 'Y': case 'y': return QVariant(true);
        case 'F': case 'f': case 'N': case 'n': return QVariant(false);
        default: return QVariant();
        }
    default:
        return QVariant();  // memo contents live in another file
    }
}

namespace {

Error valueError(const QString& file, const Field& f, const QString& what) {
    return makeError(file, -1, QStringLiteral("coloana %1: %2").arg(f.name, what));
}

std::optional<QDate> parseDateText(const QString& t) {
    // Takes "yyyy-MM-dd", optionally followed by ' ' or 'T' and anything, which keeps the date
    // part of ISO date-time text. Otherwise it takes exactly "dd.MM.yyyy".
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-')) {
        if (t.size() > 10 && t.at(10) != QLatin1Char(' ') && t.at(10) != QLatin1Char('T'))
            return std::nullopt;
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return d;
    }
    if (t.size() == 10 && t.at(2) == QLatin1Char('.')) {
        const QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

}  // namespace

Status encodeField(const Field& f, const QVariant& value, char* record, const QString& file) {
    char* p = record + f.offset;
    // Both an invalid QVariant and a null one count as empty.
    const bool isNull = !value.isValid() || value.isNull();
    switch (f.type) {
    case 'C': {
        QString t;
        if (!isNull) {
            switch (value.typeId()) {
            case QMetaType::Double: case QMetaType::Float:
                // Doubles go through text::formatShortest and dates become ISO yyyy-MM-dd; every
                // other type uses toString.
                t = text::formatShortest(value.toDouble()); break;
            case QMetaType::QDate: t = value.toDate().toString(Qt::ISODate); break;
            default: t = value.toString();
            }
        }
        auto bytes = encodeText(t, f.width);
        if (!bytes) {
            QChar bad;
            // Finds the last character that cannot be encoded, so the message names one culprit.
            for (QChar c : t.left(f.width))
                if (c != QLatin1Char('?') && text::toCp1250Char(c) == '?')
                    bad = c;
            return valueError(file, f, QStringLiteral("caracterul '%1' nu exista in codificarea "
                                                      "Windows-1250").arg(bad));
        }
        // Blank-fill and then copy. encodeText already cut the text to the field width.
        std::memset(p, ' ', size_t(f.width));
        std::memcpy(p, bytes->constData(), size_t(bytes->size()));
        return {};
    }
    case 'N': case 'F': {
        if (isNull) {
            std::memset(p, ' ', size_t(f.width));
            return {};
        }
        double v = 0;
        QByteArray formatted;
        const int id = value.typeId();
        // With no decimals, integer types are printed exactly instead of through double, which
        // would lose precision above 2^53. ULongLong is printed separately so values above the
        // qint64 maximum stay positive, and Bool prints as 1 or 0.
        if (id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::UInt ||
            id == QMetaType::ULongLong || id == QMetaType::Long || id == QMetaType::Bool) {
            if (f.decimals == 0) {
                formatted = id == QMetaType::ULongLong ? QByteArray::number(value.toULongLong())
                                                       : QByteArray::number(value.toLongLong());
            } else {
                v = value.toDouble();
            }
        } else if (id == QMetaType::Double || id == QMetaType::Float) {
            v = value.toDouble();
        } else {
            // Any other type, such as a string, is read as text: blank text empties the field, and
            // anything else must pass text::parseNumber.
            const QString t = value.toString().trimmed();
            if (t.isEmpty()) {
                std::memset(p, ' ', size_t(f.width));
                return {};
            }
            auto n = text::parseNumber(t);
            if (!n)
                return valueError(file, f, QStringLiteral("'%1' nu este un numar").arg(t));
            v = *n;
        }
        if (formatted.isEmpty()) {
            auto s = formatNumber(v, f.width, f.decimals);
            if (!s)
                return valueError(file, f, QStringLiteral("valoarea %1 nu incape in %2")
                                               .arg(text::formatShortest(v), f.sqlType()));
            formatted = *s;
        } else if (formatted.size() > f.width) {
            return valueError(file, f, QStringLiteral("valoarea %1 nu incape in %2")
                                           .arg(QString::fromLatin1(formatted), f.sqlType()));
        } else {
            formatted = QByteArray(f.width - formatted.size(), ' ') + formatted;
        }
        std::memcpy(p, formatted.constData(), size_t(f.width));
        return {};
    }
    case 'D': {
        QDate d;
        if (!isNull) {
            // A QDateTime contributes only its date part.
            if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
                d = value.toDate();
            } else {
                const QString t = value.toString().trimmed();
                if (!t.isEmpty()) {
                    auto parsed = parseDateText(t);
                    if (!parsed)
                        return valueError(file, f, QStringLiteral("'%1' nu este o data").arg(t));
                    d = *parsed;
                }
            }
        }
        if (!d.isValid()) {
            std::memset(p, ' ', 8);
            return {};
        }
        // Only years 1 to 9999 fit the 8-character yyyyMMdd form.
        if (d.year() < 1 || d.year() > 9999)
            return valueError(file, f, QStringLiteral("anul %1 nu poate fi memorat").arg(d.year()));
        const QByteArray s = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(p, s.constData(), 8);
        return {};
    }
    case 'L': {
        if (isNull) {
            p[0] = ' ';
            return {};
        }
        // Strings accept T, Y, F and N in any case, or a number: "0" stores F and "2.5" stores T.
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed().toUpper();
            if (t.isEmpty()) { p[0] = ' '; return {}; }
            if (t == QLatin1String("T") || t == QLatin1String("Y")) { p[0] = 'T'; return {}; }
            if (t == QLatin1String("F") || t == QLatin1String("N")) { p[0] = 'F'; return {}; }
            bool ok = false;
            const double n = t.toDouble(&ok);
            if (!ok)
                return valueError(file, f, QStringLiteral("'%1' nu este o valoare logica").arg(t));
            p[0] = n != 0 ? 'T' : 'F';
            return {};
        }
        p[0] = value.toDouble() != 0 ? 'T' : 'F';
        return {};
    }
    default:
        // Only C, N, F, D and L are writable here; every other type, memo included, is refused.
        return valueError(file, f, QStringLiteral("coloana de tip memo nu poate fi scrisa"));
    }
}

}  // namespace tolvan::dbase
