#pragma once
// The backup archive ".tlv", byte for byte as the old program wrote it:
//
//   int32 N                        number of files
//   N times:
//     int32 L, L bytes             file name, Windows-1250, no folder, no terminator
//     int32 S                      size of the file before compression
//     zlib stream                  the content, level 9; its compressed length is not stored
//
// All integers 32-bit signed little-endian. A reader inflates exactly S bytes; the next entry
// starts right after the end of that stream.
//
// Writing compresses on every core: a file is cut into blocks, each compressed on its own
// with the previous 32 KB as its dictionary and ended by a sync flush, and the blocks are
// joined into the file's one zlib stream in order. Any zlib reader inflates it; a file of one
// block is exactly what compress2() at level 9 makes.
//
// Reading is strict: a name that is not a plain file name, a negative or over-2 GB size, a
// stream that ends early, runs past its size or fails its check, a repeated name, a missing
// entry and bytes after the last entry all refuse the archive, naming the entry and offset.

#include "platform/dbase/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tolvan::archive {

inline constexpr qint64 kMaxEntrySize = 0x7FFFFFFF;  // sizes are 32-bit signed

// Bytes of an entry's content kept while reading: enough for a table's header.
inline constexpr qint64 kHeadBytes = 32 + 32 * 256 + 1;

struct Entry {
    QString name;
    qint64 size = 0;
    QByteArray head;  // the first kHeadBytes of the content (fewer when the file is shorter)
};

// Called before each entry with its index from 0 and the number of entries.
using Progress = std::function<void(int index, int count)>;

// The files an archive of `folder` holds: regular, non-empty, at the top level, in the order
// the folder lists them. The engine's rollback journal and dot files (temporaries, the office
// suite's lock files) are never data and are left out, and so are names the archive cannot carry
// back unchanged (not Windows-1250, or not a plain name on the old program's system).
QStringList ListedFiles(const QString& folder);

// A plain file name: not empty, no "/", "\", ":" or NUL, not "." or "..".
bool IsPlainName(const QString& name);

// Writes `files` (full paths) into `target`. The archive is written under a temporary name
// beside the target, flushed and renamed over it, so a failure leaves the old target whole.
dbase::Status WriteArchiveFiles(const QStringList& files, const QString& target,
                                const Progress& progress = {});
// The listed files of `folder`; an empty folder is an error and writes nothing.
dbase::Status WriteArchive(const QString& folder, const QString& target,
                           const Progress& progress = {});

struct ExtractOptions {
    bool sync = false;   // flush each file and the folder before returning
    bool checkSpace = true;  // refuse an entry larger than the space left in the folder
};

// Extracts every entry into `folder` (which should be empty). On failure the files already
// written stay; the caller deletes the folder. Entries named like the engine's journal are
// read and checked but not written. Returns the entries.
dbase::Result<QList<Entry>> ExtractArchive(const QString& archive, const QString& folder,
                                           const ExtractOptions& options = {},
                                           const Progress& progress = {});

// Inflates every entry and checks it without writing anything: the entries, or the first
// fault.
dbase::Result<QList<Entry>> VerifyArchive(const QString& archive);

}  // namespace tolvan::archive
