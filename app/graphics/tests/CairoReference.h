#pragma once

// Reference renderings for the drawing tests: the same geometry drawn by cairo (in-process, curve
// tolerance 0.01 pixel) into an ARGB32 surface, and the comparison of two premultiplied RGBA images
// over the pixels either covers.

#include "cg/BitmapContext.h"
#include "cg/Path.h"
#include "graphics/GVGraphic.h"

#include <cairo.h>

#include <QImage>
#include <cmath>
#include <functional>
#include <vector>

// An 8-bit premultiplied RGBA image, row 0 on top (as a bitmap context keeps its memory).
struct RGBAImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The difference of two images over the pixels either covers.
struct ImageDifference {
    double meanAbsolute = 0;   // per channel, of 255
    double fractionOver32 = 0; // of the covered pixels, those with a channel off by more than 32
    int coveredPixels = 0;
};

inline ImageDifference compareImages(const RGBAImage &a, const RGBAImage &b) {
    ImageDifference d;
    double sum = 0;
    int over = 0;
    for (int i = 0; i < a.width * a.height; ++i) {
        const uint8_t *p = &a.pixels[size_t(i) * 4], *q = &b.pixels[size_t(i) * 4];
        if (p[3] == 0 && q[3] == 0) continue;
        ++d.coveredPixels;
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            const int delta = std::abs(int(p[c]) - int(q[c]));
            sum += delta;
            worst = std::max(worst, delta);
        }
        if (worst > 32) ++over;
    }
    if (d.coveredPixels > 0) {
        d.meanAbsolute = sum / (4.0 * d.coveredPixels);
        d.fractionOver32 = double(over) / d.coveredPixels;
    }
    return d;
}

// A bitmap context of the size: 8-bit premultiplied sRGB, transparent.
inline cg::BitmapContextRef makeTestContext(int width, int height) {
    return cg::BitmapContext::create(nullptr, size_t(width), size_t(height), 8, 0, cg::ColorSpace::sRGB(),
                                     cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
}

inline RGBAImage imageOfContext(cg::BitmapContext &context) {
    RGBAImage image;
    image.width = int(context.width());
    image.height = int(context.height());
    image.pixels.resize(size_t(image.width) * size_t(image.height) * 4);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&image.pixels[size_t(y) * size_t(image.width) * 4], context.scanLine(size_t(y)),
                    size_t(image.width) * 4);
    return image;
}

// Runs the drawing on a cairo context whose user space is y-up with the origin at the bottom-left.
inline RGBAImage cairoImage(int width, int height, const std::function<void(cairo_t *)> &draw) {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t *cr = cairo_create(surface);
    cairo_set_tolerance(cr, 0.01);
    cairo_translate(cr, 0, height);
    cairo_scale(cr, 1, -1);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    RGBAImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height) * 4);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t *data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            const uint32_t v = row[x];
            uint8_t *o = &image.pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            o[0] = uint8_t(v >> 16);
            o[1] = uint8_t(v >> 8);
            o[2] = uint8_t(v);
            o[3] = uint8_t(v >> 24);
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

inline void cairoAppendPath(cairo_t *cr, const cg::Path &path) {
    for (const cg::PathElement &e : path.elements()) {
        switch (e.type) {
        case cg::PathElementType::MoveTo:
            cairo_move_to(cr, e.points[0].x(), e.points[0].y());
            break;
        case cg::PathElementType::LineTo:
            cairo_line_to(cr, e.points[0].x(), e.points[0].y());
            break;
        case cg::PathElementType::CurveTo:
            cairo_curve_to(cr, e.points[0].x(), e.points[0].y(), e.points[1].x(), e.points[1].y(),
                           e.points[2].x(), e.points[2].y());
            break;
        case cg::PathElementType::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

inline void cairoSetColor(cairo_t *cr, const cg::Color &color) {
    const QColor c = color.toQColor().toRgb();
    cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

// The graphic's outline drawn by cairo with the graphic's own construction: fill, then the stroke
// centred, inside (clip and doubled width) or outside (a group, an even-odd inverse clip and the
// ADD operator for the stroke), dashes from the stroke style, the blend mode.
inline void cairoDrawGraphic(cairo_t *cr, const GVGraphic &g, int width, int height) {
    const auto outline = g.bezierPath();
    if (!outline) return;
    const cg::Path &path = *outline;
    cairo_save(cr);
    cairo_set_antialias(cr, g.shouldAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (g.blendMode() == 1) cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    if (g.blendMode() == 27) cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    const bool strokes = g.drawsStroke() && g.storedStrokeWidth() > 0;
    const bool outsideGroup = g.drawsFill() && strokes && g.strokeAlignStyle() == 2;
    if (outsideGroup) cairo_push_group(cr);
    cairo_set_fill_rule(cr, path.windingRule() == cg::FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                        : CAIRO_FILL_RULE_WINDING);
    if (g.drawsFill()) {
        cairoSetColor(cr, g.fillColor());
        cairo_new_path(cr);
        cairoAppendPath(cr, path);
        cairo_fill(cr);
    }
    if (strokes) {
        const double w = g.storedStrokeWidth();
        cairoSetColor(cr, g.strokeColor());
        std::vector<double> dashes;
        if (g.strokeStyle() == 1) dashes = {w, w};
        if (g.strokeStyle() == 2) dashes = {2 * w, w};
        if (g.strokeStyle() == 3) dashes = {g.customStrokeStyleDash(), g.customStrokeStyleGap()};
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
        cairo_set_line_join(cr, g.lineJoinStyle() == 1   ? CAIRO_LINE_JOIN_ROUND
                                : g.lineJoinStyle() == 2 ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
        cairo_set_line_cap(cr, g.lineCapStyle() == 1   ? CAIRO_LINE_CAP_ROUND
                               : g.lineCapStyle() == 2 ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
        cairo_set_miter_limit(cr, 160);
        double lineWidth = path.lineWidth();
        cairo_save(cr);
        if (g.strokeAlignStyle() == 1) {
            lineWidth *= 2;
            cairo_new_path(cr);
            cairoAppendPath(cr, path);
            cairo_clip(cr);
        } else if (g.strokeAlignStyle() == 2) {
            lineWidth *= 2;
            cairo_new_path(cr);
            cairo_rectangle(cr, -1, -1, width + 2, height + 2);
            cairoAppendPath(cr, path);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(cr);
            if (outsideGroup) cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        }
        cairo_set_line_width(cr, lineWidth);
        cairo_new_path(cr);
        cairoAppendPath(cr, path);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    if (outsideGroup) {
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}
