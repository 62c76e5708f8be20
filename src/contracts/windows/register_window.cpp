/*
 * Two-pane contracts register: the upper grid lists contracts narrowed by a search panel, and the
 * lower grid lists the current contract's parcels beside the lessor's details and the attached
 * file. ShowRegister opens the data store, reads every contract, fills the search combos from them
 * and selects the last row. From then on, each move of the current contract runs CxAfterScroll,
 * which rereads that contract's parcels and sets the buttons, and DxAfterScroll does the same for
 * the parcel buttons. Edits go through the core operations, reread the contracts and ask the
 * linked parcel list to reload. The file-level pointers at the end keep one register and one
 * parcel list per run and link the two.
 */
#include "contracts/windows/register_window.h"

#include "contracts/core/contract_operations.h"
#include "contracts/core/parcel_operations.h"
#include "contracts/windows/cnp_field.h"
#include "contracts/windows/contract_editor.h"
#include "contracts/windows/numeric_field.h"
#include "contracts/windows/parcel_editor.h"
#include "contracts/windows/parcel_list_window.h"
#include "contracts/windows/registermodels.h"
#include "datastore/core/tables.h"
#include "platform/widgets/bandedheader.h"
#include "platform/widgets/problemballoon.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tolvan {
namespace {

// Shared setup for both grids: whole-row single selection, no in-place editing, and banded column
// titles from the model.
QTableView* makeGrid(QWidget* parent, const QString& name, QAbstractItemModel* model,
                     BandedHeader* header, const QStringList& bands) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setHorizontalHeader(header);
    header->setBands(bands);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    // Rows no taller than the text needs: more of them on a small screen.
    grid->verticalHeader()->setMinimumSectionSize(grid->fontMetrics().height() + 3);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 3);
    grid->verticalHeader()->setFixedWidth(14);
    grid->setWordWrap(false);
    return grid;
}

// A bold white caption on a blue bar that spans its pane.
QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(0x3a, 0x5f, 0x8f));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setMinimumHeight(l->fontMetrics().height() + 6);
    return l;
}

// Buttons of this window are never auto-default.
QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Contract column value shown in the lessor panel.
QString detailValue(const Contract& c, const QString& column) {
    if (column == "ACTP") return c.actp;
    if (column == "MAMA") return c.mama;
    if (column == "TATA") return c.tata;
    if (column == "ADRESA1") return c.adresa1;
    if (column == "LOC1") return c.loc1;
    if (column == "JUD1") return c.jud1;
    if (column == "CISERIA") return c.ciseria;
    if (column == "CINR") return c.cinr;
    if (column == "CIPOL") return c.cipol;
    return {};
}

}  // namespace

RegisterWindow::RegisterWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("RegisterWindow"));
    setWindowTitle(QStringLiteral("Tolvan"));
    buildUi();
    // The two editors are created once and reused; they get the data store only in ShowRegister.
    m_conEditor = new ContractEditor(this);
    m_parcEditor = new ParcelEditor(this);
    // Larger than most screens' free area; the first opening fits it to the screen.
    resize(1366, 1000);
}

RegisterWindow::~RegisterWindow() = default;

void RegisterWindow::buildUi() {
    m_cxModel = new ContractListModel(this);
    m_dxModel = new ParcelTableModel(this);
    m_cxHeader = new BandedHeader(this);
    m_dxHeader = new BandedHeader(this);
    // Both grids reuse their models' bands and column widths, so header clicks map back to
    // ContractListModel and ParcelTableModel columns by index.
    m_cx = makeGrid(this, QStringLiteral("SMDBGrid1"), m_cxModel, m_cxHeader, m_cxModel->bands());
    m_dx = makeGrid(this, QStringLiteral("SMDBGrid3"), m_dxModel, m_dxHeader, m_dxModel->bands());
    applyColumnWidths(m_cx, ContractListModel::columns());
    applyColumnWidths(m_dx, ParcelTableModel::columns());

    // Search panel.
    m_tipCon = new QComboBox(this);
    m_tipCon->setObjectName(QStringLiteral("TipCon"));
    m_tipCon->setMinimumWidth(120);
    m_nume2F = makeTypingCombo(this, QStringLiteral("Nume2F"), 250);
    m_nume2F->setMinimumWidth(180);
    m_nume1F = makeTypingCombo(this, QStringLiteral("Nume1F"), 40);
    m_nume1F->setMinimumWidth(180);
    for (QComboBox* c : {m_nume1F, m_nume2F})
        c->setCompleter(nullptr);  // the list narrows as typed; no text is put in for the user
    m_nrCon = new NumericField(this);
    m_nrCon->setObjectName(QStringLiteral("NrCon"));
    m_nrCon->setMaskInt(12);
    m_nrCon->setMaxLength(12);
    m_nrCPer = new QLineEdit(this);
    m_nrCPer->setObjectName(QStringLiteral("NrCPer"));
    m_nrCPer->setMaxLength(12);
    m_nrCPer->setValidator(new UpperCaseValidator(m_nrCPer));
    m_nrInreg = new NumericField(this);
    m_nrInreg->setObjectName(QStringLiteral("NrInreg"));
    m_nrInreg->setMaskInt(12);
    m_nrInreg->setMaxLength(12);
    m_nrIPer = new QLineEdit(this);
    m_nrIPer->setObjectName(QStringLiteral("NrIPer"));
    m_nrIPer->setMaxLength(12);
    m_nrIPer->setValidator(new UpperCaseValidator(m_nrIPer));
    for (QLineEdit* e : {static_cast<QLineEdit*>(m_nrCon), m_nrCPer,
                         static_cast<QLineEdit*>(m_nrInreg), m_nrIPer})
        e->setMaximumWidth(90);
    m_doarActive = new QCheckBox(QStringLiteral("Afiseaza doar contractele active"), this);
    m_doarActive->setObjectName(QStringLiteral("DoarActive"));
    // Starts checked, so the first filter shows only the contracts that currentSearch marks as
    // active.
    m_doarActive->setChecked(true);

    // Labels beside their boxes, two rows: the contracts list keeps the height.
    auto* search = new QFrame(this);
    search->setFrameShape(QFrame::StyledPanel);
    auto* sg = new QGridLayout(search);
    sg->setVerticalSpacing(2);
    sg->setContentsMargins(6, 3, 6, 3);
    auto* searchTitle = new QLabel(QStringLiteral("Cautare dupa:"), this);
    QFont bold = searchTitle->font();
    bold.setBold(true);
    searchTitle->setFont(bold);
    // The title spans both rows of the search panel.
    sg->addWidget(searchTitle, 0, 0, 2, 1, Qt::AlignTop);
    sg->addWidget(new QLabel(QStringLiteral("Tip Contract"), this), 0, 1);
    sg->addWidget(m_tipCon, 0, 2);
    sg->addWidget(new QLabel(QStringLiteral("Arendas"), this), 0, 3);
    sg->addWidget(m_nume2F, 0, 4);
    sg->addWidget(new QLabel(QStringLiteral("Arendator"), this), 0, 5);
    sg->addWidget(m_nume1F, 0, 6);
    auto* cb = new QHBoxLayout;
    cb->addWidget(new QLabel(QStringLiteral("Contract"), this));
    cb->addSpacing(8);
    cb->addWidget(new QLabel(QStringLiteral("Numar"), this));
    cb->addWidget(m_nrCon);
    cb->addWidget(new QLabel(QStringLiteral(" / "), this));
    cb->addWidget(m_nrCPer);
    cb->addSpacing(16);
    cb->addWidget(new QLabel(QStringLiteral("Nr.inreg."), this));
    cb->addWidget(m_nrInreg);
    cb->addWidget(new QLabel(QStringLiteral(" / "), this));
    cb->addWidget(m_nrIPer);
    cb->addSpacing(16);
    cb->addWidget(m_doarActive);
    cb->addStretch();
    // The second row holds the number boxes and the check box across the seven columns to the
    // right of the title.
    sg->addLayout(cb, 1, 1, 1, 7);
    sg->setColumnStretch(4, 1);
    sg->setColumnStretch(6, 1);
    sg->setColumnStretch(7, 1);

    m_count = new QLabel(QStringLiteral("0"), this);
    m_count->setObjectName(QStringLiteral("ContracteAfisate"));

    m_addCon = button(QStringLiteral("Adauga &Contract"), QStringLiteral("AddConBut"), this);
    m_modCon = button(QStringLiteral("M&odifica Contract"), QStringLiteral("ModConBut"), this);
    m_delCon = button(QStringLiteral("Sterge Co&ntract"), QStringLiteral("DelConBut"), this);
    m_printCon = button(QStringLiteral("&Listeaza Contract"), QStringLiteral("PrintConBut"), this);
    m_plati = button(QStringLiteral("&Plati"), QStringLiteral("PlatiBut"), this);
    m_dublura = button(QStringLiteral("&Fa o dublura"), QStringLiteral("DublBut"), this);
    m_dublura->setToolTip(QStringLiteral("Adauga o dublura la Contractul selectat."));
    m_tabel = button(QStringLiteral("Ta&bel Nominal"), QStringLiteral("TabelBut"), this);
    m_export = button(QStringLiteral("&Export in Excel"), QStringLiteral("ExportBut"), this);
    m_addParc = button(QStringLiteral("&Adauga Suprafata"), QStringLiteral("AddParcBut"), this);
    m_modParc = button(QStringLiteral("&Modifica Suprafata"), QStringLiteral("ModParcBut"), this);
    m_delParc = button(QStringLiteral("&Sterge Suprafata"), QStringLiteral("DelParcBut"), this);
    m_inchide = button(QStringLiteral("&Inchide"), QStringLiteral("InchideBut"), this);
    m_exportParc =
        button(QStringLiteral("Export parcele in E&xcel"), QStringLiteral("ExportParcBut"), this);
    m_cerere = button(QStringLiteral("Ce&rere si oferta pentru vanzare"),
                      QStringLiteral("CerereBut"), this);
    m_arata = button(QStringLiteral("Ara&ta"), QStringLiteral("ArataBut"), this);
    m_arata->setToolTip(QStringLiteral("Deschide fisierul atasat."));
    m_adaugaFis = button(QStringLiteral("A&dauga"), QStringLiteral("AdaugaFisBut"), this);
    m_adaugaFis->setToolTip(QStringLiteral("Indica un fisier de atasat."));
    m_stergeFis = button(QStringLiteral("Ster&ge"), QStringLiteral("StergeFisBut"), this);
    m_stergeFis->setToolTip(QStringLiteral("Anuleaza legatura cu fisierul atasat."));
    m_fisier = new QLabel(this);
    m_fisier->setObjectName(QStringLiteral("FisierLabel"));
    m_fisier->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path never widens the window; the whole path is in the tip.
    m_fisier->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_fisier->setMinimumWidth(120);

    // For the documents of a contract (a personal code read from the lessor's CNP).
    m_cnp1F = new CnpField(this);
    m_cnp1F->setObjectName(QStringLiteral("CNP1F"));
    m_cnp1F->hide();

    // Upper half: contracts.
    auto* top = new QWidget(this);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->addWidget(heading(QStringLiteral("  Lista Contracte"), this));
    tv->addWidget(m_cx, 1);
    tv->addWidget(search);
    auto* conButtons = new QHBoxLayout;
    for (QPushButton* b : {m_addCon, m_modCon, m_delCon, m_dublura, m_printCon, m_plati, m_tabel,
                           m_export})
        conButtons->addWidget(b);
    conButtons->addStretch();
    conButtons->addWidget(new QLabel(QStringLiteral("Contracte afisate:"), this));
    conButtons->addWidget(m_count);
    tv->addLayout(conButtons);

    // Lower half: parcels and the lessor's details.
    auto* details = new QGroupBox(QStringLiteral("Detalii Arendator"), this);
    details->setObjectName(QStringLiteral("DetaliiArendator"));
    auto* dg = new QGridLayout(details);
    // Each pair is the label text and the contract column that detailValue reads for it.
    const std::pair<const char*, const char*> fields[] = {
        {"Act proprietate", "ACTP"}, {"Mama", "MAMA"},           {"Tata", "TATA"},
        {"Adresa", "ADRESA1"},       {"Localitatea", "LOC1"},    {"Judetul", "JUD1"},
        {"C.I. Seria", "CISERIA"},   {"C.I. Numarul", "CINR"},   {"C.I. Politia", "CIPOL"}};
    // Three columns of details, so the panel is no taller than a few parcel rows.
    dg->setVerticalSpacing(2);
    // Fills three rows per pair of grid columns. Example: the nine fields land in rows 0-2 of
    // columns 0-1, then 2-3, then 4-5, with each value beside its label.
    int row = 0;
    int col = 0;
    for (const auto& [text, column] : fields) {
        dg->addWidget(new QLabel(QString::fromLatin1(text), this), row, col);
        auto* value = new QLabel(this);
        value->setObjectName(QStringLiteral("Det") + QString::fromLatin1(column));
        value->setFrameShape(QFrame::StyledPanel);
        value->setMinimumWidth(130);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dg->addWidget(value, row, col + 1);
        // Each value label is kept with its column, so showDetails can refill the panel without
        // rebuilding it.
        m_details.append({value, QString::fromLatin1(column)});
        if (++row == 3) {
            row = 0;
            col += 2;
        }
    }
    // The stretch below the three rows keeps them at the top of the group box.
    dg->setRowStretch(3, 1);

    auto* bottom = new QWidget(this);
    auto* bv = new QVBoxLayout(bottom);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->addWidget(heading(QStringLiteral("  Detalii Contract"), this));
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_dx, 1);
    middle->addWidget(details);
    bv->addLayout(middle, 1);
    auto* attach = new QHBoxLayout;
    attach->addWidget(new QLabel(QStringLiteral("Fisier atasat:"), this));
    attach->addWidget(m_fisier, 1);
    attach->addWidget(m_arata);
    attach->addWidget(m_adaugaFis);
    attach->addWidget(m_stergeFis);
    // The parcel buttons and the attachment on one line, "Inchide" last.
    auto* parcButtons = new QHBoxLayout;
    for (QPushButton* b : {m_addParc, m_modParc, m_delParc, m_exportParc, m_cerere})
        parcButtons->addWidget(b);
    parcButtons->addSpacing(12);
    parcButtons->addLayout(attach, 1);
    parcButtons->addSpacing(12);
    parcButtons->addWidget(m_inchide);
    bv->addLayout(parcButtons);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    splitter->setObjectName(QStringLiteral("RegisterSplitter"));
    // A taller window gives its height to the contracts; the parcels keep theirs.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    m_splitter = splitter;
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->addWidget(splitter);

    // Search boxes: every change rebuilds the filter; Enter moves on.
    connect(m_tipCon, &QComboBox::currentIndexChanged, this, &RegisterWindow::Filtru);
    connect(m_nume1F, &QComboBox::currentTextChanged, this, &RegisterWindow::Filtru);
    connect(m_nume2F, &QComboBox::currentTextChanged, this, &RegisterWindow::Filtru);
    for (QLineEdit* e : {static_cast<QLineEdit*>(m_nrCon), m_nrCPer,
                         static_cast<QLineEdit*>(m_nrInreg), m_nrIPer})
        connect(e, &QLineEdit::textChanged, this, &RegisterWindow::Filtru);
    connect(m_doarActive, &QCheckBox::clicked, this, &RegisterWindow::Filtru);
    // Return and Enter in these boxes are taken by eventFilter and move focus to the next box.
    for (QWidget* w : {static_cast<QWidget*>(m_tipCon), static_cast<QWidget*>(m_nume1F),
                       static_cast<QWidget*>(m_nume2F), static_cast<QWidget*>(m_nrCon),
                       static_cast<QWidget*>(m_nrCPer), static_cast<QWidget*>(m_nrInreg),
                       static_cast<QWidget*>(m_nrIPer), static_cast<QWidget*>(m_doarActive)})
        w->installEventFilter(this);
    // The editable combos' inner line edits receive the keys themselves, so the filter is
    // installed on them too.
    m_nume1F->lineEdit()->installEventFilter(this);
    m_nume2F->lineEdit()->installEventFilter(this);

    // m_selecting is set by setCurrentRow, so moves made in code do not run the handler; the code
    // that moved the row runs CxAfterScroll once itself.
    connect(m_cx->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_selecting)
            CxAfterScroll();
    });
    // The same guard for the parcel grid.
    connect(m_dx->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_selecting)
            DxAfterScroll();
    });
    // A header click rereads in the order mapped from that column; see sortContracts.
    connect(m_cxHeader, &QHeaderView::sectionClicked, this, &RegisterWindow::sortContracts);
    connect(m_dxHeader, &QHeaderView::sectionClicked, this, &RegisterWindow::sortParcels);
    connect(m_cx, &QTableView::doubleClicked, this, [this] {
        if (m_modCon->isEnabled())
            changeContract();
    });
    connect(m_dx, &QTableView::doubleClicked, this, [this] {
        if (m_modParc->isEnabled())
            changeParcel();
    });

    connect(m_addCon, &QPushButton::clicked, this, &RegisterWindow::addContract);
    connect(m_modCon, &QPushButton::clicked, this, &RegisterWindow::changeContract);
    connect(m_delCon, &QPushButton::clicked, this, &RegisterWindow::deleteContract);
    connect(m_dublura, &QPushButton::clicked, this, &RegisterWindow::duplicateContract);
    connect(m_addParc, &QPushButton::clicked, this, &RegisterWindow::addParcel);
    connect(m_modParc, &QPushButton::clicked, this, &RegisterWindow::changeParcel);
    connect(m_delParc, &QPushButton::clicked, this, &RegisterWindow::deleteParcel);
    connect(m_arata, &QPushButton::clicked, this, &RegisterWindow::showAttachment);
    connect(m_adaugaFis, &QPushButton::clicked, this, &RegisterWindow::attachFile);
    connect(m_stergeFis, &QPushButton::clicked, this, &RegisterWindow::detachFile);
    connect(m_inchide, &QPushButton::clicked, this, &QWidget::close);
    // The payments callback gets the contract id and the header text PaymentsHeader builds for it.
    connect(m_plati, &QPushButton::clicked, this, [this] {
        if (const Contract* c = currentContract(); c && m_payments)
            m_payments(c->idcon, PaymentsHeader(*c));
    });
    // The lambda holds the address of the handler member, not a copy, so a handler set later by
    // the setters is the one called. A click does nothing while the handler is unset or no
    // contract is current.
    const auto perContract = [this](QPushButton* b, std::function<void(const Contract&)>* h) {
        connect(b, &QPushButton::clicked, this, [this, h] {
            if (const Contract* c = currentContract(); c && *h)
                (*h)(*c);
        });
    };
    perContract(m_printCon, &m_printContract);
    perContract(m_tabel, &m_nominalTable);
    perContract(m_export, &m_export_);
    perContract(m_exportParc, &m_exportParcels);
    // Needs both a current contract and a current parcel.
    connect(m_cerere, &QPushButton::clicked, this, [this] {
        const Contract* c = currentContract();
        const Parcel* p = currentParcel();
        if (c && p && m_saleRequest)
            m_saleRequest(*c, *p);
    });

    // Sets every button for the empty grids, so they start disabled until contracts are read.
    CxAfterScroll();
}

void RegisterWindow::setPaymentsHandler(std::function<void(qint64, const QString&)> handler) {
    m_payments = std::move(handler);
    // Reruns CxAfterScroll so the button's enabled state follows the new handler; this also
    // rereads the current contract's parcels.
    CxAfterScroll();
}
void RegisterWindow::setPrintContractHandler(std::function<void(const Contract&)> handler) {
    m_printContract = std::move(handler);
    CxAfterScroll();
}
void RegisterWindow::setNominalTableHandler(std::function<void(const Contract&)> handler) {
    m_nominalTable = std::move(handler);
    CxAfterScroll();
}
void RegisterWindow::setExportHandler(std::function<void(const Contract&)> handler) {
    m_export_ = std::move(handler);
    CxAfterScroll();
}
void RegisterWindow::setExportParcelsHandler(std::function<void(const Contract&)> handler) {
    m_exportParcels = std::move(handler);
    // The parcel-level handlers only affect parcel buttons, so DxAfterScroll is enough.
    DxAfterScroll();
}
void RegisterWindow::setSaleRequestHandler(
    std::function<void(const Contract&, const Parcel&)> handler) {
    m_saleRequest = std::move(handler);
    DxAfterScroll();
}

// Points into the model's contracts and may not stay valid after setContracts or applySearch.
// Callers that reread copy the contract first, as changeContract and addParcel do.
const Contract* RegisterWindow::currentContract() const {
    const int row = m_cx->currentIndex().row();
    return row >= 0 && row < m_cxModel->rowCount() ? &m_cxModel->contract(row) : nullptr;
}

const Parcel* RegisterWindow::currentParcel() const {
    const int row = m_dx->currentIndex().row();
    return row >= 0 && row < m_dxModel->rowCount() ? &m_dxModel->parcel(row) : nullptr;
}

void RegisterWindow::showError(const QString& title, const QString& text) {
    Mesaj(title, text, ButtonOk, KindError);
}

bool RegisterWindow::ShowRegister() {
    auto db = openDataStore();
    if (!db) {
        showError(QStringLiteral("Tolvan"), db.error().text());
        return false;
    }
    m_db = std::move(*db);
    m_conEditor->setDatabase(m_db.get());
    m_parcEditor->setDatabase(m_db.get());
    // Each showing starts again from the default sort orders.
    m_contractOrder = kContractOrder;
    m_parcelOrder = kParcelOrder;
    // With the toolbar as parent, the register is window-modal.
    if (parentWidget())
        setWindowModality(Qt::WindowModal);  // the toolbar waits while the register is open
    // Opened from the toolbar's strip along the top: centred on the screen, not on the strip.
    PlaceWindow(this, nullptr);
    // The splitter is sized only on the first showing; later showings keep the sizes the user
    // dragged.
    if (!m_splitterSet) {
        // The parcels get room for a few rows beside the lessor's details, the contracts the
        // rest: 20 rows and more on a 1366x768 laptop screen.
        m_splitterSet = true;
        // The parcel pane gets at least 163 px, or its own minimum if that is larger. Example: at
        // 1000 px height with a hint of 150 px, the parcels get 163 px and the contracts 837 px.
        const int parcels = qMax(m_splitter->widget(1)->minimumSizeHint().height(), 163);
        m_splitter->setSizes({height() - parcels, parcels});
    }
    show();
    raise();
    activateWindow();
    // The frame is drawn before the contracts are read (seconds in a large register).
    BusyCursor busy(this);
    auto contracts = ReadContracts(*m_db, {}, m_contractOrder);
    // On a read failure the window is hidden again and the data store dropped, so the next
    // ShowRegister starts clean.
    if (!contracts) {
        hide();
        showError(QStringLiteral("Tolvan"), contracts.error().text());
        m_db.reset();
        return false;
    }
    m_cxModel->setContracts(std::move(*contracts));
    // Clears every search box and runs one Filtru.
    FillSearchLists();
    // The last contract of the list, as the list opens on it.
    selectContract(-1);
    return true;
}

void RegisterWindow::closeEvent(QCloseEvent* event) {
    // Releases both models, then detaches the editors, and only then destroys the data store, so
    // no editor keeps a pointer to it.
    m_cxModel->clear();
    m_dxModel->setParcels({});
    m_conEditor->setDatabase(nullptr);
    m_parcEditor->setDatabase(nullptr);
    m_db.reset();
    QWidget::closeEvent(event);
}

void RegisterWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Return and Enter are consumed and move focus to the next box, so they never reach the box that
// had them.
bool RegisterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

RegisterSearch RegisterWindow::currentSearch() const {
    RegisterSearch s;
    // Index 0 is kAnyContractType, sent as an empty type; the names go as typed, including partial
    // text.
    s.tipCon = m_tipCon->currentIndex() > 0 ? m_tipCon->currentText() : QString();
    s.nume1 = m_nume1F->currentText();
    s.nume2 = m_nume2F->currentText();
    s.nrCon = qint64(m_nrCon->value());
    s.nrcPer = m_nrCPer->text();
    s.nrInreg = qint64(m_nrInreg->value());
    s.nriPer = m_nrIPer->text();
    s.doarActive = m_doarActive->isChecked();
    return s;
}

void RegisterWindow::FillSearchLists() {
    // One rebuild at the end instead of one per box cleared.
    m_filterGuard = 1;
    // The lists come from the contracts just read: the same distinct values a query gives,
    // without reading the table three more times.
    const auto fill = [](QComboBox* combo, const QStringList& items) {
        combo->clear();
        combo->setModel(new QStringListModel(items, combo));
        // No item is chosen, and an editable combo also gets an empty edit text.
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->setEditText(QString());
    };
    fill(m_nume1F, m_cxModel->distinct(&Contract::nume1));
    fill(m_nume2F, m_cxModel->distinct(&Contract::nume2));
    fill(m_tipCon, QStringList{kAnyContractType} + m_cxModel->distinct(&Contract::tipcon));
    m_tipCon->setCurrentIndex(0);
    m_nrCon->setText(QString());
    m_nrInreg->setText(QString());
    m_nrCPer->clear();
    m_nrIPer->clear();
    m_filterGuard = 0;
    Filtru();
}

void RegisterWindow::Filtru() {
    // Coalesce: a change arriving while a rebuild runs (or while the lists are refilled)
    // only marks that one more rebuild is due, from the boxes as they are then.
    if (++m_filterGuard > 1)
        return;
    do {
        m_filterGuard = 1;
        // Pending keystrokes get in before the work, so the rebuild sees the latest text.
        QCoreApplication::processEvents();
        // Example: a keystroke handled in processEvents raised the guard to 2. This pass is
        // skipped, and the loop condition sends it round again with the newest text, so only the
        // last state is applied.
        if (m_filterGuard > 1)
            continue;
        applyFilter();
    } while (m_filterGuard > 1);
    m_filterGuard = 0;
}

void RegisterWindow::applyFilter() {
    // The contract stays current if it still passes the new search; otherwise row 0 is taken, and
    // CxAfterScroll runs once for the result.
    const qint64 before = currentContract() ? currentContract()->idcon : -1;
    m_cxModel->applySearch(currentSearch(), QDate::currentDate());
    const int row = m_cxModel->rowOf(before);
    setCurrentRow(m_cx, row >= 0 ? row : 0);
    CxAfterScroll();
}

void RegisterWindow::selectContract(qint64 idcon) {
    // An id of -1, or one not in the filtered list, selects the last row. On an empty list that
    // row is -1, setCurrentRow ignores it, and CxAfterScroll still clears the parcel pane.
    int row = idcon >= 0 ? m_cxModel->rowOf(idcon) : -1;
    if (row < 0)
        row = m_cxModel->rowCount() - 1;
    setCurrentRow(m_cx, row);
    CxAfterScroll();
}

void RegisterWindow::selectParcel(qint64 idparc) {
    // If rowOf gives no valid row, setCurrentRow leaves the current parcel as it was; the buttons
    // are still refreshed.
    const int row = m_dxModel->rowOf(idparc);
    setCurrentRow(m_dx, row);
    DxAfterScroll();
}

bool RegisterWindow::reopenContracts(qint64 idcon) {
    if (!m_db)
        return false;
    // Rereads every contract and applies the current search again with today's date, so the list
    // matches the boxes as they stand.
    auto contracts = ReadContracts(*m_db, {}, m_contractOrder);
    if (!contracts) {
        showError(QStringLiteral("Tolvan"), contracts.error().text());
        return false;
    }
    m_cxModel->setContracts(std::move(*contracts));
    m_cxModel->applySearch(currentSearch(), QDate::currentDate());
    selectContract(idcon);
    return true;
}

void RegisterWindow::loadParcels(qint64 idcon) {
    QList<Parcel> parcels;
    // With no data store or no contract (-1), the parcel grid is emptied. On a read error the
    // message is shown and the grid is emptied as well.
    if (m_db && idcon >= 0) {
        auto read = ReadParcels(*m_db, idcon, m_parcelOrder);
        if (read)
            parcels = std::move(*read);
        else
            showError(QStringLiteral("Tolvan"), read.error().text());
    }
    m_dxModel->setParcels(std::move(parcels));
    // Row 0 is selected without running DxAfterScroll; CxAfterScroll and selectParcel run it after
    // calling this.
    setCurrentRow(m_dx, 0);
}

void RegisterWindow::setCurrentRow(QTableView* grid, int row) {
    // The caller runs the after-scroll handler once, when the selection is complete.
    QAbstractItemModel* model = grid->model();
    if (row < 0 || row >= model->rowCount())
        return;
    m_selecting = true;
    grid->setCurrentIndex(model->index(row, 0));
    grid->scrollTo(model->index(row, 0));
    m_selecting = false;
}

void RegisterWindow::showDetails(const Contract* c) {
    // A null contract blanks every detail label.
    for (auto& [label, column] : m_details)
        label->setText(c ? detailValue(*c, column) : QString());
}

void RegisterWindow::CxAfterScroll() {
    const Contract* c = currentContract();
    const bool shown = c != nullptr;
    const bool writable = !appState().readOnlySession;
    // Every move of the current contract rereads its parcels from the data store.
    loadParcels(c ? c->idcon : -1);
    showDetails(c);
    m_modCon->setEnabled(shown && writable);
    m_delCon->setEnabled(shown && writable);
    m_dublura->setEnabled(shown && writable);
    m_addParc->setEnabled(shown && writable);
    // Print, export, table and payments need a current contract and a handler set, but not write
    // access.
    m_printCon->setEnabled(shown && bool(m_printContract));
    m_export->setEnabled(shown && bool(m_export_));
    m_tabel->setEnabled(shown && bool(m_nominalTable));
    m_plati->setEnabled(shown && bool(m_payments));
    m_addCon->setEnabled(writable);
    const QString fisier = c ? c->fisier : QString();
    m_fisier->setText(fisier);
    m_fisier->setToolTip(fisier);
    // A path of only spaces counts as none; viewing is allowed in a read-only session, detaching
    // is not.
    m_arata->setEnabled(!fisier.trimmed().isEmpty());
    m_stergeFis->setEnabled(!fisier.trimmed().isEmpty() && writable);
    m_adaugaFis->setEnabled(shown && writable);
    // The count shows the rows after the search, not the whole register.
    m_count->setText(QString::number(m_cxModel->rowCount()));
    DxAfterScroll();
}

void RegisterWindow::DxAfterScroll() {
    const bool shown = currentParcel() != nullptr;
    const bool writable = !appState().readOnlySession;
    m_modParc->setEnabled(shown && writable);
    m_delParc->setEnabled(shown && writable);
    m_exportParc->setEnabled(shown && bool(m_exportParcels));
    m_cerere->setEnabled(shown && bool(m_saleRequest));
}

void RegisterWindow::sortContracts(int column) {
    // Ignored with one row or none, for a column out of range, or when ContractOrderFor has no
    // order for that column; the current contract is kept by id through the reread.
    if (m_cxModel->rowCount() <= 1 || column < 0 || column >= ContractListModel::columns().size())
        return;
    const QString order = ContractOrderFor(ContractListModel::columns().at(column).name);
    if (order.isEmpty())
        return;
    const qint64 id = currentContract() ? currentContract()->idcon : -1;
    m_contractOrder = order;
    reopenContracts(id);
}

void RegisterWindow::sortParcels(int column) {
    // The same rules for parcels, but only the current contract's parcels are reread, and the
    // parcel is reselected by id.
    if (m_dxModel->rowCount() <= 1 || column < 0 || column >= ParcelTableModel::columns().size())
        return;
    const QString order = ParcelOrderFor(ParcelTableModel::columns().at(column).name);
    if (order.isEmpty())
        return;
    const qint64 idparc = currentParcel() ? currentParcel()->idparc : -1;
    m_parcelOrder = order;
    const Contract* c = currentContract();
    loadParcels(c ? c->idcon : -1);
    selectParcel(idparc);
}

void RegisterWindow::reloadParcelList() {
    // Does nothing until the parcel list exists and has been linked.
    if (m_parcelList)
        m_parcelList->ReloadParcelList();
}

void RegisterWindow::RefreshRegister() {
    // Only while shown and holding a data store; otherwise the next ShowRegister reads everything
    // again anyway.
    if (!isVisible() || !m_db)
        return;
    const qint64 id = currentContract() ? currentContract()->idcon : -1;
    const qint64 idparc = currentParcel() ? currentParcel()->idparc : -1;
    // The parcel is reselected only when the reread succeeded and a parcel was current.
    if (reopenContracts(id) && idparc >= 0)
        selectParcel(idparc);
}

void RegisterWindow::RecalcContractArea(qint64 idcon) {
    // When the register is closed (no data store), a data store is opened just for this call; own
    // releases it when the method returns.
    std::unique_ptr<dbase::Database> own;
    dbase::Database* db = m_db.get();
    if (!db) {
        auto opened = openDataStore();
        if (!opened) {
            showError(QStringLiteral("Tolvan"), opened.error().text());
            return;
        }
        own = std::move(*opened);
        db = own.get();
    }
    // The qualified name calls the core function, not this member.
    if (auto s = tolvan::RecalcContractArea(*db, idcon); !s)
        showError(QStringLiteral("Tolvan"), s.error().text());
}

// --- contracts -----------------------------------------------------------------------------

void RegisterWindow::addContract() {
    if (!m_db || appState().readOnlySession)
        return;
    // The types are the combo's items after the any-type entry at index 0.
    QStringList types;
    for (int i = 1; i < m_tipCon->count(); ++i)
        types << m_tipCon->itemText(i);
    m_conEditor->setTypes(types);
    if (!m_conEditor->EditContract(QStringLiteral("-1")))
        return;
    const OperationResult r = AddContract(*m_db, m_conEditor->record());
    if (r.outcome == OperationResult::Failed) {
        showError(QStringLiteral("Adaugare Contract"), r.error);
        return;
    }
    reopenContracts(r.id);
    // FillSearchLists clears every search box, so the new contract is selected again after the
    // search has been reset.
    FillSearchLists();
    selectContract(r.id);
    reloadParcelList();
}

void RegisterWindow::changeContract() {
    const Contract* c = currentContract();
    if (!m_db || !c || appState().readOnlySession)
        return;
    // A copy, since reopenContracts replaces the model that c points into.
    const Contract stored = *c;
    m_conEditor->ClearContractEditor();
    QStringList types;
    for (int i = 1; i < m_tipCon->count(); ++i)
        types << m_tipCon->itemText(i);
    m_conEditor->setTypes(types);
    m_conEditor->loadForm(ContractFormFrom(stored));
    if (!m_conEditor->EditContract(QString::number(stored.idcon)))
        return;
    const OperationResult r = ChangeContract(*m_db, stored.idcon, m_conEditor->record());
    if (r.outcome == OperationResult::Failed) {
        showError(QStringLiteral("Modificare Contract"), r.error);
        return;
    }
    if (r.outcome != OperationResult::Done)
        return;
    reopenContracts(stored.idcon);
    FillSearchLists();
    selectContract(stored.idcon);
    reloadParcelList();
}

void RegisterWindow::deleteContract() {
    const Contract* c = currentContract();
    if (!m_db || !c || appState().readOnlySession)
        return;
    const qint64 id = c->idcon;
    // The neighbour to select afterwards: the next one, or the previous for the last row.
    const int after = RowAfterDelete(m_cxModel->rowCount(), m_cx->currentIndex().row());
    // The neighbour's id is taken while the row indexes still match the model; -1 lets
    // selectContract fall back to the last row.
    const qint64 next = after >= 0 ? m_cxModel->contract(after).idcon : -1;
    const OperationResult r = DeleteContract(*m_db, id);
    if (r.outcome == OperationResult::Failed) {
        showError(QStringLiteral("Stergere Contract"), r.error);
        return;
    }
    if (r.outcome != OperationResult::Done)
        return;
    reopenContracts(next);
    FillSearchLists();
    selectContract(next);
    reloadParcelList();
}

void RegisterWindow::duplicateContract() {
    const Contract* c = currentContract();
    if (!m_db || !c || appState().readOnlySession)
        return;
    const OperationResult r = DuplicateContract(*m_db, c->idcon);
    if (r.outcome == OperationResult::Failed) {
        showError(QStringLiteral("Dublura Contract"), r.error);
        return;
    }
    // The new copy is reread and selected by the id the operation returned.
    if (r.outcome == OperationResult::Done)
        reopenContracts(r.id);
}

// --- parcels -------------------------------------------------------------------------------

void RegisterWindow::addParcel() {
    const Contract* c = currentContract();
    if (!m_db || !c || appState().readOnlySession)
        return;
    // A copy: reopenContracts below replaces the model, and the contract's id is needed after it.
    const Contract contract = *c;
    m_parcEditor->ClearParcelEditor();
    m_parcEditor->setContract(contract.nrcon, contract.nrcper, contract.datacon, contract.nume1,
                              contract.nume2);
    if (!m_parcEditor->EditParcel(QStringLiteral("-1"), contract.datacon, contract.expira))
        return;
    const OperationResult r = AddParcel(*m_db, contract.idcon, m_parcEditor->record());
    if (r.outcome == OperationResult::Failed) {
        showError(QStringLiteral("Adaugare Suprafata"), r.error);
        return;
    }
    // Rereading the contracts also rereads the parcels through CxAfterScroll; the new parcel is
    // then selected by id.
    reopenContracts(contract.idcon);
    selectParcel(r.id);
    reloadParcelList();
}

void RegisterWindow::changeParcel() {
    const Contract* c = currentContract();
    const Parcel* p = currentParcel();
    if (!m_db || !c || !p || appState().readOnlySession)
        return;
    const Contract contract = *c;
    const Parcel parcel = *p;
    m_parcEditor->ClearParcelEditor();
    m_parcEditor->setContract(contract.nrcon, contract.nrcper, contract.datacon, contract.nume1,
                              contract.nume2);
    m_parcEditor->loadForm(ParcelFormFrom(parcel));
    // The contract's date and expiry go to the editor along with the parcel's id.
    if (!m_parcEditor->EditParcel(QString::number(parcel.idparc), contract.datacon,
                                  contract.expira))
        return;
    const OperationResult r =
        ChangeParcel(*m_db, parcel.idparc, m_parcEditor->record(), ParcelOrigin::Register);
    if (r.outcome == OperationResult::Failed) {
        showError(QStringLiteral("Modificare Suprafata"), r.error);
        return;
    }
    if (r.outcome != OperationResult::Done)
        return;
    reopenContracts(contract.idcon);
    selectParcel(parcel.idparc);
    reloadParcelList();
}

void RegisterWindow::deleteParcel() {
    const Contract* c = currentContract();
    if (!m_db || !c || appState().readOnlySession)
        return;
    const Parcel* p = currentParcel();
    if (!p) {
        // The balloon points at the parcel grid when the contract has no parcel selected.
        ShowProblemBalloon(QStringLiteral("Nu aveti ce sterge!"), m_dx);
        return;
    }
    const qint64 idcon = c->idcon;
    const qint64 idparc = p->idparc;
    // Index of the parcel to select after the delete, mapped to its id before the grid changes.
    const int after = RowAfterDelete(m_dxModel->rowCount(), m_dx->currentIndex().row());
    const qint64 next = after >= 0 ? m_dxModel->parcel(after).idparc : -1;
    const OperationResult r = DeleteParcel(*m_db, idparc, ParcelOrigin::Register);
    if (r.outcome == OperationResult::Failed) {
        showError(QStringLiteral("Stergere Suprafata"), r.error);
        return;
    }
    if (r.outcome != OperationResult::Done)
        return;
    reopenContracts(idcon);
    // With no neighbour, the first parcel that reopenContracts selected stays current.
    if (next >= 0)
        selectParcel(next);
    reloadParcelList();
}

// --- attached file -------------------------------------------------------------------------

void RegisterWindow::showAttachment() {
    if (const Contract* c = currentContract(); c && !c->fisier.trimmed().isEmpty())
        ShowAttachedFile(c->fisier);
}

void RegisterWindow::attachFile() {
    const Contract* c = currentContract();
    if (!m_db || !c || appState().readOnlySession)
        return;
    const qint64 id = c->idcon;
    // The dialog opens in the folder of the file already attached; a cancel or an empty choice
    // changes nothing.
    const auto chosen = interaction().chooseOpenFile(QStringLiteral("Alegeti fisierul"),
                                                     QFileInfo(c->fisier).absolutePath(), {});
    if (!chosen || chosen->isEmpty())
        return;
    const OperationResult r = AttachFile(*m_db, id, *chosen);
    if (r.outcome == OperationResult::Failed) {
        showError(QStringLiteral("Fisier atasat"), r.error);
        return;
    }
    reopenContracts(id);
}

void RegisterWindow::detachFile() {
    const Contract* c = currentContract();
    if (!m_db || !c || appState().readOnlySession)
        return;
    const qint64 id = c->idcon;
    const OperationResult r = DetachFile(*m_db, id);
    // The error and the reread are checked separately; any other outcome leaves the grid as it is.
    if (r.outcome == OperationResult::Failed)
        showError(QStringLiteral("Fisier atasat"), r.error);
    if (r.outcome == OperationResult::Done)
        reopenContracts(id);
}

// --- the windows of this run -----------------------------------------------------------------

namespace {
// QPointer becomes null when its window is deleted, so the getters below create a new one on the
// next call.
QPointer<RegisterWindow> g_register;
QPointer<ParcelListWindow> g_parcelList;

// Called after each creation; the two are linked only once both exist.
void link() {
    if (g_register && g_parcelList) {
        g_register->setParcelList(g_parcelList);
        g_parcelList->setRegister(g_register);
    }
}
}  // namespace

RegisterWindow& contractsRegister(QWidget* toolbar) {
    // The toolbar is the parent, which also makes ShowRegister set window modality.
    if (!g_register) {
        g_register = new RegisterWindow(toolbar);
        link();
    }
    return *g_register;
}

ParcelListWindow& parcelListWindow(QWidget* toolbar) {
    if (!g_parcelList) {
        g_parcelList = new ParcelListWindow(toolbar);
        link();
    }
    return *g_parcelList;
}

void openContractsRegister(QWidget* toolbar) {
    // The parcel list is created first, so the register is linked to it from the start even while
    // the list stays hidden.
    parcelListWindow(toolbar);
    contractsRegister(toolbar).ShowRegister();
}

void openParcelList(QWidget* toolbar) {
    // The register is created but not shown; RefreshRegister returns at once until it is visible.
    contractsRegister(toolbar);
    ParcelListWindow& list = parcelListWindow(toolbar);
    // An open list is not read again; ShowList runs only when the list is hidden.
    if (!list.isVisible())
        list.ShowList();
}

QString RegisterWindow::typeBoxText() const {
    return m_tipCon->currentText();
}

}  // namespace tolvan
