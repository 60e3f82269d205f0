#pragma once

#include "ci/CIImage.h"

#include <cstdint>
#include <memory>
#include <mutex>

class GVBrushState;
class KLBrushSettings;
using KLBrushSettingsPtr = std::shared_ptr<KLBrushSettings>;

// The settings of one plotter stroke, shared by the plotter and its brushing widget. Fractions are
// 0 … 1 (0.1 = 10 %), radii in layer pixels, angles in degrees. Set on the main thread before a
// stroke starts; the plotter's queue reads them while plotting.
class KLBrushSettings {
public:
    static KLBrushSettingsPtr create() { return std::make_shared<KLBrushSettings>(); }
    // Settings of a brush: sizes and percentages of the brush, the speed and batching preferences.
    // The mask is not copied (the tool hands the brush mask to the widget).
    static KLBrushSettingsPtr brushSettingsFromGVBrushState(const GVBrushState &brush);
    // Settings from the preferences alone; absent keys read as 0 or off. Every percentage, softness
    // included, is divided by 100.
    static KLBrushSettingsPtr currentBrushSettingsFS();
    KLBrushSettingsPtr copy() const;

    bool rotateStrokes = false;
    bool velocityControlsStrokeWidth = false;
    bool stylusControlsStrokeWidth = false;
    bool curveSmoothing = false;
    bool accumulativeDabs = false;
    bool pressureChangesOpacity = false;
    bool velocityChangesOpacity = false; // carried, not used by the engine
    bool shouldAccumulateStamps = false;
    int32_t blendMode = 0;
    double dabSpacingPercentage = 0;
    double dabRadius = 0;
    double dabSoftness = 0;
    double dabFlow = 0;
    double compositeOpacity = 0;
    double dabSquish = 0; // carried, not used by the engine
    double dabRotate = 0; // carried, not used by the engine
    double dabJitter = 0;
    // The speed at which the velocity factor halves the radius (at least 10).
    double velocityDistancePixelsPerSecond = 0;
    uint64_t dumpStampsAtDepth = 0;

    ci::CIImagePtr brushMask() const;
    void setBrushMask(const ci::CIImagePtr &mask);

    KLBrushSettings() = default;
    KLBrushSettings(const KLBrushSettings &other);
    KLBrushSettings &operator=(const KLBrushSettings &) = delete;

private:
    mutable std::mutex maskMutex_;
    ci::CIImagePtr brushMask_;
};
