#pragma once

#include "ns/Cursor.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QMouseEvent;

// One cursor region of a view: a rectangle in the view's coordinates (y up unless flipped), its
// cursor and an optional click block.
struct GVCanvasCursorRectBlock {
    QRectF rect;
    ns::CursorPtr cursor;
    std::function<void(QWidget *view, QMouseEvent *event)> block;
};

// A view whose cursor rectangles can also answer clicks: a subclass that tells where its handles
// are (by their cursors) dispatches a mouse-down to the handle under the pointer by calling
// executeCursorRectForEvent first thing in its mousePressEvent. Subclasses add their rectangles in
// resetCursorRects after calling the base. Main thread.
class GVAwesomeView : public QWidget {
public:
    explicit GVAwesomeView(QWidget *parent = nullptr);

    // Registers the rectangle with the platform and records an entry; answers the entry.
    std::shared_ptr<GVCanvasCursorRectBlock>
    addCursorRect(const QRectF &rect, ns::CursorPtr cursor,
                  std::function<void(QWidget *, QMouseEvent *)> block);
    // The same without a block: the entry shows a cursor but never answers a click.
    std::shared_ptr<GVCanvasCursorRectBlock> addCursorRect(const QRectF &rect, ns::CursorPtr cursor);

    // Runs the block of the first entry (in the order added) that has one and holds the event's
    // point (low edges inside, high edges outside); true when one ran.
    bool executeCursorRectForEvent(QMouseEvent *event);

    // Empties the entries (kept alive until the current event ends) and the platform's rectangles.
    void discardCursorRects();
    // Called when the rectangles are rebuilt: discards them; subclasses add theirs after the base.
    virtual void resetCursorRects();
    // Marks the rectangles stale; resetCursorRects runs before they are next used.
    void invalidateCursorRects();

    const std::vector<std::shared_ptr<GVCanvasCursorRectBlock>> &cursorRectEntries();

    // Debugging aid: frames every entry's rectangle in green.
    void drawCursorRects(QPainter &painter);

private:
    std::vector<std::shared_ptr<GVCanvasCursorRectBlock>> entries_;
};
