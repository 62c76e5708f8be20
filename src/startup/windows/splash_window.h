/*
 * Declares the splash window as both a widget and the SplashView that the start-up sequence writes
 * to. The extra getters read back the label and the bar.
 */
#pragma once
// The splash window: shown while the start-up sequence prepares the data, then hidden.

#include "startup/core/startup_sequence.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tolvan {

class ToolbarWindow;

class SplashWindow : public QWidget, public SplashView {
    Q_OBJECT
public:
    explicit SplashWindow(ToolbarWindow* toolbar, QWidget* parent = nullptr);

    void setLabel(const QString& text) override;
    void setMaximum(int maximum) override;
    void setPosition(int position) override;
    void step() override;
    void setStatus(const QString& text) override;
    QString status() const override;
    void processEvents() override;

    QString labelText() const;
    int position() const;
    int maximum() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Not owned here. The status calls go to it for the splash's whole life.
    ToolbarWindow* m_toolbar;
    QLabel* m_label;
    QProgressBar* m_bar;
};

}  // namespace tolvan
