#pragma once
// The two maintenance commands of the "Utilitare" menu that look after contracts and
// parcels: the query behind the area check report (the report itself is filled by the
// reports core) and the one-time move of tarla names into the title-deed column.

#include "contracts/core/operation.h"
#include "platform/dbase/database.h"

#include <QString>

namespace tolvan {

// Every contract with its stored area and the sum of its parcels (SUPPARC, NULL without
// parcels), parcels without a contract forming one row with empty contract columns;
// ordered by lessor and lessee. Columns NUME1, NUME2, SUPRAFT, NRCON, NRCPER, DATACON,
// SUPPARC. Reads only.
dbase::Result<dbase::QueryResult> AreaCheckQuery(dbase::Database& db);

// The first free appState().programFolder + "/Old/ParceleOld" + n + ".dbf" (n = 0 .. 1000),
// the folder created when missing; empty when every name is taken or the folder cannot be
// made.
QString FreeParcelBackupName();

// "Muta Denumirea tarlalei la Act de proprietate": asks first; copies Parcele.dbf to the
// "Old" folder, logs, then in every parcel ACT takes the value of TARLADEN and TARLADEN is
// emptied, in one transaction; says "Mutarea s-a facut cu succes!". Nothing is changed
// when the answer is not "&Da", in a read-only session, when the copy cannot be made or a
// statement fails (the error is returned; the handler below shows it).
OperationResult MoveTarlaNamesToDeed(dbase::Database& db);

// The menu command: MoveTarlaNamesToDeed on a session of its own on the data folder, errors
// shown with Mesaj.
void MoveTarlaNames();

}  // namespace tolvan
