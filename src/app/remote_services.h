#pragma once
// Wires the remote services into the program: the remote backup window behind the backup
// window's third button, the question after a hand save and the offer after the automatic
// backup; "Condica de sugestii" in the utility menu.

namespace tolvan {

class ToolbarWindow;
class BackupWindow;

void connectRemote(ToolbarWindow& toolbar, BackupWindow& backupWindow);

}  // namespace tolvan
