// Colours on the shape layer: the colour panel's fill and stroke colours for the selection, colours
// dropped on a graphic, and the gradient tool's drag, which lays the palette's gradient across the
// selected graphics (or the one under the pointer).

#include "filters/GVGradientConfig.h"
#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapePaletteInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"
#include "ns/NotificationCenter.h"

namespace {

// Without a document the name is dropped and the caller's change stands.
void nameStep(GVShapeLayer &layer, const char *name) {
    if (auto document = layer.document()) document->setUndoActionName(KLLocalizedString(name));
}

} // namespace

// With nothing selected no graphic changes and no step is named, but the palette still takes the
// colour, so there is no early return as in setStrokeColor.
void GVShapeLayer::setColor(const cg::Color &color) {
    const std::vector<GVGraphicPtr> targets = selectedGraphics();
    for (const GVGraphicPtr &graphic : targets) {
        graphic->setFillColor(color);
        // Without this a graphic whose fill is switched off would take the colour and not show it.
        graphic->setDrawsFill(true);
    }
    if (!targets.empty()) {
        nameStep(*this, "Set Fill Color");
        didChangeInRect(boundsForGraphics(targets));
    }
    if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document().get()))
        palette->setActiveColor(color);
}

// Sets the colour alone: whether the stroke is drawn stays as it was, and the palette is not told.
void GVShapeLayer::setStrokeColor(const cg::Color &color) {
    const std::vector<GVGraphicPtr> targets = selectedGraphics();
    if (targets.empty()) return;
    for (const GVGraphicPtr &graphic : targets)
        graphic->setStrokeColor(color);
    nameStep(*this, "Set Stroke Color");
    didChangeInRect(boundsForGraphics(targets));
}

// Colours the graphic under the point, selected or not. False means that nothing changed, because
// the colour was invalid or no graphic was there.
bool GVShapeLayer::dropColorAtPoint(const QColor &color, QPointF point, bool stroke) {
    if (!color.isValid()) return false;
    // The search uses whole coordinates, rounded down: (12.7, -0.3) looks at (12, -1).
    const GVGraphicPtr graphic =
        graphicUnderPoint(QPointF(std::floor(point.x()), std::floor(point.y())), false);
    if (!graphic) return false;
    const cg::Color opaque = cg::Color::fromQColor(color).withAlpha(1);
    if (stroke)
        graphic->setStrokeColor(opaque);
    else
        graphic->setFillColor(opaque);
    nameStep(*this, stroke ? "Set Stroke Color" : "Set Fill Color");
    return true;
}

// Runs its own event loop and returns once the drag is over. The targets are copied at the start,
// so targets[i] and configs[i] stay a pair throughout.
void GVShapeLayer::beginGradientEditWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const QPointF start = canvas.canvasPointForEvent(event);
    std::vector<GVGraphicPtr> targets = selectedGraphics_;
    if (targets.empty())
        if (GVGraphicPtr under = graphicUnderPoint(start, false)) targets.push_back(under);
    if (targets.empty()) {
        canvas.showNotificationWithString(
            KLLocalizedString("To use the gradient tool on a shape layer, please select a shape."), 2);
        return;
    }
    // The canvas's gradient comes first, then the shape palette's, then a default one, so palette
    // is set from here on.
    std::shared_ptr<GVGradientConfig> palette = canvas.gradientConfig();
    if (!palette)
        if (GVShapePaletteInterface *shapes = GVShapePaletteInterface::forDocument(document().get()))
            palette = shapes->gradientPaletteConfiguration();
    if (!palette) palette = std::make_shared<GVGradientConfig>();
    std::vector<std::shared_ptr<GVGradientConfig>> configs;
    for (const GVGraphicPtr &graphic : targets) {
        // Each graphic needs its own copy, since the same canvas point is a different relative
        // point in each. Both ends begin at the pointer and the drag moves the end.
        auto config = palette->copy();
        config->setRelativeStartPoint(start, graphic.get());
        config->setRelativeEndPoint(start, graphic.get());
        graphic->setGradientConfig(config);
        if (graphic->isTextArea())
            graphic->setTextDrawsFill(true);
        else
            graphic->setDrawsFill(true);
        configs.push_back(config);
    }
    auto refresh = [&] {
        for (const GVGraphicPtr &graphic : targets) {
            setCanvasNeedsDisplayInRect(graphic->drawingBounds());
            canvas.setSurfaceNeedsDisplayInCanvasRect(graphic->drawingBounds().adjusted(-9, -9, 9, 9));
        }
    };
    const quint64 mask =
        ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(mask, &point, 0);
        // A missing event ends the drag just as the release does, with the last dragged point
        // kept.
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        // Snapping comes before the distance, so that the radius and the end point agree. From
        // (10, 10) to (40, 50) the radius is 50.
        if (next->modifierFlags() & ns::Event::ShiftKeyMask) point = GVSnapLine(start, point);
        const double radius = GVDistance2D(start, point);
        for (size_t i = 0; i < targets.size(); ++i) {
            configs[i]->setRadius(radius);
            configs[i]->setRelativeEndPoint(point, targets[i].get());
            targets[i]->didChange();
        }
        refresh();
    }
    // A click without a drag has not been through refresh in the loop, yet the graphics already
    // carry the new gradient.
    refresh();
    nameStep(*this, "Gradient");
    ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerChangeNotification,
                                                                 static_cast<const GVLayer *>(this));
}
