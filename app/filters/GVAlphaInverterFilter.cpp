/*
 * Hands the input image and the four components of the input colour to one shared kernel and
 * returns the kernel's image over an infinite extent.
 */
#include "filters/GVAlphaInverterFilter.h"
#include "ci/CIRect.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVAlphaInverterFilterKernel"), GVKernel::Class::General);
} // namespace

GVAlphaInverterFilter::GVAlphaInverterFilter()
    : GVImageFilter(QStringLiteral("GVAlphaInverterFilter"), {ci::kCIInputImageKey, ci::kCIInputColorKey}) {}

std::shared_ptr<GVAlphaInverterFilter> GVAlphaInverterFilter::filterWithName(const QString &) {
    return std::make_shared<GVAlphaInverterFilter>();
}

ci::CIImagePtr GVAlphaInverterFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    // A missing colour gives no image at all, since no default colour stands in for it.
    if (!kernel || !image || !hasValue(ci::kCIInputColorKey)) return nullptr;
    const ci::CIColor c = colorValue(ci::kCIInputColorKey);
    return kernel->applyWithExtent(ci::CIRectInfinite(), {image}, {c.red(), c.green(), c.blue(), c.alpha()});
}
