/*
 * Builds the command files sent to the remote backup service and reads the replies it returns.
 * Writing puts the header text together in memory, then appends each attachment's bytes, and
 * deletes the file on any failure. Reading parses header keys line by line until "/END", checks
 * that the announced attachment sizes add up to exactly the bytes that follow, and only then
 * clears the temporary folder and copies each attachment out. The reply file is deleted once it
 * has been opened, and any error leaves the reply with an empty attachment list.
 */
#include "remote/core/command_file.h"

#include "platform/text/cp1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolvan {

namespace {

// Attachments are copied in 1 MiB blocks, so no whole file is held in memory.
constexpr qint64 kCopyBlock = 1024 * 1024;

// Returns false when the source cannot be opened, when a read returns nothing before the end, or
// when a block is only partly written.
bool appendFile(QFile& out, const QString& source) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(kCopyBlock);
        if (block.isEmpty() || out.write(block) != block.size())
            return false;
    }
    return true;
}

// Rejects empty names, "." and "..", path separators and NUL, so temp.filePath(name) is a single
// name inside the folder.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

QString damaged(const QString& path, const QString& why) {
    return QStringLiteral("Raspunsul serverului este deteriorat (%1): %2")
        .arg(QFileInfo(path).fileName(), why);
}

}  // namespace

// Paths that are not regular files are skipped both in the header and in the bytes, so each
// "#ATTACH" line matches appended data.
bool WriteCommandFile(const QString& path, const QStringList& lines,
                      const QStringList& attachments, QString* error) {
    QByteArray head;
    QStringList present;
    for (const QString& line : lines)
        head += text::toCp1250(line) + "\r\n";
    for (const QString& a : attachments) {
        const QFileInfo info(a);
        if (!info.isFile())
            continue;
        present << a;
        head += text::toCp1250(QStringLiteral("#ATTACH %1 : %2").arg(info.fileName()).arg(info.size())) +
                "\r\n";
    }
    head += "/END\r\n";

    QFile out(path);
    // Permissions are set before any data is written.
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
              out.write(head) == head.size();
    for (const QString& a : present) {
        if (!ok)
            break;
        ok = appendFile(out, a);
    }
    ok = ok && out.flush();
    // Read before close(), which could change the error string; on failure the partial file is
    // removed.
    const QString reason = out.errorString();
    out.close();
    if (!ok) {
        QFile::remove(path);
        if (error)
            *error = QStringLiteral("Nu pot scrie fisierul de comanda %1: %2").arg(path, reason);
    }
    return ok;
}

ReplyContent ReadReplyFile(const QString& path, const QString& tempFolder) {
    ReplyContent reply;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reply.error = damaged(path, file.errorString());
        return reply;
    }
    const qint64 fileSize = file.size();
    qint64 headerEnd = -1;
    // The last line is never examined: a reply cut short may end in half a key.
    while (!file.atEnd()) {
        // Lines longer than 64 KiB are read in pieces, and each piece is handled as its own line.
        QByteArray raw = file.readLine(64 * 1024);
        // A line that reaches the end of the file is dropped, so a "/END" with nothing after it
        // leaves headerEnd at -1.
        if (file.atEnd())
            break;
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const QString line = text::fromCp1250(raw);
        if (line.trimmed().toUpper() == QLatin1String("/END")) {
            // The position just after the "/END" line, where the attachment bytes begin.
            headerEnd = file.pos();
            break;
        }
        const qsizetype space = line.indexOf(u' ');
        // The key is the text up to the first space, upper-cased; a line with no space is a key
        // with an empty value.
        const QString key = (space < 0 ? line : line.left(space)).trimmed().toUpper();
        const QString value = space < 0 ? QString() : line.mid(space + 1).trimmed();
        if (key == QLatin1String("/PASS")) {
            // Any other "/PASS" value is ignored; "NO" stops reading, and with the attachment list
            // emptied nothing is extracted.
            if (value.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0) {
                reply.passwordRefused = true;
                reply.attachments.clear();
                break;
            }
        } else if (key == QLatin1String("/CODCONF")) {
            // Only the exact trimmed value "NO" gives false; when the key is absent the optional
            // stays empty.
            reply.addressConfirmed = value != QLatin1String("NO");
        } else if (key == QLatin1String("/DATAIN")) {
            reply.createdOn = value;
        } else if (key == QLatin1String("/MSG_DLG")) {
            reply.serverMessages << value;
        } else if (key == QLatin1String("#ATTACH")) {
            const qsizetype colon = value.indexOf(u':');
            ReplyAttachment a;
            a.name = (colon < 0 ? value : value.left(colon)).trimmed();
            bool ok = colon >= 0;
            a.size = ok ? value.mid(colon + 1).trimmed().toLongLong(&ok) : 0;
            // A missing colon, a size that is not a number or is negative, or a name that is not
            // plain refuses the whole reply.
            if (!ok || a.size < 0 || !isPlainName(a.name)) {
                reply.error = damaged(path, QStringLiteral("atasament \"%1\"").arg(value));
                break;
            }
            reply.attachments << a;
        }
    }

    qint64 total = 0;
    for (const ReplyAttachment& a : reply.attachments)
        total += a.size;
    if (reply.error.isEmpty() && total > 0) {
        // The header ending at 120 with attachments of 300 and 80 bytes requires a file of exactly
        // 500 bytes.
        if (headerEnd < 0 || headerEnd + total != fileSize) {
            reply.error = damaged(path, QStringLiteral("%1 octeti anuntati, %2 primiti")
                                            .arg(total)
                                            .arg(headerEnd < 0 ? 0 : fileSize - headerEnd));
        } else {
            QDir temp(tempFolder);
            temp.mkpath(QStringLiteral("."));
            // The folder is emptied of files only after the size check passes; subfolders are
            // kept.
            for (const QFileInfo& f : temp.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
                QFile::remove(f.absoluteFilePath());
            // Given the check above, this is headerEnd.
            file.seek(fileSize - total);
            for (const ReplyAttachment& a : reply.attachments) {
                QFile out(temp.filePath(a.name));
                bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
                for (qint64 left = a.size; ok && left > 0;) {
                    const QByteArray block = file.read(qMin(left, kCopyBlock));
                    ok = !block.isEmpty() && out.write(block) == block.size();
                    left -= block.size();
                }
                // The partly written file is removed and extraction stops at the first failure.
                if (!ok) {
                    reply.error = QStringLiteral("Nu pot scrie %1: %2")
                                      .arg(out.fileName(), out.errorString());
                    out.close();
                    out.remove();
                    break;
                }
            }
        }
    }
    // On any error the list is emptied, so callers never see attachments from a refused reply.
    if (!reply.error.isEmpty())
        reply.attachments.clear();
    file.close();
    // Every reply that could be opened is deleted here, whether it was valid or not.
    QFile::remove(path);
    return reply;
}

}  // namespace tolvan
