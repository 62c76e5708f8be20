#pragma once
// The message dialog: every question, notice and error of the program. Its look (caption,
// icon, colour bands) follows the kind of message, and the buttons are chosen by bits and
// laid out evenly along the bottom band.

#include "startup/core/interaction.h"

#include <QColor>
#include <QDialog>
#include <QStyle>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;

namespace tolvan {

class GradientPanel;

// How one kind of message looks. Unknown kinds look like errors.
struct MessageLook {
    QString caption;
    QColor bandFrom;
    QColor bandTo;
    QStyle::StandardPixmap icon;
    bool beep = false;
    // The top band runs only part of the way to `bandTo`, and its title is dark, so the title
    // reads on every kind of message (a white title on the pale start of the band did not).
    QColor titleBandTo;
    QColor title;
};
MessageLook MessageLookFor(int kind);

// Left edges of `count` buttons along the bottom band: g = (342 - 73 n) / (n + 1), the k-th
// button (1-based) at k g + (k - 1) 73.
std::vector<int> MessageButtonLefts(int count);

class MessageDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 336;
    static constexpr int kHeight = 171;
    static constexpr int kTopBand = 49;
    static constexpr int kBottomBand = 42;
    static constexpr int kButtonWidth = 72;
    static constexpr int kButtonHeight = 25;
    static constexpr int kTextWidth = 321;
    static constexpr int kTextHeight = 65;

    explicit MessageDialog(QWidget* parent = nullptr);

    // Shows the message modally and returns the pressed button's result (6 Da, 7 Nu,
    // 2 Renunt, 1 OK) or 2 when closed; with no button bit set it shows nothing and
    // returns 2. Enter answers the first button shown, or "Nu" with DefaultNu.
    int Mesaj(const QString& title, const QString& text, int buttons, int kind);

    void reject() override;

protected:
    // With TOLVAN_TEST_MESSAGE_LOG naming a file, each message is appended to it when it is
    // first drawn (so it is on screen): its title, a tab, its text with the line breaks written
    // as "\r" and "\n". A test driving the real program reads there what it must answer.
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void prepare(const QString& title, const QString& text, int buttons, int kind);

    GradientPanel* m_topBand = nullptr;
    GradientPanel* m_bottomBand = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_buttons[4] = {};  // BE1 Da, BE2 Nu, BE3 Renunt, BE4 OK
    QString m_shownTitle;
    QString m_shownText;
    bool m_logPending = false;
};

}  // namespace tolvan
