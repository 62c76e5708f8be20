#pragma once
// A panel painted with a linear colour gradient; the message dialog's bands and the
// progress window's background.

#include <QColor>
#include <QWidget>

namespace tolvan {

class GradientPanel : public QWidget {
    Q_OBJECT
public:
    explicit GradientPanel(QWidget* parent = nullptr);

    // The gradient runs from `from` to `to`, left to right or top to bottom.
    void setColors(const QColor& from, const QColor& to);
    void setVertical(bool vertical);

    QColor startColor() const { return m_from; }
    QColor endColor() const { return m_to; }
    bool isVertical() const { return m_vertical; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_from = Qt::white;
    QColor m_to = Qt::gray;
    bool m_vertical = false;
};

}  // namespace tolvan
