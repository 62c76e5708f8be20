#include "app/contract_report_services.h"

#include "admin/core/administration.h"
#include "reports/windows/report_menu.h"
#include "startup/core/counties.h"
#include "startup/windows/toolbar_window.h"

namespace tolvan {

void connectContractReports(ToolbarWindow& toolbar) {
    InstallContractReportMenu(
        &toolbar,
        [&toolbar](const QString& caption, std::function<void()> handler) {
            toolbar.setMenuHandler(caption, std::move(handler));
        },
        [] {
            // The administration's values as the window shows them when the report starts.
            const AdministrationValues& a = administration();
            return ReportUnit{a.comuna, countyList().value(a.judet)};
        });
}

}  // namespace tolvan
