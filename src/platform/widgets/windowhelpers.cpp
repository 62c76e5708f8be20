#include "platform/widgets/windowhelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

QValidator::State UpperCaseValidator::validate(QString& input, int&) const {
    input = input.toUpper();
    return Acceptable;
}

void UpperCaseValidator::fixup(QString& input) const { input = input.toUpper(); }

}  // namespace tolvan
