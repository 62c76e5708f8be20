#pragma once
// The updater's small progress window "Actualizare Tolvan": a status text and a progress bar,
// always on top, sliding in above the panel at the screen's bottom right corner, never taking
// the keyboard from the window the user is typing in.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tolvan::updater {

class UpdateProgressWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFullHeight = 76;

    explicit UpdateProgressWindow(QWidget* parent = nullptr);

    void setStatus(const QString& text);
    QString status() const;
    QProgressBar* progressBar() const { return m_bar; }

    // When hidden: placed at the bottom right of the available screen area (so above the
    // panel) with a height of 1 and grown a pixel at a time to its full height.
    void slideIn();

signals:
    // "Opreste" pressed, or "Inchide." from the window's own menu (for desktops without a
    // notification area).
    void closeRequested();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QLabel* m_status;
    QProgressBar* m_bar;
};

}  // namespace tolvan::updater
