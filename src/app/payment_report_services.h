#pragma once
// The report menu's payment entries ("Evidenta Plati" and "Declaratia 112").

namespace tolvan {

class ToolbarWindow;

void connectPaymentReports(ToolbarWindow& toolbar);

}  // namespace tolvan
