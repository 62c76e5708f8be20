#include "platform/widgets/windowhelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace tolvan {

void CenterOnScreen(QWidget* window) {
    if (!window)
        return;
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

namespace {

WindowPlacementStore& placementStore() {
    static WindowPlacementStore store;
    return store;
}

// The frame the window manager puts around a window, learnt from the first decorated window
// shown; before that a usual title bar and border, so a window placed before its first
// showing already leaves room for them. The offscreen platform draws no frame.
QMargins& knownFrame() {
    static QMargins frame = QGuiApplication::platformName() == QLatin1String("offscreen")
                                ? QMargins()
                                : QMargins(4, 28, 4, 4);
    return frame;
}

QMargins frameOf(const QWidget* window) {
    if (window->isVisible() && window->windowHandle()) {
        const QMargins m = window->windowHandle()->frameMargins();
        if (!m.isNull())
            return m;
    }
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    return knownFrame();
}

QString placementKey(const QWidget* window) {
    return QStringLiteral("Fereastra") + window->objectName();
}

constexpr char kPlacedOnOwner[] = "tolvanPlacedOnOwner";

// Whether the window's size and place are kept: not for a nameless window nor for one that
// always opens on its owner.
bool placementKept(const QWidget* window) {
    return !window->objectName().isEmpty() && !window->property(kPlacedOnOwner).toBool();
}

QScreen* screenAround(const QPoint& point, const QWidget* fallback) {
    if (QScreen* s = QGuiApplication::screenAt(point))
        return s;
    if (fallback && fallback->screen())
        return fallback->screen();
    return QGuiApplication::primaryScreen();
}

bool isFixedSize(const QWidget* window) {
    return window->minimumSize() == window->maximumSize();
}

// Stores the window's place when it hides and fits it again once the window manager has
// framed it (the real frame is known only then). Q_OBJECT gives it a meta-object of its own,
// so findChild() tells it from the window's other children (its layout).
class PlacementKeeper : public QObject {
    Q_OBJECT
public:
    explicit PlacementKeeper(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show) {
            QTimer::singleShot(0, this, [this] {
                if (!m_window || !m_window->isVisible() || !m_window->windowHandle())
                    return;
                const QMargins m = m_window->windowHandle()->frameMargins();
                if (!m.isNull() && !(m_window->windowFlags() & Qt::FramelessWindowHint))
                    knownFrame() = m;
                if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                    FitToScreen(m_window);
            });
        } else if (event->type() == QEvent::Hide && placementKept(m_window) &&
                   placementStore().write &&
                   !(m_window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
            const QRect g = m_window->geometry();
            placementStore().write(
                placementKey(m_window),
                QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

// Enter on a focused push or tool button presses it, in every window: the toolkit does so only
// for a dialog's auto-default buttons, and the program's forms turn that off so Enter in a
// field moves on instead of pressing a button.
class EnterPressesButtons : public QObject {
    Q_OBJECT
public:
    explicit EnterPressesButtons(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* button = qobject_cast<QAbstractButton*>(m_window->focusWidget());
        if (!button || button->isCheckable() || !button->isEnabled() ||
            button->window() != m_window)
            return false;
        button->click();
        return true;
    }

private:
    QPointer<QWidget> m_window;
};

// The strip along the top of the screen (the toolbar) that windows are placed below.
QPointer<QWidget>& topStrip() {
    static QPointer<QWidget> strip;
    return strip;
}

// The part of `area` below the strip, when the strip is shown at the top of it; else `area`.
QRect belowStrip(const QRect& area, const QWidget* window) {
    const QWidget* strip = topStrip();
    if (!strip || strip == window || !strip->isVisible())
        return area;
    const QRect frame = strip->frameGeometry();
    if (!area.intersects(frame) || frame.top() > area.top() + area.height() / 4)
        return area;
    QRect below = area;
    below.setTop(frame.bottom() + 1);
    return below;
}

std::optional<QRect> storedPlacement(const QWidget* window) {
    if (!placementStore().read || !placementKept(window))
        return std::nullopt;
    const QStringList parts = placementStore().read(placementKey(window)).split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QRect rect(v[0], v[1], v[2], v[3]);
    if (rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    // Kept only while its title bar lies on a screen (a screen taken away or made smaller
    // must not leave the window out of reach).
    const QRect title(rect.x(), rect.y() - knownFrame().top(), rect.width(),
                      qMax(knownFrame().top(), 8));
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(title);
        if (common.width() >= qMin(100, rect.width()) && common.height() > 0)
            return rect;
    }
    return std::nullopt;
}

}  // namespace

QMargins WindowFrameMargins(const QWidget* window) {
    return frameOf(window);
}

void setWindowPlacementStore(WindowPlacementStore store) {
    placementStore() = std::move(store);
}

void FitToScreen(QWidget* window) {
    if (!window)
        return;
    const QMargins m = frameOf(window);
    QRect frame(window->pos(), window->size().grownBy(m));
    const QScreen* screen = screenAround(frame.center(), window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize room = area.size().shrunkBy(m);
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    const QSize size = window->size().boundedTo(room);
    if (size != window->size())
        window->resize(size);
    frame.setSize(size.grownBy(m));
    QPoint topLeft = frame.topLeft();
    topLeft.setX(qBound(area.left(), topLeft.x(), area.right() + 1 - frame.width()));
    topLeft.setY(qBound(area.top(), topLeft.y(), area.bottom() + 1 - frame.height()));
    frame.moveTopLeft(topLeft);
    // Placed by its inside: a shown window's move() would not count the frame on every
    // platform, and the title bar would land above the screen.
    const QRect inside = frame.marginsRemoved(m);
    if (inside != window->geometry())
        window->setGeometry(inside);
}

void PlaceAlwaysOnOwner(QWidget* window) {
    window->setProperty(kPlacedOnOwner, true);
}

void SetTopStrip(QWidget* strip) {
    topStrip() = strip;
}

void PlaceWindow(QWidget* window, QWidget* anchor) {
    if (!window)
        return;
    if (!window->findChild<PlacementKeeper*>(QString(), Qt::FindDirectChildrenOnly))
        new PlacementKeeper(window);
    if (!window->findChild<EnterPressesButtons*>(QString(), Qt::FindDirectChildrenOnly))
        new EnterPressesButtons(window);
    if (window->layout())
        window->layout()->activate();
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QMargins m = frameOf(window);
    if (const std::optional<QRect> stored = storedPlacement(window)) {
        if (!isFixedSize(window))
            window->resize(stored->size().expandedTo(window->minimumSize()));
        window->setGeometry(QRect(stored->topLeft(), window->size()));
    } else {
        QWidget* owner = anchor ? anchor->window() : nullptr;
        const QSize frame = window->size().grownBy(m);
        QRect around;
        if (owner && owner != window && owner->isVisible() && owner != topStrip()) {
            around = owner->frameGeometry();
        } else {
            const QScreen* screen =
                window->screen() ? window->screen() : QGuiApplication::primaryScreen();
            if (!screen)
                return;
            // Opened from the strip or from nothing: in the room below the strip when it fits
            // there, so its caption and status line stay in sight.
            around = screen->availableGeometry();
            const QRect below = belowStrip(around, window);
            if (frame.height() <= below.height())
                around = below;
        }
        const QPoint corner = around.center() - QPoint(frame.width() / 2, frame.height() / 2);
        window->setGeometry(QRect(corner + QPoint(m.left(), m.top()), window->size()));
    }
    FitToScreen(window);
}

QWidget* OwnerWindow(const QWidget* except) {
    for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
        if (w && w != except && w->isVisible())
            return w->window();
    }
    return nullptr;
}

int ExecOver(QDialog* dialog, QWidget* owner) {
    QPointer<QWidget> back = owner;
    if (owner && owner != dialog && !dialog->parentWidget()) {
        dialog->winId();
        if (QWindow* handle = dialog->windowHandle())
            handle->setTransientParent(owner->window()->windowHandle());
    }
    PlaceWindow(dialog, owner);
    const int result = dialog->exec();
    if (back && back->isVisible()) {
        back->raise();
        back->activateWindow();
    }
    return result;
}

BusyCursor::BusyCursor(QWidget* window) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Input waits; only the drawing of what was just shown runs now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (window && window->isVisible())
        window->repaint();
}

BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}

QString BreakablePath(QString text) {
    return text.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
}

void SetPasswordEcho(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

QValidator::State UpperCaseValidator::validate(QString& input, int&) const {
    input = input.toUpper();
    return Acceptable;
}

void UpperCaseValidator::fixup(QString& input) const { input = input.toUpper(); }

}  // namespace tolvan

#include "windowhelpers.moc"
