// remote, suggest: the remote backup service and the suggestions page.

#include "admin/core/backup.h"
#include "cli/command.h"
#include "platform/files/output_file.h"
#include "remote/core/remembered_account.h"
#include "remote/core/remote_commands.h"
#include "remote/core/remote_exchange.h"
#include "remote/core/stored_backups.h"
#include "remote/core/suggestions.h"
#include "startup/core/appstate.h"
#include "startup/core/counties.h"
#include "startup/core/files.h"
#include "startup/core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace tolvan::cli {

namespace {

// Usage for every remote action. The order of the two standard-input lines follows from the
// --password option being read before setpass reads its own.
const QString kUsage = QStringLiteral(
    "remote info|list|put ARCHIVE [OBS=TEXT]|get IDSTOC OUT|delete IDSTOC|confirm CODE|sendpass|"
    "setpass - [--email E] [--password P|-] (setpass -: the new password on standard input; "
    "with --password -, the password is the first line and the new one the second)");

// Reads one line from standard input on each call, so a second call gets the next line. If stdin
// cannot be opened the result is an empty string.
QString passwordFromStdin() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(in.readLine()).trimmed();
}

// Server messages are printed first, even when the reply then turns out to report a refused
// password.
void printReply(const ReplyContent& reply) {
    for (const QString& m : reply.serverMessages)
        out() << m << "\n";
}

// The exchange failed: its ErrorText on standard error, exit 1.
int failed(const ExchangeOutcome& outcome) {
    err() << outcome.errorText << Qt::endl;
    return ExitRefused;
}

// Takes out every --email/--password pair wherever it appears, with later ones overriding earlier.
// The first remaining word is the action, and its argument count must match exactly or the call
// falls through to the usage at the end. A remembered account fills only what was not given.
int remote(const QStringList& given) {
    QStringList args = given;
    QString email, password;
    bool passwordGiven = false;
    for (int i = 0; i < args.size();) {
        // A flag with no word after it is not taken out. It stays as an ordinary argument and so
        // usually ends in a usage error.
        if ((args[i] == QLatin1String("--email") || args[i] == QLatin1String("--password")) &&
            i + 1 < args.size()) {
            if (args[i] == QLatin1String("--email")) {
                email = args[i + 1];
            } else {
                password = args[i + 1] == QLatin1String("-") ? passwordFromStdin() : args[i + 1];
                passwordGiven = true;
            }
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (args.isEmpty())
        return usageError(QStringLiteral("remote"));
    // An explicit --password "" counts as given and is not replaced, so it fails the empty check
    // below.
    if (email.isEmpty() || !passwordGiven) {
        const RememberedAccount account = LoadRememberedAccount();
        if (email.isEmpty())
            email = account.email;
        if (!passwordGiven)
            password = account.password;
    }
    if (email.isEmpty() || password.isEmpty()) {
        err() << "Lipseste contul: --email E --password P, sau un cont memorat." << Qt::endl;
        return ExitUsage;
    }

    const QString action = args.takeFirst();
    RemoteExchange exchange;
    // The stored JUDET number is integer-divided by 10000 before the county list is indexed with
    // it.
    const qint64 judet = ReadSettingNumber(QStringLiteral("CONST"), QStringLiteral("JUDET")) / 10000;
    // The account password is sent upper-cased. setpass upper-cases the new password the same way.
    exchange.setAccount(email, password.toUpper(),
                        ReadSetting(QStringLiteral("CONST"), QStringLiteral("COMUNA")),
                        countyList().value(int(judet)));
    const QString temp = appState().tempFolder;

    if (action == QLatin1String("info") && args.isEmpty()) {
        const ExchangeOutcome o = RunRemoteCommand(exchange, InfoCommand());
        if (!o.ok())
            return failed(o);
        printReply(o.reply);
        if (o.reply.passwordRefused) {
            err() << "Parola este incorecta!" << Qt::endl;
            return ExitRefused;
        }
        // A reply that says nothing about the address is shown as confirmed.
        out() << "E-mail confirmat: " << (o.reply.addressConfirmed.value_or(true) ? "DA" : "NU")
              << "\n";
        out() << "Data crearii: " << o.reply.createdOn << "\n";
        return ExitOk;
    }
    if (action == QLatin1String("list") && args.isEmpty()) {
        const ExchangeOutcome o = RunRemoteCommand(exchange, ListCommand());
        if (!o.ok())
            return failed(o);
        printReply(o.reply);
        if (o.reply.passwordRefused) {
            err() << "Parola este incorecta!" << Qt::endl;
            return ExitRefused;
        }
        // The list arrives as Stoc.dbf in the temp folder. It is removed whether or not it could
        // be read.
        const QString stoc = temp + QStringLiteral("/Stoc.dbf");
        QList<StoredBackup> list;
        QString error;
        const bool read = ReadStoredBackups(stoc, &list, &error);
        QFile::remove(stoc);
        if (!read) {
            err() << error << Qt::endl;
            return ExitRefused;
        }
        // One line per backup: id, time stored, observation. The observation is written as is,
        // commas included.
        for (const StoredBackup& b : list)
            out() << b.id << "," << b.storedAt().toString(QStringLiteral("dd.MM.yyyy HH:mm")) << ","
                  << b.observation << "\n";
        return ExitOk;
    }
    // A second argument, if present, must be OBS=..., and its text follows the prefix.
    if (action == QLatin1String("put") && (args.size() == 1 || args.size() == 2)) {
        QString observation;
        if (args.size() == 2) {
            if (!args[1].startsWith(QLatin1String("OBS=")))
                return usageError(QStringLiteral("remote"));
            observation = args[1].mid(4);
        }
        if (!QFileInfo(args[0]).isFile()) {
            err() << "Nu exista arhiva " << args[0] << Qt::endl;
            return ExitRefused;
        }
        // Checked as a restore would check it: a copy on the server that cannot be restored
        // is worse than none, as the user would count on it.
        if (auto verified = backup::VerifyBackup(args[0]); !verified) {
            err() << "Salvarea nu a fost transmisa: arhiva nu poate fi restaurata ("
                  << verified.error().text()
                  << "). Faceti o salvare noua cu tolvan-cli backup save si transmiteti-o pe aceea."
                  << Qt::endl;
            return ExitRefused;
        }
        // Any earlier upload copy is removed first, because QFile::copy does not overwrite an
        // existing file.
        const QString upload = temp + u'/' + QString::fromLatin1(kUploadName);
        QFile::remove(upload);
        if (!QFile::copy(args[0], upload)) {
            err() << "Salvarea nu s-a facut! Nu pot copia arhiva in " << temp << Qt::endl;
            return ExitRefused;
        }
        const ExchangeOutcome o =
            RunRemoteCommand(exchange, PutFileCommand(BackupObservation(observation)), {upload});
        // The upload copy is removed whatever the exchange's outcome.
        QFile::remove(upload);
        if (!o.ok())
            return failed(o);
        printReply(o.reply);
        // The comma operator prints the message and then yields ExitRefused.
        return o.reply.passwordRefused ? (err() << "Parola este incorecta!" << Qt::endl, ExitRefused)
                                       : ExitOk;
    }
    if (action == QLatin1String("get") && args.size() == 2) {
        // The id is checked before any exchange, and it also names the file read from the temp
        // folder below.
        if (!IsStoredBackupId(args[0]))
            return usageError(QStringLiteral("remote"));
        const ExchangeOutcome o = RunRemoteCommand(exchange, GetFileCommand(args[0]));
        if (!o.ok())
            return failed(o);
        printReply(o.reply);
        if (o.reply.passwordRefused) {
            err() << "Parola este incorecta!" << Qt::endl;
            return ExitRefused;
        }
        // The server's answer is expected as a file named after the id in the temp folder.
        const QString fetched = temp + u'/' + args[0];
        if (!QFileInfo(fetched).isFile()) {
            err() << "Serverul nu a trimis salvarea " << args[0] << Qt::endl;
            return ExitRefused;
        }
        // Written beside OUT and renamed over it: a link at OUT is replaced, never written
        // through.
        QFile in(fetched);
        QString error;
        // writeWholeFile runs only if the fetched file opened. An empty `error` afterwards
        // therefore means the open itself failed.
        const bool written = in.open(QIODevice::ReadOnly) &&
                             files::writeWholeFile(args[1], in.readAll(), &error);
        in.close();
        // The fetched copy is removed in every case once it has been closed.
        QFile::remove(fetched);
        if (!written) {
            err() << (error.isEmpty() ? QStringLiteral("Nu pot citi salvarea primita ") + fetched : error)
                  << Qt::endl;
            return ExitRefused;
        }
        return ExitOk;
    }
    if (action == QLatin1String("delete") && args.size() == 1) {
        if (!IsStoredBackupId(args[0]))
            return usageError(QStringLiteral("remote"));
        const ExchangeOutcome o = RunRemoteCommand(exchange, DeleteCommand(args[0]));
        if (!o.ok())
            return failed(o);
        printReply(o.reply);
        return o.reply.passwordRefused ? (err() << "Parola este incorecta!" << Qt::endl, ExitRefused)
                                       : ExitOk;
    }
    if (action == QLatin1String("confirm") && args.size() == 1) {
        bool ok = false;
        const qint64 code = args[0].toLongLong(&ok);
        // The code must be non-negative with fewer than seven characters: "123456" passes,
        // "1234567" does not.
        if (!ok || code < 0 || args[0].size() >= 7) {
            err() << "Cod incorect!" << Qt::endl;
            return ExitUsage;
        }
        const ExchangeOutcome o = RunRemoteCommand(exchange, CheckCodeCommand(code));
        if (!o.ok())
            return failed(o);
        printReply(o.reply);
        if (o.reply.passwordRefused) {
            err() << "Parola este incorecta!" << Qt::endl;
            return ExitRefused;
        }
        // Only an explicit false means a wrong code. A reply without the field counts as success.
        if (o.reply.addressConfirmed == std::optional<bool>(false)) {
            err() << "Codul introdus este incorect!" << Qt::endl;
            return ExitRefused;
        }
        return ExitOk;
    }
    // sendpass and setpass share the exchange. setpass only replaces the command lines with its
    // own.
    if ((action == QLatin1String("sendpass") && args.isEmpty()) ||
        (action == QLatin1String("setpass") && args.size() == 1)) {
        QStringList lines = SendPasswordCommand();
        if (action == QLatin1String("setpass")) {
            // "-": read from standard input, so the new password is never in the process
            // list. A password written on the command line still works for old scripts.
            QString given = args[0];
            if (given == QLatin1String("-"))
                given = passwordFromStdin();
            else
                err() << "Atentie: parola noua scrisa in linia de comanda se vede in lista "
                         "proceselor; folositi setpass - si dati parola pe intrarea standard."
                      << Qt::endl;
            const QString fresh = given.trimmed().toUpper();
            // After trimming and upper-casing, the new password must have 1 to 40 characters.
            if (fresh.isEmpty() || fresh.size() > 40)
                return usageError(QStringLiteral("remote"));
            lines = SetPasswordCommand(fresh);
        }
        const ExchangeOutcome o = RunRemoteCommand(exchange, lines);
        if (!o.ok())
            return failed(o);
        printReply(o.reply);
        return o.reply.passwordRefused ? (err() << "Parola este incorecta!" << Qt::endl, ExitRefused)
                                       : ExitOk;
    }
    return usageError(QStringLiteral("remote"));
}

// Each word is split at its first '=', so the value keeps any further '='. A word without '='
// becomes a key with an empty value and, unless it is a known key, ends in usage. A repeated key
// keeps its last value.
int suggest(const QStringList& args) {
    Suggestion s;
    for (const QString& a : args) {
        const QString key = a.section(u'=', 0, 0);
        const QString value = a.section(u'=', 1);
        if (key == QLatin1String("NAME"))
            s.name = value;
        else if (key == QLatin1String("LOCALITY"))
            s.locality = value.toUpper();
        else if (key == QLatin1String("PHONE"))
            s.phone = value.toUpper();
        else if (key == QLatin1String("EMAIL"))
            s.email = value;
        else if (key == QLatin1String("TEXT"))
            s.text = QString(value).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        else
            return usageError(QStringLiteral("suggest"));
    }
    const SuggestionCheck check = CheckSuggestion(s);
    // A field other than None names the first invalid field. check.query is what the URL is built
    // from.
    if (check.field != SuggestionField::None) {
        err() << check.message << Qt::endl;
        return ExitRefused;
    }
    if (!SendSuggestion(SuggestionUrl(check.query))) {
        err() << "Mesajul nu poate fi transmis!" << Qt::endl;
        return ExitRefused;
    }
    out() << "Mesajul a fost transmis!\n";
    return ExitOk;
}

// Two commands registered from this file, each with its own usage text.
const Registration registration{
    {QStringLiteral("remote"), kUsage, remote},
    {QStringLiteral("suggest"),
     QStringLiteral("suggest NAME=... LOCALITY=... PHONE=... EMAIL=... TEXT=... (\\n in TEXT: new line)"),
     suggest},
};

}  // namespace

}  // namespace tolvan::cli
