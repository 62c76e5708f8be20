#pragma once
// The contract reports of the main window's "Rapoarte" menu: each asks what its dialog
// asks, makes the report on the data folder and shows it; a failure is shown with Mesaj
// under the report's name. The application installs them on the toolbar; `unit` is the
// unit of the administration settings at the time of the click.

#include "reports/core/report_output.h"

#include <functional>

class QWidget;

namespace tolvan {

void RunAuditReport(QWidget* owner, const ReportUnit& unit);          // "Raport Curtea de Conturi"
void RunFilterReports(QWidget* owner, const ReportUnit& unit);        // "Liste diverse"
void RunParcelLesseeReport(QWidget* owner);                           // "Centralizator Parcele - Arendasi"
void RunTarlaScheduleReport(QWidget* owner);                          // "Borderou Contracte - Tarlale"
void RunBlockScheduleReport(QWidget* owner, const ReportUnit& unit);  // "Borderou Contracte - Blocuri fizice"
void RunLessorSummaryReport(QWidget* owner);                          // "Centralizator pe Arendatori"
void RunApiaReport(QWidget* owner);                                   // "A.P.I.A. - Tabel Centralizator"
void RunStatisticsReport(QWidget* owner, const ReportUnit& unit);     // "Statistica - Raport"

// Installs the handlers above through `install(caption, handler)` (the toolbar's
// setMenuHandler); `unit` is asked at each click.
void InstallContractReportMenu(
    QWidget* owner, const std::function<void(const QString&, std::function<void()>)>& install,
    const std::function<ReportUnit()>& unit);

}  // namespace tolvan
