#pragma once
// The entry field for every number the user types. It refuses keystrokes that would make
// its text anything but a number of the allowed shape: at most |MaskInt| digits before the
// "." and MaskZec after it, a leading minus only when MaskInt <= 0, no leading zeros.
// A refused key is swallowed with a beep. Enter is left to the form.

#include <QLineEdit>
#include <QString>

namespace tolvan {

class NumericField : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int MaskInt READ MaskInt WRITE setMaskInt)
    Q_PROPERTY(int MaskZec READ MaskZec WRITE setMaskZec)
public:
    static constexpr int kDefaultMaxLength = 10;

    explicit NumericField(QWidget* parent = nullptr);

    int MaskInt() const { return m_maskInt; }
    void setMaskInt(int mask) { m_maskInt = mask; }
    int MaskZec() const { return m_maskZec; }
    void setMaskZec(int mask) { m_maskZec = mask; }

    // Takes no more than numeric column `column` of `table` holds: its decimals, the integer
    // digits its width leaves (one less where MaskInt allows a minus, which takes a place),
    // at most its width in all; the tooltip shows the largest value. Keeps the minus rule.
    void fitColumn(const QString& table, const QString& column);

    // The number the text stands for (read as typed numbers are, "12,5" too); 0 for an
    // empty or unreadable text. ".5" is 0.5, "-.5" is -0.5.
    double value() const;

    // Whether a would-be text fits the masks (the shape test behind every accepted key).
    static bool MaskAccepts(const QString& text, int maskInt, int maskZec);
    // Whether a text is a number of the shape the field allows at all (for pastes).
    bool acceptsText(const QString& text) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void refuse();
    void typeCharacter(QChar c);
    void backspace();

    int m_maskInt = 0;
    int m_maskZec = 0;
};

}  // namespace tolvan
