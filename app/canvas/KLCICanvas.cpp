/*
 * Shows one image zoomed and scrolled inside a scroll view, over a checkerboard, an optional
 * border and a plain backdrop. Zoom requests from buttons, slider, wheel and gestures end in
 * setScale(), which clamps the value, lays out again through updateFrame() and scrolls so that a
 * chosen image point stays in place. updateFrame() derives the virtual frame and the centring
 * offset, and every conversion between view points and image pixels depends on that offset and the
 * current scale. Painting runs from the child rendering view back into the canvas, where
 * framePicture() composes the layers that are then rendered to a raster image. Image and view
 * coordinates have y up, while widget positions have y down.
 */
#include "canvas/KLCICanvas.h"

#include "canvas/KLPopMessageWindow.h"
#include "ci/CIContext.h"
#include "ci/CIRect.h"
#include "ci/CIVector.h"
#include "filters/KLStrokedBoxFilter.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVTheme.h"
#include "foundation/KLNSViewAdditions.h"
#include "ns/Application.h"
#include "ns/Binding.h"
#include "ns/Button.h"
#include "ns/Clock.h"
#include "ns/Event.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>
#include <array>
#include <cmath>

namespace {

// Single-precision machine epsilon, used as an absolute tolerance when two scales or backing
// scales are compared.
constexpr double kEpsilon = 1.1920928955078125e-07;
constexpr double kMinScale = 0.01, kMaxScale = 1000;

// The zoom steps, largest first.
constexpr std::array<double, 23> kSteps{30,  20,  15,  10,   8,   6,    4,   3,     2,    1.5,   1,   0.75,
                                        0.5, 0.4, 0.3, 0.25, 0.2, 0.15, 0.1, 0.075, 0.05, 0.025, 0.01};

// Under the default rounding mode ties go to the even integer, so 2.5 becomes 2 and 3.5 becomes 4.
QPointF roundedEven(const QPointF &p) {
    return QPointF(std::nearbyint(p.x()), std::nearbyint(p.y()));
}

// Only mouse button, drag and move events count. With Control held during any other kind of event,
// or with no current event, the answer is false, so setScale() does not round.
bool controlHeldInMouseEvent() {
    const ns::Application *app = ns::Application::sharedApplication();
    const ns::Event *event = app ? app->currentEvent() : nullptr;
    if (!event) return false;
    switch (event->type()) {
    case ns::Event::LeftMouseDown:
    case ns::Event::LeftMouseUp:
    case ns::Event::LeftMouseDragged:
    case ns::Event::RightMouseDown:
    case ns::Event::RightMouseUp:
    case ns::Event::RightMouseDragged:
    case ns::Event::OtherMouseDown:
    case ns::Event::OtherMouseUp:
    case ns::Event::OtherMouseDragged:
    case ns::Event::MouseMoved:
        return (event->modifierFlags() & ns::Event::ControlKeyMask) != 0;
    default:
        return false;
    }
}

} // namespace

// ---- steps, label and slider transformer ----

double KLNextCanvasScaleUp(bool *stoppedAtFit, double current, double fit) {
    // From 30 upwards the step is 10 and the result is whole: 30 gives 40 and 35.5 gives 45. Below
    // that the table is walked from its smallest entry to the first one above the current scale.
    // Comparing as floats keeps a scale that differs from a step only by double rounding noise
    // from landing on the same step again.
    double next = 1;
    if (current >= 30) {
        next = std::floor(current + 10);
    } else {
        bool found = false;
        for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
            if (float(*it) > float(current)) {
                next = *it;
                found = true;
                break;
            }
        if (!found) next = 1;
    }
    // The fit scale is an extra stop when it lies strictly between the two. With current 0.5, fit
    // 0.6 and next 0.75 the result is 0.6, and the following call goes on to 0.75. The flag is
    // only ever set to true, so the caller has to initialise it.
    if (current < fit && fit < next) {
        if (stoppedAtFit) *stoppedAtFit = true;
        return fit;
    }
    return next;
}

double KLNextCanvasScaleDown(bool *stoppedAtFit, double current, double fit) {
    // Halving is the fallback when no table step is smaller: 0.01 gives 0.005, which setScale()
    // clamps back to 0.01. Above 30 the step is 10, so 45 gives 35, while exactly 30 uses the
    // table and gives 20.
    double next = current * 0.5;
    if (current > 30) {
        next = std::ceil(current - 10);
    } else {
        for (const double step : kSteps)
            if (float(step) < float(current)) {
                next = step;
                break;
            }
    }
    if (current > fit && fit > next) {
        if (stoppedAtFit) *stoppedAtFit = true;
        return fit;
    }
    return next;
}

// The cast to float drops double noise before rounding up: 0.07 * 100 is slightly above 7 in
// double precision but labels as 7%, while 0.333 labels as 34%.
QString KLCanvasScaleLabel(double scale) {
    const int n = scale < 0.01 ? 1 : int(std::ceil(float(scale * 100)));
    return QString::asprintf("%d%%", n);
}

// Scale 1 sits at slider position 0, where both branches meet. Scale 0.25 maps to -0.75 and scale
// 256 to 1, because the eighth root of 256 is 2.
QVariant KLCanvasSliderScaleTransformer::transformedValue(const QVariant &value) const {
    const double k = value.toDouble();
    return k > 1 ? std::pow(k, 1.0 / 8) - 1 : k - 1;
}

// Position 0.5 gives 1.5^8, about 25.6. Position -1 gives scale 0, which setScale() raises to its
// minimum.
QVariant KLCanvasSliderScaleTransformer::reverseTransformedValue(const QVariant &value) const {
    const double x = value.toDouble();
    return x <= 0 ? 1 + x : std::pow(1 + x, 8);
}

void KLRegisterCanvasSliderScaleTransformers() {
    ns::ValueTransformer::setValueTransformer(std::make_shared<KLCanvasSliderScaleTransformer>(),
                                              QStringLiteral("KLCanvasSliderScaleTransformer"));
    ns::ValueTransformer::setValueTransformer(std::make_shared<GVCanvasSliderScaleTransformer>(),
                                              QStringLiteral("GVCanvasSliderScaleTransformer"));
}

// ---- KLMetalCIView ----

KLMetalCIView::KLMetalCIView(QWidget *parent) : QWidget(parent) {
    // The draw delegate covers the whole widget, so Qt need not erase it first. Mouse events pass
    // through to the canvas, which handles all input.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The rectangle grows outwards to whole coordinates, so (0.5, 0.5, 10, 10) becomes (0, 0, 11, 11).
// A negative width means nothing is marked yet, and that placeholder must not be united with a
// real rectangle.
void KLMetalCIView::setNeedsDisplayInRect(const QRectF &rect) {
    const QRectF integral = QRectF(rect.toAlignedRect());
    currentUpdateRect_ = currentUpdateRect_.width() < 0 ? integral : currentUpdateRect_.united(integral);
    update(integral.toAlignedRect());
}

void KLMetalCIView::setNeedsDisplay() {
    setNeedsDisplayInRect(QRectF(rect()));
}

void KLMetalCIView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const double s = devicePixelRatioF();
    // A paint can arrive without any mark, for example when the window is exposed; then the
    // event's own rectangle is used. The result is converted to backing pixels and clipped to the
    // widget.
    QRectF update = currentUpdateRect_.width() < 0 ? QRectF(event->rect()) : currentUpdateRect_;
    update = QRectF(update.x() * s, update.y() * s, update.width() * s, update.height() * s)
                 .intersected(QRectF(0, 0, width() * s, height() * s));
    // Reset before drawing, so that a rectangle marked while the delegate runs is kept for the
    // next frame.
    resetDisplayRect();
    if (drawDelegate_) drawDelegate_(this, update, painter);
}

// ---- KLCICanvas ----

KLCICanvas::KLCICanvas(KLScrollView *scrollView) : QWidget(nullptr), scrollView_(scrollView) {
    // Keyboard focus is needed for the Space key to start hand scrolling.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    metalView_ = new KLMetalCIView(this);
    metalView_->setDrawDelegate([this](KLMetalCIView *view, const QRectF &updateRect, QPainter &painter) {
        drawInKLMetalCIView(view, updateRect, painter);
    });
    if (scrollView_) {
        scrollView_->setDocumentView(this);
        scrollView_->setResizeDelegate(this);
    }
    metalView_->setGeometry(rect());
    // Recorded before the first layout, so that updateFrame() sees no change of backing scale and
    // leaves the initial zoom alone.
    lastRetinaScale_ = backingScale();
    updateFrame();
}

KLCICanvas::~KLCICanvas() {
    // Detaches the canvas so that the scroll view does not keep calling a destroyed delegate.
    if (scrollView_) scrollView_->setResizeDelegate(nullptr);
}

// Only a repaint is requested. The layout depends on canvasBoundsPX(), which asks the delegate and
// not this image, so a change of image size needs updateFrame() as well.
void KLCICanvas::drawImage(const ci::CIImagePtr &image) {
    imageToDraw_ = image;
    setNeedsDisplay();
}

void KLCICanvas::setColorProfile(const cg::ColorSpaceRef &space) {
    if (space == contextColorProfile_) return;
    contextColorProfile_ = space;
    setNeedsDisplay();
}

cg::ColorSpaceRef KLCICanvas::currentColorProfile() const {
    // An explicitly set profile wins; setting a null one returns to the screen's colour space,
    // which is created on first use and then kept.
    if (contextColorProfile_) return contextColorProfile_;
    // The window's colour space: the screens here show sRGB.
    if (!screenColorSpace_) screenColorSpace_ = cg::ColorSpace::sRGB();
    return screenColorSpace_;
}

void KLCICanvas::setGutterImage(const ci::CIImagePtr &image) {
    gutterImage_ = image;
    setNeedsDisplay();
}

void KLCICanvas::setDrawsBorder(bool draws) {
    drawsBorder_ = draws;
    setNeedsDisplay();
}

void KLCICanvas::setHideImage(bool hide) {
    hideImage_ = hide;
    // A hidden image counts as empty bounds in the layout, so the frame has to be computed again,
    // not just repainted.
    updateFrame();
}

void KLCICanvas::setHasOverscroll(bool overscroll) {
    hasOverscroll_ = overscroll;
    updateFrame();
}

// ---- zoom ----

void KLCICanvas::setScale(double value, bool changeGeometry) {
    // NaN would pass through both the clamp and the tolerance test below and end up stored as the
    // scale.
    if (std::isnan(value)) return;
    value = std::clamp(value, kMinScale, kMaxScale);
    // Control restricts mouse zooming to whole scales, rounding up: 1.2 becomes 2. This comes
    // before the equality test, so a drag that stays within one whole step changes nothing and
    // emits nothing.
    if (controlHeldInMouseEvent()) value = std::ceil(float(value));
    if (std::fabs(value - scale_) <= kEpsilon) return;
    // The image point to hold in the middle must be computed while the old scale and offset still
    // apply. A positive x in smoothScaleToCenterPoint_ means a slider drag has pinned the point;
    // otherwise the present centre is used.
    const QPointF keep = smoothScaleToCenterPoint_.x() > 0
                             ? smoothScaleToCenterPoint_
                             : translateViewPointToCanvas(
                                   scrollView_ ? scrollView_->documentVisibleRect().center() : QPointF());
    scale_ = value;
    emit scaleChanged(scale_);
    // The layout has to follow the new scale before scrolling, because the scroll target is
    // computed from the new offset and frame.
    updateFrame();
    if (changeGeometry) scrollCanvasToCenterPoint(keep);
    scaleFactor_ = KLCanvasScaleLabel(scale_);
    emit scaleFactorChanged(scaleFactor_);
    showNotificationWithString(scaleFactor_);
    metalView_->setNeedsDisplay();
}

void KLCICanvas::scaleUpAStep(QObject *) {
    setScale(KLNextCanvasScaleUp(nullptr, scale_, zoomToFitScale()));
}

void KLCICanvas::scaleDownAStep(QObject *) {
    setScale(KLNextCanvasScaleDown(nullptr, scale_, zoomToFitScale()));
}

// setScale() returns early when the scale already fits, and otherwise keeps the old centre, so
// centring is a separate step.
void KLCICanvas::scaleToFit(QObject *) {
    setScale(zoomToFitScale());
    centerImage();
}

void KLCICanvas::scaleDownToFit(QObject *) {
    // The cap at 1 shrinks large images but leaves small ones at actual size.
    setScale(std::min(zoomToFitScale(), 1.0));
    centerImage();
}

// Tags are scales except for a few special cases: 0 does nothing, 1 recentres when the scale is
// already 1, 8 alternates between 8 and 35, and 50 alternates between 0.5 and 0.25. A tag of 2
// simply means 200%.
void KLCICanvas::scaleToTag(qint64 tag) {
    switch (tag) {
    case 0:
        return;
    case 1:
        if (std::fabs(scale_ - 1) <= kEpsilon)
            centerImage();
        else
            setScale(1);
        return;
    case 8:
        setScale(std::fabs(scale_ - 8) <= kEpsilon ? 35 : 8);
        return;
    case 50:
        setScale(std::fabs(scale_ - 0.5) <= kEpsilon ? 0.25 : 0.5);
        return;
    default:
        setScale(double(tag));
    }
}

void KLCICanvas::takeScaleFrom(double value) {
    // The old scale is read first because setScale() overwrites it. When the value equals it,
    // setScale() has nothing to do and the request becomes a recentring.
    const double old = scale_;
    setScale(value);
    if (value == old) centerImage();
}

double KLCICanvas::zoomToFitScale() const {
    if (!scrollView_) return 1;
    QSizeF area = scrollView_->size();
    // Visible rulers take 16 points off each dimension before the area is converted to backing
    // pixels.
    if (scrollView_->rulersVisible()) area -= QSizeF(16, 16);
    area *= backingScale();
    const QRectF bounds = canvasBoundsPX();
    // Written as a negated comparison so that NaN is caught along with empty bounds.
    if (!(bounds.width() > 0) || !(bounds.height() > 0)) return 1;
    const float fit = std::min(float(area.width() / bounds.width()), float(area.height() / bounds.height()));
    // Rounded down to three decimals so the image does not overflow the area. A 1000 x 800 point
    // view at backing scale 2 and a 3000 x 2000 pixel image give min(0.6667, 0.8), hence 0.666.
    return std::floor(double(fit) * 1000) / 1000;
}

// ---- scrolling ----

void KLCICanvas::centerImage() {
    scrollCanvasToCenterPoint(canvasBoundsPX().center());
}

void KLCICanvas::scrollCanvasToCenterPoint(const QPointF &imagePoint) {
    if (!scrollView_) return;
    scrollCanvasPoint(roundedEven(imagePoint), scrollView_->documentVisibleRect().center());
}

// Moves the visible origin by the distance between where the image point is now and where it
// should appear. With the origin at (100, 50), the point at (400, 300) and the target at (300,
// 250), the new origin is (200, 100). Both view positions are in view coordinates, not widget
// ones.
void KLCICanvas::scrollCanvasPoint(const QPointF &imagePoint, const QPointF &toViewPoint) {
    if (!scrollView_) return;
    const QPointF p = roundedEven(imagePoint);
    const QRectF visible = scrollView_->documentVisibleRect();
    const QPointF target = visible.topLeft() + (translateCanvasPointToView(p) - toViewPoint);
    scrollView_->scrollClipViewToPoint(QPointF(std::round(target.x()), std::round(target.y())));
}

void KLCICanvas::scrollPointToUnderCursor(const QPointF &imagePoint) {
    // Scrolling by this difference adds it to the image location under the cursor, which then
    // equals the requested point.
    scrollCanvasByDelta(imagePoint - canvasLocationWithoutEvent());
}

void KLCICanvas::scrollCanvasByDelta(const QPointF &imageDelta) {
    // Image pixels become view points: 10 pixels at scale 2 and backing scale 2 are 10 points.
    scrollViewByDelta(imageDelta * scale_ / backingScale());
}

void KLCICanvas::scrollViewByDelta(const QPointF &viewDelta) {
    if (scrollView_) scrollView_->scrollClipViewToPoint(scrollView_->clipOrigin() + viewDelta);
}

// ---- coordinates ----

double KLCICanvas::backingScale() const {
    return klHiDPIScale(this);
}

// The delegate's answer has priority. Without one, the canvas is a square of 740 points, which is
// 1480 pixels at backing scale 2.
QRectF KLCICanvas::canvasBoundsPX() const {
    if (delegate_)
        if (const auto bounds = delegate_->pixelBoundsForCICanvas(const_cast<KLCICanvas *>(this)))
            return *bounds;
    const double s = backingScale();
    return QRectF(0, 0, 740 * s, 740 * s);
}

// Inverse of translateCanvasPointToView(). With an offset of 100 pixels, backing scale 2 and scale
// 4, view x 250 is (250 - 50) / 4 * 2 = 100, and back again 50 + 4 * 50 = 250. The division is
// valid because the scale starts at 1 and setScale() keeps it at 0.01 or more.
QPointF KLCICanvas::translateViewPointToCanvas(const QPointF &v) const {
    const double s = backingScale();
    return ((v - centerImageOffsetInPx_ / s) / scale_) * s;
}

QPointF KLCICanvas::translateCanvasPointToView(const QPointF &p) const {
    const double s = backingScale();
    return centerImageOffsetInPx_ / s + scale_ * (p / s);
}

QRectF KLCICanvas::translateCanvasRectToView(const QRectF &r) const {
    const double s = backingScale(), k = scale_;
    const QPointF o = centerImageOffsetInPx_ / s;
    const QRectF q(r.x() / s, r.y() / s, r.width() / s, r.height() / s);
    // The origin rounds down, and the fraction lost there is added to the size before that rounds
    // up, so the far edge stays covered. At scale 1.5 and backing scale 1, x 1 with width 1 spans
    // 1.5 to 3 and yields 1 to 3.
    const double fx = std::floor(q.x() * k), fy = std::floor(q.y() * k);
    return QRectF(o.x() + fx, o.y() + fy, std::ceil(k * q.width() + (q.x() * k - fx)),
                  std::ceil(k * q.height() + (q.y() * k - fy)));
}

// Flips y, since widget coordinates run downwards. With visible (0, 100, 400, 300), widget point
// (10, 20) is view point (10, 380).
QPointF KLCICanvas::viewPointFromWidget(const QPointF &w) const {
    const QRectF visible =
        scrollView_ ? scrollView_->documentVisibleRect() : QRectF(QPointF(), QSizeF(size()));
    return QPointF(visible.x() + w.x(), visible.y() + (visible.height() - w.y()));
}

QPointF KLCICanvas::canvasLocationWithoutEvent() const {
    return canvasLocationFromWidgetPoint(mapFromGlobal(QCursor::pos()));
}

QPointF KLCICanvas::canvasLocationFromWidgetPointRounded(const QPointF &widgetPoint) const {
    return roundedEven(canvasLocationFromWidgetPoint(widgetPoint));
}

// ---- controls ----

void KLCICanvas::connectToZoomSlider(ns::Slider *slider, QLabel *label, ns::Button *zoomOutButton,
                                     ns::Button *zoomInButton) {
    // Each of the four controls may be null and is then skipped. The action strings name the
    // canvas's invokable step methods, so renaming those means changing these too.
    if (zoomOutButton) {
        zoomOutButton->setTarget(this);
        zoomOutButton->setAction(QStringLiteral("scaleDownAStep:"));
    }
    if (zoomInButton) {
        zoomInButton->setTarget(this);
        zoomInButton->setAction(QStringLiteral("scaleUpAStep:"));
    }
    if (slider) {
        // With target and action cleared, the valueChanged connection below is the route by which
        // the slider sets the scale.
        slider->setTarget(nullptr);
        slider->setAction({});
        slider->setMinValue(-1);
        slider->setMaxValue(1);
        // The slider's position follows the scale through the transformer, and moving it sets the
        // scale (its double value is not a property a binding could reach).
        if (!ns::ValueTransformer::valueTransformerForName(QStringLiteral("KLCanvasSliderScaleTransformer")))
            KLRegisterCanvasSliderScaleTransformers();
        const auto transformer =
            ns::ValueTransformer::valueTransformerForName(QStringLiteral("KLCanvasSliderScaleTransformer"));
        QPointer<ns::Slider> guarded(slider);
        // One flag shared by both directions stops the loop in which a scale change moves the
        // slider and the slider sets the scale again. It also keeps the knob where the user
        // dragged it when setScale() clamps or rounds the value.
        auto updating = std::make_shared<bool>(false);
        const auto follow = [guarded, transformer, updating](double scale) {
            if (!guarded || *updating) return;
            *updating = true;
            guarded->setDoubleValue(transformer->transformedValue(scale).toDouble());
            *updating = false;
        };
        // Places the knob for the current scale at once, since the signal fires only on later
        // changes.
        follow(scale_);
        connect(this, &KLCICanvas::scaleChanged, slider, follow);
        connect(slider, &QSlider::valueChanged, this, [this, guarded, transformer, updating] {
            if (!guarded || *updating) return;
            *updating = true;
            setScale(transformer->reverseTransformedValue(guarded->doubleValue()).toDouble());
            *updating = false;
        });
        if (auto *doubleAction = dynamic_cast<KLDoubleActionSlider *>(slider))
            doubleAction->setMouseDownDelegate(this);
    }
    if (label) {
        ns::BindingOptions options;
        options.validatesImmediately = true;
        ns::bind(label, ns::TextBinding, this, QStringLiteral("scaleFactor"), options);
    }
}

// Pins one image point for the whole drag. Taking the centre afresh at each change would add up
// the rounding done by every scroll.
void KLCICanvas::doubleActionSliderDidStartMouseDown(KLDoubleActionSlider *) {
    if (scrollView_)
        smoothScaleToCenterPoint_ = translateViewPointToCanvas(scrollView_->documentVisibleRect().center());
}

void KLCICanvas::doubleActionSliderWillEndMouseDown(KLDoubleActionSlider *) {
    // The zero point is what setScale() reads as no pinned centre.
    smoothScaleToCenterPoint_ = QPointF(0, 0);
}

void KLCICanvas::showNotificationWithString(const QString &text) {
    if (!window() || window() == this) return;
    KLPopMessageWindow::showPopMessage(text, window(), this, 0.5);
}

// ---- scroll view ----

void KLCICanvas::scrollViewWillStartLiveResize() {
    // updateFrame() scrolls back to this point during the live resize when overscroll is on.
    viewWillStartLiveResizeMidpoint_ = lastCanvasCenteredPoint_;
}

// ---- layout ----

void KLCICanvas::updateFrame() {
    // Changing the document frame or scrolling can call back here through viewDidScroll(), so the
    // flag cuts off nested runs. Every return after the flag is set has to clear it again, or the
    // layout would stop for good.
    if (inUpdateFrame_ || !scrollView_) return;
    inUpdateFrame_ = true;
    const double s = backingScale();
    const QRectF bounds = hideImage_ ? QRectF() : canvasBoundsPX();
    // Image pixels times scale are backing pixels; dividing by the backing scale gives points.
    const QRectF scaled(bounds.x() * scale_ / s, bounds.y() * scale_ / s, bounds.width() * scale_ / s,
                        bounds.height() * scale_ / s);
    const QRectF visible = scrollView_->documentVisibleRect();
    QSizeF size;
    if (!hasOverscroll_ || hideImage_) {
        // The frame is never smaller than the visible area, which leaves room to centre a small
        // image.
        size = QSizeF(std::max(visible.width(), scaled.width()), std::max(visible.height(), scaled.height()));
    } else {
        const QSizeF bounding = scrollView_->size();
        // Overscroll lets the image go almost out of sight while 100 points stay visible. An image
        // 400 points wide in a 600 point view gives a 1400 point frame with the image starting at
        // 500, so scrolling fully to the left still shows 500 to 600.
        size = QSizeF(scaled.width() + 2 * bounding.width() - 200,
                      scaled.height() + 2 * bounding.height() - 200);
    }
    frame_ = QRectF(scaled.topLeft(), size);
    scrollView_->setDocumentFrame(frame_);
    // Half the spare room, floored to whole points and then stored in pixels: 601 points for a 400
    // point image gives 100 points, or 200 pixels at backing scale 2.
    centerImageOffsetInPx_ = QPointF(std::max(0.0, std::floor((size.width() - scaled.width()) / 2)) * s,
                                     std::max(0.0, std::floor((size.height() - scaled.height()) / 2)) * s);
    if (std::fabs(s - lastRetinaScale_) > kEpsilon) retinaScaleDidChange();
    if (scrollView_->inLiveResize() && hasOverscroll_)
        scrollCanvasToCenterPoint(viewWillStartLiveResizeMidpoint_);
    // Read again because the steps above may have scrolled or changed the frame.
    const QRectF nowVisible = scrollView_->documentVisibleRect();
    lastCanvasCenteredPoint_ = translateViewPointToCanvas(nowVisible.center());
    // This view fills the viewport, and the rendering view covers exactly the visible rectangle.
    const QSize visibleSize = nowVisible.size().toSize();
    // The local variable named size hides the method, hence the qualified call.
    if (QWidget::size() != visibleSize) resize(visibleSize);
    metalView_->setGeometry(QRect(QPoint(0, 0), visibleSize));
    metalView_->setNeedsDisplay();
    inUpdateFrame_ = false;
}

void KLCICanvas::retinaScaleDidChange() {
    const double s = backingScale();
    // Zero means no backing scale has been recorded yet, so the current one is adopted without
    // rescaling.
    if (lastRetinaScale_ < 0.05) lastRetinaScale_ = s;
    if (std::fabs(s - lastRetinaScale_) <= kEpsilon) return;
    const double old = lastRetinaScale_;
    // Stored before setScale(), whose nested layout would otherwise detect the same change again.
    lastRetinaScale_ = s;
    const bool nested = inUpdateFrame_;
    // This runs in the middle of updateFrame(), so the guard is lifted for the nested layout that
    // setScale() needs and put back afterwards.
    inUpdateFrame_ = false;
    // Keeps the image's size in points: going from backing scale 1 to 2 turns scale 1 into 2.
    // Passing false leaves the scrolling to the next line.
    setScale(scale_ * s / old, false);
    scrollCanvasToCenterPoint(lastCanvasCenteredPoint_);
    inUpdateFrame_ = nested;
}

// The checkerboard colours and the grey backdrop depend on the appearance, so both are rebuilt at
// the next frame. This also drops an image given to setGutterImage().
void KLCICanvas::viewDidChangeEffectiveAppearance() {
    backgroundCheckerFilter_.reset();
    gutterImage_.reset();
    setNeedsDisplay();
}

void KLCICanvas::setNeedsDisplay() {
    update();
    metalView_->setNeedsDisplay();
}

// ---- drawing ----

ci::CIImagePtr KLCICanvas::scaleImageForScreen(const ci::CIImagePtr &image) {
    if (!image) return nullptr;
    if (delegate_)
        if (ci::CIImagePtr custom = delegate_->scaleImage(image, scale_, this)) return custom;
    // Nearest-neighbour sampling keeps enlarged pixels as sharp squares instead of blending them.
    if (scale_ > 1) {
        const ci::CIImagePtr nearest = image->imageByApplyingFilter(QStringLiteral("CISampleNearest"));
        if (!nearest) return nullptr;
        return nearest->imageByApplyingFilter(
            QStringLiteral("CIAffineTransform"),
            {{ci::kCIInputTransformKey, QVariant::fromValue(QTransform::fromScale(scale_, scale_))}});
    }
    if (scale_ < 1) {
        const QRectF e = image->extent();
        // The scaled extent is floored to whole pixels: a width of 101 at scale 0.5 becomes 50.
        // Clamping before the transform repeats the edge pixels outwards, so the borders do not
        // blend with transparency, and the crop then removes the endless surround.
        const QRectF crop(std::floor(e.x() * scale_), std::floor(e.y() * scale_),
                          std::floor(e.width() * scale_), std::floor(e.height() * scale_));
        return image->imageByClampingToExtent()
            ->imageByApplyingTransform(QTransform::fromScale(scale_, scale_))
            ->imageByCroppingToRect(crop);
    }
    return image;
}

// Receives the image after scaling, so the border's thickness does not grow with the zoom.
ci::CIImagePtr KLCICanvas::imageWillBlitToScreen(const ci::CIImagePtr &image) {
    if (!drawsBorder_ || !image) return image;
    const ci::CIImagePtr border = KLStrokedBoxFilter::strokedBoxWithExtent(KLExpandRect(image->extent(), 1));
    return border ? border->imageByCompositingOverImage(image) : image;
}

ci::CIImagePtr KLCICanvas::canvasGutterImage() {
    if (gutterImage_) return gutterImage_;
    // The grey is not stored, so each frame picks it for the mode in force at that time.
    const double grey = KLIsDarkMode() ? 0.11 : 0.98;
    return ci::CIImage::imageWithColor(ci::CIColor(grey, grey, grey, 1));
}

void KLCICanvas::assignCanvasCheckerboardColorsToFilter(const ci::CIFilterPtr &filter) const {
    GVAssignCanvasCheckerboardColorsToFitler(filter);
}

ci::CIImagePtr KLCICanvas::canvasCheckeredBackground() {
    // The filter is kept between frames and its colours are assigned only at creation; resetting
    // the pointer is how a colour change takes effect.
    if (!backgroundCheckerFilter_) {
        backgroundCheckerFilter_ = ci::CIFilter::filterWithName(QStringLiteral("CICheckerboardGenerator"));
        if (!backgroundCheckerFilter_) return ci::CIImage::emptyImage();
        assignCanvasCheckerboardColorsToFilter(backgroundCheckerFilter_);
        backgroundCheckerFilter_->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)),
                                           ci::kCIInputCenterKey);
    }
    // Set on each call because the backing scale can change: squares are 10 points, or 20 pixels
    // at backing scale 2.
    backgroundCheckerFilter_->setValue(10 * backingScale(), ci::kCIInputWidthKey);
    return backgroundCheckerFilter_->outputImage();
}

// Stacks the layers from the bottom up: backdrop, checkerboard cropped to the scaled image, image,
// border. A missing image or a failed scaling leaves just the backdrop.
ci::CIImagePtr KLCICanvas::framePicture() {
    ci::CIImagePtr picture = canvasGutterImage();
    if (!hideImage_) {
        const ci::CIImagePtr image = currentImage();
        if (image) {
            const ci::CIImagePtr scaled = scaleImageForScreen(image->imageByCroppingToRect(canvasBoundsPX()));
            if (scaled) {
                // The checkerboard joins after scaling, so its squares keep their size at any
                // zoom, and before the final translation, so they scroll along with the image.
                const ci::CIImagePtr checkered =
                    scaled->imageByCompositingOverImage(canvasCheckeredBackground())
                        ->imageByCroppingToRect(scaled->extent());
                const ci::CIImagePtr blitted = imageWillBlitToScreen(checkered);
                if (blitted) picture = blitted->imageByCompositingOverImage(picture);
            }
        }
    }
    const double s = backingScale();
    const QPointF origin = scrollView_ ? scrollView_->documentVisibleRect().topLeft() : QPointF();
    // Moves the visible origin to (0, 0). An offset of 200 pixels with the view scrolled by 30
    // points at backing scale 2 gives a shift of 140 pixels.
    return picture->imageByTranslating(centerImageOffsetInPx_.x() - origin.x() * s,
                                       centerImageOffsetInPx_.y() - origin.y() * s);
}

void KLCICanvas::drawInKLMetalCIView(KLMetalCIView *view, const QRectF &, QPainter &painter) {
    // The whole visible rectangle is rendered, whatever the marked rectangle.
    const double s = backingScale();
    const QSize pixels(int(std::lround(view->width() * s)), int(std::lround(view->height() * s)));
    if (pixels.isEmpty()) return;
    QImage frame(pixels, QImage::Format_RGBA8888_Premultiplied);
    // One context is created on first use and shared by all canvases.
    static const ci::CIContextPtr context = ci::CIContext::context();
    context->render(framePicture(), frame.bits(), frame.bytesPerLine(),
                    QRectF(0, 0, pixels.width(), pixels.height()), ci::CIFormat::RGBA8,
                    currentColorProfile());
    // Tells the painter that the image holds backing pixels, so it fills the widget and is not
    // drawn enlarged by the backing scale.
    frame.setDevicePixelRatio(s);
    painter.drawImage(QPointF(0, 0), frame);
}

// ---- input ----

void KLCICanvas::mousePressEvent(QMouseEvent *event) {
    // The delegate hears of each press first, whether or not it then starts a hand scroll.
    if (delegate_) delegate_->CICanvasMouseDown(this, event);
    if (!mouseDownInCanvas(event)) QWidget::mousePressEvent(event);
}

bool KLCICanvas::mouseDownInCanvas(QMouseEvent *event) {
    // By default any visible image can be dragged; holding Space allows it even when the image is
    // hidden or a subclass declines.
    if (!(mouseDownInCanvasShouldBeginScrolling(event) || currentCharDown_ == u' ')) return false;
    if (event->button() != Qt::LeftButton) return false;
    handScrolling_ = true;
    handScrollLast_ = event->globalPosition();
    // Pushes onto the application's cursor stack, so each start needs its matching
    // endHandScroll().
    QApplication::setOverrideCursor(Qt::ClosedHandCursor);
    return true;
}

void KLCICanvas::mouseMoveEvent(QMouseEvent *event) {
    if (!handScrolling_) return QWidget::mouseMoveEvent(event);
    // Global positions are compared, so the movement does not depend on where the widget itself
    // lies.
    const QPointF current = event->globalPosition();
    // The image follows the pointer: rightwards drags show what is left, downwards what is above.
    scrollViewByDelta(QPointF(handScrollLast_.x() - current.x(), current.y() - handScrollLast_.y()));
    handScrollLast_ = current;
}

void KLCICanvas::mouseReleaseEvent(QMouseEvent *event) {
    if (handScrolling_ && event->button() == Qt::LeftButton) return endHandScroll();
    QWidget::mouseReleaseEvent(event);
}

void KLCICanvas::endHandScroll() {
    handScrolling_ = false;
    // Pops the cursor only if the closed hand is on top, leaving an override set by other code in
    // place.
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::ClosedHandCursor)
        QApplication::restoreOverrideCursor();
}

void KLCICanvas::keyPressEvent(QKeyEvent *event) {
    if (!interpretKeyDownEvent(event)) event->ignore();
}

void KLCICanvas::keyReleaseEvent(QKeyEvent *event) {
    // Releasing any key ends the drag, even if the mouse button is still down.
    if (handScrolling_) endHandScroll();
    if (!interpretKeyUpEvent(event)) event->ignore();
}

bool KLCICanvas::interpretKeyDownEvent(QKeyEvent *event) {
    // Space and letters come from the key code because text() changes with modifiers; Control with
    // A, for instance, yields a control character. A key without text leaves the remembered
    // character as it was.
    QString characters = event->key() == Qt::Key_Space ? QStringLiteral(" ") : event->text();
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        characters = QChar(u'a' + (event->key() - Qt::Key_A));
    if (!characters.isEmpty()) {
        currentCharDown_ = characters.toLower().at(0).unicode();
        resetCursorRects();
    }
    return delegate_ ? delegate_->interpretKeyDownEvent(event, this) : false;
}

// Forgets the held character whichever key was released, and returns false so that the event
// travels on to the parent.
bool KLCICanvas::interpretKeyUpEvent(QKeyEvent *) {
    currentCharDown_ = 0;
    resetCursorRects();
    return false;
}

void KLCICanvas::resetCursorRects() {
    // The open hand appears only when Space is held and there is something to scroll.
    if (currentCharDown_ == u' ' && scrollView_ && scrollView_->hasScrollersShown())
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

void KLCICanvas::wheelEvent(QWheelEvent *event) {
    if (event->modifiers() & Qt::AltModifier) {
        // With Alt, Qt may report the vertical wheel as horizontal.
        const QPoint angle = event->angleDelta();
        // Qt reports 120 units for one notch of an ordinary wheel, so a notch becomes 1.0.
        const double delta = (angle.y() != 0 ? angle.y() : angle.x()) / 120.0;
        zoomWithWheelDelta(delta, event->position());
        event->accept();
        return;
    }
    event->ignore(); // the scroll view scrolls
}

void KLCICanvas::zoomWithWheelDelta(double deltaY, const QPointF &widgetPoint) {
    // One notch changes the scale by 5% of itself: 2 becomes 2.1.
    double d = scale_ * 0.05 * deltaY;
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("flipScrollZoom"))) d = -d;
    double f = float(scale_ + d);
    // Snaps to actual size when close: one notch up from 0.98 gives 1.029, which becomes 1. A full
    // notch from 1 gives 1.05 and leaves the snap range.
    if (std::fabs(f - 1) < 0.03) f = 1;
    // The capture must come before setScale(), while the old scale still tells which image point
    // is under the pointer; the scroll back must come after it.
    captureCurrentMouseLocationForMagnify(widgetPoint);
    setScale(f);
    bringCapturedPointUnder(widgetPoint);
}

void KLCICanvas::magnifyBy(double magnification, const QPointF &widgetPoint) {
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("ignoreTrackpadGestures"))) return;
    captureCurrentMouseLocationForMagnify(widgetPoint);
    // The gesture value is a relative change, so 0.1 at scale 2 gives 2.2.
    setScale((magnification + 1) * scale_);
    bringCapturedPointUnder(widgetPoint);
}

void KLCICanvas::smartMagnify(bool shiftAlone, const QPointF &widgetPoint) {
    captureCurrentMouseLocationForMagnify(widgetPoint);
    if (shiftAlone)
        scaleDownAStep();
    else
        scaleUpAStep();
    bringCapturedPointUnder(widgetPoint);
}

void KLCICanvas::captureCurrentMouseLocationForMagnify(const QPointF &widgetPoint) {
    const double now = ns::absoluteTime();
    // Events that follow each other closely reuse the first captured point, which keeps a
    // continuous zoom on one spot without drift. The time is renewed on every event, so a long
    // gesture never recaptures midway.
    if (now - lastMagnifyTime_ > 0.4)
        magnifyMouseCanvasLocation_ = canvasLocationFromWidgetPoint(widgetPoint);
    lastMagnifyTime_ = now;
}

void KLCICanvas::bringCapturedPointUnder(const QPointF &widgetPoint) {
    // setScale() holds the visible centre, not the pointer, so this scrolls by the remaining
    // difference to put the captured point back under the pointer.
    scrollCanvasByDelta(magnifyMouseCanvasLocation_ - canvasLocationFromWidgetPoint(widgetPoint));
}

bool KLCICanvas::event(QEvent *event) {
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnifyBy(gesture->value(), gesture->position());
            return true;
        }
        if (gesture->gestureType() == Qt::SmartZoomNativeGesture) {
            // An exact comparison: Shift together with another modifier counts as no Shift and
            // zooms in.
            smartMagnify(QGuiApplication::keyboardModifiers() == Qt::ShiftModifier, gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void KLCICanvas::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange)
        viewDidChangeEffectiveAppearance();
    QWidget::changeEvent(event);
}

void KLCICanvas::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Keeps the rendering view covering the canvas when the resize did not come from
    // updateFrame().
    metalView_->setGeometry(rect());
}
