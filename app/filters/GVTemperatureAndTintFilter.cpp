/*
 * Translates two slider values and a picked colour into the units of the platform's white balance
 * filter. The temperature slider becomes kelvin, the tint is passed on as the second part of the
 * target, and the picked colour becomes a chromaticity and then a temperature and tint of its own.
 * The helpers are static and keep no state, so outputImage alone reads the inputs.
 */
#include "filters/GVTemperatureAndTintFilter.h"

#include "ci/CIWhiteBalance.h"

#include <QColor>
#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

const QString kNeutralColor = QStringLiteral("inputNeutralColor");
// The key texts do not match their use: this one holds the temperature slider and the next one the
// tint. Code that sets inputs by key depends on these exact texts.
const QString kTemperature = QStringLiteral("inputTargetNeutralLocation");
const QString kTint = QStringLiteral("inputNeutralLocation");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    GVImageFilter::Input neutral =
        GVImageFilter::colorInput(kNeutralColor, QStringLiteral("Grey"), ci::CIColor(0.5, 0.5, 0.5, 1),
                                  ci::kCIAttributeTypeOpaqueColor);
    neutral.second.insert(ci::kCIAttributeDescription, tr("A neutral gray color."));
    neutral.second.insert(GVInputKeyControllerClassName,
                          QStringLiteral("GVZaredaCanvasColorSamplerViewController"));
    return {
        GVImageFilter::imageInput(ci::kCIInputImageKey),
        neutral,
        GVImageFilter::numberInput(
            kTemperature, ci::kCIAttributeTypeScalar, tr("Temperature"), 0.0, {}, {}, -1.0, 1.0,
            {{ci::kCIAttributeName, kTemperature},
             {GVDisplayAsPercentage, true},
             {GVSliderTrackGradient,
              QVariantList{QColor::fromRgbF(0, 0.337255f, 1, 1), QColor::fromRgbF(1, 0.305882f, 0, 1)}},
             {GVSliderTrackColor, QColor::fromRgbF(1, 0.5f, 0, 1)}}),
        GVImageFilter::numberInput(
            kTint, ci::kCIAttributeTypeScalar, tr("Tint"), 0.0, {}, {}, -150.0, 150.0,
            {{ci::kCIAttributeName, kTint},
             {GVIsPlainDisplay, true},
             {GVSliderTrackGradient, QVariantList{QColor::fromRgbF(1, 0.662745f, 1, 1),
                                                  QColor::fromRgbF(0.407843f, 1, 0.505882f, 1)}}}),
    };
}

} // namespace

GVTemperatureAndTintFilter::GVTemperatureAndTintFilter()
    : GVImageFilter(
          [] {
              // The name is put back here because classCustomAttributes takes it out.
              QVariantMap attributes = classCustomAttributes();
              attributes.insert(ci::kCIAttributeFilterName, QStringLiteral("GVTemperatureAndTintFilter"));
              return attributes;
          }(),
          keysOf(filterInputs())) {}

std::shared_ptr<GVTemperatureAndTintFilter> GVTemperatureAndTintFilter::filterWithName(const QString &) {
    return std::make_shared<GVTemperatureAndTintFilter>();
}

QVariantMap GVTemperatureAndTintFilter::classCustomAttributes() {
    QVariantMap attributes =
        classAttributes({}, tr("Temperature and Tint"), {ci::kCICategoryColorAdjustment},
                        tr("Adapt the reference white point for an image."), filterInputs());
    attributes.remove(ci::kCIAttributeFilterName);
    return attributes;
}

double GVTemperatureAndTintFilter::targetKelvin(double temperature) {
    // Limiting the position keeps the divisor below between 31.25 and 250, so it cannot reach
    // zero. A value that is not finite counts as 0.
    const double p = std::isfinite(temperature) ? std::clamp(temperature * 100, -100.0, 100.0) : 0.0;
    // Moves evenly in mireds, a million divided by kelvin, with a different reach on each side.
    // Position 0 gives 153.85, or 6500 K; 1 gives 250, or 4000 K; −1 gives 31.25, or 32000 K.
    // Halfway at 0.5 it is 201.92, about 4952 K.
    const double mired = 153.84615384615384 +
                         (p >= 0 ? p / 100 * 96.15384615384616 : std::fabs(p) / 100 * -122.59615384615384);
    return 1000000.0 / mired;
}

std::optional<QPointF> GVTemperatureAndTintFilter::neutralChromaticity(const ci::CIColor &color) {
    const double r = color.red(), g = color.green(), b = color.blue();
    // The rows turn linear red, green and blue with sRGB primaries into XYZ; the components are
    // used as they come.
    const double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double Y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
    const double Z = 0.0193339 * r + 0.119192 * g + 0.9503041 * b;
    const double S = X + Y + Z;
    // The negated test also stops NaN, besides black and negative sums, before the division.
    if (!(S > 0) || !std::isfinite(S)) return std::nullopt;
    // Dividing by the sum removes brightness, so all greys above black give the same point: 0.5 in
    // each channel gives about (0.3127, 0.3290).
    return QPointF(X / S, Y / S);
}

ci::CIImagePtr GVTemperatureAndTintFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    const ci::CIColor neutralColor =
        hasValue(kNeutralColor) ? colorValue(kNeutralColor) : ci::CIColor(0.5, 0.5, 0.5, 1);
    double tint = number(kTint, 0);
    if (!std::isfinite(tint)) tint = 0;
    // The temperature is limited inside targetKelvin, but a finite tint passes through unlimited.
    const ci::CIVector target = ci::CIVector::vectorWithX(targetKelvin(number(kTemperature, 0)), tint);
    QVariantMap inputs{{QStringLiteral("inputTargetNeutral"), QVariant::fromValue(target)}};
    // The neutral goes to the platform filter in the target's units: the picked colour's chromaticity
    // becomes its correlated temperature and tint, so that a neutral grey with the default target
    // leaves the picture as it is. Without a neutral (a black pick) the platform default stays.
    if (const std::optional<QPointF> xy = neutralChromaticity(neutralColor)) {
        // If the conversion fails, inputNeutral is left out and the platform default applies, just
        // as for a black pick.
        double kelvin = 0, neutralTint = 0;
        if (ci::CITemperatureAndTintForWhitePoint(*xy, &kelvin, &neutralTint))
            inputs.insert(QStringLiteral("inputNeutral"),
                          QVariant::fromValue(ci::CIVector::vectorWithX(kelvin, neutralTint)));
    }
    return image->imageByApplyingFilter(QStringLiteral("CITemperatureAndTint"), inputs);
}
