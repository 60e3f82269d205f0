// How a graphic paints its outline into a drawing context (fill or gradient, a solid or dashed stroke
// aligned to the centre, inside or outside, a shadow, a blend mode, anti-aliasing), how much of the
// canvas it may touch, its selection outline on the overlay and the animation of its handles. The
// context's state is always restored, whatever the drawing did.

#include "graphics/GVGraphic.h"

#include "bezier/KLNSBezierPathAdditions.h"
#include "cg/BitmapContext.h"
#include "document/GVActionContext.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLAnimationContext.h"
#include "foundation/KLGraphicsState.h"
#include "layers/GVDrawingContext.h"

#include <cmath>

namespace {

// Painting starts in drawInCanvas, which fetches the outline and hands it to drawPath. That method
// nests a saved state, the shadow's layer and, for an outside stroke over a fill, a second layer,
// and closes them in reverse order. The rectangles below have to cover what drawPath paints, so a
// change to its stroke or shadow needs a matching change in drawingBounds, whose result
// keptDrawingBounds stores. Separately, wasSelected starts an animation whose steps return through
// setHandleAnimationProgress and ask the layer for a redraw.
constexpr double kTolerance = 1e-6;

// A function-local static is built on first use, so a provider can be installed during start-up
// whatever the order in which other globals are constructed.
std::function<int()> &currentActionGeneralTypeProvider() {
    static std::function<int()> provider;
    return provider;
}

GVGraphicAnimationStarter &animationStarter() {
    static GVGraphicAnimationStarter starter;
    return starter;
}

cg::LineJoin lineJoinFor(int style) {
    switch (style) {
    case 1:
        return cg::LineJoin::Round;
    case 2:
        return cg::LineJoin::Bevel;
    default:
        return cg::LineJoin::Miter;
    }
}

cg::LineCap lineCapFor(int style) {
    switch (style) {
    case 1:
        return cg::LineCap::Round;
    case 2:
        return cg::LineCap::Square;
    default:
        return cg::LineCap::Butt;
    }
}

// A box is turned down for a negative size only when both sides are negative. A zero side passes,
// so a straight horizontal or vertical line, whose box is flat, still gets painted.
bool isValidBounds(const QRectF &r) {
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) ||
        !std::isfinite(r.height()))
        return false;
    return !(r.width() < 0 && r.height() < 0);
}

} // namespace

void GVGraphicSetCurrentActionGeneralTypeProvider(std::function<int()> provider) {
    currentActionGeneralTypeProvider() = std::move(provider);
}

// Without an installed provider the answer is 0.
int GVGraphicCurrentActionGeneralType() {
    const auto &provider = currentActionGeneralTypeProvider();
    return provider ? provider() : 0;
}

void GVGraphicSetAnimationStarter(GVGraphicAnimationStarter starter) {
    animationStarter() = std::move(starter);
}

void GVGraphic::drawInCanvas() {
    if (const auto context = GVCurrentCGContext()) drawInCanvas(*context);
}

void GVGraphic::drawInCanvas(cg::Context &context) {
    if (const auto path = bezierPath()) drawPath(*path, context);
}

// The dash lengths follow the stroke width: at width 3, style 2 gives 6 on and 3 off. The pattern
// goes to the context, so it must be set before the path is stroked.
bool GVGraphic::validateAndSetDashOnPath(cg::Context &context) const {
    const double w = strokeWidth_;
    switch (strokeStyle_) {
    case 0:
        context.setLineDash(0, {});
        break;
    case 1:
        context.setLineDash(0, {w, w});
        break;
    case 2:
        context.setLineDash(0, {2 * w, w});
        break;
    case 3:
        // A custom pattern needs both lengths to be non-zero; otherwise the context keeps the dash
        // it already had.
        if (std::fabs(customDash_) > kTolerance && std::fabs(customGap_) > kTolerance)
            context.setLineDash(0, {customDash_, customGap_});
        break;
    default:
        break;
    }
    return true;
}

// The line width comes from the given path, while strokeWidth_ decides only whether a stroke is
// painted and how long its dashes are. Whoever builds the path must therefore give it the right
// width. A working gradient takes precedence over the committed one, even when no transaction is
// open.
void GVGraphic::drawPath(const cg::Path &givenPath, cg::Context &context) {
    const std::shared_ptr<GVGradientConfig> gradient =
        suppressGradientDrawing_ ? nullptr
                                 : (directGradientConfig_ ? directGradientConfig_ : gradientConfig_);
    if (givenPath.elementCount() < 2 || !isValidBounds(givenPath.bounds())) return;
    // Join, cap, miter limit and width are changed on a copy, so the caller's path stays as it
    // was.
    cg::Path path = givenPath;
    path.setMiterLimit(160);
    path.setLineJoin(lineJoinFor(lineJoinStyle_));
    path.setLineCap(lineCapFor(lineCapStyle_));
    const bool strokes = drawsStroke() && strokeWidth_ > 0;
    const bool fills = drawsFill();

    context.saveGState();
    context.setShouldAntialias(antiAlias_);
    // The range test comes before the cast to the enum. Zero, or a number past PlusLighter, leaves
    // the context's current mode in place.
    if (blendMode_ > 0 && blendMode_ <= int(cg::BlendMode::PlusLighter))
        context.setBlendMode(cg::BlendMode(blendMode_));
    beginShadow(context);
    // Fill and outside stroke share a layer so that they can be added together along their common
    // edge without adding to the canvas underneath.
    const bool outsideLayer = fills && strokes && strokeAlignStyle() == 2;
    if (outsideLayer) context.beginTransparencyLayer(drawingBounds());

    if (fills) {
        auto *bitmap = dynamic_cast<cg::BitmapContext *>(&context);
        // A gradient can only be painted into a bitmap context; in another kind of context the
        // plain fill colour stands in for it.
        if (gradient && bitmap) {
            gradient->drawInBezierPath(*bitmap, path, *this);
        } else {
            context.setFillColor(fillColor());
            context.fillPath(path.toQPainterPath(),
                             path.windingRule() == cg::FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        }
        didFillPath(path, context);
    }
    if (strokes) {
        context.setStrokeColor(strokeColor());
        validateAndSetDashOnPath(context);
        const int align = strokeAlignStyle();
        const double width = path.lineWidth();
        // An inside stroke is drawn at twice its width and clipped to the path, which hides the
        // outer half: width 4 is stroked as 8, and 4 remain inside. The clip lasts until the state
        // is restored, so didStrokePath runs under it too, but sees the path's normal width again.
        if (align == 1) {
            path.setLineWidth(width * 2);
            path.clip(context);
            path.stroke(context);
            path.setLineWidth(width);
        } else if (align == 2) {
            path.setLineWidth(width * 2);
            kl_addInverseClip(path, context);
            // Along an anti-aliased edge the partial coverages of fill and stroke add up, for
            // example 0.4 and 0.6 to 1, so no pale seam shows between them.
            if (outsideLayer) context.setBlendMode(cg::BlendMode::PlusLighter);
            path.stroke(context);
            path.setLineWidth(width);
        } else {
            path.stroke(context);
        }
        didStrokePath(path, context);
    }

    // This layer was opened inside the shadow's, so it has to end first; the finished shape then
    // casts a single shadow.
    if (outsideLayer) context.endTransparencyLayer();
    endShadow(context);
    context.restoreGState();
}

// Pairs with endShadow, and hasShadow_ must not change between the two or the layers no longer
// balance. In drawing mode 2 with a layer, offset and blur are multiplied by the canvas zoom: an
// offset of 4 at zoom 2 is passed as 8.
void GVGraphic::beginShadowWithClipRect(cg::Context &context, const QRectF &rect) {
    if (!hasShadow_) return;
    double e = 1.0;
    const auto drawing = GVDrawingContext::currentContext();
    if (drawing && drawing->drawingMode() == 2 && layer()) e = layer()->canvasZoom();
    const QSizeF offset = shadowOffset() * e;
    const cg::Color color = shadowColor_.value_or(defaultShadowColor());
    context.setShadowWithColor(offset, shadowBlurRadius() * e, color);
    context.beginTransparencyLayer(rect);
}

void GVGraphic::endShadow(cg::Context &context) {
    if (!hasShadow_) return;
    context.endTransparencyLayer();
    context.setShadowWithColor(QSizeF(), 0, std::nullopt);
}

// The order matters: the stroke margin turns with the shape, so it is added before the rotation,
// whereas the shadow is offset in canvas directions and is added afterwards. A stroke of width 4
// grows the box by 3 when centred, 5 outside and 1 inside, where the extra 1 is a margin.
QRectF GVGraphic::drawingBounds() const {
    QRectF r = bounds();
    if (drawsStroke() && strokeWidth_ > 0) {
        const double width = strokeWidth();
        double grow = 1;
        if (strokeAlignStyle() == 0)
            grow = width * 0.5 + 1;
        else if (strokeAlignStyle() == 2)
            grow = width + 1;
        r.adjust(-grow, -grow, grow, grow);
    }
    const double a = inChangeTransaction_ ? directAngle_ : angle_;
    if (std::fabs(a) > kTolerance) r = GVBoundsForRotatedRectAroundPointWithAngle(r, rotationCenter(), a);
    if (hasShadow_) {
        const float ox = float(shadowOffset().width()), oy = float(shadowOffset().height());
        // Moving the left edge keeps the width, so the width is then raised by the same amount to
        // hold the right edge. With x 10, width 20 and offset -5 the result is x 5, width 25,
        // still ending at 30.
        if (ox < 0) {
            r.moveLeft(r.x() + ox);
            r.setWidth(r.width() - ox);
        } else {
            r.setWidth(r.width() + ox);
        }
        if (oy < 0) {
            r.moveTop(r.y() + oy);
            r.setHeight(r.height() - oy);
        } else {
            r.setHeight(r.height() + oy);
        }
        const double blur = shadowBlurRadius();
        r.adjust(-blur, -blur, blur, blur);
    }
    if (r.width() < 1) r.setWidth(1);
    if (r.height() < 1) r.setHeight(1);
    return GVIntegralRect(r);
}

QRectF GVGraphic::keptDrawingBounds() const {
    // Kept only outside transactions, in a layer and for a kind that keeps them, and dropped as soon
    // as any of the three ends: a kept rectangle is always good.
    if (drawingBoundsKept_) return keptDrawingBounds_;
    // While the working values of a transaction change without notice, outside a layer (whose changes
    // nobody is told of) and for the kinds that keep nothing, the bounds are measured each time; any
    // kept value is dropped so that none outlives such a stretch.
    if (inChangeTransaction_ || !layer_ || !keepsDrawingBounds()) {
        // Written only when set: the copies a pass or a processor measures on its own thread keep
        // nothing and are never written here.
        forgetDrawingBounds();
        return drawingBounds();
    }
    if (!drawingBoundsKept_) {
        keptDrawingBounds_ = drawingBounds();
        drawingBoundsKept_ = true;
    }
    return keptDrawingBounds_;
}

// Grows all four sides by the blur plus the larger offset: blur 6 with offset (2, -5) adds 11.
QRectF GVGraphic::expandFrameWithShadow(const QRectF &frame) const {
    if (!hasShadow_) return frame;
    const float grow = float(shadowBlurRadius()) + std::max(std::fabs(float(shadowOffset().width())),
                                                            std::fabs(float(shadowOffset().height())));
    return frame.adjusted(-grow, -grow, grow, grow);
}

// A wider margin than expandFrameWithShadow gives: blur 6 with offset (2, -5) adds 2 × 6 + 2 + 5 =
// 19 to each side. Neither stroke nor rotation is counted.
QRectF GVGraphic::clippingBounds() const {
    if (!hasShadow_) return bounds();
    const float grow = 2 * float(shadowBlurRadius()) + std::fabs(float(shadowOffset().width())) +
                       std::fabs(float(shadowOffset().height()));
    return bounds().adjusted(-grow, -grow, grow, grow);
}

// The margin shrinks as the zoom grows: at backing scale 2 it is 96 at zoom 1 and 48 at zoom 2. A
// zoom of zero or less counts as 1, which avoids the division by zero.
QRectF GVGraphic::surfaceDrawingBoundsCS() const {
    const double zoom = layer() ? layer()->canvasZoom() : 1.0;
    const double scale = layer() ? layer()->canvasBackingScale() : 1.0;
    const double grow = 48 * scale / (zoom > 0 ? zoom : 1.0);
    return drawingBounds().adjusted(-grow, -grow, grow, grow);
}

void GVGraphic::drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool,
                                    const cg::Color &highlightColor) {
    const double zoom = layer() ? layer()->canvasZoom() : 1.0;
    // The box is scaled by the zoom before the path is built, so the line width of 1 set below is
    // not scaled with it.
    const QRectF mapped = GVScaleRectForShapeHighlight(bounds(), zoom, false, false);
    if (!drawRect) return;
    cg::Path outline = cg::Path::bezierPathWithRect(mapped);
    rotateByDegrees(outline, angle_);
    outline.setLineWidth(1);
    context.saveGState();
    context.setStrokeColor(highlightColor);
    outline.stroke(context);
    context.restoreGState();
}

void GVGraphic::drawRotationHandlesInCanvas(cg::Context &context) {
    if (layer()) layer()->drawRotationHandles(context, bounds(), angle_, handleAnimationValue());
}

// The running flag is raised before the animation starts, so selecting the graphic again meanwhile
// does not start a second one. It falls only when progress reaches 1, so an installed starter has
// to deliver that last step.
void GVGraphic::wasSelected() {
    const auto action = GVActionContext::currentContext();
    if (action && action->isMultiAnchorSelecting()) return;
    if (animateHandleIsAnimating_) return;
    const auto &provider = currentActionGeneralTypeProvider();
    if (provider && provider() == 1) return;
    animateHandleIsAnimating_ = true;
    animateHandleT_ = 0;
    std::weak_ptr<GVGraphic> weak;
    try {
        // A graphic not owned by a shared pointer throws here; the flag is lowered again so that a
        // later selection can still animate.
        weak = shared_from_this();
    } catch (const std::bad_weak_ptr &) {
        animateHandleIsAnimating_ = false;
        return;
    }
    // The weak pointer lets the graphic be destroyed during the animation; remaining steps then do
    // nothing.
    auto step = [weak](double progress) {
        if (auto self = weak.lock()) self->setHandleAnimationProgress(progress);
    };
    if (animationStarter()) {
        animationStarter()(0.2, step);
    } else {
        KLAnimationContext::addAnimationBlock(
            [step](float progress, bool finished) { step(finished ? 1.0 : progress); }, 0.2, 0);
    }
}

void GVGraphic::setHandleAnimationProgress(double progress) {
    if (!animateHandleIsAnimating_) return;
    progress = std::clamp(progress, 0.0, 1.0);
    // Squaring makes the handles start slowly and speed up: halfway through, the value is 0.25.
    animateHandleT_ = progress * progress;
    if (progress >= 1.0) animateHandleIsAnimating_ = false;
    if (layer()) layer()->invalidateGraphicSurface(*this);
}
