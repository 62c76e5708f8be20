/*
 * Marks a work folder by writing the archive's name into a mark file inside it, reads that mark
 * back, lists the marked subfolders of the temp folder, and deletes everything else there. Folders
 * relies on ArchiveOf, and DeleteTempFolder relies on Folders, so a folder counts as kept only
 * when its mark holds a non-empty name.
 */
#include "startup/core/kept_work.h"

#include "startup/core/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tolvan::kept_work {

namespace {

QString markOf(const QString& workFolder) {
    return workFolder + QLatin1Char('/') + QString::fromLatin1(kMarkName);
}

}  // namespace

bool Keep(const QString& workFolder, const QString& archive) {
    // QSaveFile writes to a temporary file and replaces the mark only on commit, so a failed write
    // leaves no half-written mark.
    QSaveFile mark(markOf(workFolder));
    if (!mark.open(QIODevice::WriteOnly))
        return false;
    mark.write(archive.toUtf8() + '\n');
    return mark.commit();
}

QString ArchiveOf(const QString& workFolder) {
    const QFileInfo folder(workFolder);
    if (!folder.isDir() || folder.isSymLink())
        return {};
    QFile mark(markOf(workFolder));
    // A linked folder or mark counts as unmarked, so neither is followed.
    if (QFileInfo(mark.fileName()).isSymLink() || !mark.open(QIODevice::ReadOnly))
        return {};
    QByteArray line = mark.readLine(4096);
    if (line.endsWith('\n'))
        line.chop(1);
    return QString::fromUtf8(line);
}

QStringList Folders(const QString& tempFolder) {
    QStringList kept;
    const QDir temp(tempFolder);
    for (const QString& name : temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (!ArchiveOf(temp.filePath(name)).isEmpty())
            kept << temp.filePath(name);
    return kept;
}

bool DeleteTempFolder(const QString& tempFolder) {
    const QStringList kept = Folders(tempFolder);
    // With nothing kept, the whole temp folder goes at once.
    if (kept.isEmpty())
        return DeleteFolder(tempFolder);
    QStringList keptNames;
    for (const QString& folder : kept)
        keptNames << QFileInfo(folder).fileName();
    const QDir temp(tempFolder);
    bool clean = true;
    for (const QFileInfo& entry : temp.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                     QDir::NoDotAndDotDot)) {
        // Kept folders are matched by name among the temp folder's direct entries only.
        if (keptNames.contains(entry.fileName()))
            continue;
        // DeleteFolder removes a link itself, never what it points to.
        const QString path = entry.absoluteFilePath();
        const bool gone = entry.isDir() ? DeleteFolder(path) : QFile::remove(path);
        clean = clean && gone;
    }
    return clean;
}

}  // namespace tolvan::kept_work
