/*
 * Fills the whole widget with a two-stop linear gradient; each setter stores its value and calls
 * update, so the next paint uses it.
 */
#include "platform/widgets/gradientpanel.h"

#include <QLinearGradient>
#include <QPainter>

namespace tolvan {

GradientPanel::GradientPanel(QWidget* parent) : QWidget(parent) {}

void GradientPanel::setColors(const QColor& from, const QColor& to) {
    m_from = from;
    m_to = to;
    update();
}

void GradientPanel::setVertical(bool vertical) {
    m_vertical = vertical;
    update();
}

void GradientPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The gradient runs from the top-left corner across the full width or height: 200 px wide
    // gives (0,0) to (200,0).
    const QPointF end = m_vertical ? QPointF(0, height()) : QPointF(width(), 0);
    QLinearGradient gradient(QPointF(0, 0), end);
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    painter.fillRect(rect(), gradient);
}

}  // namespace tolvan
