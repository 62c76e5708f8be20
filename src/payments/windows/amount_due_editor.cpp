/*
 * A dialog for entering one amount due of a contract, with the tax results recomputed as the gross
 * amount changes. AskAmountDue shows the contract's area and value, fills a new entry when asked,
 * loads the tax constants of the chosen year and runs modally. Choosing a unit or a year hands the
 * current form() to the core's ChooseDueUnit or ChooseDueYear and writes back the price and the
 * gross. A price edit proposes a gross through ProposedGross, and every gross change recomputes
 * base, tax, CASS and net. m_locked suppresses the price-to-gross proposal while the dialog writes
 * its own fields, and addAmountDue validates, asks each doubt, stores the result and accepts.
 */
#include "payments/windows/amount_due_editor.h"

#include "contracts/windows/column_limit.h"
#include "contracts/windows/numeric_field.h"
#include "platform/text/numbers.h"
#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan {
namespace {

// An amount field holds what its Plati2 column holds.
NumericField* makeAmount(QWidget* parent, const QString& name, const QString& column) {
    // The field is fitted to its Plati2 column through fitColumn and right-aligned like the other
    // numbers.
    auto* n = new NumericField(parent);
    n->setObjectName(name);
    n->setMaskInt(1);
    n->fitColumn(QStringLiteral("Plati2"), column);
    n->setAlignment(Qt::AlignRight);
    return n;
}

QLabel* valueLabel(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The width of a nine-digit amount with two decimals, so the labels keep their size as the
    // values change.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("000000000.00")));
    return l;
}

}  // namespace

// The buttons are never default; Return is handled in keyPressEvent instead.
AmountDueEditor::AmountDueEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AmountDueEditor"));
    setWindowTitle(QStringLiteral("De plata"));

    m_header = new QLabel(QStringLiteral("Adaugare suma De plata"), this);
    m_header->setObjectName(QStringLiteral("Header"));
    QFont big = m_header->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_header->setFont(big);
    m_area = new QLabel(this);
    m_area->setObjectName(QStringLiteral("Suprafata"));
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("ValoareContract"));

    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("An"));
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("Unitate"));
    // The index of a unit is cast straight to DueUnit in form() and unitChanged(), so the order of
    // dueUnits() must match DueUnit's values.
    m_unit->addItems(dueUnits());
    m_priceLabel = new QLabel(QStringLiteral("Pret unitar -lei-"), this);
    m_price = makeAmount(this, QStringLiteral("PretU"), QStringLiteral("PRETU"));
    // In lei the gross amount is the quantity, BUC.
    m_gross = makeAmount(this, QStringLiteral("Valoare"), QStringLiteral("BUC"));
    m_repr = new QLineEdit(this);
    m_repr->setObjectName(QStringLiteral("Reprezentand"));
    LimitToColumn(m_repr, QStringLiteral("Plati2"), QStringLiteral("DOCJUS"));
    m_repr->setValidator(new UpperCaseValidator(m_repr));
    // Room for the default text, "Contract " and a contract's reference.
    m_repr->setMinimumWidth(
        m_repr->fontMetrics().horizontalAdvance(QStringLiteral("CONTRACT 00000/AAAA/00.00.0000")) + 12);
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("Data"));

    m_base = valueLabel(this, QStringLiteral("Baza"));
    m_tax = valueLabel(this, QStringLiteral("Impozit"));
    m_cass = valueLabel(this, QStringLiteral("CASS"));
    m_net = valueLabel(this, QStringLiteral("Net"));
    QFont large = m_net->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.6);
    m_net->setFont(large);
    // The texts of these labels depend on the year and on the lessor's kind, and are set in
    // loadYearConstants.
    m_taxLabel = new QLabel(this);
    m_cassLabel = new QLabel(this);

    m_add = new QPushButton(QStringLiteral("&Adauga"), this);
    m_add->setObjectName(QStringLiteral("MemoBut"));
    m_cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    m_cancel->setObjectName(QStringLiteral("RenuntBut"));
    // With autoDefault off, Return in a field cannot click "&Adauga" and accept the dialog by
    // accident.
    for (QPushButton* b : {m_add, m_cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* info = new QGridLayout;
    info->addWidget(new QLabel(QStringLiteral("Suprafata (ha)"), this), 0, 0);
    info->addWidget(m_area, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("Valoare contract"), this), 1, 0);
    info->addWidget(m_value, 1, 1);
    info->setColumnStretch(1, 1);

    auto* fields = new QGridLayout;
    int row = 0;
    const auto put = [&](QWidget* label, QWidget* w) {
        fields->addWidget(label, row, 0);
        fields->addWidget(w, row, 1);
        ++row;
    };
    put(new QLabel(QStringLiteral("De plata pentru anul"), this), m_year);
    put(new QLabel(QStringLiteral("Unitatea de masura"), this), m_unit);
    put(m_priceLabel, m_price);
    put(new QLabel(QStringLiteral("Valoare totala (BRUT)"), this), m_gross);
    put(new QLabel(QStringLiteral("Reprezentand"), this), m_repr);
    put(new QLabel(QStringLiteral("Data adaugarii"), this), m_date);
    fields->setColumnStretch(1, 1);

    auto* results = new QGridLayout;
    row = 0;
    const auto result = [&](QLabel* label, QLabel* value) {
        results->addWidget(label, row, 0);
        results->addWidget(value, row, 1);
        results->addWidget(new QLabel(QStringLiteral("lei"), this), row, 2);
        ++row;
    };
    result(new QLabel(QStringLiteral("Baza impozabila"), this), m_base);
    result(m_taxLabel, m_tax);
    result(m_cassLabel, m_cass);
    auto* netLabel = new QLabel(QStringLiteral("NET DE PLATA"), this);
    netLabel->setFont(large);
    result(netLabel, m_net);
    results->setColumnStretch(0, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(m_cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_header);
    main->addLayout(info);
    main->addLayout(fields);
    main->addSpacing(8);
    main->addLayout(results);
    main->addLayout(buttons);

    // `activated` fires only on a user's choice, not on setCurrentIndex in fillNew, so filling the
    // fields does not run these handlers.
    connect(m_unit, &QComboBox::activated, this, &AmountDueEditor::unitChanged);
    connect(m_year, &QComboBox::activated, this, &AmountDueEditor::yearChanged);
    // textChanged also fires on setText, which is why the handlers that set the price raise
    // m_locked first.
    connect(m_price, &QLineEdit::textChanged, this, &AmountDueEditor::priceChanged);
    connect(m_gross, &QLineEdit::textChanged, this, &AmountDueEditor::grossChanged);
    connect(m_add, &QPushButton::clicked, this, &AmountDueEditor::addAmountDue);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// When `isNew` is false, the fields keep whatever they last held. The area shows 0 when the
// contract has none.
bool AmountDueEditor::AskAmountDue(const QString& title, bool isNew) {
    m_accepted = false;
    m_year->setFocus();
    m_header->setText(title);
    m_area->setText(text::formatShortest(m_contract.supraft.value_or(0), 4));
    m_value->setText(text::formatShortest(m_contract.valoare, 4) + QLatin1Char(' ') +
                     m_contract.tipplata);
    if (isNew)
        fillNew();
    // Runs after fillNew, so the constants match the year just selected. It also calls
    // grossChanged, so the result labels match the gross shown.
    loadYearConstants();
    // Price edits propose a gross only from here on, once the dialog has finished writing its
    // fields.
    m_locked = false;
    ExecOver(this, OwnerWindow(this));
    return m_accepted;
}

// m_locked stays raised until AskAmountDue lowers it, so none of the writes below proposes a
// gross.
void AmountDueEditor::fillNew() {
    m_locked = true;
    const QDate today = QDate::currentDate();
    const AmountDueForm f = NewAmountDueForm(m_contract, today);
    m_year->clear();
    for (qint64 y : editorYears(today))
        m_year->addItem(QString::number(y), y);
    m_year->setCurrentIndex(0);
    // A form without a unit leaves the combo empty (-1), and showUnitPrice then hides the price.
    m_unit->setCurrentIndex(f.unit ? int(*f.unit) : -1);
    m_price->setText(f.price);
    m_gross->setText(f.gross);
    m_repr->setText(f.repr);
    m_date->setDate(f.date);
    showUnitPrice();
}

// The year is read from the item data that fillNew stored, not from the item text.
void AmountDueEditor::loadYearConstants() {
    m_constants = LoadTaxConstants(m_year->currentData().toLongLong());
    const bool legal = lessorIsLegalEntity(m_contract);
    m_taxLabel->setText(taxLineLabel(m_constants, legal));
    m_cassLabel->setText(contributionLineLabel(m_constants, legal));
    grossChanged();
}

// The price is written under the lock so that priceChanged does not replace f.gross. The gross is
// written after the lock is restored, which fires grossChanged, and loadYearConstants then
// recomputes with the new year's constants.
void AmountDueEditor::yearChanged() {
    AmountDueForm f = form();
    const bool wasLocked = m_locked;
    m_locked = true;  // the wheat price of the year proposes the gross once, below
    ChooseDueYear(f, m_contract, f.year);
    m_price->setText(f.price);
    m_locked = wasLocked;
    m_gross->setText(f.gross);
    loadYearConstants();
}

void AmountDueEditor::showUnitPrice() {
    const int unit = m_unit->currentIndex();
    // The price is hidden both when no unit is chosen and when the unit has no price.
    const bool visible = unit >= 0 && dueUnitHasPrice(DueUnit(unit));
    m_price->setVisible(visible);
    m_priceLabel->setVisible(visible);
}

AmountDueForm AmountDueEditor::form() const {
    AmountDueForm f;
    f.year = m_year->currentData().toLongLong();
    // `unit` stays empty when nothing is selected, which the core checks see as a missing unit.
    if (m_unit->currentIndex() >= 0)
        f.unit = DueUnit(m_unit->currentIndex());
    f.price = m_price->text();
    f.gross = m_gross->text();
    f.repr = m_repr->text();
    f.date = m_date->date();
    return f;
}

void AmountDueEditor::unitChanged(int index) {
    showUnitPrice();
    // An index of -1 only updates the price's visibility; nothing is proposed without a unit.
    if (index < 0)
        return;
    AmountDueForm f = form();
    const bool wasLocked = m_locked;
    m_locked = true;  // the price set here proposes the gross once, below
    ChooseDueUnit(f, m_contract, DueUnit(index));
    m_price->setText(f.price);
    m_locked = wasLocked;
    m_gross->setText(f.gross);
}

void AmountDueEditor::priceChanged() {
    if (m_locked)
        return;
    m_gross->setText(ProposedGross(form(), m_contract));
}

void AmountDueEditor::grossChanged() {
    // The tax split uses the constants of the year last loaded and the lessor's kind. For example,
    // a gross of 1000 gives base, tax, CASS and net, each shown with two decimals.
    const TaxResult t =
        ComputeTaxes(m_gross->value(), m_constants, lessorIsLegalEntity(m_contract));
    m_base->setText(text::formatFixed(t.base, 2));
    m_tax->setText(text::formatFixed(t.tax, 2));
    m_cass->setText(text::formatFixed(t.cass, 2));
    m_net->setText(text::formatFixed(t.net, 2));
}

void AmountDueEditor::addAmountDue() {
    if (!DateField::CheckDates(this))
        return;
    const AmountDueForm f = form();
    // The checks use constants loaded afresh for the form's year, not m_constants.
    const AmountDueValidation v = ValidateAmountDue(f, m_contract, LoadTaxConstants(f.year));
    // The checks rewrite the price (its shortest text, "1" for LEI and PRET FIX) and the text.
    m_locked = true;
    m_price->setText(v.form.price);
    m_locked = false;
    m_repr->setText(v.form.repr);
    if (!v.check.accepted()) {
        // The refused field is found by object name, which is why each widget sets one. If it is
        // missing or hidden, like the price of a unit without one, focus goes to the gross.
        QWidget* w = findChild<QWidget*>(v.check.field);
        if (!w || !w->isVisible())
            w = m_gross;
        w->setFocus();
        if (v.check.outcome == CheckResult::Refused)
            ShowProblemBalloon(v.check.message, w);
        else
            Mesaj(windowTitle(), v.check.message, ButtonOk, KindError);
        return;
    }
    // A second amount for the year, or a year outside the contract, is added only when the
    // user says so.
    const QStringList doubts = m_doubts ? m_doubts(v.row.anaferent) : QStringList();
    // The first "Nu" stops the addition and returns focus to the year.
    for (const QString& doubt : doubts) {
        if (Mesaj(windowTitle(), doubt + QStringLiteral("\rAdaugati totusi suma De plata?"),
                  ButtonDa | ButtonNu | DefaultNu, KindConfirmation) != ResultYes) {
            m_year->setFocus();
            return;
        }
    }
    QString error;
    // Failing to remember the price only warns; the amount is still accepted.
    if (!RememberDuePrice(*v.form.unit, v.row.pretu, &error))
        Mesaj(windowTitle(), error, ButtonOk, KindWarning);
    m_result = v;
    m_accepted = true;
    accept();
}

void AmountDueEditor::keyPressEvent(QKeyEvent* event) {
    // Return on a button clicks it, and anywhere else it moves the focus like Tab, so Return never
    // closes the dialog. Escape and every other key go to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (QWidget* f = focusWidget(); f == m_add || f == m_cancel)
            static_cast<QPushButton*>(f)->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tolvan
