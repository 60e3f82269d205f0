#pragma once

#include <QRectF>
#include <climits>
#include <vector>

// The layout of the swatch grid: items of one size in rows from the top left, wrapping at the
// width. With a drop gap at index d the items from d on each take the place of the next one and the
// last takes the trailing slot, so that a free place opens at d. View coordinates (y down).
class GVColorSwatchFlowLayout {
public:
    static constexpr long NotFound = LONG_MAX;

    QSizeF itemSize{13, 13};
    double minimumInteritemSpacing = 1;
    double minimumLineSpacing = 1;
    double width = 100;
    long dropTargetIndex = NotFound;

    // A copy with the gap at the index (NotFound: none).
    GVColorSwatchFlowLayout layoutWithDropTargetIndex(long index) const;
    bool hasGap() const { return dropTargetIndex != NotFound; }

    // The frame of item i of n without a gap.
    QRectF plainFrameForItem(long index) const;
    // The frame of item i of n, the gap taken into account.
    QRectF frameForItem(long index, long count) const;
    // The place after the last of n items.
    QRectF trailingSlotFrame(long count) const;
    // The content height for n items (the trailing slot included while a gap is open).
    double contentHeight(long count) const;
    // The item at a point, or -1.
    long itemAtPoint(QPointF point, long count) const;
    // Where a drop at the point goes: the index before which it inserts (count at the end).
    long dropIndexAtPoint(QPointF point, long count) const;

private:
    long itemsPerRow() const;
};
