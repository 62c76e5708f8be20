/*
 * Presents contract and parcel records to Qt table views through three read-only table models.
 * Each model has a static list of columns, each with a name, a title and a group heading. When a
 * view asks for a cell, data() looks up the column's name by its index and picks the record field
 * by that name. It answers display text, and right alignment for the numeric columns. Shared
 * helpers supply parcel fields, header titles and heading lists. ContractListModel keeps every
 * contract read plus the indexes of those shown, so a search only rebuilds that index list.
 * applyColumnWidths sizes a grid from the same column lists.
 */
#include "contracts/windows/registermodels.h"

#include "platform/text/collation.h"
#include "platform/text/numbers.h"

#include <QHash>
#include <QSet>
#include <QTableView>

#include <algorithm>

namespace tolvan {
namespace {

// Formats through text::formatShortest with 4 as its second argument; every area and amount column
// of the three models goes through here.
QString shortNumber(double v) { return text::formatShortest(v, 4); }

// Collects the group heading of each column in column order, including the empty ones, so the
// result matches the grid's sections one to one.
QStringList bandsOf(const QList<GridColumn>& cols) {
    QStringList b;
    for (const GridColumn& c : cols)
        b << c.band;
    return b;
}

// Shared by every headerData. Only a horizontal display-role request for an existing section gets
// a title. Vertical headers, other roles and out-of-range sections get an empty QVariant, so the
// view falls back to its defaults.
QVariant title(const QList<GridColumn>& cols, int section, Qt::Orientation o, int role) {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= cols.size())
        return {};
    return cols.at(section).title;
}

// Columns whose cells are right-aligned in every model; names are matched exactly, case included,
// and any other column is left to the view's default alignment.
bool rightAligned(const QString& column) {
    static const QStringList numbers = {"NRCON", "NRINREG", "SUPRAFT", "VALOARE", "PARCNR",
                                        "APARCNR", "SUPRAF", "BLOCF", "SUPU", "SIRUTA"};
    return numbers.contains(column);
}

// Display value of a parcel field by column name, used by both parcel models. Integer fields
// become decimal text and areas go through shortNumber. A name not listed gives an empty QVariant,
// so its cell stays blank.
QVariant parcelValue(const Parcel& p, const QString& col) {
    if (col == "ACT") return p.act;
    if (col == "TARLADEN") return p.tarladen;
    if (col == "TARLANR") return p.tarlanr;
    if (col == "PARCNR") return QString::number(p.parcnr);
    if (col == "PARCDET") return p.parcdet;
    if (col == "APARCNR") return QString::number(p.aparcnr);
    if (col == "ACULTNR") return p.acultnr;
    if (col == "SUPRAF") return shortNumber(p.supraf);
    if (col == "BLOCF") return QString::number(p.blocf);
    if (col == "NRCAD") return p.nrcad;
    if (col == "NRCADOLD") return p.nrcadold;
    if (col == "CATEG") return p.categ;
    if (col == "CULTURA") return p.cultura;
    if (col == "SUPU") return shortNumber(p.supu);
    if (col == "VECINN") return p.vecinn;
    if (col == "VECINE") return p.vecine;
    if (col == "VECINS") return p.vecins;
    if (col == "VECINV") return p.vecinv;
    if (col == "LOCALIT") return p.localit;
    if (col == "SIRUTA") return QString::number(p.siruta);
    return {};
}

// A value as wide as the widest usual one of the column: digits where the column holds codes,
// dates and numbers (a CNP has 13, an amount up to 7 before its 4 decimals), capital letters
// where it holds names and words (they are typed in upper case).
QString sampleOf(const QString& column) {
    // Fixed samples for code, date and number columns; a column found here never reaches the
    // letter widths below.
    static const QHash<QString, QString> digits = {
        {"CNP1", "0000000000000"},  {"CNP2", "0000000000000"},   {"DATACON", "00.00.0000"},
        {"EXPIRA", "00.00.0000"},   {"DATAINREG", "00.00.0000"}, {"NRCON", "000000"},
        {"NRINREG", "000000"},      {"SUPRAFT", "00000.0000"},   {"VALOARE", "0000000.0000"},
        {"TELEFON", "0000000000"},  {"PARCNR", "000000"},        {"APARCNR", "000000"},
        {"SUPRAF", "0000.0000"},    {"BLOCF", "00000000"},       {"NRCAD", "0000000000"},
        {"NRCADOLD", "0000000000"}, {"SUPU", "0000.0000"},       {"SIRUTA", "000000"}};
    static const QHash<QString, int> letters = {
        {"NUME1", 30},  {"NUME2", 30},  {"NRCPER", 3},      {"NRIPER", 3},  {"TIPPLATA", 7},
        {"EMAIL", 22},  {"OBS", 30},    {"NOTIFICARI", 30}, {"ACT", 14},    {"TARLADEN", 14},
        {"TARLANR", 6}, {"PARCDET", 6}, {"ACULTNR", 4},     {"CATEG", 16},  {"CULTURA", 10},
        {"VECINN", 14}, {"VECINE", 14}, {"VECINS", 14},     {"VECINV", 14}, {"LOCALIT", 14}};
    if (const auto d = digits.constFind(column); d != digits.constEnd())
        return *d;
    // Any other column gets a run of 'N' of its listed length, or 8 when the name is not listed;
    // CULTURA, for example, gives 10 of them.
    return QString(letters.value(column, 8), QLatin1Char('N'));
}

}  // namespace

// Column c is sized from columns[c], so the list must be the model's own, in the same order as the
// grid's sections.
void applyColumnWidths(QTableView* grid, const QList<GridColumn>& columns) {
    // Uses the grid's current font; the widths are fixed pixel values and follow a later font
    // change only if this is called again.
    const QFontMetrics fm = grid->fontMetrics();
    for (int c = 0; c < columns.size(); ++c) {
        const int value = fm.horizontalAdvance(sampleOf(columns[c].name));
        const int title = fm.horizontalAdvance(columns[c].title);
        // The wider of sample and title, plus a 12-pixel margin: a sample 80 wide under a title 95
        // wide gives 107.
        grid->setColumnWidth(c, std::max(value, title) + 12);
    }
}

// --- contracts --------------------------------------------------------------------------

const QList<GridColumn>& ContractListModel::columns() {
    static const QString contract = QStringLiteral("Contract de Arenda");
    static const QString inreg = QStringLiteral("Inregistrat");
    static const QString arendator = QStringLiteral("Arendator");
    static const QString arendas = QStringLiteral("Arendas");
    // Built once on first call. The order fixes the column index that data(), headerData() and
    // applyColumnWidths all rely on.
    static const QList<GridColumn> cols = {
        {"NRCON", "Numar", contract},          {"NRCPER", "/", contract},
        {"DATACON", "Din data", contract},     {"EXPIRA", "Data expirarii", contract},
        {"NRINREG", "Numarul", inreg},         {"NRIPER", "/", inreg},
        {"DATAINREG", "Din data", inreg},      {"NUME1", "Nume si prenume", arendator},
        {"CNP1", "CNP /Cod fiscal", arendator}, {"NUME2", "Nume si prenume", arendas},
        {"CNP2", "CNP /Cod fiscal", arendas},   {"SUPRAFT", "Supraf.  -ha-", {}},
        {"VALOARE", "Valoare", {}},            {"TIPPLATA", "Tip Plata", {}},
        {"TELEFON", "Telefon", {}},            {"EMAIL", "Email", {}},
        {"OBS", "Observatii", {}},             {"NOTIFICARI", "Notificari", {}},
    };
    return cols;
}

// Also empties m_shown, so the view has no rows until applySearch or showAll runs. The reset makes
// attached views discard every index they hold.
void ContractListModel::setContracts(QList<Contract> contracts) {
    beginResetModel();
    m_all = std::move(contracts);
    m_shown.clear();
    endResetModel();
}

// Matching indexes are gathered before the reset starts, so the model is in reset state only for
// the swap. Shown rows keep the order of m_all.
void ContractListModel::applySearch(const RegisterSearch& search, const QDate& today) {
    QList<int> shown;
    shown.reserve(m_all.size());
    const ContractFilter filter(search, today);
    for (int i = 0; i < m_all.size(); ++i)
        if (filter.matches(m_all.at(i)))
            shown.append(i);
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
}

// Shows every contract in read order: m_shown becomes 0, 1, ..., m_all.size() - 1.
void ContractListModel::showAll() {
    beginResetModel();
    m_shown.resize(m_all.size());
    for (int i = 0; i < m_all.size(); ++i)
        m_shown[i] = i;
    endResetModel();
}

// Goes through setContracts, so both m_all and m_shown end up empty in one reset.
void ContractListModel::clear() { setContracts({}); }

int ContractListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children, and its row count is the number shown,
    // not the number read.
    return parent.isValid() ? 0 : int(m_shown.size());
}
int ContractListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns().size());
}

QVariant ContractListModel::data(const QModelIndex& index, int role) const {
    // Rows beyond the shown list give an empty QVariant.
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const QString& col = columns().at(index.column()).name;
    if (role == Qt::TextAlignmentRole)
        return rightAligned(col) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    // contract() goes through m_shown, so row 0 is the first contract that passed, not the first
    // one read.
    const Contract& c = contract(index.row());
    if (col == "NRCON") return QString::number(c.nrcon);
    if (col == "NRCPER") return c.nrcper;
    if (col == "DATACON") return dateText(c.datacon);
    if (col == "EXPIRA") return dateText(c.expira);
    if (col == "NRINREG") return QString::number(c.nrinreg);
    if (col == "NRIPER") return c.nriper;
    if (col == "DATAINREG") return dateText(c.datainreg);
    if (col == "NUME1") return c.nume1;
    if (col == "CNP1") return c.cnp1;
    if (col == "NUME2") return c.nume2;
    if (col == "CNP2") return c.cnp2;
    // supraft is optional; a contract without it shows an empty cell rather than 0.
    if (col == "SUPRAFT") return c.supraft ? shortNumber(*c.supraft) : QString();
    if (col == "VALOARE") return shortNumber(c.valoare);
    if (col == "TIPPLATA") return c.tipplata;
    if (col == "TELEFON") return c.telefon;
    if (col == "EMAIL") return c.email;
    if (col == "OBS") return c.obs;
    if (col == "NOTIFICARI") return c.notificari;
    return {};
}

QVariant ContractListModel::headerData(int section, Qt::Orientation o, int role) const {
    return title(columns(), section, o, role);
}

// Linear search over the shown rows only. A contract that was read but filtered out gives -1, as
// does an unknown id. When ids repeat, the first shown row wins.
int ContractListModel::rowOf(qint64 idcon) const {
    for (int r = 0; r < m_shown.size(); ++r)
        if (m_all.at(m_shown.at(r)).idcon == idcon)
            return r;
    return -1;
}

QStringList ContractListModel::bands() const { return bandsOf(columns()); }

QStringList ContractListModel::distinct(QString Contract::*column) const {
    // Distinct first, then sorted in the Romanian order: a register has few lessees and
    // contract types among tens of thousands of contracts.
    QStringList values;
    QSet<QString> seen;
    // Walks m_all, not m_shown, so the search lists do not shrink with the search currently
    // applied.
    for (const Contract& c : m_all) {
        const QString& v = c.*column;
        // Skips empty values and values made only of white space. Values that differ only in case
        // or in trailing spaces count as different.
        if (std::all_of(v.cbegin(), v.cend(), [](QChar ch) { return ch.isSpace(); }) ||
            seen.contains(v))
            continue;
        seen.insert(v);
        values.append(v);
    }
    text::sortRo(values);
    return values;
}

// --- parcels of the register ---------------------------------------------------------------

const QList<GridColumn>& ParcelTableModel::columns() {
    static const QString tarla = QStringLiteral("Tarla");
    static const QString parcela = QStringLiteral("Parcela");
    static const QString vecini = QStringLiteral("Vecini");
    static const QString apia = QStringLiteral("Identificare A.P.I.A.");
    static const QString cad = QStringLiteral("Numar cadastral");
    // Order of the register's parcel grid. Every cell comes from parcelValue, so a name it does
    // not know would show blank.
    static const QList<GridColumn> cols = {
        {"ACT", "Act de proprietate", {}},     {"TARLADEN", "Denumire", tarla},
        {"TARLANR", "Numar", tarla},           {"PARCNR", "Numar", parcela},
        {"PARCDET", "Detalii", parcela},       {"APARCNR", "Nr. parcela", apia},
        {"ACULTNR", "Nr. cultura", apia},      {"SUPRAF", "Supraf.  -ha-", {}},
        {"BLOCF", "Bloc Fizic", {}},           {"NRCAD", "Nou", cad},
        {"NRCADOLD", "Vechi", cad},            {"CATEG", "Categoria", {}},
        {"CULTURA", "Cultura", {}},            {"SUPU", "Suprafata utila -ha-", {}},
        {"VECINN", "Nord", vecini},            {"VECINE", "Est", vecini},
        {"VECINS", "Sud", vecini},             {"VECINV", "Vest", vecini},
        {"LOCALIT", "Localitatea", {}},        {"SIRUTA", "Cod SIRUTA", {}},
    };
    return cols;
}

// Replaces the parcels in one reset; every row set here is shown at once, with no search step.
void ParcelTableModel::setParcels(QList<Parcel> parcels) {
    beginResetModel();
    m_parcels = std::move(parcels);
    endResetModel();
}

int ParcelTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_parcels.size());
}
int ParcelTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns().size());
}

QVariant ParcelTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_parcels.size())
        return {};
    const QString& col = columns().at(index.column()).name;
    if (role == Qt::TextAlignmentRole)
        return rightAligned(col) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    // The row index is the list index directly.
    return parcelValue(m_parcels.at(index.row()), col);
}

QVariant ParcelTableModel::headerData(int section, Qt::Orientation o, int role) const {
    return title(columns(), section, o, role);
}

// First row whose idparc matches, or -1.
int ParcelTableModel::rowOf(qint64 idparc) const {
    for (int r = 0; r < m_parcels.size(); ++r)
        if (m_parcels.at(r).idparc == idparc)
            return r;
    return -1;
}

QStringList ParcelTableModel::bands() const { return bandsOf(columns()); }

// --- parcel list ----------------------------------------------------------------------------

const QList<GridColumn>& ParcelListModel::columns() {
    static const QString tarla = QStringLiteral("Tarla");
    static const QString parcela = QStringLiteral("Parcela");
    static const QString contract = QStringLiteral("Contract");
    static const QString arendator = QStringLiteral("Arendator");
    static const QString apia = QStringLiteral("Identificare APIA");
    static const QString cad = QStringLiteral("Numar cadastral");
    // Mixes six contract columns with parcel columns; data() answers the contract ones from the
    // row itself and passes the rest to parcelValue.
    static const QList<GridColumn> cols = {
        {"NRCON", "Numar", contract},          {"NRCPER", "/", contract},
        {"DATACON", "Din data", contract},     {"EXPIRA", "Expira la", contract},
        {"NUME1", "Nume si prenume", arendator}, {"CNP1", "CNP/CUI", arendator},
        {"TARLANR", "Tarla Numar", tarla},     {"PARCNR", "Numar", parcela},
        {"PARCDET", "/SubDiviziune", parcela}, {"APARCNR", "Nr. parcela", apia},
        {"ACULTNR", "Nr. cultura", apia},      {"SUPRAF", "Supraf.  -ha-", {}},
        {"BLOCF", "Bloc Fizic", {}},           {"ACT", "Act de proprietate", {}},
        {"NRCAD", "Nou", cad},                 {"NRCADOLD", "Vechi", cad},
    };
    return cols;
}

void ParcelListModel::setRows(QList<ParcelListRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ParcelListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}
int ParcelListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns().size());
}

QVariant ParcelListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QString& col = columns().at(index.column()).name;
    if (role == Qt::TextAlignmentRole)
        return rightAligned(col) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    const ParcelListRow& r = m_rows.at(index.row());
    // Contract fields first. Any other name falls through to parcelValue on the row's parcel, so a
    // name neither part knows shows blank.
    if (col == "NRCON") return QString::number(r.nrcon);
    if (col == "NRCPER") return r.nrcper;
    if (col == "DATACON") return dateText(r.datacon);
    if (col == "EXPIRA") return dateText(r.expira);
    if (col == "NUME1") return r.nume1;
    if (col == "CNP1") return r.cnp1;
    return parcelValue(r.parcel, col);
}

QVariant ParcelListModel::headerData(int section, Qt::Orientation o, int role) const {
    return title(columns(), section, o, role);
}

// First row whose parcel has this idparc, or -1.
int ParcelListModel::rowOfParcel(qint64 idparc) const {
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows.at(r).parcel.idparc == idparc)
            return r;
    return -1;
}

// When several rows share a parcel number, the first in list order is returned; -1 when none has
// it.
int ParcelListModel::rowOfParcelNumber(qint64 parcnr) const {
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows.at(r).parcel.parcnr == parcnr)
            return r;
    return -1;
}

QStringList ParcelListModel::bands() const { return bandsOf(columns()); }

}  // namespace tolvan
