/*
 * Renders SVG data to a bitmap on a detached worker thread and hands the outcome back on the main
 * thread. renderSVGData checks the scale and the encoding, then starts two racers, a timer and the
 * worker running rasterize. Both end in finishWithImage, where the first to arrive wins. The
 * blocking form queues the same work on the main thread and sleeps until its completion signals,
 * so it depends on that thread being free.
 */
#include "svg/KLSVGWebKitRender.h"

#include "foundation/KLDispatch.h"
#include "ns/Dispatch.h"
#include "wk/SVGPage.h"

#include <QImage>
#include <QStringDecoder>
#include <atomic>
#include <cairo.h>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

const QString KLSVGWebKitRender::ErrorDomain = QStringLiteral("KLSVGWebKitRender");

namespace {

// Atomic because it may be set on one thread while another starts a rendering. The value is read
// once at the start, so a change does not affect renderings already under way.
std::atomic<double> renderTimeLimit{30.0};

cg::ImageRef failed(ns::Error *out, const ns::Error &error) {
    ns::fail(out, error);
    return nullptr;
}

} // namespace

ns::Error KLSVGWebKitRender::error(ErrorCode code) {
    // Indexed by ErrorCode, so the order has to follow the enum. The codes start at 1 and the
    // empty text fills index 0; a new code needs its text at the matching place.
    static const char *const descriptions[] = {
        "",
        "Could not decode SVG data as UTF-8",
        "Could not evaluate JavaScript for SVG dimensions",
        "Could not determine SVG dimensions",
        "WebKit snapshot failed",
        "renderSVGDataSynchronously: must not be called on the main thread",
        "SVG scale must be finite and greater than zero",
        "Could not create SVG bitmap",
        "SVG rendering took too long",
    };
    const QString description = QString::fromLatin1(descriptions[code]);
    return ns::Error(ErrorDomain, code, description, {{ns::Error::LocalizedDescriptionKey, description}});
}

double KLSVGWebKitRender::timeLimit() {
    return renderTimeLimit.load();
}
void KLSVGWebKitRender::setTimeLimit(double seconds) {
    renderTimeLimit.store(seconds);
}

KLSVGWebKitRender::KLSVGWebKitRender(double scale, Completion completion)
    : completionHandler_(std::move(completion)), scale_(scale) {}

cg::ImageRef KLSVGWebKitRender::rasterize(const QByteArray &data, double scale, ns::Error *error) {
    // No base file: only "data:" references resolve, so nothing outside the data is read.
    QString reason;
    const auto page = wk::SVGPage::load(data, QString(), &reason);
    if (!page) {
        ns::Error failure = KLSVGWebKitRender::error(NoDimensions);
        if (!reason.isEmpty()) failure.setUserInfoValue(ns::Error::UnderlyingErrorKey, reason);
        return failed(error, failure);
    }
    const QSizeF size = page->inlineSize();
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
    if (!(size.width() > 0) || !(size.height() > 0))
        return failed(error, KLSVGWebKitRender::error(NoDimensions));
    // Rounds up so that no part of a pixel is cut off: 33 wide at scale 1.5 is 49.5 and gives 50
    // pixels.
    const double w = std::max(1.0, std::ceil(scale * size.width()));
    const double h = std::max(1.0, std::ceil(scale * size.height()));
    // Checked as doubles, before the casts to int, which are undefined for values out of int's
    // range. A square of 10240 × 10240 meets the area limit exactly and passes.
    if (!std::isfinite(w) || !std::isfinite(h) || w > MaximumSide || h > MaximumSide || w * h > MaximumArea)
        return failed(error, KLSVGWebKitRender::error(NoBitmap));
    const auto surface = page->render(QSize(int(w), int(h)), QSizeF(w, h));
    if (!surface) return failed(error, KLSVGWebKitRender::error(NoBitmap));
    // The view wraps the surface's pixels without copying them, so the surface has to outlive it.
    // Cairo's own stride is passed because rows may be padded.
    const QImage view(cairo_image_surface_get_data(surface.get()), int(w), int(h),
                      cairo_image_surface_get_stride(surface.get()), QImage::Format_ARGB32_Premultiplied);
    cg::ImageRef image = cg::Image::createFromQImage(view);
    if (!image) return failed(error, KLSVGWebKitRender::error(NoBitmap));
    return image;
}

void KLSVGWebKitRender::renderSVGData(const QByteArray &data, Completion completion) {
    renderSVGData(data, 1, std::move(completion));
}

void KLSVGWebKitRender::renderSVGData(const QByteArray &data, double scale, Completion completion) {
    if (!std::isfinite(scale) || !(scale > 0)) {
        KLDispatchAsyncOnMainThread([completion] { completion(nullptr, error(InvalidScale)); });
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder converts (and so finds errors) only when its result is taken.
    const QString text = decoder.decode(data);
    if (decoder.hasError()) {
        completion(nullptr, error(NotUTF8));
        return;
    }
    std::shared_ptr<KLSVGWebKitRender> renderer(new KLSVGWebKitRender(scale, std::move(completion)));
    // This reference to itself is what keeps the renderer alive after the function returns.
    // Without it both weak pointers below would be expired and the completion would never run.
    renderer->self_ = renderer;
    std::weak_ptr<KLSVGWebKitRender> weak = renderer;
    // librsvg cannot be interrupted: a rendering past the time limit finishes with code 8 and the
    // thread's late result finds the renderer finished (or gone) and is dropped.
    KLDispatchAsyncOnMainThreadAfter(
        [weak] {
            if (auto live = weak.lock()) live->finishWithImage(nullptr, error(TookTooLong));
        },
        timeLimit());
    // The thread has its own copies of the data and the scale and touches the renderer only after
    // returning to the main thread, so finished_ needs no lock.
    std::thread([weak, data, scale] {
        ns::Error failure;
        cg::ImageRef image = rasterize(data, scale, &failure);
        ns::dispatchAsyncMain([weak, image, failure] {
            if (auto live = weak.lock()) live->finishWithImage(image, failure);
        });
    }).detach();
}

void KLSVGWebKitRender::finishWithImage(const cg::ImageRef &image, const ns::Error &error) {
    if (finished_) return;
    // Set before the completion runs, so a call made from inside the completion returns at once.
    finished_ = true;
    // Moving self_ out ends the self-reference; the local keeps the object valid until this
    // function is done.
    auto keep = std::move(self_);
    Completion completion = std::move(completionHandler_);
    if (completion) completion(image, error);
}

cg::ImageRef KLSVGWebKitRender::renderSVGDataSynchronously(const QByteArray &data, ns::Error *error) {
    if (ns::isMainThread()) return failed(error, KLSVGWebKitRender::error(OnMainThread));
    struct Waiter {
        std::mutex mutex;
        std::condition_variable signal;
        bool done = false;
        cg::ImageRef image;
        ns::Error error;
    };
    // Shared with the completion, so the mutex still exists while the main thread is unlocking it,
    // even if this thread has already woken up and returned.
    auto waiter = std::make_shared<Waiter>();
    KLDispatchAsyncOnMainThread([data, waiter] {
        renderSVGData(data, [waiter](const cg::ImageRef &image, const ns::Error &failure) {
            std::lock_guard lock(waiter->mutex);
            waiter->image = image;
            waiter->error = failure;
            waiter->done = true;
            waiter->signal.notify_one();
        });
    });
    std::unique_lock lock(waiter->mutex);
    // The predicate covers a result that arrived before the wait began as well as spurious
    // wake-ups.
    waiter->signal.wait(lock, [&] { return waiter->done; });
    if (!waiter->image) return failed(error, waiter->error);
    return waiter->image;
}
