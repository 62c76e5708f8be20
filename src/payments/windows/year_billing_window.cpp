/*
 * Builds the dialog that plans and runs one year's billing over a database session it owns for its
 * lifetime. The year, date and per-unit price fields feed request(); showPreview hands that
 * request to PlanBilling, keeps the result in m_plan and shows it in the totals and left-out
 * tables. addAmounts passes the stored plan to RunBilling with a progress callback, then previews
 * again. Every edit of the year, the date or a price drops m_plan, and setRunning derives the
 * button states from m_running, the plan and whether the session may write, so "Adauga sumele" is
 * enabled only after a preview that produced lines.
 */
#include "payments/windows/year_billing_window.h"

#include "contracts/windows/numeric_field.h"
#include "platform/text/numbers.h"
#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"
#include "startup/core/tax_constants.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tolvan {
namespace {

// Window title, reused as the caption of the messages raised below.
const QString kTitle = QStringLiteral("Sume de plata pe an");

// A read-only table with no rows yet and one column per header; clicks select whole rows, the
// row-number header is hidden, and the last column takes the spare width.
QTableWidget* makeTable(QWidget* parent, const QString& name, const QStringList& headers) {
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Numbers are right-aligned so their digits line up down a column; the table owns the item once
// setItem receives it.
QTableWidgetItem* cell(const QString& text, bool number = false) {
    auto* item = new QTableWidgetItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

// The dialog keeps only a title bar and a close button among its window controls.
YearBillingWindow::YearBillingWindow(std::unique_ptr<dbase::Database> db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_db(std::move(db)) {
    setObjectName(QStringLiteral("YearBillingWindow"));
    setWindowTitle(kTitle);

    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("An"));
    // Years outside 1990 to 2100 cannot be entered; the current year is selected at start.
    m_year->setRange(1990, 2100);
    m_year->setValue(QDate::currentDate().year());
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("Data"));
    m_date->setDate(QDate::currentDate());

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("De plata pentru anul"), m_year);
    fields->addRow(QStringLiteral("Data adaugarii"), m_date);

    auto* priceBox = new QGroupBox(QStringLiteral("Pret unitar -lei-"), this);
    auto* prices = new QFormLayout(priceBox);
    // One price field per billable unit: `name` becomes the field's object name, `label` its row
    // caption, and m_prices keys each field by its unit.
    const struct {
        DueUnit unit;
        const char* name;
        const char* label;
    } units[] = {{DueUnit::KgPerHa, "PretKGHA", "KG/HA (pretul graului)"},
                 {DueUnit::Euro, "PretEURO", "EURO"},
                 {DueUnit::Usd, "PretUSD", "USD"},
                 {DueUnit::Percent, "PretPROCENT", "PROCENT"}};
    for (const auto& u : units) {
        auto* n = new NumericField(priceBox);
        n->setObjectName(QLatin1String(u.name));
        n->setMaskInt(1);
        n->fitColumn(QStringLiteral("Plati2"), QStringLiteral("PRETU"));
        n->setAlignment(Qt::AlignRight);
        prices->addRow(QLatin1String(u.label), n);
        m_prices.insert(u.unit, n);
        // Editing a price makes any shown preview stale, so the plan is dropped and
        // setRunning(false) disables "Adauga sumele" until the next preview.
        connect(n, &QLineEdit::textChanged, this, [this] { m_plan.reset(); setRunning(false); });
    }

    m_preview = new QPushButton(QStringLiteral("&Previzualizare"), this);
    m_preview->setObjectName(QStringLiteral("PreviewBut"));
    m_add = new QPushButton(QStringLiteral("&Adauga sumele"), this);
    m_add->setObjectName(QStringLiteral("AddBut"));
    m_stop = new QPushButton(QStringLiteral("&Opreste"), this);
    m_stop->setObjectName(QStringLiteral("StopBut"));
    m_close = new QPushButton(QStringLiteral("&Inchide"), this);
    m_close->setObjectName(QStringLiteral("CloseBut"));
    // With no default button and no auto-default, pressing Enter in a field presses none of these
    // buttons.
    for (QPushButton* b : {m_preview, m_add, m_stop, m_close}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("Sumar"));
    m_totals = makeTable(this, QStringLiteral("Totaluri"),
                         {QStringLiteral("Unitate"), QStringLiteral("Numar"), QStringLiteral("Brut"),
                          QStringLiteral("Impozit"), QStringLiteral("C.A.S.S."), QStringLiteral("Net")});
    // Tall enough for the six units and TOTAL at once: the totals are never scrolled to.
    m_totals->setFixedHeight(m_totals->horizontalHeader()->sizeHint().height() +
                             7 * m_totals->verticalHeader()->defaultSectionSize() +
                             m_totals->horizontalScrollBar()->sizeHint().height() +
                             2 * m_totals->frameWidth());
    // One row per contract the plan leaves out, with its reference, its Arendator, its unit and
    // the reason it was left out.
    m_leftOut = makeTable(this, QStringLiteral("LasateDeoparte"),
                          {QStringLiteral("Contract"), QStringLiteral("Arendator"),
                           QStringLiteral("Unitate"), QStringLiteral("Motiv")});
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("Progres"));
    m_bar->setValue(0);

    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addWidget(priceBox);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_preview);
    buttons->addWidget(m_add);
    buttons->addWidget(m_stop);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(m_summary);
    main->addWidget(m_totals);
    main->addWidget(new QLabel(QStringLiteral("Contracte lasate deoparte"), this));
    // Stretch factor 2 gives the left-out list the spare height, since the totals table has a
    // fixed height.
    main->addWidget(m_leftOut, 2);
    main->addWidget(m_bar);
    main->addLayout(buttons);

    connect(m_year, &QSpinBox::valueChanged, this, &YearBillingWindow::yearChanged);
    // A date edit drops the plan, just as a price edit does.
    connect(m_date, &QLineEdit::textChanged, this, [this] { m_plan.reset(); setRunning(false); });
    connect(m_preview, &QPushButton::clicked, this, &YearBillingWindow::showPreview);
    connect(m_add, &QPushButton::clicked, this, &YearBillingWindow::addAmounts);
    connect(m_stop, &QPushButton::clicked, this, &YearBillingWindow::stopRun);
    // Escape also reaches the overridden reject(), so neither way closes the dialog during a run.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the KG/HA price for the starting year and sets the first button states while there is
    // no plan yet.
    yearChanged();
    resize(900, 620);
}

YearBillingWindow::~YearBillingWindow() = default;

// Each change of year overwrites whatever the user typed in the KG/HA field with that year's
// setting.
void YearBillingWindow::yearChanged() {
    // The wheat price of the year, as the editor proposes it for a "KG/HA" amount.
    m_prices.value(DueUnit::KgPerHa)->setText(
        YearSettingText(m_year->value(), QStringLiteral("PRETGRAU")));
    // A plan built for another year no longer matches the fields.
    m_plan.reset();
    setRunning(false);
}

// While m_running is set, a request to close is ignored; the dialog stays open until the run ends
// or "Opreste" stops it.
void YearBillingWindow::reject() {
    if (!m_running)
        QDialog::reject();
}

// Example: after a preview that produced 0 lines, "Adauga sumele" stays disabled even on a
// writable session, because m_plan->lines is empty.
void YearBillingWindow::setRunning(bool running) {
    m_running = running;
    const bool writable = m_db && !appState().readOnlySession;
    m_preview->setEnabled(!running && m_db);
    m_add->setEnabled(!running && writable && m_plan && !m_plan->lines.isEmpty());
    m_stop->setEnabled(running);
    m_close->setEnabled(!running);
    m_year->setEnabled(!running);
}

// A unit whose field is blank or reads as zero is left out of r.prices altogether rather than sent
// with a zero price.
std::optional<BillingRequest> YearBillingWindow::request() {
    BillingRequest r;
    r.year = m_year->value();
    r.date = m_date->date();
    if (!r.date.isValid()) {
        ShowProblemBalloon(QStringLiteral("Data incorecta (zz.ll.aaaa)!"), m_date);
        return std::nullopt;
    }
    // QMap iterates in key order, so the first rejected price found is the one the balloon marks.
    for (auto it = m_prices.begin(); it != m_prices.end(); ++it) {
        // An empty field shows "0": no price given for that unit.
        const QString typed = (*it)->text().trimmed();
        if (typed.isEmpty() || text::readNumber(typed) == 0.0)
            continue;
        // An empty result from BillingPriceText rejects the value: the balloon marks that field
        // and the whole request is dropped.
        const QString price = BillingPriceText(typed);
        if (price.isEmpty()) {
            ShowProblemBalloon(QStringLiteral("Valoare incorecta!"), *it);
            return std::nullopt;
        }
        r.prices.insert(it.key(), price);
    }
    return r;
}

// When the fields are rejected or planning fails, the tables are left as they were.
void YearBillingWindow::showPreview() {
    const auto r = request();
    if (!r || !m_db)
        return;
    BusyCursor busy(this);
    auto plan = PlanBilling(*m_db, *r);
    if (!plan) {
        Mesaj(kTitle, plan.error().text(), ButtonOk, KindError);
        return;
    }
    m_plan = std::move(*plan);
    fillTables(*m_plan);
    // Enables "Adauga sumele" again if the new plan has lines.
    setRunning(false);
}

// setRowCount trims rows left over from an earlier, longer preview, and setItem replaces the items
// of rows that are reused.
void YearBillingWindow::fillTables(const BillingPlan& plan) {
    const QList<BillingTotals> totals = plan.totals();
    m_totals->setRowCount(int(totals.size()));
    for (int i = 0; i < totals.size(); ++i) {
        const BillingTotals& t = totals[i];
        m_totals->setItem(i, 0, cell(t.unit));
        m_totals->setItem(i, 1, cell(QString::number(t.count), true));
        m_totals->setItem(i, 2, cell(baniText(t.gross), true));
        m_totals->setItem(i, 3, cell(baniText(t.tax), true));
        m_totals->setItem(i, 4, cell(baniText(t.cass), true));
        m_totals->setItem(i, 5, cell(baniText(t.net), true));
    }
    m_leftOut->setRowCount(int(plan.leftOut.size()));
    for (int i = 0; i < plan.leftOut.size(); ++i) {
        const BillingLeftOut& l = plan.leftOut[i];
        m_leftOut->setItem(i, 0, cell(contractReference(l.contract)));
        m_leftOut->setItem(i, 1, cell(l.contract.nume1));
        m_leftOut->setItem(i, 2, cell(l.contract.tipplata));
        m_leftOut->setItem(i, 3, cell(l.reason));
    }
    m_totals->resizeColumnsToContents();
    m_leftOut->resizeColumnsToContents();
    m_summary->setText(QStringLiteral("Anul %1: se adauga %2 sume De plata; %3 contracte raman "
                                      "deoparte.")
                           .arg(plan.request.year)
                           .arg(plan.lines.size())
                           .arg(plan.leftOut.size()));
}

// Runs the stored plan rather than re-reading the fields; since edits of the year, date or prices
// drop the plan, what runs is exactly what was last previewed.
void YearBillingWindow::addAmounts() {
    if (!m_plan || !m_db || appState().readOnlySession)
        return;
    // The flag is cleared before the run so that a stop pressed during an earlier run does not end
    // this one at once.
    m_stopAsked = false;
    setRunning(true);
    // The bar's maximum is the number of lines, which `done` reaches when every line has been
    // written.
    m_bar->setRange(0, int(m_plan->lines.size()));
    m_bar->setValue(0);
    // Returning false once m_stopAsked is set ends the run. The flag can change here only because
    // processEvents lets the "Opreste" click through; with 1000 lines, events are handled at done
    // = 64, 128, … 960. The second argument is ignored.
    const OperationResult r = RunBilling(*m_db, *m_plan, [this](int done, int) {
        m_bar->setValue(done);
        // The window repaints and "Opreste" is heard while the rows are written.
        if (done % 64 == 0)
            QApplication::processEvents();
        return !m_stopAsked;
    });
    // Buttons come back before the message boxes, so the dialog can be closed once they are
    // dismissed.
    setRunning(false);
    switch (r.outcome) {
    case OperationResult::Done:
        Mesaj(kTitle,
              QStringLiteral("Au fost adaugate %1 sume De plata pentru anul %2.")
                  .arg(r.id)
                  .arg(m_plan->request.year),
              ButtonOk, KindInformation);
        break;
    case OperationResult::Cancelled:
        // The bar is reset because, per the message, nothing was written.
        m_bar->setValue(0);
        Mesaj(kTitle, QStringLiteral("Oprit: nu s-a adaugat nicio suma."), ButtonOk, KindWarning);
        break;
    case OperationResult::Failed:
        m_bar->setValue(0);
        Mesaj(kTitle, r.error + QStringLiteral("\rNu s-a adaugat nicio suma."), ButtonOk, KindError);
        break;
    }
    // Plans again from the current fields, so the tables reflect the database as it stands after
    // the run.
    showPreview();
}

// The window lives on the stack, so the window and its database session are destroyed when this
// function returns.
void ShowYearBilling(QWidget* owner) {
    auto db = dbase::Database::open(appState().dataFolder);
    if (!db) {
        Mesaj(kTitle, db.error().text(), ButtonOk, KindError);
        return;
    }
    YearBillingWindow window(std::move(*db), owner);
    PlaceWindow(&window, owner);
    ExecOver(&window, owner);
}

}  // namespace tolvan
