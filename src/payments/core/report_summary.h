#pragma once
// The two payment lists filled by the model filler:
//  - "Centralizator Plati efectuate" (embedded "CenPlati"): per contract, what was due and
//    paid in the year, then the payments by cash, by transfer and in produce, one sheet each;
//  - "Lista platilor" (embedded "ListaPlati"): every payment of a period in date order, by
//    cash, by transfer and in produce, each contract placed in the locality of its largest
//    parcel.
// Zeros are written as 0. `out` as for the other reports: empty for the numbered "Rap"
// workbook shown to the user, or a file written and not opened.

#include "contracts/core/contract_documents.h"
#include "payments/core/report_schedule.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QString>

namespace tolvan {

// The four sheets of "Centralizator Plati efectuate", in order.
inline constexpr int kSummarySheets = 4;
// The statement of sheet `sheet` (0 .. 3) and its bound values.
std::pair<QString, QVariantList> PaymentSummaryQuery(int sheet, const PaymentSelection& s);

DocumentResult PaymentSummaryReport(dbase::Database& db, const PaymentSelection& s,
                                    const QDate& today, const QString& out = {});

// The sheets of "Lista platilor" hold the payments of each document of paymentDocuments(),
// in order.
DocumentResult PaymentListReport(dbase::Database& db, const QDate& from, const QDate& to,
                                 const QString& out = {});

}  // namespace tolvan
