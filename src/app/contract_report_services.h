#pragma once
// The report menu's contract entries: the audit list, "Liste diverse", the schedules, the
// lessor summary, the A.P.I.A. table and the statistics.

namespace tolvan {

class ToolbarWindow;

void connectContractReports(ToolbarWindow& toolbar);

}  // namespace tolvan
