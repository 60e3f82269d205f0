/*
 * Replaces a bitmap layer's image and builds on that to copy the layer, swap in a single frame and
 * cut a band out of it. The other setters here end in setCIImage(newImage), which takes an image
 * in canvas coordinates, makes its extent finite and at least one pixel, and splits it into pixels
 * starting at (0, 0) and a position kept as the draw delta. Callers therefore translate layer
 * pixels by the draw delta before they hand them over.
 */
#include "ci/CIRect.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"

#include <algorithm>

void GVBitmapLayer::setCIImage(const ci::CIImagePtr &image, bool) {
    setCIImage(image);
}

void GVBitmapLayer::setCIImage(const ci::CIImagePtr &newImage) {
    if (acc_ && !undoAccumulator_ && document())
        GVLog(QStringLiteral(
            "Setting an image on _acc, when it probably didn't come from our undo accumulator (this "
            "might lead to drawing problems"));
    ci::CIImagePtr image = newImage;
    // An empty image becomes a transparent one of the layer's bounds. If those are empty too, the
    // test for sides under one pixel below picks the empty base image.
    if (image && ci::CIRectIsEmpty(image->extent()))
        image = ci::CIImage::emptyImage()->imageByCroppingToRect(bounds());
    // An unbounded image cannot be stored as pixels, so it is cut to the union with the canvas
    // frame.
    if (image && (ci::CIRectIsInfinite(image->extent()) ||
                  image->extent().topLeft() == ci::CIRectInfinite().topLeft()))
        image = image->imageByCroppingToRect(unionWithCanvasFrame());
    if (!image || image->extent().width() < 1 || image->extent().height() < 1) image = emptyBaseImage();

    if (!document()) {
        setPixelBackedCIImage(image);
        return;
    }
    // New pixels end the damaged state, so writeToDatabase stores this layer's row again.
    damaged_ = false;
    willUseUndoAccumulator();

    const QRectF extent = image->extent();
    // With an unchanged extent the existing buffer is refilled and the rectangle committed; any
    // other extent needs a buffer of a new size.
    if (acc_ && extent == acc_->extent()) {
        acc_->setImage(image);
        commitFrameOfDrawableAccumulator(acc_->extent());
        setDrawDelta(acc_->extent().topLeft());
        return;
    }
    // An extent of (10.5, 20, 99.5, 50) widens to (10, 20, 100, 50): the pixels move by (-10, -20)
    // and the draw delta becomes (10, 20).
    const QRectF whole = GVIntegralRect(extent);
    const QSizeF newSize(std::max(1.0, whole.width()), std::max(1.0, whole.height()));
    const QPointF origin = whole.topLeft();
    if (origin != QPointF(0, 0)) image = image->imageByTranslating(-origin.x(), -origin.y());
    resizeContextToSize(newSize, services().undoSnapshot(image), QRectF(QPointF(0, 0), newSize));
    setDrawDelta(origin);
}

void GVBitmapLayer::setCGImage(const cg::ImageRef &image) {
    setCIImage(image ? ci::CIImage::imageWithCGImage(image, CIImageOptions()) : nullptr);
}

std::shared_ptr<GVLayer> GVBitmapLayer::copy() const {
    auto *self = const_cast<GVBitmapLayer *>(this);
    auto layer = std::make_shared<GVBitmapLayer>();
    copyAttributesInto(*layer);
    layer->setUti(uti());
    self->willUseUndoAccumulator();
    // Layer filters are left out, so the copied pixels are the plain ones.
    cg::ImageRef pixels = self->newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, false}});
    // The copy owns its pixel memory.
    if (pixels) pixels = cg::Image::create(pixels->format(), pixels->constData());
    if (pixels) layer->setCIImage(ci::CIImage::imageWithCGImage(pixels, CIImageOptions()));
    // Assigned after setCIImage, which may set a position of its own.
    layer->drawDelta_ = drawDelta_;
    layer->isSelectionMask_ = isSelectionMask_;
    return layer;
}

void GVBitmapLayer::replaceImageFrameWithImage(const ci::CIImagePtr &image, const QString &metaID) {
    // The frame is meant for this layer only if its metaID equals the layer's name.
    if (metaID != layerName()) return;
    if (!image) {
        GVLog(QStringLiteral("Null image in replaceImageFrameWithImage"));
        return;
    }
    // A fully transparent layer has an empty opaque frame, so the image is then placed relative to
    // (0, 0).
    const QPointF origin = opaqueFrame().topLeft();
    setCIImage(image->imageByTranslating(origin.x(), origin.y()));
}

QRectF GVBitmapLayer::opaqueFrame() {
    GVImageAccumulator::Ptr source = readOnlyAccumulator();
    if (!source) return {};
    const QRectF trim = source->trimExtent();
    if (trim.isEmpty()) return {};
    return translateLayerRectToCanvasRect(trim);
}

void GVBitmapLayer::trimOutFrame(const QRectF &canvasRect) {
    QRectF band = canvasRect;
    const bool horizontal = band.width() >= canvasSize().width();
    if (horizontal) {
        band.setX(0);
        // setX moves only the left edge and so changes the width; the width has to be set after
        // it.
        band.setWidth(size().width());
    } else {
        band.setY(0);
        band.setHeight(size().height());
    }
    band = translateCanvasRectToLayerRect(band);
    willUseUndoAccumulator();
    const ci::CIImagePtr picture = nontranslatedCIImage();
    const double w = size().width();
    const double h = size().height();
    // The band within the layer, and the part of it that lies before the layer's start: content
    // beyond the band moves back by the whole band, so a layer starting beyond it moves as a whole.
    const double start = horizontal ? band.y() : band.x();
    // For a layer 100 high at y 40 and a band from 30 to 50 on the canvas, start is -10 and end
    // 10: cut0 is 0, cut1 is 10 and before is 10. Rows 10 to 100 drop to 0 to 90 and the layer
    // moves to y 30.
    const double end = start + (horizontal ? band.height() : band.width());
    const double extent = horizontal ? h : w;
    const double cut0 = std::clamp(start, 0.0, extent);
    const double cut1 = std::clamp(end, 0.0, extent);
    const double before = std::max(0.0, std::min(end, 0.0) - start);
    ci::CIImagePtr below;
    ci::CIImagePtr above;
    if (horizontal) {
        below = picture->imageByCroppingToRect(QRectF(0, 0, w, cut0));
        above = picture->imageByCroppingToRect(QRectF(0, cut1, w, h - cut1))
                    ->imageByTranslating(0, -(cut1 - cut0));
    } else {
        below = picture->imageByCroppingToRect(QRectF(0, 0, cut0, h));
        above = picture->imageByCroppingToRect(QRectF(cut1, 0, w - cut1, h))
                    ->imageByTranslating(-(cut1 - cut0), 0);
    }
    const QPointF delta = drawDelta() - (horizontal ? QPointF(0, before) : QPointF(before, 0));
    // The result keeps the layer's size: the vacated strip is transparent.
    ci::CIImagePtr result =
        above->imageByCompositingOverImage(below)
            ->imageByCompositingOverImage(ci::CIImage::imageWithColor(ci::CIColor::clearColor()))
            ->imageByCroppingToRect(QRectF(0, 0, w, h));
    setCIImage(result->imageByTranslating(delta.x(), delta.y()));
}
