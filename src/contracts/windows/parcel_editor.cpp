/*
 * The dialog for adding or changing one parcel of a contract. Each field's object name matches its
 * Parcele column, so saveParcel can find the widget a failed check names. ClearParcelEditor
 * refills the typing lists from the table and empties every field, setContract fills the header,
 * and loadForm puts a stored parcel's values in. EditParcel then runs the dialog and returns true
 * only when saveParcel got an accepted ValidateParcel result for form() and the contract's dates;
 * record() then holds that result. Every change of the area is copied into the usable area.
 */
#include "contracts/windows/parcel_editor.h"

#include "contracts/windows/column_limit.h"
#include "contracts/windows/contract_editor.h"
#include "contracts/windows/numeric_field.h"
#include "datastore/windows/combofill.h"
#include "platform/widgets/combohelpers.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan {
namespace {

// Masks first, then the length; for the two area fields fitColumn may later replace all three from
// the table layout. The object name is what saveParcel looks up when a check refuses this field.
NumericField* makeNumber(QWidget* parent, const QString& name, int maskInt, int maskZec,
                         int length) {
    auto* n = new NumericField(parent);
    n->setObjectName(name);
    n->setMaskInt(maskInt);
    n->setMaskZec(maskZec);
    n->setMaxLength(length);
    return n;
}

}  // namespace

// The object name doubles as the lookup key for refused checks. Its upper-cased form is the
// Parcele column that LimitToColumn reads, with `limit` passed along to it.
QLineEdit* ParcelEditor::addLine(const QString& name, int limit) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    // The field is named after its column.
    LimitToColumn(e, QStringLiteral("Parcele"), name.toUpper(), limit);
    e->setValidator(new UpperCaseValidator(e));
    return e;
}

// CustomizeWindowHint with only the title and close hints leaves the window without minimise or
// maximise buttons.
ParcelEditor::ParcelEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("ParcelEditor"));
    setWindowTitle(QStringLiteral("Adaugare Parcela"));

    m_contractLine = new QLabel(this);
    m_contractLine->setObjectName(QStringLiteral("ContractLine"));
    m_arendator = new QLabel(this);
    m_arendator->setObjectName(QStringLiteral("ArendatorLine"));
    m_arendas = new QLabel(this);
    m_arendas->setObjectName(QStringLiteral("ArendasLine"));

    m_act = addLine(QStringLiteral("Act"), 32);
    m_tarlaDen = makeTypingCombo(this, QStringLiteral("TarlaDen"), 32);
    m_tarlaNr = addLine(QStringLiteral("TarlaNr"), 32);
    m_parcNr = makeNumber(this, QStringLiteral("ParcNr"), 10, 0, 10);
    m_parcDet = addLine(QStringLiteral("ParcDet"), 20);
    // A negative mask lets the area take a leading minus (corrections of a total).
    m_supraf = makeNumber(this, QStringLiteral("Supraf"), -6, 4, 11);
    m_supu = makeNumber(this, QStringLiteral("Supu"), 6, 4, 11);
    // When Parcele has these numeric columns, their width and decimals replace the masks and
    // lengths above. For example, a width-11 column with 4 decimals gives Supraf 11 - 5 - 1 = 5
    // integer digits (one place kept for the minus) and Supu 6.
    m_supraf->fitColumn(QStringLiteral("Parcele"), QStringLiteral("SUPRAF"));
    m_supu->fitColumn(QStringLiteral("Parcele"), QStringLiteral("SUPU"));
    m_blocF = makeNumber(this, QStringLiteral("BlocF"), 10, 0, 10);
    m_categ = new QComboBox(this);
    m_categ->setObjectName(QStringLiteral("Categ"));
    m_categ->addItems(landCategories());
    m_cultura = makeTypingCombo(this, QStringLiteral("Cultura"), 32);
    m_vecinN = addLine(QStringLiteral("VecinN"), 100);
    m_vecinE = addLine(QStringLiteral("VecinE"), 100);
    m_vecinS = addLine(QStringLiteral("VecinS"), 100);
    m_vecinV = addLine(QStringLiteral("VecinV"), 100);
    m_aparcNr = makeNumber(this, QStringLiteral("APARCNR"), 6, 0, 6);
    m_acultNr = makeTypingCombo(this, QStringLiteral("ACultNr"), 4);
    m_acultNr->setCompleter(nullptr);
    m_acultNr->setMaxVisibleItems(12);
    m_nrCad = addLine(QStringLiteral("NrCad"), 30);
    m_nrCadOld = addLine(QStringLiteral("NrCadOld"), 30);
    m_localit = makeTypingCombo(this, QStringLiteral("Localit"), 32);
    m_siruta = makeTypingCombo(this, QStringLiteral("Siruta"), 6);
    m_memo = new QPushButton(QStringLiteral("&Memoreaza"), this);
    m_memo->setObjectName(QStringLiteral("MemoBut"));
    m_renunt = new QPushButton(QStringLiteral("&Renunt"), this);
    m_renunt->setObjectName(QStringLiteral("RenuntBut"));
    // Neither button is a default, so Enter in a field never saves; keyPressEvent turns Enter into
    // moving to the next field instead.
    for (QPushButton* b : {m_memo, m_renunt}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* head = new QLabel(QStringLiteral("Adaugare Parcela"), this);
    QFont big = head->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    head->setFont(big);
    auto* contract = new QGridLayout;
    contract->addWidget(new QLabel(QStringLiteral("CONTRACT Nr."), this), 0, 0);
    contract->addWidget(m_contractLine, 0, 1);
    contract->addWidget(new QLabel(QStringLiteral("Arendator"), this), 1, 0);
    contract->addWidget(m_arendator, 1, 1);
    contract->addWidget(new QLabel(QStringLiteral("Arendas"), this), 2, 0);
    contract->addWidget(m_arendas, 2, 1);
    contract->setColumnStretch(1, 1);

    auto* g = new QGridLayout;
    int row = 0;
    // Each row puts its label in column 0 and its widget from column 1 across `span` columns. Wide
    // widgets take all three columns so they line up with the parcel number row below.
    const auto put = [&](const QString& text, QWidget* w, int span = 3) {
        g->addWidget(new QLabel(text, this), row, 0);
        g->addWidget(w, row, 1, 1, span);
        ++row;
    };
    put(QStringLiteral("Act de proprietate"), m_act);
    put(QStringLiteral("Denumirea tarlalei"), m_tarlaDen);
    put(QStringLiteral("Tarlaua numarul"), m_tarlaNr);
    // This row is built by hand: the parcel number, a "/" and the detail, in columns 1, 2 and 3.
    g->addWidget(new QLabel(QStringLiteral("Parcela numarul"), this), row, 0);
    g->addWidget(m_parcNr, row, 1);
    g->addWidget(new QLabel(QStringLiteral("/"), this), row, 2);
    g->addWidget(m_parcDet, row, 3);
    ++row;
    put(QStringLiteral("Suprafata - HA"), m_supraf, 1);
    put(QStringLiteral("Suprafata utila - HA"), m_supu, 1);
    put(QStringLiteral("Bloc Fizic"), m_blocF, 1);
    put(QStringLiteral("Categoria de folosinta"), m_categ);
    put(QStringLiteral("Cultura"), m_cultura);
    put(QStringLiteral("Localitatea"), m_localit);
    put(QStringLiteral("Cod SIRUTA"), m_siruta, 1);

    auto* vecini = new QGroupBox(QStringLiteral("Vecini"), this);
    auto* vg = new QGridLayout(vecini);
    vg->addWidget(new QLabel(QStringLiteral("Nord"), this), 0, 0);
    vg->addWidget(m_vecinN, 0, 1);
    vg->addWidget(new QLabel(QStringLiteral("Est"), this), 1, 0);
    vg->addWidget(m_vecinE, 1, 1);
    vg->addWidget(new QLabel(QStringLiteral("Sud"), this), 2, 0);
    vg->addWidget(m_vecinS, 2, 1);
    vg->addWidget(new QLabel(QStringLiteral("Vest"), this), 3, 0);
    vg->addWidget(m_vecinV, 3, 1);
    auto* apia = new QGroupBox(QStringLiteral("Identificare A.P.I.A."), this);
    auto* ag = new QGridLayout(apia);
    ag->addWidget(new QLabel(QStringLiteral("Numar parcela"), this), 0, 0);
    ag->addWidget(m_aparcNr, 0, 1);
    ag->addWidget(new QLabel(QStringLiteral("Numar cultura"), this), 1, 0);
    ag->addWidget(m_acultNr, 1, 1);
    auto* cad = new QGroupBox(QStringLiteral("Numar cadastral"), this);
    auto* kg = new QGridLayout(cad);
    kg->addWidget(new QLabel(QStringLiteral("Nou"), this), 0, 0);
    kg->addWidget(m_nrCad, 0, 1);
    kg->addWidget(new QLabel(QStringLiteral("Vechi"), this), 1, 0);
    kg->addWidget(m_nrCadOld, 1, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(vecini);
    right->addWidget(apia);
    right->addWidget(cad);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(g);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_memo);
    buttons->addWidget(m_renunt);
    auto* main = new QVBoxLayout(this);
    main->addWidget(head);
    main->addLayout(contract);
    main->addLayout(columns);
    main->addLayout(buttons);

    connect(m_memo, &QPushButton::clicked, this, &ParcelEditor::saveParcel);
    connect(m_renunt, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged rather than textEdited, so text set by code (loadForm, ClearParcelEditor) is
    // copied too, not only typed text.
    connect(m_supraf, &QLineEdit::textChanged, this, &ParcelEditor::SuprafChange);
}

void ParcelEditor::ClearParcelEditor() {
    const QString table = QStringLiteral("Parcele");
    const std::pair<QComboBox*, const char*> lists[] = {{m_tarlaDen, "TARLADEN"},
                                                        {m_cultura, "CULTURA"},
                                                        {m_acultNr, "ACULTNR"},
                                                        {m_localit, "LOCALIT"},
                                                        {m_siruta, "SIRUTA"}};
    // Each list is refilled with the column's distinct values, and then nothing is selected and
    // its edit text is emptied, so no stored value shows until the user picks one.
    for (const auto& [combo, column] : lists) {
        combo->clear();
        FillComboDistinct(combo, table, {}, QString::fromLatin1(column));
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    for (QLineEdit* e : {m_act, m_tarlaNr, m_parcDet, m_nrCad, m_nrCadOld, m_vecinN, m_vecinE,
                         m_vecinS, m_vecinV})
        e->clear();
    // "0" is the numeric fields' empty state. Setting it on the area also sets the usable area to
    // "0" through SuprafChange.
    for (NumericField* n : {m_parcNr, m_aparcNr, m_supraf, m_supu, m_blocF})
        n->setText(QStringLiteral("0"));
    // The smallest known crop number; empty when no parcel has one.
    if (m_acultNr->count() > 0)
        m_acultNr->setCurrentIndex(0);
    // Land category cannot be typed into; it starts at the first of landCategories().
    m_categ->setCurrentIndex(0);
}

void ParcelEditor::setContract(qint64 nrcon, const QString& nrcper, const QDate& datacon,
                               const QString& nume1, const QString& nume2) {
    // With nrcon 12 and nrcper " A ", ref is "12/A/" followed by the date. With a blank nrcper the
    // middle part is left out: "12/" followed by the date.
    QString ref = QString::number(nrcon);
    if (!nrcper.trimmed().isEmpty())
        ref += QLatin1Char('/') + nrcper.trimmed();
    ref += QLatin1Char('/') + dateText(datacon);
    m_contractLine->setText(ref);
    m_arendator->setText(nume1);
    m_arendas->setText(nume2);
}

void ParcelEditor::loadForm(const ParcelForm& f) {
    m_act->setText(f.act);
    // The edit text is set after the selection, so a value missing from the list is still shown
    // and read back by form().
    SelectComboItem(m_tarlaDen, f.tarlaDen);
    m_tarlaDen->setEditText(f.tarlaDen);
    m_tarlaNr->setText(f.tarlaNr);
    // These are plain setText calls. The NumericField key rules do not apply, so stored text is
    // shown as it is.
    m_parcNr->setText(f.parcNr);
    m_parcDet->setText(f.parcDet);
    // The area first: its change copies into the usable area, which is then set as stored.
    m_supraf->setText(f.supraf);
    // Setting the usable area after the area is what keeps its stored value instead of the copy.
    m_supu->setText(f.supu);
    m_blocF->setText(f.blocF);
    SelectComboItem(m_categ, f.categ);
    SelectComboItem(m_cultura, f.cultura);
    m_cultura->setEditText(f.cultura);
    m_vecinN->setText(f.vecinN);
    m_vecinE->setText(f.vecinE);
    m_vecinS->setText(f.vecinS);
    m_vecinV->setText(f.vecinV);
    m_aparcNr->setText(f.aparcNr);
    SelectComboItem(m_acultNr, f.acultNr);
    m_acultNr->setEditText(f.acultNr);
    m_nrCad->setText(f.nrCad);
    m_nrCadOld->setText(f.nrCadOld);
    SelectComboItem(m_localit, f.localit);
    m_localit->setEditText(f.localit);
    SelectComboItem(m_siruta, f.siruta);
    m_siruta->setEditText(f.siruta);
}

ParcelForm ParcelEditor::form() const {
    ParcelForm f;
    f.act = m_act->text();
    f.tarlaDen = m_tarlaDen->currentText();
    f.tarlaNr = m_tarlaNr->text();
    f.parcNr = m_parcNr->text();
    f.parcDet = m_parcDet->text();
    f.supraf = m_supraf->text();
    f.supu = m_supu->text();
    f.blocF = m_blocF->text();
    // With no item selected the category is read as empty, not as currentText.
    f.categ = m_categ->currentIndex() >= 0 ? m_categ->currentText() : QString();
    f.cultura = m_cultura->currentText();
    f.vecinN = m_vecinN->text();
    f.vecinE = m_vecinE->text();
    f.vecinS = m_vecinS->text();
    f.vecinV = m_vecinV->text();
    f.aparcNr = m_aparcNr->text();
    f.acultNr = m_acultNr->currentText();
    f.nrCad = m_nrCad->text();
    f.nrCadOld = m_nrCadOld->text();
    f.localit = m_localit->currentText();
    f.siruta = m_siruta->currentText();
    return f;
}

bool ParcelEditor::EditParcel(const QString& id, const QDate& contractDate,
                              const QDate& contractExpiry) {
    // Only saveParcel's accepted branch sets this flag again, so closing the dialog, Renunt or
    // Escape make the call return false.
    m_accepted = false;
    m_id = id;
    // The contract's dates are kept for saveParcel, which passes them to ValidateParcel with every
    // save attempt.
    m_contractDate = contractDate;
    m_contractExpiry = contractExpiry;
    m_act->setFocus();
    ExecOver(this, OwnerWindow(this));
    return m_accepted;
}

// Every change of the area, typed or set by code, overwrites whatever usable area was there. A
// different usable area has to be entered after the area.
void ParcelEditor::SuprafChange(const QString& text) {
    m_supu->setText(text);
}

// Without a session the click does nothing and the dialog stays open.
void ParcelEditor::saveParcel() {
    if (!m_db)
        return;
    ParcelValidation v =
        ValidateParcel(*m_db, m_id.toLongLong(), form(), m_contractDate, m_contractExpiry);
    // Only Accepted closes the dialog. Refused, Declined and Failed all leave it open with the
    // typed values in place.
    switch (v.check.outcome) {
    case CheckResult::Accepted:
        m_record = v.record;
        m_accepted = true;
        accept();
        return;
    case CheckResult::Refused: {
        // The check names its field by object name, which is the column name given at
        // construction. When no child has that name, the balloon points at Memoreaza instead.
        QWidget* w = findChild<QWidget*>(v.check.field);
        if (!w)
            w = m_memo;
        w->setFocus();
        ShowProblemBalloon(v.check.message, w);
        return;
    }
    // Nothing is shown here; whatever made the check decline ends the attempt quietly.
    case CheckResult::Declined:
        return;
    case CheckResult::Failed:
        Mesaj(QStringLiteral("Memorare Parcela"), v.check.message, ButtonOk, KindError);
        return;
    }
}

void ParcelEditor::keyPressEvent(QKeyEvent* event) {
    // Enter on either button clicks it; anywhere else it moves focus to the next field. Other
    // keys, Escape among them, keep QDialog's handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (QWidget* f = focusWidget(); f == m_memo || f == m_renunt)
            static_cast<QPushButton*>(f)->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tolvan
