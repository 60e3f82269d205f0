// The canvas's geometry: the conversions between canvas, view, surface, widget and screen
// coordinates, where an event lands on the image, the usable part of the view, the document view's
// frame and gutter, scrolling a canvas point to a place, and the centre points kept across resizes.
// Rectangles convert outwards, so a converted rectangle always covers every pixel the original
// touches.

#include "canvas/GVCanvas.h"

#include "canvas/GVCISWView.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "foundation/KLDispatch.h"

#include <QCursor>
#include <QDateTime>
#include <cmath>

namespace {

// Round to nearest, ties to even.
double roundEven(double value) {
    // nearbyint follows the floating-point rounding mode, which is ties-to-even by default: 2.5
    // gives 2 and 3.5 gives 4, where std::round would give 3 and 4.
    return std::nearbyint(value);
}

QPointF roundEven(QPointF point) {
    return QPointF(roundEven(point.x()), roundEven(point.y()));
}

// The opening fit follows the view. Only a new fit rescales: the same zoom keeps the screen image the
// canvas already has.
void refitOpeningFit(GVCanvas &canvas) {
    if (!canvas.keepsOpeningFit()) return;
    // The fit is worked out afresh each time, so it is compared with a tolerance; an exact
    // comparison could rescale over a difference in the last digits.
    if (const double fit = canvas.openingFitScale(); std::abs(fit - canvas.scale()) > 1e-6)
        canvas.setScale(fit, false, true);
}

} // namespace

// ---- Derived sizes ----

QSizeF GVCanvas::imageSize() const {
    auto document = this->document();
    return document ? document->canvasSize() : QSizeF(0, 0);
}

QRectF GVCanvas::scaledCanvasBoundsPX() const {
    const QSizeF size = imageSize();
    return QRectF(0, 0, std::max(1.0, std::floor(size.width() * scale_)),
                  std::max(1.0, std::floor(size.height() * scale_)));
}

// The same bounds in points: 500 pixels at a retinaScale_ of 2 are 250 points. fitToScrollView()
// sizes the frame and the gutter from these.
QRectF GVCanvas::scaledCanvasBoundsPT() const {
    const QRectF px = scaledCanvasBoundsPX();
    return QRectF(px.x() / retinaScale_, px.y() / retinaScale_, px.width() / retinaScale_,
                  px.height() / retinaScale_);
}

QRectF GVCanvas::scaledCanvasFrame() const {
    return scaledCanvasBoundsPX().translated(gutter_);
}

// ---- Points and rectangles ----

QPointF GVCanvas::translateViewPointToCanvas(QPointF view) const {
    // The gutter comes off first because it is in view points and does not zoom. With a gutter of
    // 20, a zoom of 2 and a retinaScale_ of 2, view 120 gives 100 / 2 * 2 = canvas 100.
    return (view - gutter_) / scale_ * retinaScale_;
}

// The exact inverse of translateViewPointToCanvas(): with the same numbers canvas 100 gives 20 + 2
// * (100 / 2) = view 120. Nothing is rounded, so a round trip keeps fractions.
QPointF GVCanvas::translateCanvasPointToView(QPointF canvas) const {
    return gutter_ + scale_ * (canvas / retinaScale_);
}

// Flooring names the pixel that holds the point. It also keeps points just off the image outside
// it: -0.3 becomes -1, where truncation would give pixel 0.
QPointF GVCanvas::translateViewPointToCanvasf(QPointF view) const {
    const QPointF p = translateViewPointToCanvas(view);
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}

QPointF GVCanvas::translateCanvasPointToViewf(QPointF canvas) const {
    const QPointF p = translateCanvasPointToView(canvas);
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}

// The origin is floored and the size is rounded up. With no gutter, a zoom of 2 and a retinaScale_
// of 1, view x 3 with width 4 is canvas 1.5 to 3.5, and the result runs from 1 to 4. Rounding
// happens before the multiplication by retinaScale_, so at 2 the edges fall on even canvas pixels.
QRectF GVCanvas::translateViewRectToCanvas(const QRectF &view) const {
    const double ox = (view.x() - gutter_.x()) / scale_;
    const double oy = (view.y() - gutter_.y()) / scale_;
    const double x0 = std::floor(ox), y0 = std::floor(oy);
    // The fraction lost by flooring the origin is added back before rounding up. Without it the
    // example above would get a width of 2 and end at 3, short of 3.5.
    const double w = std::ceil(view.width() / scale_ + (ox - x0));
    const double h = std::ceil(view.height() / scale_ + (oy - y0));
    return QRectF(x0 * retinaScale_, y0 * retinaScale_, w * retinaScale_, h * retinaScale_);
}

QRectF GVCanvas::translateCanvasRectToView(const QRectF &canvas) const {
    const double ax = canvas.x() / retinaScale_, ay = canvas.y() / retinaScale_;
    const double bw = canvas.width() / retinaScale_, bh = canvas.height() / retinaScale_;
    const double fx = std::floor(ax * scale_), fy = std::floor(ay * scale_);
    const double w = std::ceil(scale_ * bw + (ax * scale_ - fx));
    const double h = std::ceil(scale_ * bh + (ay * scale_ - fy));
    return QRectF(gutter_.x() + fx, gutter_.y() + fy, w, h);
}

// Surface coordinates are canvas coordinates times the zoom, with no gutter and no backing scale.
// This conversion does not round, so edges may be fractional.
QRectF GVCanvas::translateCanvasRectToSurface(const QRectF &canvas) const {
    return QRectF(canvas.x() * scale_, canvas.y() * scale_, canvas.width() * scale_,
                  canvas.height() * scale_);
}

// The matrix is built on first use and kept. It depends on the zoom, the backing scale and the
// gutter, so code that changes one of them has to reset toViewTransform_, as fitToScrollView()
// does after it moves the gutter.
QTransform GVCanvas::toViewTransform() {
    if (!toViewTransform_) {
        QTransform transform;
        // Applied to a canvas point: first ÷ retinaScale, then × scale, then + gutter.
        if (retinaScale_ > 1) transform = QTransform::fromScale(1 / retinaScale_, 1 / retinaScale_);
        transform *= QTransform::fromScale(scale_, scale_);
        transform *= QTransform::fromTranslate(gutter_.x(), gutter_.y());
        toViewTransform_ = transform;
    }
    return *toViewTransform_;
}

// Widget y runs down and view y runs up, so y is measured from the top of the visible rectangle.
// With the visible rectangle at y 100 and 400 high, widget y 0 is view y 500 and widget y 400 is
// view y 100.
QPointF GVCanvas::viewPointFromWidgetPoint(QPointF widget) const {
    const QRectF visible = visibleRect();
    return QPointF(visible.x() + widget.x(), visible.y() + visible.height() - widget.y());
}

QPointF GVCanvas::widgetPointFromViewPoint(QPointF view) const {
    const QRectF visible = visibleRect();
    return QPointF(view.x() - visible.x(), visible.y() + visible.height() - view.y());
}

// Because of the flip, the widget's top-left corner is the view rectangle's corner at its largest
// y. Converting the view origin instead would put the rectangle one height too low.
QRectF GVCanvas::widgetRectFromViewRect(const QRectF &view) const {
    const QPointF topLeft = widgetPointFromViewPoint(QPointF(view.x(), view.y() + view.height()));
    return QRectF(topLeft, view.size());
}

QRectF GVCanvas::viewRectFromWidgetRect(const QRectF &widget) const {
    const QPointF bottomLeft = viewPointFromWidgetPoint(QPointF(widget.x(), widget.y() + widget.height()));
    return QRectF(bottomLeft, widget.size());
}

// The screen: Qt's global coordinates, y down. A canvas without a window answers the zero point.
QPointF GVCanvas::translateCanvasPointToScreen(QPointF canvas) const {
    if (!window()) return QPointF();
    return QPointF(mapToGlobal(widgetPointFromViewPoint(translateCanvasPointToView(canvas))));
}

QRectF GVCanvas::translateCanvasRectToScreen(const QRectF &canvas) const {
    if (!window()) return QRectF();
    const QRectF widgetRect = widgetRectFromViewRect(translateCanvasRectToView(canvas));
    // Only the corner is mapped to the screen; the size carries over unchanged.
    return QRectF(QPointF(mapToGlobal(widgetRect.topLeft())), widgetRect.size());
}

QPointF GVCanvas::translateScreenPointToCanvas(QPointF screen) const {
    return translateViewPointToCanvas(viewPointFromWidgetPoint(QPointF(mapFromGlobal(screen))));
}

QRectF GVCanvas::translateScreenRectToCanvas(const QRectF &screen) const {
    const QPointF topLeft = QPointF(mapFromGlobal(screen.topLeft()));
    return translateViewRectToCanvas(viewRectFromWidgetRect(QRectF(topLeft, screen.size())));
}

// ---- Events ----

QPointF GVCanvas::canvasLocationFromEvent(const LocatedEvent *event) const {
    // Key and modifier events, like a missing event, are answered with where the pointer is now.
    if (!event || event->kind == LocatedEvent::None || event->kind == LocatedEvent::KeyDown ||
        event->kind == LocatedEvent::KeyUp || event->kind == LocatedEvent::FlagsChanged)
        return canvasLocationWithoutEvent();
    // A canvas location already carried by the event is returned as it is, without rounding.
    if (event->canvasLocation) return *event->canvasLocation;
    // Rounding happens in backing pixels, before the zoom is divided out. With no gutter, a
    // retinaScale_ of 2 and a zoom of 4, view x 10.3 becomes 20.6, then 20, then canvas 5.0; a
    // tablet drag gives 5.15. Zoomed in, the result can still be a fraction of a canvas pixel: 21
    // gives 5.25.
    QPointF p = viewPointFromWidgetPoint(event->widgetLocation) - gutter_;
    if (retinaScale_ > 1) p *= retinaScale_;
    // A tablet drag keeps its fraction; everything else lands on whole backing pixels.
    if (!(event->kind == LocatedEvent::MouseDragged && event->tabletPoint))
        p = QPointF(std::floor(p.x()), std::floor(p.y()));
    return p / scale_;
}

// The pixel under the event, where canvasLocationFromEventn() gives the nearest whole coordinate:
// 5.6 is 5 here and 6 there.
QPointF GVCanvas::canvasLocationFromEventf(const LocatedEvent *event) const {
    const QPointF p = canvasLocationFromEvent(event);
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}

QPointF GVCanvas::canvasLocationFromEventn(const LocatedEvent *event) const {
    return roundEven(canvasLocationFromEvent(event));
}

QPointF GVCanvas::canvasLocationWithoutEvent() const {
    const QPointF widget = QPointF(mapFromGlobal(QCursor::pos()));
    return translateViewPointToCanvas(viewPointFromWidgetPoint(widget));
}

// ---- The visible and usable rectangles ----

QRectF GVCanvas::visibleRect() const {
    if (scrollView_) return scrollView_->documentVisibleRect();
    return QRectF(0, 0, width(), height());
}

// The visible rectangle less what the tool picker and the inspector cover. The delta is how far
// its origin moved from the visible one, which scrollCanvasPointToViewPoint() needs to get back to
// the scroll origin.
QRectF GVCanvas::usableViewRectGettingDelta(QPointF *delta) const {
    QRectF rect = visibleRect();
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(QStringLiteral("floatInspectors"))) {
        if (delta) *delta = QPointF(0, 0);
        return rect;
    }
    if (window_ && defaults.boolForKey(QStringLiteral("smallFloatingToolsPalette")) &&
        !window_->toolPickerIsHidden()) {
        const QRectF picker = window_->toolPickerPaletteFrame();
        const double e = picker.x() + picker.width();
        // setX moves the left edge and leaves the right one in place, so the width shrinks too: 0
        // to 1000 with a picker ending at 60 becomes 60 to 1000.
        rect.setX(rect.x() + e);
    }
    // The inspector's width comes off the right side, so this step leaves the origin and the delta
    // alone.
    if (window_ &&
        (defaults.boolForKey(QStringLiteral("canvasSplitViewOverscroll")) ||
         defaults.boolForKey(QStringLiteral("palettesUseLiquidGlass"))) &&
        !window_->toolInspectorIsHidden() && !defaults.boolForKey(QStringLiteral("opaqueInspectorPalette")))
        rect.setWidth(rect.width() - window_->toolInspectorContainerWidth());
    // The rulers and the always-shown scroll bars sit in the scroll view's margins, outside its
    // viewport: the visible rectangle already leaves them out. Taking them off again would put the
    // middle of the view half a scroll bar up and left of where it shows (a fitted picture then
    // touched the top of the view and left a gap below).
    if (delta) *delta = rect.topLeft() - visibleRect().topLeft();
    return rect;
}

// ---- Frame and gutter ----

void GVCanvas::fitToScrollView() {
    // Works out the document view's size and the gutter for the current zoom, then restores
    // whichever centre point has to hold. Scale changes must come before it, since both results
    // depend on the scaled image size.
    if (!document()) return;
    fittedImageSize_ = imageSize();
    const QSizeF c = scaledCanvasBoundsPT().size();
    QSizeF s;
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const bool superScroll = defaults.boolForKey(QStringLiteral("superScrollCanvas"));
    if (superScroll) {
        QSizeF v = scrollView_ ? QSizeF(scrollView_->size()) : QSizeF(size());
        if (scrollView_ && scrollView_->rulersVisible())
            v -= QSizeF(scrollView_->verticalRulerWidth(), scrollView_->horizontalRulerHeight());
        // The extra room lets the image be scrolled almost out of view. For a view 800 wide and an
        // image of 500 this is 1600 - 200 + 500 = 1900, which leaves a gutter of 700 on each side,
        // so at either end of the scroll 100 points of the image still show.
        s = QSizeF(2 * v.width() - 200 + c.width(), 2 * v.height() - 200 + c.height());
        if (scrollView_ && scrollView_->scrollerStyle() == GVCanvasScrollView::ScrollerStyle::Legacy) {
            // Legacy scrollers take up room: the vertical one narrows the width and the horizontal
            // one lowers the height. The width test below sees the width already reduced here, so
            // the order matters.
            if (s.height() > v.height()) s.setWidth(s.width() - scrollView_->verticalScrollerWidth());
            if (s.width() > v.width()) s.setHeight(s.height() - scrollView_->horizontalScrollerHeight());
        }
    } else {
        s = visibleRect().size();
    }
    // The frame is never smaller than the image, so the gutter cannot turn negative. It is floored
    // to whole points: an image of 301 in a frame of 800 gets 249 on the left and the remaining
    // 250 on the right.
    const QSizeF f(std::max(c.width(), s.width()), std::max(c.height(), s.height()));
    gutter_ = QPointF(std::max(0.0, std::floor((f.width() - c.width()) * 0.5)),
                      std::max(0.0, std::floor((f.height() - c.height()) * 0.5)));
    const QRectF newFrame(QPointF(0, 0), f);
    if (frame_ != newFrame) {
        frame_ = newFrame;
        if (scrollView_) scrollView_->setDocumentSize(f);
    }
    // Scrolling has to wait until the new gutter and document size are in place, because the
    // point's view position is computed from the gutter.
    if (scrollView_ && scrollView_->inLiveResize() && superScroll)
        scrollCanvasPointToCenterOfView(viewWillStartLiveResizeMidpoint_);
    // The cached matrix still holds the previous gutter.
    toViewTransform_.reset();
    if (window_ && (window_->enteringFullScreen() || window_->exitingFullScreen())) {
        scrollCanvasPointToCenterOfView(fullScreenCenterPoint_);
        setSurfaceNeedsDisplay();
    }
    updateRulerPositions();
    recenterNotch();
    // Kept after the scrolling above, so the point recorded is the centre that is finally shown.
    updateLastKnownCanvasCenterPoint();
}

// ---- Scrolling ----

void GVCanvas::scrollCanvasPointToViewPoint(QPointF canvasPoint, QPointF viewPoint) {
    if (!document() || !scrollView_) return;
    const QPointF point = roundEven(canvasPoint);
    QPointF delta;
    const QRectF usable = usableViewRectGettingDelta(&delta);
    const QPointF c = translateCanvasPointToView(point) - viewPoint;
    // The usable origin less the delta is the visible origin, so the view scrolls by the distance
    // between the point and its target. With a visible origin of 100, a usable origin of 160 and a
    // delta of 60, a point at view 900 wanted at 500 scrolls to 160 + 400 - 60 = 500, a move of
    // 400.
    scrollPoint(roundEven(usable.topLeft() + c - delta));
}

void GVCanvas::scrollCanvasPointToCenterOfView(QPointF canvasPoint) {
    if (!document()) return;
    // The centre of the usable part, so the point is not centred behind a palette that covers one
    // side.
    scrollCanvasPointToViewPoint(canvasPoint, usableViewRect().center());
}

void GVCanvas::centerImageInScrollView() {
    auto document = this->document();
    if (!document) return;
    scrollCanvasPointToCenterOfView(document->canvasBounds().center());
}

void GVCanvas::canvasDidResize() {
    if (!document()) return;
    // Refit first: centring works in the view's new frame and gutter, not the old size's.
    fitToScrollView();
    centerImageInScrollView();
    setSurfaceNeedsDisplay();
    setNeedsDisplay();
}

void GVCanvas::scrollPoint(QPointF viewPoint) {
    if (scrollView_) scrollView_->scrollClipViewToPoint(viewPoint);
}

void GVCanvas::scrollViewByDelta(QPointF delta) {
    if (!scrollView_) return;
    scrollPoint(scrollView_->clipOrigin() + delta);
}

void GVCanvas::scrollCanvasByDelta(QPointF delta) {
    // A difference between two canvas points has no gutter in it, so only the zoom and the backing
    // scale apply: 10 canvas pixels at a zoom of 4 and a retinaScale_ of 2 are 20 view points.
    scrollViewByDelta(delta * (scale_ / retinaScale_));
}

void GVCanvas::scrollPointToUnderCursor(QPointF canvasPoint) {
    // Scrolling by a distance raises the canvas location under a still pointer by that same
    // distance, so the difference between the two points brings canvasPoint under it, as far as
    // the view can scroll.
    scrollCanvasByDelta(canvasPoint - canvasLocationWithoutEvent());
}

void GVCanvas::caputreCurrentMouseLocationForMagnify() {
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // The anchor is taken afresh only after a pause of more than 0.4 seconds, so a run of magnify
    // events zooms about one point. The time is renewed on every call: events 0.3 seconds apart
    // keep the first anchor however long the run lasts.
    if (now - lastMagnifyTime_ > 0.4) magnifyMouseCanvasLocation_ = canvasLocationWithoutEvent();
    lastMagnifyTime_ = now;
}

// ---- Centre points ----

QPointF GVCanvas::canvasLocationInCenterOfScrollView() const {
    return translateViewPointToCanvas(usableViewRect().center());
}

void GVCanvas::updateLastKnownCanvasCenterPoint() {
    lastKnownCanvasCenterPoint_ = canvasLocationInCenterOfScrollView();
}

void GVCanvas::saveLastKnownCanvasCenterPointRelativeToWindow() {
    // The corner is kept in canvas coordinates, so it still names the same spot of the image after
    // the gutter or the zoom has changed. moveLastKnownCanvasCenterPointRelativeToWindowBack()
    // relies on this having been called first.
    savedScrollPoint_ = translateViewPointToCanvas(visibleRect().topLeft());
}

void GVCanvas::moveLastKnownCanvasCenterPointRelativeToWindowBack() {
    scrollPoint(translateCanvasPointToView(savedScrollPoint_));
}

bool GVCanvas::mouseLocationIsOverCanvas() const {
    const QPointF view = viewPointFromWidgetPoint(QPointF(mapFromGlobal(QCursor::pos())));
    // The whole visible rectangle counts, including the parts usableViewRect() leaves out under
    // palettes.
    return visibleRect().contains(view);
}

void GVCanvas::updateCursorLocationWithEvent(const LocatedEvent *event) {
    // The event is copied because the block runs later, when the caller's pointer may no longer be
    // valid. The canvas is held weakly for the same reason.
    std::optional<LocatedEvent> copy;
    if (event) copy = *event;
    QPointer<GVCanvas> weak(this);
    KLCoalesceIn(
        [weak, copy] {
            if (!weak) return;
            QPointF p = weak->canvasLocationFromEventf(copy ? &*copy : nullptr);
            // The flipped axis counts pixel rows from the other edge, hence the -1: in an image
            // 100 high, row 0 becomes 99 and row 99 becomes 0.
            if (ns::UserDefaults::standardUserDefaults().boolForKey(
                    QStringLiteral("flippedYAxisPenPosition")))
                p.setY(weak->imageSize().height() - p.y() - 1);
            if (weak->window_) weak->window_->setPenPosition(p);
        },
        KLCoalesceKey(this), 1.0 / 15);
}

// ---- Live resize, frame changes and scrolling ----

void GVCanvas::viewWillStartLiveResize() {
    // Recorded before the size changes; fitToScrollView() and viewDidEndLiveResize() scroll back
    // to this point.
    viewWillStartLiveResizeMidpoint_ = canvasLocationInCenterOfScrollView();
    if (window_ && window_->isMainWindow()) {
        for (GVCanvas *other : window_->canvasesOfOtherTabs()) {
            // A tab still waiting to be recentred is passed over, so the midpoint it saved earlier
            // is not overwritten by one from a later resize.
            if (!other || other == this || other->needsToCenterToResizeMidpointOnTabReveal()) continue;
            other->viewWillStartLiveResize();
            other->setNeedsToCenterToResizeMidpointOnTabReveal(true);
        }
    }
    updateFrame();
}

void GVCanvas::viewDidEndLiveResize() {
    // The zoom is settled first, then the point is centred, since its view position depends on the
    // zoom.
    refitOpeningFit(*this);
    scrollCanvasPointToCenterOfView(viewWillStartLiveResizeMidpoint_);
    updateFrame();
}

void GVCanvas::scrollViewDidSetFrame() {
    // Keeping the scale to fit rescales on every frame change, even in the middle of a live
    // resize, unlike the opening fit below.
    if (shouldKeepScaleToFit_) {
        setScale(scaleToFitSize(), false, true);
    } else if (!scrollView_ || !scrollView_->inLiveResize()) {
        // During a burst of resizes (a maximise, a drag of the window's edge) the fit waits for its
        // end: one new screen image per burst.
        refitOpeningFit(*this);
    }
    // The gutter and document size are worked out for the scale just chosen, so this stays after
    // both branches.
    fitToScrollView();
    updateFrame();
    // Messages over the canvas follow it.
    if (QWidget *top = window())
        for (KLPopMessageWindow *message :
             top->findChildren<KLPopMessageWindow *>(Qt::FindDirectChildrenOnly))
            message->centerInParent();
}

void GVCanvas::viewDidScroll() {
    setSurfaceNeedsDisplay();
    updateFrame();
}

void GVCanvas::updateFrame() {
    // Parts of the picture changed while out of view are drawn as they come into it.
    revealStaleBlitPixels();
    if (swView_) {
        // The rendering view covers exactly the visible part of the view: the whole widget.
        if (swView_->geometry() != rect()) swView_->setGeometry(rect());
        swView_->update();
    }
    // Posted on each call, and resizes call this too, so observers can be notified when nothing
    // has scrolled.
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasDidScrollNotification, this);
    updateLastKnownCanvasCenterPoint();
}

void GVCanvas::canvasOriginDidChangeNotification() {
    if (window_) window_->updateCanvasSizeLabel();
    updateRulerPositions();
    updateLastKnownCanvasCenterPoint();
    setSurfaceNeedsDisplay();
}

// The area to redraw when a guide moves: the box around its old and new lines, grown by 4 points
// each way. A vertical guide going from view x 100 to 130 gives 96 to 134 across the visible
// height.
QRectF GVCanvas::updateRectForGuideMove(qint64 from, qint64 to, bool vertical) const {
    const QRectF visible = visibleRect();
    auto line = [&](qint64 location) {
        // The location is used for both coordinates; the line below reads only the one its
        // direction needs.
        const QPointF view = translateCanvasPointToView(QPointF(double(location), double(location)));
        return vertical ? QRectF(view.x(), visible.y(), 0, visible.height())
                        : QRectF(visible.x(), view.y(), visible.width(), 0);
    };
    const QRectF a = line(from), b = line(to);
    const double x0 = std::min(a.x(), b.x()), y0 = std::min(a.y(), b.y());
    const double x1 = std::max(a.x() + a.width(), b.x() + b.width());
    const double y1 = std::max(a.y() + a.height(), b.y() + b.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0).adjusted(-4, -4, 4, 4);
}
