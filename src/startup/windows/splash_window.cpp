/*
 * Shows the splash as a fixed-size splash window centred on the primary screen. paintEvent draws
 * the gradient, the title and the version, and a label and a bar are placed over it. The start-up
 * sequence drives the window through the SplashView overrides, which set the label, the bar's
 * maximum and position, and the steps. Status text is not shown here: setStatus and status forward
 * to the toolbar's status panel, so the toolbar must exist for the splash's whole life. Unlike the
 * progress window, step does not process events itself; callers use processEvents for that.
 */
#include "startup/windows/splash_window.h"

#include "startup/core/appstate.h"
#include "startup/windows/toolbar_window.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace tolvan {

SplashWindow::SplashWindow(ToolbarWindow* toolbar, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_toolbar(toolbar) {
    setObjectName(QStringLiteral("SplashWindow"));
    setFixedSize(399, 193);
    m_label = new QLabel(QStringLiteral("Incarcare date"), this);
    m_label->setGeometry(20, 130, 359, 20);
    m_label->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    m_bar = new QProgressBar(this);
    m_bar->setGeometry(20, 158, 359, 18);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    // Moving by the difference of the two centres puts the window's centre on the centre of the
    // screen's free area.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0x2E, 0x6B, 0x2E));
    background.setColorAt(1, QColor(0x0B, 0x2A, 0x12));
    p.fillRect(rect(), background);

    QFont title = font();
    title.setPointSize(28);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0xE8, 0xD8, 0x8A));
    p.drawText(QRect(20, 20, 359, 60), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromLatin1(kApplicationTitle));

    // The version, at least six characters, drawn white over navy two pixels apart.
    QString version = programVersionText();
    // Zeros are appended, not prepended: a four-character "1.01" is drawn as "1.0100".
    while (version.size() < 6)
        version.append(QLatin1Char('0'));
    const QString text = QStringLiteral("ver. ") + version;
    QFont small = font();
    small.setPointSize(11);
    small.setBold(true);
    p.setFont(small);
    // The navy copy is drawn first, two pixels right and down, so the white copy drawn next lies
    // over it as its shadow.
    p.setPen(QColor(0x00, 0x00, 0x80));
    p.drawText(QRect(22, 87, 359, 24), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.setPen(Qt::white);
    p.drawText(QRect(20, 85, 359, 24), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void SplashWindow::setLabel(const QString& text) {
    m_label->setText(text);
}
void SplashWindow::setMaximum(int maximum) {
    m_bar->setMaximum(maximum);
}
void SplashWindow::setPosition(int position) {
    m_bar->setValue(position);
}
void SplashWindow::step() {
    // The bar stops at its maximum, so extra steps leave it full and never raise an out-of-range
    // value.
    if (m_bar->value() < m_bar->maximum())
        m_bar->setValue(m_bar->value() + 1);
}
void SplashWindow::setStatus(const QString& text) {
    m_toolbar->setStatus(text);
}
QString SplashWindow::status() const {
    return m_toolbar->status();
}
void SplashWindow::processEvents() {
    QApplication::processEvents();
}
QString SplashWindow::labelText() const {
    return m_label->text();
}
int SplashWindow::position() const {
    return m_bar->value();
}
int SplashWindow::maximum() const {
    return m_bar->maximum();
}

}  // namespace tolvan
