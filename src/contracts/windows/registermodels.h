#pragma once
// The grid models of the register and the parcel list: thin tables over the core's records,
// with the columns, titles and group headings the grids show, and the register's search
// (the core's ContractMatches) applied to contracts already read.

#include "contracts/core/records.h"
#include "contracts/core/register.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QStringList>

class QTableView;

namespace tolvan {

// One column of a grid: the table column it shows, its title and its group heading.
struct GridColumn {
    QString name;
    QString title;
    QString band;
};

// Sets each column of `grid` wide enough for its title and a usual value of its column.
void applyColumnWidths(QTableView* grid, const QList<GridColumn>& columns);

// Contracts list (`Cx`): every contract read, the rows that pass the search shown.
class ContractListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static const QList<GridColumn>& columns();

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces every contract read; nothing passes until applySearch.
    void setContracts(QList<Contract> contracts);
    // Shows the contracts that pass; without a search, every contract.
    void applySearch(const RegisterSearch& search, const QDate& today);
    void showAll();
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    const Contract& contract(int row) const { return m_all.at(m_shown.at(row)); }
    // Row shown for a contract id, or -1.
    int rowOf(qint64 idcon) const;
    QStringList bands() const;
    // Distinct non-blank values of a text column over every contract read, ascending (as
    // SQL's binary order gives them): the search lists, without reading the table again.
    QStringList distinct(QString Contract::*column) const;

private:
    QList<Contract> m_all;
    QList<int> m_shown;  // indexes into m_all, in list order
};

// Parcels list of the register (`Dx`).
class ParcelTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static const QList<GridColumn>& columns();

    using QAbstractTableModel::QAbstractTableModel;
    void setParcels(QList<Parcel> parcels);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    const Parcel& parcel(int row) const { return m_parcels.at(row); }
    int rowOf(qint64 idparc) const;
    QStringList bands() const;

private:
    QList<Parcel> m_parcels;
};

// Parcel list window's rows: parcels of active contracts with their contract.
class ParcelListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static const QList<GridColumn>& columns();

    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<ParcelListRow> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    const ParcelListRow& row(int r) const { return m_rows.at(r); }
    const QList<ParcelListRow>& rows() const { return m_rows; }
    int rowOfParcel(qint64 idparc) const;
    int rowOfParcelNumber(qint64 parcnr) const;
    QStringList bands() const;

private:
    QList<ParcelListRow> m_rows;
};

}  // namespace tolvan
