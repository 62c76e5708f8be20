#pragma once
// The parcel editor's rules and the three parcel operations: the new parcel's proposed
// values, the checks of "&Memoreaza" (with the questions about a missing parcel number and
// a parcel already leased in an overlapping period), and add, change and delete, each
// all-or-nothing with the contract's area and the change-log row.

#include "contracts/core/operation.h"
#include "contracts/core/records.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace tolvan {

// The eleven land-use categories; the first is the default.
const QStringList& landCategories();

// The editor's fields as the user typed them.
struct ParcelForm {
    QString act;
    QString tarlaDen;
    QString tarlaNr;
    QString parcNr;
    QString parcDet;
    QString supraf;
    QString supu;
    QString blocF;
    QString categ;
    QString cultura;
    QString vecinN;
    QString vecinE;
    QString vecinS;
    QString vecinV;
    QString aparcNr;
    QString acultNr;
    QString nrCad;
    QString nrCadOld;
    QString localit;
    QString siruta;
};

// A new parcel's editor: numbers "0", the smallest known crop number, "Teren arabil".
dbase::Result<ParcelForm> NewParcelForm(dbase::Database& db);
// A stored parcel in the editor; a category not among the eleven shows as none.
ParcelForm ParcelFormFrom(const Parcel& p);

// Where an operation was started: the register asks about the written contract; the
// parcel list does not, and asks its own delete question.
enum class ParcelOrigin { Register, ParcelList };

struct ParcelValidation {
    CheckResult check;
    Parcel record;  // normalised (cleaned, cut to its columns), when accepted
};

// The checks of "&Memoreaza" for the parcel `editedId` (-1 for a new one) of a contract
// running from `contractDate` to `contractExpiry`.
ParcelValidation ValidateParcel(dbase::Database& db, qint64 editedId, const ParcelForm& form,
                                const QDate& contractDate, const QDate& contractExpiry);

// Writes an accepted parcel into contract `idcon` with an id from counter IDPARC,
// recomputes the contract's area and logs "Adaugare parcela la Contract Nr.".
OperationResult AddParcel(dbase::Database& db, qint64 idcon, const Parcel& record);
// Rewrites the parcel's columns (not IDCON, IDPARC), recomputes the area, logs
// "Modificare parcela la Contract Nr.".
OperationResult ChangeParcel(dbase::Database& db, qint64 idparc, const Parcel& record,
                             ParcelOrigin origin);
// After the question: removes the parcel, recomputes the area, logs
// "Stergere parcela la Contract Nr.".
OperationResult DeleteParcel(dbase::Database& db, qint64 idparc, ParcelOrigin origin);

}  // namespace tolvan
