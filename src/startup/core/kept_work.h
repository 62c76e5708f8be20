#pragma once
// Changes made in an archive's private copy that could not be written back into the archive
// (its stick pulled out, its folder gone, the disk full). The archive's work folder
// (Temp/DIRn, its data in Data) is then kept and marked with the archive's full name; no
// session deletes it, and each start offers to write it back or to save it elsewhere until
// one of the two succeeds.

#include <QString>
#include <QStringList>

namespace tolvan::kept_work {

// The mark in a work folder: one line, the archive's full name (UTF-8).
inline constexpr const char* kMarkName = "SalvareNescrisa.txt";

// Marks `workFolder` as holding changes not yet in `archive`; false when it cannot be marked.
bool Keep(const QString& workFolder, const QString& archive);

// The archive whose changes `workFolder` holds; empty when it holds none.
QString ArchiveOf(const QString& workFolder);

// The marked work folders directly below `tempFolder`, by name.
QStringList Folders(const QString& tempFolder);

// Removes `tempFolder` with everything in it except the marked work folders; true when
// nothing else is left.
bool DeleteTempFolder(const QString& tempFolder);

}  // namespace tolvan::kept_work
