// due compute|add, pay add|change|delete|remainder: the payments window's operations with
// the editors' proposals and checks and the change-log rows. Fields are given as
// NAME=VALUE, values as a user types them (dates dd.MM.yyyy, numbers with "," or
// ".", text::readNumber).
// Questions are answered "&Da" with --yes and "&Nu" without it.

#include "cli/command.h"
#include "contracts/core/register.h"
#include "payments/core/amount_due.h"
#include "payments/core/billing.h"
#include "payments/core/payment_documents.h"
#include "payments/core/payment_form.h"
#include "payments/core/payment_operations.h"
#include "platform/dbase/database.h"
#include "platform/text/dates.h"
#include "platform/text/numbers.h"
#include "startup/core/appstate.h"

#include <QDate>
#include <QHash>

#include <memory>

namespace tolvan::cli {
namespace {

// The names a call may give: exactly these (none when empty).
std::function<bool(const QString&)> namesIn(const QStringList& allowed) {
    // pay delete and pay remainder pass an empty list and get an empty function instead of a
    // checker.
    if (allowed.isEmpty())
        return {};
    // The list is captured by value, so the checker still works after a braced list such as
    // namesIn({"YEAR", ...}) has gone out of scope.
    return [allowed](const QString& name) { return allowed.contains(name); };
}

const QString kWrong = QStringLiteral("Valoare incorecta!");

int problem(const QString& field, const QString& message) {
    err() << "Problema ! " << field << ": " << message << Qt::endl;
    return ExitRefused;
}

int failed(const QString& message) {
    err() << message << Qt::endl;
    return ExitRefused;
}

// A Refused outcome names the field, translated from the editor's name to the command's, e.g.
// "PretU" to "PRICE"; a name not in the table is upper-cased. Any other outcome prints only the
// message.
int refused(const CheckResult& check, const QHash<QString, QString>& names) {
    if (check.outcome == CheckResult::Refused)
        return problem(names.value(check.field, check.field.toUpper()), check.message);
    return failed(check.message);
}

// Done prints the new id when printId is set. Cancelled, e.g. a declined question, reports that
// nothing changed. Failed falls through to print the error.
int finish(const OperationResult& r, bool printId) {
    switch (r.outcome) {
    case OperationResult::Done:
        if (printId)
            out() << r.id << "\n";
        return ExitOk;
    case OperationResult::Cancelled:
        err() << "Nu s-a facut nicio modificare." << Qt::endl;
        return ExitRefused;
    case OperationResult::Failed:
        break;
    }
    return failed(r.error);
}

// The year of the editors' list, or nullopt after the refusal is printed.
std::optional<qint64> yearField(const QString& text) {
    // The year must be a whole number and one of editorYears for today. The refusal is printed
    // here, so callers only return ExitRefused.
    bool ok = false;
    const qint64 year = text.trimmed().toLongLong(&ok);
    if (!ok || !editorYears(QDate::currentDate()).contains(year)) {
        problem(QStringLiteral("YEAR"), kWrong);
        return std::nullopt;
    }
    return year;
}

// readDate's nullopt becomes an invalid QDate, so unreadable and impossible dates are refused the
// same way.
std::optional<QDate> dateField(const QString& text) {
    const QDate d = text::readDate(text).value_or(QDate());
    if (!d.isValid()) {
        problem(QStringLiteral("DATE"), QStringLiteral("Data incorecta (zz.ll.aaaa)!"));
        return std::nullopt;
    }
    return d;
}

// --- due ------------------------------------------------------------------------------

// due compute GROSS [YEAR=Y]: the constants of that year (this year's by default).
int dueCompute(const QStringList& args) {
    // args[0] is "compute", args[1] the gross amount, and an optional args[2] must be YEAR=.
    if (args.size() != 2 && args.size() != 3)
        return usageError(QStringLiteral("due"));
    const auto gross = EntryNumber(args[1], 8);
    if (!gross)
        return problem(QStringLiteral("GROSS"), kWrong);
    qint64 year = QDate::currentDate().year();
    if (args.size() == 3) {
        const QString given = args[2];
        // The prefix is matched case-insensitively, so "year=2024" is accepted; any other third
        // word is a usage error.
        if (!given.startsWith(QLatin1String("YEAR="), Qt::CaseInsensitive))
            return usageError(QStringLiteral("due"));
        const auto y = ParseConstantYear(given.mid(5));
        if (!y)
            return problem(QStringLiteral("YEAR"), kWrong);
        year = *y;
    }
    // Base, tax and CASS are printed with two fixed decimals, and net in its shortest form with up
    // to two.
    const TaxResult t = ComputeTaxes(*gross, LoadTaxConstants(year));
    out() << "base=" << text::formatFixed(t.base, 2) << "\n"
          << "tax=" << text::formatFixed(t.tax, 2) << "\n"
          << "cass=" << text::formatFixed(t.cass, 2) << "\n"
          << "net=" << text::formatShortest(t.net, 2) << "\n";
    return ExitOk;
}

int dueAdd(const QStringList& arguments) {
    // --again answers the two doubts of a second amount (--yes does not: a script run twice
    // says --yes both times).
    QStringList args = arguments;
    // --again is taken out before parseCall so it is not read as a field; --yes does not imply it.
    const bool again = args.removeAll(QStringLiteral("--again")) > 0;
    Call call;
    // The true argument makes parseCall read an id, here the IDCON read by ReadContract.
    if (!parseCall(args, true, namesIn({"YEAR", "UNIT", "PRICE", "GROSS", "REPR", "DATE"}),
                   QStringLiteral("due"), call))
        return ExitUsage;
    // REPR is stored in the DOCJUS column of Plati2, so its length is checked against that column.
    if (!textsFit(call, QStringLiteral("Plati2"), {{"REPR", "DOCJUS"}}))
        return ExitRefused;
    CliInteraction interaction(call.yes);
    auto db = openRegister({QStringLiteral("Contract"), QStringLiteral("Plati2"), QStringLiteral("Log")});
    if (!db)
        return ExitRefused;
    auto contract = ReadContract(*db, call.id);
    if (!contract)
        return failed(contract.error().text());

    // The editor as it opens, then the user's changes in the order of its fields.
    AmountDueForm form = NewAmountDueForm(*contract, QDate::currentDate());
    const auto& f = call.fields;
    // The order matters: YEAR and UNIT may change the proposals, PRICE replaces the gross with the
    // proposed one, and a GROSS given as well overrides it, e.g. PRICE=2 GROSS=500 keeps 500.
    if (f.contains("YEAR")) {
        const auto year = yearField(f["YEAR"]);
        if (!year)
            return ExitRefused;
        ChooseDueYear(form, *contract, *year);
    }
    if (f.contains("UNIT")) {
        const auto unit = dueUnitFromText(f["UNIT"].trimmed().toUpper());
        if (!unit)
            return problem(QStringLiteral("UNIT"), kWrong);
        ChooseDueUnit(form, *contract, *unit);
    }
    if (f.contains("PRICE")) {
        form.price = f["PRICE"];
        form.gross = ProposedGross(form, *contract);
    }
    if (f.contains("GROSS"))
        form.gross = f["GROSS"];
    if (f.contains("REPR"))
        form.repr = f["REPR"];
    if (f.contains("DATE")) {
        const auto date = dateField(f["DATE"]);
        if (!date)
            return ExitRefused;
        form.date = *date;
    }

    // Validated with the constants of the form's year, which may be the one just set by YEAR.
    const auto v = ValidateAmountDue(form, *contract, LoadTaxConstants(form.year));
    if (!v.check.accepted())
        return refused(v.check, {{"Valoare", "GROSS"}, {"PretU", "PRICE"}, {"Unitate", "UNIT"}});
    // Doubts are looked up for the row's year. Any doubt is printed and refuses the whole add
    // unless --again was given.
    if (!again) {
        const auto doubts = AmountDueDoubts(*db, *contract, v.row.anaferent);
        if (!doubts)
            return failed(doubts.error().text());
        if (!doubts->isEmpty()) {
            for (const QString& doubt : *doubts)
                err() << doubt << Qt::endl;
            return failed(QStringLiteral("Nu s-a adaugat nimic; cu --again se adauga totusi."));
        }
    }
    // The price is remembered only after a successful add; failing to remember it is a warning
    // that does not change the exit code.
    const auto r = AddAmountDue(*db, v.row, v.netText);
    if (r.done()) {
        QString error;
        if (!RememberDuePrice(*v.form.unit, v.row.pretu, &error))
            err() << error << Qt::endl;
    }
    return finish(r, true);
}

// The preview of a run as CSV: per unit and in total, then every lease left out.
void printBillingPreview(const BillingPlan& plan) {
    // Eleven columns. Unit and total rows fill the first seven and leave IDCON to MOTIV empty,
    // while left-out leases leave the amount columns empty.
    out() << "TIP,UNITATE,NUMAR,BRUT,IMPOZIT,CASS,NET,IDCON,NRCON,ARENDATOR,MOTIV\n";
    for (const BillingTotals& t : plan.totals()) {
        // The totals entry whose unit is "TOTAL" is the grand total; every other entry is one
        // unit.
        const QString kind = t.unit == QLatin1String("TOTAL") ? QStringLiteral("TOTAL")
                                                               : QStringLiteral("UNITATE");
        out() << kind << "," << csvField(t.unit) << "," << t.count << "," << baniText(t.gross)
              << "," << baniText(t.tax) << "," << baniText(t.cass) << "," << baniText(t.net)
              << ",,,,\n";
    }
    for (const BillingLeftOut& l : plan.leftOut)
        out() << "EXCLUS," << csvField(l.contract.tipplata) << ",,,,,," << l.contract.idcon << ","
              << l.contract.nrcon << "," << csvField(l.contract.nume1) << ","
              << csvField(l.reason) << "\n";
}

// due run YEAR=Y [DATE=d] [PRICE.<unit>=P]... [--dry-run] [--yes]
int dueRun(const QStringList& arguments) {
    QStringList args = arguments;
    const bool dryRun = args.removeAll(QStringLiteral("--dry-run")) > 0;
    // The unit is the text after "PRICE." (mid(6)), e.g. PRICE.KG/HA gives KG/HA.
    static const QStringList priceNames = {"PRICE.KG/HA", "PRICE.EURO", "PRICE.USD",
                                           "PRICE.PROCENT"};
    Call call;
    if (!parseCall(args, false, namesIn(QStringList{"YEAR", "DATE"} + priceNames),
                   QStringLiteral("due"), call))
        return ExitUsage;
    if (!call.fields.contains("YEAR"))
        return usageError(QStringLiteral("due"));
    const auto year = ParseConstantYear(call.fields["YEAR"].trimmed());
    if (!year)
        return problem(QStringLiteral("YEAR"), kWrong);
    BillingRequest request;
    request.year = *year;
    request.date = QDate::currentDate();
    if (call.fields.contains("DATE")) {
        const auto date = dateField(call.fields["DATE"]);
        if (!date)
            return ExitRefused;
        request.date = *date;
    }
    // Each given price goes through BillingPriceText, and an empty result means it could not be
    // read. The four suffixes must be units dueUnitFromText knows, since its result is
    // dereferenced.
    for (const QString& name : priceNames) {
        if (!call.fields.contains(name))
            continue;
        const QString price = BillingPriceText(call.fields[name]);
        if (price.isEmpty())
            return problem(name, kWrong);
        request.prices.insert(*dueUnitFromText(name.mid(6)), price);
    }
    CliInteraction interaction(call.yes);
    auto db = openRegister({QStringLiteral("Contract"), QStringLiteral("Plati2"), QStringLiteral("Log")});
    if (!db)
        return ExitRefused;
    const auto plan = PlanBilling(*db, request);
    if (!plan)
        return failed(plan.error().text());
    // A dry run opens the register and builds the plan, but prints the preview and returns before
    // any question or write.
    if (dryRun) {
        printBillingPreview(*plan);
        return ExitOk;
    }
    // An empty plan skips the question and goes straight to RunBilling.
    if (!plan->lines.isEmpty() &&
        Mesaj(QStringLiteral("Sume de plata pe an"),
              QStringLiteral("Se adauga %1 sume De plata pentru anul %2. Continuati?")
                  .arg(plan->lines.size())
                  .arg(request.year),
              ButtonDa | ButtonNu, KindConfirmation) != ResultYes) {
        err() << "Nu s-a facut nicio modificare." << Qt::endl;
        return ExitRefused;
    }
    return finish(RunBilling(*db, *plan), true);
}

int due(const QStringList& args) {
    if (args.isEmpty())
        return usageError(QStringLiteral("due"));
    if (args.first() == QLatin1String("run"))
        return dueRun(args);
    if (args.first() == QLatin1String("compute"))
        return dueCompute(args);
    if (args.first() == QLatin1String("add"))
        return dueAdd(args);
    return usageError(QStringLiteral("due"));
}

// --- pay ------------------------------------------------------------------------------

const QStringList kPaymentFields = {"DOC", "NR", "YEAR", "DATE", "AMOUNT",
                                    "PRODUCT", "UNIT", "PRICE", "QTY"};
// Maps the payment editor's field names to the command's names in refusals.
const QHash<QString, QString> kPaymentNames = {{"Document", "DOC"}, {"NrP", "NR"},
                                               {"PretU", "PRICE"}, {"Cant", "QTY"},
                                               {"Plata", "AMOUNT"}};

// The user's changes to the payment editor, in the order of its fields, with its reactions
// (a document proposes its number, a product its unit and price, quantity and price the
// amount). False after the refusal is printed.
bool applyPaymentFields(const QHash<QString, QString>& f, PaymentForm& form) {
    // Fields are applied in the editor's order, so a later field overrides a proposal made by an
    // earlier one.
    if (f.contains("YEAR")) {
        const auto year = yearField(f["YEAR"]);
        if (!year)
            return false;
        form.year = *year;
    }
    if (f.contains("DATE")) {
        const auto date = dateField(f["DATE"]);
        if (!date)
            return false;
        form.date = *date;
    }
    if (f.contains("DOC")) {
        form.document = f["DOC"].trimmed().toUpper();
        if (!paymentDocuments().contains(form.document)) {
            problem(QStringLiteral("DOC"), QStringLiteral("Document justificativ necunoscut!"));
            return false;
        }
        // The proposal is kept in proposedNumber as well as number; an NR given below replaces
        // only number.
        form.number = form.proposedNumber = ProposedDocumentNumber(form.document);
    }
    if (f.contains("NR"))
        form.number = f["NR"];
    if (f.contains("PRODUCT")) {
        form.product = f["PRODUCT"];
        // Only a remembered product fills unit and price, and UNIT or PRICE given in the same call
        // override them.
        if (const auto known = FindRememberedProduct(form.product)) {
            form.unit = known->um;
            form.price = known->pretu;
        }
    }
    if (f.contains("UNIT"))
        form.unit = f["UNIT"];
    if (f.contains("PRICE"))
        form.price = f["PRICE"];
    if (f.contains("QTY"))
        form.quantity = f["QTY"];
    // For produce, the amount is recomputed whenever product, price or quantity was given. An
    // AMOUNT given in the same call is applied last and wins, e.g. QTY=100 PRICE=1.5 AMOUNT=200
    // keeps 200.
    if (form.isProduce() && (f.contains("PRICE") || f.contains("QTY") || f.contains("PRODUCT")))
        form.amount = produceValue(form.quantity, form.price);
    if (f.contains("AMOUNT"))
        form.amount = f["AMOUNT"];
    return true;
}

// Here call.id is the IDCON of the contract receiving the payment.
int payAdd(dbase::Database& db, const Call& call) {
    auto contract = ReadContract(db, call.id);
    if (!contract)
        return failed(contract.error().text());
    // A new payment needs a document; its absence is reported like an unknown document.
    if (!call.fields.contains("DOC"))
        return problem(QStringLiteral("DOC"), QStringLiteral("Document justificativ necunoscut!"));
    // The amount proposed is the remainder; it must be known unless an amount is given.
    QString remainder = QStringLiteral("0.00");
    // The remainder is read only when AMOUNT is missing, so a contract whose remainder cannot be
    // computed can still be paid with an explicit amount.
    if (!call.fields.contains("AMOUNT")) {
        const Remainder rest = ContractRemainder(db, call.id);
        if (!rest.ok())
            return failed(rest.error);
        remainder = rest.text();
    }
    PaymentForm form = NewPaymentForm(QDate::currentDate(), remainder);
    if (!applyPaymentFields(call.fields, form))
        return ExitRefused;
    auto v = ValidatePayment(form, *contract);
    if (!v.check.accepted())
        return refused(v.check, kPaymentNames);
    QString warning;
    // The warning is printed whether or not the add succeeded.
    const auto r = AddNewPayment(db, v, &warning);
    if (!warning.isEmpty())
        err() << warning << Qt::endl;
    return finish(r, true);
}

int payChange(dbase::Database& db, const Call& call) {
    // Here call.id is the IDPLATA of the stored line.
    auto stored = ReadPayment(db, call.id);
    if (!stored)
        return failed(stored.error().text());
    // An amount-due line cannot be changed this way; the message says to delete it and add it
    // again.
    if (!stored->isPayment())
        return failed(QStringLiteral("Linia cu id %1 este o suma de plata; ea nu se modifica, se "
                                     "sterge si se adauga din nou.")
                          .arg(call.id));
    auto contract = ReadContract(db, stored->idcon);
    if (!contract)
        return failed(contract.error().text());
    // The form starts from the stored line, so only the given fields change.
    PaymentForm form = PaymentFormFrom(*stored);
    if (!applyPaymentFields(call.fields, form))
        return ExitRefused;
    const auto v = ValidatePayment(form, *contract);
    if (!v.check.accepted())
        return refused(v.check, kPaymentNames);
    // As with dueAdd, a failure to remember the payment after a successful change is only a
    // warning, and no id is printed.
    const auto r = ChangePayment(db, call.id, v.row, v.amountText);
    if (r.done()) {
        QString error;
        if (!RememberPayment(v.form, false, &error))
            err() << error << Qt::endl;
    }
    return finish(r, false);
}

int pay(const QStringList& args) {
    if (args.isEmpty())
        return usageError(QStringLiteral("pay"));
    const QString verb = args.first();
    // add and change take NAME=VALUE fields; delete and remainder take none, so any field given to
    // them fails in parseCall.
    const bool takesFields = verb == QLatin1String("add") || verb == QLatin1String("change");
    if (!takesFields && verb != QLatin1String("delete") && verb != QLatin1String("remainder"))
        return usageError(QStringLiteral("pay"));
    Call call;
    // All four verbs are parsed with an id: IDCON for add and remainder, IDPLATA for change and
    // delete.
    if (!parseCall(args, true, namesIn(takesFields ? kPaymentFields : QStringList()), QStringLiteral("pay"),
                   call))
        return ExitUsage;
    if (!textsFit(call, QStringLiteral("Plati2"),
                  {{"NR", "NRP"}, {"PRODUCT", "PRODUS"}, {"UNIT", "UM"}}))
        return ExitRefused;
    // Set up before any operation, so questions from any verb, delete included, follow --yes.
    CliInteraction interaction(call.yes);
    auto db = openRegister({QStringLiteral("Contract"), QStringLiteral("Plati2"), QStringLiteral("Log")});
    if (!db)
        return ExitRefused;
    if (verb == QLatin1String("add"))
        return payAdd(*db, call);
    if (verb == QLatin1String("change"))
        return payChange(*db, call);
    if (verb == QLatin1String("delete"))
        return finish(DeletePayment(*db, call.id), false);

    // The contract is read first, so an unknown IDCON is reported as such before the remainder is
    // computed.
    auto contract = ReadContract(*db, call.id);
    if (!contract)
        return failed(contract.error().text());
    const Remainder rest = ContractRemainder(*db, call.id);
    if (!rest.ok())
        return failed(rest.error);
    out() << rest.text() << "\n";
    return ExitOk;
}

// --- print payment | situation ---------------------------------------------------------

int report(const DocumentResult& r) {
    // Prints the path of the written document, or refuses with the error.
    if (!r.ok())
        return failed(r.error);
    out() << r.path << "\n";
    return ExitOk;
}

// "IDPLATA" or "IDCON [--out FILE]"; false after printing the usage.
bool parsePrint(const QString& subject, const QStringList& args, bool takesOut, qint64& id,
                QString& outFile) {
    QStringList a = args;
    // --out is consumed only when takesOut. For print payment it stays in the list, makes the
    // count wrong and ends in the missing-id message.
    if (const int at = int(a.indexOf(QStringLiteral("--out"))); takesOut && at >= 0) {
        if (at + 1 >= a.size()) {
            usageError(QStringLiteral("print"));
            return false;
        }
        outFile = a.at(at + 1);
        a.remove(at, 2);
    }
    bool ok = false;
    // Exactly one word must remain, and it must read as a whole number of zero or more.
    id = a.size() == 1 ? a[0].toLongLong(&ok) : -1;
    if (!ok || id < 0) {
        err() << "print " << subject << ": lipseste id-ul" << Qt::endl;
        return false;
    }
    return true;
}

int printPayment(const QStringList& args) {
    qint64 id = 0;
    QString outFile;
    if (!parsePrint(QStringLiteral("payment"), args, false, id, outFile))
        return ExitUsage;
    auto db = openRegister({QStringLiteral("Contract"), QStringLiteral("Plati2"), QStringLiteral("Log")});
    if (!db)
        return ExitRefused;
    return report(PaymentDocument(*db, id, false));
}

int printSituation(const QStringList& args) {
    qint64 id = 0;
    QString outFile;
    if (!parsePrint(QStringLiteral("situation"), args, true, id, outFile))
        return ExitUsage;
    auto db = openRegister({QStringLiteral("Contract"), QStringLiteral("Plati2"), QStringLiteral("Log")});
    if (!db)
        return ExitRefused;
    // The situation is made as of today; with no --out an empty file name is passed.
    return report(PaymentSituationReport(*db, id, QDate::currentDate(), outFile, false));
}

// Both are registered under "print", and help lists them beneath that command.
const SubcommandRegistration printSubjects{
    {QStringLiteral("print"), QStringLiteral("payment"), QStringLiteral("print payment IDPLATA"),
     printPayment},
    {QStringLiteral("print"), QStringLiteral("situation"),
     QStringLiteral("print situation IDCON [--out FILE]"), printSituation},
};

const Registration registration{
    {QStringLiteral("due"),
     QStringLiteral("due compute GROSS [YEAR=Y] | due add IDCON [--yes] [--again] [YEAR=Y] "
                    "[UNIT=LEI|KG/HA|PROCENT|EURO|USD|PRET FIX] [PRICE=P] [GROSS=G] [REPR=TEXT] "
                    "[DATE=dd.mm.yyyy] | due run YEAR=Y [DATE=dd.mm.yyyy] [PRICE.KG/HA=P] "
                    "[PRICE.EURO=P] [PRICE.USD=P] [PRICE.PROCENT=P] [--dry-run] [--yes]"),
     due},
    {QStringLiteral("pay"),
     QStringLiteral("pay add IDCON [--yes] DOC=DISPOZITIE DE PLATA|ORDIN DE PLATA|PLATA IN "
                    "PRODUSE [NR=N] [YEAR=Y] [DATE=dd.mm.yyyy] [AMOUNT=A] [PRODUCT=P UNIT=U "
                    "PRICE=P QTY=Q] | pay change IDPLATA [--yes] FIELD=VALUE... | pay delete "
                    "IDPLATA [--yes] | pay remainder IDCON"),
     pay},
};

}  // namespace
}  // namespace tolvan::cli
