// update check|sign|verify: the version check against the maker's server, and signing and
// checking release bundles for the release process.

#include "cli/command.h"
#include "remote/core/remote_settings.h"
#include "updater/core/block_download.h"
#include "updater/core/bundle_signature.h"
#include "updater/core/update_check.h"
#include "updater/core/version_list.h"

#include <QTemporaryDir>

namespace tolvan::cli {

namespace {

using namespace tolvan::updater;

// Prints the result code and its text, then what the list says about newer versions.
int check() {
    QTemporaryDir folder;  // "info.txt" lives here for the time of the check
    // When no temporary folder can be made, the failure is printed in the same "code text" form a
    // real check prints, and no request is sent.
    if (!folder.isValid()) {
        out() << CheckWriteError << " " << ResultText(CheckWriteError) << "\n";
        return ExitRefused;
    }
    const CheckRequest request = RequestOfThisProgram();
    BlockDownload download;
    // The check gets its own downloader, the service address, this program's request and the
    // temporary folder, which is removed when `folder` goes out of scope.
    const CheckOutcome outcome = RunCheck(download, ServiceUrl(), request, folder.path());
    out() << outcome.code << " " << ResultText(outcome.code) << "\n";
    // This relies on the order of the codes: CheckNoConnection and every code after it count as
    // failures, so only the code line is printed. Lower codes go on to the version details.
    if (outcome.code >= CheckNoConnection)
        return ExitRefused;
    out() << "Versiunea dumneavoastra : " << FormatVersion(ParseVersion(request.version)) << "\n";
    // A newest version of 0 or below is not printed.
    if (outcome.list.newest > 0)
        out() << "Ultima versiune : " << FormatVersion(outcome.list.newest) << "\n";
    // The change list and the installer file are shown only when a newer version was found.
    if (outcome.code == CheckNewer) {
        out() << "Modificari aduse programului:\n";
        for (const QString& line : outcome.list.changes)
            out() << "  " << line << "\n";
        out() << "Fisier : " << outcome.list.installerUrl << " (" << outcome.list.sizeKb
              << " Kb)\n";
        // A missing installer name is reported, but the exit stays ExitOk because the check itself
        // succeeded.
        if (outcome.installerName.isEmpty())
            out() << "Adresa fisierului nu da un nume de fisier folosibil.\n";
    }
    return ExitOk;
}

// Either failure, an empty secret or a failed signing, prints the text left in `error`. The public
// key is derived from the same secret and printed in base64 under the UpdateKey label.
int sign(const QString& bundle, const QString& keyFile) {
    QString error;
    const QByteArray secret = ReadSecretKeyFile(keyFile, &error);
    if (secret.isEmpty() || !SignBundle(bundle, secret, &error)) {
        err() << error << Qt::endl;
        return ExitRefused;
    }
    out() << "Semnatura: " << SignatureFileOf(bundle) << "\n";
    out() << "Cheia publica (UpdateKey): " << PublicKeyOf(secret).toBase64() << "\n";
    return ExitOk;
}

// Verification uses the key from UpdatePublicKey, not a key file, so it checks a bundle against
// the key this program uses. An empty key stops before VerifyBundle runs.
int verify(const QString& bundle) {
    QString error;
    const QByteArray key = UpdatePublicKey(&error);
    if (key.isEmpty() || !VerifyBundle(bundle, key, &error)) {
        err() << error << Qt::endl;
        return ExitRefused;
    }
    out() << "Semnatura valida.\n";
    return ExitOk;
}

// The argument counts are exact: an extra word after any subcommand gives the usage error.
int update(const QStringList& a) {
    if (a.size() == 1 && a[0] == QLatin1String("check"))
        return check();
    if (a.size() == 3 && a[0] == QLatin1String("sign"))
        return sign(a[1], a[2]);
    if (a.size() == 2 && a[0] == QLatin1String("verify"))
        return verify(a[1]);
    return usageError(QStringLiteral("update"));
}

const Registration registration{
    {QStringLiteral("update"),
     QStringLiteral("update check | update sign BUNDLE KEYFILE | update verify BUNDLE"), update},
};

}  // namespace
}  // namespace tolvan::cli
