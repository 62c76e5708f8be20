/*
 * Builds the "Borderou Plati pe produse" selection on SelectionForm: a year list and a lessee
 * list. Run reads both lists from the database before showing anything, so a read failure ends it
 * with a message and no dialog. year() and lessee() read the choice back after Run returns true.
 */
#include "payments/windows/payment_year_dialog.h"

#include "payments/core/report_common.h"
#include "platform/widgets/problemballoon.h"
#include "startup/core/interaction.h"

#include <QComboBox>
#include <QLabel>

namespace tolvan {

namespace {
const QString kCaption = QStringLiteral("Borderou Plati pe produse");
}

PaymentYearDialog::PaymentYearDialog(QWidget* parent)
    : SelectionForm(QStringLiteral("PaymentYearDialog"), parent) {
    setWindowTitle(kCaption);
    m_header->setText(QStringLiteral("Date Borderou"));
    m_an = new QComboBox(this);
    m_an->setObjectName(QStringLiteral("AnAferent"));
    addRow(QStringLiteral("Plati aferente anului"), m_an);
    m_arendas = addList(QStringLiteral("Arendas"), QStringLiteral("Arendas"));
}

bool PaymentYearDialog::Run(dbase::Database& db) {
    auto years = PaymentYears(db, true);
    auto lessees = ContractNames(db, QStringLiteral("NUME2"), false);
    if (!years || !lessees) {
        // Years are checked first, so when both reads fail only the years' error is shown.
        Mesaj(kCaption, (years ? lessees.error() : years.error()).text(), ButtonOk, KindError);
        return false;
    }
    // The year list gets no "* indiferent *" entry, because a schedule is always for one year; its
    // first year starts selected.
    fillList(m_an, *years, false);
    fillList(m_arendas, *lessees);
    m_an->setFocus();
    return runModal();
}

int PaymentYearDialog::year() const {
    // A text that is not a number gives 0.
    return m_an->currentText().toInt();
}

QString PaymentYearDialog::lessee() const {
    // Index 0 is the "any" entry that fillList put first, so that choice yields kAnyEntry.
    return m_arendas->currentIndex() > 0 ? m_arendas->currentText() : kAnyEntry;
}

void PaymentYearDialog::acceptChoice() {
    // An empty year list leaves index -1, which is refused here, as is an empty text.
    if (m_an->currentIndex() < 0 || m_an->currentText().isEmpty()) {
        ShowProblemBalloon(QStringLiteral("Nu ati ales Anul aferent!"), m_an);
        return;
    }
    m_accepted = true;
    accept();
}

}  // namespace tolvan
