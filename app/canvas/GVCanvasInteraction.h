#pragma once

#include "canvas/GVEvent.h"

#include <QPointF>
#include <Qt>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GVCanvasAccessory;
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
};
