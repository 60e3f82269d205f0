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
    if (image && ci::CIRectIsEmpty(image->extent()))
        image = ci::CIImage::emptyImage()->imageByCroppingToRect(bounds());
    if (image && (ci::CIRectIsInfinite(image->extent()) ||
                  image->extent().topLeft() == ci::CIRectInfinite().topLeft()))
        image = image->imageByCroppingToRect(unionWithCanvasFrame());
    if (!image || image->extent().width() < 1 || image->extent().height() < 1) image = emptyBaseImage();

    if (!document()) {
        setPixelBackedCIImage(image);
        return;
    }
    damaged_ = false;
    willUseUndoAccumulator();

    const QRectF extent = image->extent();
    if (acc_ && extent == acc_->extent()) {
        acc_->setImage(image);
        commitFrameOfDrawableAccumulator(acc_->extent());
        setDrawDelta(acc_->extent().topLeft());
        return;
    }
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
    cg::ImageRef pixels = self->newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, false}});
    // The copy owns its pixel memory.
    if (pixels) pixels = cg::Image::create(pixels->format(), pixels->constData());
    if (pixels) layer->setCIImage(ci::CIImage::imageWithCGImage(pixels, CIImageOptions()));
    layer->drawDelta_ = drawDelta_;
    layer->isSelectionMask_ = isSelectionMask_;
    return layer;
}

void GVBitmapLayer::replaceImageFrameWithImage(const ci::CIImagePtr &image, const QString &metaID) {
    if (metaID != layerName()) return;
    if (!image) {
        GVLog(QStringLiteral("Null image in replaceImageFrameWithImage"));
        return;
    }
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
    ci::CIImagePtr below;
    ci::CIImagePtr above;
    if (horizontal) {
        below = picture->imageByCroppingToRect(QRectF(0, 0, w, band.y()));
        const double top = band.y() + band.height();
        above =
            picture->imageByCroppingToRect(QRectF(0, top, w, h - top))->imageByTranslating(0, -band.height());
    } else {
        below = picture->imageByCroppingToRect(QRectF(0, 0, band.x(), h));
        const double right = band.x() + band.width();
        above = picture->imageByCroppingToRect(QRectF(right, 0, w - right, h))
                    ->imageByTranslating(-band.width(), 0);
    }
    const QPointF delta = drawDelta();
    // The result keeps the layer's size: the vacated strip is transparent.
    ci::CIImagePtr result =
        above->imageByCompositingOverImage(below)
            ->imageByCompositingOverImage(ci::CIImage::imageWithColor(ci::CIColor::clearColor()))
            ->imageByCroppingToRect(QRectF(0, 0, w, h));
    setCIImage(result->imageByTranslating(delta.x(), delta.y()));
}
