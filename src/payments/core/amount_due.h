#pragma once
// The amount-due editor's rules: the administration's tax constants, the proposal of the
// gross amount (ComputeGross), the withheld income tax and health contribution
// (ComputeTaxes), the remembered unit prices, and the checks of "&Adauga" that turn the
// editor's fields into an amount-due row of Plati2.

#include "contracts/core/operation.h"
#include "contracts/core/records.h"
#include "payments/core/payment_records.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tolvan {

// Section CONST of the settings file, as the administration stores it.
struct TaxConstants {
    double bazaC = 60;       // BAZAC: taxable share of the gross amount, percent
    double impozit = 10;     // IMPOZIT: income tax rate on the base, percent
    double cassp = 5.5;      // CASSP: health contribution rate, percent
    double salarMin = 3300;  // SALARMIN: gross minimum monthly wage, lei
};

// The constants of the settings file; a key that is missing or not a number keeps its
// default.
TaxConstants LoadTaxConstants();

// The gross amount proposed for a contract of `area` hectares and rent `value` in `unit`
// at `price` lei per unit, rounded to whole lei (RoundWhole).
double ComputeGross(DueUnit unit, double area, double value, double price);

struct TaxResult {
    double base = 0;  // taxable base, not rounded
    double tax = 0;   // income tax, whole lei
    double cass = 0;  // health contribution: a fixed sum on twelve minimum wages, or 0
    double net = 0;   // what is left to pay, whole lei
};
// Tax and contribution withheld from `gross`: the contribution is due once the base
// reaches twelve minimum wages (a base exactly at the threshold owes it).
TaxResult ComputeTaxes(double gross, const TaxConstants& k);

// The unit price proposed when a unit is chosen: "1" for "LEI"; the wheat price (CONST
// PretGrau) for "KG/HA"; the last accepted price for "PROCENT", "EURO", "USD" (CONST
// PretDPProc, PretDPEURO, PretDPUSD); empty when never stored. nullopt for "PRET FIX",
// which leaves the price as it is.
std::optional<QString> ProposedDuePrice(DueUnit unit);
// Remembers the accepted price of "PROCENT", "EURO" or "USD" for the next time; other units
// store nothing. False (with `error`) when the settings file cannot be written.
bool RememberDuePrice(DueUnit unit, double price, QString* error = nullptr);

// The editor's fields as the user left them.
struct AmountDueForm {
    qint64 year = 0;
    std::optional<DueUnit> unit;  // none when the contract's unit is outside the list
    QString price;                // "Pret unitar -lei-"
    QString gross;                // "Valoare totala (BRUT)"
    QString repr;                 // "Reprezentand"
    QDate date;                   // "Data adaugarii"
};

// The editor of a new amount due for contract `c`: this year, the contract's unit ("LEI"
// for "CALCUL AUTOMAT", none when outside the list) with its proposed price and gross
// amount, "Contract " + the contract's reference, today.
AmountDueForm NewAmountDueForm(const Contract& c, const QDate& today);
// The editor's reaction to a unit chosen: the unit's proposed price (kept for "PRET FIX")
// and the gross amount proposed at that price.
void ChooseDueUnit(AmountDueForm& form, const Contract& c, DueUnit unit);
// The gross amount proposed for the form's unit and price text, as its shortest decimal
// text; the form's gross unchanged when no unit is chosen.
QString ProposedGross(const AmountDueForm& form, const Contract& c);
// "Contract 12/A/01.10.2014"
QString defaultRepresenting(const Contract& c);

struct AmountDueValidation {
    CheckResult check;   // fields "Unitate", "Valoare", "PretU"
    AmountDueForm form;  // price and text as rewritten by the checks
    Payment row;         // the amount-due row (no IDPLATA yet), when accepted
    double net = 0;
    QString netText;     // the net amount as its shortest decimal text
};

// The checks of "&Adauga", in the editor's order.
AmountDueValidation ValidateAmountDue(const AmountDueForm& form, const Contract& c,
                                      const TaxConstants& k);

}  // namespace tolvan
