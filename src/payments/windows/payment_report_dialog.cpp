/*
 * Builds the payment report selection on SelectionForm: lessor and lessee lists, a year list
 * covering six years and a contract-number range. Run fills the lists, restores the last accepted
 * range and shows the dialog. acceptChoice normalises and checks the range, then remembers it, and
 * selection reads the choice afterwards.
 */
#include "payments/windows/payment_report_dialog.h"

#include "contracts/windows/numeric_field.h"
#include "startup/core/interaction.h"

#include <QComboBox>
#include <QLabel>

namespace tolvan {
namespace {

// The range accepted last in this run.
std::pair<qint64, qint64>& rememberedRange() {
    // The range starts at 1 to 999999 and is replaced by each accepted choice for the rest of the
    // run.
    static std::pair<qint64, qint64> range{1, 999999};
    return range;
}

NumericField* numberField(QWidget* parent, const QString& name) {
    auto* f = new NumericField(parent);
    f->setObjectName(name);
    f->setMaskInt(10);
    f->setMaskZec(0);
    // Each number field takes at most ten characters.
    f->setMaxLength(10);
    return f;
}

}  // namespace

PaymentReportDialog::PaymentReportDialog(QWidget* parent)
    : SelectionForm(QStringLiteral("PaymentReportDialog"), parent) {
    m_header->setText(QStringLiteral("Selectati conditiile"));
    m_arendator = addList(QStringLiteral("Arendator"), QStringLiteral("Arendator"));
    m_arendas = addList(QStringLiteral("Arendas"), QStringLiteral("Arendas"));
    m_an = new QComboBox(this);
    m_an->setObjectName(QStringLiteral("AnPlati"));
    addRow(QStringLiteral("Plati in anul"), m_an);
    m_nrDe = numberField(this, QStringLiteral("NrDe"));
    m_nrPana = numberField(this, QStringLiteral("NrPana"));
    addRow(QStringLiteral("Nr.contract de la"), m_nrDe, m_nrPana, QStringLiteral("pana la"));
}

bool PaymentReportDialog::Run(dbase::Database& db, const QString& caption, const QDate& today) {
    setWindowTitle(caption);
    auto lessors = ContractNames(db, QStringLiteral("NUME1"), true);
    auto lessees = ContractNames(db, QStringLiteral("NUME2"), true);
    if (!lessors || !lessees) {
        Mesaj(caption, (lessors ? lessees.error() : lessors.error()).text(), ButtonOk, KindError);
        return false;
    }
    fillList(m_arendator, *lessors);
    fillList(m_arendas, *lessees);
    QStringList years;
    // From the current year back five years, newest first: six entries.
    for (int y = today.year(); y >= today.year() - 5; --y)
        years << QString::number(y);
    fillList(m_an, years, false);
    m_nrDe->setText(QString::number(rememberedRange().first));
    m_nrPana->setText(QString::number(rememberedRange().second));
    m_arendator->setFocus();
    return runModal();
}

PaymentSelection PaymentReportDialog::selection() const {
    PaymentSelection s;
    // An empty year text reads as 0.
    s.year = m_an->currentText().toInt();
    s.lessor = m_arendator->currentIndex() > 0 ? m_arendator->currentText() : kAnyEntry;
    s.lessee = m_arendas->currentIndex() > 0 ? m_arendas->currentText() : kAnyEntry;
    s.numberFrom = qint64(m_nrDe->value());
    s.numberTo = qint64(m_nrPana->value());
    return s;
}

void PaymentReportDialog::acceptChoice() {
    // The fractional part of a value is dropped by the cast, and the texts are rewritten so the
    // fields show exactly the numbers that are checked and stored.
    const qint64 from = qint64(m_nrDe->value());
    const qint64 to = qint64(m_nrPana->value());
    m_nrDe->setText(QString::number(from));
    m_nrPana->setText(QString::number(to));
    // An empty text from checkNumberRange means the range passes; any other text is shown as the
    // error.
    if (const QString bad = checkNumberRange(from, to); !bad.isEmpty()) {
        Mesaj(QStringLiteral("Borderou Plati"), bad, ButtonOk, KindError);
        return;
    }
    // Only an accepted range is kept for the next Run.
    rememberedRange() = {from, to};
    m_accepted = true;
    accept();
}

}  // namespace tolvan
