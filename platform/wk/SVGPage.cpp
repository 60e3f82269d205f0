/*
 * Parses SVG data with librsvg, works out the size it takes on a page, and draws it into a cairo
 * bitmap. load is the way in: it hands out a page only when parsing succeeded, so the other
 * methods use the handle without a null check. The page holds one reference to that handle and
 * drops it in its destructor. Sizing and drawing are separate: render uses the sizes it is given
 * and does not consult inlineSize.
 */
#include "wk/SVGPage.h"

#include <QFile>
#include <cairo.h>
#include <cmath>

// GLib's headers name a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <librsvg/rsvg.h>
#pragma pop_macro("signals")

namespace wk {

namespace {

// An absolute length in pixels at 96 per inch (em and ex at librsvg's default font size of 12);
// false for percentages and values that are not finite.
bool absolutePixels(gboolean given, const RsvgLength &length, double *pixels) {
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
        // The decimal point matters: 96 / 72 in integers would be 1. So 72 pt gives 96 pixels.
        factor = 96.0 / 72;
        break;
    case RSVG_UNIT_PC:
        factor = 96.0 / 6;
        break;
    default:
        return false;
    }
    *pixels = length.length * factor;
    // The product is stored even when the result is false, so callers must go by the return value.
    return given && std::isfinite(*pixels);
}

} // namespace

std::unique_ptr<SVGPage> SVGPage::load(const QByteArray &data, const QString &baseFile, QString *error) {
    GError *failure = nullptr;
    // The stream reads the caller's bytes in place, without a copy and without a function to free
    // them. They must stay alive until the synchronous load below has finished.
    GInputStream *stream = g_memory_input_stream_new_from_data(data.constData(), data.size(), nullptr);
    GFile *base = baseFile.isEmpty() ? nullptr : g_file_new_for_path(QFile::encodeName(baseFile).constData());
    RsvgHandle *handle =
        rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &failure);
    if (base) g_object_unref(base);
    g_object_unref(stream);
    if (!handle) {
        if (error) *error = failure ? QString::fromUtf8(failure->message) : QString();
        if (failure) g_error_free(failure);
        return nullptr;
    }
    // Makes librsvg use the same 96 per inch as absolutePixels.
    rsvg_handle_set_dpi(handle, 96);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SVGPage>(new SVGPage(handle));
}

SVGPage::~SVGPage() {
    g_object_unref(handle_);
}

QSizeF SVGPage::inlineSize() const {
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle_, &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                         &viewBox);
    double w = 0, h = 0;
    const bool haveW = absolutePixels(hasWidth, width, &w), haveH = absolutePixels(hasHeight, height, &h);
    double pw = 0, ph = 0;
    if (haveW && haveH && rsvg_handle_get_intrinsic_size_in_pixels(handle_, &pw, &ph) && std::isfinite(pw) &&
        std::isfinite(ph))
        return {pw, ph};
    // A view box with a zero or negative side gives no ratio, which also keeps the divisions below
    // from dividing by zero.
    const bool ratio = hasViewBox && viewBox.width > 0 && viewBox.height > 0 &&
                       std::isfinite(viewBox.width) && std::isfinite(viewBox.height);
    const double aspect = ratio ? viewBox.height / viewBox.width : 0.5;
    if (haveW && haveH) return {w, h};
    // With a view box of 100 × 50, a width of 200 gives 200 × 100, and a height of 60 alone gives
    // 120 × 60. Without a view box, they give 200 × 150 and 300 × 60.
    if (haveW) return {w, ratio ? w * aspect : 150};
    if (haveH) return {ratio ? h / aspect : 300, h};
    return {300, 300 * aspect};
}

std::shared_ptr<cairo_surface_t> SVGPage::render(QSize pixels, QSizeF viewport) const {
    if (pixels.isEmpty()) return nullptr;
    std::shared_ptr<cairo_surface_t> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width(), pixels.height()),
        cairo_surface_destroy);
    // On failure cairo returns an error surface, not null, so the status has to be asked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_t *cr = cairo_create(surface.get());
    const RsvgRectangle area{0, 0, viewport.width(), viewport.height()};
    GError *failure = nullptr;
    if (!rsvg_handle_render_document(handle_, cr, &area, &failure) && failure) g_error_free(failure);
    cairo_destroy(cr);
    // Completes pending drawing so that the caller can read the pixels directly.
    cairo_surface_flush(surface.get());
    return surface;
}

} // namespace wk
