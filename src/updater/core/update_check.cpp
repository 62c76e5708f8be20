/*
 * Describes the running program as a check request, passes that request to the updater as four
 * command-line arguments and reads it back, and performs one check. RunCheck builds the list
 * address from the request, downloads the list into the given folder, reads the file and deletes
 * it, then parses it against the request's version. The download's code stands unless it is
 * CheckNewer (0); in that case the parsed list decides the code.
 */
#include "updater/core/update_check.h"

#include "platform/text/cp1250.h"
#include "startup/core/appstate.h"
#include "startup/core/settings.h"

#include <QDir>
#include <QFile>

namespace tolvan::updater {

CheckRequest RequestOfThisProgram() {
    const QString kConst = QStringLiteral("CONST");
    CheckRequest request;
    request.product = QString::number(kProductNumber);
    // qRound64 keeps a product such as 10150.9999 from dropping to 10150, so version 1.0151
    // formats as "1.0151".
    request.version = FormatVersion(qRound64(kProgramVersion * 10000.0));
    request.county = ReadSetting(kConst, QStringLiteral("JUDET"));
    request.commune = ReadSetting(kConst, QStringLiteral("COMUNA"));
    // A blank or whitespace-only commune is replaced, so the fourth value is never empty.
    if (request.commune.trimmed().isEmpty())
        request.commune = QStringLiteral("nespecificata");
    return request;
}

QStringList ArgumentsOf(const CheckRequest& request) {
    return {request.product, request.version, request.county, request.commune};
}

bool RequestFromArguments(const QStringList& arguments, CheckRequest* request) {
    if (arguments.size() < 4)
        return false;
    *request = {arguments[0], arguments[1], arguments[2], arguments[3]};
    return true;
}

QUrl VersionListUrl(const QString& serviceUrl, const CheckRequest& request) {
    QString base = serviceUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    // A space becomes "%20", and a character outside ASCII becomes its Windows-1250 byte, escaped.
    auto value = [](const QString& v) { return text::toCp1250(v).toPercentEncoding(); };
    const QByteArray query = "pr=" + value(request.product) + "&nj=" + value(request.county) +
                             "&lc=" + value(request.commune) + "&ver=" + value(request.version);
    // The base is converted but not escaped; StrictMode makes an address that is not valid come
    // out as an invalid QUrl.
    return QUrl::fromEncoded(text::toCp1250(base) + kVersionListPath + '?' + query,
                             QUrl::StrictMode);
}

CheckOutcome RunCheck(BlockDownload& download, const QString& serviceUrl,
                      const CheckRequest& request, const QString& folder) {
    CheckOutcome outcome;
    const QString listFile = QDir(folder).filePath(QString::fromLatin1(kVersionListFile));
    // CheckNewer from the download means the list file was written.
    outcome.code = download.download(VersionListUrl(serviceUrl, request), listFile);
    if (outcome.code != CheckNewer)
        return outcome;
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // A list that was written but cannot be opened counts as a failed connection.
        outcome.code = CheckNoConnection;
        return outcome;
    }
    const QByteArray text = file.readAll();
    file.close();
    file.remove();
    // installerName is filled even when the list gives no newer version; it is empty when there is
    // no usable name.
    outcome.list = ParseVersionList(text, request.product, ParseVersion(request.version));
    outcome.code = outcome.list.result();
    outcome.installerName = LocalInstallerName(outcome.list.installerUrl);
    return outcome;
}

}  // namespace tolvan::updater
