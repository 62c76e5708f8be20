/*
 * A base modal dialog made of a bold header label, a two-column grid of labelled rows and the
 * buttons "&Am ales" and "&Renunt". Subclasses add their rows in their constructors through addRow
 * and addList, which place rows one under another in call order, and fill their lists before
 * showing. runModal clears m_accepted, runs the modal loop and returns the flag. A subclass's
 * acceptChoice sets the flag and calls accept(), while Renunt rejects and leaves it false. Enter
 * moves focus to the next field and acts only on a focused button.
 */
#include "payments/windows/selection_form.h"

#include "payments/core/report_common.h"
#include "platform/widgets/windowhelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvan {

SelectionForm::SelectionForm(const QString& objectName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(objectName);
    setModal(true);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("Antet"));
    m_header->setAlignment(Qt::AlignCenter);
    QFont bold = m_header->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_header->setFont(bold);

    m_grid = new QGridLayout;
    // Only the field column stretches, so labels keep their natural width.
    m_grid->setColumnStretch(1, 1);

    m_amAles = new QPushButton(QStringLiteral("&Am ales"), this);
    m_amAles->setObjectName(QStringLiteral("AmAles"));
    m_renunt = new QPushButton(QStringLiteral("&Renunt"), this);
    m_renunt->setObjectName(QStringLiteral("Renunt"));
    // Enter walks the fields; only a click or Enter on a button acts.
    m_amAles->setAutoDefault(false);
    m_renunt->setAutoDefault(false);
    // Routed through a lambda so that each dialog's own acceptChoice runs its checks before
    // anything is accepted.
    connect(m_amAles, &QPushButton::clicked, this, [this] { acceptChoice(); });
    connect(m_renunt, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_amAles);
    buttons->addWidget(m_renunt);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    layout->addSpacing(6);
    layout->addLayout(m_grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

QComboBox* SelectionForm::addList(const QString& label, const QString& name) {
    auto* list = new QComboBox(this);
    list->setObjectName(name);
    list->setEditable(false);
    // The list is always wide enough for 30 characters, whatever its entries.
    list->setMinimumContentsLength(30);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    addRow(label, list);
    return list;
}

void SelectionForm::addRow(const QString& label, QWidget* field, QWidget* second,
                           const QString& secondLabel) {
    auto* text = new QLabel(label, this);
    // The buddy makes the label's shortcut move focus to the field.
    text->setBuddy(field);
    m_grid->addWidget(text, m_rows, 0, Qt::AlignRight | Qt::AlignVCenter);
    // With a second widget, the field, an in-between label and the second widget share one cell,
    // and the stretch keeps them packed to the left.
    if (!second) {
        m_grid->addWidget(field, m_rows, 1);
    } else {
        auto* pair = new QHBoxLayout;
        pair->addWidget(field);
        auto* between = new QLabel(secondLabel, this);
        between->setBuddy(second);
        pair->addWidget(between);
        pair->addWidget(second);
        pair->addStretch();
        m_grid->addLayout(pair, m_rows, 1);
    }
    // The next call writes to the row below.
    ++m_rows;
}

void SelectionForm::fillList(QComboBox* list, const QStringList& values, bool withAny) {
    list->clear();
    if (withAny)
        list->addItem(kAnyEntry);
    list->addItems(values);
    // An empty list is left with no selection (index -1).
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

bool SelectionForm::runModal() {
    // Cleared first so that an acceptance from an earlier run never counts for this one.
    m_accepted = false;
    ExecOver(this, OwnerWindow(this));
    return m_accepted;
}

void SelectionForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on a focused button clicks it; anywhere else it moves to the next field. Other
        // keys, Esc included, go to QDialog.
        if (QWidget* f = focusWidget(); f == m_amAles || f == m_renunt)
            static_cast<QPushButton*>(f)->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tolvan
