// The zoom: the clamped, centre-keeping scale change every zoom command ends in, the fit scales, the
// table of zoom steps, the short eased animation between two scales and the percentage label.
// Each canvas cancels only its own animation: a zoom request on one window never freezes another
// window's animation half-way.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLNSViewAdditions.h"
#include "ns/Application.h"
#include "ns/Event.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Largest first; read and compared as single-precision numbers.
constexpr std::array<float, 23> zoomSteps = {30,  20,   15,  10,    8,    6,     4,   3,
                                             2,   1.5,  1,   0.75,  0.5,  0.4,   0.3, 0.25,
                                             0.2, 0.15, 0.1, 0.075, 0.05, 0.025, 0.01};

constexpr double kMinimumScale = 0.01;
constexpr double kMaximumScale = 1000;
constexpr double kSmoothScaleDuration = 0.12;

} // namespace

double GVNextCanvasScaleUp(bool *stoppedAtFit, double current, double fit) {
    if (stoppedAtFit) *stoppedAtFit = false;
    double next = 0;
    if (current >= 30) {
        next = std::floor(current + 10);
    } else {
        next = current;
        for (auto it = zoomSteps.rbegin(); it != zoomSteps.rend(); ++it) {
            const double step = double(*it);
            if (step > current && std::abs(step - current) > 1e-6) {
                next = step;
                break;
            }
        }
    }
    if (current < fit && fit < next && std::abs(fit - current) > 1e-6) {
        if (stoppedAtFit) *stoppedAtFit = true;
        return fit;
    }
    return next;
}

double GVNextCanvasScaleDown(bool *stoppedAtFit, double current, double fit) {
    if (stoppedAtFit) *stoppedAtFit = false;
    double next = 0;
    if (current > 30) {
        next = std::ceil(current - 10);
    } else {
        next = current * 0.5;
        for (float value : zoomSteps) {
            const double step = double(value);
            if (step < current && std::abs(step - current) > 1e-6) {
                next = step;
                break;
            }
        }
    }
    if (current > fit && fit > next && std::abs(fit - current) > 1e-6) {
        if (stoppedAtFit) *stoppedAtFit = true;
        return fit;
    }
    return next;
}

QString GVCanvasScaleLabel(double scale) {
    const float p = scale < 0.01 ? 1.0f : float(scale * 100);
    long n = long(std::nearbyint(p));
    // 99.6 % reads 99 %, never 100 %; 100.4 % reads 100 %.
    if (n == 100 && p != std::floor(p)) n = long(std::floor(p));
    return QStringLiteral("%1%").arg(n);
}

void GVCanvas::setCurrentEventForZoom(bool isMouseEvent, Qt::KeyboardModifiers modifiers, bool keyRepeat) {
    zoomEvent_ = ZoomEvent{isMouseEvent, modifiers, keyRepeat};
}

GVCanvas::ZoomEvent GVCanvas::currentZoomEvent() const {
    if (zoomEvent_) return *zoomEvent_;
    ZoomEvent event;
    const ns::Application *application = ns::Application::sharedApplication();
    const ns::Event *current = application ? application->currentEvent() : nullptr;
    if (!current) return event;
    switch (current->type()) {
    case ns::Event::LeftMouseDown:
    case ns::Event::LeftMouseUp:
    case ns::Event::RightMouseDown:
    case ns::Event::RightMouseUp:
    case ns::Event::MouseMoved:
    case ns::Event::LeftMouseDragged:
    case ns::Event::RightMouseDragged:
    case ns::Event::ScrollWheel:
    case ns::Event::OtherMouseDown:
    case ns::Event::OtherMouseUp:
    case ns::Event::OtherMouseDragged:
        event.isMouse = true;
        break;
    case ns::Event::KeyDown:
        event.keyRepeat = current->isARepeat();
        break;
    default:
        break;
    }
    if (current->modifierFlags() & ns::Event::ControlKeyMask) event.modifiers |= Qt::ControlModifier;
    return event;
}

void GVCanvas::setScale(double value, bool forceReset, bool keepFitToWindow) {
    if (!keepFitToWindow) {
        shouldKeepScaleToFit_ = false;
        keepsOpeningFit_ = false;
    }
    screenImageCache_.reset();
    double s = std::clamp(std::isnan(value) ? kMinimumScale : value, kMinimumScale, kMaximumScale);
    const ZoomEvent event = currentZoomEvent();
    if (event.isMouse && (event.modifiers & Qt::ControlModifier)) s = double(std::ceil(float(s)));
    if (!forceReset && std::abs(s - scale_) <= 1e-6) {
        // A step this small moves nothing on the screen, but the value is taken as asked: an animation
        // whose last tick stopped a rounding error short of its target ends exactly on it.
        scale_ = s;
        updateScaleLabel();
        return;
    }
    const QPointF center =
        smoothScaleToCenterPoint_.x() > 0 ? smoothScaleToCenterPoint_ : canvasLocationInCenterOfScrollView();
    scale_ = s;
    fitToScrollView();
    scrollCanvasPointToCenterOfView(center);
    updateScaleLabel();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasScaleDidChangeNotification, this);
    updateRulerPositions();
    updateFrame();
    setSurfaceNeedsDisplay();
    markViewsForDisplay();
}

double GVCanvas::scaleToFitSize() const {
    const QSizeF target = imageSize();
    if (target.width() <= 0 || target.height() <= 0) return 1;
    const double r = retinaScale_;
    const QRectF usable = usableViewRect();
    return std::min((usable.width() * r - 8 * r) / target.width(),
                    (usable.height() * r - 2 * r) / target.height());
}

double GVCanvas::scaleToFitWidthOrHeight(bool width) const {
    const QSizeF target = imageSize();
    const double side = width ? target.width() : target.height();
    if (side <= 0) return 1;
    const double h = klHiDPIScale(scrollView_ ? static_cast<const QWidget *>(scrollView_.data()) : this);
    const QRectF usable = usableViewRect();
    return ((width ? usable.width() : usable.height()) * h - 8) / side;
}

void GVCanvas::rememberCenterPointForScaling() {
    smoothScaleToCenterPoint_ = canvasLocationInCenterOfScrollView();
}

void GVCanvas::updateScaleLabel() {
    const QString label = GVCanvasScaleLabel(scale_);
    if (label != scaleFactor_) setScaleFactor(label);
}

void GVCanvas::smoothScale(double target, bool centerOnFinish, std::function<void()> finishHandler) {
    // Held zoom keys do not animate.
    if (currentZoomEvent().keyRepeat) {
        setScale(target, false);
        return;
    }
    if (inSmoothScale_) {
        // A second request during this canvas's animation: the animation stops changing the scale
        // (its later ticks only end it) and the scale jumps to the new value.
        if (smoothScaleCancel_) *smoothScaleCancel_ = true;
        setScale(target, false);
        return;
    }
    smoothScaleToCenterPoint_ = canvasLocationInCenterOfScrollView();
    inSmoothScale_ = true;
    auto cancel = std::make_shared<bool>(false);
    smoothScaleCancel_ = cancel;
    const double start = scale_;
    if (window_) window_->setFPS(0, 0, 0);

    QPointer<GVCanvas> weak(this);
    auto finish = [weak, target, centerOnFinish, finishHandler] {
        if (!weak) return;
        weak->setScale(target);
        // The end of the animation is a change of scale even when its last tick stopped a rounding
        // error short of the target (the step then only refreshes the label, 99 % becoming 100 %): the
        // window's zoom controls take the final value.
        ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasScaleDidChangeNotification,
                                                                     weak.data());
        if (centerOnFinish) weak->centerImageInScrollView();
        weak->inSmoothScale_ = false;
        weak->forgetCenterPointForScaling();
        if (finishHandler) finishHandler();
    };
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("instantScale"))) {
        finish();
        return;
    }
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto done = std::make_shared<bool>(false);
    KLCallTimer(
        [weak, cancel, clock, done, start, target, finish](float, bool finished) {
            if (!weak || *done) return;
            if (*cancel) {
                weak->inSmoothScale_ = false;
                return;
            }
            const float p = float(clock->nsecsElapsed() / 1e9 / kSmoothScaleDuration);
            if (p < 1 && !finished) {
                const float e = p < 0.5f ? 2 * p * p : -2 * p * p + 4 * p - 1;
                weak->setScale(start + double(e) * (target - start));
                return;
            }
            *done = true;
            finish();
        },
        120, kSmoothScaleDuration);
}
