/*
 * Holds the shared plumbing of tolvan-cli's command files: two registries that static Registration
 * objects fill at start-up, the stdout and stderr streams, an interaction that answers questions
 * from --yes, and helpers for CSV output, usage messages, parsing "verb [ID] NAME=VALUE" calls,
 * length checks and opening the data folder. A command file parses with parseCall, checks lengths
 * with textsFit before touching data, installs a CliInteraction, then opens tables with
 * openRegister. findSubcommand and usageError read the same registries, so a subject added in
 * another file shows up in both dispatch and usage text.
 */
#include "cli/command.h"

#include "datastore/core/tables.h"
#include "platform/text/typed_text.h"
#include "startup/core/appstate.h"
#include "startup/core/helpers.h"

#include <QDate>
#include <QLocale>

#include <cstdio>

namespace tolvan::cli {

std::vector<Command>& commands() {
    // A function-local static is built on first use, so static Registration objects in other files
    // can push into it whatever their initialisation order.
    static std::vector<Command> list;
    return list;
}

Registration::Registration(std::initializer_list<Command> list) {
    for (const Command& c : list)
        commands().push_back(c);
}

std::vector<Subcommand>& subcommands() {
    static std::vector<Subcommand> list;
    return list;
}

SubcommandRegistration::SubcommandRegistration(std::initializer_list<Subcommand> list) {
    for (const Subcommand& s : list)
        subcommands().push_back(s);
}

const Subcommand* findSubcommand(const QString& command, const QString& subject) {
    for (const Subcommand& s : subcommands())
        if (s.command == command && s.subject == subject)
            return &s;
    return nullptr;
}

QTextStream& out() {
    // One stream per process; output written through it goes out when the stream is flushed, which
    // callers do with Qt::endl or at exit.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// Installs this object as the current interaction until its destructor resets it to nullptr, so it
// must live for as long as the operation that may ask questions.
CliInteraction::CliInteraction(bool yes) : m_yes(yes) { setInteraction(this); }

CliInteraction::~CliInteraction() { setInteraction(nullptr); }

int CliInteraction::message(const QString& title, const QString& text, int buttons, int) {
    QString shown = text;
    // Carriage returns become spaces so a multi-line notice prints on one stderr line.
    shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
    err() << title << ": " << shown.trimmed();
    if (buttons & ButtonDa) {
        err() << (m_yes ? " -> Da" : " -> Nu") << Qt::endl;
        // Every Da/Nu question gets the same answer: Da only when --yes was given.
        return m_yes ? ResultYes : ResultNo;
    }
    err() << Qt::endl;
    return ResultOk;
}

QString csvField(const QVariant& v) {
    QString text;
    if (v.isNull())
        return text;
    switch (v.typeId()) {
    case QMetaType::QDate: text = v.toDate().toString(QStringLiteral("yyyy-MM-dd")); break;
    case QMetaType::LongLong: text = QString::number(v.toLongLong()); break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // A negative zero compares equal to 0 and is replaced by 0.0, so it prints as "0" and not
        // "-0"; the C locale keeps "." as the decimal sign with no grouping.
        text = QLocale::c().toString(d == 0 ? 0.0 : d, 'f', QLocale::FloatingPointShortest);
        break;
    }
    default: text = v.toString();
    }
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        // Inner quotes are doubled before wrapping, e.g. a"b,c becomes "a""b,c".
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

int usageError(const QString& command) {
    for (const Command& c : commands())
        if (c.name == command)
            err() << "usage: tolvan-cli " << c.usage << Qt::endl;
    for (const Subcommand& s : subcommands())
        if (s.command == command)
            err() << "       tolvan-cli " << s.usage << Qt::endl;
    return ExitUsage;
}

bool parseCall(const QStringList& args, bool needsId,
               const std::function<bool(const QString& name)>& accepts, const QString& command,
               Call& call) {
    // Works on a copy; args must hold at least the verb, which every caller has checked.
    QStringList rest = args;
    call.verb = rest.takeFirst();
    if (needsId) {
        bool ok = false;
        // A missing ID leaves ok false and a negative one such as "-5" fails the range test, so
        // both print the same message.
        call.id = rest.isEmpty() ? -1 : rest.takeFirst().toLongLong(&ok);
        if (!ok || call.id < 0) {
            err() << command << " " << call.verb << ": lipseste id-ul" << Qt::endl;
            return false;
        }
    }
    for (const QString& a : rest) {
        if (a == QLatin1String("--yes")) {
            call.yes = true;
            continue;
        }
        const int eq = int(a.indexOf(QLatin1Char('=')));
        // eq > 0 requires a name before "=": "=x" and a word with no "=" both give an empty name
        // and are rejected; " nume2 =Ion" yields NUME2.
        const QString name = eq > 0 ? a.left(eq).trimmed().toUpper() : QString();
        if (name.isEmpty() || !accepts || !accepts(name)) {
            err() << command << " " << call.verb << ": argument necunoscut " << a << Qt::endl;
            return false;
        }
        // The value keeps its spaces; a name given twice keeps its last value.
        call.fields.insert(name, a.mid(eq + 1));
    }
    return true;
}

bool textsFit(const Call& call, const QString& table, const QHash<QString, QString>& columns) {
    // A table with no known layout is not checked at all.
    const TableLayout* layout = tableLayout(table);
    if (!layout)
        return true;
    for (auto it = call.fields.begin(); it != call.fields.end(); ++it) {
        // A field with no entry in columns is looked up under its own name.
        const QString column = columns.value(it.key(), it.key());
        for (const dbase::Field& f : layout->fields) {
            if (f.type != 'C' || f.name.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            // Measured as the table would store it: one byte a letter in Windows-1250.
            const qsizetype length = CleanText(text::normalizeTyped(it.value())).size();
            // The first character column with this name decides; e.g. 45 letters against a width
            // of 40 is refused.
            if (length <= f.width)
                break;
            err() << "Problema ! " << it.key() << ": Text prea lung (" << length
                  << " caractere): coloana " << f.name << " tine cel mult " << f.width << "."
                  << Qt::endl;
            return false;
        }
    }
    return true;
}

std::unique_ptr<dbase::Database> openRegister(const QStringList& tables) {
    auto db = dbase::Database::open(appState().dataFolder);
    if (!db) {
        err() << db.error().text() << Qt::endl;
        return nullptr;
    }
    for (const QString& table : tables) {
        if (!(*db)->hasTable(table)) {
            err() << appState().dataFolder << ": lipseste tabela " << table << Qt::endl;
            return nullptr;
        }
    }
    // Moves the database out of the result so the caller owns the open session.
    return std::move(*db);
}

}  // namespace tolvan::cli
