#pragma once
// The three workbooks of the contracts register, filled by the model filler: the nominal
// table ("Tabel Nominal", template TabNom.xls of the data folder), the contract list
// ("Export in Excel", embedded "Expirate") and the parcels of one contract ("Export parcele
// in Excel", embedded "DetCon"). The lists are passed as the register shows them (its
// filter and order).
//
// `out` empty: saved as a numbered "Rap" workbook of the program folder and opened for the
// user. `out` given (tolvan-cli, tests): saved there, nothing opened; an existing file is
// never replaced.

#include "contracts/core/contract_documents.h"
#include "contracts/core/records.h"
#include "platform/dbase/database.h"
#include "reports/core/rowsource.h"

#include <QList>
#include <QString>

namespace tolvan {

// Rows of the nominal table, one per contract in the order given, with the columns NUME1,
// NDCON, NDINR, SUP, DURATA and CATEG (categories and their area from Parcele).
dbase::Result<MemoryRows> NominalTableRows(dbase::Database& db, const QList<Contract>& contracts);

// Every column of Contract, one row per contract, for the contract list.
MemoryRows ContractRows(const QList<Contract>& contracts);
// Every column of Parcele, one row per parcel.
MemoryRows ParcelRows(const QList<Parcel>& parcels);

DocumentResult NominalTableReport(dbase::Database& db, const QList<Contract>& contractsAsShown,
                                  const QString& out = {});
// `unitName`: the unit of the administration settings; `typeText`: the register's type box
// (a type or "* indiferent *").
DocumentResult ContractListReport(const QList<Contract>& contractsAsShown, const QString& unitName,
                                  const QString& typeText, const QString& out = {});
// Refused with "Nu aveti nici o parcela introdusa!" when the list is empty.
DocumentResult ParcelListReport(const Contract& c, const QList<Parcel>& parcelsAsShown,
                                const QString& out = {});

// The register's buttons "Tabel Nominal", "Export in Excel" and "Export parcele in Excel":
// the report above, saved as a numbered workbook and opened, a failure shown with Mesaj.
void NominalTable(const QList<Contract>& contractsAsShown);
void ExportContracts(const QList<Contract>& contractsAsShown, const QString& unitName,
                     const QString& typeText);
void ExportParcels(const Contract& c, const QList<Parcel>& parcelsAsShown);

}  // namespace tolvan
