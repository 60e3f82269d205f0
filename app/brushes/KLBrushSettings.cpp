// The plotter stroke's settings, made from a brush or from the preferences.

#include "brushes/KLBrushSettings.h"

#include "brushes/GVBrushState.h"
#include "ns/UserDefaults.h"

#include <algorithm>

namespace {

// Turns either a brush or the stored preferences into one settings object for a stroke. Both
// factories start from create, so a field they don't assign keeps its header default, and both
// convert percentages to fractions and a diameter to a radius. The velocity distance comes from
// the preferences in either case and is raised to at least 10, so an absent key gives 10. Only the
// mask has a lock; the plain fields have none and must be set before another thread reads them.
double velocityDistance(const ns::UserDefaults &defaults) {
    return double(std::max<qint64>(defaults.integerForKey(QStringLiteral("velocityDistance")), 10));
}

} // namespace

// Written out by hand because a mutex can't be copied; the new object gets a fresh one. A field
// added to the class must be added here too, or copies and the widget's snapshots silently fall
// back to its default. The mask is read through o.brushMask(), which holds the source's lock.
KLBrushSettings::KLBrushSettings(const KLBrushSettings &o)
    : rotateStrokes(o.rotateStrokes), velocityControlsStrokeWidth(o.velocityControlsStrokeWidth),
      stylusControlsStrokeWidth(o.stylusControlsStrokeWidth), curveSmoothing(o.curveSmoothing),
      accumulativeDabs(o.accumulativeDabs), pressureChangesOpacity(o.pressureChangesOpacity),
      velocityChangesOpacity(o.velocityChangesOpacity), shouldAccumulateStamps(o.shouldAccumulateStamps),
      blendMode(o.blendMode), dabSpacingPercentage(o.dabSpacingPercentage), dabRadius(o.dabRadius),
      dabSoftness(o.dabSoftness), dabFlow(o.dabFlow), compositeOpacity(o.compositeOpacity),
      dabSquish(o.dabSquish), dabRotate(o.dabRotate), dabJitter(o.dabJitter),
      velocityDistancePixelsPerSecond(o.velocityDistancePixelsPerSecond),
      dumpStampsAtDepth(o.dumpStampsAtDepth), brushMask_(o.brushMask()) {}

KLBrushSettingsPtr KLBrushSettings::copy() const {
    return std::make_shared<KLBrushSettings>(*this);
}

ci::CIImagePtr KLBrushSettings::brushMask() const {
    std::lock_guard guard(maskMutex_);
    return brushMask_;
}

void KLBrushSettings::setBrushMask(const ci::CIImagePtr &mask) {
    std::lock_guard guard(maskMutex_);
    brushMask_ = mask;
}

// Percentages become fractions and the size becomes a radius: spacing 25 gives 0.25, size 40 gives
// radius 20.
KLBrushSettingsPtr KLBrushSettings::brushSettingsFromGVBrushState(const GVBrushState &brush) {
    const auto &defaults = ns::UserDefaults::standardUserDefaults();
    auto s = create();
    s->dabSpacingPercentage = brush.spacing() / 100;
    s->dabRadius = brush.brushSize() * 0.5;
    s->dabSoftness = brush.softness() / 100;
    s->dabFlow = brush.opacity() / 100;
    s->dabSquish = brush.brushSquish() / 100;
    s->dabRotate = brush.brushRotateDeg();
    s->dabJitter = brush.jitter() / 100;
    s->compositeOpacity = brush.layerBlendOpacity() / 100;
    s->velocityControlsStrokeWidth = defaults.boolForKey(QStringLiteral("velocityControlsStrokeWidth"));
    s->stylusControlsStrokeWidth = brush.pressureCausesWidth();
    s->pressureChangesOpacity = brush.pressureCausesOpacity();
    s->velocityDistancePixelsPerSecond = velocityDistance(defaults);
    s->curveSmoothing = brush.smoothLines();
    s->velocityChangesOpacity = defaults.boolForKey(QStringLiteral("opacityVelocity"));
    s->rotateStrokes = brush.rotateBrush();
    s->shouldAccumulateStamps = true;
    // Read as an object so that an absent key (48 dabs) differs from a stored 0, which makes the
    // widget write every dab at once. Negative values become 0 before the cast, since -1 as
    // unsigned would be a huge depth.
    const QVariant batch = defaults.objectForKey(QStringLiteral("KLBrushBatchDabs"));
    s->dumpStampsAtDepth = batch.isValid() ? uint64_t(std::max<qint64>(batch.toLongLong(), 0)) : 48;
    s->blendMode = brush.compositeMode();
    s->accumulativeDabs = brush.accumulativeDabs();
    return s;
}

// Leaves blendMode, accumulativeDabs, compositeOpacity and the mask as create made them, so a
// caller that needs other values sets them afterwards.
KLBrushSettingsPtr KLBrushSettings::currentBrushSettingsFS() {
    const auto &d = ns::UserDefaults::standardUserDefaults();
    auto number = [&d](const char *key) { return d.doubleForKey(QString::fromLatin1(key)); };
    auto flag = [&d](const char *key) { return d.boolForKey(QString::fromLatin1(key)); };
    auto s = create();
    s->dabSpacingPercentage = number("brushSpacing") / 100;
    s->dabRadius = number("brushDiameter") * 0.5;
    s->dabSoftness = number("brushSoftness") / 100;
    s->dabFlow = number("brushFlow") / 100;
    s->dabSquish = number("brushDabSquish") / 100;
    s->dabRotate = number("brushDabRotate");
    s->dabJitter = number("brushDabJitter") / 100;
    s->velocityControlsStrokeWidth = flag("velocityControlsStrokeWidth");
    s->stylusControlsStrokeWidth = flag("strokePressure");
    s->velocityDistancePixelsPerSecond = velocityDistance(d);
    s->curveSmoothing = flag("smoothCurves");
    s->pressureChangesOpacity = flag("opacityPressure");
    s->velocityChangesOpacity = flag("opacityVelocity");
    s->rotateStrokes = flag("brushRotateStrokes");
    s->shouldAccumulateStamps = flag("shouldAccumulateStamps");
    // Unlike the brush variant, an absent key gives 0 here, not 48.
    s->dumpStampsAtDepth =
        uint64_t(std::max<qint64>(d.integerForKey(QStringLiteral("dumpStampsAtDepth")), 0));
    return s;
}
