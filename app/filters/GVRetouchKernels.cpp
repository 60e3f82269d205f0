/*
 * Builds the inputs, finds the kernels and runs the render for filters that treat tonal ranges
 * separately. A caller loads the three kernels once by prefix, then passes the array to apply()
 * with the range value, which serves as the index into it.
 */
#include "filters/GVRetouchKernels.h"

#include <QCoreApplication>
#include <cmath>

namespace GVRetouch {

std::vector<GVImageFilter::Input> inputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(QStringLiteral("inputExposure"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Exposure"), 0.5, 0.0, 1.0,
                                       0.0, 1.0, {}, 0.0),
            GVImageFilter::numberInput(QStringLiteral("inputRange"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Range"), 1, 0, 2, 0, 2)};
}

std::optional<std::array<GVKernelRef, 3>> kernels(const QString &prefix, QString *missing) {
    std::array<GVKernelRef, 3> list;
    // The order is a contract with apply(): range 0 takes the first entry, 1 the second, 2 the
    // third.
    const char *ranges[] = {"Shadows", "Midtones", "Highlights"};
    for (size_t i = 0; i < 3; ++i) {
        // The prefix "GVBurn" with index 0 gives "GVBurnShadowsKernel".
        const QString name = prefix + QLatin1String(ranges[i]) + QStringLiteral("Kernel");
        list[i] = GVMetalKernelNamedOfClass(name, GVKernel::Class::General);
        if (!list[i]) {
            if (missing) *missing = name;
            return std::nullopt;
        }
    }
    return list;
}

ci::CIImagePtr apply(const std::array<GVKernelRef, 3> &kernels, const ci::CIImagePtr &image, double exposure,
                     double range) {
    if (!image) return nullptr;
    // Written as a negated test so that NaN, which fails both comparisons, also returns the image
    // and never reaches the index below.
    if (!(range >= 0 && range < 3)) return image;
    // The fraction is cut off: 1.7 becomes 1 and picks midtones, 2.9 becomes 2 and picks
    // highlights.
    const GVKernelRef &kernel = kernels[size_t(range)];
    return kernel->applyWithExtent(image->extent(), {image}, {exposure});
}

} // namespace GVRetouch
