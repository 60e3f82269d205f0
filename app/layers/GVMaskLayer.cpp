/*
 * Draws, measures and copies a mask's pixels and passes its changes on to the host. A change goes
 * to the host, then drops the mask's own caches, then runs the bitmap layer's handling. The host
 * is held weakly, so each use checks that it still exists, and a mask without one goes on working
 * alone.
 */
#include "layers/GVMaskLayer.h"

#include "foundation/GVCoreImageHelpers.h"
#include "layers/GVGroupLayer.h"
#include "ns/NotificationCenter.h"

#include <QImage>

GVMaskLayer::GVMaskLayer() = default;

GVMaskLayer::~GVMaskLayer() = default;

std::shared_ptr<GVMaskLayer>
GVMaskLayer::layerWithSize(QSizeF size, const std::shared_ptr<GVDocumentInterface> &document) {
    auto mask = std::make_shared<GVMaskLayer>();
    mask->setSize(size);
    mask->setDocument(document);
    return mask;
}

void GVMaskLayer::didChange() {
    if (auto host = hostLayer()) host->didChange();
    clearCaches();
    GVBitmapLayer::didChange();
}

void GVMaskLayer::didChangeInRect(const QRectF &canvasRect) {
    if (auto host = hostLayer()) host->didChangeInRect(canvasRect);
    clearCachesInCanvasRect(canvasRect);
    GVBitmapLayer::didChangeInRect(canvasRect);
}

void GVMaskLayer::setThumbnail(const cg::ImageRef &thumbnail) {
    GVBitmapLayer::setThumbnail(thumbnail);
    // The notification carries the host as its object, not the mask; hosts that are not groups
    // post nothing here.
    if (auto host = hostLayer(); host && host->isGroup())
        ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerThumbnailChangeNotification,
                                                                     host.get());
}

ci::CIImagePtr GVMaskLayer::CIImage() {
    // A preview wins over the other sources. The undo context comes next, if its flag is set, and
    // when it has no image the bitmap layer's own picture is used.
    if (ci::CIImagePtr preview = previewCIImage()) return applyScratchPadBlendings(preview);
    if (generateCIImageFromUndoAccumulator_)
        if (ci::CIImagePtr image = CIImageFromUndoContextWithDrawDeltaApplied())
            return applyScratchPadBlendings(image);
    return applyScratchPadBlendings(GVBitmapLayer::CIImage());
}

QRectF GVMaskLayer::trimableBounds() {
    // Comes before the read from the undo context, as in copy(); keep that order.
    willUseUndoAccumulator();
    ci::CIImagePtr image = CIImageFromUndoContext();
    if (!image || image->extent().isEmpty()) return QRectF();
    const QRectF extent = image->extent();
    cg::ImageRef pixels = GVSharedCIContext()->createCGImage(image, extent);
    if (!pixels) return QRectF();
    // The scan below relies on four bytes per pixel in the order red, green, blue, alpha.
    const QImage picture = pixels->toQImage().convertToFormat(QImage::Format_RGBA8888);
    // The limits start inverted, so the first pixel found sets all four, and right stays -1 when
    // none is found.
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *row = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const uchar *p = row + 4 * x;
            // White must also be opaque to be skipped: a pixel with alpha below 255 widens the
            // bounds.
            if (p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return QRectF();
    // Rows of the picture run top down; layer coordinates run bottom up.
    const QRectF layerRect(left, picture.height() - 1 - bottom, right - left + 1, bottom - top + 1);
    // In a picture 100 rows high with marks in rows 10 to 19, the rectangle has y = 100 - 1 - 19 =
    // 80 and height 10.
    return translateLayerRectToCanvasRect(layerRect);
}

std::shared_ptr<GVLayer> GVMaskLayer::copy() const {
    auto *self = const_cast<GVMaskLayer *>(this);
    auto mask = std::make_shared<GVMaskLayer>();
    copyAttributesInto(*mask);
    mask->setUti(uti());
    self->willUseUndoAccumulator();
    // Filters are left out so that their effect is not baked into the copy's pixels.
    cg::ImageRef pixels = self->newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, false}});
    if (pixels) pixels = cg::Image::create(pixels->format(), pixels->constData());
    // If rendering gave nothing, the copy keeps the attributes but receives no pixels.
    if (pixels) mask->setCIImage(ci::CIImage::imageWithCGImage(pixels, CIImageOptions()));
    mask->setDrawDelta(drawDelta());
    return mask;
}

std::shared_ptr<GVBitmapLayer> GVMaskLayer::bitmapCopy() {
    auto layer = GVBitmapLayer::layerWithCIImage(CIImage(), QPointF(), document());
    if (!layer) return nullptr;
    auto host = hostLayer();
    // Without a host the name is just " mask".
    layer->setLayerName(QStringLiteral("%1 mask").arg(host ? host->layerName() : QString()));
    GVLayerFilterChain chain;
    // Entries are copied, not shared, so that editing one chain leaves the other alone; null
    // entries and those that cannot be copied are dropped.
    for (const auto &filter : styleChain())
        if (filter)
            if (auto filterCopy = filter->copy()) chain.push_back(filterCopy);
    if (!chain.empty()) layer->setStyleChain(std::move(chain));
    layer->setShowStyleChain(showStyleChain());
    return layer;
}
