#pragma once
// A horizontal header with two levels: a group heading above runs of neighbouring columns
// that share it, the column titles below. Columns without a group show their title over the
// full height. Clicks on a title still come through QHeaderView::sectionClicked.

#include <QHeaderView>
#include <QStringList>

namespace tolvan {

class BandedHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit BandedHeader(QWidget* parent = nullptr);

    // The group heading of each logical column (empty: none). Neighbouring columns (in
    // visual order) with the same heading share one band.
    void setBands(const QStringList& bands);
    QString band(int logicalIndex) const { return m_bands.value(logicalIndex); }
    // The columns of the band that holds `logicalIndex`, first and last in visual order.
    std::pair<int, int> bandSpan(int logicalIndex) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int rowHeight() const;
    QStringList m_bands;
};

}  // namespace tolvan
