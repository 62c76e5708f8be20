/*
 * Builds the "Declaratia 112" selection on SelectionForm. The constructor adds the lessee, lessor,
 * contract type, year and month lists and the two period dates. Run fills the lists from the
 * database and shows the dialog, and acceptChoice checks the period and remembers it. selection
 * and contractType read the choice afterwards. Choosing a month replaces both dates with that
 * month's bounds. The remembered period is a function-local static, so it carries over to later
 * dialogs within the same run.
 */
#include "payments/windows/payment_period_dialog.h"

#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"
#include "startup/core/interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <optional>

namespace tolvan {
namespace {

// The period accepted last in this run; today's date until then.
std::optional<std::pair<QDate, QDate>>& rememberedPeriod() {
    // Empty until the first accepted choice; it lasts for the whole run.
    static std::optional<std::pair<QDate, QDate>> period;
    return period;
}

DateField* makeDate(QWidget* parent, const QString& name) {
    auto* d = new DateField(parent);
    d->setObjectName(name);
    return d;
}

const char* const kMonths[] = {"Ianuarie", "Februarie", "Martie",     "Aprilie",
                              "Mai",      "Iunie",     "Iulie",      "August",
                              "Septembrie", "Octombrie", "Noiembrie", "Decembrie"};

}  // namespace

PaymentPeriodDialog::PaymentPeriodDialog(QWidget* parent)
    : SelectionForm(QStringLiteral("PaymentPeriodDialog"), parent) {
    setWindowTitle(QStringLiteral("Rapoarte"));
    m_arendas = addList(QStringLiteral("Arendas"), QStringLiteral("Arendas"));
    m_arendator = addList(QStringLiteral("Arendator"), QStringLiteral("Arendator"));
    m_tip = addList(QStringLiteral("Tip Contract"), QStringLiteral("TipContract"));
    // The label is found by its grid position, so it depends on the order of the addList calls
    // above; Run hides it together with the type list.
    m_tipLabel = m_grid->itemAtPosition(2, 0)->widget();
    m_an = addList(QStringLiteral("An aferent"), QStringLiteral("AnAferent"));
    m_luna = addList(QStringLiteral("O luna"), QStringLiteral("Luna"));
    m_data0 = makeDate(this, QStringLiteral("Data0"));
    m_data1 = makeDate(this, QStringLiteral("Data1"));
    addRow(QStringLiteral("Perioada  de la"), m_data0, m_data1, QStringLiteral("pana la"));
    const QDate today = QDate::currentDate();
    const auto period = rememberedPeriod().value_or(std::pair{today, today});
    m_data0->setDate(period.first);
    m_data1->setDate(period.second);
    // The first entry has no data, so choosing it fails the toDate check and leaves the dates
    // alone.
    m_luna->addItem(kAnyEntry);
    // In month 3 of year Y the list holds Martie, Februarie and Ianuarie of Y, then Decembrie down
    // to Ianuarie of Y-1: fifteen months after the first entry.
    for (int year : {today.year(), today.year() - 1})
        for (int month = year == today.year() ? today.month() : 12; month >= 1; --month)
            m_luna->addItem(QStringLiteral("%1 %2").arg(QLatin1String(kMonths[month - 1])).arg(year),
                            QDate(year, month, 1));
    // activated fires only on a user's choice, so filling or resetting the list never moves the
    // dates.
    connect(m_luna, &QComboBox::activated, this, [this](int index) {
        const QDate first = m_luna->itemData(index).toDate();
        if (!first.isValid())
            return;
        const auto [from, to] = MonthPeriod(first.year(), first.month());
        m_data0->setDate(from);
        m_data1->setDate(to);
    });
}

bool PaymentPeriodDialog::Run(dbase::Database& db, const QString& headerText,
                              bool showContractType) {
    m_header->setText(headerText);
    // All four lists are read before any is filled. The first failure, checked in the order
    // lessees, lessors, types, years, shows its message and returns false, leaving the lists as
    // they were.
    auto lessees = ContractNames(db, QStringLiteral("NUME2"), false);
    auto lessors = ContractNames(db, QStringLiteral("NUME1"), false);
    auto types = ContractNames(db, QStringLiteral("TIPCON"), false);
    auto years = PaymentYears(db, false);
    for (const auto* r : {&lessees, &lessors, &types})
        if (!*r) {
            Mesaj(headerText, r->error().text(), ButtonOk, KindError);
            return false;
        }
    if (!years) {
        Mesaj(headerText, years.error().text(), ButtonOk, KindError);
        return false;
    }
    fillList(m_arendas, *lessees);
    fillList(m_arendator, *lessors);
    fillList(m_tip, *types);
    fillList(m_an, *years);
    // The type list and its label are hidden together, so no empty row with only a caption
    // remains.
    m_tip->setVisible(showContractType);
    m_tipLabel->setVisible(showContractType);
    m_arendator->setFocus();
    return runModal();
}

Declaration112Selection PaymentPeriodDialog::selection() const {
    Declaration112Selection s;
    s.from = m_data0->date();
    s.to = m_data1->date();
    s.year = m_an->currentText();
    // Index 0 and no selection (-1) both give kAnyEntry; the year is passed on as its shown text.
    s.lessor = m_arendator->currentIndex() > 0 ? m_arendator->currentText() : kAnyEntry;
    s.lessee = m_arendas->currentIndex() > 0 ? m_arendas->currentText() : kAnyEntry;
    return s;
}

QString PaymentPeriodDialog::contractType() const {
    return m_tip->currentIndex() > 0 ? m_tip->currentText() : kAnyEntry;
}

void PaymentPeriodDialog::acceptChoice() {
    // An empty year text is refused before the dates are checked.
    if (m_an->currentText().isEmpty()) {
        ShowProblemBalloon(QStringLiteral("Nu ati ales un An Aferent!"), m_an);
        return;
    }
    if (!DateField::CheckDates(this))
        return;
    // Equal dates pass, giving a period of a single day.
    if (m_data1->date() < m_data0->date()) {
        ShowProblemBalloon(QStringLiteral("Perioada incorecta!"), m_data1);
        return;
    }
    // The period is remembered only when accepted, so cancelling leaves the next default
    // unchanged.
    rememberedPeriod() = std::pair{m_data0->date(), m_data1->date()};
    m_accepted = true;
    accept();
}

}  // namespace tolvan
