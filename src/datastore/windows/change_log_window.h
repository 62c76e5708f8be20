#pragma once
// "Istoric modificari date": the change log, read-only, oldest row first.

#include "datastore/core/changelog.h"

#include <QAbstractTableModel>
#include <QDialog>

class QTableView;
class QPushButton;

namespace tolvan {

// Thin model over the rows of the log: Data, Ora, Actiunea, Operator.
class LogModel : public QAbstractTableModel {
public:
    enum Column { ColData, ColOra, ColActiune, ColOperator, ColumnCount };

    void setRows(QList<LogRow> rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<LogRow> m_rows;
};

class ChangeLogWindow : public QDialog {
public:
    explicit ChangeLogWindow(QWidget* parent = nullptr);

    // Reads the log and shows the window modally; a log that cannot be read is reported
    // with Mesaj and the window is not shown. The rows are released when it closes.
    void ShowLog();

    // For tests: fills the grid without showing the window; false with Mesaj on an error.
    bool loadRows();

    QTableView* grid() const { return m_grid; }
    LogModel* model() { return &m_model; }

private:
    void alignBand();

    LogModel m_model;
    QTableView* m_grid = nullptr;
    QWidget* m_band = nullptr;
    QPushButton* m_close = nullptr;
};

// The utility menu item "Istoricul modificarii datelor".
void ShowChangeLogWindow(QWidget* parent = nullptr);

}  // namespace tolvan
