// Floating pixels and layer moves: a nudge of the canvas selection lifts the selected pixels into a
// floating image that travels with the selection (a copy stays behind with Option held); the pixels
// are composited back, as one pixel undo step, when the selection is cleared. Every change of the
// floating image and frame is undoable. Arrow keys move the whole layer by 1 pixel, 10 with Shift.

#include "foundation/GVGeometry.h"
#include "foundation/KLEventAdditions.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"
#include "layers/GVLayerCanvasServices.h"

namespace {

// setFloatImage puts this identifier on each snapshot it stores, including one that an undo brings
// back.
const QString noWriteFloat = QStringLiteral("nowritefloat");

} // namespace

// ---- Shared canvas questions ----

GVLayerCanvasServices *GVBitmapLayer::canvasServices() const {
    // The result is null when there is no canvas or when the canvas does not implement the
    // services, so callers test it before use.
    return dynamic_cast<GVLayerCanvasServices *>(canvas().get());
}

bool GVBitmapLayer::hasCanvasSelection() const {
    return services().canvasSelectionMaskImage() != nullptr;
}

void GVBitmapLayer::setActionName(const QString &name) {
    if (document()) document()->setUndoActionName(name);
}

bool GVBitmapLayer::optionKeyDownForCanvas() const {
    // The keyboard state is asked first and the canvas's current event second; either one is
    // enough.
    if (KLEventAdditions::optionKeyDown()) return true;
    const GVLayerCanvasServices *canvas = canvasServices();
    return canvas && canvas->currentEventModifierFlags().testFlag(Qt::AltModifier);
}

bool GVBitmapLayer::shiftKeyDownForCanvas() const {
    if (KLEventAdditions::shiftKeyDown()) return true;
    const GVLayerCanvasServices *canvas = canvasServices();
    return canvas && canvas->currentEventModifierFlags().testFlag(Qt::ShiftModifier);
}

// ---- The floating image ----

void GVBitmapLayer::setFloatImage(const GVBitmapSnapshotPtr &image) {
    GVBitmapSnapshotPtr old = floatImage_;
    // The inverse is registered before the value changes. Undo runs this same method, which
    // registers the redo in turn. No redraw is requested here; that comes from setFloatImageFrame.
    registerUndo([old](GVLayer &layer) { static_cast<GVBitmapLayer &>(layer).setFloatImage(old); });
    floatImage_ = image;
    if (floatImage_) floatImage_->setUndoIdentifier(noWriteFloat);
}

void GVBitmapLayer::setFloatImageFrame(const QRectF &canvasFrame) {
    // An unchanged frame leaves neither an undo step nor a redraw.
    if (canvasFrame == floatImageFrame_) return;
    const QRectF old = floatImageFrame_;
    registerUndo([old](GVLayer &layer) { static_cast<GVBitmapLayer &>(layer).setFloatImageFrame(old); });
    const QRectF before = floatImageFrame_;
    floatImageFrame_ = canvasFrame;
    // The redraw covers both places, otherwise the pixels would stay visible where they were.
    setCanvasNeedsDisplayInRect(GVUnionRect(before, canvasFrame));
}

// Composites the floating pixels into the layer at their present frame. With destroy false they go
// on floating, so a copy is stamped; with nothing floating the call does nothing.
void GVBitmapLayer::placeFloatImageAndDestroyCache(bool destroy) {
    if (!floatImage_) return;
    if (!frame().contains(floatImageFrame_)) commitDelta();
    // Computed after commitDelta, so that a change it makes to the layer's position is taken in.
    const QRectF place = translateCanvasRectToLayerRect(floatImageFrame_);
    ci::CIImagePtr image = floatImage_->CIImage();
    if (image) {
        // The image's own origin is subtracted: an extent starting at (5, 5) and a place at (30,
        // 40) give a shift of (25, 35).
        image = image->imageByTranslating(place.x() - image->extent().x(), place.y() - image->extent().y());
        if (hasCanvasSelection() && shouldApplyStyleChainToSelection() &&
            styleChainSelectionBlendMode() != 2 && !styleChain().empty()) {
            image = CIImageWithLayerStylesAppliedFromCIImage(image, nullptr, 1);
            // The filters are now part of the pixels, so the chain is emptied or it would act on
            // them a second time.
            setStyleChain({});
        }
        // Only the part inside the layer's bounds is written. Pixels wholly outside change
        // nothing, yet are still dropped below when destroy is true.
        const QRectF covered = place.intersected(bounds());
        if (image && !covered.isEmpty()) {
            drawableAccumulator()->compositeOverImage(image, covered);
            commitFrameOfDrawableAccumulator(covered);
        }
    }
    if (destroy) {
        setFloatImageFrame(QRectF());
        setFloatImage(nullptr);
    }
}

// ---- Canvas selection callbacks ----

void GVBitmapLayer::canvasSelectionWillBeginMovingWithMouse() {
    if (floatImage_ && optionKeyDownForCanvas()) placeFloatImageAndDestroyCache(false);
}

void GVBitmapLayer::canvasSelectionWillNudgeByOffset(QPointF offset) {
    canvasSelectionWillNudgeByOffset(offset, false);
}

void GVBitmapLayer::canvasSelectionWillNudgeByOffset(QPointF offset, bool shouldCommitCurrentSelection) {
    if (!floatImage_) {
        // The pixels are taken before deleteAction removes them. Without pixels the method returns
        // and nothing moves.
        cg::ImageRef pixels = newImageRefFromSelectionShouldAttachLayerStyles(false);
        if (!pixels) return;
        // Without Option the pixels move; with it a copy moves and the original stays.
        if (!optionKeyDownForCanvas()) deleteAction(this, true);
        const QRectF selected = services().canvasSelectionBounds();
        setFloatImage(
            services().undoSnapshot(pixels, QRectF(0, 0, double(pixels->width()), double(pixels->height()))));
        // The origin comes from the selection, the size from the image: bounds at (12, 8) and 40
        // by 30 pixels give (12, 8, 40, 30), and a nudge by (10, 0) moves that to (22, 8).
        setFloatImageFrame(
            QRectF(selected.topLeft(), QSizeF(double(pixels->width()), double(pixels->height()))));
    }
    // Stamped before the frame moves, so the copy stays at the old place.
    if (shouldCommitCurrentSelection) placeFloatImageAndDestroyCache(false);
    setFloatImageFrame(floatImageFrame_.translated(offset));
}

void GVBitmapLayer::canvasSelectionWillClear() {
    placeFloatImageAndDestroyCache(true);
}

// ---- Layer moves ----

void GVBitmapLayer::moveByOffset(QPointF offset, bool moveLinkedMask) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    setDrawDelta(drawDelta() + offset);
    if (moveLinkedMask) nudgeMaskBy(offset);
    // The floating frame is in canvas coordinates and does not follow the draw delta by itself.
    if (floatImage_) setFloatImageFrame(floatImageFrame_.translated(offset));
}

void GVBitmapLayer::moveUp() {
    // Up is positive y on this canvas.
    moveByOffset(QPointF(0, shiftKeyDownForCanvas() ? 10 : 1));
}

void GVBitmapLayer::moveDown() {
    moveByOffset(QPointF(0, shiftKeyDownForCanvas() ? -10 : -1));
}

void GVBitmapLayer::moveLeft() {
    moveByOffset(QPointF(shiftKeyDownForCanvas() ? -10 : -1, 0));
}

void GVBitmapLayer::moveRight() {
    moveByOffset(QPointF(shiftKeyDownForCanvas() ? 10 : 1, 0));
}
