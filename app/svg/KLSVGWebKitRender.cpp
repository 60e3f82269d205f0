#include "svg/KLSVGWebKitRender.h"

#include "foundation/KLDispatch.h"
#include "ns/Dispatch.h"

#include <QImage>
#include <QStringDecoder>
#include <atomic>
#include <cairo.h>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

// GLib's headers name a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <librsvg/rsvg.h>
#pragma pop_macro("signals")

const QString KLSVGWebKitRender::ErrorDomain = QStringLiteral("KLSVGWebKitRender");

namespace {

std::atomic<double> renderTimeLimit{30.0};

// An absolute length in pixels at 96 per inch (em and ex at librsvg's default font size of 12);
// percentages and non-finite values give nothing.
std::optional<double> absolutePixels(const RsvgLength &length) {
    double factor = 0;
    switch (length.unit) {
    case RSVG_UNIT_PX:
        factor = 1;
        break;
    case RSVG_UNIT_EM:
        factor = 12;
        break;
    case RSVG_UNIT_EX:
        factor = 6;
        break;
    case RSVG_UNIT_IN:
        factor = 96;
        break;
    case RSVG_UNIT_CM:
        factor = 96 / 2.54;
        break;
    case RSVG_UNIT_MM:
        factor = 96 / 25.4;
        break;
    case RSVG_UNIT_PT:
        factor = 96.0 / 72;
        break;
    case RSVG_UNIT_PC:
        factor = 96.0 / 6;
        break;
    default:
        return std::nullopt;
    }
    const double pixels = length.length * factor;
    if (!std::isfinite(pixels)) return std::nullopt;
    return pixels;
}

// The size the SVG takes as an inline element on its own: see the class comment.
QSizeF measuredSize(RsvgHandle *handle) {
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                         &viewBox);
    std::optional<double> w = hasWidth ? absolutePixels(width) : std::nullopt;
    std::optional<double> h = hasHeight ? absolutePixels(height) : std::nullopt;
    double pw = 0, ph = 0;
    if (w && h && rsvg_handle_get_intrinsic_size_in_pixels(handle, &pw, &ph) && std::isfinite(pw) &&
        std::isfinite(ph))
        return {pw, ph};
    const bool ratio = hasViewBox && viewBox.width > 0 && viewBox.height > 0 &&
                       std::isfinite(viewBox.width) && std::isfinite(viewBox.height);
    const double aspect = ratio ? viewBox.height / viewBox.width : 0.5;
    if (w && h) return {*w, *h};
    if (w) return {*w, ratio ? *w * aspect : 150};
    if (h) return {ratio ? *h / aspect : 300, *h};
    return {300, 300 * aspect};
}

cg::ImageRef failed(ns::Error *out, const ns::Error &error) {
    ns::fail(out, error);
    return nullptr;
}

struct HandleDeleter {
    void operator()(RsvgHandle *handle) const { g_object_unref(handle); }
};

} // namespace

ns::Error KLSVGWebKitRender::error(ErrorCode code) {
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
    GError *gerror = nullptr;
    // No base file: librsvg then resolves only "data:" references, so nothing outside the data is
    // read, and it never fetches network addresses.
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(rsvg_handle_new_from_data(
        reinterpret_cast<const guint8 *>(data.constData()), gsize(data.size()), &gerror));
    if (!handle) {
        ns::Error failure = KLSVGWebKitRender::error(NoDimensions);
        if (gerror) {
            failure.setUserInfoValue(ns::Error::UnderlyingErrorKey, QString::fromUtf8(gerror->message));
            g_error_free(gerror);
        }
        return failed(error, failure);
    }
    rsvg_handle_set_dpi(handle.get(), 96);
    const QSizeF size = measuredSize(handle.get());
    if (!(size.width() > 0) || !(size.height() > 0))
        return failed(error, KLSVGWebKitRender::error(NoDimensions));
    const double w = std::max(1.0, std::ceil(scale * size.width()));
    const double h = std::max(1.0, std::ceil(scale * size.height()));
    if (!std::isfinite(w) || !std::isfinite(h) || w > MaximumSide || h > MaximumSide || w * h > MaximumArea)
        return failed(error, KLSVGWebKitRender::error(NoBitmap));
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return failed(error, KLSVGWebKitRender::error(NoBitmap));
    }
    cairo_t *cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, w, h};
    // A document that fails half way still shows what was drawn, as a page would.
    if (!rsvg_handle_render_document(handle.get(), cr, &viewport, &gerror) && gerror) g_error_free(gerror);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const QImage view(cairo_image_surface_get_data(surface), int(w), int(h),
                      cairo_image_surface_get_stride(surface), QImage::Format_ARGB32_Premultiplied);
    cg::ImageRef image = cg::Image::createFromQImage(view);
    cairo_surface_destroy(surface);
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
    const QString text = decoder.decode(data);
    if (decoder.hasError()) {
        completion(nullptr, error(NotUTF8));
        return;
    }
    std::shared_ptr<KLSVGWebKitRender> renderer(new KLSVGWebKitRender(scale, std::move(completion)));
    renderer->self_ = renderer;
    std::weak_ptr<KLSVGWebKitRender> weak = renderer;
    // librsvg cannot be interrupted: a rendering past the time limit finishes with code 8 and the
    // thread's late result finds the renderer finished (or gone) and is dropped.
    KLDispatchAsyncOnMainThreadAfter(
        [weak] {
            if (auto live = weak.lock()) live->finishWithImage(nullptr, error(TookTooLong));
        },
        timeLimit());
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
    finished_ = true;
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
    waiter->signal.wait(lock, [&] { return waiter->done; });
    if (!waiter->image) return failed(error, waiter->error);
    return waiter->image;
}
