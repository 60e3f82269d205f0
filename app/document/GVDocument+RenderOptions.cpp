// How a document holds and renders its pixels: surface or plain memory for its pixel buffers, its
// Core Image context (the software renderer: this system draws without a GPU) and the buffers it
// makes in its own format.

#include "ci/CIContext.h"
#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "layers/GVIOSurfaceHelpers.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/UserDefaults.h"

#include <atomic>

namespace {

const QString pixelBackingKey = QStringLiteral("pixelBacking86");

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// Until the application registers its defaults, the pixel backing's own default is registered here.
void registerPixelBackingDefault() {
    // call_once lets several documents set up their options at the same time while the default is
    // registered once. A value the application has already registered is not overwritten.
    static std::once_flag once;
    std::call_once(once, [] {
        if (!defaults().registeredDefaults().contains(pixelBackingKey))
            defaults().registerDefaults({{pixelBackingKey, QStringLiteral("io")}});
    });
}

// Shared by all documents, so the message about plain memory is logged once per run.
std::atomic<bool> toldPlainMemory{false};

} // namespace

// Decides between surface and plain memory from the user's setting and the canvas size. It has to
// run again when the canvas grows or shrinks, as the result is stored in useIOSurface_ and read by
// the buffer makers below.
void GVDocument::updateRenderOptions() {
    registerPixelBackingDefault();
    useIOSurface_ = defaults().stringForKey(pixelBackingKey) == QLatin1String("io");
    // exchange returns the earlier value, so of several callers only the first sees false and
    // logs.
    if (!useIOSurface_ && !toldPlainMemory.exchange(true))
        GVLogUp(QStringLiteral("Pixel backing set to core graphics memory, brushing may not be available. "
                               "Please report this to support@kestrelloom.com."));
    if (useIOSurface_) {
        // One side over the limit is enough to fall back to plain memory: with a limit of 16384, a
        // canvas of 20000 by 100 does not use a surface. This fallback logs nothing.
        const GVIOSurfaceLimits limits = gviosurface_limits();
        if (canvasSize_.width() > double(limits.maxWidth) || canvasSize_.height() > double(limits.maxHeight))
            useIOSurface_ = false;
    }
}

// Creates the canvas context on first use and keeps it until rebuildMetal drops it.
ci::CIContextPtr GVDocument::metalContext() const {
    if (!mtlContext_) {
        QVariantMap options = contextOptions();
        // The canvas context is made from the document's usual options without a fixed output
        // colour space. Its name gets a suffix, "Doc" becoming "Doc Canvas", to tell the two
        // apart.
        options.remove(ci::kCIContextOutputColorSpace);
        if (options.contains(ci::kCIContextName))
            options.insert(ci::kCIContextName,
                           options.value(ci::kCIContextName).toString() + QStringLiteral(" Canvas"));
        mtlContext_ = ci::CIContext::context(options);
    }
    return mtlContext_;
}

// Drops the context so that the next one picks up the current options. With surfaces in use it is
// made again at once, otherwise at the next metalContext() call.
void GVDocument::rebuildMetal() {
    if (mtlContext_) {
        mtlContext_->reclaimResources();
        mtlContext_->clearCaches();
        mtlContext_.reset();
    }
    if (useIOSurface_) metalContext();
}

std::shared_ptr<GVImageAccumulator> GVDocument::makeAcc() const {
    return GVImageAccumulator::initWithExtent(canvasBounds(), ciFormat(), colorSpace_, contextOptions(),
                                              useIOSurface_);
}

// A single-pixel image in the document's own format, kept after the first call. If no buffer can
// be made, the base class's image takes its place.
ci::CIImagePtr GVDocument::emptyBaseImage() const {
    if (!emptyBaseImage_) {
        if (auto accumulator = GVImageAccumulator::initWithExtent(QRectF(0, 0, 1, 1), ciFormat(), colorSpace_,
                                                                  contextOptions(), useIOSurface_))
            emptyBaseImage_ = accumulator->image();
        else
            emptyBaseImage_ = GVBitmapLayerDocument::emptyBaseImage();
    }
    return emptyBaseImage_;
}

// Renders the image into a buffer of its own, so the result no longer depends on a chain of
// filters. A null image, a bad extent or a failed buffer gives the input back unchanged.
ci::CIImagePtr GVDocument::commitPixelsOfImage(const ci::CIImagePtr &image) const {
    if (!image) return image;
    const QRectF extent = image->extent();
    if (!GVIsValidExtentForCIImage(extent)) {
        GVLog(QStringLiteral("commitPixelsOfImage: failure, bad extent: %1").arg(GVStringMakeRect(extent)));
        return image;
    }
    auto accumulator =
        GVImageAccumulator::initWithExtent(extent, ciFormat(), colorSpace_, contextOptions(), useIOSurface_);
    if (!accumulator) return image;
    accumulator->setImage(image);
    return accumulator->image();
}

std::shared_ptr<GVImageAccumulator> GVDocument::thumbnailAccumulator() const {
    const auto *services = dynamic_cast<const GVLayerCanvasServices *>(canvas().get());
    const double factor = services ? services->paletteThumbnailScailingFactor() : 1.0;
    // The side is cut down to whole pixels: a factor of 1.5 gives 48, while 0.03 gives 0 and so no
    // buffer.
    const int side = int(factor * 32);
    if (side <= 0) return nullptr;
    return GVImageAccumulator::initWithExtent(QRectF(0, 0, side, side), ciFormat(), colorSpace_,
                                              contextOptions(), useIOSurface_);
}
