#pragma once
// The schedules that spread contract areas over a column per tarla, per physical block or
// per lessee: "Borderou Contracte - Tarlale", "Borderou Contracte - Blocuri fizice" and
// "Centralizator Parcele - Arendasi". Columns are added by copying the template's column,
// so the totals below follow; the areas are grouped in one pass over the rows read.
//
// `out` empty: a numbered "Rap" workbook of the program folder, opened for the user;
// otherwise saved there and not opened. The template copies made for a run are removed.

#include "contracts/core/contract_documents.h"
#include "platform/dbase/database.h"
#include "reports/core/report_output.h"

#include <QDate>
#include <QString>

namespace tolvan {

// The most tarlas and physical blocks a schedule's sheet of 256 columns takes.
inline constexpr int kMaxTarlaColumns = 250;
inline constexpr int kMaxBlockColumns = 244;

// Contracts in force after `today` (any type), one row each, with their area in a column
// per tarla (tarlas in numeric order), the duration in years (at least 1) and totals. More
// than kMaxTarlaColumns tarlas are refused with a message.
DocumentResult TarlaScheduleReport(dbase::Database& db, const QDate& today,
                                   const QString& out = {});

// The choices of the "Borderou" dialog; an empty text means "* indiferent *".
struct BlockScheduleChoice {
    QString lessee;    // NUME2
    QString locality;  // LOCALIT of the parcels
    QString type;      // TIPCON
    QDate date;        // contracts in force at this date
};
// Contracts in force at the chosen date, one row each, with their area in a column per
// physical block (more than kMaxBlockColumns blocks are refused with a message) and their
// leased area: the contract's, or with a locality chosen that of its parcels there, so the
// blocks add up to it. A1 is the unit's name; C3 and C4 the locality and lessee chosen
// ("toate localitatile", "toti arendasii" without a choice).
DocumentResult BlockScheduleReport(dbase::Database& db, const BlockScheduleChoice& choice,
                                   const ReportUnit& unit, const QString& out = {});

// The lessee columns of the parcel-lessee summary's template.
inline constexpr int kLesseeColumns = 64;
// Per tarla and parcel (tarla numbers in text order), the number of parcel rows of
// contracts in force at `today` and the area each lessee holds there: a column per lessee
// in name order, the first 64 shown, the columns left over hidden (not deleted, so the
// totals row keeps its formulas). The editable "Cen1.xls" of the data folder.
DocumentResult ParcelLesseeReport(dbase::Database& db, const QDate& today,
                                  const QString& out = {});

}  // namespace tolvan
