/*
 * Places equal-sized items in wrapping rows and maps points back to items or drop positions.
 * Nothing is cached: frames follow from the index and the sizes. Hit tests use the frames shifted
 * by an open gap, drop positions the plain ones.
 */
#include "color/GVColorSwatchFlowLayout.h"

#include <algorithm>
#include <cmath>

GVColorSwatchFlowLayout GVColorSwatchFlowLayout::layoutWithDropTargetIndex(long index) const {
    GVColorSwatchFlowLayout copy = *this;
    copy.dropTargetIndex = index;
    return copy;
}

long GVColorSwatchFlowLayout::itemsPerRow() const {
    // n items need only n - 1 spacings, hence the extra one: (100 + 1) / 14 = 7.2 gives 7. At
    // least 1, because plainFrameForItem divides by the result.
    const double step = itemSize.width() + minimumInteritemSpacing;
    return std::max(1L, long(std::floor((width + minimumInteritemSpacing) / step)));
}

QRectF GVColorSwatchFlowLayout::plainFrameForItem(long index) const {
    const long perRow = itemsPerRow();
    const long row = index / perRow, column = index % perRow;
    return QRectF(column * (itemSize.width() + minimumInteritemSpacing),
                  row * (itemSize.height() + minimumLineSpacing), itemSize.width(), itemSize.height());
}

QRectF GVColorSwatchFlowLayout::frameForItem(long index, long count) const {
    if (!hasGap() || index < dropTargetIndex) return plainFrameForItem(index);
    return index + 1 < count ? plainFrameForItem(index + 1) : trailingSlotFrame(count);
}

QRectF GVColorSwatchFlowLayout::trailingSlotFrame(long n) const {
    if (n <= 0) return {};
    const QRectF first = plainFrameForItem(0), last = plainFrameForItem(n - 1);
    double step = last.width() + minimumInteritemSpacing;
    if (n > 1 && std::abs(plainFrameForItem(1).y() - first.y()) < 0.5)
        step = plainFrameForItem(1).x() - first.x();
    // With several rows, the first item lower than item 0 gives the row length. At 7 per row, 10
    // items put the slot in column 3 of the last row, while 14 start a new row.
    if (last.y() - first.y() > 0.5) {
        long perRow = n;
        for (long i = 0; i < n; ++i)
            if (std::abs(plainFrameForItem(i).y() - first.y()) >= 0.5) {
                perRow = i;
                break;
            }
        perRow = std::max(1L, perRow);
        if (n % perRow != 0)
            return QRectF(plainFrameForItem(n % perRow).x(), last.y(), last.width(), last.height());
        return QRectF(first.x(), last.y() + last.height() + minimumLineSpacing, last.width(), last.height());
    }
    return QRectF(last.x() + step, last.y(), last.width(), last.height());
}

double GVColorSwatchFlowLayout::contentHeight(long count) const {
    double h = count > 0 ? plainFrameForItem(count - 1).bottom() : 0;
    // The slot can open a row: 14 default items at 7 per row end at 27, the slot at 41.
    if (hasGap()) h = std::max(h, trailingSlotFrame(count).bottom());
    return h;
}

long GVColorSwatchFlowLayout::itemAtPoint(QPointF point, long count) const {
    for (long i = 0; i < count; ++i)
        if (frameForItem(i, count).contains(point)) return i;
    return -1;
}

long GVColorSwatchFlowLayout::dropIndexAtPoint(QPointF point, long count) const {
    // The slot whose left half or right half holds the point: before or after that item.
    for (long i = 0; i < count; ++i) {
        // Widened over the spacing so that neighbours leave no dead strip. Item 0 spans x 0 to 14
        // by default: x = 6 gives 0, x = 8 gives 1.
        const QRectF f = plainFrameForItem(i).adjusted(0, -minimumLineSpacing / 2, minimumInteritemSpacing,
                                                       minimumLineSpacing / 2);
        if (f.contains(point)) return point.x() < f.center().x() ? i : i + 1;
    }
    return count;
}
