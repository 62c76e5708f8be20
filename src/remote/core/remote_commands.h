#pragma once
// The commands of the remote backup service, each one exchange, shared by the remote backup
// window and tolvan-cli.

#include "remote/core/command_file.h"

#include <QString>
#include <QStringList>

namespace tolvan {

class RemoteExchange;

struct ExchangeOutcome {
    bool received = false;  // a reply arrived and was read
    QString errorText;      // why not: the exchange's ErrorText, or a damaged reply
    ReplyContent reply;
    bool ok() const { return received && reply.error.isEmpty(); }
};

// NewCommand, the lines and attachments, BuildCommandFile, RunExchange, ReadReply.
ExchangeOutcome RunRemoteCommand(RemoteExchange& exchange, const QStringList& lines,
                                 const QStringList& attachments = {});

QStringList InfoCommand();                          // "/INFO"
QStringList CheckCodeCommand(qint64 code);          // "/CHECKCOD 001234", "/INFO"
QStringList SendPasswordCommand();                  // "/EMAIL_PASS"
QStringList SetPasswordCommand(const QString& newPassword);
QStringList PutFileCommand(const QString& observation);
QStringList ListCommand();                          // "/GET_STOC"
QStringList DeleteCommand(const QString& id);       // "/DEL " + id
QStringList GetFileCommand(const QString& id);      // "/GET_FILE " + id

// The observation of a stored backup: cleaned, "***" when empty, at most 120 characters.
QString BackupObservation(const QString& typed);

// The name of the archive sent: the service stores what arrives as "Srv".
inline constexpr const char* kUploadName = "Srv";

// A stored backup's id as commands and file names carry it: digits only.
bool IsStoredBackupId(const QString& id);

}  // namespace tolvan
