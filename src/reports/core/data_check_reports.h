#pragma once
// "Verificare Suprafata din contract cu Suma parcelelor": every contract's stored area
// beside the sum of its parcels, filled into the embedded "CheckSup" template. Reads only.

#include "contracts/core/contract_documents.h"
#include "platform/dbase/database.h"

#include <QString>

namespace tolvan {

// `out` empty: a numbered "Rap" workbook of the program folder, opened for the user;
// otherwise saved there and not opened.
DocumentResult AreaCheckReport(dbase::Database& db, const QString& out = {});

// The menu command: AreaCheckReport on a session of its own on the data folder, errors shown with Mesaj.
void AreaCheck();

}  // namespace tolvan
