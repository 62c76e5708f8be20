#pragma once
// Repetition of one table row of an RTF template, once per item of a list (the parcels of
// a contract), before the template is filled. The row is the one holding a marker such as
// "[N*]"; every "*" of the row becomes the row's number, so "[TarlaNr*]" becomes
// "[TarlaNr1]", "[TarlaNr2]", ... The row must not be its table's last row (a total row
// follows it in the shipped templates): the end of the marked row is found as the start
// of the next one, "\irow" + the next index.

#include "contracts/core/rtf_replace.h"

#include <QByteArray>
#include <QString>

namespace tolvan {

// The template with the marked row numbered 1 and followed by `extraRows` copies numbered
// 2, 3, ...; with `extraRows` negative, the template unchanged. Fails when no line holds
// the marker (compared exactly), no row tag precedes it, the marked row is its table's
// last row, or the row's braces do not balance. `name` is used in the error.
RtfResult<QByteArray> replicateRtfRows(const QByteArray& rtf, const QByteArray& marker,
                                       int extraRows, const QString& name);

// The same on a file, rewritten in place (through a new file and a rename, so a failure
// leaves it as it was). True when the file was saved (or, with `extraRows` negative, holds
// the marker and is left unchanged). On failure `error`, when given, says why.
bool ReplicateRtfRows(const QString& fileName, const QString& marker, int extraRows,
                      RtfError* error = nullptr);

}  // namespace tolvan
