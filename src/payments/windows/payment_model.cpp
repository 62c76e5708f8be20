/*
 * Presents one contract's payments as a flat, read-only table. setPayments replaces all rows in a
 * single reset, and data() builds each cell from the Payment by the name of its column. The static
 * column list supplies the names, titles and bands that data, headerData and bands read. Numeric
 * columns are right-aligned, and an empty optional amount shows as a blank cell.
 */
#include "payments/windows/payment_model.h"

#include "platform/text/numbers.h"

namespace tolvan {
namespace {

// Amounts are shown as fixed text with two decimals.
QString amount(double v) { return text::formatFixed(v, 2); }
// An optional without a value gives an empty string, so the cell stays blank instead of showing a
// number.
QString amount(const std::optional<double>& v) { return v ? amount(*v) : QString(); }

bool rightAligned(const QString& column) {
    // ANAFERENT is a year but is aligned with the numbers.
    static const QStringList numbers = {"ANAFERENT", "BUC", "PRETU", "BRUT", "DEPLATA", "PLATA"};
    return numbers.contains(column);
}

// Matched by column name. An unknown name returns an invalid QVariant and leaves the cell empty.
// BRUT is computed by brut() and not read from a stored field.
QVariant value(const Payment& p, const QString& column) {
    if (column == QLatin1String("DOCJUS")) return p.docjus;
    if (column == QLatin1String("NRP")) return p.nrp;
    if (column == QLatin1String("DATAP")) return dateText(p.datap);
    if (column == QLatin1String("TIPPLATAS")) return p.tipplataText();
    if (column == QLatin1String("ANAFERENT")) return QString::number(p.anaferent);
    if (column == QLatin1String("PRODUS")) return p.produs;
    if (column == QLatin1String("UM")) return p.um;
    if (column == QLatin1String("BUC")) return amount(p.buc);
    if (column == QLatin1String("PRETU")) return amount(p.pretu);
    if (column == QLatin1String("BRUT")) return amount(p.brut());
    if (column == QLatin1String("DEPLATA")) return amount(p.deplata);
    if (column == QLatin1String("PLATA")) return amount(p.plata);
    if (column == QLatin1String("SCOP")) return p.scop;
    return {};
}

}  // namespace

const QList<GridColumn>& PaymentTableModel::columns() {
    static const QString doc = QStringLiteral("Document justificativ");
    static const QString mod = QStringLiteral("Mod de plata");
    static const QString net = QStringLiteral("Valoare NET");
    // Columns sharing a band title sit side by side under one band: four under the document, two
    // under the mode of payment and two under the net value. An empty band leaves the column
    // without one.
    static const QList<GridColumn> cols = {
        {"DOCJUS", "Denumire", doc},         {"NRP", "Numar", doc},
        {"DATAP", "Din data", doc},          {"TIPPLATAS", "Tip plata", doc},
        {"ANAFERENT", "Anul aferent", {}},   {"PRODUS", "Denumire produs", mod},
        {"UM", "U.M.", mod},                 {"BUC", "Cantitate", {}},
        {"PRETU", "Pret unitar", {}},        {"BRUT", "Valoare BRUT", {}},
        {"DEPLATA", "De plata", net},        {"PLATA", "Platit", net},
        {"SCOP", "Scopul", {}},
    };
    return cols;
}

void PaymentTableModel::setPayments(QList<Payment> rows) {
    // The reset makes attached views drop every old row and index before the new list is shown.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int PaymentTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent has no children, which keeps the model flat.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PaymentTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns().size());
}

QVariant PaymentTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QString& col = columns().at(index.column()).name;
    // Alignment is answered before the display check, so numeric columns align even when their
    // cell is empty.
    if (role == Qt::TextAlignmentRole)
        return rightAligned(col) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    return value(m_rows.at(index.row()), col);
}

QVariant PaymentTableModel::headerData(int section, Qt::Orientation o, int role) const {
    // Only the horizontal display role gets a title; rows have no header text.
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columns().size())
        return {};
    return columns().at(section).title;
}

int PaymentTableModel::rowOf(qint64 idplata) const {
    // A linear search that returns the first row with the id.
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows.at(r).idplata == idplata)
            return r;
    return -1;
}

// One entry per column in column order, empty where a column has no band, so the list is as long
// as columns().
QStringList PaymentTableModel::bands() const {
    QStringList list;
    for (const GridColumn& c : columns())
        list << c.band;
    return list;
}

}  // namespace tolvan
