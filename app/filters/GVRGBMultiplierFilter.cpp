/*
 * Scales the four channels of an image by separate factors in a colour kernel. The input list
 * built here feeds both the attributes and the key list of the base class, and outputImage reads
 * the factors back by the same keys.
 */
#include "filters/GVRGBMultiplierFilter.h"
#include <QCoreApplication>

namespace {
GVKernelStatic kKernel(QStringLiteral("GVRGBMultiplierFilterKernel"), GVKernel::Class::Color);
// The keys say bias, but the values are factors: 1 is neutral and 0 removes the channel, where an
// added bias of 0 would change nothing. Shown as a percentage, 1.5 reads as 150 %, and it takes a
// component of 0.4 to 0.6.
std::vector<GVImageFilter::Input> filterInputs() {
    return {
        GVImageFilter::imageInput(ci::kCIInputImageKey),
        GVImageFilter::numberInput(QStringLiteral("inputRedBias"), ci::kCIAttributeTypeDistance,
                                   QCoreApplication::translate("GVFilters", "Red"), 1.0, 0.0, 255.0, 0.0,
                                   10.0, {{GVDisplayAsPercentage, true}, {GVNeutralValue, 1.0}}, 1.0),
        GVImageFilter::numberInput(QStringLiteral("inputGreenBias"), ci::kCIAttributeTypeDistance,
                                   QCoreApplication::translate("GVFilters", "Green"), 1.0, 0.0, 255.0, 0.0,
                                   10.0, {{GVDisplayAsPercentage, true}, {GVNeutralValue, 1.0}}, 1.0),
        GVImageFilter::numberInput(QStringLiteral("inputBlueBias"), ci::kCIAttributeTypeDistance,
                                   QCoreApplication::translate("GVFilters", "Blue"), 1.0, 0.0, 255.0, 0.0,
                                   10.0, {{GVDisplayAsPercentage, true}, {GVNeutralValue, 1.0}}, 1.0),
        GVImageFilter::numberInput(QStringLiteral("inputAlphaBias"), ci::kCIAttributeTypeDistance,
                                   QCoreApplication::translate("GVFilters", "Alpha"), 1.0, 0.0, 255.0, 0.0,
                                   10.0, {{GVDisplayAsPercentage, true}, {GVNeutralValue, 1.0}}, 1.0)};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVRGBMultiplierFilter"), QCoreApplication::translate("GVFilters", "RGBA Multiplier"),
        {ci::kCICategoryColorEffect},
        QCoreApplication::translate("GVFilters", "Multiply the RGBA components by a specified amount."),
        filterInputs());
}
} // namespace

// Both arguments come from filterInputs, so an input added there gets its attributes and its key
// together.
GVRGBMultiplierFilter::GVRGBMultiplierFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVRGBMultiplierFilter> GVRGBMultiplierFilter::filterWithName(const QString &) {
    return std::make_shared<GVRGBMultiplierFilter>();
}

ci::CIImagePtr GVRGBMultiplierFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    // The kernel takes its numbers by position, so they have to stay in the order red, green,
    // blue, alpha. A factor that is not set falls back to 1 and leaves its channel as it is.
    return kernel->applyWithExtent(
        image->extent(), {image},
        {number(QStringLiteral("inputRedBias"), 1), number(QStringLiteral("inputGreenBias"), 1),
         number(QStringLiteral("inputBlueBias"), 1), number(QStringLiteral("inputAlphaBias"), 1)});
}
