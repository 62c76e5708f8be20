/*
 * Carries out the program's part of an update. HandOverToInstaller looks for the installer bundle
 * in the install folder and uses the upgrade flag to tell a first sight from a return after the
 * installer ran. It deletes any bundle that BundleRefusal rejects, and starts the rest through
 * /bin/sh only after the flag is set. StartUpdater writes the updater's bytes with WriteExecutable
 * into UpdaterFolder and starts it detached, unless one already runs. Both take the start function
 * as a parameter; StartDetachedProcess is the default that really launches a process.
 */
#include "updater/core/program_side.h"

#include "platform/shell/single_instance.h"
#include "startup/core/appstate.h"
#include "startup/core/folders.h"
#include "startup/core/settings.h"
#include "updater/core/bundle_contents.h"
#include "updater/core/bundle_signature.h"
#include "updater/core/update_check.h"
#include "updater/core/version_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>

namespace tolvan::updater {

namespace {

void setReason(QString* reason, const QString& text) {
    if (reason)
        *reason = text;
}

// A bundle is always removed together with its signature file, so no .sig outlives its bundle.
void removeBundle(const QString& bundle) {
    QFile::remove(bundle);
    QFile::remove(SignatureFileOf(bundle));
}

}  // namespace

bool StartDetachedProcess(const QString& program, const QStringList& arguments,
                          const QString& folder) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    // Nothing of the program's own input or output is handed on.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The member startDetached uses the program, arguments, folder and null-device redirections
    // set above, and does not wait for the child.
    return process.startDetached();
}

HandOver HandOverToInstaller(const QString& installFolder, const QString& programFile,
                             const StartDetached& start, QString* reason) {
    const QString bundle =
        QDir(installFolder).filePath(QString::fromLatin1(kUpdateInstallerName));
    const QFileInfo info(bundle);
    if (!info.isFile())
        return HandOver::NoInstaller;
    {
        // The probe is scoped so its handle closes at once. A bundle this user cannot read is left
        // in place untouched.
        QFile probe(bundle);
        if (!probe.open(QIODevice::ReadOnly))
            return HandOver::NoInstaller;  // not ours to touch
    }
    const QString section = QString::fromLatin1(kUpgradeSection);
    const QString key = QString::fromLatin1(kUpgradeKey);

    // Flag "1" means the installer was started at the previous start. The flag is reset and the
    // bundle deleted, without checking or running it again.
    if (ReadSetting(section, key) == QLatin1String("1")) {
        WriteSetting(section, key, QStringLiteral("0"));
        removeBundle(bundle);
        return HandOver::Finished;
    }

    // Signed is not enough: never back to an older version (or the same), never a link among
    // the files the installer puts in place.
    if (const QString refusal = BundleRefusal(bundle, ParseVersion(programVersionText()));
        !refusal.isEmpty()) {
        removeBundle(bundle);
        setReason(reason, refusal);
        return HandOver::Refused;
    }
    QString error;
    // The flag first: an installer that ends the program before it could be written must not
    // run again at every start.
    if (!WriteSetting(section, key, QStringLiteral("1"), &error)) {
        removeBundle(bundle);
        setReason(reason, error);
        return HandOver::NotStarted;
    }
    // Through the shell, so a downloaded file needs no execute permission of its own.
    if (!start(QStringLiteral("/bin/sh"), {bundle, programFile}, installFolder)) {
        // The flag goes back to "0" so the next start does not take this failed run for a finished
        // one.
        WriteSetting(section, key, QStringLiteral("0"));
        removeBundle(bundle);
        setReason(reason, QStringLiteral("Programul de instalare nu a putut fi pornit."));
        return HandOver::NotStarted;
    }
    return HandOver::Started;
}

QString UpdaterInstanceKey() {
    // The key depends only on USER (or "Unknown" when unset), so every install folder of the same
    // user shares one updater.
    const QString user = qEnvironmentVariable("USER", QStringLiteral("Unknown"));
    return SingleInstance::keyFor(user, QStringLiteral("Actualizare"));
}

bool UpdaterRunning() { return SingleInstance::isRunning(UpdaterInstanceKey()); }

QString UpdaterFolder(const QString& installFolder) {
    if (!isPackageInstall(installFolder))
        return QFileInfo(installFolder).absoluteFilePath();
    const QString cache =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/tolvan");
    // A folder install gets its absolute path, so the updater's working folder does not depend on
    // the current one.
    QDir().mkpath(cache);
    return cache;
}

bool WriteExecutable(const QByteArray& bytes, const QString& target, QString* error) {
    const QFileInfo info(target);
    // The temporary name sits in the target's own folder, hidden by a leading dot, because
    // rename() works only within one file system. A target F/N gives F/.N-XXXXXX.
    QTemporaryFile temp(info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') +
                        info.fileName() + QStringLiteral("-XXXXXX"));
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush() ||
        !temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                             QFileDevice::ExeOther)) {
        setReason(error, QStringLiteral("Nu pot scrie %1.").arg(target));
        return false;
    }
    temp.close();
    // rename() replaces the old file in one step; a running copy keeps its own.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        setReason(error, QStringLiteral("Nu pot inlocui %1.").arg(target));
        return false;
    }
    // After the rename the temporary name no longer exists, so auto-removal is turned off. On the
    // failure paths above, auto-removal still deletes the half-written file.
    temp.setAutoRemove(false);
    return true;
}

UpdaterStart StartUpdater(const QString& installFolder, const QByteArray& updater,
                          const std::function<bool()>& running, const StartDetached& start) {
    // A null `running` skips the check.
    if (running && running())
        return UpdaterStart::AlreadyRunning;
    const QString folder = UpdaterFolder(installFolder);
    const QString file = QDir(folder).filePath(QString::fromLatin1(kUpdaterName));
    // Empty bytes count as not written, so an empty file is never started.
    if (updater.isEmpty() || !WriteExecutable(updater, file))
        return UpdaterStart::NotWritten;
    // The updater receives this program's request arguments, followed by the absolute install
    // folder.
    const QStringList arguments =
        ArgumentsOf(RequestOfThisProgram()) << QFileInfo(installFolder).absoluteFilePath();
    return start(file, arguments, folder) ? UpdaterStart::Started : UpdaterStart::NotStarted;
}

}  // namespace tolvan::updater
