#pragma once
// File and folder helpers shared by many windows. Failures are reported only through the
// results (false, empty text); nothing here shows a message.

#include <QString>

namespace tolvan {

// An empty fresh folder appState().tempFolder + "/" + name + n (n = 0 .. 99), created with
// missing parents; empty text when none could be used. A folder holding an archive's unsaved
// changes (kept_work.h) is passed over.
QString NewWorkFolder(const QString& name);

// True when another process holds a lock on the file or the office suite has it open.
bool FileInUse(const QString& path);

// appState().programFolder + "/" + name + n + extension for the first n in 0 .. 999 whose
// file is absent or is a stale file that could be deleted (it is deleted). A file counts as
// in use when another process holds a lock on it (fcntl or flock), the office suite's
// ".~lock.<name>#" file lies beside it, it cannot be removed, or it was shown to the user in
// this run (NoteFileShown); a shown file is taken again only when every other name is in use.
// Empty text when all are in use. The file is not created.
QString FreeNumberedFileName(const QString& name, const QString& extension);
// The same for base + n + extension, n in 0 .. count - 1, in any folder.
QString FreeNumberedPath(const QString& base, const QString& extension, int count);

// Remembers a file handed to the user's program. The office suite writes its lock file only
// once the document has loaded, seconds later, and other programs write none, so a report
// made right after another must not take the name of the one just shown.
void NoteFileShown(const QString& path);
// Hands a document to the user's program (the interaction names the file in full when none
// opens it) and remembers it with NoteFileShown either way: a file the user could not see
// is opened by hand later, so this run must not write over it. True when it was opened.
bool ShowDocument(const QString& path);

// Copies source to destination (replacing it) and erases the source; works across file
// systems. False when anything fails; the source is then kept and no partial destination
// is left. False too when both names are the same file.
bool MoveFileByCopy(const QString& source, const QString& destination);

// Removes the folder with all its content; true when it is gone (or was never there).
// An empty name or the root folder is refused.
bool DeleteFolder(const QString& folder);

// Clears the production-index flag (byte 28 of the header) of a .dbf file and deletes the
// index file of the same name with ".mdx" (found without regard to case), so the table
// opens without it. False when the file cannot be opened or is too short to be a table.
bool DetachProductionIndex(const QString& dbfFileName);

}  // namespace tolvan
