#pragma once
// The report menu's "Evidenta Plati" entries and "Declaratia 112": each asks its selection,
// stops when the user gives up, writes the workbook and opens it; a failure is shown with
// Mesaj. The constants are the administration's, given by the caller.

#include "payments/core/report_common.h"

class QWidget;

namespace tolvan {

void ShowLeaseSchedule(QWidget* owner, const PaymentReportConstants& k);  // "Borderou Plati Arenda"
void ShowProduceSchedule(QWidget* owner);                                // "Borderou Plati pe produse"
void ShowPaymentSummary(QWidget* owner);   // "Centralizator Plati efectuate"
void ShowPaymentList(QWidget* owner);      // "Lista platilor"
void ShowDeclaration112(QWidget* owner, const PaymentReportConstants& k);  // "Declaratia 112"

}  // namespace tolvan
