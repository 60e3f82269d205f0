/*
 * Builds a repeatable mix of vector graphics, puts it in a shape layer of a headless document, and
 * can draw the same graphics straight through cairo for comparison. ShapeDocument generates the
 * graphics and asks for the layer's image once while it is being constructed. For the cairo side,
 * the outlines are first collected into a list parallel to the graphics, then both lists go to the
 * drawing function, which pairs them by index. The two lists must therefore keep the same order
 * and length.
 */
#pragma once

// The shape layer the shape benchmarks share: a 4000 × 3000 document with one shape layer of 10 000
// graphics (rectangles with and without corners, ovals, 5-point stars, octagons, bezier shapes with
// curves, arrows; fill and a stroke of 1 to 8 px, mixed joins and caps, every fifth dashed; no
// shadows), the same seed every run, and the graphics' outlines handed to cairo.

#include "BenchLayerDocument.h"
#include "graphics/GVArrowShape.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVStarShape.h"

#include <cairo.h>

#include <QColor>
#include <QPainterPath>
#include <algorithm>
#include <random>
#include <vector>

namespace benchshapes {

constexpr int kWidth = 4000, kHeight = 3000, kCount = 10000;

// The kind follows from i % 7, so seven consecutive indices give one of each variant.
inline GVGraphicPtr makeGraphic(int i, std::mt19937 &random) {
    // The positions stop 120 short of the right and bottom edges, the largest side, so the box
    // itself stays on the canvas: x below 3880 plus at most 120 ends within 4000.
    std::uniform_real_distribution<double> x(0, kWidth - 120), y(0, kHeight - 120), side(8, 120);
    const QRectF box(x(random), y(random), side(random), side(random));
    switch (i % 7) {
    case 0: {
        auto r = std::make_shared<GVRectangle>();
        r->setBounds(box);
        return r;
    }
    case 1: {
        auto r = std::make_shared<GVRectangle>();
        r->setBounds(box);
        r->setCornerRadius(10);
        return r;
    }
    case 2: {
        auto o = std::make_shared<GVCircle>();
        o->setBounds(box);
        return o;
    }
    case 3: {
        auto s = std::make_shared<GVStarShape>();
        // The radius comes from the width alone; the height only moves the centre. A 100 × 40 box
        // gives radii 50 and 25, so the star can reach above and below its box.
        s->setRadius(box.width() / 2);
        s->setInnerRadius(box.width() / 4);
        s->setPointCount(5);
        s->setLocation(box.center());
        return s;
    }
    case 4: {
        auto p = std::make_shared<GVPolygonShape>();
        p->setRadius(box.width() / 2);
        p->setSideCount(8);
        p->setLocation(box.center());
        return p;
    }
    case 5: {
        auto b = std::make_shared<GVBezierShape>();
        QPainterPath path(box.topLeft());
        path.cubicTo(box.topRight(), box.bottomRight() + QPointF(10, 0), box.bottomLeft());
        path.quadTo(box.center(), box.topLeft() + QPointF(0, box.height() / 3));
        path.closeSubpath();
        b->setBezierPath(cg::Path::fromQPainterPath(path));
        return b;
    }
    // Only remainder 6 arrives here.
    default: {
        auto a = std::make_shared<GVArrowShape>();
        a->setStartPoint(box.topLeft());
        a->setEndPoint(box.bottomRight());
        a->setHasEndArrow(true);
        return a;
    }
    }
}

inline std::vector<GVGraphicPtr> makeGraphics() {
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<GVGraphicPtr> graphics;
    graphics.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        GVGraphicPtr g = makeGraphic(i, random);
        g->setFillColor(cg::Color::rgb(unit(random), unit(random), unit(random), 0.8));
        g->setStrokeColor(cg::Color::rgb(unit(random), unit(random), unit(random)));
        g->setStrokeWidth(1 + i % 8);
        g->setDrawsStroke(true);
        // Join and cap together run through all nine pairs in nine consecutive graphics: i = 4
        // gives join 1 and cap 1, i = 5 gives join 2 and cap 1. The cycles of 7 kinds, 8 widths, 9
        // pairs and 5 for dashing share no factor, so 2520 graphics cover every combination.
        g->setLineJoinStyle(i % 3);
        g->setLineCapStyle((i / 3) % 3);
        if (i % 5 == 0) g->setStrokeStyle(1);
        graphics.push_back(g);
    }
    return graphics;
}

struct ShapeDocument {
    std::shared_ptr<BenchLayerDocument> document =
        std::make_shared<BenchLayerDocument>(QSizeF(kWidth, kHeight));
    std::shared_ptr<GVShapeLayer> layer;
    ShapeDocument() {
        GVRegisterGraphicClasses();
        document->base = GVGroupLayer::layerWithSize(QSizeF(), document);
        document->base->setIsBaseGroup(true);
        layer = GVShapeLayer::layerWithSize(QSizeF(kWidth, kHeight), document);
        document->base->addLayer(layer);
        layer->setGraphicsIgnoringUndo(makeGraphics());
        // The result is dropped; the call makes the first request for the layer's image here,
        // ahead of whatever a benchmark measures.
        layer->CIImage();
    }
    // Closing notifies the base group and releases it; the layer and document members are released
    // after this body, the layer first.
    ~ShapeDocument() { document->close(); }
};

// Appends to cairo's current path without clearing it, so the caller starts a new path first. A
// curve element holds its two control points and then its end point, the order cairo_curve_to
// takes.
inline void cairoPath(cairo_t *cr, const cg::Path &path) {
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

// The graphics' own outlines (their bezierPath), as cairo is handed them.
inline std::vector<cg::Path> outlinesOf(const std::vector<GVGraphicPtr> &graphics) {
    std::vector<cg::Path> paths;
    paths.reserve(graphics.size());
    // A graphic without an outline adds an empty path instead of being skipped, which keeps
    // paths[i] matched to graphics[i].
    for (const GVGraphicPtr &g : graphics)
        paths.push_back(g->bezierPath().value_or(cg::Path()));
    return paths;
}

// The graphics back to front with their outlines, colours, widths, joins, caps and dashes, as cairo
// draws them with its default settings.
inline void cairoDrawGraphics(cairo_t *cr, const std::vector<GVGraphicPtr> &graphics,
                              const std::vector<cg::Path> &paths) {
    static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                              CAIRO_LINE_JOIN_BEVEL};
    static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
    // Counts down so that index 0 is drawn last and ends up on top; testing before the decrement
    // ends the loop cleanly for an unsigned index, also when the list is empty.
    for (size_t i = graphics.size(); i-- > 0;) {
        const GVGraphic &g = *graphics[i];
        const QColor fill = g.fillColor().toQColor(), stroke = g.strokeColor().toQColor();
        cairo_new_path(cr);
        cairoPath(cr, paths[i]);
        cairo_set_source_rgba(cr, fill.redF(), fill.greenF(), fill.blueF(), fill.alphaF());
        // Keeps the path for the stroke below, which then clears it.
        cairo_fill_preserve(cr);
        const double w = g.strokeWidth();
        const double dashes[2] = {w, w};
        // A count of 0 turns dashing off, which must be set each time because cairo keeps the dash
        // from the previous graphic. Graphic 5, with width 6, gets dashes of 6 on and 6 off.
        cairo_set_dash(cr, dashes, g.strokeStyle() == 1 ? 2 : 0, 0);
        cairo_set_line_width(cr, w);
        // The clamp keeps an unexpected style value inside the three-entry table.
        cairo_set_line_join(cr, joins[std::clamp(g.lineJoinStyle(), 0, 2)]);
        cairo_set_line_cap(cr, caps[std::clamp(g.lineCapStyle(), 0, 2)]);
        cairo_set_source_rgb(cr, stroke.redF(), stroke.greenF(), stroke.blueF());
        cairo_stroke(cr);
    }
}

} // namespace benchshapes
