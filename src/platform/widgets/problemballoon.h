#pragma once
// The balloon that points at a wrong field: title "Problema !", the message below it,
// a warning icon. One balloon exists at a time; showing another replaces it. It hides
// itself after a few seconds. It stands beside the field (above it when the screen has no
// room on the right), never over it, and lets every click through to what lies beneath.

#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace tolvan {

class ProblemBalloon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kOffset = 10;  // of the tip from the control's left edge, below it
    static constexpr int kHideAfterMs = 5000;
    static constexpr int kTail = 12;  // length of the pointer

    // Shows the balloon pointing at `control`: at the middle of its right edge, or at its
    // top edge kOffset from its left.
    static void showAt(const QString& message, QWidget* control);

    // The balloon now on screen, or nullptr.
    static ProblemBalloon* current();
    // The message of the last balloon shown in this run (empty when none was).
    static QString lastMessage();
    // The control the last balloon pointed at.
    static QWidget* lastControl();

    QString title() const;
    QString message() const;
    // The screen point the tail touches.
    QPoint tip() const { return m_tip; }
    // True when the balloon stands right of the control (its tail points left).
    bool beside() const { return m_beside; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit ProblemBalloon(QWidget* parent);
    void present(const QString& message, QWidget* control);
    QPainterPath outline() const;

    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QTimer m_hideTimer;
    QPoint m_tip;
    bool m_beside = false;
};

// Shows the problem balloon "Problema !" with `message` next to `control`.
void ShowProblemBalloon(const QString& message, QWidget* control);

}  // namespace tolvan
