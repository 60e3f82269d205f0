#include "filters/GVGaussianBlurClampFilter.h"

#include "ci/CIRect.h"
#include "ci/CIVector.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"

#include <QCoreApplication>
#include <cmath>

namespace {

const QString kOption = QStringLiteral("inputOption");
const QString kBlurRadius = QStringLiteral("inputBlurRadius");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> gaussianInputs() {
    return {
        GVImageFilter::imageInput(ci::kCIInputImageKey),
        GVImageFilter::numberInput(kOption, ci::kCIAttributeTypeInteger, tr("Options"), 1, {}, {}, {}, {},
                                   {{GVMenuOptions, QStringList{tr("Default"), tr("Clamp"), tr("Blend")}}}),
        GVImageFilter::numberInput(ci::kCIInputRadiusKey, ci::kCIAttributeTypeDistance, tr("Radius"), 10, {},
                                   {}, 0, 100)};
}

GVImageFilter::Input withDescription(GVImageFilter::Input input, const QString &description) {
    input.second.insert(ci::kCIAttributeDescription, description);
    input.second.insert(QStringLiteral("CIUIParameterSet"), QStringLiteral("CIUISetBasic"));
    return input;
}

std::vector<GVImageFilter::Input> radialInputs() {
    GVImageFilter::Input center = GVImageFilter::vectorInput(
        ci::kCIInputCenterKey, ci::kCIAttributeTypePosition, tr("Center"), ci::CIVector::vectorWithX(50, 50));
    center.second.insert(ci::kCIAttributeName, ci::kCIInputCenterKey);
    return {GVImageFilter::imageInput(ci::kCIInputImageKey), center,
            GVImageFilter::numberInput(kBlurRadius, ci::kCIAttributeTypeScalar, tr("Blur Radius"), 20, 0, {},
                                       0, 100),
            withDescription(GVImageFilter::numberInput(QStringLiteral("inputRadius0"),
                                                       ci::kCIAttributeTypeDistance, tr("Radius 1"), 50, 0,
                                                       {}, 0, 2000),
                            tr("The radius of the starting circle to use in the blur gradient.")),
            withDescription(GVImageFilter::numberInput(QStringLiteral("inputRadius1"),
                                                       ci::kCIAttributeTypeDistance, tr("Radius 2"), 100, 0,
                                                       {}, 0, 2000),
                            tr("The radius of the ending circle to use in the blur gradient."))};
}

std::vector<GVImageFilter::Input> linearInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(kBlurRadius, ci::kCIAttributeTypeScalar, tr("Blur Radius"), 20, 0, {},
                                       0, 100),
            GVImageFilter::vectorInput(QStringLiteral("inputPoint0"), ci::kCIAttributeTypePosition,
                                       tr("Start Point"), ci::CIVector::vectorWithX(50, 50)),
            GVImageFilter::vectorInput(QStringLiteral("inputPoint1"), ci::kCIAttributeTypePosition,
                                       tr("End Point"), ci::CIVector::vectorWithX(50, 50))};
}

ci::CIImagePtr maskedBlur(const ci::CIImagePtr &image, const ci::CIImagePtr &mask, double radius) {
    if (!image || !mask) return nullptr;
    return GVApplyFilter(QStringLiteral("CIMaskedVariableBlur"),
                         {{ci::kCIInputImageKey, GVImageValue(GVClampedToIntegralExtent(image))},
                          {QStringLiteral("inputMask"), GVImageValue(mask)},
                          {ci::kCIInputRadiusKey, radius}});
}

const QVariant kBlack = QVariant::fromValue(ci::CIColor(0, 0, 0, 1));
const QVariant kWhite = QVariant::fromValue(ci::CIColor(1, 1, 1, 1));

} // namespace

ci::CIImagePtr GVClampedToIntegralExtent(const ci::CIImagePtr &image) {
    if (!image) return nullptr;
    const QRectF extent = image->extent();
    if (ci::CIRectIsInfinite(extent) || ci::CIRectIsEmpty(extent)) return image;
    return klImageByClampingToExtent(image->imageByCroppingToRect(GVShrinkRectToIntegral(extent)));
}

GVGaussianBlurClampFilter::GVGaussianBlurClampFilter()
    : GVImageFilter(
          classAttributes(QStringLiteral("GVGaussianBlurClampFilter"), tr("Gaussian Blur"),
                          {ci::kCICategoryBlur},
                          tr("Spreads source pixels by an amount specified by a Gaussian distribution."),
                          gaussianInputs()),
          keysOf(gaussianInputs())) {}

std::shared_ptr<GVGaussianBlurClampFilter> GVGaussianBlurClampFilter::filterWithName(const QString &) {
    return std::make_shared<GVGaussianBlurClampFilter>();
}

ci::CIImagePtr GVGaussianBlurClampFilter::outputImage() const {
    if (!blur_) blur_ = ci::CIFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image || !blur_) return nullptr;
    bool clamp = inputClamp_, blend = inputBlend_;
    if (hasValue(kOption)) {
        const double option = number(kOption, 0);
        clamp = option == 1;
        blend = option == 2;
    }
    const QRectF E = image->extent();
    const ci::CIImagePtr source = clamp ? GVClampedToIntegralExtent(image) : image;
    blur_->setValue(GVImageValue(source), ci::kCIInputImageKey);
    blur_->setValue(number(ci::kCIInputRadiusKey, 10), ci::kCIInputRadiusKey);
    ci::CIImagePtr result = blur_->outputImage();
    blur_->setValue(QVariant(), ci::kCIInputImageKey);
    if (!result) return nullptr;
    if (blend) result = imageByApplyingImageSourceOver(source, result);
    if (clamp && result && !E.isNull() && !ci::CIRectIsInfinite(E) && !std::isnan(E.width()))
        result = result->imageByCroppingToRect(E);
    return result;
}

GVRadialGradientBlur::GVRadialGradientBlur()
    : GVImageFilter(classAttributes(QStringLiteral("GVRadialGradientBlur"), tr("Radial Gradient Blur"),
                                    {ci::kCICategoryBlur}, tr("Creates a nice round blur for your image."),
                                    radialInputs()),
                    keysOf(radialInputs())) {}

ci::CIImagePtr GVRadialGradientBlur::outputImage() const {
    // The radii go to the gradient as they are, also when the first is the larger.
    const ci::CIImagePtr mask =
        GVApplyFilter(QStringLiteral("CIRadialGradient"),
                      {{QStringLiteral("inputColor0"), kBlack},
                       {QStringLiteral("inputColor1"), kWhite},
                       {QStringLiteral("inputRadius0"), number(QStringLiteral("inputRadius0"), 0)},
                       {QStringLiteral("inputRadius1"), number(QStringLiteral("inputRadius1"), 0)},
                       {ci::kCIInputCenterKey, valueForKey(ci::kCIInputCenterKey)}});
    return maskedBlur(imageValue(ci::kCIInputImageKey), mask, number(kBlurRadius, 0));
}

GVLinearGradientBlur::GVLinearGradientBlur()
    : GVImageFilter(classAttributes(QStringLiteral("GVLinearGradientBlur"), tr("Linear Gradient Blur"),
                                    {ci::kCICategoryBlur}, tr("Creates a nice linear blur for your image."),
                                    linearInputs()),
                    keysOf(linearInputs())) {}

ci::CIImagePtr GVLinearGradientBlur::outputImage() const {
    const ci::CIImagePtr mask =
        GVApplyFilter(QStringLiteral("CILinearGradient"),
                      {{QStringLiteral("inputColor0"), kBlack},
                       {QStringLiteral("inputColor1"), kWhite},
                       {QStringLiteral("inputPoint0"), valueForKey(QStringLiteral("inputPoint0"))},
                       {QStringLiteral("inputPoint1"), valueForKey(QStringLiteral("inputPoint1"))}});
    return maskedBlur(imageValue(ci::kCIInputImageKey), mask, number(kBlurRadius, 0));
}

void GVRegisterBlurFilters() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVGaussianBlurClampFilter"),
                                     [] { return std::make_shared<GVGaussianBlurClampFilter>(); });
    ci::CIFilter::registerFilterName(QStringLiteral("GVRadialGradientBlur"),
                                     [] { return std::make_shared<GVRadialGradientBlur>(); });
    ci::CIFilter::registerFilterName(QStringLiteral("GVLinearGradientBlur"),
                                     [] { return std::make_shared<GVLinearGradientBlur>(); });
}
