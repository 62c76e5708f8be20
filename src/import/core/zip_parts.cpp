/*
 * Gives the zip-based readers their archive parts. A part is handed out only after the sizes
 * declared for the whole archive pass the limits. ZipParts opens the archive and checks every
 * entry's declared size and ratio, then hands each part out as a sequential read-only PartDevice.
 * Each device adds what it unpacks to ZipParts' shared unpacked count, so the byte limit applies
 * to all parts together, and it records failures in ZipParts' error. open must come first, because
 * contains and part find nothing before it, and a device must not outlive the ZipParts that
 * created it.
 */
#include "import/core/zip_parts.h"

#include <QFile>

#include <zip.h>

#include <algorithm>

namespace tolvan::import_detail {
namespace {

const QString kBomb = QStringLiteral("Fisierul se dezarhiveaza la o marime nerezonabila "
                                     "(%1 octeti din %2): nu este citit.");

class PartDevice : public QIODevice {
public:
    PartDevice(ZipParts* parts, zip_file_t* file, qint64 declared)
        : m_parts(parts), m_file(file), m_declared(declared) {}
    ~PartDevice() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }

protected:
    // Once a read has failed, every later read returns -1, so the XML reader cannot resume past a
    // refused or damaged stretch.
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_failed)
            return -1;
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (n < 0) {
            m_parts->setError(QStringLiteral("Arhiva este deteriorata: ") +
                              QString::fromUtf8(zip_file_strerror(m_file)));
            m_failed = true;
            return -1;
        }
        m_read += n;
        m_parts->unpacked() += n;
        // libzip stops at the declared size; a part that claims less than it holds, or a
        // workbook whose parts together pass the limit, stops here.
        if (m_read > m_declared || m_parts->unpacked() > m_parts->limits().maxUnpacked) {
            m_parts->setError(kBomb.arg(m_parts->unpacked()).arg(m_parts->limits().maxUnpacked));
            m_failed = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ZipParts* m_parts;
    zip_file_t* m_file;
    qint64 m_declared;
    qint64 m_read = 0;
    bool m_failed = false;
};

}  // namespace

ZipParts::ZipParts(const QString& path, const SpreadsheetLimits& limits)
    : m_path(path), m_limits(limits) {}

ZipParts::~ZipParts() {
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipParts::open() {
    int code = 0;
    // ZIP_CHECKCONS makes libzip run its consistency checks, so a truncated archive is refused
    // here.
    m_zip = zip_open(QFile::encodeName(m_path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        m_error = QStringLiteral("Fisierul nu este o arhiva .xlsx/.ods intreaga (pare trunchiat "
                                 "sau deteriorat): ") +
                  QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return false;
    }
    // The sizes the archive declares, checked before anything is unpacked.
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    qint64 total = 0;
    // An entry whose stat fails is skipped here, and part reports it if it is asked for.
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0)
            continue;
        total += qint64(st.size);
        // Only entries larger than 16 MiB are judged by ratio. For example, 20 MiB unpacked from
        // 32 KiB is a ratio of 640, above the default 500, so it is refused. A compressed size of
        // 0 counts as 1.
        const bool ratioTooHigh = st.size > 16 * 1024 * 1024 &&
                                  st.size / std::max<zip_uint64_t>(st.comp_size, 1) >
                                      zip_uint64_t(m_limits.maxRatio);
        if (total > m_limits.maxUnpacked || ratioTooHigh) {
            m_error = kBomb.arg(total).arg(m_limits.maxUnpacked);
            return false;
        }
    }
    return true;
}

bool ZipParts::contains(const QString& name) const {
    return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
}

std::unique_ptr<QIODevice> ZipParts::part(const QString& name) {
    // Before open, m_zip is null, so every name is reported missing.
    const zip_int64_t index = m_zip ? zip_name_locate(m_zip, name.toUtf8().constData(), 0) : -1;
    if (index < 0) {
        m_error = QStringLiteral("Lipseste partea \"%1\" din registru.").arg(name);
        return nullptr;
    }
    zip_stat_t st;
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0) {
        m_error = QStringLiteral("Arhiva este deteriorata: ") + QString::fromUtf8(zip_strerror(m_zip));
        return nullptr;
    }
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        m_error = QStringLiteral("Arhiva este deteriorata: ") + QString::fromUtf8(zip_strerror(m_zip));
        return nullptr;
    }
    // The declared size from the stat is what PartDevice checks its reads against. The device is
    // opened before it is returned, so the caller can read from it at once.
    auto device = std::make_unique<PartDevice>(this, file, qint64(st.size));
    device->open(QIODevice::ReadOnly);
    return device;
}

QString ZipParts::error() const { return m_error; }

}  // namespace tolvan::import_detail
