/*
 * Shows the change log in a dialog that is created once and reused. LogModel holds the rows as a
 * flat table and formats the date and the alignment. ChangeLogWindow builds the grid with a band
 * label above the Data and Ora columns and keeps the band's width in step with those columns.
 * ShowLog reads the rows through loadRows, scrolls to the newest row at the bottom and runs the
 * dialog over its owner. When the dialog closes, ShowLog empties the model, so the rows are not
 * kept between showings.
 */
#include "datastore/windows/change_log_window.h"

#include "platform/widgets/windowhelpers.h"
#include "startup/core/interaction.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace tolvan {

// Replaces all rows between beginResetModel and endResetModel, so attached views drop their
// selection and read the row count again. The list is moved in.
void LogModel::setRows(QList<LogRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// A flat table: only the invisible root has children, so any valid parent reports 0 rows.
// columnCount follows the same rule.
int LogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// The row bound check guards against an index left over after setRows shrank the list. An invalid
// date shows as an empty cell, and the time is shown as the stored text.
QVariant LogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const LogRow& r = m_rows.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColData: return r.date.isValid() ? r.date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        case ColOra: return r.time;
        case ColActiune: return r.action;
        case ColOperator: return r.operatorName;
        default: return {};
        }
    }
    // Only the Data and Ora columns are centred; the other columns keep the view's default
    // alignment.
    if (role == Qt::TextAlignmentRole && (index.column() == ColData || index.column() == ColOra))
        return int(Qt::AlignCenter);
    return {};
}

// Only the horizontal display titles are supplied; the window hides the vertical header.
QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColData: return QStringLiteral("Data");
    case ColOra: return QStringLiteral("Ora");
    case ColActiune: return QStringLiteral("Actiunea");
    case ColOperator: return QStringLiteral("Operator");
    default: return {};
    }
}

ChangeLogWindow::ChangeLogWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Istoric modificari date"));
    resize(757, 660);
    setSizeGripEnabled(true);

    auto* title = new QLabel(QStringLiteral("Ultimele actiuni facute in program"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    // The group band above the column titles: "Data si ora" spans Data and Ora.
    m_band = new QWidget(this);
    auto* bandLayout = new QHBoxLayout(m_band);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    bandLayout->setSpacing(0);
    auto* dateBand = new QLabel(QStringLiteral("Data si ora"), m_band);
    // The object name is how alignBand finds this label again; the label is not kept in a field.
    dateBand->setObjectName(QStringLiteral("bandDataSiOra"));
    dateBand->setAlignment(Qt::AlignCenter);
    dateBand->setFrameShape(QFrame::Panel);
    dateBand->setFrameShadow(QFrame::Raised);
    auto* rest = new QLabel(m_band);
    rest->setFrameShape(QFrame::Panel);
    rest->setFrameShadow(QFrame::Raised);
    bandLayout->addWidget(dateBand);
    // The empty label takes the stretch, so the band spans the whole grid width while alignBand
    // fixes the width of the date part.
    bandLayout->addWidget(rest, 1);

    m_grid = new QTableView(this);
    m_grid->setModel(&m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    // Starting widths. The first two also set the band's width in alignBand.
    m_grid->setColumnWidth(LogModel::ColData, 80);
    m_grid->setColumnWidth(LogModel::ColOra, 70);
    m_grid->setColumnWidth(LogModel::ColActiune, 496);
    m_grid->setColumnWidth(LogModel::ColOperator, 77);
    // Every later resize of a column, including one made by the user, keeps the band over Data and
    // Ora.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { alignBand(); });

    m_close = new QPushButton(QStringLiteral("&Inchide"), this);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addSpacing(4);
    layout->addWidget(m_band);
    // The default spacing is set to 0, so the band sits directly on the grid's header. The
    // explicit addSpacing items keep their sizes.
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    layout->addSpacing(6);
    layout->addLayout(bottom);
    // Called once here so the band has its width before the first show; sectionResized only
    // reports later changes.
    alignBand();
}

// Band width = Data section + Ora section + grid frame width. With the starting widths and a
// 1-pixel frame that is 80 + 70 + 1 = 151. The frame term is there because the header sits inside
// the grid's frame.
void ChangeLogWindow::alignBand() {
    auto* header = m_grid->horizontalHeader();
    auto* dateBand = m_band->findChild<QLabel*>(QStringLiteral("bandDataSiOra"));
    dateBand->setFixedWidth(header->sectionSize(LogModel::ColData) +
                            header->sectionSize(LogModel::ColOra) + m_grid->frameWidth());
}

// On a read error the model keeps its previous rows, which are empty after each ShowLog.
bool ChangeLogWindow::loadRows() {
    auto rows = ReadChangeLog();
    if (!rows) {
        Mesaj(QStringLiteral("Eroare"), rows.error().text(), ButtonOk, KindError);
        return false;
    }
    m_model.setRows(std::move(*rows));
    return true;
}

void ChangeLogWindow::ShowLog() {
    if (!loadRows())
        return;
    // The rows come oldest first, so scrolling to the bottom brings the latest actions into view.
    m_grid->scrollToBottom();
    ExecOver(this, OwnerWindow(this));
    // Releases the rows once the modal run returns; the next ShowLog reads them again.
    m_model.setRows({});
}

void ShowChangeLogWindow(QWidget* parent) {
    // Created once and reused, as every window of the program; QPointer because the parent
    // may go first at the end of the run.
    static QPointer<ChangeLogWindow> view;
    if (!view)
        view = new ChangeLogWindow(parent);
    view->ShowLog();
}

}  // namespace tolvan
