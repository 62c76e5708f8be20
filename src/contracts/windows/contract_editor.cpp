/*
 * Builds the contract entry dialog and moves a ContractForm in and out of it. Small factory
 * helpers make each widget and name it after its contract column, and the constructor arranges
 * them into contract, lessee, lessor and notes blocks. EditContract prepares the dialog (for id
 * "-1", cleared and filled with the defaults for a new contract), runs it modally and reports
 * whether saveContract accepted it; saveContract reads form(), lets ValidateContract decide and
 * points a refusal at the named field. The m_loading flag keeps Nume2Change from filling lessee
 * details while the program itself loads the fields.
 */
#include "contracts/windows/contract_editor.h"

#include "contracts/windows/column_limit.h"
#include "contracts/windows/numeric_field.h"
#include "datastore/windows/combofill.h"
#include "platform/widgets/combohelpers.h"
#include "platform/widgets/datefield.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/counties.h"
#include "startup/core/interaction.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan {
namespace {

// New date fields start at today's date; ClearContractEditor and loadForm reset them to it again.
DateField* makeDate(QWidget* parent, const QString& name) {
    auto* d = new DateField(parent);
    d->setObjectName(name);
    d->setDate(QDate::currentDate());
    return d;
}

NumericField* makeNumber(QWidget* parent, const QString& name, int maskInt, int maskZec,
                         int length) {
    auto* n = new NumericField(parent);
    n->setObjectName(name);
    n->setMaskInt(maskInt);
    n->setMaskZec(maskZec);
    n->setMaxLength(length);
    return n;
}

QComboBox* makeFixedList(QWidget* parent, const QString& name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

QLabel* label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// Enter in a typing list takes the text shown, the inline completion included, and moves on
// like everywhere else. The line edit would otherwise spend the Enter on accepting the
// completion (or on clearing the selection left by Tab), and the clerk has to press it twice.
class EnterTakesTheCompletion : public QObject {
public:
    using QObject::QObject;
    // Always returns false, so the Enter still reaches the combo and then the dialog's
    // keyPressEvent, which moves the focus; the deselect only changes how the line edit treats the
    // completed text.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* combo = qobject_cast<QComboBox*>(watched);
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && combo && combo->lineEdit())
                combo->lineEdit()->deselect();
        }
        return false;
    }
};

}  // namespace

// NoInsert keeps typed text out of the list, so the list holds only what the program fills in. The
// limit is the given one, not a column width, and the tooltip states it.
QComboBox* makeTypingCombo(QWidget* parent, const QString& name, int limit, bool upper) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(limit);
    c->setToolTip(CharacterLimitText(limit));
    if (upper)
        c->setValidator(new UpperCaseValidator(c));
    // Completion offers only items whose case matches what was typed; the check covers a combo
    // without a completer.
    if (c->completer())
        c->completer()->setCaseSensitivity(Qt::CaseSensitive);
    // The filter is parented to the combo and so lives as long as it does.
    c->installEventFilter(new EnterTakesTheCompletion(c));
    return c;
}

void limitPlainText(QPlainTextEdit* edit, int limit) {
    // Runs after every change: a text over `limit` is cut to its first `limit` characters and the
    // cursor put back where it was, or at the end when it was past it. Example: limit 200, a paste
    // leaves 230 characters with the cursor at 215, so 30 are dropped and the cursor goes to 200.
    // setPlainText fires textChanged again, but that second run finds the text short enough and
    // returns.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString t = edit->toPlainText();
        if (t.size() <= limit)
            return;
        QTextCursor cursor = edit->textCursor();
        const int pos = qMin(cursor.position(), limit);
        edit->setPlainText(t.left(limit));
        cursor = edit->textCursor();
        cursor.setPosition(pos);
        edit->setTextCursor(cursor);
    });
}

// The name in upper case is the column looked up in Contract; `limit` acts as the shorter bound,
// so the field takes the smaller of the two, or `limit` when the column is unknown.
QLineEdit* ContractEditor::addLine(const QString& name, int limit, bool upper) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    // The field is named after its column.
    LimitToColumn(e, QStringLiteral("Contract"), name.toUpper(), limit);
    if (upper)
        e->setValidator(new UpperCaseValidator(e));
    return e;
}

// The window flags give a title bar and a close button only.
ContractEditor::ContractEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("ContractEditor"));
    setWindowTitle(QStringLiteral("Adaugare Contract"));

    // Each object name matters beyond the layout: fieldWidget finds a field by it when validation
    // refuses a value.
    m_tipCon = makeTypingCombo(this, QStringLiteral("TipCon"), 32);
    m_nrCon = makeNumber(this, QStringLiteral("NrCon"), 12, 0, 12);
    m_nrcPer = addLine(QStringLiteral("NRCPER"), 12, true);
    m_dataCon = makeDate(this, QStringLiteral("DataCon"));
    m_expira = makeDate(this, QStringLiteral("Expira"));
    m_nrInreg = makeNumber(this, QStringLiteral("NrInreg"), 12, 0, 12);
    m_nriPer = addLine(QStringLiteral("NRIPER"), 12, true);
    m_dataInreg = makeDate(this, QStringLiteral("DataInreg"));
    m_nume1 = addLine(QStringLiteral("Nume1"), 40, true);
    m_cnp1 = addLine(QStringLiteral("CNP1"), 13, true);
    m_adresa1 = addLine(QStringLiteral("Adresa1"), 80, true);
    m_loc1 = addLine(QStringLiteral("Loc1"), 24, true);
    m_jud1 = makeFixedList(this, QStringLiteral("Jud1"), countyList());
    m_mama = addLine(QStringLiteral("Mama"), 24, true);
    m_tata = addLine(QStringLiteral("Tata"), 24, true);
    m_ciSeria = addLine(QStringLiteral("CISeria"), 4, true);
    m_ciNr = addLine(QStringLiteral("CINr"), 10, true);
    m_ciPol = addLine(QStringLiteral("CIPol"), 32, true);
    m_actP = addLine(QStringLiteral("ActP"), 240, true);
    m_telefon = addLine(QStringLiteral("Telefon"), 25, true);
    m_email = addLine(QStringLiteral("Email"), 25, false);
    m_nume2 = makeTypingCombo(this, QStringLiteral("Nume2"), 250);
    m_cnp2 = addLine(QStringLiteral("CNP2"), 13, true);
    m_adresa2 = addLine(QStringLiteral("Adresa2"), 80, false);
    m_loc2 = addLine(QStringLiteral("Loc2"), 24, false);
    m_jud2 = makeFixedList(this, QStringLiteral("Jud2"), countyList());
    m_valoare = makeNumber(this, QStringLiteral("Valoare"), 12, 4, 12);
    m_valoare->fitColumn(QStringLiteral("Contract"), QStringLiteral("VALOARE"));
    m_tipPlata = makeFixedList(this, QStringLiteral("TipPlata"), paymentUnits());
    m_obs = new QPlainTextEdit(this);
    m_obs->setObjectName(QStringLiteral("Obs"));
    m_obs->setTabChangesFocus(true);
    // The plain-text limits are fixed here; the tooltip comes from the column width.
    limitPlainText(m_obs, 254);
    ShowColumnLimit(m_obs, QStringLiteral("Contract"), QStringLiteral("OBS"));
    m_notificari = new QPlainTextEdit(this);
    m_notificari->setObjectName(QStringLiteral("Notificari"));
    m_notificari->setTabChangesFocus(true);
    limitPlainText(m_notificari, 200);
    ShowColumnLimit(m_notificari, QStringLiteral("Contract"), QStringLiteral("NOTIFICARI"));
    m_memo = new QPushButton(QStringLiteral("&Memoreaza"), this);
    m_memo->setObjectName(QStringLiteral("MemoBut"));
    m_renunt = new QPushButton(QStringLiteral("&Renunt"), this);
    m_renunt->setObjectName(QStringLiteral("RenuntBut"));
    for (QPushButton* b : {m_memo, m_renunt}) {
        // With autoDefault and default off, QDialog presses no button on Enter; keyPressEvent
        // decides what Enter does.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // Contract block.
    auto* contract = new QGroupBox(QStringLiteral("Contract"), this);
    auto* cg = new QGridLayout(contract);
    cg->addWidget(label(QStringLiteral("Tip Contract"), this), 0, 0);
    cg->addWidget(m_tipCon, 0, 1, 1, 3);
    cg->addWidget(label(QStringLiteral("Numar contract"), this), 1, 0);
    cg->addWidget(m_nrCon, 1, 1);
    cg->addWidget(label(QStringLiteral(" / "), this), 1, 2);
    cg->addWidget(m_nrcPer, 1, 3);
    cg->addWidget(label(QStringLiteral("Din data"), this), 2, 0);
    cg->addWidget(m_dataCon, 2, 1);
    cg->addWidget(label(QStringLiteral("Valabil pana la"), this), 2, 2);
    cg->addWidget(m_expira, 2, 3);
    cg->addWidget(label(QStringLiteral("Nr. inregistrare"), this), 3, 0);
    cg->addWidget(m_nrInreg, 3, 1);
    cg->addWidget(label(QStringLiteral(" / "), this), 3, 2);
    cg->addWidget(m_nriPer, 3, 3);
    cg->addWidget(label(QStringLiteral("Data Inregistrarii"), this), 4, 0);
    cg->addWidget(m_dataInreg, 4, 1);
    cg->addWidget(label(QStringLiteral("Valoare Contract"), this), 5, 0);
    cg->addWidget(m_valoare, 5, 1);
    cg->addWidget(m_tipPlata, 5, 2, 1, 2);

    // Lessor block.
    auto* lessor = new QGroupBox(QStringLiteral("Arendator"), this);
    auto* lg = new QGridLayout(lessor);
    int row = 0;
    // Puts a label in column 0 and the widget spanning columns 1 to 3 on the shared `row`, then
    // advances it; the counter is reset before the second block.
    const auto put = [&](QGridLayout* g, const QString& text, QWidget* w, int span = 3) {
        g->addWidget(label(text, this), row, 0);
        g->addWidget(w, row, 1, 1, span);
        ++row;
    };
    put(lg, QStringLiteral("Numele si prenumele"), m_nume1);
    put(lg, QStringLiteral("C.N.P./Cod Fiscal"), m_cnp1);
    put(lg, QStringLiteral("Adresa"), m_adresa1);
    put(lg, QStringLiteral("Localitatea"), m_loc1);
    put(lg, QStringLiteral("Judetul"), m_jud1);
    put(lg, QStringLiteral("Mama"), m_mama);
    put(lg, QStringLiteral("Tata"), m_tata);
    // Series and number share one row, each taking a single column.
    lg->addWidget(label(QStringLiteral("C.I.Seria"), this), row, 0);
    lg->addWidget(m_ciSeria, row, 1);
    lg->addWidget(label(QStringLiteral("C.I.Nr."), this), row, 2);
    lg->addWidget(m_ciNr, row, 3);
    ++row;
    put(lg, QStringLiteral("C.I.Politia"), m_ciPol);
    put(lg, QStringLiteral("Act de Proprietate"), m_actP);
    put(lg, QStringLiteral("Telefon"), m_telefon);
    put(lg, QStringLiteral("Email"), m_email);

    // Lessee block.
    auto* lessee = new QGroupBox(QStringLiteral("Arendas"), this);
    auto* sg = new QGridLayout(lessee);
    row = 0;
    put(sg, QStringLiteral("Numele si prenumele"), m_nume2);
    put(sg, QStringLiteral("C.N.P./Cod Fiscal"), m_cnp2);
    put(sg, QStringLiteral("Adresa"), m_adresa2);
    sg->addWidget(label(QStringLiteral("Loc."), this), row, 0);
    sg->addWidget(m_loc2, row, 1);
    sg->addWidget(label(QStringLiteral("Jud."), this), row, 2);
    sg->addWidget(m_jud2, row, 3);
    ++row;

    auto* notes = new QGroupBox(this);
    auto* ng = new QGridLayout(notes);
    ng->addWidget(label(QStringLiteral("Observatii"), this), 0, 0);
    ng->addWidget(m_obs, 1, 0);
    ng->addWidget(label(QStringLiteral("Notificari"), this), 0, 1);
    ng->addWidget(m_notificari, 1, 1);

    // Contract and lessee stack on the left with a stretch below them; the lessor block takes the
    // right-hand column, and the notes run under both.
    auto* left = new QVBoxLayout;
    left->addWidget(contract);
    left->addWidget(lessee);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(lessor);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_memo);
    buttons->addWidget(m_renunt);
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addWidget(notes);
    main->addLayout(buttons);

    connect(m_memo, &QPushButton::clicked, this, &ContractEditor::saveContract);
    connect(m_renunt, &QPushButton::clicked, this, &QDialog::reject);
    // currentTextChanged fires for typed text as well as list picks; Nume2Change tells them apart.
    connect(m_nume2, &QComboBox::currentTextChanged, this, &ContractEditor::Nume2Change);
}

void ContractEditor::ClearContractEditor() {
    // m_loading is raised so that refilling and emptying the lessee combo does not reach
    // Nume2Change and overwrite the lessee fields.
    m_loading = true;
    for (QLineEdit* e : {m_nume1, m_cnp1, m_cnp2, m_nriPer, m_adresa1, m_loc1, m_actP, m_mama,
                         m_tata, m_ciSeria, m_ciNr, m_ciPol, m_telefon, m_email})
        e->clear();
    m_nrCon->setText(QString());
    m_nrInreg->setText(QString());
    m_obs->clear();
    m_notificari->clear();
    m_dataCon->setDate(QDate::currentDate());
    m_dataInreg->setDate(QDate::currentDate());
    m_valoare->setText(QStringLiteral("0"));
    SelectComboItem(m_tipPlata, QStringLiteral("LEI"));
    m_nume2->clear();
    // The lessee list is rebuilt from the distinct NUME2 values of Contract, then left with no
    // item chosen and an empty text.
    FillComboDistinct(m_nume2, QStringLiteral("Contract"), {}, QStringLiteral("NUME2"));
    m_nume2->setCurrentIndex(-1);
    m_nume2->setEditText(QString());
    m_loading = false;
}

void ContractEditor::setTypes(const QStringList& types) {
    m_tipCon->clear();
    m_tipCon->addItems(types);
}

void ContractEditor::loadForm(const ContractForm& f) {
    m_loading = true;
    // Each editable combo is first pointed at a matching item, then given the text itself, so a
    // value missing from its list still shows.
    SelectComboItem(m_tipCon, f.tipCon);
    m_tipCon->setEditText(f.tipCon);
    m_nrCon->setText(f.nrCon);
    m_nrcPer->setText(f.nrcPer);
    // A date the form leaves invalid is shown as today's.
    m_dataCon->setDate(f.dataCon.isValid() ? f.dataCon : QDate::currentDate());
    m_expira->setDate(f.expira.isValid() ? f.expira : QDate::currentDate());
    m_nrInreg->setText(f.nrInreg);
    m_nriPer->setText(f.nriPer);
    m_dataInreg->setDate(f.dataInreg.isValid() ? f.dataInreg : QDate::currentDate());
    m_nume1->setText(f.nume1);
    m_cnp1->setText(f.cnp1);
    m_adresa1->setText(f.adresa1);
    m_loc1->setText(f.loc1);
    SelectComboItem(m_jud1, f.jud1);
    m_mama->setText(f.mama);
    m_tata->setText(f.tata);
    m_ciSeria->setText(f.ciSeria);
    m_ciNr->setText(f.ciNr);
    m_ciPol->setText(f.ciPol);
    m_actP->setText(f.actP);
    m_telefon->setText(f.telefon);
    m_email->setText(f.email);
    // m_loading is still set here, so choosing the stored lessee name does not look the lessee up
    // and replace the stored code and address.
    SelectComboItem(m_nume2, f.nume2);
    m_nume2->setEditText(f.nume2);
    m_cnp2->setText(f.cnp2);
    m_adresa2->setText(f.adresa2);
    m_loc2->setText(f.loc2);
    SelectComboItem(m_jud2, f.jud2);
    m_valoare->setText(f.valoare);
    SelectComboItem(m_tipPlata, f.tipPlata);
    m_obs->setPlainText(f.obs);
    m_notificari->setPlainText(f.notificari);
    m_loading = false;
}

// For editable combos currentText includes typed text; fixed lists with nothing chosen give an
// empty string instead.
ContractForm ContractEditor::form() const {
    ContractForm f;
    f.tipCon = m_tipCon->currentText();
    f.nrCon = m_nrCon->text();
    f.nrcPer = m_nrcPer->text();
    f.dataCon = m_dataCon->date();
    f.expira = m_expira->date();
    f.nrInreg = m_nrInreg->text();
    f.nriPer = m_nriPer->text();
    f.dataInreg = m_dataInreg->date();
    f.nume1 = m_nume1->text();
    f.cnp1 = m_cnp1->text();
    f.adresa1 = m_adresa1->text();
    f.loc1 = m_loc1->text();
    f.jud1 = m_jud1->currentIndex() >= 0 ? m_jud1->currentText() : QString();
    f.mama = m_mama->text();
    f.tata = m_tata->text();
    f.ciSeria = m_ciSeria->text();
    f.ciNr = m_ciNr->text();
    f.ciPol = m_ciPol->text();
    f.actP = m_actP->text();
    f.telefon = m_telefon->text();
    f.email = m_email->text();
    f.nume2 = m_nume2->currentText();
    f.cnp2 = m_cnp2->text();
    f.adresa2 = m_adresa2->text();
    f.loc2 = m_loc2->text();
    f.jud2 = m_jud2->currentIndex() >= 0 ? m_jud2->currentText() : QString();
    f.valoare = m_valoare->text();
    f.tipPlata = m_tipPlata->currentIndex() >= 0 ? m_tipPlata->currentText() : QString();
    f.obs = m_obs->toPlainText();
    f.notificari = m_notificari->toPlainText();
    return f;
}

bool ContractEditor::EditContract(const QString& id) {
    // Cleared first so that closing the dialog any way but through an accepted save returns false.
    m_accepted = false;
    m_id = id;
    // "-1" marks a new contract; any other id keeps the dialog's fields as they are and only
    // changes the title.
    if (id == QLatin1String("-1")) {
        setWindowTitle(QStringLiteral("Adaugare Contract"));
        ClearContractEditor();
        if (m_db) {
            auto defaults = NewContractForm(*m_db, QDate::currentDate());
            // When the defaults cannot be read the dialog is never shown and the call returns
            // false.
            if (!defaults) {
                Mesaj(QStringLiteral("Adaugare Contract"), defaults.error().text(), ButtonOk,
                      KindError);
                return false;
            }
            // A default type missing from the list is added, so SelectComboItem in loadForm finds
            // it as an item.
            if (!defaults->tipCon.isEmpty() && m_tipCon->findText(defaults->tipCon) < 0)
                m_tipCon->addItem(defaults->tipCon);
            // The numbers are cleared from the defaults, so a new contract starts with empty
            // number fields.
            defaults->nrCon.clear();
            defaults->nrcPer.clear();
            // The remembered texts as they were, the known lessee's address with them (an
            // unknown one starts empty); no lookup of the name, which would replace the
            // remembered code.
            loadForm(*defaults);
        }
    } else {
        setWindowTitle(QStringLiteral("Modificare Contract"));
    }
    m_tipCon->setFocus();
    // Runs modally over the parent's window, or over OwnerWindow when there is no parent;
    // saveContract sets m_accepted before accept().
    ExecOver(this, parentWidget() ? parentWidget()->window() : OwnerWindow(this));
    return m_accepted;
}

void ContractEditor::Nume2Change(const QString& text) {
    if (m_loading || !m_db || text.isEmpty())
        return;
    // Only a name from the list fills the details; a typed new name leaves them alone.
    if (m_nume2->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        return;
    // Nothing changes when the lookup fails or finds no lessee by that name.
    auto found = FindLessee(*m_db, text);
    if (!found || !found->has_value())
        return;
    const LesseeDetails& d = **found;
    // Only the code, address, locality and county are replaced; the other fields keep what they
    // hold.
    m_cnp2->setText(d.cnp2);
    m_adresa2->setText(d.adresa2);
    m_loc2->setText(d.loc2);
    SelectComboItem(m_jud2, d.jud2);
}

QWidget* ContractEditor::fieldWidget(const QString& name) const {
    // Searches all descendants by object name; a name no widget has falls back to the save button,
    // so the balloon always has a widget to stand on.
    if (auto* w = findChild<QWidget*>(name))
        return w;
    return m_memo;
}

void ContractEditor::saveContract() {
    if (!m_db)
        return;
    // The date fields are checked before anything is validated; a failure there stops the save.
    if (!DateField::CheckDates(this))
        return;
    // For a new contract m_id is "-1", so `edited` is -1; a text that is not a number gives 0.
    const qint64 edited = m_id.toLongLong();
    ContractValidation v = ValidateContract(*m_db, edited, form(), QDate::currentDate());
    switch (v.check.outcome) {
    // Only an accepted check keeps the record and closes the dialog; EditContract then returns
    // true.
    case CheckResult::Accepted:
        m_record = v.record;
        m_accepted = true;
        accept();
        return;
    // The balloon stands on the field fieldWidget finds by name, with the focus moved there first.
    case CheckResult::Refused: {
        QWidget* w = fieldWidget(v.check.field);
        w->setFocus();
        ShowProblemBalloon(v.check.message, w);
        return;
    }
    // Declined leaves the dialog open with nothing shown here; Failed shows a message box under
    // the dialog's title.
    case CheckResult::Declined:
        return;
    case CheckResult::Failed:
        Mesaj(windowTitle(), v.check.message, ButtonOk, KindError);
        return;
    }
}

void ContractEditor::keyPressEvent(QKeyEvent* event) {
    // For the two buttons click() emits clicked, so Enter on Memoreaza saves and on Renunt
    // rejects, as a mouse click would.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter moves on, as in every form of the program; "&Memoreaza" saves.
        if (QWidget* f = focusWidget(); f == m_memo || f == m_renunt)
            static_cast<QPushButton*>(f)->click();
        else
            focusNextChild();
        return;
    }
    // Other keys, Escape included, keep QDialog's handling.
    QDialog::keyPressEvent(event);
}

}  // namespace tolvan
