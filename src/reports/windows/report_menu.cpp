/*
 * Connects each report caption to a handler that asks for its choice, then builds the report
 * through runOnDataFolder. Every handler opens its own database session on appState().dataFolder,
 * calls the report function inside it and shows any open or report failure with Mesaj under the
 * handler's title. The filter window and the block and A.P.I.A. dialogs live in function-local
 * QPointers, so each is built once with the first owner and reused, keeping its choices until Qt
 * deletes it. The period and year prompts are built anew at each click.
 */
#include "reports/windows/report_menu.h"

#include "platform/dbase/database.h"
#include "reports/core/contract_list_reports.h"
#include "reports/core/crosstab_reports.h"
#include "reports/windows/filter_report_window.h"
#include "reports/windows/period_dialog.h"
#include "reports/windows/selection_dialogs.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

namespace tolvan {
namespace {

// Runs `make` on a session of its own on the data folder; a failure shown under `title`.
void runOnDataFolder(const QString& title,
                     const std::function<DocumentResult(dbase::Database&)>& make) {
    // The session lives only for this call and closes when db goes out of scope, after make
    // returns.
    auto db = dbase::Database::open(appState().dataFolder);
    // make runs only when the open succeeded; both kinds of failure end as a DocumentResult, so
    // the single check below covers them.
    const DocumentResult r = db ? make(**db) : DocumentResult::fail(db.error().text());
    if (!r.ok())
        Mesaj(title, r.error, ButtonOk, KindError);
}

}  // namespace

void RunAuditReport(QWidget* owner, const ReportUnit& unit) {
    const QString title = QStringLiteral("Raport Curtea de Conturi");
    const auto period =
        PeriodDialog::ask(owner, title, QStringLiteral("Contracte care se incheie in perioada"));
    if (!period)
        return;
    // Capturing by reference is enough because runOnDataFolder calls the lambda before it returns.
    runOnDataFolder(title, [&](dbase::Database& db) {
        return AuditReport(db, period->from, period->to, unit);
    });
}

void RunFilterReports(QWidget* owner, const ReportUnit& unit) {
    // One window for the run, so its choices are there at the next opening.
    static QPointer<FilterReportWindow> window;
    // QPointer turns null once the window is deleted, and a new one is built then; apart from
    // that, later owner arguments are not used.
    if (!window)
        window = new FilterReportWindow(owner);
    window->Run(unit);
}

void RunParcelLesseeReport(QWidget*) {
    runOnDataFolder(QStringLiteral("Centralizator Parcele - Arendasi"), [](dbase::Database& db) {
        // These reports take today's date and no choice, and the owner is not used.
        return ParcelLesseeReport(db, QDate::currentDate());
    });
}

void RunTarlaScheduleReport(QWidget*) {
    runOnDataFolder(QStringLiteral("Borderou Contracte - Tarlale"), [](dbase::Database& db) {
        return TarlaScheduleReport(db, QDate::currentDate());
    });
}

void RunBlockScheduleReport(QWidget* owner, const ReportUnit& unit) {
    // Kept for the run: the date keeps the last choice.
    static QPointer<BlockScheduleDialog> dialog;
    if (!dialog)
        dialog = new BlockScheduleDialog(owner);
    if (!dialog->Run())
        return;
    // The choice is copied out of the dialog before the session opens.
    const BlockScheduleChoice choice = dialog->choice();
    runOnDataFolder(QStringLiteral("Borderou Contracte - Blocuri fizice"),
                    [&](dbase::Database& db) { return BlockScheduleReport(db, choice, unit); });
}

void RunLessorSummaryReport(QWidget*) {
    runOnDataFolder(QStringLiteral("Centralizator pe Arendatori"), [](dbase::Database& db) {
        return LessorSummaryReport(db, QDate::currentDate());
    });
}

void RunApiaReport(QWidget* owner) {
    static QPointer<ApiaDialog> dialog;
    if (!dialog)
        dialog = new ApiaDialog(owner);
    if (!dialog->Run())
        return;
    const ApiaChoice choice = dialog->choice();
    runOnDataFolder(QStringLiteral("A.P.I.A. - Tabel Centralizator"), [&](dbase::Database& db) {
        return ApiaReport(db, choice, QDate::currentDate());
    });
}

void RunStatisticsReport(QWidget* owner, const ReportUnit& unit) {
    // Built on the stack at each click, so the year list is rebuilt every time.
    YearDialog dialog(owner);
    if (!dialog.Run(QStringLiteral("Raport Statistica")))
        return;
    const int year = dialog.year();
    runOnDataFolder(QStringLiteral("Statistica - Raport"),
                    [&](dbase::Database& db) { return StatisticsReport(db, year, unit); });
}

void InstallContractReportMenu(
    QWidget* owner, const std::function<void(const QString&, std::function<void()>)>& install,
    const std::function<ReportUnit()>& unit) {
    // The handlers copy owner and the unit function and call unit() only when clicked, so a
    // settings change between clicks is seen.
    install(QStringLiteral("Raport Curtea de Conturi"),
            [owner, unit] { RunAuditReport(owner, unit()); });
    install(QStringLiteral("Liste diverse"), [owner, unit] { RunFilterReports(owner, unit()); });
    install(QStringLiteral("Centralizator Parcele - Arendasi"),
            [owner] { RunParcelLesseeReport(owner); });
    install(QStringLiteral("Borderou Contracte - Tarlale"),
            [owner] { RunTarlaScheduleReport(owner); });
    install(QStringLiteral("Borderou Contracte - Blocuri fizice"),
            [owner, unit] { RunBlockScheduleReport(owner, unit()); });
    install(QStringLiteral("Centralizator pe Arendatori"),
            [owner] { RunLessorSummaryReport(owner); });
    install(QStringLiteral("A.P.I.A. - Tabel Centralizator"), [owner] { RunApiaReport(owner); });
    install(QStringLiteral("Statistica - Raport"),
            [owner, unit] { RunStatisticsReport(owner, unit()); });
}

}  // namespace tolvan
