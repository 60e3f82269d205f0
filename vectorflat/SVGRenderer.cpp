#include "SVGRenderer.h"

#include <QFile>
#include <cairo.h>
#include <cmath>
#include <cstdio>

// GLib's headers name a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <librsvg/rsvg.h>
#pragma pop_macro("signals")

namespace {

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

QSizeF measuredSize(RsvgHandle *handle) {
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                         &viewBox);
    const std::optional<double> w = hasWidth ? absolutePixels(width) : std::nullopt;
    const std::optional<double> h = hasHeight ? absolutePixels(height) : std::nullopt;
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

} // namespace

void SVGRenderer::finish(std::shared_ptr<cairo_surface_t> surface, Failure why) {
    image = std::move(surface);
    failure = why;
    semaphore.release();
}

void SVGRenderer::render(const QByteArray &svg, const QString &baseFile, double scale) {
    GError *error = nullptr;
    GInputStream *stream = g_memory_input_stream_new_from_data(svg.constData(), svg.size(), nullptr);
    GFile *base = g_file_new_for_path(QFile::encodeName(baseFile).constData());
    RsvgHandle *handle =
        rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    g_object_unref(base);
    g_object_unref(stream);
    if (!handle) {
        if (error) g_error_free(error);
        std::fputs("Error: Could not determine SVG dimensions\n", stderr);
        return finish(nullptr, Failure::Dimensions);
    }
    rsvg_handle_set_dpi(handle, 96);
    const QSizeF points = svgDimensions ? *svgDimensions : measuredSize(handle);
    if (!(points.width() > 0) || !(points.height() > 0) || !std::isfinite(points.width()) ||
        !std::isfinite(points.height())) {
        g_object_unref(handle);
        std::fputs("Error: Could not determine SVG dimensions\n", stderr);
        return finish(nullptr, Failure::Dimensions);
    }
    const double viewportW = points.width() * scale, viewportH = points.height() * scale;
    const double w = std::trunc(viewportW), h = std::trunc(viewportH);
    if (!(w >= 1) || !(h >= 1) || w > MaximumSide || h > MaximumSide || w * h > MaximumArea) {
        g_object_unref(handle);
        return finish(nullptr, Failure::Bitmap);
    }
    std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h)),
                                             cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        g_object_unref(handle);
        return finish(nullptr, Failure::Bitmap);
    }
    cairo_t *cr = cairo_create(surface.get());
    const RsvgRectangle viewport{0, 0, viewportW, viewportH};
    // A document that fails half way still shows what was drawn, as a page would.
    if (!rsvg_handle_render_document(handle, cr, &viewport, &error) && error) g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    g_object_unref(handle);
    finish(std::move(surface), Failure::None);
}
