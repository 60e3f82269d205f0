/*
 * Builds a black-to-white radial gradient and uses it as the mask of a variable blur, so that the
 * blur grows with the distance from the centre. The input descriptions at the top set up the keys
 * and defaults, and outputImage reads the values, makes the mask and hands it to the shared masked
 * blur together with the image. The gradient's two radii shape only the mask; the strength of the
 * blur is a separate input.
 */
#include "filters/GVRadialGradientBlur.h"

#include "ci/CIVector.h"
#include "filters/GVGaussianBlurClampFilter.h"

#include <QCoreApplication>

namespace {

const QString kBlurRadius = QStringLiteral("inputBlurRadius");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

// Works on its own copy of the input and returns it, so the calls can be nested directly in the
// list that radialInputs builds.
GVImageFilter::Input withDescription(GVImageFilter::Input input, const QString &description) {
    input.second.insert(ci::kCIAttributeDescription, description);
    input.second.insert(QStringLiteral("CIUIParameterSet"), QStringLiteral("CIUISetBasic"));
    return input;
}

// Called twice by the constructor, once for the attributes and once for the keys, so both describe
// the same inputs.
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

// Mask colours: black stands for no blur and white for the full blur radius. Swapping them would
// blur the centre and keep the surroundings sharp.
const QVariant kBlack = QVariant::fromValue(ci::CIColor(0, 0, 0, 1));
const QVariant kWhite = QVariant::fromValue(ci::CIColor(1, 1, 1, 1));

} // namespace

GVRadialGradientBlur::GVRadialGradientBlur()
    : GVImageFilter(classAttributes(QStringLiteral("GVRadialGradientBlur"), tr("Radial Gradient Blur"),
                                    {ci::kCICategoryBlur}, tr("Creates a nice round blur for your image."),
                                    radialInputs()),
                    keysOf(radialInputs())) {}

// With radii 50 and 100, a pixel 30 from the centre gets black and stays sharp, one at 75 lies
// halfway along the ramp, and one at 120 gets white and the full blur.
ci::CIImagePtr GVRadialGradientBlur::outputImage() const {
    // The radii go to the gradient as they are, also when the first is the larger.
    const ci::CIImagePtr mask =
        GVApplyFilter(QStringLiteral("CIRadialGradient"),
                      {{QStringLiteral("inputColor0"), kBlack},
                       {QStringLiteral("inputColor1"), kWhite},
                       {QStringLiteral("inputRadius0"), number(QStringLiteral("inputRadius0"), 0)},
                       {QStringLiteral("inputRadius1"), number(QStringLiteral("inputRadius1"), 0)},
                       {ci::kCIInputCenterKey, valueForKey(ci::kCIInputCenterKey)}});
    // The blur radius applies in full only where the mask is white; unset, it counts as 0.
    return GVMaskedClampedBlur(imageValue(ci::kCIInputImageKey), mask, number(kBlurRadius, 0));
}

void GVRegisterRadialGradientBlur() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVRadialGradientBlur"),
                                     [] { return std::make_shared<GVRadialGradientBlur>(); });
}
