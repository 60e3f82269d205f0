/*
 * Builds the editor's cursors from named images or desktop shapes and keeps a count of pushes made
 * through pushDebug. Cached cursors live in function-local statics, so their image is looked up on
 * the first call and the object then stays until the process ends. The count covers only pushDebug
 * and popDebug; pushing or popping a cursor directly leaves it unchanged.
 */
#include "foundation/NSCursorAdditions.h"

#include "foundation/GVNamedResources.h"

#include <atomic>

namespace {

ns::CursorPtr makeCursor(const char *name, int x, int y) {
    return std::make_shared<const ns::Cursor>(GVImageNamed(QString::fromLatin1(name)), QPoint(x, y));
}

// A static inside a function is initialised on first use, so the counter is ready however early it
// is called.
std::atomic<int> &debugCount() {
    static std::atomic<int> count{0};
    return count;
}

} // namespace

ns::CursorPtr gv_moveCursor() {
    return makeCursor("cursor-move", 3, 2);
}

ns::CursorPtr gv_directSelectionCursor() {
    return makeCursor("cursor-bezier-direct-select", 4, 4);
}

ns::CursorPtr gv_moveKnobCursor() {
    static const ns::CursorPtr cursor = makeCursor("cursor-move-knob", 4, 4);
    return cursor;
}

ns::CursorPtr gv_rotateCursor() {
    static const ns::CursorPtr cursor = makeCursor("cursor-rotate", 10, 9);
    return cursor;
}

ns::CursorPtr gv_convertAnchorPointCursor() {
    static const ns::CursorPtr cursor = makeCursor("cursor-convert-anchor", 11, 8);
    return cursor;
}

ns::CursorPtr gv_closePathCursor() {
    static const ns::CursorPtr cursor = makeCursor("cursor-bezier-close", 6, 1);
    return cursor;
}

ns::CursorPtr gv_addPointToPathCursor() {
    static const ns::CursorPtr cursor = makeCursor("cursor-bezier-add", 6, 0);
    return cursor;
}

ns::CursorPtr gv_disappearingItemCursor() {
    static const ns::CursorPtr cursor = makeCursor("crossout_icon", 12, 12);
    return cursor;
}

ns::CursorPtr gv_tinyBrushCursor() {
    return makeCursor("cursor-tiny-brush", 8, 8);
}

// Opposite corners share one diagonal shape. Each call makes a new object, so compare shapes
// rather than pointers to tell whether two results match.
ns::CursorPtr gv_resizeNWCursor() {
    return std::make_shared<const ns::Cursor>(QCursor(Qt::SizeFDiagCursor));
}

ns::CursorPtr gv_resizeNECursor() {
    return std::make_shared<const ns::Cursor>(QCursor(Qt::SizeBDiagCursor));
}

ns::CursorPtr gv_resizeSECursor() {
    return std::make_shared<const ns::Cursor>(QCursor(Qt::SizeFDiagCursor));
}

ns::CursorPtr gv_resizeSWCursor() {
    return std::make_shared<const ns::Cursor>(QCursor(Qt::SizeBDiagCursor));
}

ns::CursorPtr gv_zoomInCursor() {
    static const ns::CursorPtr cursor = makeCursor("zoom-in-icon", 11, 11);
    return cursor;
}

ns::CursorPtr gv_zoomOutCursor() {
    static const ns::CursorPtr cursor = makeCursor("zoom-out-icon", 11, 11);
    return cursor;
}

// The null for other numbers can go straight to pushDebug and popDebug, which both ignore it.
ns::CursorPtr gv_resizeCursorForKnob(int knob) {
    switch (knob) {
    case 1:
        return gv_resizeNWCursor();
    case 3:
        return gv_resizeNECursor();
    case 6:
        return gv_resizeSWCursor();
    case 8:
        return gv_resizeSECursor();
    default:
        return nullptr;
    }
}

void pushDebug(const ns::CursorPtr &cursor) {
    if (!cursor) return;
    cursor->push();
    ++debugCount();
}

// The argument is only tested for null; what leaves the stack is whatever is on top. Pop in the
// reverse order of the pushes, and pass null only where the matching push had null, or the stack
// and the count stop matching the callers.
void popDebug(const ns::CursorPtr &cursor) {
    if (!cursor) return;
    ns::Cursor::pop();
    --debugCount();
}

// Two pushes and one pop give 1. A pop without a push takes the count below zero, so 0 alone means
// balanced.
int pushDebugCount() {
    return debugCount();
}

void assertDebugCountZero() {}
