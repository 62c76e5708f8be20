#include "platform/widgets/problemballoon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace tolvan {
namespace {

QPointer<ProblemBalloon> g_balloon;
QString g_lastMessage;
QPointer<QWidget> g_lastControl;

const QColor kBackground(0xFF, 0xFF, 0xE1);
const QColor kBorder(0x76, 0x76, 0x76);

}  // namespace

ProblemBalloon::ProblemBalloon(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Clicks go to the window beneath: a field it covers can still be clicked.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("ProblemBalloon"));
    setFixedWidth(kWidth);

    m_icon = new QLabel(this);
    const int iconSize = 16;
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    m_icon->setFixedSize(iconSize, iconSize);

    m_title = new QLabel(QStringLiteral("Problema !"), this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(m_icon);
    head->addWidget(m_title, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addLayout(head);
    layout->addWidget(m_message);

    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void ProblemBalloon::showAt(const QString& message, QWidget* control) {
    g_lastMessage = message;
    g_lastControl = control;
    if (!control)
        return;
    QWidget* owner = control->window();
    // The balloon belongs to the control's window so it goes when that window goes.
    if (!g_balloon || g_balloon->parentWidget() != owner) {
        delete g_balloon;
        g_balloon = new ProblemBalloon(owner);
    }
    g_balloon->present(message, control);
}

ProblemBalloon* ProblemBalloon::current() {
    return g_balloon && g_balloon->isVisible() ? g_balloon.data() : nullptr;
}

QString ProblemBalloon::lastMessage() { return g_lastMessage; }

QWidget* ProblemBalloon::lastControl() { return g_lastControl; }

QString ProblemBalloon::title() const { return m_title->text(); }

QString ProblemBalloon::message() const { return m_message->text(); }

void ProblemBalloon::present(const QString& message, QWidget* control) {
    m_message->setText(message);
    const QRect field(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QScreen* screen = control->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // Beside the field when the screen has room on its right, else above it (over what was
    // filled in already, never over the field or the next one): the field and what the user
    // typed in it stay in sight.
    m_beside = !screen || field.right() + kWidth < area.right();
    layout()->setContentsMargins(m_beside ? kTail + 10 : 10, 8, 10, m_beside ? 10 : kTail + 10);
    adjustSize();
    QPoint topLeft;
    if (m_beside) {
        m_tip = QPoint(field.right() + 1, field.center().y());
        topLeft = QPoint(m_tip.x(), m_tip.y() - 16);
    } else {
        m_tip = QPoint(field.left() + kOffset, field.top() - 1);
        topLeft = QPoint(m_tip.x() - 20, m_tip.y() - height() + 1);
    }
    if (screen) {
        topLeft.setX(qBound(area.left(), topLeft.x(), qMax(area.left(), area.right() - width())));
        topLeft.setY(qBound(area.top(), topLeft.y(), qMax(area.top(), area.bottom() - height())));
    }
    move(topLeft);
    // A window mask rather than a translucent window: the shape holds without a compositor.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
    show();
    raise();
    update();
    m_hideTimer.start(kHideAfterMs);
}

QPainterPath ProblemBalloon::outline() const {
    QPainterPath path;
    QPainterPath tail;
    if (m_beside) {
        // The tail points left at the tip, which lies kTail left of the body.
        const QRectF body = QRectF(rect()).adjusted(kTail + 0.5, 0.5, -0.5, -0.5);
        path.addRoundedRect(body, 6, 6);
        const qreal tipY = qBound<qreal>(8, m_tip.y() - pos().y(), height() - 24);
        tail.moveTo(0.5, tipY);
        tail.lineTo(body.left() + 1, tipY - 4);
        tail.lineTo(body.left() + 1, tipY + 10);
    } else {
        // The tail points down at the tip, which lies kTail below the body.
        const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -kTail - 0.5);
        path.addRoundedRect(body, 6, 6);
        const qreal tipX = qBound<qreal>(8, m_tip.x() - pos().x(), width() - 24);
        tail.moveTo(tipX, height() - 0.5);
        tail.lineTo(tipX + 4, body.bottom() - 1);
        tail.lineTo(tipX + 18, body.bottom() - 1);
    }
    tail.closeSubpath();
    return path.united(tail);
}

void ProblemBalloon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(kBorder);
    painter.setBrush(kBackground);
    painter.drawPath(outline());
}

void ShowProblemBalloon(const QString& message, QWidget* control) {
    ProblemBalloon::showAt(message, control);
}

}  // namespace tolvan
