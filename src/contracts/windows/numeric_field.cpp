#include "contracts/windows/numeric_field.h"

#include "contracts/windows/column_limit.h"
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
        // As the keys read it, so a pasted "1.234" is what typing it gives.
        if (m_field->MaskZec() > 0) {
            const auto typed = text::readTypedNumber(input.trimmed(), m_field->MaskZec());
            if (typed && typed->finished && m_field->acceptsText(typed->plain)) {
                input = typed->plain;
                position = int(input.size());
                return Acceptable;
            }
        }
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
    GuardPastes(this);
    // Any change but the field's own keys starts the typing afresh from what is shown.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_showing)
            m_typed.clear();
    });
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
    // Romanian layout: both type a decimal separator (the field shows it as its ".").
    const bool keypadDecimal = (mods & Qt::KeypadModifier) &&
                               (key == Qt::Key_Comma || key == Qt::Key_Period);
    if (typed.isEmpty() && !keypadDecimal) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (keypadDecimal) {
        typeCharacter(typed.isEmpty() ? QLatin1Char(',') : typed.at(0));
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
    const bool mark = c == QLatin1Char('.') || c == QLatin1Char(',');
    if (!isDigit(c) && !mark && c != minus) {
        refuse();
        return;
    }
    if (mark && m_maskZec <= 0) {
        refuse();
        return;
    }
    // The keystroke is judged on the text without the selection, and either applies
    // whole or changes nothing. Typing on at the end goes on from the keys typed so far,
    // marks included, which the field may show in its own form.
    QString t = text();
    int pos = cursorPosition();
    if (hasSelectedText()) {
        pos = selectionStart();
        t.remove(pos, selectedText().size());
    } else if (pos == t.size() && !m_typed.isEmpty() && t == m_shown) {
        t = m_typed;
        pos = int(t.size());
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
    const auto display = shown(candidate, true);
    if (!display) {
        refuse();
        return;
    }
    if (*display != candidate) {
        // The caret stays after as many digits as it was after (and after the separator
        // just typed).
        int digits = 0;
        for (int k = 0; k < caret; ++k)
            digits += isDigit(candidate.at(k)) ? 1 : 0;
        int at = 0;
        for (; digits > 0 && at < display->size(); ++at)
            digits -= isDigit(display->at(at)) ? 1 : 0;
        if (at < display->size() && !isDigit(display->at(at)) && !isDigit(candidate.at(caret - 1)))
            ++at;
        caret = at;
    }
    m_typed = candidate;
    show(*display, caret);
}

std::optional<QString> NumericField::shown(const QString& typed, bool finish) const {
    QString plain = typed;
    bool finished = typed != QLatin1String("-");
    if (m_maskZec > 0) {
        const auto number = text::readTypedNumber(typed, m_maskZec);
        if (!number)
            return std::nullopt;
        plain = number->plain;
        finished = number->finished;
    }
    if (!MaskAccepts(plain, m_maskInt, m_maskZec))
        return std::nullopt;
    const QString result = finish && finished ? plain : typed;
    if (result.size() > maxLength())
        return std::nullopt;
    return result;
}

void NumericField::show(const QString& text, int caret) {
    m_showing = true;
    setText(text);
    m_showing = false;
    m_shown = text;
    setCursorPosition(caret);
    emit textEdited(text);
}

void NumericField::backspace() {
    QString t = text();
    if (hasSelectedText()) {
        const int start = selectionStart();
        t.remove(start, selectedText().size());
        // A wholly selected text may be emptied; its value is then 0.
        if (!t.isEmpty() && !shown(t, false)) {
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
    if (!shown(t, false)) {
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
