// lessor show|pay: the lessor's desk. A lessor is named by a code (CNP1) that some contract
// holds, or by the id of one of his contracts.
//
//   lessor show 1800101000017 --format json
//   lessor pay 17 YEAR=2025 "DOC=DISPOZITIE DE PLATA" --out /tmp/semnat --yes

#include "cli/command.h"
#include "payments/core/lessor_desk.h"
#include "payments/core/payment_documents.h"
#include "payments/core/payment_operations.h"
#include "platform/text/dates.h"
#include "startup/core/interaction.h"
#include "startup/core/tax_constants.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tolvan::cli {
namespace {

// Prints the message and returns ExitRefused, so callers can end with return failed(...).
int failed(const QString& message) {
    err() << message << Qt::endl;
    return ExitRefused;
}

// Same refusal as failed, but the message is prefixed with the field it concerns, e.g. "Problema !
// YEAR: Valoare incorecta!".
int problem(const QString& field, const QString& message) {
    err() << "Problema ! " << field << ": " << message << Qt::endl;
    return ExitRefused;
}

// Kilograms are kept in hundredths, as money is kept in bani, so both are printed with the same
// formatting.
QString kgText(qint64 hundredths) { return baniText(hundredths); }

// Year is left out when zero, which is how the total rows are marked; the kg fields appear only
// when kg is set.
QJsonObject balanceJson(const Balance& b, bool kg) {
    QJsonObject o;
    if (b.year)
        o["year"] = b.year;
    o["due"] = baniText(b.due);
    o["paid"] = baniText(b.paid);
    o["left"] = baniText(b.left());
    if (kg) {
        o["dueKg"] = kgText(b.dueKg);
        o["paidKg"] = kgText(b.paidKg);
        o["leftKg"] = kgText(b.leftKg());
    }
    return o;
}

// True as soon as one contract is paid in produce; the lessor-wide years and total then carry kg
// fields for all contracts.
bool anyProduce(const LessorStatement& s) {
    for (const ContractBalance& c : s.contracts)
        if (c.produce)
            return true;
    return false;
}

// Each contract's balances carry kg fields according to that contract's own produce flag, while
// the lessor-wide ones follow anyProduce.
void printJson(const LessorStatement& s) {
    const bool kg = anyProduce(s);
    QJsonObject root;
    root["name"] = s.lessor.name;
    root["cnp"] = s.lessor.cnp;
    QJsonArray contracts;
    for (const ContractBalance& c : s.contracts) {
        QJsonObject o;
        o["idcon"] = c.contract.idcon;
        o["contract"] = contractReference(c.contract);
        o["unit"] = c.contract.tipplata;
        // A contract with an error still lists its years and total; the error is only added
        // alongside them.
        if (!c.error.isEmpty())
            o["error"] = c.error;
        QJsonArray years;
        for (const Balance& b : c.years)
            years.append(balanceJson(b, c.produce));
        o["years"] = years;
        o["total"] = balanceJson(c.total, c.produce);
        contracts.append(o);
    }
    root["contracts"] = contracts;
    QJsonArray years;
    for (const Balance& b : s.years)
        years.append(balanceJson(b, kg));
    root["years"] = years;
    root["total"] = balanceJson(s.total, kg);
    out() << QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// One line per contract and year, one per contract in total, then the lessor's years and
// total (IDCON blank).
void printCsv(const LessorStatement& s) {
    // The header always has the kg columns; lines for contracts not paid in produce leave them
    // empty.
    out() << "IDCON,CONTRACT,AN,DE_PLATA,PLATIT,REST,DE_PLATA_KG,PLATIT_KG,REST_KG\n";
    const auto line = [](const QString& idcon, const QString& contract, const QString& year,
                         const Balance& b, bool kg) {
        out() << idcon << "," << csvField(contract) << "," << year << "," << baniText(b.due)
              << "," << baniText(b.paid) << "," << baniText(b.left()) << ","
              << (kg ? kgText(b.dueKg) : QString()) << "," << (kg ? kgText(b.paidKg) : QString())
              << "," << (kg ? kgText(b.leftKg()) : QString()) << "\n";
    };
    for (const ContractBalance& c : s.contracts) {
        // A contract's error goes to stderr so the CSV on stdout stays readable; that contract's
        // lines are still printed.
        if (!c.error.isEmpty())
            err() << c.error << Qt::endl;
        const QString id = QString::number(c.contract.idcon);
        const QString ref = contractReference(c.contract);
        for (const Balance& b : c.years)
            line(id, ref, QString::number(b.year), b, c.produce);
        line(id, ref, QStringLiteral("TOTAL"), c.total, c.produce);
    }
    const bool kg = anyProduce(s);
    for (const Balance& b : s.years)
        line({}, s.lessor.name, QString::number(b.year), b, kg);
    line({}, s.lessor.name, QStringLiteral("TOTAL"), s.total, kg);
}

// arguments[0] is "show"; mid(1) drops it, so only the key and --format remain.
int lessorShow(const QStringList& arguments) {
    QStringList args = arguments.mid(1);
    QString format = QStringLiteral("csv");
    // --format and its value are removed; csv stays the default when it is absent.
    if (const int at = int(args.indexOf(QStringLiteral("--format"))); at >= 0) {
        if (at + 1 >= args.size())
            return usageError(QStringLiteral("lessor"));
        format = args.at(at + 1);
        args.remove(at, 2);
    }
    // Exactly one word, the CNP or IDCON, must be left, and the format must be csv or json.
    if (args.size() != 1 || (format != QLatin1String("csv") && format != QLatin1String("json")))
        return usageError(QStringLiteral("lessor"));
    // Opens only Contract and Plati2, without the Log table that pay opens.
    auto db = openRegister({QStringLiteral("Contract"), QStringLiteral("Plati2")});
    if (!db)
        return ExitRefused;
    auto lessor = FindLessor(*db, args.first());
    if (!lessor)
        return failed(lessor.error().text());
    auto statement = ReadLessorStatement(*db, *lessor);
    if (!statement)
        return failed(statement.error().text());
    if (format == QLatin1String("json"))
        printJson(*statement);
    else
        printCsv(*statement);
    return ExitOk;
}

// Unlike show, args keeps "pay" at index 0 when handed to parseCall.
int lessorPay(const QStringList& arguments) {
    QStringList args = arguments;
    QString outFolder;
    if (const int at = int(args.indexOf(QStringLiteral("--out"))); at >= 0) {
        if (at + 1 >= args.size())
            return usageError(QStringLiteral("lessor"));
        outFolder = args.at(at + 1);
        args.remove(at, 2);
    }
    // At least the verb and the lessor key are needed before the key can be taken out.
    if (args.size() < 2)
        return usageError(QStringLiteral("lessor"));
    // The key leaves the list here, so parseCall sees only the verb, the NAME=VALUE fields and
    // --yes; the key is resolved later by FindLessor.
    const QString key = args.takeAt(1);
    Call call;
    if (!parseCall(args, false,
                   [](const QString& n) {
                       return QStringList{"YEAR", "DOC", "PRODUCT", "UNIT", "PRICE", "NR", "DATE"}
                           .contains(n);
                   },
                   QStringLiteral("lessor"), call))
        return ExitUsage;
    // YEAR and DOC are required; the other fields are optional.
    if (!call.fields.contains("YEAR") || !call.fields.contains("DOC"))
        return usageError(QStringLiteral("lessor"));
    // NR, PRODUCT and UNIT are checked against the Plati2 columns they are stored in (NRP, PRODUS,
    // UM) before any data is opened.
    if (!textsFit(call, QStringLiteral("Plati2"),
                  {{"NR", "NRP"}, {"PRODUCT", "PRODUS"}, {"UNIT", "UM"}}))
        return ExitRefused;
    const auto year = ParseConstantYear(call.fields["YEAR"].trimmed());
    if (!year)
        return problem(QStringLiteral("YEAR"), QStringLiteral("Valoare incorecta!"));
    LessorPaymentRequest request;
    request.year = *year;
    request.date = QDate::currentDate();
    // The date defaults to today. A DATE that readDate cannot read becomes an invalid QDate and is
    // refused.
    if (call.fields.contains("DATE")) {
        const QDate d = text::readDate(call.fields["DATE"]).value_or(QDate());
        if (!d.isValid())
            return problem(QStringLiteral("DATE"), QStringLiteral("Data incorecta (zz.ll.aaaa)!"));
        request.date = d;
    }
    // Trimmed and upper-cased, so "dispozitie de plata" matches the known document names.
    request.document = call.fields["DOC"].trimmed().toUpper();
    if (!paymentDocuments().contains(request.document))
        return problem(QStringLiteral("DOC"), QStringLiteral("Document justificativ necunoscut!"));
    // Product, unit, price and number are passed as typed; PlanLessorPayments decides whether they
    // fit.
    request.product = call.fields.value("PRODUCT");
    request.unit = call.fields.value("UNIT");
    request.price = call.fields.value("PRICE");
    request.firstNumber = call.fields.value("NR");
    // A missing --out folder is refused before the register is opened, so nothing is paid without
    // a place for the documents.
    if (!outFolder.isEmpty() && !QDir(outFolder).exists())
        return failed(QStringLiteral("Dosarul %1 nu exista.").arg(outFolder));

    CliInteraction interaction(call.yes);
    auto db = openRegister({QStringLiteral("Contract"), QStringLiteral("Plati2"), QStringLiteral("Log")});
    if (!db)
        return ExitRefused;
    auto lessor = FindLessor(*db, key);
    if (!lessor)
        return failed(lessor.error().text());
    auto statement = ReadLessorStatement(*db, *lessor);
    if (!statement)
        return failed(statement.error().text());
    auto planned = PlanLessorPayments(*statement, request);
    if (!planned)
        return failed(planned.error().text());
    // When no contract has anything left for the year, the command is refused with a message and
    // no question is asked.
    if (planned->isEmpty())
        return failed(QStringLiteral("%1 nu are nimic de primit pentru anul %2.")
                          .arg(lessor->name)
                          .arg(request.year));
    // The total is summed in bani from each planned row's amount. For example, 100.50 and 200.00
    // give 30050 bani. Every planned row must carry an amount, since it is dereferenced.
    qint64 total = 0;
    for (const PlannedPayment& p : *planned)
        total += toBani(*p.payment.row.plata);
    // The question shows the total and the number of contracts; answering no leaves the register
    // unchanged.
    if (Mesaj(QStringLiteral("Plateste tot"),
              QStringLiteral("Se platesc %1 lei lui %2, pe %3 contracte. Continuati?")
                  .arg(baniText(total), lessor->name)
                  .arg(planned->size()),
              ButtonDa | ButtonNu, KindConfirmation) != ResultYes) {
        err() << "Nu s-a facut nicio modificare." << Qt::endl;
        return ExitRefused;
    }
    // PayLessor fills ids with the new payment lines, and these are printed and used for the
    // documents.
    QList<qint64> ids;
    const OperationResult r = PayLessor(*db, *planned, &ids);
    // A result that is not done refuses. A done result with an error text only prints it as a
    // warning and goes on.
    if (!r.done())
        return failed(r.error);
    if (!r.error.isEmpty())
        err() << r.error << Qt::endl;
    for (qint64 id : ids)
        out() << id << "\n";
    // The documents to sign: the payment orders in one file; a delivery note is a workbook of
    // its own; a bank transfer has none.
    if (request.document == kPaymentOrder) {
        // With no --out an empty file name is passed. Otherwise the name is built from the first
        // new id and the year, e.g. ids 51 and 52 for 2025 give Dispozitii_51_2025.rtf.
        const QString file = outFolder.isEmpty()
                                 ? QString()
                                 : QDir(outFolder).filePath(QStringLiteral("Dispozitii_%1_%2.rtf")
                                                                .arg(ids.first())
                                                                .arg(request.year));
        // One document covers all the new ids.
        const DocumentResult d = PaymentOrdersDocument(*db, ids, file, false);
        if (!d.ok())
            return failed(d.error);
        out() << d.path << "\n";
    } else if (request.document == kProducePayment) {
        // One document per payment line. The first failure refuses, and the paths already printed
        // stay printed.
        for (qint64 id : ids) {
            const DocumentResult d = PaymentDocument(*db, id, false);
            if (!d.ok())
                return failed(d.error);
            out() << d.path << "\n";
        }
    }
    return ExitOk;
}

// Both subcommands receive the full list, verb included, and strip it in their own way.
int lessor(const QStringList& args) {
    if (args.isEmpty())
        return usageError(QStringLiteral("lessor"));
    if (args.first() == QLatin1String("show"))
        return lessorShow(args);
    if (args.first() == QLatin1String("pay"))
        return lessorPay(args);
    return usageError(QStringLiteral("lessor"));
}

const Registration registration{
    {QStringLiteral("lessor"),
     QStringLiteral("lessor show CNP|IDCON [--format csv|json] | lessor pay CNP|IDCON YEAR=Y "
                    "DOC=DISPOZITIE DE PLATA|ORDIN DE PLATA|PLATA IN PRODUSE [PRODUCT=P UNIT=U "
                    "PRICE=P] [NR=N] [DATE=dd.mm.yyyy] [--out FOLDER] [--yes]"),
     lessor},
};

}  // namespace
}  // namespace tolvan::cli
