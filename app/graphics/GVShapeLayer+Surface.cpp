// What a shape layer draws on a surface besides its layer image: on the canvas overlay its selection
// frames, handles, rubber band and hover highlight; in the outline and vector viewing modes and in the
// group's vector and mixed PDF output the graphics themselves.

#include "graphics/GVShapeLayer.h"

#include "filters/GVGradientConfig.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLGlobalColors.h"
#include "graphics/GVBezierShape.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasSurfaceInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

// The modes are compared with the plain integers of GVDrawingContext::drawingMode(), and moveTool
// with selectedToolTag(), so these values must follow the numbering used there.
constexpr int normalMode = 0;
constexpr int outlineMode = 1;
constexpr int vectorMode = 2;
constexpr int mixedPDFMode = 3;
constexpr int moveTool = 16;

// Drawing with no current context counts as normal mode, and in the next function as drawing
// outside the canvas.
int currentDrawingMode() {
    const auto context = GVDrawingContext::currentContext();
    return context ? context->drawingMode() : normalMode;
}

bool drawingInCanvas() {
    const auto context = GVDrawingContext::currentContext();
    return context && context->drawingInCanvas();
}

// The range is checked before the cast, so a stored number outside the enumeration, such as -1,
// becomes Normal and not an invalid enum value.
cg::BlendMode blendModeFor(int mode) {
    return mode >= 0 && mode <= int(cg::BlendMode::PlusLighter) ? cg::BlendMode(mode) : cg::BlendMode::Normal;
}

cg::Color handlesColor() {
    return cg::Color::fromQColor(GVHandlesColor());
}

bool alphaBelowOne(const cg::Color &color) {
    return color.alpha() < 1;
}

} // namespace

// ---- Questions of the pass ---------------------------------------------------------------------------

bool GVShapeLayer::hasTransparentShapeGradients() const {
    // A yes makes drawSCTMRect draw the layer as an image in mixed PDF output. A text area with a
    // gradient counts even when all its colors are opaque; other graphics count only if some color
    // has an alpha below 1.
    for (const auto &graphic : graphics_) {
        const auto gradient = graphic->gradientConfig();
        if (!gradient) continue;
        if (graphic->isTextArea()) return true;
        const std::vector<cg::Color> colors = gradient->colors();
        if (std::any_of(colors.begin(), colors.end(), alphaBelowOne)) return true;
    }
    return false;
}

bool GVShapeLayer::hasShapeInChangeTransaction() const {
    return std::any_of(selectedGraphics_.begin(), selectedGraphics_.end(),
                       [](const GVGraphicPtr &graphic) { return graphic->inChangeTransaction(); });
}

// Decides whether one common frame with handles goes around the selection. With the move tool and
// two graphics selected it does; with one, that graphic can decline; with another tool, or during
// a change, it does not.
bool GVShapeLayer::shouldDrawMutiShapeTransformHandles() const {
    if (hasShapeInChangeTransaction() || graphicSelectionRect().isNull() || selectedGraphics_.empty())
        return false;
    const GVLayerCanvasServices *services = canvasServices();
    if (!services || services->selectedToolTag() != moveTool) return false;
    if (selectedGraphics_.size() > 1) return true;
    return !selectedGraphics_.front()->ignoreShapeLayerHandlesWhenAlone();
}

// ---- The overlay pass --------------------------------------------------------------------------------

std::shared_ptr<const ci::CIImage>
GVShapeLayer::CIImageForScreenByBlendingOntoImage(const std::shared_ptr<const ci::CIImage> &background,
                                                  double scale) {
    // In the outline and vector views the overlay pass draws the layer; the composite leaves it out.
    if (currentDrawingMode() != normalMode) return background;
    return GVLayer::CIImageForScreenByBlendingOntoImage(background, scale);
}

// The base layer draws first, then the graphics or their image as the mode asks, and the handles
// last so they lie on top. On the canvas everything is drawn in view coordinates, hence the zoom;
// elsewhere the zoom is 1. The result tells whether anything was drawn.
bool GVShapeLayer::drawSCTMRect(const QRectF &rect, GVCanvasSurfaceInterface &surface) {
    if (rect.width() < 1) return false;
    const int mode = currentDrawingMode();
    const bool inCanvas = drawingInCanvas();
    cg::Context &context = surface.CGContext();
    const double zoom = inCanvas ? canvasZoom() : 1.0;
    bool drew = GVLayer::drawSCTMRect(rect, surface);
    // True means the graphics are not drawn one by one. That holds in normal mode, never in vector
    // mode, and in mixed PDF only with a visible, filled style chain or a translucent gradient.
    // Outline mode gives true as well, but its own branch is tested first.
    const bool composite =
        mode != vectorMode && (mode != mixedPDFMode || (showStyleChain() && !styleChain().empty()) ||
                               hasTransparentShapeGradients());

    if (mode == outlineMode) {
        const QTransform scale = QTransform::fromScale(zoom, zoom);
        context.saveGState();
        context.setStrokeColor(cg::Color::gray(0, 1));
        context.setFillColor(cg::Color::gray(0, 1));
        auto outline = [&](const GVGraphicPtr &graphic) {
            if (!graphic) return;
            if (graphic->isTextArea()) {
                context.saveGState();
                // A text area draws itself, so the context is scaled for it.
                context.concatCTM(scale);
                graphic->drawInCanvas(context);
                context.restoreGState();
                return;
            }
            const std::optional<cg::Path> path = graphic->bezierPath();
            if (!path) return;
            context.saveGState();
            context.setLineWidth(1);
            // The path is scaled and not the context, which keeps the line width constant: at zoom
            // 4 the points move four times as far out, but the line is still 1 wide and not 4.
            context.strokePath(scale.map(path->toQPainterPath()));
            context.restoreGState();
        };
        const std::vector<GVGraphicPtr> shown = shownGraphics();
        // Goes from back to front: the first graphic in the list is drawn last and covers the
        // others. The one being created follows after the loop, above them all.
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            outline(*it);
        outline(creatingGraphic_);
        context.restoreGState();
        drew = true;
    } else if (composite) {
        // In normal mode nothing is drawn here, as the composite image already holds the layer. In
        // mixed PDF the image is needed only if the base class drew nothing; without that test the
        // layer could appear twice.
        if (!drew && mode == mixedPDFMode) {
            const cg::ImageRef image = newCGImageRefWithOptions(
                {{GVLayerShouldApplyLayerFiltersKey, true}, {GVLayerShouldApplyMaskKey, true}});
            if (image) {
                const QRectF canvas = document() ? document()->canvasBounds() : frame();
                context.saveGState();
                // Alpha and blend mode are set inside the saved state, so they apply to this image
                // and do not reach what is drawn next.
                context.setAlpha(opacity());
                context.setBlendMode(blendModeFor(compositingMode()));
                context.drawImage(canvas, image);
                context.restoreGState();
                drew = true;
            }
        }
    } else {
        context.saveGState();
        context.beginTransparencyLayer();
        if (inCanvas) context.scaleCTM(zoom, zoom);
        if (mode == mixedPDFMode && maskIsEnabled()) clipToMask(context);
        // The opacity applies to the graphics as a group. Two overlapping opaque shapes at 0.5 are
        // first put together and then faded once, so the lower one does not show through the
        // upper. The alpha must be set before the inner transparency layer begins.
        const bool translucent = opacity() < 1;
        if (translucent) {
            context.setAlpha(opacity());
            context.beginTransparencyLayer();
        }
        const std::vector<GVGraphicPtr> shown = shownGraphics();
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            // Each graphic draws in its own saved state, so its colors, clips or transforms do not
            // leak into the next one.
            context.saveGState();
            (*it)->drawInCanvas(context);
            context.restoreGState();
        }
        if (creatingGraphic_) {
            context.saveGState();
            creatingGraphic_->drawInCanvas(context);
            context.restoreGState();
        }
        // The layers are closed in the reverse order of opening, and the inner one only if it was
        // opened.
        if (translucent) context.endTransparencyLayer();
        context.endTransparencyLayer();
        context.restoreGState();
        drew = true;
    }

    GVLayerCanvasServices *services = canvasServices();
    // The processors' handles, for the layer being edited, in view coordinates.
    if (inCanvas && services && isSelected() && !processingChain_.empty()) {
        context.saveGState();
        // The compound assignment always makes the call, even when drew is already true. A
        // short-circuiting || would leave the handles undrawn.
        drew |= drawProcessorHandlesInSurface(rect, context, *services);
        context.restoreGState();
    }
    // While processors are at work the shapes shown are not the graphics: no handles of theirs.
    if (inCanvas && services && !services->hideSelection() && !shapesAreBeingProcessed()) {
        // drawSelectedHandlesInSurface shifts the context and does not shift it back, so this
        // saved state has to end before the rubber band is drawn.
        context.saveGState();
        drew |= drawSelectedHandlesInSurface(context);
        context.restoreGState();
        drew |= drawRubberbandRectInSurface(context);
    }
    return drew;
}

void GVShapeLayer::clipToMask(cg::Context &context) {
    // The mask over the canvas, white where it is not, inverted into an image mask: the graphics show
    // where the mask is white.
    auto *maskLayer = dynamic_cast<GVBitmapLayer *>(mask().get());
    // Whenever a piece is missing, here or below, the context stays unclipped and the graphics are
    // drawn whole.
    if (!maskLayer || !document()) return;
    const QRectF canvas = document()->canvasBounds();
    const ci::CIImagePtr maskImage = maskLayer->CIImage();
    if (!maskImage) return;
    // A plain color image has no bounds, so the white is cropped to the canvas before the mask is
    // laid over it.
    const ci::CIImagePtr over = maskImage->imageByCompositingOverImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))->imageByCroppingToRect(canvas));
    const auto accumulator = drawContextWithExtent(canvas);
    if (!accumulator) return;
    accumulator->setImage(over->imageByCroppingToRect(canvas));
    cg::ImageRef inverted;
    // The inverted mask is made while the read lock is held, because it is taken from the
    // accumulator's own drawing context.
    accumulator->readLock(
        [&] { inverted = GVCreateInvertedMaskFromContext(accumulator->drawableContext()); });
    if (inverted) context.clipToMask(maskLayer->frame(), inverted);
}

// ---- Selection drawing -------------------------------------------------------------------------------

bool GVShapeLayer::drawSelectedHandlesInSurface(cg::Context &context) {
    // The cases are tried in order and the first that fits ends the method: a running transform,
    // the pen's new path, an empty selection, the common frame, a selection being changed, and
    // last each graphic's own handles.
    const double zoom = canvasZoom();
    context.setStrokeColor(handlesColor());
    context.setLineWidth(1);
    context.translateCTM(-0.5, -0.5);
    auto frameOf = [zoom](const QRectF &rect) {
        return GVScaleRectForShapeHighlight(rect, zoom, false, false);
    };
    if (activelyTransformingShapes_) {
        context.strokeRect(frameOf(activeTransformingShapesSelectionBounds_));
        return true;
    }
    // The pen's first press: the first anchor and the handle being pulled out.
    if (auto pen = std::dynamic_pointer_cast<GVBezierShape>(creatingGraphic_)) {
        pen->drawSurfaceInCanvas(context, true, true, handlesColor());
        return true;
    }
    if (selectedGraphics_.empty()) return false;
    const bool multiFrame = shouldDrawMutiShapeTransformHandles() ||
                            (creatingGraphic_ && creatingGraphic_->shouldDrawBoundsWhenChanging());
    if (multiFrame && !graphicSelectionRect().isNull()) {
        // With one graphic selected and one being created, the new graphic draws its own bounds
        // and the common frame is left out.
        if (selectedGraphics_.size() == 1 && creatingGraphic_) {
            creatingGraphic_->drawSurfaceInCanvas(context, true, false, handlesColor());
            return true;
        }
        const QRectF frame = frameOf(graphicSelectionRect());
        drawRotationHandles(context, graphicSelectionRect(), 0, 1);
        context.strokeRect(frame);
        const QRectF r = graphicSelectionRect();
        auto handle = [&](double x, double y) {
            drawHandleAtPoint(context, QPointF(x * zoom, y * zoom), false, 1, 0, 0);
        };
        // A flat selection gets this far, since QRectF::isNull() needs both sides to be zero. For
        // one 100 wide and 0 high at the origin, the two handles at x 50 are skipped, as they
        // would fall on one point, and those at x 0 and 100 remain.
        if (r.height() > 0) {
            handle(r.center().x(), r.top());
            handle(r.center().x(), r.bottom());
        }
        if (r.width() > 0) {
            handle(r.left(), r.center().y());
            handle(r.right(), r.center().y());
        }
        handle(r.left(), r.top());
        handle(r.right(), r.top());
        handle(r.left(), r.bottom());
        handle(r.right(), r.bottom());
        return true;
    }
    // While a selected graphic is changing, the usual handles stay away. Only a single graphic
    // that asks for its bounds is still drawn.
    if (hasShapeInChangeTransaction()) {
        if (selectedGraphics_.size() == 1 && selectedGraphics_.front()->shouldDrawBoundsWhenChanging()) {
            selectedGraphics_.front()->drawSurfaceInCanvas(context, true, true, handlesColor());
            return true;
        }
        return false;
    }
    bool drew = false;
    for (const auto &graphic : selectedGraphics_) {
        if (graphic->hidden()) continue;
        graphic->drawSurfaceInCanvas(context, true, currentToolCanManipulateSelectedShapes(), handlesColor());
        drew = true;
    }
    return drew;
}

bool GVShapeLayer::drawRubberbandRectInSurface(cg::Context &context) {
    // A null rectangle means there is no band. The band is kept in layer coordinates and is zoomed
    // before rounding, so its edges are fitted to the view and not to the layer.
    if (rubberbandRect_.isNull()) return false;
    const double zoom = canvasZoom();
    const QRectF rect =
        GVIntegralRect(QRectF(rubberbandRect_.x() * zoom, rubberbandRect_.y() * zoom,
                              rubberbandRect_.width() * zoom, rubberbandRect_.height() * zoom));
    const QColor outline = GVStrokeColor();
    context.saveGState();
    // The fill is the outline color at a tenth of its strength and goes first, so the outline is
    // drawn over it at full color.
    context.setFillColor(cg::Color::rgb(outline.redF(), outline.greenF(), outline.blueF(), 0.1));
    context.fillRect(rect);
    context.setStrokeColor(cg::Color::fromQColor(outline));
    context.setLineWidth(1);
    context.strokeRect(rect);
    context.restoreGState();
    return true;
}

bool GVShapeLayer::currentToolCanManipulateSelectedShapes() const {
    const GVLayerCanvasServices *services = canvasServices();
    return services && currentToolCanManipulateSelectedShapes(services->selectedToolTag());
}

// Outlines a graphic that is not selected; selected ones already show their own frames and
// handles.
void GVShapeLayer::highlightGraphicOnSurface(const GVGraphicBase &base, GVCanvasSurfaceInterface &surface) {
    auto *graphic = dynamic_cast<const GVGraphic *>(&base);
    // A graphic that left the layer (replaced by a conversion, deleted) is outlined no more.
    if (!graphic || isGraphicSelected(*graphic) || indexOfGraphic(graphic) < 0) return;
    const std::optional<cg::Path> path = graphic->bezierPathForHighlight();
    if (!path) return;
    const double zoom = canvasZoom();
    const double b = KLGlobalBreath();
    const GVLayerCanvasServices *services = canvasServices();
    const double backing = services ? services->backingScaleFactor() : 1.0;
    cg::Context &context = surface.CGContext();
    context.saveGState();
    // Width and saturation follow the breath value. With a backing scale of 2, the line is 6 wide
    // at b = 0 and 10 at b = 1, while the blue goes from half to full saturation.
    context.setLineWidth(4 * b + 3 * backing);
    context.setStrokeColor(cg::Color::fromQColor(QColor::fromHsvF(2.0 / 3.0, 0.5 + 0.5 * b, 1, 1)));
    // Scaling the path and not the context keeps the line width free of the zoom.
    context.strokePath(QTransform::fromScale(zoom, zoom).map(path->toQPainterPath()));
    context.restoreGState();
}
