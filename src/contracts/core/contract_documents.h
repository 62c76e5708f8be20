#pragma once
// The two documents printed from the register: the written contract ("Listeaza Contract",
// kept in the data folder as "C" + id + ".rtf" so the user's edits survive) and the sale
// request of one parcel ("Cerere si oferta pentru vanzare"). The placeholder lists are
// plain functions so they can be checked without a file; the document functions fill the
// templates of the data folder, log, and open the result through interaction().
//
//   auto r = OpenContractDocument(db, contract, parcelsAsShown);  // written or reused, opened
//   if (!r.ok()) Mesaj("Listeaza Contract", r.error, ButtonOk, KindError);

#include "contracts/core/personal_code.h"
#include "contracts/core/records.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <utility>

namespace tolvan {

// Answer of a document or export: the file made (or reused), or why there is none.
struct DocumentResult {
    QString path;         // the output file; empty when none was made
    QString error;        // Romanian text for the user; empty on success
    bool reused = false;  // the written contract existed and was opened as it is
    bool opened = false;  // interaction().openDocument accepted the file

    bool ok() const { return error.isEmpty() && !path.isEmpty(); }
    static DocumentResult fail(const QString& text) { return {{}, text, false, false}; }
};

// Ordered (placeholder, value) pairs as they are registered with the filler.
using Placeholders = QList<std::pair<QString, QString>>;

// Highest parcel row number a template may carry: rows beyond the contract's parcels up to
// this one are blanked so fixed tables print empty rows.
inline constexpr int kMaxTemplateParcelRows = 80;

// The six rent units of the contract editor and their phrases; any other stored unit is
// printed as it is stored.
QString RentPhrase(const QString& tipplata);
// The rent's value as the contract prints it before its phrase: a sum of money (LEI,
// PRET FIX, EURO, USD) with two decimals ("1234.50"), a quantity or a share in its shortest
// form ("1000", "12.5").
QString RentValueText(double valoare, const QString& tipplata);

// "5 (cinci) ani" or "23 (douazecisitrei) luni": whole months between the two dates, the
// days ignored.
QString ContractDuration(const QDate& datacon, const QDate& expira);

// Every placeholder of the written contract, in registration order: the contract's columns,
// then each parcel's (k = 1 ..), then blank rows up to kMaxTemplateParcelRows, then [DATAN1],
// [DL], [SUBSEMNAT], [DURATA].
Placeholders WrittenContractPlaceholders(const Contract& c, const QList<Parcel>& parcels);

// Placeholders of the sale request for one parcel; `price` as typed in the prompt.
Placeholders SaleRequestPlaceholders(const Contract& c, const Parcel& p, const QString& price,
                                     const QDate& today);

// "ModCon3.rtf" for a contract of type exactly "ARENDA", "ModCon4.rtf" otherwise.
QString ContractTemplateName(const QString& tipcon);

// "Listeaza Contract" without opening anything: the written contract of `c` when it exists
// (reused, nothing logged), otherwise built from the data folder's template (deployed when
// missing) with `parcels` in the order given and logged as "Vizualizare/Listare Contract "
// + NUME2. A failure leaves no written contract behind.
DocumentResult WriteContractDocument(dbase::Database& db, const Contract& c,
                                     const QList<Parcel>& parcels);
// The same, then the file is opened for the user.
DocumentResult OpenContractDocument(dbase::Database& db, const Contract& c,
                                    const QList<Parcel>& parcels);
// By id: the contract and its parcels as the register lists them (by IDPARC).
DocumentResult WriteContractDocument(dbase::Database& db, qint64 idcon);

// The sale request of parcel `p` at `price` (already accepted by the prompt), written to a
// numbered "COF" file of the program folder and opened. Nothing is logged.
DocumentResult SaleRequestDocument(const Contract& c, const Parcel& p, const QString& price);

// The register's "Listeaza Contract": OpenContractDocument on a session of its own on the data
// folder, a failure shown with Mesaj.
void PrintContract(const Contract& c, const QList<Parcel>& parcelsAsShown);

}  // namespace tolvan
