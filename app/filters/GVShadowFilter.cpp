/*
 * Builds a shadow from the image's coverage and puts the image on top of it. The order is fixed:
 * the colour and opacity are merged, the coverage is blurred and tinted in one call, the result is
 * shifted, and only then is it composited. Inputs are read by key at each render, so the vector
 * setter for the offset is just a shorter way of writing the two keyed offsets.
 */
#include "filters/GVShadowFilter.h"
#include "ci/CIConvolution.h"
#include "foundation/GVCIImageAdditions.h"
#include <QCoreApplication>
#include <algorithm>

namespace {

const QString kShadowColor = QStringLiteral("inputShadowColor");
const QString kOffsetX = QStringLiteral("inputShadowOffsetX");
const QString kOffsetY = QStringLiteral("inputShadowOffsetY");
const QString kRadius = QStringLiteral("inputShadowRadius");
const QString kOpacity = QStringLiteral("inputOpacity");

std::vector<GVImageFilter::Input> filterInputs() {
    // Only the offsets carry hard limits (±100000); their slider range is the much smaller ±100.
    // The default Y offset of -2 puts the shadow below the image, since y points up.
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::colorInput(kShadowColor, QCoreApplication::translate("GVFilters", "Shadow Color"),
                                      ci::CIColor(0, 0, 0, 1)),
            GVImageFilter::numberInput(kOffsetX, ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "X Offset"), 0.0, -100000.0,
                                       100000.0, -100.0, 100.0),
            GVImageFilter::numberInput(kOffsetY, ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Y Offset"), -2.0, -100000.0,
                                       100000.0, -100.0, 100.0),
            GVImageFilter::numberInput(kRadius, ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Blur Radius"), 2.0, {}, {},
                                       0.0, 100.0),
            GVImageFilter::numberInput(kOpacity, ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Opacity"), 0.5, {}, {}, 0.0,
                                       1.0, {{GVDisplayAsPercentage, true}})};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVShadowFilter"), QCoreApplication::translate("GVFilters", "Drop Shadow"),
        {ci::kCICategoryStylize},
        QCoreApplication::translate("GVFilters",
                                    "Creates a drop shadow for the transparent areas of your image."),
        filterInputs());
}

} // namespace

GVShadowFilter::GVShadowFilter() : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVShadowFilter> GVShadowFilter::filterWithName(const QString &) {
    return std::make_shared<GVShadowFilter>();
}

void GVShadowFilter::setInputShadowOffset(const ci::CIVector &offset) {
    // Narrowed to single precision and widened again, so the stored number is exactly the one
    // outputImage() gets from its own cast to float: 0.1 is stored as about 0.1000000015.
    setValue(double(float(offset.valueAtIndex(0))), kOffsetX);
    setValue(double(float(offset.valueAtIndex(1))), kOffsetY);
}

ci::CIImagePtr GVShadowFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    // The colour has no fallback, unlike the numeric inputs: without one there is no output at
    // all, not even the plain image.
    if (!image || !hasValue(kShadowColor)) return nullptr;
    // The shadow is the colour times the blurred coverage: blurring the coverage alone and tinting it
    // afterwards gives the blur of the tinted coverage with a quarter of the work. The opacity joins
    // the colour's alpha.
    const ci::CIColor color = colorValue(kShadowColor);
    // An opacity above 1 counts as 1, so it can't raise the shadow above the colour's own alpha.
    // With alpha 0.8 and opacity 0.5 the shadow's alpha is 0.4. The fallback for a missing value
    // is 1, while the declared default is 0.5.
    const double opacity = std::min(number(kOpacity, 1), 1.0);
    // Colour components and colour space are passed on unchanged, and only alpha is scaled. A
    // missing radius counts as 0.
    ci::CIImagePtr shadow = ci::CIGaussianBlurCoverage(
        image, number(kRadius, 0),
        ci::CIColor(color.red(), color.green(), color.blue(), color.alpha() * opacity, color.colorSpace()));
    if (!shadow) return nullptr;
    // Moving the finished shadow leaves the image itself in place. Missing offsets count as 0,
    // which keeps the shadow directly behind the image.
    shadow = shadow->imageByTranslating(float(number(kOffsetX, 0)), float(number(kOffsetY, 0)));
    // The image is the upper layer and the shadow the background; swapped, the shadow would cover
    // the picture. The shadow shows only where the image is not fully opaque.
    return GVApplyFilter(QStringLiteral("CISourceOverCompositing"),
                         {{ci::kCIInputImageKey, GVImageValue(image)},
                          {ci::kCIInputBackgroundImageKey, GVImageValue(shadow)}});
}

void GVRegisterShadowFilter() {
    // The factory makes a new instance on each call, so filters created by name do not share input
    // values. The name matches the one in the filter's attributes.
    ci::CIFilter::registerFilterName(QStringLiteral("GVShadowFilter"),
                                     [] { return std::make_shared<GVShadowFilter>(); });
}
