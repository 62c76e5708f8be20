/*
 * Registers six payment report entries of the toolbar menu by their caption, and each entry opens
 * its report window with the toolbar as owner. The lease schedule and Declaration 112 also receive
 * constants through reportConstants(). Those constants are built when the entry is chosen, so a
 * county changed in the administration window applies to the next report.
 */
#include "app/payment_report_services.h"

#include "admin/core/administration.h"
#include "payments/windows/payment_report_menu.h"
#include "payments/windows/year_billing_window.h"
#include "startup/core/counties.h"
#include "startup/windows/toolbar_window.h"

namespace tolvan {
namespace {

// The administration's values as the window shows them when the report starts.
PaymentReportConstants reportConstants() {
    const AdministrationValues& a = administration();
    // Only the county is filled in; the other fields of PaymentReportConstants keep their
    // defaults.
    PaymentReportConstants k;
    k.county = countyList().value(a.judet);
    return k;
}

}  // namespace

void connectPaymentReports(ToolbarWindow& toolbar) {
    // The raw pointer is captured by value, so the toolbar must outlive every menu handler set
    // below.
    ToolbarWindow* owner = &toolbar;
    toolbar.setMenuHandler(QStringLiteral("Borderou Plati Arenda"),
                           [owner] { ShowLeaseSchedule(owner, reportConstants()); });
    toolbar.setMenuHandler(QStringLiteral("Borderou Plati pe produse"),
                           [owner] { ShowProduceSchedule(owner); });
    toolbar.setMenuHandler(QStringLiteral("Centralizator Plati efectuate"),
                           [owner] { ShowPaymentSummary(owner); });
    toolbar.setMenuHandler(QStringLiteral("Lista platilor"), [owner] { ShowPaymentList(owner); });
    toolbar.setMenuHandler(QStringLiteral("Sume de plata pe an"),
                           [owner] { ShowYearBilling(owner); });
    toolbar.setMenuHandler(QStringLiteral("Declaratia 112"),
                           [owner] { ShowDeclaration112(owner, reportConstants()); });
}

}  // namespace tolvan
