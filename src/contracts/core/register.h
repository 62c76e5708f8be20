#pragma once
// The register's statements: the contracts list with its ordering and title-click
// re-ordering, the search filter over contracts read, the parcels of a
// contract, the parcel list of the active contracts with its filter and totals, and the
// contract area kept equal to its parcels' sum. Every function returns values or the
// engine's error; none shows anything.

#include "contracts/core/operation.h"
#include "contracts/core/records.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace tolvan {

// The first item of the lists that add no condition.
inline const QString kAnyContractType = QStringLiteral("* indiferent *");
inline const QString kAnyTarla = QStringLiteral(" * indiferent *");

// A WHERE condition (without the word WHERE) with its bound values; empty when nothing
// narrows the list.
struct SqlCondition {
    QString sql;
    QVariantList params;
    bool isEmpty() const { return sql.isEmpty(); }
};

// --- contracts list -------------------------------------------------------------------

inline const QString kContractOrder = QStringLiteral("ORDER BY DATACON, NRCON, NRCPER");

// The values of the register's search boxes.
struct RegisterSearch {
    QString tipCon;          // the chosen type; empty or "* indiferent *" for none
    QString nume1;           // lessor box text
    QString nume2;           // lessee box text
    qint64 nrCon = 0;        // number boxes: below 1 is no condition
    QString nrcPer;
    qint64 nrInreg = 0;
    QString nriPer;
    bool doarActive = true;  // "Afiseaza doar contractele active"
};

// Whether a contract passes the register's search: texts begin with what was typed, without
// regard to diacritics or case ("SERBAN" finds "ŞERBAN ION"; a typed quote, "%" or "*" is
// itself); digits typed in a name box find the contracts whose CNP begins with them (CNP1 for
// the lessor, CNP2 for the lessee); numbers match exactly; an active contract expires `today`
// or later. The register reads the list once and applies this per keystroke.
bool ContractMatches(const Contract& c, const RegisterSearch& search, const QDate& today);

// The same search prepared once for many contracts: the typed texts folded once.
class ContractFilter {
public:
    ContractFilter(const RegisterSearch& search, const QDate& today);
    bool matches(const Contract& c) const;

private:
    RegisterSearch m_search;  // texts folded, blank ones emptied
    bool m_lessorCnp = false, m_lesseeCnp = false;
    QDate m_today;
};

// The contracts `text` finds, as the register's lessor box finds them (the name without regard
// to diacritics or case, or the CNP by its beginning), active or not, in the Romanian order of
// their lessors, then by number and date.
dbase::Result<QList<Contract>> FindContracts(dbase::Database& db, const QString& text);

// The ordering line for a click on the title of `column` of the contracts grid; empty
// when the column is not one of Contract's (the ordering then stays).
QString ContractOrderFor(const QString& column);

// "SELECT * FROM Contract" (or only `columns`, names of Contract's own), the condition, then
// the ordering line.
QString ContractListSql(const SqlCondition& filter, const QString& orderLine = kContractOrder,
                        const QStringList& columns = {});
// Live contracts in the table, counted without reading them.
dbase::Result<qint64> CountContracts(dbase::Database& db);
// Only `columns` when given (the others keep their defaults): a run over the whole register
// that needs a few of them reads much less.
dbase::Result<QList<Contract>> ReadContracts(dbase::Database& db, const SqlCondition& filter = {},
                                             const QString& orderLine = kContractOrder,
                                             const QStringList& columns = {});
// One contract; an error naming the id when there is none.
dbase::Result<Contract> ReadContract(dbase::Database& db, qint64 idcon);

// Distinct non-blank contract types, in the Romanian order.
dbase::Result<QStringList> ContractTypes(dbase::Database& db);

// "12/A/01.03.2015": number, "/" + trimmed suffix when not blank, "/" + date.
QString ContractReference(const Contract& c);

// The payments window's header: lessor + ": Contract " + the contract's reference.
QString PaymentsHeader(const Contract& c);

// The row to select after the row at `index` of a list of `count` rows is deleted, as an
// index into the list before the deletion; -1 when the list is left empty. The register
// moves to the next row (the previous one after deleting the last); the parcel list moves
// to the previous row (the next one after deleting the first).
int RowAfterDelete(int count, int index);
int ParcelListRowAfterDelete(int count, int index);

// The attached file of a contract. "Adauga" stores the chosen full name; a name longer
// than the column is refused, since a cut name would point nowhere. "Sterge" asks first and
// forgets the name, never the file. "Arata" opens the file, or says it is missing.
OperationResult AttachFile(dbase::Database& db, qint64 idcon, const QString& path);
OperationResult DetachFile(dbase::Database& db, qint64 idcon);
bool ShowAttachedFile(const QString& path);

// --- parcels of the register ------------------------------------------------------------

inline const QString kParcelOrder = QStringLiteral("ORDER BY IDPARC");

// The ordering line for a click on the title of `column` of the parcels grid; empty when
// the column is not one of Parcele's.
QString ParcelOrderFor(const QString& column);

// Parcels of one contract, or of every contract when `idcon` is negative.
dbase::Result<QList<Parcel>> ReadParcels(dbase::Database& db, qint64 idcon,
                                         const QString& orderLine = kParcelOrder);
dbase::Result<Parcel> ReadParcel(dbase::Database& db, qint64 idparc);

// SUPRAFT of the contract = SUM(100*SUPRAF)/100 of its parcels; blank when it has none.
dbase::Status RecalcContractArea(dbase::Database& db, qint64 idcon);

// --- parcel list of the active contracts ------------------------------------------------

struct ParcelListSearch {
    QString tarlaNr;       // empty or " * indiferent *" for none
    qint64 parcNr = 0;     // numbers: above 0 is a condition
    QString parcDet;       // trimmed, not empty is a condition
    qint64 blocF = 0;
    qint64 aparcNr = 0;
};

struct ParcelListRow {
    Parcel parcel;
    qint64 nrcon = 0;
    QString nrcper;
    QDate datacon;
    QDate expira;
    QString nume1;
    QString cnp1;
    QString nume2;
};

// Exact equalities joined with AND (columns qualified with P.).
SqlCondition ParcelListFilter(const ParcelListSearch& search);
// Parcels of contracts expiring `today` or later, ordered by tarla, parcel and detail.
dbase::Result<QList<ParcelListRow>> ReadParcelList(dbase::Database& db,
                                                   const ParcelListSearch& search,
                                                   const QDate& today);
// Distinct non-blank tarla numbers of Parcele, in the Romanian order (numbers by value).
dbase::Result<QStringList> TarlaNumbers(dbase::Database& db);

struct ParcelListTotals {
    int rows = 0;
    double area = 0;
};
ParcelListTotals ParcelTotals(const QList<ParcelListRow>& rows);
// An area as shown: up to 4 decimals, no trailing zeros.
QString AreaText(double area);

}  // namespace tolvan
