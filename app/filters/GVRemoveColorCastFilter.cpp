#include "filters/GVRemoveColorCastFilter.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

const QString kReplaceColor = QStringLiteral("inputReplaceColor");
const QString kEV = QStringLiteral("inputEV");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    GVImageFilter::Input color =
        GVImageFilter::colorInput(kReplaceColor, tr("Color to fix"), ci::CIColor(1, 1, 1, 1), {});
    color.second.insert(ci::kCIAttributeName, kReplaceColor);
    GVImageFilter::Input ev = GVImageFilter::numberInput(kEV, ci::kCIAttributeTypeScalar, tr("Exposure"), 0.0,
                                                         {}, {}, -10.0, 10.0, {}, 0.0);
    ev.second.remove(ci::kCIAttributeClass);
    return {GVImageFilter::imageInput(ci::kCIInputImageKey), color, ev};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVRemoveColorCastFilter"), tr("Remove Color Cast"), {ci::kCICategoryColorAdjustment},
        tr("Pick a color in your image that should be white, and we'll do the rest."), filterInputs());
}

} // namespace

GVRemoveColorCastFilter::GVRemoveColorCastFilter()
    : GVImageFilter(filterAttributes(), keysOf(filterInputs())) {}

std::shared_ptr<GVRemoveColorCastFilter> GVRemoveColorCastFilter::filterWithName(const QString &) {
    return std::make_shared<GVRemoveColorCastFilter>();
}

ci::CIColor GVRemoveColorCastFilter::colorWithInvertedHue(const ci::CIColor &color) {
    // Hue, saturation and brightness of the colour (the hexcone model), the hue turned by 0.5.
    const double r = color.red(), g = color.green(), b = color.blue();
    const double max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    const double brightness = max, saturation = max > 0 ? delta / max : 0;
    double hue = 0;
    if (delta > 0) {
        if (max == r)
            hue = (g - b) / delta / 6;
        else if (max == g)
            hue = ((b - r) / delta + 2) / 6;
        else
            hue = ((r - g) / delta + 4) / 6;
    }
    hue += 0.5;
    hue -= std::floor(hue);
    // Back to RGB.
    const double h6 = hue * 6, f = h6 - std::floor(h6);
    const double p = brightness * (1 - saturation), q = brightness * (1 - saturation * f),
                 t = brightness * (1 - saturation * (1 - f));
    double out[3];
    switch (int(std::floor(h6)) % 6) {
    case 0:
        out[0] = brightness, out[1] = t, out[2] = p;
        break;
    case 1:
        out[0] = q, out[1] = brightness, out[2] = p;
        break;
    case 2:
        out[0] = p, out[1] = brightness, out[2] = t;
        break;
    case 3:
        out[0] = p, out[1] = q, out[2] = brightness;
        break;
    case 4:
        out[0] = t, out[1] = p, out[2] = brightness;
        break;
    default:
        out[0] = brightness, out[1] = p, out[2] = q;
    }
    return ci::CIColor(out[0], out[1], out[2], color.alpha(), color.colorSpace());
}

ci::CIImagePtr GVRemoveColorCastFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    const ci::CIColor picked = hasValue(kReplaceColor) ? colorValue(kReplaceColor) : ci::CIColor(1, 1, 1, 1);
    const ci::CIColor opaque(picked.red(), picked.green(), picked.blue(), 1, picked.colorSpace());
    const ci::CIImagePtr balanced = image->imageByApplyingFilter(
        QStringLiteral("CIWhitePointAdjust"),
        {{ci::kCIInputColorKey, QVariant::fromValue(colorWithInvertedHue(opaque))}});
    if (!balanced) return nullptr;
    return balanced->imageByApplyingFilter(QStringLiteral("CIExposureAdjust"), {{kEV, number(kEV, 0)}});
}
