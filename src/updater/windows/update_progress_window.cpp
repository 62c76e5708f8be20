#include "updater/windows/update_progress_window.h"

#include "platform/widgets/windowhelpers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tolvan::updater {

UpdateProgressWindow::UpdateProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowDoesNotAcceptFocus) {
    setWindowTitle(QStringLiteral("Actualizare Tolvan"));
    // It slides in by itself, a few seconds after the program starts, while the clerk types
    // elsewhere: it must never take the keyboard (it has nothing to type into; its menu and
    // buttons work with the mouse).
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);  // the package install's text takes two lines
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    // The stop in sight, not only in the window's menu; it never takes the keyboard.
    auto* stop = new QPushButton(QStringLiteral("&Opreste"), this);
    stop->setObjectName(QStringLiteral("Opreste"));
    stop->setFocusPolicy(Qt::NoFocus);
    connect(stop, &QPushButton::clicked, this, &UpdateProgressWindow::closeRequested);
    auto* row = new QHBoxLayout;
    row->addWidget(m_bar, 1);
    row->addWidget(stop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(m_status);
    layout->addLayout(row);
    setFixedWidth(320);
    resize(320, kFullHeight);
}

void UpdateProgressWindow::setStatus(const QString& text) { m_status->setText(text); }
QString UpdateProgressWindow::status() const { return m_status->text(); }

void UpdateProgressWindow::slideIn() {
    if (isVisible())
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The frame the window manager adds counts: its outer edge keeps one pixel from the
    // screen's right edge and from the panel.
    const QMargins frame = WindowFrameMargins(this);
    const int x = area.x() + area.width() - width() - frame.right() - 1;
    const int bottom = area.y() + area.height() - frame.bottom() - 1;
    setMinimumHeight(1);
    setGeometry(x, bottom - 1, width(), 1);
    show();
    for (int h = 2; h <= kFullHeight; ++h) {
        setGeometry(x, bottom - h, width(), h);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void UpdateProgressWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Inchide."), this, &UpdateProgressWindow::closeRequested);
    menu.exec(event->globalPos());
}

}  // namespace tolvan::updater
