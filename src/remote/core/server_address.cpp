/*
 * Fetches the backup server's address. FetchServerAddress downloads the address file from the
 * service into a free numbered file, reads at most 4096 bytes of it, deletes the file and passes
 * the bytes to ParseServerAddress. ParseServerAddress decides whether that text is a plausible
 * address. The two functions share only the body bytes, so the parse can run on any text without a
 * download.
 */
#include "remote/core/server_address.h"

#include "platform/net/http_get.h"
#include "platform/text/cp1250.h"
#include "remote/core/remote_settings.h"
#include "startup/core/files.h"

#include <QFile>
#include <QRegularExpression>

namespace tolvan {

QString ParseServerAddress(const QByteArray& body) {
    QString text = text::fromCp1250(body);
    // "\r\n" is replaced before single "\r", so a CRLF pair becomes one break and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString joined = lines.join(QStringLiteral("\r\n")).trimmed();
    // Each line is counted with its line break, the last one too.
    const qsizetype counted = joined.size() + 2 * joined.split(QStringLiteral("\r\n")).size();
    // Emptiness is tested first, because splitting an empty text still yields one item. "a.bc"
    // counts 4 + 2 = 6 and is refused.
    if (joined.isEmpty() || counted < 7 || counted > 20)
        return {};
    const QString first = joined.section(QStringLiteral("\r\n"), 0, 0).trimmed();
    // Letters, digits, dots, hyphens, colons and brackets only, so a bracketed IPv6 address or a
    // host with ":port" passes, while a line with blanks or "<" does not.
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9.:\\-\\[\\]]+$"));
    return host.match(first).hasMatch() ? first : QString();
}

QString FetchServerAddress(const std::function<bool()>& cancelled, bool* silent, int timeoutMs) {
    if (silent)
        *silent = false;
    const QString file = FreeNumberedFileName(QStringLiteral("Down"), QStringLiteral(".txt"));
    if (file.isEmpty())
        return {};
    const int result = net::DownloadToFile(ServiceAddress(QStringLiteral("/demo/BackUpS/adr.txt")),
                                           file, timeoutMs, cancelled);
    if (result != net::DownloadDone) {
        // Only a timeout sets `silent`; every other failure leaves it false.
        if (silent)
            *silent = result == net::DownloadTimedOut;
        QFile::remove(file);
        return {};
    }
    QFile f(file);
    QByteArray body;
    if (f.open(QIODevice::ReadOnly))
        body = f.read(4096);
    f.close();
    QFile::remove(file);
    return ParseServerAddress(body);
}

}  // namespace tolvan
