/*
 * Corrects a colour cast by chaining two built-in Core Image filters. The picked colour is made
 * opaque, its hue is inverted, and the result becomes the white point of the first filter, whose
 * output then goes through an exposure change. The input list is built twice per construction,
 * once for the attributes and once for the keys, so both come from one description.
 */
#include "filters/GVRemoveColorCastFilter.h"

#include "foundation/KLColorAdditions.h"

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
    // The class entry is taken out of the exposure's attributes, so code that reads them must not
    // count on finding it.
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
    // The leading :: reaches the free function. Without it the name would resolve to this method,
    // which would call itself without end.
    return ::colorWithInvertedHue(color);
}

ci::CIImagePtr GVRemoveColorCastFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    const ci::CIColor picked = hasValue(kReplaceColor) ? colorValue(kReplaceColor) : ci::CIColor(1, 1, 1, 1);
    // Alpha is forced to 1 so that a translucent pick gives the same white point as an opaque one;
    // the colour space is carried along so the components keep their meaning.
    const ci::CIColor opaque(picked.red(), picked.green(), picked.blue(), 1, picked.colorSpace());
    // A warm pick of (1, 0.8, 0.6) has hue 30°, its opposite is 210°, and the white point becomes
    // the bluish (0.6, 0.8, 1), which lowers red most and leaves blue as it is. An unsaturated
    // pick has no hue to turn.
    const ci::CIImagePtr balanced = image->imageByApplyingFilter(
        QStringLiteral("CIWhitePointAdjust"),
        {{ci::kCIInputColorKey, QVariant::fromValue(colorWithInvertedHue(opaque))}});
    if (!balanced) return nullptr;
    // The same key names this filter's own input and the argument of CIExposureAdjust, so it can't
    // be renamed for one alone. Each stop doubles the light: 1 gives twice the value, -1 half, 0
    // no change.
    return balanced->imageByApplyingFilter(QStringLiteral("CIExposureAdjust"), {{kEV, number(kEV, 0)}});
}
