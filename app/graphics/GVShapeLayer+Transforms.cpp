// The shape layer's extent (frame, opaque and trimmable bounds), the flips of its graphics and of a
// linked mask, the whole-layer rotations, the canvas strip trim, the bounds-manipulation bracket and
// the snapping targets, all answered from the graphics.

#include "graphics/GVShapeLayer.h"

#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVPixelScan.h"
#include "graphics/GVBoxedShape.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVSnapShapeInterface.h"

#include <QTransform>
#include <cmath>

namespace {

// The slack within which flipLayer takes an edge or a length of the clipped bounds to equal the
// canvas's.
constexpr double spanTolerance = 1.1920928955078125e-7; // 2^-23

// The margin a shadow adds on every side: the larger offset component (by magnitude, so that shadows
// cast up or to the left grow the bounds as much as the others), cut to a whole number, plus half
// the blur rounded up, the sum cut to a whole number.
double shadowGrowth(const GVGraphic &graphic) {
    const QSizeF offset = graphic.shadowOffset();
    // With offset (3.7, -5.2) and blur radius 5, the larger component is 5.2, cut to 5; half the
    // blur rounds up to 3, so every side grows by 8.
    const double larger = std::max(std::abs(offset.width()), std::abs(offset.height()));
    return std::trunc(std::trunc(larger) + std::ceil(graphic.shadowBlurRadius() / 2));
}

} // namespace

// ---- Extent ------------------------------------------------------------------------------------------

QRectF GVShapeLayer::frame() const {
    const QRectF canvas = document() ? document()->canvasBounds() : QRectF();
    if (graphics_.empty()) return document() ? canvas : GVLayer::frame();
    // Built from bounds(), so rotation, strokes and shadows don't count here. The canvas is part
    // of the union, and appendToClearCacheRect relies on that to accept a change on the canvas
    // without measuring the graphics.
    return GVUnionRect(canvas, boundsForGraphics(graphics_));
}

long GVShapeLayer::ydelta() const {
    // The conversion cuts toward zero, so a frame starting at -12.7 answers -12.
    return long(frame().y());
}

QRectF GVShapeLayer::opaqueBoundsForGraphics(const std::vector<GVGraphicPtr> &graphics) const {
    if (graphics.empty() || !document()) return QRectF();
    const QRectF canvas = document()->canvasBounds();
    QRectF result;
    bool any = false;
    for (const auto &graphic : graphics) {
        if (!graphic) continue;
        QRectF rect = graphic->rotatedBounds();
        // The margins add up: a stroke 10 wide grows the rotated bounds by 5 on each side, and a
        // shadow growth of 8 then makes it 13.
        if (graphic->drawsStroke()) rect = GVExpandRect(rect, graphic->strokeWidth() / 2);
        if (graphic->hasShadow()) rect = GVExpandRect(rect, shadowGrowth(*graphic));
        // The test comes after the growth, so a graphic lying off the canvas still counts when its
        // stroke or shadow reaches in. One that meets the canvas counts whole, so the result can
        // extend past the canvas.
        if (!GVIntersectsRect(rect, canvas)) continue;
        // The first rect starts the union by itself; joining it to the empty result could draw in
        // the origin.
        result = any ? GVUnionRect(result, rect) : rect;
        any = true;
    }
    return any ? GVIntegralRect(result) : QRectF();
}

QRectF GVShapeLayer::opaqueFrame() {
    return opaqueBoundsForGraphics(graphics_);
}

QRectF GVShapeLayer::trimableFrameWithTolerance(int) {
    // Layer filters can change which pixels are opaque, so with a shown style chain the rendered
    // pixels are measured. Otherwise the geometry answers without rendering.
    if (!styleChain().empty() && showStyleChain()) {
        const auto context = newCGContextWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}});
        return context ? GVOpaqueBoundsForBitmapContext2(context) : QRectF();
    }
    return opaqueFrame();
}

// ---- Flips -------------------------------------------------------------------------------------------

bool GVShapeLayer::flipGraphicsInBounds(const std::vector<GVGraphicPtr> &graphics, const QRectF &rect,
                                        bool vertical) {
    // Both directions ask before changing a locked layer.
    if (checkIfLockedAndStopIfUnlockDeclined()) return false;
    // While change notices are held back (a layer being built) whoever holds them tells the change;
    // measuring every stroked outline twice for nothing took half of an import's conversion.
    const bool tells = !suppressChangeNotifications_;
    // Told before and after, as the bounds are read anew each time: a graphic that goes from the
    // left edge to the right needs its old place cleared as well as its new one drawn.
    if (tells) didChangeInRect(drawingBoundsForGraphics(graphics));
    mirrorGraphicsInBounds(graphics, rect, vertical);
    if (tells) didChangeInRect(drawingBoundsForGraphics(graphics));
    return true;
}

void GVShapeLayer::flipGraphicsVertical(const std::vector<GVGraphicPtr> &graphics, const QRectF &rect) {
    flipGraphicsInBounds(graphics, rect, true);
}

void GVShapeLayer::flipGraphicsHorizontal(const std::vector<GVGraphicPtr> &graphics, const QRectF &rect) {
    flipGraphicsInBounds(graphics, rect, false);
}

void GVShapeLayer::flipLayer(bool vertical) {
    // A selection limits the flip to its graphics; without one the whole layer flips. The copy
    // keeps the set fixed through the measuring and the flip.
    const std::vector<GVGraphicPtr> graphics = selectedGraphics_.empty() ? graphics_ : selectedGraphics_;
    const QRectF b = opaqueBoundsForGraphics(graphics);
    const QRectF k = document() ? document()->canvasBounds() : QRectF();
    const QRectF c = KLClipRectInRect(b, k);
    // Graphics that cover the canvas along the flipped axis flip within the canvas, so that what
    // hangs over the edge doesn't shift the axis. On a canvas 100 wide, graphics from -20 to 150
    // clip to 0 to 100, and the centre is 50 instead of 65. The other axis isn't compared.
    QRectF rect = b;
    if (vertical
            ? std::abs(c.y() - k.y()) <= spanTolerance && std::abs(c.height() - k.height()) <= spanTolerance
            : std::abs(c.x() - k.x()) <= spanTolerance && std::abs(c.width() - k.width()) <= spanTolerance)
        rect = c;
    // The mask follows only when the graphics did flip, in the same rect, so a declined unlock
    // leaves both alone.
    if (flipGraphicsInBounds(graphics, rect, vertical)) flipMaskIfLinkedInBounds(rect, vertical);
}

void GVShapeLayer::flipVertical() {
    flipLayer(true);
}

void GVShapeLayer::flipHorizontal() {
    flipLayer(false);
}

void GVShapeLayer::flipSelectedShapesVertical() {
    // Uses the plain bounds of the selection, without strokes, shadows or clipping, and leaves the
    // mask as it is.
    flipGraphicsVertical(selectedGraphics_, boundsForGraphics(selectedGraphics_));
}

void GVShapeLayer::flipSelectedShapesHorizontal() {
    flipGraphicsHorizontal(selectedGraphics_, boundsForGraphics(selectedGraphics_));
}

void GVShapeLayer::flipCanvasVertical() {
    const QRectF canvas = document() ? document()->canvasBounds() : QRectF();
    // A declined unlock ends the whole operation here, before the mask and the base layer take
    // part.
    if (!flipGraphicsInBounds(graphics_, canvas, true)) return;
    flipMaskIfLinkedInBounds(canvas, true);
    GVLayer::flipCanvasVertical();
}

void GVShapeLayer::flipCanvasHorizontal() {
    const QRectF canvas = document() ? document()->canvasBounds() : QRectF();
    if (!flipGraphicsInBounds(graphics_, canvas, false)) return;
    flipMaskIfLinkedInBounds(canvas, false);
    GVLayer::flipCanvasHorizontal();
}

void GVShapeLayer::flipMaskIfLinkedInBounds(const QRectF &rect, bool vertical) {
    if (!mask() || !maskIsLinked()) return;
    auto *bitmap = dynamic_cast<GVBitmapLayer *>(mask().get());
    if (!bitmap) return;
    const ci::CIImagePtr image = bitmap->CIImageFromUndoContextWithDrawDeltaApplied();
    if (!image) return;
    const QPointF centre = rect.center();
    // Qt applies the leftmost factor first: the centre goes to the origin, one axis is mirrored,
    // and the centre goes back. With the centre at x 50, a horizontal flip takes x 10 to 90.
    const QTransform transform = QTransform::fromTranslate(-centre.x(), -centre.y()) *
                                 QTransform::fromScale(vertical ? 1 : -1, vertical ? -1 : 1) *
                                 QTransform::fromTranslate(centre.x(), centre.y());
    bitmap->setCIImage(image->imageByApplyingTransform(transform));
}

// ---- Rotations and moves with the canvas -------------------------------------------------------------

void GVShapeLayer::rotate(double angle, QPointF point, const QVariantMap &options) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    for (const auto &graphic : graphics_) {
        // Each graphic gets a transaction of its own around its turn, while all turn about the one
        // shared point.
        graphic->beginChangeTransaction();
        graphic->rotateAroundPoint(point, angle);
        graphic->commitChangeTransaction();
    }
    rotateSmartLayerExportFrameBy(angle);
    if (mask()) mask()->rotate(angle, point, options);
}

void GVShapeLayer::rotateRight() {
    // A right turn is the negative angle; the base class's one-argument rotate does the work.
    GVLayer::rotate(-90);
}

void GVShapeLayer::rotateLeft() {
    GVLayer::rotate(90);
}

void GVShapeLayer::canvasRotate(int direction) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    GVLayer::rotate(direction * 90.0);
    const QSizeF size = document() ? document()->canvasBounds().size() : QSizeF();
    // Moves the centre of the canvas to the centre of one with its sides swapped: 100 by 60 gives
    // (-20, 20), from (50, 30) to (30, 50). The document must therefore still have its old size
    // here. The direction doesn't matter, as either quarter turn swaps the sides.
    const QPointF offset((size.height() - size.width()) / 2, (size.width() - size.height()) / 2);
    for (const auto &graphic : graphics_) {
        graphic->beginChangeTransaction();
        graphic->moveBy(offset, true);
        graphic->commitChangeTransaction();
    }
}

void GVShapeLayer::trimOutFrame(const QRectF &strip) {
    const double canvasHeight = document() ? document()->canvasBounds().size().height() : 0;
    // A strip as tall as the canvas, give or take 0.05, is a column and closes up leftward; a
    // lower one is a row and closes up upward.
    const bool column = strip.height() > canvasHeight - 0.05;
    for (const auto &graphic : graphics_) {
        const QRectF bounds = graphic->bounds();
        QPointF offset;
        // Only graphics wholly past the strip move. For a column at x 20, 10 wide, a graphic at 40
        // goes to 30, while one starting at 30 or before stays.
        if (column && bounds.x() > strip.x() + strip.width())
            offset = QPointF(-strip.width(), 0);
        else if (!column && bounds.y() > strip.y() + strip.height())
            offset = QPointF(0, -strip.height());
        else
            continue;
        graphic->beginChangeTransaction();
        graphic->moveBy(offset, true);
        graphic->commitChangeTransaction();
    }
}

void GVShapeLayer::startBoundsManipulation() {
    // The flag lets repeated starts open just one transaction per graphic. Start and stop each
    // walk the list as it then stands, so it must hold the same graphics at both.
    if (!inBoundsManipulation_) {
        inBoundsManipulation_ = true;
        for (const auto &graphic : graphics_)
            graphic->beginChangeTransaction();
        totalMoveByDelta_ = QPointF();
    }
    GVLayer::startBoundsManipulation();
}

void GVShapeLayer::stopBoundsManipulation() {
    if (inBoundsManipulation_) {
        inBoundsManipulation_ = false;
        for (const auto &graphic : graphics_)
            graphic->commitChangeTransaction();
    }
    GVLayer::stopBoundsManipulation();
}

void GVShapeLayer::addRectsToSnapShape(GVSnapShapeInterface &shape) {
    auto *doc = dynamic_cast<GVDocument *>(document().get());
    if (!doc || !shape.snapToShapes()) return;
    const auto selected = doc->selectedLayers();
    // Only a selected layer offers its graphics as snapping targets.
    if (std::none_of(selected.begin(), selected.end(),
                     [this](const auto &layer) { return layer.get() == this; }))
        return;
    for (const auto &graphic : graphics_) {
        if (graphic->inChangeTransaction()) {
            // Where the graphic was before the change began.
            graphic->setInChangeTransaction(false);
            shape.addSnapRect(graphic->bounds());
            // The flag was lowered just for the bounds query; the transaction itself stays open,
            // so the flag must be raised again.
            graphic->setInChangeTransaction(true);
        } else {
            shape.addSnapRect(graphic->bounds());
        }
    }
}
