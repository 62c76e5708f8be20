#pragma once
// The documents of the payments window: the cash payment order of a "DISPOZITIE DE PLATA"
// line (RTF template "DispPlata.rtf" of the data folder), the goods delivery note of a
// "PLATA IN PRODUSE" line (every sheet of the workbook "Aviz.xls" of the data folder) and
// the payment situation of a contract (the embedded model "SitPlati"). Each function
// answers the file made or why there is none; the Print* functions also open the file and
// show a failure with Mesaj.

#include "contracts/core/contract_documents.h"
#include "contracts/core/records.h"
#include "payments/core/payment_records.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tolvan {

// What the payments window's "Listeaza Act" prints for a line.
enum class PaymentDocumentKind { None, PaymentOrder, DeliveryNote };
PaymentDocumentKind paymentDocumentKind(const Payment& p);
// "Listeaza Dispozitie", "Listeaza Aviz", or "Listeaza Act" for a line without a document.
QString paymentDocumentCaption(const Payment& p);

// The payment order's placeholders and values, in registration order.
Placeholders PaymentOrderPlaceholders(const Payment& p, const Contract& c);
// The delivery note's placeholders (replaced on every sheet) and values.
QList<std::pair<QString, QVariant>> DeliveryNotePlaceholders(const Payment& p, const Contract& c);

// The document of payment line `idplata` (by its DOCJUS) written to a free numbered file of
// the program folder ("DP<n>.rtf", or the delivery note's "XLSTmp<n>.xls") and logged
// ("Vizualizare/Listare DISPOZITIE DE PLATA " / "Vizualizare/Listare AVIZ MARFA " + NUME1);
// opened for the user when `show`. A line without a document is refused.
DocumentResult PaymentDocument(dbase::Database& db, qint64 idplata, bool show);

// The payment orders of lines `ids` in one document, one page each ("\page" between them),
// written to `out` (never over an existing file) or a free "DP<n>.rtf", logged once each,
// opened once when `show`. A line that is no payment order is refused.
DocumentResult PaymentOrdersDocument(dbase::Database& db, const QList<qint64>& ids,
                                     const QString& out, bool show);

// The payment situation of contract `idcon` on `today`: saved to `out` when given (never
// over an existing file), otherwise to a numbered "Rap" workbook of the program folder and
// opened when `show`.
DocumentResult PaymentSituationReport(dbase::Database& db, qint64 idcon, const QDate& today,
                                      const QString& out, bool show);

// The window's "Listeaza Dispozitie" / "Listeaza Aviz" and "Listeaza Situatie": a session
// of their own on the data folder, the file opened, a failure shown with Mesaj.
void PrintPaymentDocument(qint64 idplata);
void PrintPaymentSituation(qint64 idcon);

}  // namespace tolvan
