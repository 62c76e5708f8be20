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
    return QUrl::fromEncoded(bytes, QUrl::TolerantMode);
}

}  // namespace tolvan
