/*
 * Shows a small frameless progress window on top of the other windows. ShowProgress resets the bar
 * and, on its first call only, disables the active window and shows itself. Step advances the bar.
 * HideProgress hides the window and gives the disabled window back. Each of these steps processes
 * pending events, so the bar repaints even while the caller is busy.
 */
#include "startup/windows/progress_window.h"

#include "platform/widgets/gradientpanel.h"
#include "platform/widgets/windowhelpers.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace tolvan {

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("ProgressWindow"));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::WaitCursor);

    m_background = new GradientPanel(this);
    m_background->setGeometry(0, 0, kWidth, kHeight);
    m_background->setVertical(true);
    m_background->setColors(QColor(0xF4, 0xF6, 0xFB), QColor(0x9D, 0xB2, 0xD6));

    m_descr = new QLabel(this);
    m_descr->setObjectName(QStringLiteral("Descr"));
    m_descr->setGeometry(10, 6, kWidth - 20, 22);
    m_descr->setTextFormat(Qt::PlainText);
    m_descr->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = m_descr->font();
    bold.setBold(true);
    m_descr->setFont(bold);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("Bar"));
    m_bar->setGeometry(10, 34, kWidth - 20, 20);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(true);
    m_bar->setFormat(QStringLiteral("%p%"));
}

void ProgressWindow::ShowProgress() {
    m_bar->setValue(0);
    // Events are processed before the early return, so a repeated call still repaints the bar it
    // has just reset to zero.
    QCoreApplication::processEvents();
    if (m_shown)
        return;
    QWidget* active = QApplication::activeWindow();
    // Nothing is disabled when no window is active or when the active window is this one. The
    // window held in the QPointer reads as null if it is destroyed in the meantime.
    if (active && active != this) {
        m_disabled = active;
        active->setEnabled(false);
        active->setCursor(Qt::WaitCursor);
    }
    CenterOnScreen(this);
    show();
    raise();
    m_shown = true;
    QCoreApplication::processEvents();
}

void ProgressWindow::Step() {
    // A step at the maximum does nothing, and processes no events.
    if (m_bar->value() < m_bar->maximum()) {
        m_bar->setValue(m_bar->value() + 1);
        QCoreApplication::processEvents();
    }
}

void ProgressWindow::HideProgress() {
    if (!m_shown)
        return;
    hide();
    m_shown = false;
    QCoreApplication::processEvents();
    if (QWidget* window = m_disabled) {
        window->setEnabled(true);
        window->unsetCursor();
        // A hidden window is only re-enabled. Activating it would bring it forward.
        if (window->isVisible()) {
            window->activateWindow();
            window->setFocus();
        }
        QCoreApplication::processEvents();
    }
    m_disabled = nullptr;
}

}  // namespace tolvan
