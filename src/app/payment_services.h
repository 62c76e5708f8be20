#pragma once
// The register's "Plati" button: the payments window of the selected contract.

namespace tolvan {

class RegisterWindow;

void connectPayments(RegisterWindow& reg);

}  // namespace tolvan
