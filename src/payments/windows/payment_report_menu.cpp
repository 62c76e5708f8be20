/*
 * Each menu entry opens its own database session on the data folder, asks its selection dialog,
 * hands the choice to the matching report function, and drops the session when the call returns. A
 * folder that cannot be opened, or a report that fails, is shown with Mesaj under the entry's
 * title. Giving up in a dialog ends the entry without any message. ShowPaymentList asks its period
 * before opening the data, so cancelling there never opens a session.
 */
#include "payments/windows/payment_report_menu.h"

#include "payments/core/d112.h"
#include "payments/core/report_schedule.h"
#include "payments/core/report_summary.h"
#include "payments/windows/payment_period_dialog.h"
#include "payments/windows/payment_report_dialog.h"
#include "payments/windows/payment_year_dialog.h"
#include "reports/windows/period_dialog.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"

#include <memory>

namespace tolvan {
namespace {

// A session on the data folder for one report; nullptr after the message.
std::unique_ptr<dbase::Database> openData(const QString& title) {
    // The open call returns either a session or an error; on error its text is shown here and
    // nullptr returned, so callers only test the pointer.
    auto db = dbase::Database::open(appState().dataFolder);
    if (!db) {
        Mesaj(title, db.error().text(), ButtonOk, KindError);
        return nullptr;
    }
    // Moves the session out of the result, handing its ownership to the caller.
    return std::move(*db);
}

void showFailure(const QString& title, const DocumentResult& r) {
    // A successful result shows nothing; only a failed result's error text reaches Mesaj.
    if (!r.ok())
        Mesaj(title, r.error, ButtonOk, KindError);
}

}  // namespace

void ShowLeaseSchedule(QWidget* owner, const PaymentReportConstants& k) {
    const QString title = QStringLiteral("Borderou Plati Arenda");
    auto db = openData(title);
    if (!db)
        return;
    PaymentReportDialog dialog(owner);
    if (!dialog.Run(*db, title))
        return;
    showFailure(title, LeaseScheduleReport(*db, dialog.selection(), k));
}

void ShowProduceSchedule(QWidget* owner) {
    const QString title = QStringLiteral("Borderou Plati pe produse");
    auto db = openData(title);
    if (!db)
        return;
    PaymentYearDialog dialog(owner);
    if (!dialog.Run(*db))
        return;
    showFailure(title, ProduceScheduleReport(*db, dialog.year(), dialog.lessee()));
}

void ShowPaymentSummary(QWidget* owner) {
    const QString title = QStringLiteral("Centralizator Plati efectuate");
    auto db = openData(title);
    if (!db)
        return;
    PaymentReportDialog dialog(owner);
    if (!dialog.Run(*db, title))
        return;
    // The summary also takes today's date, read from the clock when the report is written.
    showFailure(title, PaymentSummaryReport(*db, dialog.selection(), QDate::currentDate()));
}

void ShowPaymentList(QWidget* owner) {
    // The period is asked first, so cancelling it returns before any session on the data folder is
    // opened.
    const auto period = PeriodDialog::ask(owner, QStringLiteral("Lista Platilor"),
                                          QStringLiteral("Plati efectuate in perioada"));
    if (!period)
        return;
    const QString title = QStringLiteral("Lista platilor");
    auto db = openData(title);
    if (!db)
        return;
    showFailure(title, PaymentListReport(*db, period->from, period->to));
}

void ShowDeclaration112(QWidget* owner, const PaymentReportConstants& k) {
    const QString title = QStringLiteral("Declaratia 112");
    auto db = openData(title);
    if (!db)
        return;
    PaymentPeriodDialog dialog(owner);
    if (!dialog.Run(*db, title, false))
        return;
    showFailure(title, Declaration112Report(*db, dialog.selection(), k));
}

}  // namespace tolvan
