#pragma once

#include "filters/GVFilterFrame.h"

#include <optional>

// "Temperature and Tint": Adapt the reference white point for an image. The white of a neutral colour
// picked from the picture is moved to a target given as a temperature (−1 to 1: 32000 K … 6500 K …
// 4000 K) and a tint (−150 to 150).
class GVTemperatureAndTintFilter : public GVImageFilter {
public:
    GVTemperatureAndTintFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVTemperatureAndTintFilter> filterWithName(const QString &name = {});
    static QVariantMap classCustomAttributes();
    QVariantMap customAttributes() const override { return classCustomAttributes(); }
    bool shouldScaleWithCanvas() const override { return false; }

    // The target temperature in kelvin for a temperature position (limited to −1 … 1).
    static double targetKelvin(double temperature);
    // The chromaticity (x, y) of a colour's red, green and blue; none when they sum to nothing.
    static std::optional<QPointF> neutralChromaticity(const ci::CIColor &color);

    ci::CIImagePtr outputImage() const override;
};
