/*
 * Builds and runs the program's administration dialog, which holds a password change, the unit's
 * locality type, name and county, the tax constants of a chosen year with where each value was
 * read from, a menu of print templates, and the server and automatic-backup paths.
 * ShowAdministration clears the password boxes, fills every field from the shared administration()
 * values through showValues and runs the dialog modally. It returns Closed unless a change or
 * removal of the server path ended it with EndProgram. Memoreaza copies the fields back into
 * administration() and saves them, closing only when the save succeeds. An event filter turns
 * Enter into a move to the next field.
 */
#include "admin/windows/administration_window.h"

#include "contracts/windows/numeric_field.h"
#include "platform/text/numbers.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/counties.h"
#include "startup/core/interaction.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolvan {
namespace {

// A print template: the caption of its submenu and the file name handed to the edit and reset
// handlers.
struct TemplateEntry {
    const char* caption;
    const char* file;
};
// One submenu is built per entry, in this order.
constexpr TemplateEntry kTemplates[] = {
    {"Contract de Arenda", "ModCon3.rtf"},
    {"Alt fel de Contract", "ModCon4.rtf"},
    {"Tabel nominal de la Contracte", "TabNom.xls"},
    {"Borderou Plati Arenda", "BordPLC.xls"},
    {"Dispozitie de plata", "DispPlata.rtf"},
    {"Aviz de insotire a marfii", "Aviz.xls"},
    {"Cerere si Oferta de vanzare", "COf.rtf"},
};

// Creates a NumericField owned by `parent`. Its object name also names its source label, so BazaC
// gets a label named BazaCSursa.
NumericField* numberField(const QString& name, int maskInt, int maskZec, int maxLength,
                          QWidget* parent) {
    auto* field = new NumericField(parent);
    field->setObjectName(name);
    field->setMaskInt(maskInt);
    field->setMaskZec(maskZec);
    field->setMaxLength(maxLength);
    return field;
}

// Where a shown value comes from: "din CONST2025", "din CONST" or "implicit".
QString sourceText(const QString& section) {
    return section.isEmpty() ? QStringLiteral("implicit") : QStringLiteral("din ") + section;
}

// The icon comes from the parent's style, so `parent` must not be null.
QToolButton* pathButton(const QString& hint, QStyle::StandardPixmap icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

}  // namespace

// Only builds the widgets, from top to bottom. They are filled later by showValues, when
// ShowAdministration runs. The window flags leave just the title and the close button.
AdministrationWindow::AdministrationWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AdministrationWindow"));
    setWindowTitle(QStringLiteral("Administrare program"));
    setFixedSize(434, 560);
    auto* layout = new QVBoxLayout(this);

    auto* passwordGroup = new QGroupBox(QStringLiteral(" Schimbare parola  "), this);
    auto* passwordForm = new QFormLayout(passwordGroup);
    m_edit1 = new QLineEdit(passwordGroup);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit2 = new QLineEdit(passwordGroup);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    for (QLineEdit* box : {m_edit1, m_edit2}) {
        SetPasswordEcho(box);
        box->setMaxLength(32);
    }
    m_changePassword = new QPushButton(QStringLiteral("&Schimba parola"), passwordGroup);
    m_changePassword->setObjectName(QStringLiteral("SchimbaParola"));
    // With auto-default off, Enter in a password box does not press this button directly.
    // eventFilter decides what Enter does.
    m_changePassword->setAutoDefault(false);
    passwordForm->addRow(QStringLiteral("Parola noua"), m_edit1);
    passwordForm->addRow(QStringLiteral("Inca odata"), m_edit2);
    passwordForm->addRow(QString(), m_changePassword);
    layout->addWidget(passwordGroup);

    auto* unitForm = new QFormLayout;
    m_tipLoc = new QComboBox(this);
    m_tipLoc->setObjectName(QStringLiteral("TipLocC"));
    m_tipLoc->addItems(localityTypes());
    m_comuna = new QLineEdit(this);
    m_comuna->setObjectName(QStringLiteral("ComunaE"));
    m_comuna->setValidator(new UpperCaseValidator(m_comuna));
    m_judet = new QComboBox(this);
    m_judet->setObjectName(QStringLiteral("JudetC"));
    m_judet->addItems(countyList());
    unitForm->addRow(QStringLiteral("Tip localitate"), m_tipLoc);
    unitForm->addRow(QStringLiteral("Denumire Unitate"), m_comuna);
    unitForm->addRow(QStringLiteral("Judetul"), m_judet);
    layout->addLayout(unitForm);

    auto* constants = new QGroupBox(QStringLiteral("Constante de calcul"), this);
    auto* constantsForm = new QFormLayout(constants);
    m_bazaC = numberField(QStringLiteral("BazaC"), 3, 2, 6, constants);
    m_impozit = numberField(QStringLiteral("Impozit"), 3, 2, 6, constants);
    m_cassp = numberField(QStringLiteral("CASSP"), 0, 0, 10, constants);
    m_salarMin = numberField(QStringLiteral("SalarMin"), 6, 0, 6, constants);
    m_pretGrau = numberField(QStringLiteral("PretGrau"), 5, 2, 8, constants);
    m_year = new QComboBox(constants);
    m_year->setObjectName(QStringLiteral("AnConstante"));
    constantsForm->addRow(QStringLiteral("Pentru anul"), m_year);
    // Must stay in the order of taxConstantKeys(), because showYear fills field i and source label
    // i from key i.
    const std::pair<const char*, NumericField*> rows[] = {
        {"Baza de calcul (%)", m_bazaC},  {"Impozit (%)", m_impozit},
        {"Procent C.A.S.S. (%)", m_cassp}, {"Salariul minim brut", m_salarMin},
        {"Pret grau - LEI/Kg", m_pretGrau}};
    for (const auto& [caption, field] : rows) {
        auto* source = new QLabel(constants);
        source->setObjectName(field->objectName() + QStringLiteral("Sursa"));
        // Sized for the widest source text, so the row does not shift when a year with a different
        // source is shown.
        source->setMinimumWidth(source->fontMetrics().horizontalAdvance(QStringLiteral("din CONST0000")));
        m_sources << source;
        auto* line = new QHBoxLayout;
        line->addWidget(field, 1);
        line->addWidget(source);
        constantsForm->addRow(QString::fromLatin1(caption), line);
    }
    layout->addWidget(constants);
    // Enter in this field is swallowed without moving the focus (see eventFilter).
    m_lastUnitField = m_pretGrau;

    m_templates = new QToolButton(this);
    m_templates->setObjectName(QStringLiteral("ModeleListare"));
    m_templates->setText(QStringLiteral("Modele pentru &listare"));
    m_templates->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(m_templates);
    // Needs m_templates to exist already, because the menu is attached to it.
    buildTemplateMenu();

    auto* paths = new QGroupBox(QStringLiteral("Salvare automata / Lucru in retea"), this);
    auto* pathsGrid = new QFormLayout(paths);
    m_caleServer = new QLabel(QStringLiteral("-"), paths);
    m_caleServer->setObjectName(QStringLiteral("CaleServer"));
    m_caleSalvari = new QLabel(QStringLiteral("-"), paths);
    m_caleSalvari->setObjectName(QStringLiteral("CaleSalvari"));
    // A long path takes more lines rather than being cut at the window's edge.
    for (QLabel* path : {m_caleServer, m_caleSalvari}) path->setWordWrap(true);
    auto* serverRow = new QHBoxLayout;
    auto* changeServer = pathButton(QStringLiteral("Modificare cale server."), QStyle::SP_DirOpenIcon, paths);
    changeServer->setObjectName(QStringLiteral("ModificaServer"));
    auto* clearServer = pathButton(QStringLiteral("Stergere cale server. Lucru local."),
                                   QStyle::SP_DialogDiscardButton, paths);
    clearServer->setObjectName(QStringLiteral("StergeServer"));
    serverRow->addWidget(m_caleServer, 1);
    serverRow->addWidget(changeServer);
    serverRow->addWidget(clearServer);
    auto* backupRow = new QHBoxLayout;
    auto* changeBackup = pathButton(QStringLiteral("Modificare cale salvari automate."),
                                    QStyle::SP_DirOpenIcon, paths);
    changeBackup->setObjectName(QStringLiteral("ModificaSalvari"));
    auto* clearBackup = pathButton(QStringLiteral("Stergere cale salvari automate."),
                                   QStyle::SP_DialogDiscardButton, paths);
    clearBackup->setObjectName(QStringLiteral("StergeSalvari"));
    backupRow->addWidget(m_caleSalvari, 1);
    backupRow->addWidget(changeBackup);
    backupRow->addWidget(clearBackup);
    pathsGrid->addRow(QStringLiteral("Cale Server :"), serverRow);
    pathsGrid->addRow(QStringLiteral("Cale Salvari :"), backupRow);
    layout->addWidget(paths);

    auto* bottom = new QHBoxLayout;
    auto* memo = new QPushButton(QStringLiteral("&Memoreaza"), this);
    memo->setObjectName(QStringLiteral("MemoBut"));
    auto* cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    cancel->setObjectName(QStringLiteral("RenuntBut"));
    for (QPushButton* b : {memo, cancel})
        b->setAutoDefault(false);
    bottom->addStretch();
    bottom->addWidget(memo);
    bottom->addWidget(cancel);
    bottom->addStretch();
    layout->addLayout(bottom);

    // Only these widgets get the Enter handling. The path buttons and the bottom buttons keep Qt's
    // own key behaviour.
    for (QWidget* w : std::initializer_list<QWidget*>{m_edit1, m_edit2, m_tipLoc, m_comuna, m_judet,
                                                      m_year, m_bazaC, m_impozit, m_cassp, m_salarMin, m_pretGrau})
        w->installEventFilter(this);

    connect(m_changePassword, &QPushButton::clicked, this,
            &AdministrationWindow::changePasswordClicked);
    connect(memo, &QPushButton::clicked, this, &AdministrationWindow::saveSettings);
    // activated is emitted only for a choice made by the user, so showYear's own setCurrentIndex
    // does not re-enter here. The item data holds the year as an int.
    connect(m_year, &QComboBox::activated, this,
            [this](int index) { showYear(m_year->itemData(index).toInt()); });
    connect(cancel, &QPushButton::clicked, this, &AdministrationWindow::reject);
    // A server path that was changed successfully ends the dialog with EndProgram after the labels
    // are refreshed.
    connect(changeServer, &QToolButton::clicked, this, [this] {
        if (ChangeServerPath(administration())) {
            showValues();
            endProgram();
        }
    });
    connect(clearServer, &QToolButton::clicked, this, [this] {
        // A stored server path shorter than seven characters counts as nothing to delete. A
        // balloon is shown and nothing changes.
        if (administration().caleServer.size() < 7) {
            ShowProblemBalloon(QStringLiteral("Nu aveti ce sterge."), m_caleServer);
            return;
        }
        if (RemoveServerPath(administration())) {
            showValues();
            endProgram();
        }
    });
    connect(changeBackup, &QToolButton::clicked, this, [this] {
        if (ChangeBackupPath(administration()))
            showValues();
    });
    connect(clearBackup, &QToolButton::clicked, this, [this] {
        // A backup path of fewer than two characters after trimming counts as automatic backup
        // already off.
        if (administration().caleSalvari.trimmed().size() < 2) {
            ShowProblemBalloon(QStringLiteral("Salvarea automata este deja dezactivata."), m_caleSalvari);
            return;
        }
        if (RemoveBackupPath(administration()))
            showValues();
    });
}

// Every action starts disabled until setTemplateHandlers supplies a handler. Each lambda captures
// its file name by value and checks again at trigger time that the handler is set.
void AdministrationWindow::buildTemplateMenu() {
    auto* menu = new QMenu(m_templates);
    menu->setObjectName(QStringLiteral("ModeleMenu"));
    for (const TemplateEntry& entry : kTemplates) {
        QMenu* sub = menu->addMenu(QString::fromLatin1(entry.caption));
        const QString file = QString::fromLatin1(entry.file);
        QAction* edit = sub->addAction(QStringLiteral("Modifica Modelul"));
        QAction* reset = sub->addAction(QStringLiteral("Refa Modelul initial"));
        edit->setEnabled(false);
        reset->setEnabled(false);
        connect(edit, &QAction::triggered, this, [this, file] {
            if (m_editTemplate)
                m_editTemplate(file);
        });
        connect(reset, &QAction::triggered, this, [this, file] {
            if (m_resetTemplate)
                m_resetTemplate(file);
        });
    }
    m_templates->setMenu(menu);
}

// Stores both handlers and enables each action from its text. "Modifica Modelul" follows the edit
// handler, and every other action follows the reset handler. An empty handler leaves its actions
// disabled.
void AdministrationWindow::setTemplateHandlers(TemplateHandler edit, TemplateHandler reset) {
    m_editTemplate = std::move(edit);
    m_resetTemplate = std::move(reset);
    const auto submenus = m_templates->menu()->findChildren<QMenu*>();
    for (QMenu* sub : submenus) {
        const auto actions = sub->actions();
        for (QAction* action : actions)
            action->setEnabled(action->text() == QLatin1String("Modifica Modelul")
                                   ? static_cast<bool>(m_editTemplate)
                                   : static_cast<bool>(m_resetTemplate));
    }
}

// The combo boxes are set from the stored indices. The year list is rebuilt from ConstantYears for
// the current year, and then the current year's constants are shown.
void AdministrationWindow::showValues() {
    const AdministrationValues& v = administration();
    m_tipLoc->setCurrentIndex(v.tipLoc);
    m_comuna->setText(v.comuna);
    m_judet->setCurrentIndex(v.judet);
    m_caleServer->setText(BreakablePath(v.caleServer));
    m_caleSalvari->setText(BreakablePath(v.caleSalvari));
    const int current = QDate::currentDate().year();
    m_year->clear();
    for (int year : ConstantYears(current))
        m_year->addItem(QString::number(year), year);
    showYear(current);
}

void AdministrationWindow::showYear(int year) {
    // findData gives -1 for a year missing from the list, and the max turns that into the first
    // item. The constants are still loaded for the year asked for, so year 2030 absent from the
    // list shows the first listed year in the combo but 2030's values.
    m_year->setCurrentIndex(std::max(0, m_year->findData(year)));
    const YearConstants y = LoadYearConstants(year);
    NumericField* fields[] = {m_bazaC, m_impozit, m_cassp, m_salarMin, m_pretGrau};
    // Key i fills field i and its source label i with the value and with the section it came from.
    for (int i = 0; i < taxConstantKeys().size(); ++i) {
        const QString& key = taxConstantKeys().at(i);
        fields[i]->setText(text::formatShortest(y.values.value(key), 4));
        m_sources[i]->setText(sourceText(y.from(key)));
    }
}

// The outcome is reset to Closed on every call, so only an endProgram during this run returns
// EndProgram. The password boxes are emptied so an earlier entry never shows again.
AdministrationWindow::Outcome AdministrationWindow::ShowAdministration() {
    m_outcome = Outcome::Closed;
    m_edit1->clear();
    m_edit2->clear();
    showValues();
    m_tipLoc->setFocus();
    ExecOver(this, OwnerWindow(this));
    return m_outcome;
}

// The year is read from the combo's item data, not from its text. The locality type and the county
// are stored as combo indices, the same ones showValues restores.
void AdministrationWindow::collectFields(AdministrationValues& values) const {
    values.tipLoc = m_tipLoc->currentIndex();
    values.comuna = m_comuna->text();
    values.judet = m_judet->currentIndex();
    values.constantsYear = m_year->currentData().toInt();
    values.bazaC = m_bazaC->value();
    values.impozit = m_impozit->value();
    values.cassp = m_cassp->value();
    values.salarMin = m_salarMin->value();
    values.pretGrau = m_pretGrau->value();
}

// The fields are written into the shared administration() values before saving. A failed save
// therefore leaves the edited values in memory while the dialog stays open with the error shown.
void AdministrationWindow::saveSettings() {
    AdministrationValues& values = administration();
    collectFields(values);
    QString error;
    if (!SaveAdministrationSettings(values, &error)) {
        Mesaj(windowTitle(), error, ButtonOk, KindError);
        return;
    }
    accept();
}

// The boxes are cleared only when the change succeeds, so after a refusal the user can correct
// what was typed.
void AdministrationWindow::changePasswordClicked() {
    if (ChangeAdministratorPassword(m_edit1->text(), m_edit2->text())) {
        m_edit1->clear();
        m_edit2->clear();
    }
}

// The outcome is set before reject(), so the exec in ShowAdministration returns and reports
// EndProgram.
void AdministrationWindow::endProgram() {
    m_outcome = Outcome::EndProgram;
    reject();
}

// Keys other than Return and Enter pass on unchanged. Enter in Edit1 moves to Edit2, Enter in
// Edit2 clicks the password button, Enter in the last constant field does nothing, and Enter
// elsewhere moves to the next child. Returning true keeps the key from reaching the widget and the
// dialog.
bool AdministrationWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    if (watched == m_edit1)
        m_edit2->setFocus();
    else if (watched == m_edit2)
        m_changePassword->click();
    else if (watched != m_lastUnitField)
        focusNextChild();
    return true;
}

}  // namespace tolvan
