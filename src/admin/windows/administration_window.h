#pragma once
// "Administrare program": unit data, calculation constants, administrator password,
// server folder and automatic backup folder, template editing.

#include "admin/core/administration.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tolvan {

class NumericField;

class AdministrationWindow : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Closed, EndProgram };

    explicit AdministrationWindow(QWidget* parent = nullptr);

    // Clears the password boxes, focuses "Tip localitate" and shows the window modally.
    Outcome ShowAdministration();

    // Shows administration() in the fields (after LoadAdministrationSettings).
    void showValues();
    // Shows the constants of another year, each with the section it comes from.
    void showYear(int year);

    // "Modifica Modelul" / "Refa Modelul initial" of one template file; until set, the
    // template entries are shown disabled.
    using TemplateHandler = std::function<void(const QString& fileName)>;
    void setTemplateHandlers(TemplateHandler edit, TemplateHandler reset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTemplateMenu();
    void saveSettings();
    void changePasswordClicked();
    void collectFields(AdministrationValues& values) const;
    void endProgram();

    QLineEdit* m_edit1;
    QLineEdit* m_edit2;
    QPushButton* m_changePassword;
    QComboBox* m_tipLoc;
    QLineEdit* m_comuna;
    QComboBox* m_judet;
    QComboBox* m_year;
    NumericField* m_bazaC;
    NumericField* m_impozit;
    NumericField* m_cassp;
    NumericField* m_salarMin;
    NumericField* m_pretGrau;
    QList<QLabel*> m_sources;  // beside each constant: the section it comes from
    QToolButton* m_templates;
    QLabel* m_caleServer;
    QLabel* m_caleSalvari;
    QWidget* m_lastUnitField;
    TemplateHandler m_editTemplate;
    TemplateHandler m_resetTemplate;
    Outcome m_outcome = Outcome::Closed;
};

}  // namespace tolvan
