// The small picture of a layer in the layers list: built on demand over a checkerboard (white for
// masks), dropped when the layer changes, rebuilt in the background and announced on the main
// thread, held back while the user drags on the canvas.

#include "ci/CIFilter.h"
#include "ci/CIRect.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Dispatch.h"
#include "ns/NotificationCenter.h"

#include <QCoreApplication>
#include <QTransform>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

const QString GVLayerThumbnailChangeNotification = QStringLiteral("GVLayerThumbnailChangeNotification");

namespace {

constexpr double longSide = 32;

GVLayerCanvasServices *canvasServices(const GVLayer &layer) {
    return dynamic_cast<GVLayerCanvasServices *>(layer.canvas().get());
}

// Rebuilds in flight on the background pool. The application waits for them (briefly) when it
// ends, and none starts afterwards, so that no rebuild outlives the objects it renders with.
struct RebuildTracker {
    std::mutex mutex;
    std::condition_variable idle;
    int inFlight = 0;
    bool ending = false;
};

RebuildTracker &rebuildTracker() {
    static auto *tracker = new RebuildTracker; // never destroyed: background tasks may still ask
    return *tracker;
}

void waitForThumbnailRebuilds() {
    RebuildTracker &tracker = rebuildTracker();
    std::unique_lock lock(tracker.mutex);
    tracker.ending = true;
    tracker.idle.wait_for(lock, std::chrono::seconds(10), [&] { return tracker.inFlight == 0; });
}

// Called on the main thread before a rebuild is handed to the background.
void watchRebuildsAtExit() {
    static bool registered = false;
    if (registered || !QCoreApplication::instance()) return;
    registered = true;
    qAddPostRoutine(waitForThumbnailRebuilds);
}

bool beginRebuild() {
    RebuildTracker &tracker = rebuildTracker();
    std::lock_guard lock(tracker.mutex);
    if (tracker.ending) return false;
    ++tracker.inFlight;
    return true;
}

void endRebuild() {
    RebuildTracker &tracker = rebuildTracker();
    std::lock_guard lock(tracker.mutex);
    --tracker.inFlight;
    tracker.idle.notify_all();
}

bool isValidExtent(const QRectF &extent) {
    return extent.width() > 0 && extent.height() > 0 && std::isfinite(extent.x()) &&
           std::isfinite(extent.y()) && std::isfinite(extent.width()) && std::isfinite(extent.height()) &&
           !ci::CIRectIsInfinite(extent);
}

ci::CIImagePtr thumbnailBackground(bool mask, bool dark, double factor) {
    if (mask) {
        static const ci::CIImagePtr white = ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1));
        return white;
    }
    ci::CIFilterPtr checkerboard = ci::CIFilter::filterWithName(QStringLiteral("CICheckerboardGenerator"));
    if (!checkerboard) return ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1));
    checkerboard->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)), ci::kCIInputCenterKey);
    checkerboard->setValue(
        QVariant::fromValue(dark ? ci::CIColor(0.20, 0.20, 0.20, 1.0) : ci::CIColor(1, 1, 1, 1)),
        QStringLiteral("inputColor0"));
    checkerboard->setValue(QVariant::fromValue(dark ? ci::CIColor(0.149020, 0.149020, 0.149020, 1.0)
                                                    : ci::CIColor(0.9, 0.9, 0.9, 1.0)),
                           QStringLiteral("inputColor1"));
    checkerboard->setValue(5.0 * factor, ci::kCIInputWidthKey);
    checkerboard->setValue(1.0, ci::kCIInputSharpnessKey);
    return checkerboard->outputImage();
}

} // namespace

QSizeF GVLayer::thumbnailPointSizeForCanvasSize(QSizeF canvasSize) {
    const double W = canvasSize.width(), H = canvasSize.height();
    const double S = (W < longSide && H < longSide) ? std::trunc(std::max(W, H)) : longSide;
    const float r = float(W > H ? S / W : S / H);
    double w, h;
    if (W > H) {
        w = S;
        h = double(r) * H;
    } else {
        h = S;
        w = double(r) * W;
    }
    return QSizeF(std::max(2.0, std::floor(w)), std::max(2.0, std::floor(h)));
}

cg::ImageRef GVLayer::thumbnail() {
    if (cg::ImageRef cached = thumbnail_) return cached;
    cg::ImageRef image = newThumbnailImage();
    if (!image) return nullptr;
    // The cached field is only written on the main thread, where the layers list reads it.
    if (ns::isMainThread()) {
        if (!thumbnail_) thumbnail_ = image;
        return thumbnail_;
    }
    std::weak_ptr<GVLayer> weakSelf = weak_from_this();
    ns::dispatchAsyncMain([weakSelf, image] {
        if (auto self = weakSelf.lock(); self && !self->thumbnail_ && self->document_)
            self->thumbnail_ = image;
    });
    return image;
}

cg::ImageRef GVLayer::newThumbnailImage() {
    std::weak_ptr<GVLayer> weakSelf = weak_from_this();
    ThumbnailInputs inputs;
    ns::dispatchSyncMain([&] {
        if (auto self = weakSelf.lock()) inputs = self->thumbnailInputs();
    });
    return newThumbnailImage(inputs);
}

GVLayer::ThumbnailInputs GVLayer::thumbnailInputs() {
    ThumbnailInputs inputs;
    if (!document_) return inputs;
    inputs.document = document_;
    inputs.probe = CIImage();
    if (auto *services = canvasServices(*this)) {
        inputs.dark = services->darkAppearance();
        inputs.factor = services->paletteThumbnailScailingFactor();
    }
    inputs.canvasSize = document_->canvasBounds().size();
    if (auto *bitmapServices = dynamic_cast<GVBitmapLayerDocument *>(document_.get())) {
        inputs.depth = bitmapServices->bitDepthMode();
        inputs.colorSpace = bitmapServices->colorSpace();
        inputs.contextOptions = bitmapServices->contextOptions();
    }
    inputs.picture = CIImageForThumbnail();
    const double scale = thumbnailDrawingScale(inputs.canvasSize, inputs.factor);
    if (scale > 0) inputs.extra = extraImageForThumbnailAtScale(scale);
    return inputs;
}

// The scale at which the layer's picture is drawn into its thumbnail (0 when none can be made).
double GVLayer::thumbnailDrawingScale(QSizeF canvasSize, double factor) {
    const double W = canvasSize.width(), H = canvasSize.height();
    const double S = (W < longSide && H < longSide) ? std::trunc(std::max(W, H)) : longSide;
    const float r = float(W > H ? S / W : S / H);
    if (factor <= 1e-5 || !(r > 0) || !std::isfinite(r)) return 0;
    return float(double(r) * factor);
}

cg::ImageRef GVLayer::newThumbnailImage(const ThumbnailInputs &inputs) {
    if (inputs.document.expired() || !inputs.probe) return nullptr;
    const double factor = inputs.factor;

    const QSizeF canvasSize = inputs.canvasSize;
    const QSizeF points = thumbnailPointSizeForCanvasSize(canvasSize);
    const double W = canvasSize.width(), H = canvasSize.height();
    const double S = (W < longSide && H < longSide) ? std::trunc(std::max(W, H)) : longSide;
    const float r = float(W > H ? S / W : S / H);
    if (factor <= 1e-5 || !(r > 0) || !std::isfinite(r)) return nullptr;
    const int side = int(factor * longSide);
    if (side <= 0) return nullptr;

    const int depth = inputs.depth;
    cg::ColorSpaceRef space = inputs.colorSpace;
    if (!space) space = cg::ColorSpace::sRGB();
    const ci::CIFormat format = depth == 1   ? ci::CIFormat::RGBAh
                                : depth == 2 ? ci::CIFormat::RGBAf
                                             : ci::CIFormat::RGBA8;
    auto accumulator =
        GVImageAccumulator::initWithExtent(QRectF(0, 0, side, side), format, space, inputs.contextOptions);
    if (!accumulator) return nullptr;
    accumulator->clear();

    const double pw = points.width() * factor, ph = points.height() * factor;
    const QRectF R(std::ceil((S * factor - pw) / 2), std::ceil((S * factor - ph) / 2), pw, ph);
    accumulator->setImage(thumbnailBackground(isMask(), inputs.dark, factor)->imageByCroppingToRect(R), R);
    if (isValidExtent(inputs.probe->extent()))
        drawThumbnailImages(accumulator, float(double(r) * factor), R, inputs.picture, inputs.extra);
    return accumulator->CGImageFullCopyFromRect(R);
}

void GVLayer::drawThumbnailInACC(const std::shared_ptr<GVImageAccumulator> &accumulator, double scale,
                                 const QRectF &bounds) {
    drawThumbnailImages(accumulator, scale, bounds, CIImageForThumbnail(),
                        extraImageForThumbnailAtScale(scale));
}

void GVLayer::drawThumbnailImages(const std::shared_ptr<GVImageAccumulator> &accumulator, double scale,
                                  const QRectF &bounds, std::shared_ptr<const ci::CIImage> image,
                                  const std::shared_ptr<const ci::CIImage> &extra) {
    if (!image || !accumulator) return;
    image = image->imageByApplyingTransformNearest(QTransform::fromScale(scale, scale));
    if (extra) image = extra->imageByCompositingOverImage(image);
    if (!isValidExtent(image->extent())) return;
    image = image->imageByTranslating(bounds.x(), bounds.y())->imageByCroppingToRect(bounds);
    if (image->extent().intersects(accumulator->extent())) accumulator->drawOverImage(image, image->extent());
}

void GVLayer::setThumbnail(const cg::ImageRef &thumbnail) {
    if (thumbnail == thumbnail_ && thumbnail) return;
    if (thumbnail) {
        thumbnail_ = thumbnail;
        postThumbnailChangeNotification();
        return;
    }
    thumbnail_ = nullptr;
    if (waitingToRebuildThumbnail_ || !document_) return;
    waitingToRebuildThumbnail_ = true;
    std::weak_ptr<GVLayer> weakSelf = weak_from_this();
    auto schedule = [weakSelf] {
        // What decides whether there is anything to draw is read here, on the main thread.
        auto self = weakSelf.lock();
        if (!self) return;
        ThumbnailInputs inputs = self->thumbnailInputs();
        watchRebuildsAtExit();
        ns::dispatchBackground([weakSelf, inputs] {
            if (!beginRebuild()) return;
            cg::ImageRef image;
            if (auto self = weakSelf.lock()) image = self->newThumbnailImage(inputs);
            // Published on the main thread only: the layers list reads the field there.
            ns::dispatchAsyncMain([weakSelf, image] {
                auto self = weakSelf.lock();
                if (!self) return;
                self->waitingToRebuildThumbnail_ = false;
                if (image && !self->thumbnail_ && self->document_) self->thumbnail_ = image;
                self->postThumbnailChangeNotification();
            });
            endRebuild();
        });
    };
    // The rebuild starts on a later turn of the main loop, never in the middle of the work that
    // dropped the thumbnail: a document being read replaces layers' buffers and adds children one after
    // the other, and a rebuild reading them meanwhile on the pool would see them half made.
    if (auto *services = canvasServices(*this); services && services->isInMouseDown())
        services->dispatchAfterMouseDown(schedule);
    else
        ns::dispatchAsyncMain(schedule);
}

void GVLayer::postThumbnailChangeNotification() {
    std::weak_ptr<GVLayer> weakSelf = weak_from_this();
    auto post = [weakSelf] {
        if (auto self = weakSelf.lock())
            ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerThumbnailChangeNotification,
                                                                         self.get());
    };
    if (auto *services = canvasServices(*this); services && services->isInMouseDown())
        services->dispatchAfterMouseDown(post);
    else
        post();
}
