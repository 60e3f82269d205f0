#include "filters/GVShadowFilter.h"
#include "foundation/GVCIImageAdditions.h"
#include <QCoreApplication>

namespace {

const QString kShadowColor = QStringLiteral("inputShadowColor");
const QString kOffsetX = QStringLiteral("inputShadowOffsetX");
const QString kOffsetY = QStringLiteral("inputShadowOffsetY");
const QString kRadius = QStringLiteral("inputShadowRadius");
const QString kOpacity = QStringLiteral("inputOpacity");

std::vector<GVImageFilter::Input> filterInputs() {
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
    setValue(double(float(offset.valueAtIndex(0))), kOffsetX);
    setValue(double(float(offset.valueAtIndex(1))), kOffsetY);
}

ci::CIImagePtr GVShadowFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image || !hasValue(kShadowColor)) return nullptr;
    const QVariant color = valueForKey(kShadowColor);
    // Every pixel takes the shadow colour and keeps its coverage.
    ci::CIImagePtr shadow =
        GVApplyFilter(QStringLiteral("CIFalseColor"), {{ci::kCIInputImageKey, GVImageValue(image)},
                                                       {QStringLiteral("inputColor0"), color},
                                                       {QStringLiteral("inputColor1"), color}});
    if (!shadow) return nullptr;
    shadow = shadow->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"),
                                           {{ci::kCIInputRadiusKey, number(kRadius, 0)}});
    if (!shadow) return nullptr;
    shadow = shadow->imageByTranslating(float(number(kOffsetX, 0)), float(number(kOffsetY, 0)));
    const double opacity = number(kOpacity, 1);
    if (opacity < 1) shadow = imageWithOpacity(shadow, opacity);
    return GVApplyFilter(QStringLiteral("CISourceOverCompositing"),
                         {{ci::kCIInputImageKey, GVImageValue(image)},
                          {ci::kCIInputBackgroundImageKey, GVImageValue(shadow)}});
}

void GVRegisterShadowFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVShadowFilter"),
                                     [] { return std::make_shared<GVShadowFilter>(); });
}
