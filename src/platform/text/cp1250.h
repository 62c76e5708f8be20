#pragma once
// Windows-1250, the 8-bit code page of every file shared with the old program
// (dBase text, settings files, RTF templates, archive entry names).
// Text is converted at the file boundary; inside the program it is QString.

#include <QByteArray>
#include <QString>

namespace tolvan::text {

// Bytes with no character in the code page decode to the code point of the same
// value, so any byte string survives a decode/encode round trip.
QString fromCp1250(const QByteArray& bytes);
QString fromCp1250(const char* data, qsizetype size);

// Characters outside the code page: the Romanian comma-below letters become their
// cedilla forms (as Windows' best-fit mapping does), anything else becomes '?'.
QByteArray toCp1250(const QString& text);

// Encodes one character; returns '?' when it has no byte.
char toCp1250Char(QChar c);

}  // namespace tolvan::text
