#include "platform/widgets/bandedheader.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace tolvan {

BandedHeader::BandedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

void BandedHeader::setBands(const QStringList& bands) {
    m_bands = bands;
    updateGeometry();
    viewport()->update();
}

int BandedHeader::rowHeight() const { return fontMetrics().height() + 8; }

QSize BandedHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(2 * rowHeight());
    return s;
}

std::pair<int, int> BandedHeader::bandSpan(int logical) const {
    const QString name = band(logical);
    const int visual = visualIndex(logical);
    if (name.isEmpty() || visual < 0)
        return {logical, logical};
    int first = visual;
    int last = visual;
    while (first > 0 && band(logicalIndex(first - 1)) == name)
        --first;
    while (last + 1 < count() && band(logicalIndex(last + 1)) == name)
        ++last;
    return {logicalIndex(first), logicalIndex(last)};
}

void BandedHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const {
    if (!rect.isValid())
        return;
    const QString name = band(logical);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.section = logical;
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::Middle;
    if (name.isEmpty()) {
        opt.rect = rect;
        opt.text = model() ? model()->headerData(logical, orientation()).toString() : QString();
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        return;
    }
    // The band: each column paints its own slice of one heading centred over the whole run,
    // so the text reads as one label however the columns are scrolled.
    const int h = rect.height() / 2;
    const QRect top(rect.left(), rect.top(), rect.width(), h);
    const QRect bottom(rect.left(), rect.top() + h, rect.width(), rect.height() - h);
    const auto [first, last] = bandSpan(logical);
    const int left = sectionViewportPosition(first);
    const int right = sectionViewportPosition(last) + sectionSize(last);
    const QRect whole(left, top.top(), right - left, h);

    // The style may reset the clip, so the band is painted by hand: a plain strip with lines
    // only at its ends, and the heading's slice that falls in this column.
    painter->save();
    painter->fillRect(top, palette().button());
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(top.bottomLeft(), top.bottomRight());
    if (logical == first)
        painter->drawLine(top.topLeft(), top.bottomLeft());
    if (logical == last)
        painter->drawLine(top.topRight(), top.bottomRight());
    painter->setClipRect(top);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(whole, Qt::AlignCenter, name);
    painter->restore();

    opt.rect = bottom;
    opt.text = model() ? model()->headerData(logical, orientation()).toString() : QString();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

}  // namespace tolvan
