/*
 * A dialog that finds a lessor by name or CNP, shows the balances per contract and year, and pays
 * everything outstanding for one year in a single step. searchLessors and showLessorOf fill
 * m_lessors and the list. Selecting a list row calls showLessor, which reads the statement into
 * m_statement, and fillStatement then draws it into the table. payEverything plans payments from
 * m_statement, confirms the total, writes them with PayLessor, makes the documents to sign and
 * reads the statement again. The dialog owns its own database connection, and each method that
 * uses it first checks that it is there.
 */
#include "payments/windows/lessor_desk_window.h"

#include "contracts/core/register.h"
#include "contracts/windows/column_limit.h"
#include "contracts/windows/numeric_field.h"
#include "payments/core/payment_documents.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tolvan {
namespace {

const QString kTitle = QStringLiteral("Arendator");
const QString kPayTitle = QStringLiteral("Plateste tot");

// Numbers are right-aligned, and totals are bold.
QTableWidgetItem* cell(const QString& text, bool number = false, bool bold = false) {
    auto* item = new QTableWidgetItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (bold) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    return item;
}

}  // namespace

// The window owns the connection that ShowLessorDesk opened for it.
LessorDeskWindow::LessorDeskWindow(std::unique_ptr<dbase::Database> db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_db(std::move(db)) {
    setObjectName(QStringLiteral("LessorDeskWindow"));
    setWindowTitle(kTitle);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("Cauta"));
    m_find = new QPushButton(QStringLiteral("&Cauta"), this);
    m_find->setObjectName(QStringLiteral("CautaBut"));
    m_found = new QListWidget(this);
    m_found->setObjectName(QStringLiteral("Arendatori"));
    m_found->setMaximumHeight(90);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("Header"));
    QFont big = m_header->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    m_header->setFont(big);

    // Nine columns: contract, unit and year, then due, paid and left in lei, then the same three
    // in kg. The `add` lambda in fillStatement writes exactly these nine texts.
    m_table = new QTableWidget(0, 9, this);
    m_table->setObjectName(QStringLiteral("Situatie"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Contract"), QStringLiteral("Unitate"), QStringLiteral("Anul"),
         QStringLiteral("De plata"), QStringLiteral("Platit"), QStringLiteral("Rest"),
         QStringLiteral("De plata kg"), QStringLiteral("Platit kg"), QStringLiteral("Rest kg")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();

    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("An"));
    m_year->setRange(1990, 2100);
    m_year->setValue(QDate::currentDate().year());
    m_document = new QComboBox(this);
    m_document->setObjectName(QStringLiteral("Document"));
    m_document->addItems(paymentDocuments());
    m_product = new QLineEdit(this);
    m_product->setObjectName(QStringLiteral("Produs"));
    LimitToColumn(m_product, QStringLiteral("Plati2"), QStringLiteral("PRODUS"));
    m_unit = new QLineEdit(this);
    m_unit->setObjectName(QStringLiteral("UM"));
    LimitToColumn(m_unit, QStringLiteral("Plati2"), QStringLiteral("UM"));
    m_price = new NumericField(this);
    m_price->setObjectName(QStringLiteral("PretU"));
    m_price->setMaskInt(1);
    m_price->fitColumn(QStringLiteral("Plati2"), QStringLiteral("PRETU"));
    m_pay = new QPushButton(QStringLiteral("&Plateste tot"), this);
    m_pay->setObjectName(QStringLiteral("PlatesteBut"));
    m_close = new QPushButton(QStringLiteral("&Inchide"), this);
    m_close->setObjectName(QStringLiteral("InchideBut"));
    // Buttons never take Return as default; Return in the search field is wired to searchLessors
    // below.
    for (QPushButton* b : {m_find, m_pay, m_close}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Nume sau CNP"), this));
    search->addWidget(m_search, 1);
    search->addWidget(m_find);
    auto* pay = new QHBoxLayout;
    pay->addWidget(new QLabel(QStringLiteral("Plata pentru anul"), this));
    pay->addWidget(m_year);
    pay->addWidget(m_document);
    pay->addWidget(new QLabel(QStringLiteral("Produs"), this));
    pay->addWidget(m_product);
    pay->addWidget(new QLabel(QStringLiteral("UM"), this));
    pay->addWidget(m_unit);
    pay->addWidget(new QLabel(QStringLiteral("Pret unitar"), this));
    pay->addWidget(m_price);
    pay->addStretch();
    pay->addWidget(m_pay);
    pay->addWidget(m_close);
    auto* main = new QVBoxLayout(this);
    main->addLayout(search);
    main->addWidget(m_found);
    main->addWidget(m_header);
    main->addWidget(m_table, 1);
    main->addLayout(pay);

    connect(m_find, &QPushButton::clicked, this, &LessorDeskWindow::searchLessors);
    connect(m_search, &QLineEdit::returnPressed, this, &LessorDeskWindow::searchLessors);
    // The row is -1 when the list is cleared, and the bounds check keeps that from indexing
    // m_lessors.
    connect(m_found, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_lessors.size())
            showLessor(m_lessors[row]);
    });
    connect(m_document, &QComboBox::currentIndexChanged, this, &LessorDeskWindow::documentChanged);
    connect(m_pay, &QPushButton::clicked, this, &LessorDeskWindow::payEverything);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The document items were added before the connection, so the enabled state is set once here
    // by hand.
    documentChanged();
    // Paying stays off until fillStatement has shown a statement.
    m_pay->setEnabled(false);
    resize(1000, 600);
}

LessorDeskWindow::~LessorDeskWindow() = default;

void LessorDeskWindow::documentChanged() {
    // Product, unit and price apply only to payments in produce.
    const bool produce = m_document->currentText() == kProducePayment;
    for (QWidget* w : std::initializer_list<QWidget*>{m_product, m_unit, m_price})
        w->setEnabled(produce);
}

void LessorDeskWindow::searchLessors() {
    if (!m_db)
        return;
    BusyCursor busy(this);
    auto found = SearchLessors(*m_db, m_search->text());
    if (!found) {
        Mesaj(kTitle, found.error().text(), ButtonOk, KindError);
        return;
    }
    // Selecting row 0 fires currentRowChanged, which shows the first lessor found. An empty result
    // clears the list and leaves the statement already shown.
    m_lessors = *found;
    m_found->clear();
    for (const Lessor& l : m_lessors)
        m_found->addItem(QStringLiteral("%1   %2   (%3 contracte)")
                             .arg(l.name, l.cnp)
                             .arg(l.contracts.size()));
    if (!m_lessors.isEmpty())
        m_found->setCurrentRow(0);
}

void LessorDeskWindow::showLessorOf(qint64 idcon) {
    if (!m_db)
        return;
    // The contract id is looked up as text, giving the one lessor of that contract.
    auto lessor = FindLessor(*m_db, QString::number(idcon));
    if (!lessor) {
        Mesaj(kTitle, lessor.error().text(), ButtonOk, KindError);
        return;
    }
    m_search->setText(lessor->name);
    m_lessors = {*lessor};
    m_found->clear();
    m_found->addItem(QStringLiteral("%1   %2   (%3 contracte)")
                         .arg(lessor->name, lessor->cnp)
                         .arg(lessor->contracts.size()));
    // After clear() the current row is -1, so selecting row 0 always fires and shows the lessor.
    m_found->setCurrentRow(0);
}

void LessorDeskWindow::showLessor(const Lessor& lessor) {
    auto s = ReadLessorStatement(*m_db, lessor);
    // On a read error, the table keeps the statement shown before.
    if (!s) {
        Mesaj(kTitle, s.error().text(), ButtonOk, KindError);
        return;
    }
    m_statement = std::move(*s);
    fillStatement();
}

void LessorDeskWindow::fillStatement() {
    const LessorStatement& s = *m_statement;
    m_header->setText(s.lessor.cnp.isEmpty() ? s.lessor.name
                                             : s.lessor.name + QStringLiteral("   CNP ") + s.lessor.cnp);
    // Rows go per contract: one row per year, then a bold Total. After all contracts come one bold
    // row per year for all contracts, then the grand TOTAL.
    m_table->setRowCount(0);
    const auto add = [this](const QString& contract, const QString& unit, const QString& year,
                            const Balance& b, bool kg, bool bold) {
        const int r = m_table->rowCount();
        m_table->insertRow(r);
        const QStringList texts = {contract, unit, year, baniText(b.due), baniText(b.paid),
                                   baniText(b.left()),
                                   kg ? baniText(b.dueKg) : QString(),
                                   kg ? baniText(b.paidKg) : QString(),
                                   kg ? baniText(b.leftKg()) : QString()};
        for (int c = 0; c < texts.size(); ++c)
            m_table->setItem(r, c, cell(texts[c], c >= 3, bold));
    };
    bool anyKg = false;
    for (const ContractBalance& c : s.contracts) {
        const QString ref = contractReference(c.contract);
        // kg columns appear on the summary rows once any contract is paid in produce, including a
        // contract whose balance failed.
        anyKg = anyKg || c.produce;
        if (!c.error.isEmpty()) {
            const int r = m_table->rowCount();
            m_table->insertRow(r);
            m_table->setItem(r, 0, cell(ref));
            m_table->setItem(r, 1, cell(c.contract.tipplata));
            m_table->setItem(r, 3, cell(c.error));
            // The error text spans the six amount columns, from 3 through 8.
            m_table->setSpan(r, 3, 1, 6);
            continue;
        }
        for (const Balance& b : c.years)
            add(ref, c.contract.tipplata, QString::number(b.year), b, c.produce, false);
        add(ref, c.contract.tipplata, QStringLiteral("Total"), c.total, c.produce, true);
    }
    for (const Balance& b : s.years)
        add(QStringLiteral("Toate contractele"), {}, QString::number(b.year), b, anyKg, true);
    add(QStringLiteral("TOTAL"), {}, {}, s.total, anyKg, true);
    m_table->resizeColumnsToContents();
    m_pay->setEnabled(m_db && !appState().readOnlySession);
}

void LessorDeskWindow::payEverything() {
    // The guard repeats the button's enabled rule, so a read-only session or a missing statement
    // never pays.
    if (!m_db || !m_statement || appState().readOnlySession)
        return;
    LessorPaymentRequest r;
    r.year = m_year->value();
    r.date = QDate::currentDate();
    r.document = m_document->currentText();
    r.product = m_product->text();
    r.unit = m_unit->text();
    r.price = m_price->text();
    // An error from the plan and an empty plan are told apart: the first is an error, and the
    // second tells the user there is nothing to pay.
    auto planned = PlanLessorPayments(*m_statement, r);
    if (!planned) {
        Mesaj(kPayTitle, planned.error().text(), ButtonOk, KindError);
        return;
    }
    if (planned->isEmpty()) {
        Mesaj(kPayTitle,
              QStringLiteral("%1 nu are nimic de primit pentru anul %2.")
                  .arg(m_statement->lessor.name)
                  .arg(r.year),
              ButtonOk, KindInformation);
        return;
    }
    qint64 total = 0;
    // The total is summed in bani, so that adding many amounts keeps exact cents before baniText
    // formats it.
    for (const PlannedPayment& p : *planned)
        total += toBani(*p.payment.row.plata);
    if (Mesaj(kPayTitle,
              QStringLiteral("Se platesc %1 lei lui %2, pe %3 contracte. Continuati?")
                  .arg(baniText(total), m_statement->lessor.name)
                  .arg(planned->size()),
              ButtonDa | ButtonNu, KindConfirmation) != ResultYes)
        return;
    QList<qint64> ids;
    const OperationResult done = PayLessor(*m_db, *planned, &ids);
    // done() false means nothing can be relied on as paid. An error text with done() true is only
    // shown as a warning before the documents are made.
    if (!done.done()) {
        Mesaj(kPayTitle, done.error, ButtonOk, KindError);
        return;
    }
    if (!done.error.isEmpty())
        Mesaj(kPayTitle, done.error, ButtonOk, KindWarning);
    // The documents to sign: the payment orders in one file, opened once; delivery notes
    // one workbook each; a bank transfer has none.
    if (r.document == kPaymentOrder) {
        // All payment orders go into one document, opened once.
        const DocumentResult d = PaymentOrdersDocument(*m_db, ids, {}, true);
        if (!d.ok())
            Mesaj(kPayTitle, d.error, ButtonOk, KindError);
    } else if (r.document == kProducePayment) {
        // One delivery note per payment, stopping at the first one that fails.
        for (qint64 id : ids) {
            const DocumentResult d = PaymentDocument(*m_db, id, true);
            if (!d.ok()) {
                Mesaj(kPayTitle, d.error, ButtonOk, KindError);
                break;
            }
        }
    }
    // Reads the statement again, so the table shows the balances after payment.
    showLessor(m_statement->lessor);
}

// Opens the connection that the window then owns. A positive `idcon` shows that contract's lessor
// before the modal window opens.
void ShowLessorDesk(QWidget* owner, qint64 idcon) {
    auto db = dbase::Database::open(appState().dataFolder);
    if (!db) {
        Mesaj(kTitle, db.error().text(), ButtonOk, KindError);
        return;
    }
    LessorDeskWindow window(std::move(*db), owner);
    if (idcon > 0)
        window.showLessorOf(idcon);
    PlaceWindow(&window, owner);
    ExecOver(&window, owner);
}

}  // namespace tolvan
