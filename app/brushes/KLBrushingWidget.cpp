// The brushing widget's dab, batching and writing: dabs fold into one batch image until the batch
// limit or the write interval is reached, then the batch is composited into the buffer once and the
// delegate told which rectangle changed. A batch outside the buffer is dropped without counting.

#include "brushes/KLBrushingWidget.h"

#include "ci/CIVector.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "layers/GVImageAccumulator.h"
#include "ns/Dispatch.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Turns brush points into dab images and gets them into the buffer. startWithBrushPoint prepares
// the buffer, appendBrushPoint sizes each later dab, and finish flushes the rest and undoes the
// preparation; stampAtPoint builds and folds every dab of that path, and dumpComposite writes the
// batch. mutex_ guards the batch, its rectangles and the shared pointers, while the queue of
// pending points has its own lock. The accessors lock mutex_ themselves, so code already holding
// it uses the members directly.
std::atomic<int> widgetCounter{0};

// A turn in degrees no larger than this counts as none: the mask is placed unrotated and the
// update rectangle isn't enlarged.
constexpr double kAngleEpsilon = 1.1920929e-7;

// Empty rectangles are skipped by hand because QRectF::united ignores only those with both sides
// zero; a 0 by 5 rectangle would still stretch the result to its position.
QRectF unite(const QRectF &a, const QRectF &b) {
    if (a.width() <= 0 || a.height() <= 0) return b;
    if (b.width() <= 0 || b.height() <= 0) return a;
    return a.united(b);
}

} // namespace

// The atomic pre-increment gives each widget its own queue label, the first ending in 1, even when
// two are made at the same time.
KLBrushingWidget::KLBrushingWidget()
    : queue_(std::make_unique<ns::SerialQueue>(
          QStringLiteral("com.kestrelloom.KLBrushingMachine.%1").arg(++widgetCounter))) {
    // The write interval counts from the widget's making, not from the clock's origin.
    lastDumpTime_ = KLBrushNow();
}

KLBrushingWidget::~KLBrushingWidget() = default;

std::shared_ptr<KLBrushingWidget> KLBrushingWidget::create() {
    return std::shared_ptr<KLBrushingWidget>(new KLBrushingWidget());
}

// The delegate is held weakly, so the widget doesn't keep it alive; callers lock the result and
// skip the call when it is gone.
std::weak_ptr<KLBrushingWidgetDelegate> KLBrushingWidget::delegate() const {
    std::lock_guard guard(mutex_);
    return delegate_;
}
void KLBrushingWidget::setDelegate(const std::weak_ptr<KLBrushingWidgetDelegate> &delegate) {
    std::lock_guard guard(mutex_);
    delegate_ = delegate;
}
// Returns a copy of the shared pointer taken under the lock, so the buffer stays alive for the
// caller even if the setter replaces it meanwhile.
std::shared_ptr<GVImageAccumulator> KLBrushingWidget::accumulator() const {
    std::lock_guard guard(mutex_);
    return accumulator_;
}
void KLBrushingWidget::setAccumulator(const std::shared_ptr<GVImageAccumulator> &accumulator) {
    std::lock_guard guard(mutex_);
    accumulator_ = accumulator;
}
ci::CIImagePtr KLBrushingWidget::accumulatorCopyImage() const {
    std::lock_guard guard(mutex_);
    return accumulatorCopyImage_;
}
// Leaves alone any cache filteredStamp has already filled: a new image reaches a cache only when
// that cache is empty.
void KLBrushingWidget::setAccumulatorCopyImage(const ci::CIImagePtr &image) {
    std::lock_guard guard(mutex_);
    accumulatorCopyImage_ = image;
}
KLBrushSettingsPtr KLBrushingWidget::brushSettings() const {
    std::lock_guard guard(mutex_);
    return brushSettings_;
}
void KLBrushingWidget::setBrushSettings(const KLBrushSettingsPtr &settings) {
    std::lock_guard guard(mutex_);
    brushSettings_ = settings;
}
ci::CIFilterPtr KLBrushingWidget::compositeFilter() const {
    std::lock_guard guard(mutex_);
    return compositeFilter_;
}
void KLBrushingWidget::setCompositeFilter(const ci::CIFilterPtr &filter) {
    std::lock_guard guard(mutex_);
    compositeFilter_ = filter;
}
ci::CIImagePtr KLBrushingWidget::mask() const {
    std::lock_guard guard(mutex_);
    return mask_;
}
void KLBrushingWidget::setMask(const ci::CIImagePtr &mask) {
    std::lock_guard guard(mutex_);
    mask_ = mask;
}
bool KLBrushingWidget::hasColor() const {
    std::lock_guard guard(mutex_);
    return hasColor_;
}
ci::CIColor KLBrushingWidget::color() const {
    std::lock_guard guard(mutex_);
    return color_;
}
// hasColor_ records that a colour was given, which color_ alone can't tell from its initial value.
void KLBrushingWidget::setColor(const ci::CIColor &color) {
    std::lock_guard guard(mutex_);
    color_ = color;
    hasColor_ = true;
}
uint64_t KLBrushingWidget::currentAccumCt() const {
    std::lock_guard guard(mutex_);
    return currentAccumCt_;
}

void KLBrushingWidget::addPendingCurvePoint(const KLBrushPoint &point) {
    std::lock_guard guard(curvePointsLock_);
    pendingCurvePoints_.push_back(point);
}

// The empty test and the removal share one guard, so two callers can't take the same point; points
// leave in the order they were added.
std::optional<KLBrushPoint> KLBrushingWidget::dequeueNextCurvePoint() {
    std::lock_guard guard(curvePointsLock_);
    if (pendingCurvePoints_.empty()) return std::nullopt;
    KLBrushPoint point = pendingCurvePoints_.front();
    pendingCurvePoints_.pop_front();
    return point;
}

size_t KLBrushingWidget::pendingCurvePointCount() const {
    std::lock_guard guard(curvePointsLock_);
    return pendingCurvePoints_.size();
}
QRectF KLBrushingWidget::lastUpdateRect() const {
    std::lock_guard guard(mutex_);
    return lastUpdate_;
}
QRectF KLBrushingWidget::cumulativeUpdateRect() const {
    std::lock_guard guard(mutex_);
    return totalUpdateRect_;
}
QRectF KLBrushingWidget::maskExtent() const {
    ci::CIImagePtr m = mask();
    return m ? m->extent() : QRectF();
}

// A copy that later changes to the shared settings don't reach; without settings it holds the
// defaults, all zero or off.
KLBrushSettings KLBrushingWidget::settingsSnapshot() const {
    KLBrushSettingsPtr settings = brushSettings();
    return settings ? KLBrushSettings(*settings) : KLBrushSettings();
}

// Pressure and velocity multiply, so with both switches on a radius of 20 at pressure 0.5 and
// velocity factor 0.5 becomes 5. There is no lower bound here; appendBrushPoint adds one.
double KLBrushingWidget::radiusForPoint(const KLBrushPoint &point) const {
    KLBrushSettingsPtr settings = brushSettings();
    if (!settings) return 0;
    double r = settings->dabRadius;
    if (settings->stylusControlsStrokeWidth) r *= point.pressure;
    if (settings->velocityControlsStrokeWidth) r *= point.velocityFactor;
    return r;
}

// The side is rounded down and the corner to the nearest pixel: radius 2.75 at (10, 10) gives a 5
// by 5 square at (7, 7). A radius below 0.5 gives an empty rectangle.
QRectF KLBrushingWidget::pixelSquare(QPointF point, double radius) {
    const double side = std::floor(2 * radius);
    if (side <= 0) return QRectF();
    return QRectF(std::round(point.x() - radius), std::round(point.y() - radius), side, side);
}

// Scales, turns and then centres the mask on the point. Scaling comes first because the centring
// uses the final extent.
ci::CIImagePtr KLBrushingWidget::maskForPoint(QPointF point, double radius, double angle) {
    ci::CIImagePtr m = mask();
    KLBrushSettingsPtr settings = brushSettings();
    if (!m || !settings) return nullptr;
    const double base = settings->dabRadius;
    const double k = base > 0 ? radius / base : 1;
    // The mask is only ever shrunk. With a base radius of 20, a radius of 5 turns a 64 pixel mask
    // into 16 pixels; at the base radius or above it keeps its own size.
    if (k < 1) m = m->imageByApplyingTransform(QTransform::fromScale(k, k));
    QPointF origin;
    if (settings->rotateStrokes && std::abs(angle) > kAngleEpsilon) {
        m = m->imageByApplyingTransform(QTransform().rotate(angle));
        // Rotation is about the coordinate origin, so it moves the mask's corner: a 10 by 10 mask
        // at (0, 0) turned by 90 degrees starts at (-10, 0). Subtracting that corner keeps the dab
        // centred. Unturned masks are taken to start at (0, 0).
        origin = m->extent().topLeft();
    }
    const QSizeF size = m->extent().size();
    const QPointF delta = point - origin - QPointF(size.width() / 2, size.height() / 2);
    return m->imageByTranslating(delta.x(), delta.y());
}

// Null means there is nothing to paint: an input is missing, the filter gave no image, or the
// cropped result is empty. Callers pass missing masks straight in and rely on this.
ci::CIImagePtr KLBrushingWidget::blendThroughMask(const ci::CIImagePtr &input,
                                                  const ci::CIImagePtr &placedMask) {
    if (!input || !placedMask) return nullptr;
    ci::CIFilterPtr blend = ci::CIFilter::filterWithName(QStringLiteral("CIBlendWithMask"));
    if (!blend) return nullptr;
    blend->setDefaults();
    blend->setValue(QVariant::fromValue(input), ci::kCIInputImageKey);
    blend->setValue(QVariant::fromValue(placedMask), ci::kCIInputMaskImageKey);
    ci::CIImagePtr out = blend->outputImage();
    if (!out) return nullptr;
    // Whole pixels: the buffer composites a batch over its own pixels of the batch's extent, and a
    // fractional edge would write the edge pixels' partial copy back (thin transparent seams).
    out = out->imageByCroppingToRect(GVIntegralRect(placedMask->extent()));
    const QRectF e = out->extent();
    return (e.width() <= 0 || e.height() <= 0) ? nullptr : out;
}

// The filtered source is made at most once per cache and then shared by later stamps, so only the
// masking is repeated for each dab. With no copy image the cache stays empty and the stamp is
// null. make runs while mutex_ is held, so it must not call this widget's locking accessors such
// as color().
ci::CIImagePtr
KLBrushingWidget::filteredStamp(QPointF point, double radius, double angle, ci::CIImagePtr &cache,
                                const std::function<ci::CIImagePtr(const ci::CIImagePtr &source)> &make) {
    ci::CIImagePtr filtered;
    {
        std::lock_guard guard(mutex_);
        if (!cache && accumulatorCopyImage_) cache = make(accumulatorCopyImage_);
        filtered = cache;
    }
    return blendThroughMask(filtered, maskForPoint(point, radius, angle));
}

// The flat colour has no shape of its own; the placed mask gives the stamp its outline and size.
ci::CIImagePtr KLBrushingWidget::bitmapStampAtPoint(QPointF point, double radius, double angle) {
    return blendThroughMask(ci::CIImage::imageWithColor(color()), maskForPoint(point, radius, angle));
}

ci::CIImagePtr KLBrushingWidget::gradientAtPoint(QPointF point, double radius, double softness) {
    ci::CIFilterPtr gradient = ci::CIFilter::filterWithName(QStringLiteral("CIRadialGradient"));
    if (!gradient) return nullptr;
    const ci::CIColor c = color();
    gradient->setDefaults();
    gradient->setValue(QVariant::fromValue(ci::CIVector::vectorWithPoint(point)),
                       QStringLiteral("inputCenter"));
    // The solid core ends where the falloff begins, and the falloff is at least one pixel wide:
    // radius 10 gives a core of 7 at softness 0.3 and of 9 at softness 0.
    gradient->setValue(radius - std::max(softness * radius, 1.0), QStringLiteral("inputRadius0"));
    gradient->setValue(radius, QStringLiteral("inputRadius1"));
    gradient->setValue(QVariant::fromValue(c), QStringLiteral("inputColor0"));
    // The outer colour keeps the same red, green and blue at zero alpha, so the edge fades out
    // without shifting towards black.
    gradient->setValue(QVariant::fromValue(ci::CIColor(c.red(), c.green(), c.blue(), 0)),
                       QStringLiteral("inputColor1"));
    ci::CIImagePtr out = gradient->outputImage();
    return out ? out->imageByCroppingToRect(
                     QRectF(point - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)))
               : nullptr;
}

// The depth is multiplied by the drawing priority and capped at 128: 48 at priority 1 stays 48, at
// priority 3 the product 144 becomes 128. A limit of 0 turns batching off, because the first dab's
// count of 1 already reaches it.
uint64_t KLBrushingWidget::batchLimit() const {
    KLBrushSettingsPtr settings = brushSettings();
    if (!canAccumulate() || !settings || !settings->shouldAccumulateStamps) return 0;
    return std::min<uint64_t>(settings->dumpStampsAtDepth * std::max<uint64_t>(drawingPriority_, 1), 128);
}

// didDump is only ever set to true, so the caller must start it at false. A dab that can't be made
// changes neither the batch nor the rectangles.
void KLBrushingWidget::stampAtPoint(QPointF point, double radius, double, double angle, double pressure,
                                    bool *didDump) {
    KLBrushSettingsPtr settings = brushSettings();
    if (!settings) return;
    ci::CIImagePtr dab = mask() ? bitmapStampAtPoint(point, radius, angle) : dabAtPoint(point, radius);
    if (!dab) return;
    if (settings->pressureChangesOpacity) dab = imageWithOpacity(dab, pressure);
    QRectF rect(point.x() - radius, point.y() - radius, 2 * radius, 2 * radius);
    // A turned square reaches past its unturned bounds, at most by the square root of 2 at 45
    // degrees. Radius 10 therefore reports a side of about 28.3 instead of 20, whatever the angle.
    if (std::abs(angle) > kAngleEpsilon && mask()) {
        const double side = 2 * radius * std::sqrt(2.0);
        rect = QRectF(point.x() - side / 2, point.y() - side / 2, side, side);
    }
    // Worked out before the guard below, since batchLimit reads the settings through an accessor
    // that locks mutex_.
    const uint64_t limit = batchLimit();
    bool dump = false;
    {
        std::lock_guard guard(mutex_);
        if (currentAccum_) {
            // Erasing ignores the composite filter and folds dabs by plain source-over, which is
            // also the fallback when the filter yields no image.
            ci::CIFilterPtr filter = erasing_ ? nullptr : compositeFilter_;
            if (filter) {
                filter->setValue(QVariant::fromValue(dab), ci::kCIInputImageKey);
                filter->setValue(QVariant::fromValue(currentAccum_), ci::kCIInputBackgroundImageKey);
                ci::CIImagePtr combined = filter->outputImage();
                currentAccum_ = combined ? combined : dab->imageByCompositingOverImage(currentAccum_);
            } else {
                currentAccum_ = dab->imageByCompositingOverImage(currentAccum_);
            }
            accumUpdate_ = unite(accumUpdate_, rect);
            ++currentAccumCt_;
        } else {
            currentAccum_ = dab;
            currentAccumCt_ = 1;
            accumUpdate_ = rect;
        }
        // KLBrushNow counts seconds, so dumpHZ_ is a length of time here, not a rate. The time is
        // tested only when a dab arrives; after a pause the remaining dabs wait for the next one
        // or for finish.
        dump = currentAccumCt_ >= limit || KLBrushNow() - lastDumpTime_ > dumpHZ_;
        totalUpdateRect_ = totalUpdateRect_.width() == 0 ? rect : unite(totalUpdateRect_, rect);
        lastUpdate_ = rect;
    }
    // Called after the guard is released because dumpComposite locks mutex_ itself.
    if (dump) {
        if (didDump) *didDump = true;
        dumpComposite();
    }
}

// Takes the batch out under the lock and composites it after releasing it, so accessors aren't
// held up by the write. accumUpdate_ needs no reset, as the first dab of the next batch overwrites
// it. With no batch it returns early, without telling the delegate or restarting the write
// interval.
void KLBrushingWidget::dumpComposite() {
    ci::CIImagePtr batch;
    QRectF update;
    {
        std::lock_guard guard(mutex_);
        if (!currentAccum_) return;
        batch = currentAccum_;
        update = accumUpdate_;
        currentAccum_.reset();
        currentAccumCt_ = 0;
        lastDumpTime_ = KLBrushNow();
    }
    std::shared_ptr<GVImageAccumulator> target = accumulator();
    const QRectF extent = batch->extent();
    if (target && extent.width() > 0 && extent.intersects(target->extent())) {
        target->compositeOverImage(batch, extent, true);
        const QRectF written = extent.intersected(target->extent());
        // Counts only the part inside the buffer, with each side rounded up: 10.2 by 4 adds 44.
        pixelsBlitted_ += uint64_t(std::ceil(written.width()) * std::ceil(written.height()));
    }
    if (auto told = delegate().lock()) told->brushingMachineDidFinishBrushingWithUpdateRect(update);
}

// Must come before the stroke's other dabs, as it sets the buffer up for them. The point gets its
// radius even when no dab follows: strokes that rotate paint nothing here and begin with the first
// appended point.
void KLBrushingWidget::startWithBrushPoint(KLBrushPoint &point) {
    std::shared_ptr<GVImageAccumulator> target = accumulator();
    if (target) {
        if (erasing_) target->setThreadSync(true);
        if (!drawingStraightLine_) target->enableDuo();
        if (ci::CIFilterPtr filter = compositeFilter()) target->setCompositeFilter(filter);
    }
    point.radius = float(radiusForPoint(point));
    KLBrushSettingsPtr settings = brushSettings();
    if (!settings || settings->rotateStrokes) return;
    bool didDump = false;
    stampAtPoint(point.point, point.radius, settings->dabSoftness, point.angle, point.pressure, &didDump);
    // Written at once rather than left in the batch, so a single click shows without waiting for
    // the limit.
    dumpComposite();
    if (auto told = delegate().lock()) told->brushingMachineDidFinishBrushingWithUpdateRect(lastUpdateRect());
}

void KLBrushingWidget::appendBrushPoint(KLBrushPoint &point) {
    // The floor of 0.1 keeps a dab from vanishing at zero pressure or very high speed.
    point.radius = float(std::max(radiusForPoint(point), 0.1));
    KLBrushSettingsPtr settings = brushSettings();
    bool didDump = false;
    stampAtPoint(point.point, point.radius, settings ? settings->dabSoftness : 0, point.angle, point.pressure,
                 &didDump);
}

// The last batch is written first, while the buffer still has the stroke's filter and modes; only
// then are they switched off. They are reset whether or not startWithBrushPoint turned them on.
void KLBrushingWidget::finish() {
    dumpComposite();
    if (std::shared_ptr<GVImageAccumulator> target = accumulator()) {
        target->setCompositeFilter(nullptr);
        target->setThreadSync(false);
        target->disableDuo();
    }
}

// Draws a half transparent red square straight into the buffer, bypassing the batch, its counters
// and the stored update rectangles. The delegate is told and didDump set even when there is no
// buffer.
void KLBrushingWidget::CGDabAtPoint(QPointF point, double radius, double, double, bool *didDump) {
    std::shared_ptr<GVImageAccumulator> target = accumulator();
    const QRectF square(point.x() - radius, point.y() - radius, 2 * radius, 2 * radius);
    if (target) {
        target->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
            context->saveGState();
            context->setFillColor(cg::Color::rgb(1, 0, 0, 0.5));
            context->fillRect(square);
            context->restoreGState();
        });
    }
    if (auto told = delegate().lock()) told->brushingMachineDidFinishBrushingWithUpdateRect(square);
    if (didDump) *didDump = true;
}
