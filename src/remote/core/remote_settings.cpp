#include "remote/core/remote_settings.h"

#include "platform/text/cp1250.h"
#include "startup/core/settings.h"

namespace tolvan {

QString ServiceUrl() {
    QString url = ReadMachineSetting(QStringLiteral("ServiceUrl")).trimmed();
    if (url.isEmpty())
        url = QString::fromLatin1(kDefaultServiceUrl);
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

quint16 BackupPort() {
    bool ok = false;
    const int port = ReadMachineSetting(QStringLiteral("BackupPort")).trimmed().toInt(&ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : kDefaultBackupPort;
}

QUrl ServiceAddress(const QString& path, const QString& query) {
    QByteArray bytes = text::toCp1250(ServiceUrl() + path);
    if (!query.isEmpty())
        bytes += '?' + text::toCp1250(query);
    // The pages read Windows-1250: each byte outside ASCII goes as it is, percent-encoded
    // ("ş" as %BA). Left raw, the URL would be read as UTF-8 and every such letter lost.
    QByteArray encoded;
    encoded.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = quint8(c);
        if (b >= 0x80 || b < 0x20 || b == 0x7F)
            encoded += '%' + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        else
            encoded += c;
    }
    return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

}  // namespace tolvan
