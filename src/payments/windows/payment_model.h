#pragma once
// The payments grid's rows: a thin table over the Plati2 rows of one contract, with the
// thirteen columns, their titles and the three bands above them.

#include "contracts/windows/registermodels.h"
#include "payments/core/payment_records.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace tolvan {

class PaymentTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static const QList<GridColumn>& columns();

    using QAbstractTableModel::QAbstractTableModel;
    void setPayments(QList<Payment> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    const QList<Payment>& payments() const { return m_rows; }
    const Payment& payment(int row) const { return m_rows.at(row); }
    // Row of a payment id, or -1.
    int rowOf(qint64 idplata) const;
    QStringList bands() const;

private:
    QList<Payment> m_rows;
};

}  // namespace tolvan
