#include "contracts/windows/numeric_field.h"

#include "datastore/core/tables.h"
#include "platform/text/numbers.h"
#include "startup/core/interaction.h"

#include <QKeyEvent>
#include <QValidator>

namespace tolvan {
namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Guards the edits that do not come through typed keys (the context menu's paste, cut
// and undo) so the text never leaves the allowed shape.
class NumericShapeValidator : public QValidator {
public:
    explicit NumericShapeValidator(NumericField* field) : QValidator(field), m_field(field) {}
    // A pasted "1.234,50" is read as typed numbers are and shown in the field's own form.
    State validate(QString& input, int& position) const override {
        if (m_field->acceptsText(input))
            return Acceptable;
        const auto plain = text::plainNumber(input);
        if (!plain || !m_field->acceptsText(*plain))
            return Invalid;
        input = *plain;
        position = int(input.size());
        return Acceptable;
    }

private:
    NumericField* m_field;
};

}  // namespace

NumericField::NumericField(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(kDefaultMaxLength);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(QStringLiteral("0"));
    setValidator(new NumericShapeValidator(this));
}

void NumericField::fitColumn(const QString& table, const QString& column) {
    const TableLayout* layout = tableLayout(table);
    if (!layout)
        return;
    for (const dbase::Field& f : layout->fields) {
        if (f.name.compare(column, Qt::CaseInsensitive) != 0 || !f.isNumber())
            continue;
        const bool minus = m_maskInt <= 0;
        // dBase writes every decimal, so "-5.5" in a 4-decimal column takes "-5.5000".
        const int digits = f.width - (f.decimals > 0 ? f.decimals + 1 : 0) - (minus ? 1 : 0);
        m_maskInt = minus ? -digits : digits;
        m_maskZec = f.decimals;
        setMaxLength(f.width);
        const QString largest = QString(digits, u'9') +
                                (f.decimals > 0 ? u'.' + QString(f.decimals, u'9') : QString());
        setToolTip(QStringLiteral("Cel mult %1").arg(largest));
        return;
    }
}

double NumericField::value() const {
    return text::readNumber(text()).value_or(0.0);
}

bool NumericField::MaskAccepts(const QString& text, int maskInt, int maskZec) {
    QString t = text;
    if (t.startsWith(QLatin1Char('-')))
        t.remove(0, 1);
    if (t.startsWith(QLatin1String("00")))
        return false;
    if (maskInt == 0 && maskZec == 0)
        return true;
    const int limit = qAbs(maskInt);
    const int p = t.indexOf(QLatin1Char('.'));
    if (p >= 0)
        return p <= limit && t.size() - p - 1 <= maskZec;
    return t.size() <= limit;
}

bool NumericField::acceptsText(const QString& text) const {
    int i = 0;
    if (text.startsWith(QLatin1Char('-'))) {
        if (m_maskInt >= 1)
            return false;
        i = 1;
    }
    bool separator = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.')) {
            if (separator || m_maskZec <= 0)
                return false;
            separator = true;
        } else if (!isDigit(c)) {
            return false;
        }
    }
    return MaskAccepts(text, m_maskInt, m_maskZec);
}

void NumericField::refuse() {
    interaction().beep();
}

void NumericField::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (key == Qt::Key_Delete) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace) {
        backspace();
        event->accept();
        return;
    }
    // Moving, selecting, copying and the form's own keys keep their usual meaning.
    switch (key) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
    case Qt::Key_Tab: case Qt::Key_Backtab:
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll) ||
        (mods & (Qt::AltModifier | Qt::MetaModifier))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    if (mods & Qt::ControlModifier) {
        // Paste, cut, undo and the like would change the text past the rules.
        refuse();
        event->accept();
        return;
    }
    // "," is the Romanian decimal separator, and the keypad's decimal key types it under the
    // Romanian layout: both type the field's ".".
    const bool keypadDecimal = (mods & Qt::KeypadModifier) &&
                               (key == Qt::Key_Comma || key == Qt::Key_Period);
    if (typed.isEmpty() && !keypadDecimal) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (keypadDecimal || typed == QLatin1String(",")) {
        typeCharacter(QLatin1Char('.'));
        return;
    }
    if (typed.size() != 1) {
        refuse();
        return;
    }
    typeCharacter(typed.at(0));
}

void NumericField::typeCharacter(QChar c) {
    const QChar minus = QLatin1Char('-');
    const QChar separator = QLatin1Char('.');
    if (!isDigit(c) && c != separator && c != minus) {
        refuse();
        return;
    }
    // The keystroke is judged on the text without the selection, and either applies
    // whole or changes nothing.
    QString t = text();
    int pos = cursorPosition();
    if (hasSelectedText()) {
        pos = selectionStart();
        t.remove(pos, selectedText().size());
    }
    if (c == separator && (m_maskZec <= 0 || t.contains(separator))) {
        refuse();
        return;
    }
    if (c == minus && (m_maskInt >= 1 || t.contains(minus))) {
        refuse();
        return;
    }
    QString candidate;
    int caret = 0;
    if (t == QLatin1String("0") && (c == minus || isDigit(c))) {
        candidate = QString(c);
        caret = 1;
    } else {
        if (c == minus && pos != 0) {
            refuse();
            return;
        }
        if (t.startsWith(minus) && pos == 0) {
            refuse();
            return;
        }
        const int lead = t.startsWith(minus) ? 1 : 0;
        if (c == QLatin1Char('0') && pos == lead && pos < t.size() && isDigit(t.at(pos)) &&
            t.at(pos) != QLatin1Char('0')) {
            refuse();
            return;
        }
        candidate = t;
        candidate.insert(pos, c);
        caret = pos + 1;
    }
    if (candidate.size() > maxLength() || !MaskAccepts(candidate, m_maskInt, m_maskZec)) {
        refuse();
        return;
    }
    setText(candidate);
    setCursorPosition(caret);
    emit textEdited(candidate);
}

void NumericField::backspace() {
    QString t = text();
    if (hasSelectedText()) {
        const int start = selectionStart();
        t.remove(start, selectedText().size());
        // A wholly selected text may be emptied; its value is then 0.
        if (!t.isEmpty() && !MaskAccepts(t, m_maskInt, m_maskZec)) {
            refuse();
            return;
        }
        setText(t);
        setCursorPosition(start);
        emit textEdited(t);
        return;
    }
    const int pos = cursorPosition();
    if (pos == 0)
        return;
    if (t.size() == 1) {
        refuse();
        setText(QStringLiteral("0"));
        setCursorPosition(1);
        emit textEdited(text());
        return;
    }
    t.remove(pos - 1, 1);
    if (!MaskAccepts(t, m_maskInt, m_maskZec)) {
        refuse();
        return;
    }
    setText(t);
    setCursorPosition(pos - 1);
    emit textEdited(t);
}

void NumericField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectAll();
}

}  // namespace tolvan
