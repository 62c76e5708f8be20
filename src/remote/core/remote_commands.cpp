/*
 * Builds the command lines the backup service takes and runs one command through a RemoteExchange,
 * turning its result into an ExchangeOutcome. RunRemoteCommand drives the exchange in the order it
 * needs: a new command, then lines and attachments, building the file, the exchange itself and the
 * reply read. The other helpers shape typed text and ids for one command line.
 */
#include "remote/core/remote_commands.h"

#include "remote/core/remote_exchange.h"
#include "startup/core/helpers.h"

namespace tolvan {

ExchangeOutcome RunRemoteCommand(RemoteExchange& exchange, const QStringList& lines,
                                 const QStringList& attachments) {
    ExchangeOutcome outcome;
    exchange.NewCommand();
    for (const QString& line : lines)
        exchange.addLine(line);
    for (const QString& a : attachments)
        exchange.addAttachment(a);
    // RunExchange is never tried when the file cannot be built; either failure leaves received
    // false, with the exchange's text.
    if (!exchange.BuildCommandFile() || !exchange.RunExchange()) {
        outcome.errorText = exchange.ErrorText();
        return outcome;
    }
    outcome.received = true;
    outcome.reply = exchange.ReadReply();
    // A reply that carries an error still counts as received, but ok() is false.
    outcome.errorText = outcome.reply.error;
    return outcome;
}

QStringList InfoCommand() {
    return {QStringLiteral("/INFO")};
}

QStringList CheckCodeCommand(qint64 code) {
    // 1234 becomes "001234"; a code with more than six digits is not cut.
    return {QStringLiteral("/CHECKCOD %1").arg(code, 6, 10, QLatin1Char('0')),
            QStringLiteral("/INFO")};
}

QStringList SendPasswordCommand() {
    return {QStringLiteral("/EMAIL_PASS")};
}

QStringList SetPasswordCommand(const QString& newPassword) {
    return {QStringLiteral("/SET_PASS ") + newPassword};
}

QStringList PutFileCommand(const QString& observation) {
    return {QStringLiteral("/PUT_FILE ") + observation};
}

QStringList ListCommand() {
    return {QStringLiteral("/GET_STOC")};
}

QStringList DeleteCommand(const QString& id) {
    return {QStringLiteral("/DEL ") + id};
}

QStringList GetFileCommand(const QString& id) {
    return {QStringLiteral("/GET_FILE ") + id};
}

QString BackupObservation(const QString& typed) {
    QString text = CleanText(typed);
    // A line break would end the command line early.
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    text = CleanText(text);
    if (text.isEmpty())
        text = QStringLiteral("***");
    return text.left(120);
}

bool IsStoredBackupId(const QString& id) {
    // At most 20 ASCII digits: "0042" passes, while "", "42a" and non-ASCII digits fail.
    if (id.isEmpty() || id.size() > 20)
        return false;
    for (const QChar c : id) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

}  // namespace tolvan
