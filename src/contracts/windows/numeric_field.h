#pragma once
// The entry field for every number the user types. It refuses keystrokes that would make
// its text anything but a number of the allowed shape: at most |MaskInt| digits before the
// "." and MaskZec after it, a leading minus only when MaskInt <= 0, no leading zeros.
// A refused key is swallowed with a beep. Enter is left to the form.
// Where the field keeps decimals, "," and "." type a Romanian number key by key, thousands
// marks too ("1.234,50"): what has been typed is read whole at each key, the field shows it
// in its own form ("1234.50") and, while a group of thousands still lacks digits, as typed.

#include <QLineEdit>
#include <QString>

#include <optional>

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
    // The text `typed` would leave in the field (its own form when finished), or nothing
    // when no more keys can make it a number the masks allow.
    std::optional<QString> shown(const QString& typed, bool finish) const;
    void show(const QString& text, int caret);

    int m_maskInt = 0;
    int m_maskZec = 0;
    // The keys typed so far, marks included, while the field shows `m_shown` from them.
    QString m_typed;
    QString m_shown;
    bool m_showing = false;
};

}  // namespace tolvan
