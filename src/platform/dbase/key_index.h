#pragma once
// Sorted keys of a table's numeric columns, kept on disk beside the table so that a lookup by
// id or the largest id costs a few hundred kilobytes instead of the whole table, in every
// process, the first statement included.
//
// File: <folder>/.index/<table file name>.tix. It is derived data: it carries the stamp of the
// table it describes (inode, size, modification time, the first 32 header bytes) and a CRC, and
// is used only while the table's current stamp equals it. Our writers bring it up to date inside
// their commit, under the journal's locks, before the commit point; a reader that finds it
// missing or stale builds it again under the readers' lock. A table changed by a program that
// does not know the file gets a new modification time and so a stale index. Not flushed to disk:
// a file torn by a power cut fails its CRC and is rebuilt.

#include "platform/dbase/format.h"

#include <QString>

#include <cstring>
#include <map>
#include <string_view>
#include <optional>
#include <utility>
#include <vector>

namespace tolvan::dbase {

// What a table file looked like: equal stamps mean no writer changed it in between.
struct TableStamp {
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    QByteArray head;  // the first 32 header bytes (count and date of the last change)

    bool operator==(const TableStamp&) const = default;
    quint32 recordCount() const;
};

// Stamp of an open table file; nullopt when it cannot be read.
std::optional<TableStamp> stampOf(int fd);

// A field's bytes without the trailing blanks (spaces or NULs) the format pads them with.
// Eight bytes at a time first: wide columns are mostly padding, and every value read is trimmed.
inline std::string_view trimmedField(const char* p, int width) {
    while (width >= 8) {
        quint64 w;
        std::memcpy(&w, p + width - 8, 8);
        if ((w & 0xDFDFDFDFDFDFDFDFull) != 0)  // a blank byte is 0x20 or 0x00: (b & 0xDF) == 0
            break;
        width -= 8;
    }
    while (width > 0 && (p[width - 1] == ' ' || p[width - 1] == '\0'))
        --width;
    return {p, size_t(width)};
}

// The key of a text or date value (its stored bytes, trimmed): a 53-bit hash, so equal texts
// have equal keys; SQLite checks every candidate's value again, so a collision costs a record.
double textKey(std::string_view bytes);

// The live records of one column: (key, record) sorted, and the records without a key (blank
// or junk numbers and blank dates; they sort before every value, as SQL's NULL does). Numbers
// are their own key, so the index also gives the column's order; texts and dates are keyed by
// textKey() and answer equality only.
struct KeyIndex {
    std::vector<std::pair<double, quint32>> keys;
    std::vector<quint32> unkeyed;

    // Adds the key of one record (`record` points at the deletion flag); deleted ones are left out.
    void add(const Field& f, const char* record, quint32 index);
    void sort();
    // Records whose value equals `key`.
    std::vector<quint32> matches(double key) const;
};

using KeyIndexes = std::map<QString, KeyIndex>;  // by column name, upper case

// The index of column `f` over `count` records laid out one after another from `records`.
KeyIndex buildKeyIndex(const Field& f, const char* records, quint32 count, int recordLength);

// <folder>/.index/<file name>.tix
QString keyIndexPath(const QString& tablePath);
// The indexes kept for a table, when the file exists, is whole and describes `stamp`.
std::optional<KeyIndexes> loadKeyIndexes(const QString& tablePath, const TableStamp& stamp);
// Writes under a temporary name and renames; false (and nothing left behind) on failure.
bool saveKeyIndexes(const QString& tablePath, const TableStamp& stamp, const KeyIndexes& indexes);
void removeKeyIndexes(const QString& tablePath);

}  // namespace tolvan::dbase
