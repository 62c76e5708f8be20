#pragma once
// The small selection dialogs of the contract reports: "Borderou" (lessee, locality, type
// and date of the physical-block schedule), "Tabel A.P.I.A." (lessee, contract numbers and
// the table's options) and "Rapoarte" (a year). Each Run fills its lists, shows itself
// modally and answers whether the user accepted; the caller reads the choice.

#include "reports/core/contract_list_reports.h"
#include "reports/core/crosstab_reports.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tolvan {

class DateField;
class NumericField;

// Enter walks the fields, Esc cancels; a button acts on Enter when it has the focus.
class SelectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelectionDialog(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Shows the dialog modally over its owner; true when accepted.
    bool execOverOwner();
};

class BlockScheduleDialog : public SelectionDialog {
    Q_OBJECT
public:
    explicit BlockScheduleDialog(QWidget* parent = nullptr);
    // Refills the three lists (the first item chosen) and shows the dialog. The date keeps
    // the last choice of the run.
    bool Run();
    BlockScheduleChoice choice() const;

    QComboBox* lesseeList() const { return m_arendas; }
    QComboBox* localityList() const { return m_localit; }
    QComboBox* typeList() const { return m_tipCon; }
    DateField* dateField() const { return m_dataC; }
    QPushButton* acceptButton() const { return m_amAles; }

private:
    QComboBox* m_arendas = nullptr;
    QComboBox* m_localit = nullptr;
    QComboBox* m_tipCon = nullptr;
    DateField* m_dataC = nullptr;
    QPushButton* m_amAles = nullptr;
};

class ApiaDialog : public SelectionDialog {
    Q_OBJECT
public:
    explicit ApiaDialog(QWidget* parent = nullptr);
    // Refills the lessees, presets the details box from the setting and shows the dialog;
    // on acceptance the details box is stored in the setting.
    bool Run();
    ApiaChoice choice() const;

    // "&Arata Tabelul": a reversed number range is shown ("Alegere contracte") and the
    // dialog stays open.
    void showTable();

    QComboBox* lesseeList() const { return m_nume2; }
    QCheckBox* onlyNumbersBox() const { return m_doarNrCon; }
    NumericField* fromField() const { return m_nrCon0; }
    NumericField* toField() const { return m_nrCon1; }
    QCheckBox* detailsBox() const { return m_detCon; }
    QCheckBox* apiaParcelsBox() const { return m_parcApia; }
    QPushButton* acceptButton() const { return m_arata; }

private:
    QComboBox* m_nume2 = nullptr;
    QCheckBox* m_doarNrCon = nullptr;
    NumericField* m_nrCon0 = nullptr;
    NumericField* m_nrCon1 = nullptr;
    QCheckBox* m_detCon = nullptr;
    QCheckBox* m_parcApia = nullptr;
    QPushButton* m_arata = nullptr;
};

class YearDialog : public SelectionDialog {
    Q_OBJECT
public:
    explicit YearDialog(QWidget* parent = nullptr);
    // The header shows `header`; the years are this year and the two before, the first chosen.
    bool Run(const QString& header, const QDate& today = QDate::currentDate());
    int year() const;

    QComboBox* yearList() const { return m_years; }
    QLabel* headerLabel() const { return m_header; }
    QPushButton* acceptButton() const { return m_amAles; }

private:
    QLabel* m_header = nullptr;
    QComboBox* m_years = nullptr;
    QPushButton* m_amAles = nullptr;
};

}  // namespace tolvan
