/*
 * Writes files carried in the program's Qt resources under :/embedded out to disk, and registers
 * the archive file type with the desktop. Resources are found by lowercased type and name through
 * embeddedResourcePath. ExtractResourceToFile copies one resource to a target, and
 * DeployEmbeddedFiles uses it for the icon and for each deployedTemplates entry that is missing.
 * RegisterArchiveFileType writes a MIME description, a .desktop entry and an icon under the user's
 * data folder, rewriting only files whose content differs, and runs the desktop database tools
 * only for what was rewritten.
 */
#include "startup/core/embedded_files.h"

#include "startup/core/appstate.h"
#include "startup/core/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace tolvan {
namespace {

const QString kRoot = QStringLiteral(":/embedded");

QString dataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or empty XDG_DATA_HOME falls back to ~/.local/share, the freedesktop default.
    return xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : xdg;
}

// Writes `content` unless the file already holds exactly it; true when it is in place.
bool writeIfDifferent(const QString& path, const QByteArray& content, bool* written) {
    QFile existing(path);
    // Identical content returns early without writing, so written stays false and the matching
    // update tool is not run.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    existing.close();
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return false;
    *written = true;
    return true;
}

void runIfPresent(const QString& tool, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    process.start(program, arguments);
    // Waits at most 10 seconds, and the tool's result does not reach the caller.
    process.waitForFinished(10000);
}

// A .desktop Exec line quotes the program path by the freedesktop rules.
QString desktopQuoted(const QString& path) {
    QString quoted = path;
    // Backslash is escaped first; escaping it later would double the backslashes added for the
    // other characters. Example: a"b becomes a\"b inside the surrounding quotes.
    for (const char* special : {"\\", "\"", "`", "$"})
        quoted.replace(QLatin1String(special), QLatin1String("\\") + QLatin1String(special));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

const QList<DeployedTemplate>& deployedTemplates() {
    // Pairs of resource type and target file name; one type may feed several files, as Expirate
    // feeds three.
    static const QList<DeployedTemplate> list = {
        {"Cen1", "Cen1.xls"},          {"TabNom", "TabNom.xls"},       {"Expirate", "Expirate.xls"},
        {"Expirate", "Expirate1.xls"}, {"Expirate", "Expirate2.xls"},  {"Filtrare", "Filtrare.xls"},
        {"Filtrare1", "Filtrare1.xls"}, {"Filtrare2", "Filtrare2.xls"}, {"Lista", "Lista.xls"},
        {"Contract", "ModCon3.rtf"},   {"Contract2", "ModCon4.rtf"},   {"DispPlata", "DispPlata.rtf"},
        {"COf", "COf.rtf"},            {"BordPLC", "BordPLC.xls"},     {"Aviz", "Aviz.xls"},
    };
    return list;
}

QString embeddedResourcePath(const QString& type, const QString& name) {
    // Example: type ICO and name POZA give :/embedded/ico/poza; an empty result means no such
    // resource.
    const QString path = kRoot + QLatin1Char('/') + type.toLower() + QLatin1Char('/') + name.toLower();
    return QFileInfo::exists(path) ? path : QString();
}

bool ExtractResourceToFile(const QString& type, const QString& name, const QString& target) {
    // The target is removed first; if it still exists afterwards, the extraction is refused rather
    // than written over.
    QFile::remove(target);
    QCoreApplication::processEvents();
    if (QFileInfo::exists(target))
        return false;
    const QString resource = embeddedResourcePath(type, name);
    if (resource.isEmpty())
        return false;
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    const QByteArray bytes = source.readAll();
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

void DeployEmbeddedFiles() {
    const AppState& state = appState();
    const QString icon = state.programFolder + QStringLiteral("/ico1.ico");
    // Extracted only when missing, so a file already on disk is never replaced; the result is not
    // checked.
    if (!QFileInfo::exists(icon))
        ExtractResourceToFile(QStringLiteral("ICO"), QStringLiteral("POZA"), icon);
    for (const DeployedTemplate& t : deployedTemplates()) {
        const QString file = caseBlindPath(state.dataFolder, QString::fromLatin1(t.fileName));
        // Each template comes from its type's Model resource and is written only when missing, so
        // files already in the data folder are kept.
        if (!QFileInfo::exists(file))
            ExtractResourceToFile(QString::fromLatin1(t.resourceType), QStringLiteral("Model"), file);
    }
}

bool RegisterArchiveFileType(const QString& extension, const QString& programFile) {
    // Example: .TLV gives ext TLV, MIME type application/x-tolvan-tlv and icon name
    // application-x-tolvan-tlv.
    const QString ext = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
    const QString mimeType = QStringLiteral("application/x-tolvan-") + ext.toLower();
    const QString iconName = QString(mimeType).replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString home = dataHome();

    const QByteArray mimeXml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"%1\">\n"
                       "    <comment>Salvare Tolvan</comment>\n"
                       "    <icon name=\"%2\"/>\n"
                       "    <glob pattern=\"*.%3\" case-sensitive=\"false\"/>\n"
                       "  </mime-type>\n"
                       "</mime-info>\n")
            .arg(mimeType, iconName, ext.toLower())
            .toUtf8();
    // %f is not a numbered placeholder, so arg leaves it for the launcher to replace with the
    // opened file.
    const QByteArray desktop = QStringLiteral("[Desktop Entry]\n"
                                              "Type=Application\n"
                                              "Name=Tolvan\n"
                                              "Comment=Evidenta contractelor de arenda\n"
                                              "Exec=%1 %f\n"
                                              "Icon=%2\n"
                                              "MimeType=%3;\n"
                                              "Terminal=false\n"
                                              "NoDisplay=false\n"
                                              "Categories=Office;\n")
                                   .arg(desktopQuoted(programFile), iconName, mimeType)
                                   .toUtf8();
    QByteArray iconBytes;
    QFile iconResource(embeddedResourcePath(QStringLiteral("PNG"), QStringLiteral("POZA")));
    // When the PNG resource is absent or cannot be read, iconBytes stays empty and no icon is
    // written.
    if (iconResource.open(QIODevice::ReadOnly))
        iconBytes = iconResource.readAll();

    bool mimeWritten = false;
    bool desktopWritten = false;
    bool iconWritten = false;
    bool ok = writeIfDifferent(home + QStringLiteral("/mime/packages/tolvan-") + ext.toLower() +
                                   QStringLiteral(".xml"),
                               mimeXml, &mimeWritten);
    // The write comes before && ok, so each file is attempted even after an earlier failure.
    ok = writeIfDifferent(home + QStringLiteral("/applications/tolvan.desktop"), desktop,
                          &desktopWritten) && ok;
    if (!iconBytes.isEmpty())
        ok = writeIfDifferent(home + QStringLiteral("/icons/hicolor/64x64/mimetypes/") + iconName +
                                  QStringLiteral(".png"),
                              iconBytes, &iconWritten) && ok;
    // The update tools run only for files that changed, so a start with everything already in
    // place spawns no process.
    if (mimeWritten)
        runIfPresent(QStringLiteral("update-mime-database"), {home + QStringLiteral("/mime")});
    if (desktopWritten)
        runIfPresent(QStringLiteral("update-desktop-database"), {home + QStringLiteral("/applications")});
    // True only when every attempted write succeeded; the tools' outcomes are not included.
    return ok;
}

}  // namespace tolvan
