#pragma once

#include "ns/Cursor.h"

// The editor's own cursors, each from a named image of the program's resources with its hot spot
// (points from the image's top-left corner). Cached cursors are made once per process and answer
// the same object on every call; the others are made anew on each call. Main thread.
ns::CursorPtr gv_moveCursor();               // "cursor-move" (3, 2)
ns::CursorPtr gv_directSelectionCursor();    // "cursor-bezier-direct-select" (4, 4)
ns::CursorPtr gv_moveKnobCursor();           // "cursor-move-knob" (4, 4), cached
ns::CursorPtr gv_rotateCursor();             // "cursor-rotate" (10, 9), cached
ns::CursorPtr gv_convertAnchorPointCursor(); // "cursor-convert-anchor" (11, 8), cached
ns::CursorPtr gv_closePathCursor();          // "cursor-bezier-close" (6, 1), cached
ns::CursorPtr gv_addPointToPathCursor();     // "cursor-bezier-add" (6, 0), cached
ns::CursorPtr gv_tinyBrushCursor();          // "cursor-tiny-brush" (8, 8)
// Shown while a dragged item would go on release (a curve anchor pulled off): "crossout_icon"
// (12, 12), cached.
ns::CursorPtr gv_disappearingItemCursor();
// The corner resize cursors are the desktop's diagonal resize shapes: north-west and south-east
// Qt::SizeFDiagCursor, north-east and south-west Qt::SizeBDiagCursor.
ns::CursorPtr gv_resizeNWCursor();
ns::CursorPtr gv_resizeNECursor();
ns::CursorPtr gv_resizeSECursor();
ns::CursorPtr gv_resizeSWCursor();
// "zoom-in-icon" / "zoom-out-icon" (11, 11), made once.
ns::CursorPtr gv_zoomInCursor();
ns::CursorPtr gv_zoomOutCursor();

// The corner handles of the eight-handle numbering: 1 north-west, 3 north-east, 6 south-west,
// 8 south-east; null for every other number.
ns::CursorPtr gv_resizeCursorForKnob(int knob);

// Push or pop the cursor on the cursor stack and count the pushes still outstanding.
void pushDebug(const ns::CursorPtr &cursor);
void popDebug(const ns::CursorPtr &cursor);
int pushDebugCount();
// A hook for diagnostics; does nothing.
void assertDebugCountZero();
