#pragma once
// Wires the subsystems of this build into the start-up sequence and the toolbar.

namespace tolvan {

class ToolbarWindow;
class AdministrationWindow;
class BackupWindow;

void connectStartupServices(AdministrationWindow& administrationWindow);
void connectToolbar(ToolbarWindow& toolbar, AdministrationWindow& administrationWindow);
// Archive mode, the backup at the end of a session, "Salvare / Incarcare baza de date".
void connectBackups(ToolbarWindow& toolbar, BackupWindow& backupWindow);

}  // namespace tolvan
