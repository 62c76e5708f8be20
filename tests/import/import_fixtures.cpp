/*
 * Builds zip archives for the import tests. writeZip writes named byte parts into a fresh archive
 * with libzip. minimalXlsx supplies the content-types, workbook and relationship parts of a
 * one-sheet workbook named Foaie around the caller's worksheet XML. Passing its result to writeZip
 * gives a small .xlsx file.
 */
#include "import/import_fixtures.h"

#include <QFile>

#include <zip.h>

namespace tolvan::test {

// Removes any old file first. Returns false if the archive cannot be opened, a part cannot be
// added, or closing fails.
bool writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& parts) {
    QFile::remove(path);
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return false;
    for (const auto& [name, content] : parts) {
        // libzip reads the buffers at zip_close; copies live until then.
        void* copy = malloc(size_t(content.size()));
        memcpy(copy, content.constData(), size_t(content.size()));
        // The final 1 hands the malloc'd copy to libzip, which frees it along with the source.
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(content.size()), 1);
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            // Discarding the archive writes nothing to path, so a failed call leaves no partial
            // file.
            zip_discard(z);
            return false;
        }
    }
    // zip_close is where the parts are read and the file written, so its result decides success.
    return zip_close(z) == 0;
}

QList<QPair<QString, QByteArray>> minimalXlsx(const QByteArray& sheetXml) {
    return {
        {QStringLiteral("[Content_Types].xml"),
         R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
        {QStringLiteral("xl/workbook.xml"),
         R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Foaie" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml},
    };
}

}  // namespace tolvan::test
