#pragma once
// "Rapoarte Diverse - Alegere conditii": the kind of list (contracts or parcels), a
// condition per column, the three models per kind ("&Creaza Raport"), and arranging or
// putting back a model ("&Model de listare"). The window keeps its choices for the run;
// its value lists are read again at every opening.
//
//   FilterReportWindow w(toolbar);
//   w.Run(unit);   // modal until "&Renunt" or Esc; each report leaves it open

#include "reports/core/filter_report.h"
#include "reports/core/report_output.h"

#include <QDialog>
#include <QHash>
#include <QList>

class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QRadioButton;

namespace tolvan {

class DateField;
class NumericField;

class FilterReportWindow : public QDialog {
    Q_OBJECT
public:
    explicit FilterReportWindow(QWidget* parent = nullptr);

    // Refills the lists (with the progress window) and shows the window modally.
    void Run(const ReportUnit& unit);
    // The lists read again from the data folder; false (with Mesaj) when they cannot be.
    bool refillLists();

    FilterBase base() const;
    void setBase(FilterBase base);
    // The conditions the controls describe, in the window's order; empty when none is set.
    QList<FilterCondition> conditions() const;

    // "Dupa Modelul n": the report, a failure shown with Mesaj "Creare raport".
    void createReport(int model);
    // "Aranjare model" and "Refa modelul initial" for model n of the chosen kind.
    void arrangeModel(int model);
    void resetModel(int model);

    // Controls by their name (the window's field names: "NrCon0", "Nume1", "TarlaNr" ...).
    QComboBox* list(const QString& name) const { return m_lists.value(name); }
    QGroupBox* parcelPanel() const { return m_parcelPanel; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* modelButton() const { return m_models; }
    QMenu* createMenu() const { return m_createMenu; }
    QMenu* modelMenu() const { return m_modelMenu; }

    // A range: "Indiferent" / "In intervalul" and its two fields.
    struct Range {
        QString column;
        QRadioButton* any = nullptr;
        QRadioButton* between = nullptr;
        QWidget* from = nullptr;
        QWidget* to = nullptr;
    };
    const Range* range(const QString& column) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QComboBox* addList(const QString& name, const QString& column);
    Range& addRange(const QString& column, QWidget* from, QWidget* to);
    QWidget* rangeRow(const Range& r);
    NumericField* number(const QString& name, int digits, int decimals);
    DateField* date(const QString& name);

    QRadioButton* m_contracts = nullptr;
    QRadioButton* m_parcels = nullptr;
    QGroupBox* m_parcelPanel = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_models = nullptr;
    QPushButton* m_renunt = nullptr;
    QMenu* m_createMenu = nullptr;
    QMenu* m_modelMenu = nullptr;
    QHash<QString, QComboBox*> m_lists;       // by field name
    QHash<QString, QString> m_listColumns;    // field name -> column
    QList<Range> m_ranges;
    ReportUnit m_unit;
};

}  // namespace tolvan
