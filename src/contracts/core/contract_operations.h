#pragma once
// The contract editor's rules and the four contract operations of the register: the new
// contract's proposed values (with the remembered defaults of section "TEMP"), the known
// lessees, every check of "&Memoreaza" in order, and add, change, delete and duplicate,
// each one all-or-nothing with its change-log row. Questions go through Mesaj.
//
//   ContractForm f = *NewContractForm(db);          // what a new editor shows
//   f.nrCon = "12"; f.nume1 = "POPESCU ION"; ...
//   auto v = ValidateContract(db, -1, f, QDate::currentDate());
//   if (!v.check.accepted()) showBalloon(v.check.field, v.check.message);
//   else AddContract(db, v.record);

#include "contracts/core/operation.h"
#include "contracts/core/records.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvan {

// "LEI", "KG/HA", "PROCENT", "EURO", "USD", "PRET FIX".
const QStringList& paymentUnits();

// The editor's fields as the user typed them (numbers as the entry fields show them).
// The names follow the editor's controls; the check results name them the same way.
struct ContractForm {
    QString tipCon;
    QString nrCon;
    QString nrcPer;
    QDate dataCon;
    QDate expira;
    QString nrInreg;
    QString nriPer;
    QDate dataInreg;
    QString nume1;
    QString cnp1;
    QString adresa1;
    QString loc1;
    QString jud1;
    QString mama;
    QString tata;
    QString ciSeria;
    QString ciNr;
    QString ciPol;
    QString actP;
    QString telefon;
    QString email;
    QString nume2;
    QString cnp2;
    QString adresa2;
    QString loc2;
    QString jud2;
    QString valoare;
    QString tipPlata;
    QString obs;
    QString notificari;
};

// A new contract's editor: today's dates, value "0", unit "LEI", the lessor's county from
// the administration settings, and the type "ARENDA" when no contract has a type yet. With
// `remembered` (the editor, never a script) also the remembered "TEMP" dates, names and
// codes and the address of the remembered lessee when that name is known.
dbase::Result<ContractForm> NewContractForm(dbase::Database& db, const QDate& today,
                                            bool remembered = true);

// A stored contract in the editor; a county or unit not in its list shows as none.
// (ValidateContract keeps the stored unit when none is chosen.)
ContractForm ContractFormFrom(const Contract& c);

// Details of a known lessee (the largest stored value of each), for a name picked in the
// lessee list; nullopt when no contract has that lessee.
struct LesseeDetails {
    QString cnp2;
    QString adresa2;
    QString loc2;
    QString jud2;  // empty when the stored county is not in the county list
};
dbase::Result<std::optional<LesseeDetails>> FindLessee(dbase::Database& db, const QString& nume2);

struct ContractValidation {
    CheckResult check;
    Contract record;  // the normalised contract (cleaned, cut to its columns), when accepted
};

// The checks of "&Memoreaza", in order, for the contract `editedId` (-1 for a new one),
// asking the two questions about the title deed and the lessor/lessee pair. A change with
// no unit chosen keeps the contract's stored unit. Writes nothing.
ContractValidation ValidateContract(dbase::Database& db, qint64 editedId, const ContractForm& form,
                                    const QDate& today);

// The change-log text of a contract operation: prefix, number / date, lessor.
QString ContractLogText(const QString& prefix, const Contract& c);

// One row inserted as it is, within the caller's transaction: no id taken, no area, no log
// (the import, which takes its ids as a block and logs once per contract).
dbase::Status InsertContractRow(dbase::Database& db, const Contract& c);
dbase::Status InsertParcelRow(dbase::Database& db, const Parcel& p);

// Writes an accepted new contract with an id from counter IDCON, SUPRAFT 0 and no
// attached file, and logs "Adaugare Contract Nr.". Once it is stored, its dates, names and
// codes go to section "TEMP" for the next new contract. The result holds the new id.
OperationResult AddContract(dbase::Database& db, const Contract& record);

// Rewrites the contract's columns (not IDCON, SUPRAFT, FISIER) and logs
// "Modificare Contract Nr.". When its written contract exists, asks whether to rebuild it;
// on "&Da" the file is removed once the change is stored.
OperationResult ChangeContract(dbase::Database& db, qint64 idcon, const Contract& record);

// After "Doriti sa stergeti contractul selectat?": removes the contract, its parcels and
// its payments in one transaction with the log row, then its written contract file.
OperationResult DeleteContract(dbase::Database& db, qint64 idcon);

// After the question: adds a copy of the contract (every column, new IDCON) and of its
// parcels (new IDPARC each, in stored order) in one transaction with the log row, then
// tells the user. The result holds the new contract's id.
OperationResult DuplicateContract(dbase::Database& db, qint64 idcon);

}  // namespace tolvan
