#pragma once
// The command table of tolvan-cli. Each subsystem adds its commands in its own file; a
// command gets its arguments (after its name) and prints one result per line.

#include "platform/dbase/database.h"
#include "startup/core/interaction.h"

#include <QHash>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>
#include <vector>

namespace tolvan::cli {

// Exit codes: 0 done (whatever the answer), 1 the operation was refused or failed,
// 2 the call itself is wrong (unknown command, missing argument).
enum ExitCode { ExitOk = 0, ExitRefused = 1, ExitUsage = 2 };

struct Command {
    QString name;     // first word, e.g. "words"
    QString usage;    // e.g. "words amount TEXT | words number TEXT FORM"
    std::function<int(const QStringList& args)> run;
    // False for commands that answer from their arguments alone: they run before the program
    // folders are made or the data folder is looked at.
    bool needsData = true;
};

std::vector<Command>& commands();

// Registers commands at start-up (one static object per command file).
struct Registration {
    explicit Registration(std::initializer_list<Command> list);
};

// A subject another command file adds to a command registered elsewhere ("print payment"
// beside "print contract"): the command hands it the arguments after the subject.
struct Subcommand {
    QString command;  // "print"
    QString subject;  // "payment"
    QString usage;    // "print payment IDPLATA"
    std::function<int(const QStringList& args)> run;
};

std::vector<Subcommand>& subcommands();

struct SubcommandRegistration {
    explicit SubcommandRegistration(std::initializer_list<Subcommand> list);
};

// The subject `subject` added to `command`, or nullptr.
const Subcommand* findSubcommand(const QString& command, const QString& subject);

QTextStream& out();
QTextStream& err();

// Questions and notices on stderr; every question gets the answer of --yes. Installs
// itself for its lifetime.
class CliInteraction : public SilentInteraction {
public:
    explicit CliInteraction(bool yes);
    ~CliInteraction() override;
    int message(const QString& title, const QString& text, int buttons, int kind) override;

private:
    bool m_yes;
};

// A value as one CSV field: dates yyyy-MM-dd, numbers with "." and no grouping, quoted when it
// holds a comma, a quote or a line break.
QString csvField(const QVariant& v);

// Prints the usage of `command` (and of the subjects added to it) to stderr and returns
// ExitUsage.
int usageError(const QString& command);

// "verb [ID] [--yes] NAME=VALUE ..." of the register's commands (contract, parcel, pay).
struct Call {
    QString verb;
    qint64 id = -1;
    bool yes = false;
    QHash<QString, QString> fields;  // upper-case name -> value
};
// `accepts` says which names may be given (none when empty). False after printing the problem.
bool parseCall(const QStringList& args, bool needsId,
               const std::function<bool(const QString& name)>& accepts, const QString& command,
               Call& call);

// True when every text given for a character column of `table` fits it, as the editors'
// fields do; otherwise prints "Problema ! NAME: ..." naming the column and its width and
// returns false (nothing is cut without a word). `columns` names the column of a field
// called otherwise (pay's NR is NRP).
bool textsFit(const Call& call, const QString& table, const QHash<QString, QString>& columns = {});

// The data folder's session with `tables` present; nullptr after printing why not.
std::unique_ptr<dbase::Database> openRegister(const QStringList& tables);

}  // namespace tolvan::cli
