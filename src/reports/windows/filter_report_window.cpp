/*
 * Builds the modal dialog of filter conditions and turns its controls into FilterCondition lists.
 * The constructor lays out the base choice, the contract panel, a parcel panel that is visible
 * only for parcels, and the buttons with their drop-down menus. Every combo box is registered by
 * field name in m_lists and m_listColumns, and every range by column in m_ranges. conditions()
 * walks filterColumns() and reads the control found for each column. Run stores the report unit,
 * refills the lists from the database and shows the dialog; createReport opens the database and
 * hands the conditions to FilterReport.
 */
#include "reports/windows/filter_report_window.h"

#include "contracts/windows/numeric_field.h"
#include "datastore/windows/combofill.h"
#include "platform/widgets/datefield.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tolvan {
namespace {

// Index 0 of each list holds one of these "any" entries, and conditions() skips index 0, so the
// leading space changes only what is shown.
const QString kAny = QStringLiteral(" * indiferent *");
const QString kAnyPlain = QStringLiteral("* indiferent *");

// refillLists does not clear the land-use list, so these fixed items stay. Their first entry sits
// at index 0 and means no condition.
const QStringList& landUses() {
    static const QStringList items = {
        "* indiferent *",
        "Teren arabil",
        "Pasuni naturale",
        "Fanete naturale",
        "Vii, pepiniere viticole si hameisti",
        "Teren cu vii abandonate",
        "Livezi, pepiniere, arbusti fructiferi",
        "Paduri",
        "Drumuri si cai ferate",
        "Constructii",
        "Terenuri degradate si neproductive",
        "Ape si balti"};
    return items;
}

// Labels go in grid column 0, aligned right against their controls.
QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace

FilterReportWindow::FilterReportWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FilterReportWindow"));
    setWindowTitle(QStringLiteral("Rapoarte Diverse - Alegere conditii"));
    setModal(true);

    // "RAPORTARE PE"
    auto* baseBox = new QGroupBox(QStringLiteral("RAPORTARE PE"), this);
    baseBox->setObjectName(QStringLiteral("Baza"));
    m_contracts = new QRadioButton(QStringLiteral("CONTRACTE"), baseBox);
    m_parcels = new QRadioButton(QStringLiteral("SUPRAFETE"), baseBox);
    m_contracts->setObjectName(QStringLiteral("CONTRACTE"));
    m_parcels->setObjectName(QStringLiteral("SUPRAFETE"));
    m_contracts->setChecked(true);
    auto* baseLayout = new QHBoxLayout(baseBox);
    baseLayout->addWidget(m_contracts);
    baseLayout->addWidget(m_parcels);
    baseLayout->addStretch();

    // Contract conditions, always offered.
    auto* contractBox = new QGroupBox(QStringLiteral("Conditii contract"), this);
    auto* cg = new QGridLayout(contractBox);
    int row = 0;
    // row is captured by reference and shared by both grids; it is reset to 0 before the parcel
    // grid. The default span of 3 lets a single control cover columns 1 to 3, as a pair from
    // addPair does.
    auto addLine = [&](QGridLayout* g, const QString& text, QWidget* w, int span = 3) {
        g->addWidget(label(text, w->parentWidget()), row, 0);
        g->addWidget(w, row, 1, 1, span);
        ++row;
    };
    addLine(cg, QStringLiteral("Tip Contract"), addList(QStringLiteral("TipCon"), "TIPCON"));
    addLine(cg, QStringLiteral("Numar Contract"),
            rangeRow(addRange("NRCON", number(QStringLiteral("NrCon0"), 12, 0),
                              number(QStringLiteral("NrCon1"), 12, 0))));
    addLine(cg, QStringLiteral("Data Contractului"),
            rangeRow(addRange("DATACON", date(QStringLiteral("DataCon0")),
                              date(QStringLiteral("DataCon1")))));
    addLine(cg, QStringLiteral("Data Expirarii"),
            rangeRow(addRange("EXPIRA", date(QStringLiteral("Expira0")),
                              date(QStringLiteral("Expira1")))));
    addLine(cg, QStringLiteral("Arendator"), addList(QStringLiteral("Nume1"), "NUME1"));
    addLine(cg, QStringLiteral("CNP/CF"), addList(QStringLiteral("CNP1"), "CNP1"));
    addLine(cg, QStringLiteral("Adresa"), addList(QStringLiteral("Adresa1"), "ADRESA1"));
    addLine(cg, QStringLiteral("Localitatea"), addList(QStringLiteral("Loc1"), "LOC1"));
    addLine(cg, QStringLiteral("Arendas"), addList(QStringLiteral("Nume2"), "NUME2"));
    addLine(cg, QStringLiteral("CNP/CF"), addList(QStringLiteral("CNP2"), "CNP2"));
    addLine(cg, QStringLiteral("Suprafata Totala (ha)"),
            rangeRow(addRange("SUPRAFT", number(QStringLiteral("SuprafT0"), 10, 4),
                              number(QStringLiteral("SuprafT1"), 10, 4))));
    // The payment unit stands beside the value range; it is a condition of its own.
    QWidget* value = rangeRow(addRange("VALOARE", number(QStringLiteral("Valoare0"), 12, 4),
                                       number(QStringLiteral("Valoare1"), 12, 4)));
    QComboBox* unit = addList(QStringLiteral("TipPlata"), "TIPPLATA");
    unit->setMinimumContentsLength(8);
    // The cast relies on rangeRow giving its widget a QHBoxLayout.
    static_cast<QHBoxLayout*>(value->layout())->addWidget(unit);
    addLine(cg, QStringLiteral("Valoare"), value);
    // A stretch row under the last line keeps the lines packed at the top when the panel grows.
    cg->setRowStretch(row, 1);

    // Parcel conditions, for "SUPRAFETE" only.
    m_parcelPanel = new QGroupBox(QStringLiteral("Conditii parcele"), this);
    auto* pg = new QGridLayout(m_parcelPanel);
    row = 0;
    auto addPair = [&](const QString& text1, QWidget* w1, const QString& text2, QWidget* w2) {
        pg->addWidget(label(text1, m_parcelPanel), row, 0);
        pg->addWidget(w1, row, 1);
        pg->addWidget(label(text2, m_parcelPanel), row, 2);
        pg->addWidget(w2, row, 3);
        ++row;
    };
    addLine(pg, QStringLiteral("Act de proprietate"), addList(QStringLiteral("Act"), "ACT"));
    addPair(QStringLiteral("Tarla Denumire"), addList(QStringLiteral("TarlaDen"), "TARLADEN"),
            QStringLiteral("Numarul"), addList(QStringLiteral("TarlaNr"), "TARLANR"));
    addPair(QStringLiteral("Parcela Numarul"), addList(QStringLiteral("ParcNr"), "PARCNR"),
            QStringLiteral("Bloc Fizic Numarul"), addList(QStringLiteral("BlocF"), "BLOCF"));
    addPair(QStringLiteral("Nr.Cadastral Nou"), addList(QStringLiteral("NrCad"), "NRCAD"),
            QStringLiteral("Vechi"), addList(QStringLiteral("NrCadOld"), "NRCADOLD"));
    addPair(QStringLiteral("Identificare A.P.I.A.\nParcela Nr."),
            addList(QStringLiteral("AParcNr"), "APARCNR"), QStringLiteral("Numar cultura"),
            addList(QStringLiteral("ACultNr"), "ACULTNR"));
    addLine(pg, QStringLiteral("Suprafata Parcela (ha)"),
            rangeRow(addRange("SUPRAF", number(QStringLiteral("Supraf0"), 10, 4),
                              number(QStringLiteral("Supraf1"), 10, 4))));
    addLine(pg, QStringLiteral("Suprafata Utila (ha)"),
            rangeRow(addRange("SUPU", number(QStringLiteral("Supu0"), 10, 4),
                              number(QStringLiteral("Supu1"), 10, 4))));
    QComboBox* categ = addList(QStringLiteral("Categ"), "CATEG");
    categ->addItems(landUses());
    addLine(pg, QStringLiteral("Categoria"), categ);
    addLine(pg, QStringLiteral("Cultura"), addList(QStringLiteral("Cultura"), "CULTURA"));
    addLine(pg, QStringLiteral("Localitatea"), addList(QStringLiteral("Localit"), "LOCALIT"));
    pg->setRowStretch(row, 1);
    // Hidden at first because CONTRACTE starts checked; the toggled handler below shows the panel.
    m_parcelPanel->setVisible(false);
    connect(m_parcels, &QRadioButton::toggled, this, [this](bool parcels) {
        m_parcelPanel->setVisible(parcels);
        // Wider with the parcel panel: moved back onto the screen at once, buttons and all.
        if (isVisible()) {
            layout()->activate();
            FitToScreen(this);
        }
    });

    // Buttons and their menus.
    m_create = new QPushButton(QStringLiteral("&Creaza Raport"), this);
    m_create->setObjectName(QStringLiteral("CreazaRaport"));
    m_models = new QPushButton(QStringLiteral("&Model de listare"), this);
    m_models->setObjectName(QStringLiteral("ModelListare"));
    m_renunt = new QPushButton(QStringLiteral("&Renunt"), this);
    m_renunt->setObjectName(QStringLiteral("Renunt"));
    // With autoDefault off, Enter never presses a button by default, and keyPressEvent decides
    // what Enter does.
    for (QPushButton* b : {m_create, m_models, m_renunt}) b->setAutoDefault(false);
    m_createMenu = new QMenu(this);
    m_modelMenu = new QMenu(this);
    // Each lambda captures n by value, so every menu item keeps its own model number 1 to 3.
    for (int n = 1; n <= 3; ++n) {
        m_createMenu->addAction(QStringLiteral("Dupa Modelul %1").arg(n), this,
                                [this, n] { createReport(n); });
        QMenu* sub = m_modelMenu->addMenu(QStringLiteral("Modelul %1").arg(n));
        sub->addAction(QStringLiteral("Aranjare model"), this, [this, n] { arrangeModel(n); });
        sub->addAction(QStringLiteral("Refa modelul initial"), this, [this, n] { resetModel(n); });
    }
    // The menus drop down under their buttons.
    connect(m_create, &QPushButton::clicked, this, [this] {
        // exec blocks until an item is chosen or the menu is dismissed, and it places the menu at
        // the button's lower-left corner.
        m_createMenu->exec(m_create->mapToGlobal(QPoint(0, m_create->height())));
    });
    connect(m_models, &QPushButton::clicked, this, [this] {
        m_modelMenu->exec(m_models->mapToGlobal(QPoint(0, m_models->height())));
    });
    // reject ends the modal loop begun in Run.
    connect(m_renunt, &QPushButton::clicked, this, &QDialog::reject);

    auto* panels = new QHBoxLayout;
    panels->addWidget(contractBox, 1);
    panels->addWidget(m_parcelPanel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_create);
    buttons->addWidget(m_models);
    buttons->addWidget(m_renunt);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(baseBox);
    // Only the panels stretch vertically; the base box and the buttons keep their height.
    layout->addLayout(panels, 1);
    layout->addLayout(buttons);
}

QComboBox* FilterReportWindow::addList(const QString& name, const QString& column) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setMinimumContentsLength(12);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The name-to-column map lets conditions() find a combo from a filter column through key().
    m_lists.insert(name, c);
    m_listColumns.insert(name, column);
    return c;
}

NumericField* FilterReportWindow::number(const QString& name, int digits, int decimals) {
    auto* n = new NumericField(this);
    n->setObjectName(name);
    n->setMaskInt(digits);
    n->setMaskZec(decimals);
    // The length allows the digits, the decimals and one separator: 12 digits with 4 decimals give
    // 17 characters, and 0 decimals give 12.
    n->setMaxLength(digits + (decimals > 0 ? decimals + 1 : 0));
    // The minimum width is twelve zeros plus 12 pixels, whatever the digit count.
    n->setMinimumWidth(n->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('0'))) + 12);
    return n;
}

DateField* FilterReportWindow::date(const QString& name) {
    auto* d = new DateField(this);
    d->setObjectName(name);
    // Dates start at today; they matter only once "In intervalul" is chosen.
    d->setDate(QDate::currentDate());
    return d;
}

FilterReportWindow::Range& FilterReportWindow::addRange(const QString& column, QWidget* from,
                                                        QWidget* to) {
    // The Range is copied into m_ranges. The returned reference points at that stored copy, and
    // the constructor uses it at once in rangeRow.
    Range r;
    r.column = column;
    r.any = new QRadioButton(QStringLiteral("Indiferent"), this);
    r.between = new QRadioButton(QStringLiteral("In intervalul"), this);
    r.any->setObjectName(column + QStringLiteral("_Indiferent"));
    r.between->setObjectName(column + QStringLiteral("_Interval"));
    auto* group = new QButtonGroup(this);
    group->addButton(r.any);
    group->addButton(r.between);
    // "Indiferent" starts checked, so both fields start disabled. The two connections below enable
    // them while "In intervalul" is checked.
    r.any->setChecked(true);
    r.from = from;
    r.to = to;
    from->setEnabled(false);
    to->setEnabled(false);
    connect(r.between, &QRadioButton::toggled, from, &QWidget::setEnabled);
    connect(r.between, &QRadioButton::toggled, to, &QWidget::setEnabled);
    m_ranges.append(r);
    return m_ranges.last();
}

QWidget* FilterReportWindow::rangeRow(const Range& r) {
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(r.any);
    h->addWidget(r.between);
    h->addWidget(r.from, 1);
    h->addWidget(new QLabel(QStringLiteral("-"), w));
    h->addWidget(r.to, 1);
    return w;
}

// Linear search that returns the first range for the column, or nullptr when the column has none.
const FilterReportWindow::Range* FilterReportWindow::range(const QString& column) const {
    for (const Range& r : m_ranges)
        if (r.column == column)
            return &r;
    return nullptr;
}

FilterBase FilterReportWindow::base() const {
    // Anything other than SUPRAFETE being checked counts as contracts.
    return m_parcels->isChecked() ? FilterBase::Parcels : FilterBase::Contracts;
}

void FilterReportWindow::setBase(FilterBase base) {
    (base == FilterBase::Parcels ? m_parcels : m_contracts)->setChecked(true);
}

bool FilterReportWindow::refillLists() {
    // TipPlata and Localit get the "any" text without its leading space; every other list gets the
    // spaced one.
    static const QStringList contractLists = {"TipCon", "Nume1", "CNP1", "Nume2",
                                              "CNP2",   "Adresa1", "Loc1", "TipPlata"};
    static const QStringList parcelLists = {"TarlaDen", "Act",   "ParcNr",   "AParcNr", "ACultNr",
                                            "BlocF",    "NrCad", "NrCadOld", "Cultura", "Localit"};
    // The progress window advances once for every third list filled and once more after the tarla
    // numbers.
    ProgressScope progress(QStringLiteral("Pregatesc listele..."), 8);
    auto fill = [&](const QString& name, const QString& table) {
        QComboBox* c = m_lists.value(name);
        c->clear();
        c->addItem(name == QLatin1String("TipPlata") || name == QLatin1String("Localit") ? kAnyPlain
                                                                                        : kAny);
        // The column comes from the name registered in addList, so the list and its column cannot
        // drift apart.
        return FillComboDistinct(c, table, {}, m_listColumns.value(name));
    };
    dbase::Status status;
    int done = 0;
    // After the first failure the remaining lists are not refilled and keep their old items, but
    // progress still advances.
    for (const QString& name : contractLists) {
        if (status)
            status = fill(name, QStringLiteral("Contract"));
        if (++done % 3 == 0)
            progress.step();
    }
    for (const QString& name : parcelLists) {
        if (status)
            status = fill(name, QStringLiteral("Parcele"));
        if (++done % 3 == 0)
            progress.step();
    }
    // Tarla numbers come from TarlaNumbers rather than a distinct query. The list is cleared and
    // given its "any" entry even after an earlier failure.
    QComboBox* tarla = m_lists.value(QStringLiteral("TarlaNr"));
    tarla->clear();
    tarla->addItem(kAny);
    if (status) {
        if (auto numbers = TarlaNumbers(); numbers)
            tarla->addItems(*numbers);
        else
            status = numbers.error();
    }
    // Index 0 is "any", so a freshly refilled list adds no condition.
    tarla->setCurrentIndex(0);
    progress.step();
    // Only the first error is shown, once, under the window's own title.
    if (!status) {
        Mesaj(windowTitle(), status.error().text(), ButtonOk, KindError);
        return false;
    }
    return true;
}

void FilterReportWindow::Run(const ReportUnit& unit) {
    m_unit = unit;
    // The result is ignored: after a failure the dialog still opens, with the lists as refillLists
    // left them.
    refillLists();
    // A large window: centred on the screen, as the register is, not on the toolbar's strip.
    QPointer<QWidget> owner = parentWidget() ? parentWidget() : OwnerWindow(this);
    ExecOver(this, nullptr);
    // The owner is raised and activated again once the dialog closes, but only if it is still on
    // screen.
    if (owner && owner->isVisible()) {
        owner->raise();
        owner->activateWindow();
    }
}

QList<FilterCondition> FilterReportWindow::conditions() const {
    QList<FilterCondition> list;
    const FilterBase b = base();
    for (const FilterColumn& column : filterColumns()) {
        // Parcel columns are ignored for contract reports, even when their controls hold values.
        if (column.parcel && b == FilterBase::Contracts)
            continue;
        if (column.range) {
            const Range* r = range(column.column);
            // A range column is used only when "In intervalul" is checked; with "Indiferent" it
            // adds nothing.
            if (!r || !r->between->isChecked())
                continue;
            auto value = [&](QWidget* w) -> QVariant {
                // A date field is recognised by the cast; any other range field is treated as a
                // NumericField.
                if (auto* d = qobject_cast<DateField*>(w))
                    return d->date();
                const double v = static_cast<NumericField*>(w)->value();
                // Integer columns truncate toward zero, so 12.7 becomes 12.
                return column.kind == FilterColumn::Kind::Integer ? QVariant(qint64(v))
                                                                  : QVariant(v);
            };
            // A range condition carries both bounds, the from field first.
            list.append({column.column, value(r->from), value(r->to)});
            continue;
        }
        const QString name = m_listColumns.key(column.column);
        const QComboBox* c = m_lists.value(name);
        // Index 0 is the "any" entry and -1 an empty list; neither gives a condition.
        if (!c || c->currentIndex() <= 0)
            continue;
        const QVariant v = parseFilterValue(column, c->currentText());
        // Text that parseFilterValue turns into a null value is dropped without any message.
        if (!v.isNull())
            list.append({column.column, v, {}});
    }
    return list;
}

void FilterReportWindow::createReport(int model) {
    // When the dates do not pass CheckDates, no database is opened and nothing else happens.
    if (!DateField::CheckDates(this))
        return;
    auto db = dbase::Database::open(appState().dataFolder);
    // A database that cannot be opened becomes a failed DocumentResult, so both failures reach the
    // same message below.
    const DocumentResult r =
        db ? FilterReport(**db, base(), model, conditions(), m_unit)
           : DocumentResult::fail(db.error().text());
    // Success shows no message here, and the dialog stays open for another report.
    if (!r.ok())
        Mesaj(QStringLiteral("Creare raport"), r.error, ButtonOk, KindError);
}

void FilterReportWindow::arrangeModel(int model) {
    // The path depends on the current base, so the model of the chosen kind is the one opened.
    interaction().openDocument(FilterModelPath(base(), model));
}

void FilterReportWindow::resetModel(int model) {
    const QString error = ResetFilterModel(base(), model);
    // An empty error text means the model was replaced.
    if (error.isEmpty())
        Mesaj(QStringLiteral("Refacere model"),
              QStringLiteral("Modelul Excel a fost inlocuit cu cel initial!"), ButtonOk,
              KindInformation);
    else
        Mesaj(QStringLiteral("Refacere model"), error, ButtonOk, KindError);
}

void FilterReportWindow::keyPressEvent(QKeyEvent* event) {
    // Other keys, Esc among them, reach QDialog, so Esc still rejects the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter moves on, as in every form of the program; buttons act on their own key.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()))
            b->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tolvan
