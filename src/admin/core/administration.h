#pragma once
// The administration settings: unit data, calculation constants, the administrator
// password, the server folder of network mode and the automatic backup folder. The
// window shows and edits them; every store and every refusal happens here, so the
// command line and the tests run the same rules.

#include "startup/core/tax_constants.h"

#include <QString>
#include <QStringList>

namespace tolvan {

struct AdministrationValues {
    int tipLoc = 0;           // index into localityTypes()
    QString comuna;           // "Denumire Unitate"
    int judet = 0;            // index into countyList()
    // The calculation constants of the year `constantsYear` (0: the current year), as the
    // window shows them.
    int constantsYear = 0;
    double bazaC = 60;        // "Baza de calcul (%)"
    double impozit = 10;      // "Impozit (%)"
    double cassp = 5.5;       // "Procent C.A.S.S. (%)"
    double salarMin = 3300;   // "Salariul minim brut"
    double pretGrau = 1;      // "Pret grau - LEI/Kg"

    TaxConstants constants() const { return {bazaC, impozit, cassp, salarMin, pretGrau}; }
    void setConstants(const TaxConstants& k);
    QString caleServer = QStringLiteral("-");
    QString caleSalvari = QStringLiteral("-");
};

const QStringList& localityTypes();  // "COMUNA", "ORASUL", "MUNICIPIUL"

// The values of the running program (what the administration window shows).
AdministrationValues& administration();

// Fills `values` from the settings files, the constants those of the current year (its own
// section, else CONST); a constant that is missing from both or not a number keeps the value
// `values` already holds. Writes the first-start backup folder.
void LoadAdministrationSettings(AdministrationValues& values);

// Stores the unit fields in CONST and the constants in the section of their year (and in
// CONST too when it is the current year, which an older program reads); not the password
// or the folders. False with `error` when the settings file cannot be written.
bool SaveAdministrationSettings(const AdministrationValues& values, QString* error = nullptr);

// The automatic backup folder of a first start: $HOME/Salvari_Tolvan when it exists or
// can be created, else "-".
QString defaultBackupFolder();

// Asks to complete the unit name when it is empty; true when the user answered Da
// (the caller then opens the administration window).
bool CheckUnitName(const AdministrationValues& values);

// "&Schimba parola". Shows the messages; returns true when the stored password changed
// (set or removed), so the window clears its boxes.
bool ChangeAdministratorPassword(const QString& password, const QString& repeated);

// The server folder chooser and its checks. Returns true when the folder was stored
// and the program must end ("Porniti programul din nou !").
bool ChangeServerPath(AdministrationValues& values);
// Disconnects from the server after the question; true when the program must end.
bool RemoveServerPath(AdministrationValues& values);

// The automatic backup folder chooser and its write test; true when changed.
bool ChangeBackupPath(AdministrationValues& values);
// Switches the automatic backup off after the question; true when changed.
bool RemoveBackupPath(AdministrationValues& values);

// "Modifica Modelul": writes the template into the data folder when missing, then opens
// it with the user's program for its type.
void EditTemplate(const QString& fileName);
// "Refa Modelul initial": after the question, replaces the template with the one the
// program carries and opens it; refused while the file cannot be removed.
void ResetTemplate(const QString& fileName);

}  // namespace tolvan
