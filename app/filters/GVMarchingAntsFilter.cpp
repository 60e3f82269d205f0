/*
 * Draws the moving outline with a kernel over the mask image's extent. The dash colour comes from
 * a process-wide provider guarded by a mutex and is asked for on each outputImage call, so a new
 * provider affects images made afterwards, not those already built.
 */
#include "filters/GVMarchingAntsFilter.h"
#include "foundation/GVGeometry.h"

#include <mutex>

namespace {
std::mutex providerMutex;
// Callers must hold providerMutex while they use the returned reference.
std::function<ci::CIColor()> &colorProvider() {
    static std::function<ci::CIColor()> p;
    return p;
}
GVKernelStatic kKernel(QStringLiteral("GVMarchingAnts"), GVKernel::Class::General);
} // namespace

GVMarchingAntsFilter::GVMarchingAntsFilter()
    : GVImageFilter(QStringLiteral("GVMarchingAntsFilter"),
                    {ci::kCIInputImageKey, QStringLiteral("timeDelta"), ci::kCIInputScaleKey}) {
    setValue(1.0, ci::kCIInputScaleKey);
}

std::shared_ptr<GVMarchingAntsFilter> GVMarchingAntsFilter::filterWithName(const QString &) {
    return std::make_shared<GVMarchingAntsFilter>();
}

ci::CIImagePtr GVMarchingAntsFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    const ci::CIColor c = highlightColor();
    // The input region is grown by 4 because the kernel needs mask pixels around the one it
    // writes.
    return kernel->applyWithExtent(
        image->extent(), {image},
        {number(QStringLiteral("timeDelta"), 0), c.red(), c.green(), c.blue(), c.alpha(),
         number(ci::kCIInputScaleKey, 1)},
        [](int, const QRectF &r) { return GVExpandRect(r, 4); }, ci::CISampler::Filter::Nearest);
}

ci::CIColor GVMarchingAntsFilter::highlightColor() {
    // The provider runs with the mutex held, so it must not call highlightColor or
    // setHighlightColorProvider: the mutex is not recursive.
    std::lock_guard guard(providerMutex);
    // Without a provider, the highlight colour's resting value.
    return colorProvider() ? colorProvider()() : ci::CIColor(0.26, 0.288, 0.316, 1);
}

void GVMarchingAntsFilter::setHighlightColorProvider(std::function<ci::CIColor()> provider) {
    std::lock_guard guard(providerMutex);
    colorProvider() = std::move(provider);
}
