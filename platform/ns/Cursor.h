#pragma once

#include <QCursor>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace ns {

// A mouse cursor: an image with a hot spot (points from the image's top-left corner), or one of the
// desktop's shapes. Shared by pointer, so that a cached cursor is the same object on every request.
// Main thread.
class Cursor {
public:
    explicit Cursor(const QCursor &cursor) : cursor_(cursor) {}
    Cursor(const QPixmap &image, QPoint hotSpot) : cursor_(image, hotSpot.x(), hotSpot.y()) {}

    const QCursor &qcursor() const { return cursor_; }
    QPoint hotSpot() const { return cursor_.hotSpot(); }
    QPixmap image() const { return cursor_.pixmap(); }

    // The cursor stack: push shows this cursor over every window until the matching pop; pop removes
    // the top of the stack (whichever cursor it is). Popping an empty stack does nothing.
    void push() const;
    static void pop();
    static int stackDepth();
    // Hides the pointer until the matching unhide (calls nest); unhiding a shown pointer does nothing.
    static void hide();
    static void unhide();
    static bool isHidden();

private:
    QCursor cursor_;
};

using CursorPtr = std::shared_ptr<const Cursor>;

// The cursor rectangles of a widget: rectangles in the widget's own coordinates (ns::View.h), each
// with a cursor. While the pointer moves over the widget, the cursor of the first rectangle that
// holds it shows (the widget's own cursor elsewhere). The rectangles are rebuilt by the owner's
// rebuild function at the first pointer movement after invalidateCursorRects() (and when first
// attached). Main thread; owned by the widget.
class CursorRects : public QObject {
public:
    // The widget's rectangles, made on first use (turns on the widget's mouse tracking).
    static CursorRects *of(QWidget *widget);

    struct Entry {
        QRectF rect;
        CursorPtr cursor;
    };

    void addCursorRect(const QRectF &rect, CursorPtr cursor);
    void discardCursorRects();
    // Marks the rectangles stale; they are rebuilt before they are next used.
    void invalidateCursorRects();
    // Called with the rectangles discarded to add them anew.
    void setRebuildFunction(std::function<void()> rebuild);

    const std::vector<Entry> &entries();
    // The cursor of the first rectangle holding the point (own coordinates), or null.
    CursorPtr cursorAt(QPointF point);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CursorRects(QWidget *widget);
    void rebuildIfNeeded();
    void applyAt(QPointF qtPoint);

    QWidget *widget_;
    std::vector<Entry> entries_;
    std::function<void()> rebuild_;
    bool stale_ = true;
    bool rebuilding_ = false;
};

} // namespace ns
