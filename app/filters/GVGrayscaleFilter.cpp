/*
 * Turns an image grey with a kernel weighted by three colour biases, optionally passes the result
 * through a one-bit filter, then mixes the original back in according to an intensity. One input
 * list feeds both the filter's attributes and its keys, and the output method reads the values by
 * those same key strings. The output is rebuilt from the current inputs on each request.
 */
#include "filters/GVGrayscaleFilter.h"
#include <QColor>
#include <QCoreApplication>
#include <cmath>

namespace {
GVKernelStatic kKernel(QStringLiteral("GVGrayscaleFilterKernel"), GVKernel::Class::General);
// Called once for the attributes and once for the keys, so an input added here reaches both. The
// key strings and defaults are repeated in outputImage() and must be changed together.
std::vector<GVImageFilter::Input> filterInputs() {
    // The default biases add up to 1 (0.3 + 0.59 + 0.11).
    return {
        GVImageFilter::imageInput(ci::kCIInputImageKey),
        GVImageFilter::numberInput(QStringLiteral("inputRedBias"), ci::kCIAttributeTypeScalar,
                                   QCoreApplication::translate("GVFilters", "Red bias"), 0.3, -2.0, {}, -2.0,
                                   2.0,
                                   {{GVDisplayAsPercentage, true}, {GVSliderTrackColor, QColor(Qt::red)}}),
        GVImageFilter::numberInput(QStringLiteral("inputGreenBias"), ci::kCIAttributeTypeScalar,
                                   QCoreApplication::translate("GVFilters", "Green bias"), 0.59, -2.0, {},
                                   -2.0, 2.0,
                                   {{GVDisplayAsPercentage, true}, {GVSliderTrackColor, QColor(Qt::green)}}),
        GVImageFilter::numberInput(QStringLiteral("inputBlueBias"), ci::kCIAttributeTypeScalar,
                                   QCoreApplication::translate("GVFilters", "Blue bias"), 0.11, -2.0, {},
                                   -2.0, 2.0,
                                   {{GVDisplayAsPercentage, true}, {GVSliderTrackColor, QColor(Qt::blue)}}),
        GVImageFilter::numberInput(QStringLiteral("inputIntensity"), ci::kCIAttributeTypeScalar,
                                   QCoreApplication::translate("GVFilters", "Intensity"), 1.0, 0.0, {}, 0.0,
                                   1.0, {{GVDisplayAsPercentage, true}}),
        GVImageFilter::numberInput(QStringLiteral("inputOneBit"), ci::kCIAttributeTypeBoolean,
                                   QCoreApplication::translate("GVFilters", "Black and white only"), false,
                                   {}, {}, {}, {})};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVGrayscaleFilter"), QCoreApplication::translate("GVFilters", "Grayscale"),
        {ci::kCICategoryColorAdjustment},
        QCoreApplication::translate("GVFilters",
                                    "Turns a colored image into grayscale with optional red, blue, and green "
                                    "biases. Black and white only option available as well."),
        filterInputs());
}
} // namespace

GVGrayscaleFilter::GVGrayscaleFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

// The name is ignored; each call gives a new, separate filter.
std::shared_ptr<GVGrayscaleFilter> GVGrayscaleFilter::filterWithName(const QString &) {
    return std::make_shared<GVGrayscaleFilter>();
}

ci::CIImagePtr GVGrayscaleFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    // Without an input image or a kernel the result is null, so callers must check it.
    if (!image || !kernel) return nullptr;
    // The kernel takes the biases by position: red, green, blue.
    ci::CIImagePtr grey = kernel->applyWithExtent(image->extent(), {image},
                                                  {number(QStringLiteral("inputRedBias"), 0.3),
                                                   number(QStringLiteral("inputGreenBias"), 0.59),
                                                   number(QStringLiteral("inputBlueBias"), 0.11)});
    // Runs before the intensity mix, so an intensity below 1 also brings the original back over a
    // one-bit result.
    if (number(QStringLiteral("inputOneBit"), 0) != 0) {
        // The one-bit filter is another subsystem's; without it the grey image stays.
        if (const ci::CIImagePtr oneBit =
                GVApplyFilter(QStringLiteral("GVOneBitFilter"), {{ci::kCIInputImageKey, GVImageValue(grey)}}))
            grey = oneBit;
    }
    const double intensity = number(QStringLiteral("inputIntensity"), 1);
    // The original is laid over the grey at the remaining opacity: intensity 0.25 gives it 0.75.
    // Within 2^-23 of 1 the mix is skipped, as the original would add nothing visible.
    if (std::fabs(intensity - 1) > std::ldexp(1.0, -23))
        return GVImageSourceOver(GVImageWithOpacity(image, 1 - intensity), grey);
    return grey;
}
