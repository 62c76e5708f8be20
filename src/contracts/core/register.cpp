/*
 * Implements the register's reading, searching and editing around the Contract and Parcele tables.
 * Contracts are streamed row by row through forEachRow and converted with one RowReader made from
 * the first row's column layout, while the typed search runs in memory through ContractFilter,
 * which prepares the typed texts once and then tests each contract. SQL conditions grow through
 * SqlCondition, whose text and bound values stay in the same order, and ordering lines from a grid
 * title are built only from names found in the table's column lists. Attach and detach write the
 * FISIER column and report through OperationResult; detaching and showing a missing file talk to
 * the user through Mesaj.
 */
#include "contracts/core/register.h"

#include "platform/text/collation.h"
#include "platform/text/numbers.h"
#include "platform/text/typed_text.h"
#include "startup/core/interaction.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace tolvan {
namespace {

// Parts are joined with " AND " and their values appended in the same order as their '?' marks, so
// positional binding stays aligned; a part is not parenthesised here, so one containing OR must
// bring its own parentheses.
void add(SqlCondition& c, const QString& part, const QVariantList& params) {
    if (!c.sql.isEmpty())
        c.sql += QStringLiteral(" AND ");
    c.sql += part;
    c.params += params;
}

// An empty condition adds no WHERE at all; otherwise the clause starts on its own line.
QString whereClause(const SqlCondition& c) {
    return c.isEmpty() ? QString() : QStringLiteral("\nWHERE ") + c.sql;
}

// Code -1 marks a missing row rather than an engine failure.
dbase::Error notFound(const QString& table, const QString& text) {
    return dbase::Error{table, -1, text};
}

// An empty text is not all digits, so a blank box never becomes a CNP search.
bool allDigits(const QString& s) {
    return !s.isEmpty() && std::all_of(s.cbegin(), s.cend(), [](QChar ch) { return ch.isDigit(); });
}

// A typed text as matched: folded, or empty when blank (no condition).
QString foldedTyped(const QString& typed) {
    return typed.trimmed().isEmpty() ? QString() : text::foldForSearch(typed);
}

}  // namespace

// The CNP decision is made on the trimmed original text, before folding; such a box then keeps its
// trimmed unfolded digits, so " 1850" searches names folded-starting with "1850" and CNPs starting
// with "1850". The "any type" entry becomes empty, meaning no condition.
ContractFilter::ContractFilter(const RegisterSearch& search, const QDate& today)
    : m_search(search), m_today(today) {
    m_lessorCnp = allDigits(search.nume1.trimmed());
    m_lesseeCnp = allDigits(search.nume2.trimmed());
    for (QString* t : {&m_search.nume1, &m_search.nume2, &m_search.nrcPer, &m_search.nriPer})
        *t = foldedTyped(*t);
    m_search.tipCon = search.tipCon == kAnyContractType ? QString() : foldedTyped(search.tipCon);
    if (m_lessorCnp)
        m_search.nume1 = search.nume1.trimmed();
    if (m_lesseeCnp)
        m_search.nume2 = search.nume2.trimmed();
}

// Conditions are tested in turn and the first failure returns false; an empty text or a number
// below 1 adds no condition.
bool ContractFilter::matches(const Contract& c) const {
    const RegisterSearch& s = m_search;
    // A name passes when empty, when the stored name begins with the folded text, or, for a
    // digits-only box, when the CNP begins with the digits.
    const auto name = [](const QString& value, const QString& cnp, const QString& typed, bool byCnp) {
        return typed.isEmpty() || text::foldedStartsWith(value, typed) ||
               (byCnp && cnp.startsWith(typed));
    };
    if (!name(c.nume1, c.cnp1, s.nume1, m_lessorCnp) || !name(c.nume2, c.cnp2, s.nume2, m_lesseeCnp))
        return false;
    if (!s.tipCon.isEmpty() && !text::foldedStartsWith(c.tipcon, s.tipCon))
        return false;
    // A contract without EXPIRA is never active; one expiring exactly today still is.
    if (s.doarActive && !(c.expira.isValid() && c.expira >= m_today))
        return false;
    if (s.nrCon >= 1 && c.nrcon != s.nrCon)
        return false;
    if (s.nrInreg >= 1 && c.nrinreg != s.nrInreg)
        return false;
    if (!s.nrcPer.isEmpty() && !text::foldedStartsWith(c.nrcper, s.nrcPer))
        return false;
    if (!s.nriPer.isEmpty() && !text::foldedStartsWith(c.nriper, s.nriPer))
        return false;
    return true;
}

// Prepares the filter anew on each call; a loop over many contracts should build one
// ContractFilter and call matches.
bool ContractMatches(const Contract& c, const RegisterSearch& s, const QDate& today) {
    return ContractFilter(s, today).matches(c);
}

dbase::Result<QList<Contract>> FindContracts(dbase::Database& db, const QString& text) {
    RegisterSearch s;
    s.nume1 = text;
    s.doarActive = false;
    // Today is left null; it is never read because doarActive is off.
    const ContractFilter filter(s, QDate());
    // Only the contracts found are kept and sorted, whatever the size of the register.
    QList<Contract> found;
    // Made on the first row, when the column layout is first known, and reused for every later
    // row.
    std::optional<dbase::RowReader> reader;
    auto r = db.forEachRow(ContractListSql({}, QStringLiteral("ORDER BY NRCON, DATACON, IDCON")), {},
                           [&](const dbase::QueryResult& columns, const QVariantList& row) {
                               if (!reader)
                                   reader.emplace(columns);
                               reader->setRow(row);
                               Contract c = contractFromRow(*reader);
                               if (filter.matches(c))
                                   found.append(std::move(c));
                               return true;
                           });
    if (!r)
        return r.error();
    // The matches are moved out of found in the order roOrder gives for their lessor names.
    QList<Contract> sorted;
    sorted.reserve(found.size());
    for (qsizetype i : text::roOrder(found.size(), [&](qsizetype at) { return found[at].nume1; }))
        sorted.append(std::move(found[i]));
    return sorted;
}

// A click on the number or its suffix orders by both, so suffixes sort within one number; the same
// holds for the registration number and its suffix.
QString ContractOrderFor(const QString& column) {
    const QString name = column.trimmed().toUpper();
    if (name == QLatin1String("NRCON") || name == QLatin1String("NRCPER"))
        return QStringLiteral("ORDER BY NRCON, NRCPER");
    if (name == QLatin1String("NRINREG") || name == QLatin1String("NRIPER"))
        return QStringLiteral("ORDER BY NRINREG, NRIPER");
    // Only a column of the table may become SQL text.
    if (!contractColumns().contains(name))
        return {};
    // Texts in the Romanian order; numbers and dates in the engine's own.
    return QStringLiteral("ORDER BY ") + name +
           (contractTextWidth(name) > 0 ? QStringLiteral(" COLLATE RO") : QString());
}

// With defaults this gives "SELECT * FROM Contract", a newline and "ORDER BY DATACON, NRCON,
// NRCPER"; the names in `columns` go into the text as given.
QString ContractListSql(const SqlCondition& filter, const QString& orderLine,
                        const QStringList& columns) {
    const QString what = columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", "));
    return QStringLiteral("SELECT ") + what + QStringLiteral(" FROM Contract") + whereClause(filter) +
           QLatin1Char('\n') + orderLine;
}

dbase::Result<QList<Contract>> ReadContracts(dbase::Database& db, const SqlCondition& filter,
                                             const QString& orderLine, const QStringList& columns) {
    // Each row becomes a contract as SQLite hands it over: a register of 100,000 contracts is
    // not held twice, once as a result and once as contracts.
    QList<Contract> list;
    // Room for every contract at once: growing a list of 100,000 contracts step by step
    // touches twice the memory, page by page.
    if (filter.isEmpty())
        if (auto stored = db.storedRecords(QStringLiteral("Contract")); stored)
            list.reserve(*stored);
    std::optional<dbase::RowReader> reader;
    auto r = db.forEachRow(ContractListSql(filter, orderLine, columns), filter.params,
                           [&](const dbase::QueryResult& columns, const QVariantList& row) {
                               if (!reader)
                                   reader.emplace(columns);
                               reader->setRow(row);
                               list.append(contractFromRow(*reader));
                               return true;
                           });
    if (!r)
        return r.error();
    return list;
}

dbase::Result<qint64> CountContracts(dbase::Database& db) {
    auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Contract"));
    if (!n)
        return n.error();
    return n->toLongLong();
}

// Zero rows is turned into an error naming the id, distinct from an engine error.
dbase::Result<Contract> ReadContract(dbase::Database& db, qint64 idcon) {
    auto r = db.query(QStringLiteral("SELECT * FROM Contract WHERE IDCON = ?"), {idcon});
    if (!r)
        return r.error();
    if (r->rowCount() == 0)
        return notFound(QStringLiteral("Contract"),
                        QStringLiteral("Contractul cu id %1 nu exista.").arg(idcon));
    return contractFromRow(*r, 0);
}

dbase::Result<QStringList> ContractTypes(dbase::Database& db) {
    auto r = db.query(QStringLiteral(
        "SELECT DISTINCT TIPCON FROM Contract WHERE TIPCON <> '' ORDER BY TIPCON COLLATE RO"));
    if (!r)
        return r.error();
    QStringList types;
    for (int i = 0; i < r->rowCount(); ++i)
        types << r->value(i, 0).toString();
    return types;
}

// Number 12, suffix " A " and 1 March 2015 give "12/A/01.03.2015"; a blank suffix gives
// "12/01.03.2015"; an invalid date leaves a trailing "/".
QString ContractReference(const Contract& c) {
    QString text = QString::number(c.nrcon);
    if (!c.nrcper.trimmed().isEmpty())
        text += QLatin1Char('/') + c.nrcper.trimmed();
    return text + QLatin1Char('/') + dateText(c.datacon);
}

QString PaymentsHeader(const Contract& c) {
    return c.nume1 + QStringLiteral(": Contract ") + ContractReference(c);
}

// For 5 rows: deleting index 2 selects 3, deleting index 4 selects 3; a single row, or an index
// out of range, gives -1.
int RowAfterDelete(int count, int index) {
    if (count <= 1 || index < 0 || index >= count)
        return -1;
    return index == count - 1 ? index - 1 : index + 1;
}

// For 5 rows: deleting index 3 selects 2, deleting index 0 selects 1.
int ParcelListRowAfterDelete(int count, int index) {
    if (count <= 1 || index < 0 || index >= count)
        return -1;
    return index == 0 ? 1 : index - 1;
}

OperationResult AttachFile(dbase::Database& db, qint64 idcon, const QString& path) {
    // The path is checked against the FISIER width before writing, because the table would keep a
    // cut name that names another path.
    if (path.size() > contractTextWidth(QStringLiteral("FISIER")))
        return OperationResult::fail(
            QStringLiteral("Numele fisierului are mai mult de %1 de caractere: %2")
                .arg(contractTextWidth(QStringLiteral("FISIER")))
                .arg(path));
    if (auto s = db.exec(QStringLiteral("UPDATE Contract SET FISIER = ? WHERE IDCON = ?"), {path, idcon}); !s)
        return OperationResult::fail(s.error().text());
    return OperationResult::ok(idcon);
}

OperationResult DetachFile(dbase::Database& db, qint64 idcon) {
    // Anything but Yes cancels without touching the table; No is the default button.
    if (Mesaj(QStringLiteral("Sterge atasamentul"),
              QStringLiteral("\rDoriti sa anulam legatura cu fisierul atasat?"),
              ButtonDa | ButtonNu | DefaultNu, KindConfirmation) != ResultYes)
        return OperationResult::cancel();
    // Only the stored name is emptied; the file on disk is left alone.
    if (auto s = db.exec(QStringLiteral("UPDATE Contract SET FISIER = '' WHERE IDCON = ?"), {idcon}); !s)
        return OperationResult::fail(s.error().text());
    return OperationResult::ok(idcon);
}

bool ShowAttachedFile(const QString& path) {
    // Only an existing regular file is opened and the result of opening is returned; a blank path
    // or a directory shows the error and returns false.
    if (!path.trimmed().isEmpty() && QFileInfo(path).isFile())
        return interaction().openDocument(path);
    Mesaj(QStringLiteral("Deschidere fisier"),
          QStringLiteral("\rFisierul ") + path + QStringLiteral(" nu exista!"), ButtonOk, KindError);
    return false;
}

// Same whitelist as ContractOrderFor, without paired columns.
QString ParcelOrderFor(const QString& column) {
    const QString name = column.trimmed().toUpper();
    if (!parcelColumns().contains(name))
        return {};
    return QStringLiteral("ORDER BY ") + name +
           (parcelTextWidth(name) > 0 ? QStringLiteral(" COLLATE RO") : QString());
}

dbase::Result<QList<Parcel>> ReadParcels(dbase::Database& db, qint64 idcon,
                                         const QString& orderLine) {
    SqlCondition c;
    // A negative id gives no condition and so every parcel; 0 is a real condition.
    if (idcon >= 0)
        add(c, QStringLiteral("IDCON = ?"), {idcon});
    auto r = db.query(QStringLiteral("SELECT * FROM Parcele") + whereClause(c) +
                          QLatin1Char('\n') + orderLine,
                      c.params);
    if (!r)
        return r.error();
    QList<Parcel> list;
    list.reserve(r->rowCount());
    dbase::RowReader reader(*r);
    for (int i = 0; i < r->rowCount(); ++i) {
        reader.setRow(i);
        list.append(parcelFromRow(reader));
    }
    return list;
}

dbase::Result<Parcel> ReadParcel(dbase::Database& db, qint64 idparc) {
    auto r = db.query(QStringLiteral("SELECT * FROM Parcele WHERE IDPARC = ?"), {idparc});
    if (!r)
        return r.error();
    if (r->rowCount() == 0)
        return notFound(QStringLiteral("Parcele"),
                        QStringLiteral("Parcela cu id %1 nu exista.").arg(idparc));
    return parcelFromRow(*r, 0);
}

// The id is bound twice, once for each '?'; a contract with no parcels gets NULL, because SUM over
// no rows is NULL.
dbase::Status RecalcContractArea(dbase::Database& db, qint64 idcon) {
    return db.exec(QStringLiteral("UPDATE Contract SET SUPRAFT = "
                                  "(SELECT SUM(100*SUPRAF)/100 FROM Parcele WHERE IDCON = ?) "
                                  "WHERE IDCON = ?"),
                   {idcon, idcon});
}

// Each equality is parenthesised; parcel 7 and block 2 give "(P.PARCNR = ?) AND (P.BLOCF = ?)"
// with values {7, 2}; the "any tarla" entry and an empty tarla add nothing.
SqlCondition ParcelListFilter(const ParcelListSearch& s) {
    SqlCondition c;
    if (!s.tarlaNr.isEmpty() && s.tarlaNr != kAnyTarla)
        add(c, QStringLiteral("(P.TARLANR = ?)"), {text::normalizeTyped(s.tarlaNr)});
    if (s.parcNr > 0)
        add(c, QStringLiteral("(P.PARCNR = ?)"), {s.parcNr});
    if (!s.parcDet.trimmed().isEmpty())
        add(c, QStringLiteral("(P.PARCDET = ?)"), {text::normalizeTyped(s.parcDet.trimmed())});
    if (s.blocF > 0)
        add(c, QStringLiteral("(P.BLOCF = ?)"), {s.blocF});
    if (s.aparcNr > 0)
        add(c, QStringLiteral("(P.APARCNR = ?)"), {s.aparcNr});
    return c;
}

dbase::Result<QList<ParcelListRow>> ReadParcelList(dbase::Database& db,
                                                   const ParcelListSearch& search,
                                                   const QDate& today) {
    SqlCondition c;
    // The expiry test comes first so its value is the first bound; a NULL EXPIRA never passes the
    // comparison.
    add(c, QStringLiteral("C.EXPIRA >= ?"), {today});
    const SqlCondition f = ParcelListFilter(search);
    if (!f.isEmpty())
        add(c, f.sql, f.params);
    const QString sql = QStringLiteral(
                            "SELECT P.*,\n"
                            "C.NRCON, C.NRCPER, C.DATACON, C.EXPIRA, C.NUME1, C.CNP1, C.NUME2\n"
                            "FROM Parcele P JOIN Contract C ON P.IDCON=C.IDCON") +
                        whereClause(c) + QStringLiteral("\nORDER BY P.TARLANR COLLATE RO, P.PARCNR, P.PARCDET COLLATE RO");
    auto r = db.query(sql, c.params);
    if (!r)
        return r.error();
    QList<ParcelListRow> rows;
    rows.reserve(r->rowCount());
    // Two readers over one result: one finds the Parcele columns, the other the Contract columns;
    // only the seven contract columns selected are copied into the row.
    dbase::RowReader parcels(*r), contracts(*r);
    for (int i = 0; i < r->rowCount(); ++i) {
        ParcelListRow row;
        parcels.setRow(i);
        contracts.setRow(i);
        row.parcel = parcelFromRow(parcels);
        const Contract k = contractFromRow(contracts);
        row.nrcon = k.nrcon;
        row.nrcper = k.nrcper;
        row.datacon = k.datacon;
        row.expira = k.expira;
        row.nume1 = k.nume1;
        row.cnp1 = k.cnp1;
        row.nume2 = k.nume2;
        rows.append(row);
    }
    return rows;
}

dbase::Result<QStringList> TarlaNumbers(dbase::Database& db) {
    auto r = db.query(QStringLiteral(
        "SELECT DISTINCT TARLANR FROM Parcele WHERE TARLANR <> '' ORDER BY TARLANR COLLATE RO"));
    if (!r)
        return r.error();
    QStringList list;
    for (int i = 0; i < r->rowCount(); ++i)
        list << r->value(i, 0).toString();
    return list;
}

ParcelListTotals ParcelTotals(const QList<ParcelListRow>& rows) {
    ParcelListTotals t;
    // Each area is rounded to ten-thousandths before summing, so 1.2345 and 0.0001 give 12345 + 1
    // = 12346 units, exactly 1.2346.
    qint64 tenThousandths = 0;  // summed in whole units of the column so no drift shows
    for (const ParcelListRow& row : rows) {
        ++t.rows;
        tenThousandths += qRound64(row.parcel.supraf * 10000);
    }
    t.area = double(tenThousandths) / 10000;
    return t;
}

// Shortest form with at most 4 decimals, through formatShortest.
QString AreaText(double area) { return text::formatShortest(area, 4); }

}  // namespace tolvan
