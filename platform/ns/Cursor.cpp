/*
 * Manages the pointer's look in two ways. Cursor puts application-wide overrides on Qt's override
 * stack and counts its own entries; CursorRects watches one widget's events and sets that widget's
 * cursor from a list of rectangles. Pushing and hiding share Qt's single stack, where a restore
 * removes the top entry, so they have to be undone in reverse order.
 */
#include "ns/Cursor.h"

#include "ns/View.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

namespace ns {

namespace {
// Counts the pushes made here, so that an extra pop() does not remove an override set elsewhere.
int &depth() {
    static int value = 0;
    return value;
}
} // namespace

void Cursor::push() const {
    QGuiApplication::setOverrideCursor(cursor_);
    ++depth();
}

void Cursor::pop() {
    if (depth() == 0) return;
    QGuiApplication::restoreOverrideCursor();
    --depth();
}

int Cursor::stackDepth() {
    return depth();
}

namespace {
int &hideCount() {
    static int count = 0;
    return count;
}
} // namespace

void Cursor::hide() {
    // Nested calls only count: after two hides, the first unhide leaves 1 and the second restores
    // the pointer.
    if (hideCount()++ == 0) QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
}

void Cursor::unhide() {
    if (hideCount() == 0) return;
    if (--hideCount() == 0) QGuiApplication::restoreOverrideCursor();
}

bool Cursor::isHidden() {
    return hideCount() > 0;
}

CursorRects::CursorRects(QWidget *widget) : QObject(widget), widget_(widget) {
    // of() finds the object by this name, so both strings must match.
    setObjectName(QStringLiteral("ns_cursorRects"));
    // Without tracking, moves arrive only while a button is held down.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

CursorRects *CursorRects::of(QWidget *widget) {
    if (!widget) return nullptr;
    if (auto *existing =
            widget->findChild<CursorRects *>(QStringLiteral("ns_cursorRects"), Qt::FindDirectChildrenOnly))
        return existing;
    return new CursorRects(widget);
}

void CursorRects::addCursorRect(const QRectF &rect, CursorPtr cursor) {
    if (!cursor || rect.isEmpty()) return;
    entries_.push_back({rect, std::move(cursor)});
}

void CursorRects::discardCursorRects() {
    entries_.clear();
}

void CursorRects::invalidateCursorRects() {
    stale_ = true;
}

void CursorRects::setRebuildFunction(std::function<void()> rebuild) {
    rebuild_ = std::move(rebuild);
    stale_ = true;
}

void CursorRects::rebuildIfNeeded() {
    if (!stale_ || rebuilding_) return;
    // Cleared before the rebuild, so that an invalidation made during it holds for the next use.
    // The rebuilding_ flag stops a rebuild function that calls entries() from recursing.
    stale_ = false;
    if (!rebuild_) return;
    rebuilding_ = true;
    rebuild_();
    rebuilding_ = false;
}

const std::vector<CursorRects::Entry> &CursorRects::entries() {
    rebuildIfNeeded();
    return entries_;
}

CursorPtr CursorRects::cursorAt(QPointF point) {
    for (const Entry &entry : entries())
        if (pointInRect(point, entry.rect)) return entry.cursor;
    return nullptr;
}

void CursorRects::applyAt(QPointF qtPoint) {
    if (const CursorPtr cursor = cursorAt(convertPointFromQt(widget_, qtPoint)))
        widget_->setCursor(cursor->qcursor());
    else
        widget_->unsetCursor();
}

bool CursorRects::eventFilter(QObject *watched, QEvent *event) {
    if (watched == widget_) {
        switch (event->type()) {
        case QEvent::MouseMove:
            applyAt(static_cast<QMouseEvent *>(event)->position());
            break;
        case QEvent::Enter:
            applyAt(static_cast<QEnterEvent *>(event)->position());
            break;
        case QEvent::Resize:
            // Only marks the rectangles; a series of resizes costs one rebuild at the next move or
            // enter.
            invalidateCursorRects();
            break;
        default:
            break;
        }
    }
    // The filter only observes, so the widget still gets its events.
    return false;
}

} // namespace ns
