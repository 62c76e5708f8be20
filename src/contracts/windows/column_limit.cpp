/*
 * Reads character widths from the table layouts and applies them to entry fields as maximum length
 * and tooltip. For line edits it also installs a PasteGuard, an event filter parented to the field
 * that catches each route a paste can take. The guard builds the text the paste would leave, then
 * either lets the toolkit go ahead, inserts a validator-rewritten text itself, or shows the
 * problem balloon.
 */
#include "contracts/windows/column_limit.h"

#include "datastore/core/tables.h"
#include "platform/widgets/problemballoon.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QValidator>

namespace tolvan {
namespace {

// Column names compare without case; zero when the table has no layout or no such column, which
// callers treat as no limit.
int columnWidth(const QString& table, const QString& column) {
    if (const TableLayout* layout = tableLayout(table))
        for (const dbase::Field& f : layout->fields)
            if (f.name.compare(column, Qt::CaseInsensitive) == 0)
                return f.width;
    return 0;
}

class PasteGuard : public QObject {
public:
    static constexpr const char* kName = "pasteGuard";
    explicit PasteGuard(QLineEdit* field) : QObject(field), m_field(field) {
        setObjectName(QLatin1String(kName));
    }

protected:
    // A read-only field and events for other objects pass through untouched; returning true
    // swallows the event, so the toolkit's own paste never runs.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_field || m_field->isReadOnly())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
                return refused(clipboardText(QClipboard::Clipboard), true);
            return false;
        case QEvent::ContextMenu:
            return showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The middle-button paste exists only where the clipboard has a selection mode;
            // elsewhere the click is left alone.
            if (mouse->button() != Qt::MiddleButton ||
                !QGuiApplication::clipboard()->supportsSelection())
                return false;
            return refused(clipboardText(QClipboard::Selection), false);
        }
        case QEvent::Drop: {
            const auto* drop = static_cast<QDropEvent*>(event);
            // A drag that started in this field, or one carrying no text, is left to the toolkit.
            if (drop->source() == m_field || !drop->mimeData()->hasText())
                return false;
            return refused(drop->mimeData()->text(), false);
        }
        default:
            return false;
        }
    }

private:
    static QString clipboardText(QClipboard::Mode mode) {
        return QGuiApplication::clipboard()->text(mode);
    }

    // True (and said) when `pasted` would leave more than the field holds.
    bool refused(const QString& pasted, bool replacesSelection) const {
        // The keyboard and menu paste replace the selection; the middle button and a drop insert
        // at the cursor. Example: maxLength 10, text "abcdef" with "cd" selected, pasting "12345"
        // gives "ab12345ef", 9 characters, so the paste goes ahead.
        QString result = m_field->text();
        int at = m_field->cursorPosition();
        if (replacesSelection && m_field->hasSelectedText()) {
            at = m_field->selectionStart();
            result.remove(at, m_field->selectedText().size());
        }
        result.insert(at, pasted);
        if (result.size() <= m_field->maxLength())
            return false;
        if (const QValidator* v = m_field->validator()) {
            // The validator may rewrite `result` in place, so its size is read again after
            // validate.
            int position = int(result.size());
            if (v->validate(result, position) == QValidator::Acceptable &&
                result.size() <= m_field->maxLength()) {
                // Rewritten, it fits: given whole, so the toolkit has nothing to cut.
                m_field->selectAll();
                m_field->insert(result);
                return true;
            }
        }
        ShowProblemBalloon(PasteTooLongText(m_field->maxLength()), m_field);
        return true;
    }

    // The field's own menu, its "Paste" judged first.
    bool showMenu(const QPoint& at) {
        // Returning true swallows the context-menu event, so only this copy of the standard menu
        // shows; WA_DeleteOnClose frees it once it closes.
        QMenu* menu = m_field->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (QAction* action : menu->actions()) {
            if (!isPasteAction(action))
                continue;
            // Every connection of the Paste action is dropped, the field's own paste included, so
            // a refused paste does nothing; an accepted one calls paste() itself.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, m_field, [this] {
                if (!refused(clipboardText(QClipboard::Clipboard), true))
                    m_field->paste();
            });
        }
        menu->popup(at);
        return true;
    }

    QLineEdit* m_field;
};

}  // namespace

bool isPasteAction(const QAction* action) {
    // Named since Qt 6.5; before, known by the shortcut its text shows after a tab.
    if (action->objectName() == QLatin1String("edit-paste"))
        return true;
    const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    return !shortcut.isEmpty() && action->text().endsWith(u'\t' + shortcut);
}

QString PasteTooLongText(int characters) {
    return QStringLiteral("Textul lipit nu incape. %1.").arg(CharacterLimitText(characters));
}

void GuardPastes(QLineEdit* field) {
    // The guard carries a fixed object name, so a second call finds it among the field's direct
    // children and adds no second filter.
    if (!field->findChild<QObject*>(QLatin1String(PasteGuard::kName),
                                    Qt::FindDirectChildrenOnly))
        field->installEventFilter(new PasteGuard(field));
}

QString CharacterLimitText(int characters) {
    // Romanian puts "de" after 20 and more (and after whole hundreds), not after 1 to 19.
    const int rest = characters % 100;
    // Example: 40 gives "Cel mult 40 de caractere", 105 (rest 5) gives "Cel mult 105 caractere",
    // 200 (rest 0) takes "de".
    const bool de = characters >= 20 && (rest == 0 || rest >= 20);
    return QStringLiteral("Cel mult %1 %2caractere").arg(characters).arg(de ? "de " : "");
}

void LimitToColumn(QLineEdit* field, const QString& table, const QString& column, int shorter) {
    int width = columnWidth(table, column);
    // A positive `shorter` wins when the column is unknown or wider: column 40 with shorter 12
    // gives 12, column 40 with shorter 50 gives 40, column 0 with shorter 12 gives 12.
    if (shorter > 0 && (width == 0 || shorter < width))
        width = shorter;
    // With no width at all the field stays unlimited, with no tooltip and no paste guard.
    if (width <= 0)
        return;
    field->setMaxLength(width);
    field->setToolTip(CharacterLimitText(width));
    GuardPastes(field);
}

void ShowColumnLimit(QWidget* widget, const QString& table, const QString& column) {
    if (const int width = columnWidth(table, column); width > 0)
        widget->setToolTip(CharacterLimitText(width));
}

}  // namespace tolvan
