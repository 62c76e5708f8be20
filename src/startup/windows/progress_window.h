#pragma once
// The progress window of long operations: a small borderless window with a description
// and a bar. While it is shown the window that was active is disabled, so the user cannot
// start a second operation; hiding it gives that window back.

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace tolvan {

class GradientPanel;

class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 323;
    static constexpr int kHeight = 65;

    explicit ProgressWindow(QWidget* parent = nullptr);

    // Callers set the description and may set the bar's maximum and position.
    QLabel* Descr() const { return m_descr; }
    QProgressBar* Bar() const { return m_bar; }

    // Resets the bar; the first call also disables the active window and shows this one.
    void ShowProgress();
    // Advances the bar by one, never beyond its maximum.
    void Step();
    // Hides the window and gives the disabled window back; does nothing when not shown.
    void HideProgress();

    // The window disabled by ShowProgress, while it is disabled.
    QWidget* disabledWindow() const { return m_disabled; }

private:
    GradientPanel* m_background = nullptr;
    QLabel* m_descr = nullptr;
    QProgressBar* m_bar = nullptr;
    QPointer<QWidget> m_disabled;
    bool m_shown = false;
};

}  // namespace tolvan
