/*
 * Reads an installer bundle's payload without running any of it. It finds the PAYLOAD_OFFSET
 * number in the first 64 KiB, seeks there, and inflates the gzip'd tar behind it through Inflater,
 * which pulls 16 KiB of file at a time and caps the unpacked total. ReadBundleContents walks the
 * tar headers in order, refuses any entry that is not a plain file with a plain name, reads
 * VERSION and skips every other body. BundleRefusal checks the signature first, so the tar walk
 * only ever sees bundles that verified.
 */
#include "updater/core/bundle_contents.h"

#include "updater/core/bundle_signature.h"
#include "updater/core/version_list.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <zlib.h>

namespace tolvan::updater {
namespace {

// Tar headers and bodies come in 512-byte blocks, and each body is padded up to the next multiple.
constexpr qint64 kTarBlock = 512;
// Far beyond any release (a few MB unpacked): a payload that inflates past it is refused.
constexpr qint64 kMaxUnpacked = qint64(1) << 30;

// The gzip'd payload inflated in pieces, so a large bundle is never held whole.
class Inflater {
public:
    explicit Inflater(QFile& file) : m_file(file) {
        m_stream.zalloc = Z_NULL;
        m_stream.zfree = Z_NULL;
        m_stream.opaque = Z_NULL;
        // 16 + MAX_WBITS tells zlib to expect a gzip wrapper. When init fails, m_ok stays false
        // and every read with n > 0 returns false.
        m_ok = inflateInit2(&m_stream, 16 + MAX_WBITS) == Z_OK;
    }
    ~Inflater() { inflateEnd(&m_stream); }

    // Exactly n bytes into `out` (nullptr: skipped); false at the end of the data or a fault.
    bool read(char* out, qint64 n) {
        char scratch[4096];
        while (n > 0 && m_ok) {
            // Input is refilled only once zlib has used all of it. A file that ends before the
            // gzip stream does makes the read fail.
            if (m_stream.avail_in == 0 && !m_ended) {
                const qint64 got = m_file.read(m_input, sizeof m_input);
                if (got <= 0)
                    return false;
                m_stream.next_in = reinterpret_cast<Bytef*>(m_input);
                m_stream.avail_in = uInt(got);
            }
            if (m_ended)
                return false;
            // Skipped bytes are inflated into the 4 KiB scratch buffer in turns, and at most 1 MiB
            // is asked for per inflate call. A skip of 10000 bytes therefore takes at least three
            // passes: 4096, 4096, then 1808.
            const qint64 take = out ? n : std::min<qint64>(n, sizeof scratch);
            char* target = out ? out : scratch;
            m_stream.next_out = reinterpret_cast<Bytef*>(target);
            m_stream.avail_out = uInt(std::min<qint64>(take, 1 << 20));
            const uInt before = m_stream.avail_out;
            const int rc = inflate(&m_stream, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END)
                return false;
            const qint64 produced = before - m_stream.avail_out;
            m_total += produced;
            // The total counts skipped bytes too, so a small bundle that inflates past 1 GiB is
            // refused no matter how it is read.
            if (m_total > kMaxUnpacked)
                return false;
            n -= produced;
            if (out)
                out += produced;
            // Once the stream has ended, any further request fails. A tar that stops before its
            // closing zero block therefore reads as damaged.
            if (rc == Z_STREAM_END)
                m_ended = true;
        }
        return m_ok && n == 0;
    }

private:
    QFile& m_file;
    z_stream m_stream {};
    char m_input[16384];
    bool m_ok = false;
    bool m_ended = false;
    qint64 m_total = 0;
};

// Reads a tar number field. Spaces are skipped, the field ends at a NUL or at `width`, and any
// other non-octal character gives -1. For example, "00000001750" gives 1000.
qint64 octal(const char* p, int width) {
    qint64 v = 0;
    for (int i = 0; i < width && p[i]; ++i) {
        if (p[i] == ' ')
            continue;
        if (p[i] < '0' || p[i] > '7')
            return -1;
        v = v * 8 + (p[i] - '0');
    }
    return v;
}

QString field(const char* p, int width) { return QString::fromUtf8(p, int(qstrnlen(p, uint(width)))); }

}  // namespace

BundleContents ReadBundleContents(const QString& bundle, qint64 runningVersion) {
    BundleContents result;
    auto refuse = [&result](const QString& why) {
        result.problem = why;
        return result;
    };
    QFile file(bundle);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("pachetul nu poate fi citit"));
    const QByteArray head = file.peek(65536);
    const QByteArray marker = "\nPAYLOAD_OFFSET=";
    const qsizetype at = head.indexOf(marker);
    if (at < 0)
        return refuse(QStringLiteral("pachetul nu are continut"));
    bool ok = false;
    const qint64 offset = head.mid(at + marker.size(), 10).toLongLong(&ok);
    if (!ok || offset <= 0 || !file.seek(offset))
        return refuse(QStringLiteral("pachetul nu are continut"));

    Inflater payload(file);
    char header[kTarBlock];
    bool sawVersion = false;
    for (;;) {
        // An all-zero header block marks the end of the archive. A read that fails before that
        // block means the payload was cut short or damaged.
        if (!payload.read(header, kTarBlock))
            return refuse(QStringLiteral("continutul pachetului este deteriorat"));
        if (std::all_of(header, header + kTarBlock, [](char c) { return c == 0; }))
            break;
        QString name = field(header, 100);
        // With the ustar magic present, a non-empty prefix field is joined in front of the name.
        // Such a name always contains "/" and is refused by the plain-name check below.
        if (qstrncmp(header + 257, "ustar", 5) == 0 && header[345])
            name = field(header + 345, 155) + QLatin1Char('/') + name;
        const qint64 size = octal(header + 124, 12);
        const char type = header[156];
        if (name.startsWith(QLatin1String("./")))
            name = name.mid(2);
        if (size < 0)
            return refuse(QStringLiteral("continutul pachetului este deteriorat"));
        // Only type '0' or NUL, a regular file, passes. Links, folders and devices are refused
        // before their names are checked.
        if (type != '0' && type != '\0')
            return refuse(QStringLiteral("pachetul contine %1, care nu este un fisier obisnuit "
                                         "(legatura, dosar sau dispozitiv)")
                              .arg(name));
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") ||
            name == QLatin1String("."))
            return refuse(QStringLiteral("pachetul contine un nume care nu este un nume de fisier "
                                         "simplu: %1").arg(name));
        // Bodies are read or skipped whole, up to the block edge. A size of 1000 gives (1000 +
        // 511) / 512 * 512 = 1024.
        const qint64 padded = (size + kTarBlock - 1) / kTarBlock * kTarBlock;
        // A VERSION larger than 64 bytes is skipped like any other entry, so it counts as absent.
        // A second VERSION entry replaces the first.
        if (name == QLatin1String("VERSION") && size <= 64) {
            QByteArray text(qsizetype(padded), '\0');
            if (!payload.read(text.data(), padded))
                return refuse(QStringLiteral("continutul pachetului este deteriorat"));
            result.version = QString::fromLatin1(text.left(qsizetype(size))).trimmed();
            sawVersion = true;
        } else if (!payload.read(nullptr, padded)) {
            return refuse(QStringLiteral("continutul pachetului este deteriorat"));
        }
    }
    // ParseVersion must rate the text above zero, and then above the running version. The same
    // version is refused just like an older one.
    if (!sawVersion || ParseVersion(result.version) <= 0)
        return refuse(QStringLiteral("pachetul nu spune ce versiune aduce"));
    if (ParseVersion(result.version) <= runningVersion)
        return refuse(QStringLiteral("pachetul aduce versiunea %1, iar programul are deja versiunea "
                                     "%2; o versiune mai veche sau aceeasi nu se instaleaza")
                          .arg(result.version, FormatVersion(runningVersion)));
    return result;
}

QString BundleRefusal(const QString& bundle, qint64 runningVersion) {
    QString error;
    const QByteArray publicKey = UpdatePublicKey(&error);
    // Contents are read only after the signature verifies. A failure that left no reason gets the
    // generic message.
    if (publicKey.isEmpty() || !VerifyBundle(bundle, publicKey, &error))
        return error.isEmpty() ? QStringLiteral("semnatura nu este valabila") : error;
    return ReadBundleContents(bundle, runningVersion).problem;
}

}  // namespace tolvan::updater
