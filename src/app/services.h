#pragma once
// Wires the subsystems of this build into the start-up sequence and the toolbar.

namespace tolvan {

class TForm3;
class TForm4;

void connectStartupServices(TForm4& administrationWindow);
void connectToolbar(TForm3& toolbar, TForm4& administrationWindow);

}  // namespace tolvan
