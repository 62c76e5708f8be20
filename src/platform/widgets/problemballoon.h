#pragma once
// The balloon that points at a wrong field: title "Problema !", the message below it,
// a warning icon. One balloon exists at a time; showing another replaces it. It hides
// itself after a few seconds, or when clicked.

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
    static constexpr int kOffset = 10;      // from the control's top-left corner
    static constexpr int kHideAfterMs = 5000;
    static constexpr int kTail = 12;        // height of the pointer at the top

    // Shows the balloon pointing at `control` (offset kOffset, kOffset from its corner).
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    explicit ProblemBalloon(QWidget* parent);
    void present(const QString& message, QWidget* control);
    QPainterPath outline() const;

    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QTimer m_hideTimer;
    QPoint m_tip;
};

// Shows the problem balloon "Problema !" with `message` next to `control`.
void ShowProblemBalloon(const QString& message, QWidget* control);

}  // namespace tolvan
