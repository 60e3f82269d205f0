/*
 * Keeps a view's own list of cursor rectangles in step with the ones registered in
 * ns::CursorRects, so that a mouse event can be matched against the areas that show a cursor.
 * Adding and discarding change both lists. A click goes through cursorRectEntries, which lets
 * stale rectangles rebuild by way of resetCursorRects before the search starts.
 */
#include "foundation/GVAwesomeView.h"

#include "foundation/GVOpenObjects.h"
#include "ns/View.h"

#include <QMouseEvent>
#include <QPainter>

GVAwesomeView::GVAwesomeView(QWidget *parent) : QWidget(parent) {
    // The call inside is virtual, so a rebuild after construction reaches the subclass's override.
    ns::CursorRects::of(this)->setRebuildFunction([this] { resetCursorRects(); });
}

std::shared_ptr<GVCanvasCursorRectBlock>
GVAwesomeView::addCursorRect(const QRectF &rect, ns::CursorPtr cursor,
                             std::function<void(QWidget *, QMouseEvent *)> block) {
    ns::CursorRects::of(this)->addCursorRect(rect, cursor);
    auto entry =
        std::make_shared<GVCanvasCursorRectBlock>(GVCanvasCursorRectBlock{rect, cursor, std::move(block)});
    entries_.push_back(entry);
    return entry;
}

std::shared_ptr<GVCanvasCursorRectBlock> GVAwesomeView::addCursorRect(const QRectF &rect,
                                                                      ns::CursorPtr cursor) {
    return addCursorRect(rect, std::move(cursor), {});
}

bool GVAwesomeView::executeCursorRectForEvent(QMouseEvent *event) {
    // The entries hold view coordinates, so Qt's point has to be converted before the test.
    const QPointF point = ns::convertPointFromQt(this, event->position());
    // A copy of the list: a block may reset the rectangles.
    const auto entries = cursorRectEntries();
    for (const auto &entry : entries) {
        // An entry without a block is passed over, so it does not shield a clickable one added
        // later under the same point.
        if (entry->block && ns::pointInRect(point, entry->rect)) {
            entry->block(this, event);
            return true;
        }
    }
    return false;
}

void GVAwesomeView::discardCursorRects() {
    // A block running now may belong to one of these entries: keep them until the event ends.
    for (auto &entry : entries_)
        GVRetAuto(entry);
    entries_.clear();
    ns::CursorRects::of(this)->discardCursorRects();
}

void GVAwesomeView::resetCursorRects() {
    discardCursorRects();
}

void GVAwesomeView::invalidateCursorRects() {
    ns::CursorRects::of(this)->invalidateCursorRects();
}

const std::vector<std::shared_ptr<GVCanvasCursorRectBlock>> &GVAwesomeView::cursorRectEntries() {
    ns::CursorRects::of(this)->entries(); // rebuilds stale rectangles first
    return entries_;
}

void GVAwesomeView::drawCursorRects(QPainter &painter) {
    painter.save();
    painter.setPen(QPen(Qt::green, 1));
    painter.setBrush(Qt::NoBrush);
    // Reads the list directly, so drawing triggers no rebuild and shows stale rectangles as they
    // are.
    for (const auto &entry : entries_)
        painter.drawRect(ns::convertRectToQt(this, entry->rect));
    painter.restore();
}
