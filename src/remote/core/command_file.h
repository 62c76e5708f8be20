#pragma once
// The command and reply files of the remote backup service (the same form both ways):
// Windows-1250 lines ended by CR LF, then "#ATTACH name : size" per attached file, "/END",
// then the attached files' bytes one after the other.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvan {

// Writes the command file: the lines, an "#ATTACH" line for each attachment that exists,
// "/END", then the attachments' bytes. The file is readable by its owner only (a command
// may carry a password). False with `error` set when it cannot be written (nothing is left).
bool WriteCommandFile(const QString& path, const QStringList& lines,
                      const QStringList& attachments, QString* error);

struct ReplyAttachment {
    QString name;
    qint64 size = 0;
};

// What a reply file says, as read by ReadReplyFile.
struct ReplyContent {
    bool passwordRefused = false;          // "/PASS NO"
    std::optional<bool> addressConfirmed;  // "/CODCONF": exactly "NO" is false
    QString createdOn;                     // "/DATAIN"
    QStringList serverMessages;            // "/MSG_DLG", in order
    QList<ReplyAttachment> attachments;
    QString error;                         // a damaged reply: nothing was extracted
};

// Reads the reply's keys (the last line is never examined; reading stops at "/END" and at
// "/PASS NO") and, when it has attachments, empties `tempFolder` of files and extracts them
// into it. A reply whose attachment sizes do not account exactly for the bytes after "/END",
// or whose attachment name is not a plain file name, is refused whole: `error` says so and
// `tempFolder` is untouched. The reply file is deleted in every case.
ReplyContent ReadReplyFile(const QString& path, const QString& tempFolder);

}  // namespace tolvan
