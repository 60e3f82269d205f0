#pragma once

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasBorderRuler.h"
#include "canvas/GVEvent.h"

#include <QPointer>

#include <QPointF>
#include <Qt>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GVAction;
class GVGraphicBase;
class GVLayer;
class GVCanvasAccessory;
class GVCanvasToolOperations;
class GVSnapShape;

// The canvas's interaction state: what its tracking loops, mouse-down road, keys, cursor regions and
// accessories keep between events. Held by the canvas (made on first use); main thread.
struct GVCanvasInteraction {
    // Synthetic events waiting for the next tracking call, in order.
    std::deque<GVEventPtr> eventQueue;
    // The synthetic event being delivered by sendGVEvent.
    GVEventPtr currentGVEvent;
    // The snapping state of the current loop: made at the first snap, dropped at every mouse-down.
    std::shared_ptr<GVSnapShape> eventSnapShape;
    // The modifiers of the event the tracking loop handles now (Control turns snapping off).
    quint64 trackingModifierFlags = 0;
    // The on-canvas operation running now.
    std::shared_ptr<GVCanvasAccessory> accessory;
    // This canvas's own tool operations (tests); the process's otherwise.
    std::shared_ptr<GVCanvasToolOperations> toolOperations;
    // The action performAction runs now.
    std::weak_ptr<GVAction> performingAction;
    // Blocks to run once the current press is over.
    std::vector<std::function<void()>> mouseUpDispatches;
    // Cursor-region bookkeeping: updates held back during a press (or while suppressed) run after.
    bool suppressCursorRects = false;
    bool rerunUpdateCursors = false;
    int suppressCursorUpdates = 0;
    bool cursorRegionsStale = true;
    std::vector<GVCanvas::CursorRegion> cursorRegions;
    // Counts the rebuilds: a block that rebuilt the regions leaves the new ones untouched.
    quint64 cursorRegionsGeneration = 0;
    // The border rulers (children of the scroll view), made when first shown.
    QPointer<GVCanvasBorderRuler> horizontalRuler;
    QPointer<GVCanvasBorderRuler> verticalRuler;
    // Hover state.
    QPointF lastMouseMovedPoint;
    bool mouseIsInSelection = false;
    bool polySelectionCloses = false;
    // The polygonal selection being drawn: its vertices so far (none when no polygon is open), the
    // mode taken when it started and where the next vertex goes (the mouse, constrained by Shift or
    // on the first vertex).
    std::optional<cg::Path> polySelectionPath;
    bool inPolySelection = false;
    int polySelectionMode = 0;
    QPointF nextPolySelectionPoint;
    // The shape a selection tool draws while the target is a shape layer (canvas coordinates).
    std::optional<cg::Path> movingShapeSelectionPath;
    // Gestures count as in the key window (tests on the offscreen platform).
    bool treatAsKeyWindow = false;
    // The press a region's click block runs for.
    GVEventPtr regionEvent;
    // The shape graphic under the pointer that the hover highlight shows, its layer and its area.
    std::shared_ptr<GVGraphicBase> highlightGraphic;
    std::weak_ptr<GVLayer> highlightLayer;
    QRectF highlightRect;
};
