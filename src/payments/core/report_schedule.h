#pragma once
// The two yearly schedules of the payment reports:
//  - "Borderou Plati Arenda": every lease in force in the year with what is due, signed on
//    payment; the taxes are computed in the sheet ("BordPLC.xls" of the data folder, which
//    the user may edit) from the constants the report writes beside them;
//  - "Borderou Plati pe produse": the payments in produce of the year, one block per product
//    (embedded "BordPlati"), and the contracts with no payment at all on a second sheet.
//
// `out` empty: the numbered workbook of the program folder, opened for the user; otherwise
// saved there (never over an existing file) and not opened.

#include "contracts/core/contract_documents.h"
#include "payments/core/report_common.h"
#include "platform/dbase/database.h"
#include "reports/core/rowsource.h"

#include <QString>

namespace tolvan {

// What the payment reports' selection asks: the lists' texts ("* indiferent *" or a name),
// the year and the contract number range (a bound of 0 or less adds no condition).
struct PaymentSelection {
    int year = 0;
    QString lessor = kAnyEntry;
    QString lessee = kAnyEntry;
    qint64 numberFrom = 1;
    qint64 numberTo = 999999;
};

// "Numerele de contract sunt incorecte!" when the upper number is below the lower one;
// empty when the range is usable.
QString checkNumberRange(qint64 from, qint64 to);

// Rows of "Borderou Plati Arenda", ordered by payment unit, number, secondary number and
// date: the leases signed on or before 1 June of the year and expiring after 1 January of
// it, with the address joined, the value multiplied by the area for "KG/HA" and "LEI" and
// the wheat price of the year as unit price for "KG/HA", the names of legal entities marked.
// `progress` steps once per 100 rows.
dbase::Result<MemoryRows> LeaseScheduleRows(dbase::Database& db, const PaymentSelection& s,
                                            const PaymentReportConstants& k);

// "Borderou Plati Arenda" into the data folder's "BordPLC.xls"; ends with the notice that
// prices of the contracts not in lei are typed into the sheet.
DocumentResult LeaseScheduleReport(dbase::Database& db, const PaymentSelection& s,
                                   const PaymentReportConstants& k, const QString& out = {});

// "Borderou Plati pe produse" for year `year` and the lessee list's text.
DocumentResult ProduceScheduleReport(dbase::Database& db, int year, const QString& lessee,
                                     const QString& out = {});

}  // namespace tolvan
