// contract add|change|delete|duplicate|find, parcel add|change|delete: the register's
// operations with the editors' checks, questions and change-log rows. Fields are given as
// COLUMN=VALUE, values as a user types them (dates dd.MM.yyyy, numbers with "," or
// ".", text::readNumber).
// Questions are answered "&Da" with --yes and "&Nu" without it.

#include "cli/command.h"
#include "contracts/core/contract_operations.h"
#include "contracts/core/parcel_operations.h"
#include "contracts/core/register.h"
#include "platform/dbase/database.h"
#include "platform/text/dates.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace tolvan::cli {
namespace {

// The tables every contract and parcel operation needs; openRegister refuses to go on if any is
// absent.
const QStringList kRegisterTables = {QStringLiteral("Contract"), QStringLiteral("Parcele"),
                                     QStringLiteral("Plati2"), QStringLiteral("Log")};

// Columns are checked by the operation itself; the call only says whether it takes any.
std::function<bool(const QString&)> anyNameIf(bool takesFields) {
    if (!takesFields)
        return {};
    // An empty function makes parseCall reject every NAME=VALUE, so delete and duplicate take only
    // the ID and --yes.
    return [](const QString&) { return true; };
}

bool parseDate(const QString& column, const QString& text, QDate& date) {
    // An unreadable date becomes an invalid QDate, which both sets the return value and triggers
    // the message naming the column.
    date = text::readDate(text).value_or(QDate());
    if (!date.isValid())
        err() << column << ": data incorecta (zz.ll.aaaa): " << text << Qt::endl;
    return date.isValid();
}

// Prints the check's problem in one of three forms and always maps it to ExitRefused.
int refused(const CheckResult& check) {
    if (check.outcome == CheckResult::Refused)
        err() << "Problema ! " << check.field.toUpper() << ": " << check.message << Qt::endl;
    else if (check.outcome == CheckResult::Declined)
        err() << "Nu s-a memorat nimic." << Qt::endl;
    else
        err() << check.message << Qt::endl;
    return ExitRefused;
}

int finish(const OperationResult& r, bool printId) {
    switch (r.outcome) {
    case OperationResult::Done:
        // Only add and duplicate print the new row's id on stdout, so a script can capture it.
        if (printId)
            out() << r.id << "\n";
        return ExitOk;
    case OperationResult::Cancelled:
        err() << "Nu s-a facut nicio modificare." << Qt::endl;
        return ExitRefused;
    // Failed falls out of the switch to print the operation's own error text.
    case OperationResult::Failed:
        break;
    }
    err() << r.error << Qt::endl;
    return ExitRefused;
}

// --- contract ---------------------------------------------------------------------------

const QHash<QString, QString ContractForm::*>& contractTexts() {
    // Maps each upper-case COLUMN name a call may give to the ContractForm member it sets; text
    // values are stored as typed, and checking is left to ValidateContract.
    static const QHash<QString, QString ContractForm::*> m = {
        {"TIPCON", &ContractForm::tipCon},   {"NRCON", &ContractForm::nrCon},
        {"NRCPER", &ContractForm::nrcPer},   {"NRINREG", &ContractForm::nrInreg},
        {"NRIPER", &ContractForm::nriPer},   {"NUME1", &ContractForm::nume1},
        {"CNP1", &ContractForm::cnp1},       {"ADRESA1", &ContractForm::adresa1},
        {"LOC1", &ContractForm::loc1},       {"JUD1", &ContractForm::jud1},
        {"MAMA", &ContractForm::mama},       {"TATA", &ContractForm::tata},
        {"CISERIA", &ContractForm::ciSeria}, {"CINR", &ContractForm::ciNr},
        {"CIPOL", &ContractForm::ciPol},     {"ACTP", &ContractForm::actP},
        {"TELEFON", &ContractForm::telefon}, {"EMAIL", &ContractForm::email},
        {"NUME2", &ContractForm::nume2},     {"CNP2", &ContractForm::cnp2},
        {"ADRESA2", &ContractForm::adresa2}, {"LOC2", &ContractForm::loc2},
        {"JUD2", &ContractForm::jud2},       {"VALOARE", &ContractForm::valoare},
        {"TIPPLATA", &ContractForm::tipPlata}, {"OBS", &ContractForm::obs},
        {"NOTIFICARI", &ContractForm::notificari}};
    return m;
}

// Date columns are parsed here from the user's dd.MM.yyyy form before they reach the form.
const QHash<QString, QDate ContractForm::*>& contractDates() {
    static const QHash<QString, QDate ContractForm::*> m = {{"DATACON", &ContractForm::dataCon},
                                                           {"EXPIRA", &ContractForm::expira},
                                                           {"DATAINREG", &ContractForm::dataInreg}};
    return m;
}

bool applyContractFields(const Call& call, ContractForm& form) {
    for (auto it = call.fields.begin(); it != call.fields.end(); ++it) {
        if (auto t = contractTexts().find(it.key()); t != contractTexts().end()) {
            // Assigns through the member pointer, overwriting whatever the new or stored form
            // held.
            form.*(t.value()) = it.value();
        } else if (auto d = contractDates().find(it.key()); d != contractDates().end()) {
            if (!parseDate(it.key(), it.value(), form.*(d.value())))
                return false;
        } else {
            // A name in neither map stops the call; contract() then returns ExitUsage.
            err() << "contract: " << it.key() << " nu este un camp al contractului" << Qt::endl;
            return false;
        }
    }
    return true;
}

// Picking a known lessee fills the details the call did not give.
bool fillKnownLessee(dbase::Database& db, const Call& call, ContractForm& form) {
    // Looked up by the trimmed, upper-case name, e.g. "ion pop " is searched as "ION POP".
    auto lessee = FindLessee(db, form.nume2.trimmed().toUpper());
    if (!lessee) {
        err() << lessee.error().text() << Qt::endl;
        return false;
    }
    // No known lessee by that name leaves the form as the call wrote it.
    if (!*lessee)
        return true;
    const LesseeDetails& d = **lessee;
    // Fills a detail only when the call did not give that column, so CNP2=... on the command line
    // wins over the stored lessee's code.
    const auto fill = [&](const char* column, QString& field, const QString& value) {
        if (!call.fields.contains(QLatin1String(column)))
            field = value;
    };
    fill("CNP2", form.cnp2, d.cnp2);
    fill("ADRESA2", form.adresa2, d.adresa2);
    fill("LOC2", form.loc2, d.loc2);
    fill("JUD2", form.jud2, d.jud2);
    return true;
}

// contract find TEXT [--format csv|json]: the contracts the register's lessor box finds for
// TEXT, one per row, in the Romanian order of their lessors.
int findContracts(const QStringList& args) {
    QString format = QStringLiteral("csv");
    QStringList texts;
    // Starts after the verb; "--format" consumes the next word, and every other word counts as
    // search text.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--format") && i + 1 < args.size())
            format = args[++i];
        else
            texts << args[i];
    }
    // Exactly one non-blank text is allowed, so a search with spaces must be quoted as a single
    // argument.
    if (texts.size() != 1 || texts[0].trimmed().isEmpty() ||
        (format != QLatin1String("csv") && format != QLatin1String("json")))
        return usageError(QStringLiteral("contract"));
    auto db = openRegister({QStringLiteral("Contract")});
    if (!db)
        return ExitRefused;
    auto found = FindContracts(*db, texts[0]);
    if (!found) {
        err() << found.error().text() << Qt::endl;
        return ExitRefused;
    }
    const QStringList columns = {"IDCON", "NRCON", "NRCPER", "DATACON", "EXPIRA", "NUME1", "CNP1", "NUME2"};
    const auto values = [](const Contract& c) {
        // Invalid dates become null values, which csvField prints as an empty field and JSON as
        // null.
        const auto date = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
        return QVariantList{c.idcon, c.nrcon, c.nrcper, date(c.datacon), date(c.expira),
                            c.nume1, c.cnp1, c.nume2};
    };
    if (format == QLatin1String("json")) {
        QJsonArray rows;
        for (const Contract& c : *found) {
            const QVariantList v = values(c);
            QJsonObject row;
            for (qsizetype i = 0; i < columns.size(); ++i)
                row.insert(columns[i], v[i].typeId() == QMetaType::QDate
                                           ? QJsonValue(v[i].toDate().toString(Qt::ISODate))
                                           : QJsonValue::fromVariant(v[i]));
            rows.append(row);
        }
        out() << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Indented));
        return ExitOk;
    }
    // Header and rows end in CRLF, the usual CSV line ending.
    out() << columns.join(QLatin1Char(',')) << "\r\n";
    for (const Contract& c : *found) {
        QStringList fields;
        for (const QVariant& v : values(c))
            fields << csvField(v);
        out() << fields.join(QLatin1Char(',')) << "\r\n";
    }
    return ExitOk;
}

int contract(const QStringList& args) {
    if (args.isEmpty())
        return usageError(QStringLiteral("contract"));
    const QString verb = args.first();
    // find takes its own arguments and needs none of the register's other tables.
    if (verb == QLatin1String("find"))
        return findContracts(args);
    const bool isAdd = verb == QLatin1String("add");
    if (!isAdd && verb != QLatin1String("change") && verb != QLatin1String("delete") &&
        verb != QLatin1String("duplicate"))
        return usageError(QStringLiteral("contract"));
    Call call;
    const bool takesFields = isAdd || verb == QLatin1String("change");
    // Only add goes without an ID; fields are accepted for add and change only.
    if (!parseCall(args, !isAdd, anyNameIf(takesFields), QStringLiteral("contract"), call))
        return ExitUsage;
    // Lengths are checked before the data folder is opened, so an overlong text is refused without
    // reading anything.
    if (!textsFit(call, QStringLiteral("Contract")))
        return ExitRefused;
    // Installed before any operation runs, so each question they ask is answered from --yes for
    // the rest of this call.
    CliInteraction interaction(call.yes);
    auto db = openRegister(kRegisterTables);
    if (!db)
        return ExitRefused;
    // Read once so the new form and the validation use the same day.
    const QDate today = QDate::currentDate();

    if (verb == QLatin1String("delete"))
        return finish(DeleteContract(*db, call.id), false);
    if (verb == QLatin1String("duplicate"))
        return finish(DuplicateContract(*db, call.id), true);

    ContractForm form;
    if (isAdd) {
        // Only the editor proposes the previous contract's names, codes and dates: a script
        // that leaves a field out means it empty.
        auto f = NewContractForm(*db, today, false);
        if (!f) {
            err() << f.error().text() << Qt::endl;
            return ExitRefused;
        }
        form = *f;
    } else {
        // change starts from the stored contract, so columns the call leaves out keep their
        // values.
        auto stored = ReadContract(*db, call.id);
        if (!stored) {
            err() << stored.error().text() << Qt::endl;
            return ExitRefused;
        }
        form = ContractFormFrom(*stored);
    }
    if (!applyContractFields(call, form))
        return ExitUsage;
    // A lessee named here is looked up, as picking it from the list does.
    if (call.fields.contains(QStringLiteral("NUME2")) && !fillKnownLessee(*db, call, form))
        return ExitRefused;
    // -1 tells the validation the record is new; otherwise the contract's own id is passed with
    // the form.
    const ContractValidation v = ValidateContract(*db, isAdd ? -1 : call.id, form, today);
    if (!v.check.accepted())
        return refused(v.check);
    return isAdd ? finish(AddContract(*db, v.record), true)
                 : finish(ChangeContract(*db, call.id, v.record), false);
}

// --- parcel -----------------------------------------------------------------------------

const QHash<QString, QString ParcelForm::*>& parcelTexts() {
    // The parcel's COLUMN names; every one is text, and dates come from the parcel's contract.
    static const QHash<QString, QString ParcelForm::*> m = {
        {"ACT", &ParcelForm::act},         {"TARLADEN", &ParcelForm::tarlaDen},
        {"TARLANR", &ParcelForm::tarlaNr}, {"PARCNR", &ParcelForm::parcNr},
        {"PARCDET", &ParcelForm::parcDet}, {"SUPRAF", &ParcelForm::supraf},
        {"SUPU", &ParcelForm::supu},       {"BLOCF", &ParcelForm::blocF},
        {"CATEG", &ParcelForm::categ},     {"CULTURA", &ParcelForm::cultura},
        {"VECINN", &ParcelForm::vecinN},   {"VECINE", &ParcelForm::vecinE},
        {"VECINS", &ParcelForm::vecinS},   {"VECINV", &ParcelForm::vecinV},
        {"APARCNR", &ParcelForm::aparcNr}, {"ACULTNR", &ParcelForm::acultNr},
        {"NRCAD", &ParcelForm::nrCad},     {"NRCADOLD", &ParcelForm::nrCadOld},
        {"LOCALIT", &ParcelForm::localit}, {"SIRUTA", &ParcelForm::siruta}};
    return m;
}

bool applyParcelFields(const Call& call, ParcelForm& form) {
    for (auto it = call.fields.begin(); it != call.fields.end(); ++it) {
        auto t = parcelTexts().find(it.key());
        // A name outside this map stops the call; parcel() then returns ExitUsage.
        if (t == parcelTexts().end()) {
            err() << "parcel: " << it.key() << " nu este un camp al parcelei" << Qt::endl;
            return false;
        }
        form.*(t.value()) = it.value();
    }
    // Typing the area copies it into the usable area, which can be typed over afterwards.
    if (call.fields.contains(QStringLiteral("SUPRAF")) && !call.fields.contains(QStringLiteral("SUPU")))
        form.supu = form.supraf;
    return true;
}

// add takes IDCON, the contract to add to; change and delete take IDPARC, the parcel itself.
int parcel(const QStringList& args) {
    if (args.isEmpty())
        return usageError(QStringLiteral("parcel"));
    const QString verb = args.first();
    if (verb != QLatin1String("add") && verb != QLatin1String("change") &&
        verb != QLatin1String("delete"))
        return usageError(QStringLiteral("parcel"));
    Call call;
    if (!parseCall(args, true, anyNameIf(verb != QLatin1String("delete")), QStringLiteral("parcel"), call))
        return ExitUsage;
    if (!textsFit(call, QStringLiteral("Parcele")))
        return ExitRefused;
    CliInteraction interaction(call.yes);
    auto db = openRegister(kRegisterTables);
    if (!db)
        return ExitRefused;

    if (verb == QLatin1String("delete"))
        return finish(DeleteParcel(*db, call.id, ParcelOrigin::Register), false);

    const bool isAdd = verb == QLatin1String("add");
    // For change this is replaced by the stored parcel's contract, so it always names the contract
    // whose dates bound the parcel.
    qint64 idcon = call.id;
    ParcelForm form;
    if (isAdd) {
        auto f = NewParcelForm(*db);
        if (!f) {
            err() << f.error().text() << Qt::endl;
            return ExitRefused;
        }
        form = *f;
    } else {
        auto stored = ReadParcel(*db, call.id);
        if (!stored) {
            err() << stored.error().text() << Qt::endl;
            return ExitRefused;
        }
        idcon = stored->idcon;
        form = ParcelFormFrom(*stored);
    }
    // Read for both add and change: its start and expiry dates are passed to ValidateParcel.
    auto contract = ReadContract(*db, idcon);
    if (!contract) {
        err() << contract.error().text() << Qt::endl;
        return ExitRefused;
    }
    if (!applyParcelFields(call, form))
        return ExitUsage;
    const ParcelValidation v =
        ValidateParcel(*db, isAdd ? -1 : call.id, form, contract->datacon, contract->expira);
    if (!v.check.accepted())
        return refused(v.check);
    // A new parcel is attached to idcon; a changed one keeps its stored contract.
    return isAdd ? finish(AddParcel(*db, idcon, v.record), true)
                 : finish(ChangeParcel(*db, call.id, v.record, ParcelOrigin::Register), false);
}

// Built during static initialisation, which adds both commands to the shared list before main
// dispatches.
const Registration registration{
    {QStringLiteral("contract"),
     QStringLiteral("contract add [--yes] COLUMN=VALUE... | contract change ID [--yes] "
                    "COLUMN=VALUE... | contract delete ID [--yes] | contract duplicate ID [--yes] | "
                    "contract find TEXT [--format csv|json]"),
     contract},
    {QStringLiteral("parcel"),
     QStringLiteral("parcel add IDCON [--yes] COLUMN=VALUE... | parcel change IDPARC [--yes] "
                    "COLUMN=VALUE... | parcel delete IDPARC [--yes]"),
     parcel},
};

}  // namespace
}  // namespace tolvan::cli
