// The canvas's overlay: the pending overlay areas (canvas coordinates), the overlay surfaces, the
// ornaments, and the pass that redraws the pending area before a frame composites the overlay over
// the screen image. Overlay-only changes keep the screen image: they schedule a frame without
// destroying its cache.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasSurface.h"
#include "document/GVDocument.h"
#include "foundation/GVLog.h"
#include "foundation/KLGlobalColors.h"

#include <cfloat>
#include <cmath>

namespace {

// Empty rectangles get no special treatment: (10, 10, 5, 5) with (0, 0, 0, 0) gives (0, 0, 15,
// 15). Callers must keep them out.
QRectF unite(const QRectF &a, const QRectF &b) {
    const double x0 = std::min(a.x(), b.x()), y0 = std::min(a.y(), b.y());
    const double x1 = std::max(a.x() + a.width(), b.x() + b.width());
    const double y1 = std::max(a.y() + a.height(), b.y() + b.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// Rounds outwards so that no partly covered pixel is lost: x 1.2 with width 2.5 runs to 3.7 and
// becomes x 1 with width 3.
QRectF integral(const QRectF &rect) {
    const double x0 = std::floor(rect.x()), y0 = std::floor(rect.y());
    const double x1 = std::ceil(rect.x() + rect.width()), y1 = std::ceil(rect.y() + rect.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

// Sized in device pixels to the scroll view, or to the canvas without one. The size is checked on
// each call, so the surface follows a resize, while the document's colour space is read only when
// the surface is created.
GVCanvasSurface &GVCanvas::HUDSurface() {
    const QSizeF bounds = scrollView_ ? QSizeF(scrollView_->size()) : QSizeF(size());
    const QSizeF pixels(std::ceil(bounds.width() * retinaScale_), std::ceil(bounds.height() * retinaScale_));
    if (!hudSurface_) {
        auto document = this->document();
        hudSurface_ = GVCanvasSurface::surfaceWithSize(pixels, document ? document->colorSpace() : nullptr);
    }
    hudSurface_->reshapeToSize(pixels);
    return *hudSurface_;
}

// Created and sized by the same rules as HUDSurface(), but a separate surface.
GVCanvasSurface &GVCanvas::activeLayerSubSurface() {
    const QSizeF bounds = scrollView_ ? QSizeF(scrollView_->size()) : QSizeF(size());
    const QSizeF pixels(std::ceil(bounds.width() * retinaScale_), std::ceil(bounds.height() * retinaScale_));
    if (!activeLayerSubSurface_) {
        auto document = this->document();
        activeLayerSubSurface_ =
            GVCanvasSurface::surfaceWithSize(pixels, document ? document->colorSpace() : nullptr);
    }
    activeLayerSubSurface_->reshapeToSize(pixels);
    return *activeLayerSubSurface_;
}

void GVCanvas::resetSurfaceDisplay() {
    // Width -1 marks that nothing is pending. The append methods test for a negative width and
    // then take the new rectangle as it is, without uniting it with the mark.
    surfaceUpdateRectInCanvasCoord_ = QRectF(0, 0, -1, 0);
    surfaceNextClearRectInCanvasCoord_ = QRectF(0, 0, -1, 0);
}

namespace {

// Below zoom 1 an overlay rectangle grows by a few screen pixels' worth of canvas pixels, so that
// lines drawn a few pixels wide around canvas objects stay covered.
QRectF grownForOverlay(const QRectF &rect, double scale) {
    if (scale >= 1) return rect;
    // Six screen pixels on each side: at zoom 0.5 this is 12 canvas pixels, at 0.7 it is 8.57,
    // rounded up to 9.
    const double grow = std::ceil(float(6 / scale));
    return rect.adjusted(-grow, -grow, grow, grow);
}

} // namespace

void GVCanvas::appendSurfaceNeedsDisplayInCanvasRect(const QRectF &rect) {
    // Growing comes before the area test, so below zoom 1 an empty rectangle gains an area and
    // counts: at 0.5 a single point becomes 24 by 24.
    const QRectF r = grownForOverlay(rect, scale_);
    // A rectangle without area would only widen the pending area towards its origin.
    if (!(r.width() > 0) || !(r.height() > 0)) return;
    surfaceUpdateRectInCanvasCoord_ =
        surfaceUpdateRectInCanvasCoord_.width() < 0 ? r : unite(surfaceUpdateRectInCanvasCoord_, r);
}

// Only records the area, without scheduling a frame. The next redraw of the overlay unites it with
// the pending area.
void GVCanvas::appendClearOnNextSurfaceDrawInCanvasRect(const QRectF &rect) {
    const QRectF r = grownForOverlay(rect, scale_);
    if (!(r.width() > 0) || !(r.height() > 0)) return;
    surfaceNextClearRectInCanvasCoord_ =
        surfaceNextClearRectInCanvasCoord_.width() < 0 ? r : unite(surfaceNextClearRectInCanvasCoord_, r);
}

void GVCanvas::commitSurfaceNeedsDisplay() {
    // False marks an overlay-only change, which keeps the screen image's cache.
    setCanvasNeedsDisplayInRect(surfaceUpdateRectInCanvasCoord_, false);
}

void GVCanvas::commitSurfaceNeedsDisplayInCanvasWithRect(const QRectF &rect) {
    appendSurfaceNeedsDisplayInCanvasRect(rect);
    commitSurfaceNeedsDisplay();
}

void GVCanvas::setSurfaceNeedsDisplayInCanvasRect(const QRectF &rect) {
    // Tested before the rectangle can grow, so an empty one schedules nothing at any zoom, unlike
    // in commitSurfaceNeedsDisplayInCanvasWithRect.
    if (!(rect.width() > 0) || !(rect.height() > 0)) return;
    appendSurfaceNeedsDisplayInCanvasRect(rect);
    commitSurfaceNeedsDisplay();
}

void GVCanvas::setSurfaceNeedsDisplayInViewRect(const QRectF &rect) {
    appendSurfaceNeedsDisplayInCanvasRect(translateViewRectToCanvas(rect));
    commitSurfaceNeedsDisplay();
}

void GVCanvas::setSurfaceNeedsDisplay() {
    appendSurfaceNeedsDisplayInCanvasRect(translateViewRectToCanvas(visibleRect()));
    commitSurfaceNeedsDisplay();
}

// Marks the ornament's area but schedules no frame; a commit has to follow for it to show.
void GVCanvas::addSurfaceOrnament(const std::shared_ptr<GVCanvasSurfaceOrnament> &ornament) {
    if (!ornament) return;
    ornaments_.push_back(ornament);
    const QRectF area = ornament->canvasUpdateRect();
    if (area.width() > 0 && area.height() > 0) appendSurfaceNeedsDisplayInCanvasRect(area);
}

void GVCanvas::removeSurfaceOrnament(const std::shared_ptr<GVCanvasSurfaceOrnament> &ornament) {
    if (!ornament) return;
    // The area is marked so that the next redraw covers the place the ornament leaves. As with
    // adding, the commit is left to the caller.
    const QRectF area = ornament->canvasUpdateRect();
    if (area.width() > 0 && area.height() > 0) appendSurfaceNeedsDisplayInCanvasRect(area);
    std::erase(ornaments_, ornament);
}

void GVCanvas::cleanupOrnamentSurfaceRect() {
    if (ornamentCleanupRect_.width() > 0) {
        appendSurfaceNeedsDisplayInCanvasRect(ornamentCleanupRect_);
        ornamentCleanupRect_ = QRectF();
    }
}

// Brings the overlay surface up to date and tells whether it holds any drawing. The pending area
// goes from canvas to zoomed pixels, is rounded outwards, moved by the frame offset and cut to the
// surface. At zoom 2 with offset (-15, 0), (10, 10, 5.2, 5) becomes (20, 20, 11, 10) and then (5,
// 20, 11, 10).
bool GVCanvas::redrawSurfaceForFrame(QPointF canvasOrigin, QPointF blitFrameOrigin) {
    GVCanvasSurface &surface = HUDSurface();
    if (surfaceNeedsDisplay()) {
        QRectF a = surfaceUpdateRectInCanvasCoord_;
        if (surfaceNextClearRectInCanvasCoord_.width() > 0) a = unite(a, surfaceNextClearRectInCanvasCoord_);
        a = integral(QRectF(a.x() * scale_, a.y() * scale_, a.width() * scale_, a.height() * scale_));
        const QPointF t = canvasOrigin - blitFrameOrigin;
        a = surface.intersectRect(a.translated(t));
        // Reset before drawing, so an area appended while drawing stays pending for the next frame
        // instead of being wiped.
        resetSurfaceDisplay();
        surface.setFrameCanvasOffset(t);
        if (a.width() > 0 && a.height() > 0) {
            surface.drawSCTMRect(a, [&](cg::BitmapContext &context) {
                bool drew = false;
                if (ns::UserDefaults::standardUserDefaults().boolForKey(
                        QStringLiteral("drawSurfaceUpdateRects"))) {
                    QColor inverted = KLGlobalNSColor();
                    inverted.setHsvF(std::fmod(inverted.hsvHueF() + 0.5f, 1.0f), inverted.hsvSaturationF(),
                                     inverted.valueF());
                    context.setStrokeColor(cg::Color::fromQColor(inverted));
                    // Drawn before the translation, as the area is in surface coordinates here.
                    // The half-pixel inset puts the line on pixel centres.
                    context.strokeRect(a.adjusted(0.5, 0.5, -0.5, -0.5));
                    drew = true;
                }
                context.translateCTM(t.x(), t.y());
                // The context is now shifted by the offset, so the area is shifted back to match
                // the zoomed canvas coordinates used for drawing.
                drew |= drawSCTMRect(a.translated(-t), surface);
                return drew;
            });
        }
    }
    return !surface.isClear();
}

ci::CIImagePtr GVCanvas::compositeSurfaceToScreenImage(const ci::CIImagePtr &screen, const QRectF &,
                                                       QPointF canvasOrigin, QPointF blitFrameOrigin) {
    // Whatever this pass drew, the surface may hold earlier drawing outside its area: only a clear
    // surface leaves the screen image alone.
    if (!redrawSurfaceForFrame(canvasOrigin, blitFrameOrigin)) return screen;
    ci::CIImagePtr overlay = HUDSurface().CIImage();
    if (!overlay) return screen;
    // An offset that is practically zero is skipped, which saves a needless image step.
    if (std::abs(surfaceXOffset_) > double(FLT_EPSILON))
        overlay = overlay->imageByTranslating(surfaceXOffset_, 0);
    return overlay->imageByCompositingOverImage(screen);
}

// The inverse of translateViewRectToSurface. At retina scale 2 with the visible part starting at
// (100, 50), surface point (40, 20) is view point (120, 60).
QRectF GVCanvas::translateSurfaceRectToView(const QRectF &rect) const {
    const QPointF origin = visibleRect().topLeft();
    return QRectF(rect.x() / retinaScale_ + origin.x(), rect.y() / retinaScale_ + origin.y(),
                  rect.width() / retinaScale_, rect.height() / retinaScale_);
}

QRectF GVCanvas::translateViewRectToSurface(const QRectF &rect) const {
    const QPointF origin = visibleRect().topLeft();
    return QRectF((rect.x() - origin.x()) * retinaScale_, (rect.y() - origin.y()) * retinaScale_,
                  rect.width() * retinaScale_, rect.height() * retinaScale_);
}

// In device pixels, with the gutter rounded down to whole ones. Asking for the size goes through
// HUDSurface(), so this call may create or resize the surface.
QRectF GVCanvas::surfaceExtent() {
    const QPointF origin = visibleRect().topLeft() * retinaScale_;
    const QPointF gutter(std::floor(gutter_.x() * retinaScale_), std::floor(gutter_.y() * retinaScale_));
    return QRectF(origin - gutter, HUDSurface().size());
}

void GVCanvas::reportInvalidHandle(const QString &message) {
    // Only the first message of a canvas is logged, so a fault met in each frame doesn't flood the
    // log.
    if (reportedInvalidHandle_) return;
    reportedInvalidHandle_ = true;
    GVLog(message);
}
