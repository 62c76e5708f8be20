#pragma once
// The parts of a zipped workbook (.xlsx, .ods) through libzip, read as a stream and
// counted: a part that would unpack past the limits (a zip bomb) is refused before it fills
// memory or the disk, a damaged or truncated archive is refused by libzip's checks.

#include "import/core/spreadsheet.h"

#include <QIODevice>
#include <QString>

#include <memory>

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace tolvan::import_detail {

class ZipParts {
public:
    ZipParts(const QString& path, const SpreadsheetLimits& limits);
    ~ZipParts();
    ZipParts(const ZipParts&) = delete;
    ZipParts& operator=(const ZipParts&) = delete;

    // False (with error()) when the file is not a zip archive libzip accepts whole.
    bool open();
    bool contains(const QString& name) const;
    // A device over the unpacked part, or nullptr (with error()) when it is missing or
    // larger than the limits allow. Reading past the limits fails the device, and error()
    // says why.
    std::unique_ptr<QIODevice> part(const QString& name);
    QString error() const;
    // Set by a part device when it stopped at a limit or a damaged entry.
    void setError(const QString& e) { m_error = e; }
    qint64& unpacked() { return m_unpacked; }
    const SpreadsheetLimits& limits() const { return m_limits; }

private:
    QString m_path;
    SpreadsheetLimits m_limits;
    zip_t* m_zip = nullptr;
    qint64 m_unpacked = 0;
    QString m_error;
};

}  // namespace tolvan::import_detail
