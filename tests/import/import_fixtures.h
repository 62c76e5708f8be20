#pragma once
// Workbooks made by the import tests: zips written part by part with libzip (for files no
// spreadsheet program would write), and conversions by LibreOffice and Gnumeric.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tolvan::test {

// A zip at `path` holding the parts (name, content), deflated. False when libzip fails.
bool writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& parts);

// The parts of a minimal .xlsx with one sheet whose XML is `sheetXml` (a whole worksheet).
QList<QPair<QString, QByteArray>> minimalXlsx(const QByteArray& sheetXml);

}  // namespace tolvan::test
