/*
 * Builds a modal prompt for a from–to date range and keeps the last accepted range in a
 * function-local static for the rest of the run. The constructor lays out the label, the two
 * DateFields and the two buttons, then presets the dates. Run, or the static ask, sets the caption
 * and label, presets the dates again from remembered() and runs the dialog modally. "&Am ales"
 * goes through acceptPeriod, which sets m_accepted only when the dates pass; Run reads that flag
 * after the modal loop and, when it is set, stores the dates for the next prompt.
 */
#include "reports/windows/period_dialog.h"

#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan {
namespace {

// A function-local static, so the remembered range is shared by every PeriodDialog and stays empty
// until setRemembered is called.
std::optional<Period>& rememberedPeriod() {
    static std::optional<Period> period;
    return period;
}

DateField* makeDate(QWidget* parent, const QString& name) {
    auto* d = new DateField(parent);
    d->setObjectName(name);
    return d;
}

}  // namespace

PeriodDialog::PeriodDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("PeriodDialog"));
    setModal(true);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Eticheta"));
    m_label->setAlignment(Qt::AlignCenter);
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);

    m_data0 = makeDate(this, QStringLiteral("Data0"));
    m_data1 = makeDate(this, QStringLiteral("Data1"));
    auto* deLa = new QLabel(QStringLiteral("de la"), this);
    auto* panaLa = new QLabel(QStringLiteral("pana la"), this);
    deLa->setBuddy(m_data0);
    panaLa->setBuddy(m_data1);

    m_amAles = new QPushButton(QStringLiteral("&Am ales"), this);
    m_amAles->setObjectName(QStringLiteral("AmAles"));
    m_renunt = new QPushButton(QStringLiteral("&Renunt"), this);
    m_renunt->setObjectName(QStringLiteral("Renunt"));
    // Enter walks the fields; only a click or Enter on a button acts.
    m_amAles->setAutoDefault(false);
    m_renunt->setAutoDefault(false);
    connect(m_amAles, &QPushButton::clicked, this, &PeriodDialog::acceptPeriod);
    connect(m_renunt, &QPushButton::clicked, this, &QDialog::reject);

    auto* dates = new QHBoxLayout;
    dates->addStretch();
    dates->addWidget(deLa);
    dates->addWidget(m_data0);
    dates->addSpacing(12);
    dates->addWidget(panaLa);
    dates->addWidget(m_data1);
    dates->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_amAles);
    buttons->addWidget(m_renunt);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addLayout(dates);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setPeriod(remembered());
}

Period PeriodDialog::remembered() {
    // A stored range counts only when both dates are valid; otherwise the default applies, so
    // setting an empty Period resets it.
    if (const auto& p = rememberedPeriod(); p && p->from.isValid() && p->to.isValid())
        return *p;
    const QDate today = QDate::currentDate();
    // QDate::addMonths keeps the day inside the target month, so day 31 becomes day 30 when the
    // month six back has 30 days.
    return {today.addMonths(-6), today};
}

void PeriodDialog::setRemembered(const Period& period) {
    rememberedPeriod() = period;
}

std::optional<Period> PeriodDialog::ask(QWidget* owner, const QString& title,
                                        const QString& label) {
    PeriodDialog dialog(owner ? owner : OwnerWindow());
    if (!dialog.Run(title, label))
        return std::nullopt;
    return Period{dialog.Data0(), dialog.Data1()};
}

bool PeriodDialog::Run(const QString& title, const QString& label) {
    setWindowTitle(title);
    m_label->setText(label);
    // Presets on every Run, not only at construction, so a dialog shown twice starts from the
    // range accepted the first time.
    setPeriod(remembered());
    // Cleared before the modal loop because only acceptPeriod sets it; Renunt, Esc or the close
    // button leave it false.
    m_accepted = false;
    m_data0->setFocus();
    // The result of ExecOver is not used; m_accepted alone decides.
    ExecOver(this, parentWidget() ? parentWidget() : OwnerWindow(this));
    if (m_accepted)
        setRemembered({Data0(), Data1()});
    return m_accepted;
}

QDate PeriodDialog::Data0() const {
    return m_data0->date();
}

QDate PeriodDialog::Data1() const {
    return m_data1->date();
}

void PeriodDialog::setPeriod(const Period& period) {
    m_data0->setDate(period.from);
    m_data1->setDate(period.to);
}

void PeriodDialog::acceptPeriod() {
    if (!DateField::CheckDates(this))
        return;
    // Equal dates pass, giving a one-day range; only a reversed range is refused.
    if (Data1() < Data0()) {
        ShowProblemBalloon(QStringLiteral("Perioada incorecta!"), m_data1);
        m_data1->setFocus();
        return;
    }
    m_accepted = true;
    accept();
}

void PeriodDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on a focused button clicks it; anywhere else it moves the focus on, so Enter in a
        // date field never accepts.
        if (QWidget* f = focusWidget(); f == m_amAles || f == m_renunt)
            static_cast<QPushButton*>(f)->click();
        else
            focusNextChild();
        return;
    }
    // Other keys, Esc among them, keep QDialog's handling.
    QDialog::keyPressEvent(event);
}

}  // namespace tolvan
