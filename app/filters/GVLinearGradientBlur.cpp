/*
 * Blurs an image by an amount that grows along a line: a black-to-white gradient between two
 * points becomes the mask of a clamped blur. The input list supplies both the attributes and the
 * keys, and the registration function adds a factory that makes a new instance on each call.
 */
#include "filters/GVLinearGradientBlur.h"

#include "ci/CIVector.h"
#include "filters/GVGaussianBlurClampFilter.h"

#include <QCoreApplication>

namespace {

const QString kBlurRadius = QStringLiteral("inputBlurRadius");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

// Both points default to (50, 50), so the gradient has no direction until one of them is moved.
std::vector<GVImageFilter::Input> linearInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(kBlurRadius, ci::kCIAttributeTypeScalar, tr("Blur Radius"), 20, 0, {},
                                       0, 100),
            GVImageFilter::vectorInput(QStringLiteral("inputPoint0"), ci::kCIAttributeTypePosition,
                                       tr("Start Point"), ci::CIVector::vectorWithX(50, 50)),
            GVImageFilter::vectorInput(QStringLiteral("inputPoint1"), ci::kCIAttributeTypePosition,
                                       tr("End Point"), ci::CIVector::vectorWithX(50, 50))};
}

const QVariant kBlack = QVariant::fromValue(ci::CIColor(0, 0, 0, 1));
const QVariant kWhite = QVariant::fromValue(ci::CIColor(1, 1, 1, 1));

} // namespace

GVLinearGradientBlur::GVLinearGradientBlur()
    : GVImageFilter(classAttributes(QStringLiteral("GVLinearGradientBlur"), tr("Linear Gradient Blur"),
                                    {ci::kCICategoryBlur}, tr("Creates a nice linear blur for your image."),
                                    linearInputs()),
                    keysOf(linearInputs())) {}

ci::CIImagePtr GVLinearGradientBlur::outputImage() const {
    // Black at the start point means no blur and white at the end point full blur; halfway between
    // them the mask is a mix of the two. CILinearGradient continues its end colours past both
    // points, so the mask covers the whole plane.
    const ci::CIImagePtr mask =
        GVApplyFilter(QStringLiteral("CILinearGradient"),
                      {{QStringLiteral("inputColor0"), kBlack},
                       {QStringLiteral("inputColor1"), kWhite},
                       {QStringLiteral("inputPoint0"), valueForKey(QStringLiteral("inputPoint0"))},
                       {QStringLiteral("inputPoint1"), valueForKey(QStringLiteral("inputPoint1"))}});
    // The 0 is the fallback of this read, separate from the declared default radius of 20.
    return GVMaskedClampedBlur(imageValue(ci::kCIInputImageKey), mask, number(kBlurRadius, 0));
}

void GVRegisterLinearGradientBlur() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVLinearGradientBlur"),
                                     [] { return std::make_shared<GVLinearGradientBlur>(); });
}
