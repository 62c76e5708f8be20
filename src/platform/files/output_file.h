#pragma once
// The one way the program writes a file a user will open: a written contract, a sale
// request, a workbook, a working copy of a template. A symbolic link where the file goes
// is refused rather than followed: a link left in the data folder would otherwise make
// the program write wherever it points. Failures come back as a Romanian text that names
// the file and carries the system's own reason (strerror), so "disc plin" is told apart
// from "fara drept de scriere".
//
//     QString error;
//     if (!tolvan::files::writeWholeFile(path, bytes, &error)) return error;

#include <QByteArray>
#include <QString>

namespace tolvan::files {

// Writes `bytes` as the whole content of `path`: into a new file beside it, flushed to
// disk, then renamed over it, so a failure leaves the old file (or none) and never a
// part. False when `path` is a symbolic link or a folder, or anything fails; `error`, when
// given, then says what, on which file, with the system's reason.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Appends `bytes` to an existing regular file (never a link), flushed to disk. False as
// above, and when the file does not exist.
bool appendToFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Whether `path` itself is a symbolic link (dangling or not).
bool isSymbolicLink(const QString& path);

// "Fisierul X nu poate fi scris: <reason>": the message every writer failure uses.
QString cannotWriteText(const QString& path, const QString& reason);
// "Fisierul X este o legatura simbolica; programul nu scrie prin ea."
QString symbolicLinkText(const QString& path);
// The system's text for an errno value ("No space left on device").
QString systemErrorText(int errorNumber);

}  // namespace tolvan::files
