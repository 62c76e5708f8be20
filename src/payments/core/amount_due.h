#pragma once
// The amount-due editor's rules: the administration's tax constants, the proposal of the
// gross amount (ComputeGross), the withheld income tax and health contribution
// (ComputeTaxes), the remembered unit prices, and the checks of "&Adauga" that turn the
// editor's fields into an amount-due row of Plati2.

#include "contracts/core/operation.h"
#include "contracts/core/records.h"
#include "payments/core/payment_records.h"
#include "startup/core/tax_constants.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace tolvan {

// The constants of `year` (its own section, else CONST, else the shipped default).
TaxConstants LoadTaxConstants(qint64 year);

// The gross amount proposed for a contract of `area` hectares and rent `value` in `unit`
// at `price` lei per unit, rounded to whole lei (RoundWhole).
double ComputeGross(DueUnit unit, double area, double value, double price);

struct TaxResult {
    double base = 0;  // taxable base, not rounded
    double tax = 0;   // income tax, whole lei
    double cass = 0;  // health contribution: a fixed sum on twelve minimum wages, or 0
    double net = 0;   // what is left to pay, whole lei
    bool legalEntity = false;  // nothing withheld: the net is the gross
};
// Tax and contribution withheld from `gross`: the contribution is due once the base
// reaches twelve minimum wages (a base exactly at the threshold owes it). A legal entity
// (IsLegalEntityCode) pays its own taxes: nothing is withheld and the net is the gross.
TaxResult ComputeTaxes(double gross, const TaxConstants& k, bool legalEntity = false);

// The labels of the editor's tax lines: "Impozit = 10 %" and "C.A.S.S. = 5.5 %", or, for a
// legal entity, why nothing is withheld.
QString taxLineLabel(const TaxConstants& k, bool legalEntity);
QString contributionLineLabel(const TaxConstants& k, bool legalEntity);
// The contract's lessor is a legal entity (its code is a fiscal code, not a CNP).
bool lessorIsLegalEntity(const Contract& c);

// The unit price proposed when a unit is chosen for an amount of `year`: "1" for "LEI"; the
// wheat price of that year (PRETGRAU of CONST<year>, else of CONST) for "KG/HA"; the last
// accepted price for "PROCENT", "EURO", "USD" (CONST PretDPProc, PretDPEURO, PretDPUSD);
// empty when never stored. nullopt for "PRET FIX", which leaves the price as it is.
std::optional<QString> ProposedDuePrice(DueUnit unit, qint64 year);
// Where the proposals below take a unit's price from: the settings file as the editor reads
// it (ProposedDuePrice), or prices fixed once for a whole run of amounts.
using DuePriceSource = std::function<std::optional<QString>(DueUnit unit, qint64 year)>;
inline const DuePriceSource kSettingsPrices = ProposedDuePrice;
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
AmountDueForm NewAmountDueForm(const Contract& c, const QDate& today,
                               const DuePriceSource& prices = kSettingsPrices);
// The editor's reaction to a unit chosen: the unit's proposed price with two decimals
// (kept for "PRET FIX") and the gross amount proposed at that price.
void ChooseDueUnit(AmountDueForm& form, const Contract& c, DueUnit unit,
                   const DuePriceSource& prices = kSettingsPrices);
// The editor's reaction to another year: a "KG/HA" amount takes that year's wheat price and
// the gross amount proposed at it; other units keep their price and gross.
void ChooseDueYear(AmountDueForm& form, const Contract& c, qint64 year,
                   const DuePriceSource& prices = kSettingsPrices);
// The gross amount proposed for the form's unit and price text, with two decimals; the
// form's gross unchanged when no unit is chosen.
QString ProposedGross(const AmountDueForm& form, const Contract& c);
// "Contract 12/A/01.10.2014"
QString defaultRepresenting(const Contract& c);

struct AmountDueValidation {
    CheckResult check;   // fields "Unitate", "Valoare", "PretU"
    AmountDueForm form;  // price and text as rewritten by the checks
    Payment row;         // the amount-due row (no IDPLATA yet), when accepted
    double net = 0;
    QString netText;     // the net amount as its shortest decimal text
    double gross = 0;    // the gross amount accepted, in lei with bani
    TaxResult taxes;     // what is withheld from it
};

// The checks of "&Adauga", in the editor's order; `k` are the constants of the form's year.
// Nothing is withheld from a legal entity.
AmountDueValidation ValidateAmountDue(const AmountDueForm& form, const Contract& c,
                                      const TaxConstants& k);

}  // namespace tolvan
