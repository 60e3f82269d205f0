// The hover highlight of shape graphics: with the Move or Anchor-select tool the graphic that a click
// would take is outlined while the pointer is over it. The canvas remembers the graphic and its layer,
// marks the area it covers (grown by 20 for the outline) on the overlay and asks the layer to draw
// the outline there.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCanvasSurfaceDrawing.h"
#include "document/GVDocument.h"
#include "layers/GVGroupLayer.h"
#include "ns/UserDefaults.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace {

// Shared by the early exit in pickOutShapeLayerGraphicToHighlight and the lookup in
// setupShapeHighlightForMouseMoved, so that both agree on the tools.
bool highlightTool(int tool) {
    return tool == 16 || tool == 34;
}

} // namespace

std::shared_ptr<GVGraphicBase> GVCanvas::highlightGraphic() const {
    return interaction().highlightGraphic;
}

// The layer is held weakly, so the highlight does not keep a deleted layer alive. The result is
// null once the layer is gone, even if the graphic is still held.
std::shared_ptr<GVLayer> GVCanvas::highlightGraphicLayer() const {
    return interaction().highlightLayer.lock();
}

// The context is not used: GVDrawHandle gets the canvas itself, with const cast away, and the
// point split into its coordinates.
void GVCanvas::drawHandleOfType(cg::Context &, QPointF point, bool highlight, int type, double angle,
                                double alpha, double t) const {
    GVDrawHandle(const_cast<GVCanvas *>(this), highlight, type, point.x(), point.y(), angle, alpha, t);
}

// The remembered area must be marked for redrawing before it is reset, or the old outline would
// stay on the overlay. With nothing highlighted this returns at once, so it can be called freely.
void GVCanvas::clearHighlightGraphic() {
    GVCanvasInteraction &state = interaction();
    if (!state.highlightGraphic) return;
    if (!state.highlightRect.isEmpty()) setSurfaceNeedsDisplayInCanvasRect(state.highlightRect);
    state.highlightGraphic.reset();
    state.highlightLayer.reset();
    state.highlightRect = QRectF();
}

// The old highlight is cleared first, so passing a null graphic or layer simply removes it. Bounds
// of 100 by 50 at (10, 10) are remembered as 140 by 90 at (-10, -10).
void GVCanvas::setHighlightGraphic(const std::shared_ptr<GVGraphicBase> &graphic,
                                   const std::shared_ptr<GVLayer> &layer) {
    clearHighlightGraphic();
    if (!graphic || !layer) return;
    GVCanvasInteraction &state = interaction();
    state.highlightGraphic = graphic;
    state.highlightLayer = layer;
    state.highlightRect = layer->rotatedBoundsOfGraphic(*graphic).adjusted(-20, -20, 20, 20);
    setSurfaceNeedsDisplayInCanvasRect(state.highlightRect);
}

// Decides which layer may offer a graphic and leaves the hit test to
// setupShapeHighlightForMouseMoved. The event may be null; the pointer's location is then found
// without it.
void GVCanvas::pickOutShapeLayerGraphicToHighlight(const GVEventPtr &event) {
    if (!highlightTool(selectedToolTag())) {
        clearHighlightGraphic();
        return;
    }
    auto document = this->document();
    if (!document) return;
    if (document->selectedLayers().size() >= 2 || cursorIsActiveForAGuide(event)) {
        clearHighlightGraphic();
        return;
    }
    bool hasShapeLayers = false;
    for (const auto &layer : document->baseGroup()->allLayers())
        if (layer->isShape()) {
            hasShapeLayers = true;
            break;
        }
    if (!hasShapeLayers) return;
    auto currentShape = document->currentShapeLayer();
    // The layer under the pointer is tried first. If it is not a shape layer, or there is no
    // event, the current shape layer stands in for it.
    auto candidate = event ? layerToClickThroughUnderPointFromEvent(event) : nullptr;
    if (!candidate || !candidate->isShape()) candidate = currentShape;
    // With this preference on, the current shape layer wins even when another shape layer lies
    // under the pointer.
    if (currentShape &&
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("checkSelectedShapeLayerFirst")))
        candidate = currentShape;
    // Processors keep what is highlighted as it is.
    if (candidate && candidate->isShape() && candidate->hasProcessors()) return;
    // The null test of candidate comes before the visibility test, which dereferences it. A
    // selected group, a selected mask or a hidden parent group all end the highlight.
    auto current = document->currentLayerOrMask();
    if ((current && current->isGroup()) || (candidate && candidate->maskIsSelected()) || !candidate ||
        !candidate->isVisibleIncludingParentGroups()) {
        clearHighlightGraphic();
        return;
    }
    // Without auto-select only the current layer's graphics are offered, so the candidate must be
    // that layer.
    if (shouldAutoSelectLayer() || candidate == document->currentLayer()) {
        const QPointF point = event ? canvasLocationFromGVEvent(*event) : canvasLocationWithoutEvent();
        setupShapeHighlightForMouseMoved(event, candidate, point);
    } else {
        clearHighlightGraphic();
    }
}

void GVCanvas::setupShapeHighlightForMouseMoved(const GVEventPtr &event,
                                                const std::shared_ptr<GVLayer> &layer, QPointF point) {
    GVCanvasInteraction &state = interaction();
    // The old graphic is moved out and the state emptied first, so each path below that finds
    // nothing leaves no highlight behind. The old values are still needed to wipe their outline.
    auto old = std::move(state.highlightGraphic);
    auto oldLayer = state.highlightLayer.lock();
    state.highlightGraphic.reset();
    state.highlightLayer.reset();
    QRectF rect;
    auto document = this->document();
    auto current = document ? document->currentLayer() : nullptr;
    const quint64 flags = event ? modifierFlagsNow(*event)
                                : ns::Event::modifierFlagsForQt(QGuiApplication::queryKeyboardModifiers());
    // The mask drops device-dependent bits, and the comparison is exact, so Shift together with
    // Option does not count.
    const bool onlyShift = (flags & ns::Event::DeviceIndependentFlagsMask) == ns::Event::ShiftKeyMask;
    const bool currentHasSelection = current && current->isShape() && current->hasSelectedGraphic();
    // While the current shape layer has a selected graphic, others are highlighted only with Shift
    // held alone.
    if (highlightTool(selectedToolTag()) && layer && (!currentHasSelection || onlyShift)) {
        if (auto graphic = layer->graphicUnderPoint(point)) {
            state.highlightGraphic = graphic;
            state.highlightLayer = layer;
            rect = layer->rotatedBoundsOfGraphic(*graphic);
        }
    }
    if (old) {
        // If the old layer is gone, its rotation can no longer be asked for, and the graphic's
        // unrotated bounds have to do.
        const QRectF oldRect = oldLayer ? oldLayer->rotatedBoundsOfGraphic(*old) : old->unrotatedBounds();
        // One area covers both outlines. An old one of 100 by 100 at (0, 0) and a new one of 50 by
        // 50 at (200, 0) unite to 250 by 100, which grows to 290 by 140 below.
        rect = rect.width() > 0 ? rect.united(oldRect) : oldRect;
    }
    // Moving within the same graphic changes nothing on the overlay, so no redraw is requested.
    if (old != state.highlightGraphic) {
        rect.adjust(-20, -20, 20, 20);
        setSurfaceNeedsDisplayInCanvasRect(rect);
    }
    state.highlightRect = state.highlightGraphic ? rect : QRectF();
    if (old && !state.highlightGraphic) {
        // The vanished outline is wiped once more on the next turn (the canvas may be gone by then).
        QPointer<GVCanvas> self(this);
        QTimer::singleShot(0, this, [self, rect] {
            if (self) self->setSurfaceNeedsDisplayInCanvasRect(rect);
        });
    }
}

// Returns true only if an outline was drawn. The weak pointer catches a destroyed layer; the
// parent test catches one that is still held elsewhere, for example by something that owns it
// outside the document.
bool GVCanvas::drawHighlightGraphic(GVCanvasSurface &surface) {
    GVCanvasInteraction &state = interaction();
    auto layer = state.highlightLayer.lock();
    // A layer that left the document (merged, rasterized, deleted) no longer shows its outline.
    if (!state.highlightGraphic || !layer || !layer->parentGroup()) return false;
    layer->highlightGraphicOnSurface(*state.highlightGraphic, surface);
    return true;
}
