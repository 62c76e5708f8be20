#pragma once
// Acts on the next modal dialog once it is on screen, so a test can answer a dialog that
// blocks in exec().

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tolvan::test {

inline void onNextModal(std::function<void(QWidget*)> act, int tries = 300) {
    QTimer::singleShot(10, qApp, [act = std::move(act), tries]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible())
            act(modal);
        else if (tries > 0)
            onNextModal(std::move(act), tries - 1);
    });
}

}  // namespace tolvan::test
