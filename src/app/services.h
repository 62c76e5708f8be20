#pragma once
// Wires the subsystems of this build into the start-up sequence and the toolbar.

namespace tolvan {

class ToolbarWindow;
class AdministrationWindow;

void connectStartupServices(AdministrationWindow& administrationWindow);
void connectToolbar(ToolbarWindow& toolbar, AdministrationWindow& administrationWindow);

}  // namespace tolvan
