/*
 * Provides a base dialog that makes Enter walk the fields and shows itself modally over its owner,
 * and three report choice dialogs built on it. Each constructor builds its widgets and layout
 * once. Run refills the lists that come from the database, shows the dialog through execOverOwner
 * and answers true only when it was accepted; the caller then reads choice() or year(). A refilled
 * list's first item is "* indiferent *", which chosen() turns into an empty string, so an empty
 * field in a choice means no filter.
 */
#include "reports/windows/selection_dialogs.h"

#include "contracts/windows/numeric_field.h"
#include "datastore/windows/combofill.h"
#include "platform/widgets/datefield.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan {
namespace {

// Item 0 of every refilled list; chosen() maps it to an empty string.
const QString kAny = QStringLiteral("* indiferent *");

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QComboBox* list(const QString& name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // The list keeps room for 28 characters whatever it holds, so the layout does not jump when
    // refill changes the items.
    c->setMinimumContentsLength(28);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Off so that Enter in a field does not fire a button; keyPressEvent decides what Enter does.
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout* buttonRow(QPushButton* accept, QPushButton* cancel) {
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(accept);
    h->addWidget(cancel);
    h->addStretch();
    return h;
}

// "* indiferent *" and the distinct values of a column; false (shown) when they cannot be
// read.
bool refill(QComboBox* c, const QString& table, const QString& column, const QString& title) {
    // Cleared first so a second Run does not stack the new values under the old ones.
    c->clear();
    c->addItem(kAny);
    const dbase::Status s = FillComboDistinct(c, table, {}, column);
    // Index 0 is selected after filling, so every run starts at "* indiferent *" whatever the fill
    // left selected.
    c->setCurrentIndex(0);
    // On a read failure the list still holds kAny and whatever was added, but the caller is told
    // to stop.
    if (!s) {
        Mesaj(title, s.error().text(), ButtonOk, KindError);
        return false;
    }
    return true;
}

QString chosen(const QComboBox* c) {
    // Index 0 (the kAny item) and -1 (no item at all) both give an empty string.
    return c->currentIndex() <= 0 ? QString() : c->currentText();
}

}  // namespace

SelectionDialog::SelectionDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setModal(true);
}

void SelectionDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // qobject_cast gives null when the focus is not on a push button or nothing has focus, and
        // then Enter just moves the focus on.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()))
            b->click();
        else
            focusNextChild();
        return;
    }
    // Esc and other keys keep QDialog's handling, so Esc rejects.
    QDialog::keyPressEvent(event);
}

bool SelectionDialog::execOverOwner() {
    // Only a QDialog::Accepted result counts; Renunt or closing the window gives false.
    return ExecOver(this, parentWidget() ? parentWidget() : OwnerWindow(this)) ==
           QDialog::Accepted;
}

BlockScheduleDialog::BlockScheduleDialog(QWidget* parent) : SelectionDialog(parent) {
    setObjectName(QStringLiteral("BlockScheduleDialog"));
    setWindowTitle(QStringLiteral("Borderou"));
    m_arendas = list(QStringLiteral("Arendas"), this);
    m_localit = list(QStringLiteral("Localit"), this);
    m_tipCon = list(QStringLiteral("TipCon"), this);
    m_dataC = new DateField(this);
    m_dataC->setObjectName(QStringLiteral("DataC"));
    // The date is set to today only here, so a dialog object kept between runs shows the date
    // chosen last time.
    m_dataC->setDate(QDate::currentDate());
    m_amAles = button(QStringLiteral("&Am ales"), QStringLiteral("AmAles"), this);
    auto* renunt = button(QStringLiteral("&Renunt"), QStringLiteral("Renunt"), this);
    connect(m_amAles, &QPushButton::clicked, this, [this] {
        // accept is reached only when CheckDates passes; otherwise the dialog stays open.
        if (DateField::CheckDates(this))
            accept();
    });
    connect(renunt, &QPushButton::clicked, this, &QDialog::reject);

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Arendas"), this), 0, 0);
    g->addWidget(m_arendas, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Terenuri situate in localitatea"), this), 1, 0);
    g->addWidget(m_localit, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Tip de contract"), this), 2, 0);
    g->addWidget(m_tipCon, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Contracte valabile la data de"), this), 3, 0);
    g->addWidget(m_dataC, 3, 1, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading(QStringLiteral("Borderou Contracte - Blocuri fizice"), this));
    layout->addLayout(g);
    layout->addLayout(buttonRow(m_amAles, renunt));
}

bool BlockScheduleDialog::Run() {
    const QString title = QStringLiteral("Borderou Contracte - Blocuri fizice");
    // The || chain stops at the first list that cannot be read, leaving the later lists as they
    // were, and the dialog is not shown.
    if (!refill(m_arendas, QStringLiteral("Contract"), QStringLiteral("NUME2"), title) ||
        !refill(m_localit, QStringLiteral("Parcele"), QStringLiteral("LOCALIT"), title) ||
        !refill(m_tipCon, QStringLiteral("Contract"), QStringLiteral("TIPCON"), title))
        return false;
    m_arendas->setFocus();
    return execOverOwner();
}

BlockScheduleChoice BlockScheduleDialog::choice() const {
    return {chosen(m_arendas), chosen(m_localit), chosen(m_tipCon), m_dataC->date()};
}

ApiaDialog::ApiaDialog(QWidget* parent) : SelectionDialog(parent) {
    setObjectName(QStringLiteral("ApiaDialog"));
    setWindowTitle(QStringLiteral("Tabel A.P.I.A."));
    m_nume2 = list(QStringLiteral("Nume2"), this);
    m_doarNrCon = new QCheckBox(QStringLiteral("Include doar numerele de contract de la"), this);
    m_doarNrCon->setObjectName(QStringLiteral("DoarNrCon"));
    // Both number fields are set up the same way and start at 0.
    auto number = [this](const QString& name) {
        auto* n = new NumericField(this);
        n->setObjectName(name);
        n->setMaskInt(10);
        n->setMaskZec(0);
        n->setMaxLength(10);
        n->setText(QStringLiteral("0"));
        return n;
    };
    m_nrCon0 = number(QStringLiteral("NrCon0"));
    m_nrCon1 = number(QStringLiteral("NrCon1"));
    m_detCon = new QCheckBox(QStringLiteral("Pune detalii contract la fiecare parcela"), this);
    m_detCon->setObjectName(QStringLiteral("DetCon"));
    m_parcApia = new QCheckBox(QStringLiteral("Raport dupa parcele A.P.I.A."), this);
    m_parcApia->setObjectName(QStringLiteral("ParcAPIA"));
    m_arata = button(QStringLiteral("&Arata Tabelul"), QStringLiteral("ArataTabelul"), this);
    auto* renunt = button(QStringLiteral("&Renunt"), QStringLiteral("Renunt"), this);
    connect(m_arata, &QPushButton::clicked, this, &ApiaDialog::showTable);
    connect(renunt, &QPushButton::clicked, this, &QDialog::reject);

    auto* lessee = new QHBoxLayout;
    lessee->addWidget(new QLabel(QStringLiteral("Nume Arendas"), this));
    lessee->addWidget(m_nume2, 1);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(m_doarNrCon);
    numbers->addWidget(m_nrCon0);
    numbers->addWidget(new QLabel(QStringLiteral("pana la"), this));
    numbers->addWidget(m_nrCon1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading(QStringLiteral("Alegeti Arendasul"), this));
    layout->addLayout(lessee);
    layout->addLayout(numbers);
    layout->addWidget(m_detCon);
    layout->addWidget(m_parcApia);
    layout->addLayout(buttonRow(m_arata, renunt));
}

bool ApiaDialog::Run() {
    if (!refill(m_nume2, QStringLiteral("Contract"), QStringLiteral("NUME2"),
                QStringLiteral("Tabel A.P.I.A.")))
        return false;
    // The details box is preset from the setting at each Run, while the other boxes and the
    // numbers keep what they held on this object's last run.
    m_detCon->setChecked(ReadApiaDetailsSetting());
    m_nume2->setFocus();
    if (!execOverOwner())
        return false;
    // The setting is written only on acceptance, so Renunt leaves it unchanged.
    WriteApiaDetailsSetting(m_detCon->isChecked());
    return true;
}

void ApiaDialog::showTable() {
    // The numbers shown again in their plain form.
    m_nrCon0->setText(QString::number(qint64(m_nrCon0->value())));
    m_nrCon1->setText(QString::number(qint64(m_nrCon1->value())));
    // The range is checked only when the box is ticked; equal numbers pass.
    if (m_doarNrCon->isChecked() && m_nrCon1->value() < m_nrCon0->value()) {
        Mesaj(QStringLiteral("Alegere contracte"), ApiaRangeError(), ButtonOk, KindError);
        m_nrCon1->setFocus();
        return;
    }
    accept();
}

ApiaChoice ApiaDialog::choice() const {
    ApiaChoice c;
    c.lessee = chosen(m_nume2);
    c.onlyNumbers = m_doarNrCon->isChecked();
    // Read again through value(), so the range matches the text that showTable wrote back.
    c.numberFrom = qint64(m_nrCon0->value());
    c.numberTo = qint64(m_nrCon1->value());
    c.detailsOnEveryParcel = m_detCon->isChecked();
    c.byApiaParcel = m_parcApia->isChecked();
    return c;
}

YearDialog::YearDialog(QWidget* parent) : SelectionDialog(parent) {
    setObjectName(QStringLiteral("YearDialog"));
    setWindowTitle(QStringLiteral("Rapoarte"));
    m_header = heading(QString(), this);
    m_header->setObjectName(QStringLiteral("Antet"));
    m_years = new QComboBox(this);
    m_years->setObjectName(QStringLiteral("Anul"));
    m_amAles = button(QStringLiteral("&Am ales"), QStringLiteral("AmAles"), this);
    auto* renunt = button(QStringLiteral("&Renunt"), QStringLiteral("Renunt"), this);
    // No check here: any selected year is accepted.
    connect(m_amAles, &QPushButton::clicked, this, &QDialog::accept);
    connect(renunt, &QPushButton::clicked, this, &QDialog::reject);
    auto* year = new QHBoxLayout;
    year->addStretch();
    year->addWidget(new QLabel(QStringLiteral("Alegeti Anul"), this));
    year->addWidget(m_years);
    year->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    layout->addLayout(year);
    layout->addLayout(buttonRow(m_amAles, renunt));
}

bool YearDialog::Run(const QString& header, const QDate& today) {
    m_header->setText(header);
    // Cleared and refilled from StatisticsYears at each Run, with the first year selected.
    m_years->clear();
    for (int y : StatisticsYears(today)) m_years->addItem(QString::number(y));
    m_years->setCurrentIndex(0);
    m_years->setFocus();
    return execOverOwner();
}

int YearDialog::year() const {
    // QString::toInt gives 0 when the list is empty or the text is not a number.
    return m_years->currentText().toInt();
}

}  // namespace tolvan
