/*
 * Produces the printable documents of payment rows: a payment order filled into an RTF template, a
 * delivery note filled into an Excel template, and a payment situation workbook per contract.
 * paymentDocumentKind picks the document from DOCJUS; PaymentDocument reads the row and its
 * contract, calls paymentOrder or deliveryNote, and passes the result through logged so each
 * document shown is recorded. PaymentOrdersDocument puts several orders into one file, one page
 * each. PrintPaymentDocument and PrintPaymentSituation open the data folder themselves and report
 * a failure in a message box.
 */
#include "payments/core/payment_documents.h"

#include "contracts/core/register.h"
#include "contracts/core/rtf_replace.h"
#include "datastore/core/changelog.h"
#include "payments/core/payment_operations.h"
#include "platform/files/output_file.h"
#include "platform/text/numbers.h"
#include "reports/core/report_output.h"
#include "reports/core/rowsource.h"
#include "startup/core/appstate.h"
#include "startup/core/helpers.h"
#include "startup/core/files.h"
#include "startup/core/interaction.h"

#include <QFile>
#include <QFileInfo>

namespace tolvan {
namespace {

// Quantities use the shortest form with at most two decimals, not the fixed two decimals of sums
// in lei.
QString plain(double v) { return text::formatShortest(v, 2); }
// A sum of lei on a document: always with its two decimals ("1234.50").
QString lei(double v) { return text::formatFixed(v, 2); }

// A failed document passes through unlogged; when logging fails, or the result already carried an
// error, the path is cleared so the caller sees a failure although the file was written.
DocumentResult logged(dbase::Database& db, DocumentResult r, const QString& action) {
    if (!r.ok())
        return r;
    // The document exists either way; a log that cannot be written is reported with it.
    if (auto s = LogAction(db, action); !s)
        r.error = s.error().text();
    if (!r.error.isEmpty())
        r.path.clear();
    return r;
}

// Records whether the document could be shown.
void open(DocumentResult& r) {
    r.opened = ShowDocument(r.path);
}

// The payment orders of `lines`, one page each, in one file: `output`, or a free "DP<n>.rtf"
// of the program folder.
DocumentResult paymentOrders(const QList<std::pair<Payment, Contract>>& lines, bool show,
                             QString output = {}) {
    const QString templ = EditableTemplatePath(QStringLiteral("DispPlata.rtf"));
    QFile file(templ);
    // Checked before opening, so a missing template gets its own message rather than a read error.
    if (!QFileInfo(templ).isFile())
        return DocumentResult::fail(QStringLiteral("Lipseste modelul %1!").arg(templ));
    if (!file.open(QIODevice::ReadOnly))
        return DocumentResult::fail(
            RtfError{templ, -1, QStringLiteral("sablonul nu poate fi citit: ") + file.errorString()}
                .text());
    const QByteArray bytes = file.readAll();
    if (output.isEmpty())
        output = FreeNumberedFileName(QStringLiteral("DP"), QStringLiteral(".rtf"));
    // An empty name from FreeNumberedFileName means every numbered candidate is open in another
    // program.
    if (output.isEmpty())
        return DocumentResult::fail(
            QStringLiteral("Toate fisierele DP din %1 sunt deschise in alte programe!")
                .arg(appState().programFolder));
    // Filled in memory and written once: a damaged template leaves no document behind.
    const auto filled = fillRtfPages(
        bytes, int(lines.size()),
        [&lines](int page, RtfReplacements& replacements) {
            const auto& [p, c] = lines[page];
            for (const auto& [placeholder, value] : PaymentOrderPlaceholders(p, c))
                replacements.add(placeholder, value);
        },
        templ);
    if (!filled)
        return DocumentResult::fail(filled.error.text());
    QString error;
    if (!files::writeWholeFile(output, *filled.value, &error))
        return DocumentResult::fail(error);
    DocumentResult r{output, {}, false, false};
    if (show)
        open(r);
    return r;
}

DocumentResult paymentOrder(const Payment& p, const Contract& c, bool show) {
    // A single order always goes to a free "DP<n>.rtf".
    return paymentOrders({{p, c}}, show);
}

DocumentResult deliveryNote(const Payment& p, const Contract& c, bool show) {
    const QString templ = EditableTemplatePath(QStringLiteral("Aviz.xls"));
    ExportFiller note;
    if (!note.OpenTemplate(templ))
        return DocumentResult::fail(note.errorString());
    const auto values = DeliveryNotePlaceholders(p, c);
    const int sheets = note.XCell().sheetCount();
    // Sheets are numbered from 1 and the placeholders are replaced on every one; the first
    // replacement that fails closes the template and returns its error.
    for (int sheet = 1; sheet <= sheets; ++sheet) {
        note.SelectSheet(sheet);
        for (const auto& [placeholder, value] : values) {
            if (!note.ReplaceValue(placeholder, value)) {
                const DocumentResult r = DocumentResult::fail(note.errorString());
                note.Close();
                return r;
            }
        }
    }
    // Sheet 1 is selected again before the workbook is finished.
    note.SelectSheet(1);
    return FinishExport(note, show);
}

}  // namespace

PaymentDocumentKind paymentDocumentKind(const Payment& p) {
    // Only these two DOCJUS values have a document; any other gives None.
    if (p.docjus == kPaymentOrder)
        return PaymentDocumentKind::PaymentOrder;
    if (p.docjus == kProducePayment)
        return PaymentDocumentKind::DeliveryNote;
    return PaymentDocumentKind::None;
}

QString paymentDocumentCaption(const Payment& p) {
    // None falls through to the generic caption.
    switch (paymentDocumentKind(p)) {
    case PaymentDocumentKind::PaymentOrder: return QStringLiteral("Listeaza Dispozitie");
    case PaymentDocumentKind::DeliveryNote: return QStringLiteral("Listeaza Aviz");
    case PaymentDocumentKind::None: break;
    }
    return QStringLiteral("Listeaza Act");
}

Placeholders PaymentOrderPlaceholders(const Payment& p, const Contract& c) {
    // The sum is formatted once and the same text is put in words, e.g. 1234.5 gives "1234.50" in
    // both places.
    const QString amount = lei(p.plata.value_or(0));
    return {{QStringLiteral("[ARENDAS]"), c.nume2},
            {QStringLiteral("[NRP]"), p.nrp},
            {QStringLiteral("[DATAP]"), dateText(p.datap)},
            {QStringLiteral("[ARENDATOR]"), c.nume1},
            {QStringLiteral("[CNP]"), c.cnp1},
            {QStringLiteral("[PLATA]"), amount},
            {QStringLiteral("[SCOP]"), p.scop},
            {QStringLiteral("[SERIA]"), c.ciseria},
            {QStringLiteral("[NUMARA]"), c.cinr},
            {QStringLiteral("[SUMALITERE]"), AmountInWords(amount)}};
}

QList<std::pair<QString, QVariant>> DeliveryNotePlaceholders(const Payment& p, const Contract& c) {
    return {{QStringLiteral("[ARENDAS]"), c.nume2},
            {QStringLiteral("[CUIA]"), c.cnp2},
            {QStringLiteral("[NRP]"), p.nrp},
            {QStringLiteral("[DATAP]"), p.datap.isValid() ? QVariant(p.datap) : QVariant()},
            {QStringLiteral("[ARENDATOR]"), c.nume1},
            {QStringLiteral("[CUI]"), c.cnp1},
            {QStringLiteral("[ADRESA]"), c.adresa1 + QStringLiteral(", ") + c.loc1},
            {QStringLiteral("[JUD]"), c.jud1},
            {QStringLiteral("[CISERIA]"), c.ciseria},
            {QStringLiteral("[CINR]"), c.cinr},
            {QStringLiteral("#PRODUS"), p.scop + QStringLiteral(" - ") + p.produs},
            {QStringLiteral("#UM"), p.um},
            {QStringLiteral("#CANT"), plain(p.buc)},
            {QStringLiteral("#PRETTVA"), lei(p.plata.value_or(0))}};
}

DocumentResult PaymentDocument(dbase::Database& db, qint64 idplata, bool show) {
    auto p = ReadPayment(db, idplata);
    if (!p)
        return DocumentResult::fail(p.error().text());
    auto c = ReadContract(db, p->idcon);
    if (!c)
        return DocumentResult::fail(c.error().text());
    switch (paymentDocumentKind(*p)) {
    case PaymentDocumentKind::PaymentOrder:
        return logged(db, paymentOrder(*p, *c, show),
                      QStringLiteral("Vizualizare/Listare DISPOZITIE DE PLATA ") + c->nume1);
    case PaymentDocumentKind::DeliveryNote:
        return logged(db, deliveryNote(*p, *c, show),
                      QStringLiteral("Vizualizare/Listare AVIZ MARFA ") + c->nume1);
    case PaymentDocumentKind::None: break;
    }
    // Payments of other kinds fail with a message naming the id and its DOCJUS.
    return DocumentResult::fail(
        QStringLiteral("Linia cu id %1 (%2) nu are un document de listat.").arg(idplata).arg(p->docjus));
}

DocumentResult PaymentOrdersDocument(dbase::Database& db, const QList<qint64>& ids,
                                     const QString& out, bool show) {
    QList<std::pair<Payment, Contract>> lines;
    // Every id is read and checked before anything is written, so one unreadable row or one that
    // is not a payment order fails the whole batch.
    for (qint64 id : ids) {
        auto p = ReadPayment(db, id);
        if (!p)
            return DocumentResult::fail(p.error().text());
        if (paymentDocumentKind(*p) != PaymentDocumentKind::PaymentOrder)
            return DocumentResult::fail(
                QStringLiteral("Linia cu id %1 (%2) nu este o dispozitie de plata.").arg(id).arg(p->docjus));
        auto c = ReadContract(db, p->idcon);
        if (!c)
            return DocumentResult::fail(c.error().text());
        lines.append({*p, *c});
    }
    if (lines.isEmpty())
        return DocumentResult::fail(QStringLiteral("Nu este nicio dispozitie de plata de listat."));
    // An output file that already exists is refused, not overwritten.
    if (!out.isEmpty() && QFileInfo::exists(out))
        return DocumentResult::fail(QStringLiteral("Fisierul %1 exista deja.").arg(out));
    DocumentResult r = paymentOrders(lines, show, out);
    // One log row per order, each naming its lessor.
    for (const auto& [p, c] : lines)
        r = logged(db, r, QStringLiteral("Vizualizare/Listare DISPOZITIE DE PLATA ") + c.nume1);
    return r;
}

DocumentResult PaymentSituationReport(dbase::Database& db, qint64 idcon, const QDate& today,
                                      const QString& out, bool show) {
    auto c = ReadContract(db, idcon);
    if (!c)
        return DocumentResult::fail(c.error().text());
    // Rows are joined with their contract for SUPRAFT and ordered by payment date, then id.
    auto rows = db.query(QStringLiteral("SELECT A.*, B.SUPRAFT FROM Plati2 A JOIN Contract B "
                                        "ON A.IDCON = B.IDCON WHERE A.IDCON = ? "
                                        "ORDER BY A.DATAP, A.IDPLATA"),
                         {idcon});
    if (!rows)
        return DocumentResult::fail(rows.error().text());

    QString error;
    // The template is extracted to a file of its own, which is deleted at the end whatever the
    // outcome.
    const QString templ =
        ExtractReportTemplate(QStringLiteral("SitPlati"), QStringLiteral("SP"), &error);
    if (templ.isEmpty())
        return DocumentResult::fail(error);
    ModelFiller model;
    DocumentResult r;
    if (const QString e = OpenReportModel(model, templ); !e.isEmpty()) {
        r = DocumentResult::fail(e);
    } else {
        // A contract number with a part gives e.g. "12/3" from NRCON 12 and NRCPER " 3 ".
        QString nr = QString::number(c->nrcon);
        if (!c->nrcper.trimmed().isEmpty())
            nr += QLatin1Char('/') + c->nrcper.trimmed();
        model.ReplaceText(QStringLiteral("#UNITATEA"), c->nume2);
        model.ReplaceText(QStringLiteral("#ARENDATOR"), c->nume1);
        model.ReplaceText(QStringLiteral("#NRCON"), nr);
        model.ReplaceText(QStringLiteral("#DATACON"), dateText(c->datacon));
        model.ReplaceText(QStringLiteral("#DATAAZI"), dateText(today));
        if (!model.FillRows(QueryRows(*rows))) {
            r = DocumentResult::fail(model.errorString());
            model.Close();
        } else if (!out.isEmpty() || !show) {
            QString target = out;
            if (target.isEmpty())
                target = FreeNumberedFileName(QStringLiteral("Rap"), QStringLiteral(".xls"));
            r = target.isEmpty()
                    ? DocumentResult::fail(
                          QStringLiteral("Toate fisierele Rap din %1 sunt deschise in alte programe!")
                              .arg(appState().programFolder))
                    : FinishModel(model, target);
        } else {
            r = FinishModel(model, {});
        }
    }
    QFile::remove(templ);
    return r;
}

void PrintPaymentDocument(qint64 idplata) {
    // Each print opens the data folder on its own.
    auto db = dbase::Database::open(appState().dataFolder);
    const DocumentResult r =
        db ? PaymentDocument(**db, idplata, true) : DocumentResult::fail(db.error().text());
    if (!r.ok())
        Mesaj(QStringLiteral("Listeaza Act"), r.error, ButtonOk, KindError);
}

void PrintPaymentSituation(qint64 idcon) {
    auto db = dbase::Database::open(appState().dataFolder);
    // The situation is dated with today's date and shown, with no output file.
    const DocumentResult r = db ? PaymentSituationReport(**db, idcon, QDate::currentDate(), {}, true)
                                : DocumentResult::fail(db.error().text());
    if (!r.ok())
        Mesaj(QStringLiteral("Listeaza Situatie"), r.error, ButtonOk, KindError);
}

}  // namespace tolvan
