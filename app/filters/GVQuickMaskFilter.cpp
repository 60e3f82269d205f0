/*
 * Runs a kernel over the extent of the selection mask, passing it the mask and the four components
 * of a fixed tint. Without a mask or a kernel there is no output.
 */
#include "filters/GVQuickMaskFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVQuickMaskFilterKernel"), GVKernel::Class::General);
} // namespace

GVQuickMaskFilter::GVQuickMaskFilter()
    : GVImageFilter(QStringLiteral("GVQuickMaskFilter"), {QStringLiteral("inputMask")}) {}

std::shared_ptr<GVQuickMaskFilter> GVQuickMaskFilter::filterWithName(const QString &) {
    return std::make_shared<GVQuickMaskFilter>();
}

ci::CIImagePtr GVQuickMaskFilter::outputImage() const {
    const ci::CIImagePtr mask = imageValue(QStringLiteral("inputMask"));
    const GVKernelRef kernel = kKernel.fetch();
    if (!mask || !kernel) return nullptr;
    const ci::CIColor c = quickMaskColor();
    return kernel->applyWithExtent(mask->extent(), {mask}, {c.red(), c.green(), c.blue(), c.alpha()});
}

// Built on the first call and then shared, so the returned reference stays valid between calls.
const ci::CIColor &GVQuickMaskFilter::quickMaskColor() {
    static const ci::CIColor color(1, 0, 0, 0.4);
    return color;
}
