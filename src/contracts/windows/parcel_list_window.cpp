/*
 * Shows the parcel rows returned by ReadParcelList in one grid, narrowed by a tarla combo, three
 * number boxes and a parcel-detail text box, with the count and area of the shown rows under the
 * grid. ShowList opens a data store for this window and hands it to the embedded ParcelEditor. It
 * then rebuilds the tarla list and runs Filtru, which rereads the rows, reselects the same parcel
 * by id and recomputes the totals. Change and delete go through the core operations, then ask the
 * linked register window to refresh; the register calls ReloadParcelList back the same way.
 * Closing empties the model and drops the data store, so ShowList has to run again before any
 * read.
 */
#include "contracts/windows/parcel_list_window.h"

#include "contracts/core/parcel_operations.h"
#include "contracts/windows/numeric_field.h"
#include "contracts/windows/parcel_editor.h"
#include "contracts/windows/register_window.h"
#include "contracts/windows/registermodels.h"
#include "datastore/core/tables.h"
#include "platform/widgets/bandedheader.h"
#include "platform/widgets/combohelpers.h"
#include "platform/widgets/windowhelpers.h"
#include "startup/core/appstate.h"
#include "startup/core/interaction.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tolvan {
namespace {

// Builds an integer-only NumericField limited to the given number of digits and 100 px wide, used
// for the search row.
NumericField* numberBox(QWidget* parent, const QString& name, int digits) {
    auto* n = new NumericField(parent);
    n->setObjectName(name);
    n->setMaskInt(digits);
    n->setMaxLength(digits);
    n->setMaximumWidth(100);
    return n;
}

}  // namespace

// Builds the grid, the search boxes and the buttons and wires them; nothing is read here, since
// the data store only arrives in ShowList.
ParcelListWindow::ParcelListWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ParcelListWindow"));
    setWindowTitle(QStringLiteral("Lista Suprafete"));

    m_model = new ParcelListModel(this);
    m_header = new BandedHeader(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("SMDBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setHorizontalHeader(m_header);
    // The header takes its bands from the model, so the grouped titles line up with the model's
    // columns.
    m_header->setBands(m_model->bands());
    applyColumnWidths(m_grid, ParcelListModel::columns());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setFixedWidth(14);
    // One editor dialog for the window's whole life, refilled by changeParcel for each edit.
    m_editor = new ParcelEditor(this);

    auto* head = new QLabel(QStringLiteral("Lista Parcelelor dupa Contracte"), this);
    QFont f = head->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    head->setFont(f);
    head->setAlignment(Qt::AlignCenter);

    m_tarlaNr = new QComboBox(this);
    m_tarlaNr->setObjectName(QStringLiteral("TarlaNr"));
    m_tarlaNr->setMinimumWidth(120);
    m_parcNr = numberBox(this, QStringLiteral("ParcNr"), 10);
    m_parcDet = new QLineEdit(this);
    m_parcDet->setObjectName(QStringLiteral("ParcDet"));
    m_parcDet->setMaxLength(20);
    m_parcDet->setMaximumWidth(100);
    m_parcDet->setValidator(new UpperCaseValidator(m_parcDet));
    m_blocF = numberBox(this, QStringLiteral("BlocF"), 10);
    m_aparcNr = numberBox(this, QStringLiteral("AParcNr"), 6);
    m_lines = new QLabel(QStringLiteral("0"), this);
    m_lines->setObjectName(QStringLiteral("LiniiAfisate"));
    m_area = new QLabel(QStringLiteral("0"), this);
    m_area->setObjectName(QStringLiteral("SuprafataAfisata"));
    m_modify = new QPushButton(QStringLiteral("&Modifica Suprafata"), this);
    m_modify->setObjectName(QStringLiteral("ModParcBut"));
    m_delete = new QPushButton(QStringLiteral("&Sterge Suprafata"), this);
    m_delete->setObjectName(QStringLiteral("DelParcBut"));
    m_close = new QPushButton(QStringLiteral("&Inchide"), this);
    m_close->setObjectName(QStringLiteral("InchideBut"));

    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("Tarla Nr."), this), 0, 0);
    boxes->addWidget(m_tarlaNr, 1, 0);
    boxes->addWidget(new QLabel(QStringLiteral("Parcela Nr."), this), 0, 1);
    auto* parc = new QHBoxLayout;
    parc->addWidget(m_parcNr);
    parc->addWidget(new QLabel(QStringLiteral("/"), this));
    parc->addWidget(m_parcDet);
    boxes->addLayout(parc, 1, 1);
    boxes->addWidget(new QLabel(QStringLiteral("Bloc fizic"), this), 0, 2);
    boxes->addWidget(m_blocF, 1, 2);
    boxes->addWidget(new QLabel(QStringLiteral("APIA - Nr.parc."), this), 0, 3);
    boxes->addWidget(m_aparcNr, 1, 3);
    boxes->addWidget(new QLabel(QStringLiteral("Linii afisate"), this), 0, 4);
    boxes->addWidget(m_lines, 1, 4);
    boxes->addWidget(new QLabel(QStringLiteral("Suprafata afisata (ha)"), this), 0, 5);
    boxes->addWidget(m_area, 1, 5);
    boxes->setColumnStretch(6, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_modify);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* main = new QVBoxLayout(this);
    main->addWidget(head);
    main->addWidget(m_grid, 1);
    main->addLayout(boxes);
    main->addLayout(buttons);

    // BuildParcelQuery and ReloadParcelList set m_filling while they refill or restore the combo,
    // so those index changes start no read.
    connect(m_tarlaNr, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            Filtru();
    });
    // NumericField is used through QLineEdit's textChanged, hence the casts; every keystroke in
    // these four boxes rereads the list.
    for (QLineEdit* e : {static_cast<QLineEdit*>(m_parcNr), m_parcDet,
                         static_cast<QLineEdit*>(m_blocF), static_cast<QLineEdit*>(m_aparcNr)})
        connect(e, &QLineEdit::textChanged, this, &ParcelListWindow::Filtru);
    connect(m_modify, &QPushButton::clicked, this, &ParcelListWindow::changeParcel);
    connect(m_delete, &QPushButton::clicked, this, &ParcelListWindow::deleteParcel);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // Same rule as the button: with no rows or in a read-only session a double click opens
    // nothing.
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_modify->isEnabled())
            changeParcel();
    });
    resize(1100, 620);
    UpdateParcelButtons();
}

ParcelListWindow::~ParcelListWindow() = default;

// -1 when no index is current or the index lies past the model's rows, for example after a reread
// returned fewer rows.
int ParcelListWindow::currentRow() const {
    const int row = m_grid->currentIndex().row();
    return row >= 0 && row < m_model->rowCount() ? row : -1;
}

bool ParcelListWindow::ShowList() {
    // A fresh data store on each showing; if it fails, the window is not shown and the caller gets
    // false.
    auto db = openDataStore();
    if (!db) {
        Mesaj(QStringLiteral("Lista Suprafete"), db.error().text(), ButtonOk, KindError);
        return false;
    }
    // The editor shares this window's data store and gets it before any edit can start.
    m_db = std::move(*db);
    m_editor->setDatabase(m_db.get());
    BuildParcelQuery();
    PlaceWindow(this, nullptr);
    show();
    raise();
    // The frame is drawn before the parcels are read (seconds with 100,000 of them).
    BusyCursor busy(this);
    Filtru();
    return true;
}

void ParcelListWindow::BuildParcelQuery() {
    // The change handler stays out while the list is refilled.
    m_filling = true;
    m_tarlaNr->clear();
    // Item 0 is the any-tarla entry; currentSearch sends it as an empty tarla.
    m_tarlaNr->addItem(kAnyTarla);
    // With no data store, only the any-tarla item is listed.
    if (m_db) {
        if (auto t = TarlaNumbers(*m_db))
            m_tarlaNr->addItems(*t);
        else
            Mesaj(QStringLiteral("Lista Suprafete"), t.error().text(), ButtonOk, KindError);
    }
    m_tarlaNr->setCurrentIndex(0);
    m_filling = false;
    // The date passed to every ReadParcelList until the next rebuild, not the moment of each
    // filter.
    m_statementDate = QDate::currentDate();
}

ParcelListSearch ParcelListWindow::currentSearch() const {
    ParcelListSearch s;
    // Index 0 (any tarla) and an empty combo (-1) both send an empty string.
    s.tarlaNr = m_tarlaNr->currentIndex() > 0 ? m_tarlaNr->currentText() : QString();
    s.parcNr = qint64(m_parcNr->value());
    s.parcDet = m_parcDet->text();
    s.blocF = qint64(m_blocF->value());
    s.aparcNr = qint64(m_aparcNr->value());
    return s;
}

bool ParcelListWindow::reopen() {
    if (!m_db)
        return false;
    auto rows = ReadParcelList(*m_db, currentSearch(), m_statementDate);
    if (!rows) {
        Mesaj(QStringLiteral("Lista Suprafete"), rows.error().text(), ButtonOk, KindError);
        // On a read failure the grid is emptied rather than left with rows that may not match the
        // boxes.
        m_model->setRows({});
        return false;
    }
    m_model->setRows(std::move(*rows));
    return true;
}

// Rows out of range, such as -1 from rowOfParcel or 0 on an empty list, set no current index; the
// buttons are refreshed either way.
void ParcelListWindow::selectRow(int row) {
    if (row >= 0 && row < m_model->rowCount()) {
        m_grid->setCurrentIndex(m_model->index(row, 0));
        m_grid->scrollTo(m_model->index(row, 0));
    }
    UpdateParcelButtons();
}

void ParcelListWindow::Filtru() {
    if (!m_db)
        return;
    // The parcel id is taken before the reread, because afterwards the same row index may hold
    // another parcel; -1 when nothing was current, which falls back to row 0.
    const qint64 idparc = currentRow() >= 0 ? m_model->row(currentRow()).parcel.idparc : -1;
    reopen();
    const int row = m_model->rowOfParcel(idparc);
    selectRow(row >= 0 ? row : 0);
    UpdateTotals();
}

// Example: the first call raises the guard from 0 to 1 and computes. A call made during
// processEvents raises it to 2 and returns at once. The loop then sees 2, sets it back to 1 and
// computes once more with the newest rows.
void ParcelListWindow::UpdateTotals() {
    // Coalesced like the register's filter: one computation at a time, one more at the end
    // when a request came in meanwhile.
    if (++m_totalsGuard > 1)
        return;
    do {
        m_totalsGuard = 1;
        // Lets pending input in before the sum; a Filtru it triggers re-enters here and only bumps
        // the guard.
        QCoreApplication::processEvents();
        const ParcelListTotals t = ParcelTotals(m_model->rows());
        m_lines->setText(QString::number(t.rows));
        m_area->setText(AreaText(t.area));
    } while (m_totalsGuard > 1);
    m_totalsGuard = 0;
}

void ParcelListWindow::UpdateParcelButtons() {
    // Change and delete need at least one row and a writable session.
    const bool enabled = m_model->rowCount() > 0 && !appState().readOnlySession;
    m_modify->setEnabled(enabled);
    m_delete->setEnabled(enabled);
}

void ParcelListWindow::ReloadParcelList() {
    if (!isVisible() || !m_db)
        return;
    const int current = currentRow();
    // Kept by parcel number, not by id, so the selection follows parcnr through the reread; -1
    // when nothing was current, which then selects row 0.
    const qint64 parcnr = current >= 0 ? m_model->row(current).parcel.parcnr : -1;
    const QString tarla = m_tarlaNr->currentText();
    // BuildParcelQuery puts the combo back on index 0; the saved tarla is restored right after,
    // with m_filling set so the restore starts no read.
    BuildParcelQuery();
    m_filling = true;
    SelectComboItem(m_tarlaNr, tarla);
    // Falls back to the any-tarla item when SelectComboItem leaves nothing current, for instance
    // when that tarla no longer exists.
    if (m_tarlaNr->currentIndex() < 0)
        m_tarlaNr->setCurrentIndex(0);
    m_filling = false;
    // Only one read, made after the combo has settled.
    reopen();
    const int row = m_model->rowOfParcelNumber(parcnr);
    selectRow(row >= 0 ? row : 0);
    UpdateTotals();
}

void ParcelListWindow::changeParcel() {
    const int current = currentRow();
    if (!m_db || current < 0 || appState().readOnlySession)
        return;
    // A copy of the row: reopen below replaces the model's rows, and the contract data and parcel
    // id are still needed after it.
    const ParcelListRow r = m_model->row(current);
    m_editor->ClearParcelEditor();
    m_editor->setContract(r.nrcon, r.nrcper, r.datacon, r.nume1, r.nume2);
    m_editor->loadForm(ParcelFormFrom(r.parcel));
    // Closing or cancelling the editor leaves the data and the list untouched.
    if (!m_editor->EditParcel(QString::number(r.parcel.idparc), r.datacon, r.expira))
        return;
    const OperationResult res =
        ChangeParcel(*m_db, r.parcel.idparc, m_editor->record(), ParcelOrigin::ParcelList);
    if (res.outcome == OperationResult::Failed) {
        Mesaj(QStringLiteral("Modificare Suprafata"), res.error, ButtonOk, KindError);
        return;
    }
    // Any outcome other than Done or Failed changes nothing on screen.
    if (res.outcome != OperationResult::Done)
        return;
    reopen();
    selectRow(m_model->rowOfParcel(r.parcel.idparc));
    UpdateTotals();
    // The register shows the same parcels, so it is asked to reread as well.
    if (m_register)
        m_register->RefreshRegister();
}

void ParcelListWindow::deleteParcel() {
    const int current = currentRow();
    if (!m_db || current < 0 || appState().readOnlySession)
        return;
    const qint64 idparc = m_model->row(current).parcel.idparc;
    // Afterwards: the previous row, or the next one when the first row goes.
    const int after = ParcelListRowAfterDelete(m_model->rowCount(), current);
    // The neighbour's id is read before the delete, while the row indexes still match; -1 leaves
    // the current index after the reread as the model sets it.
    const qint64 next = after >= 0 ? m_model->row(after).parcel.idparc : -1;
    const OperationResult res = DeleteParcel(*m_db, idparc, ParcelOrigin::ParcelList);
    if (res.outcome == OperationResult::Failed) {
        Mesaj(QStringLiteral("Stergere Suprafata"), res.error, ButtonOk, KindError);
        return;
    }
    if (res.outcome != OperationResult::Done)
        return;
    reopen();
    selectRow(m_model->rowOfParcel(next));
    UpdateTotals();
    if (m_register)
        m_register->RefreshRegister();
}

// Escape closes the window, like Inchide.
void ParcelListWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ParcelListWindow::closeEvent(QCloseEvent* event) {
    // Rows are released first; the editor loses its pointer before the data store is destroyed, so
    // it never holds a freed database.
    m_model->setRows({});
    m_editor->setDatabase(nullptr);
    m_db.reset();
    QWidget::closeEvent(event);
}

}  // namespace tolvan
