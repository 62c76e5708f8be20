#pragma once
// The parcel list: every parcel of the active contracts, ordered by tarla and parcel, with
// exact-match search boxes, the count and area of the rows shown, and change and delete of
// a parcel. It stays open beside the register; each asks the other to reload after a change.

#include "contracts/core/register.h"
#include "platform/dbase/database.h"

#include <QDate>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tolvan {

class BandedHeader;
class ParcelListModel;
class ParcelEditor;
class RegisterWindow;
class NumericField;

class ParcelListWindow : public QWidget {
    Q_OBJECT
public:
    explicit ParcelListWindow(QWidget* parent = nullptr);
    ~ParcelListWindow() override;

    void setRegister(RegisterWindow* reg) { m_register = reg; }

    // Shows the window: the tarla list rebuilt, the list opened with the boxes as they stand.
    bool ShowList();
    // Refills the tarla list (back to " * indiferent *") and dates the statement.
    void BuildParcelQuery();
    // Only while shown: reopens the list keeping the chosen tarla and the parcel number.
    void ReloadParcelList();

    void Filtru();
    void UpdateTotals();
    void UpdateParcelButtons();
    void changeParcel();
    void deleteParcel();

    const ParcelListModel& rows() const { return *m_model; }
    ParcelEditor* parcelEditor() const { return m_editor; }
    int currentRow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ParcelListSearch currentSearch() const;
    bool reopen();
    void selectRow(int row);

    std::unique_ptr<dbase::Database> m_db;
    RegisterWindow* m_register = nullptr;
    QDate m_statementDate;
    int m_totalsGuard = 0;
    bool m_filling = false;

    ParcelListModel* m_model = nullptr;
    BandedHeader* m_header = nullptr;
    QTableView* m_grid = nullptr;
    ParcelEditor* m_editor = nullptr;
    QComboBox* m_tarlaNr = nullptr;
    NumericField* m_parcNr = nullptr;
    QLineEdit* m_parcDet = nullptr;
    NumericField* m_blocF = nullptr;
    NumericField* m_aparcNr = nullptr;
    QLabel* m_lines = nullptr;
    QLabel* m_area = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace tolvan
