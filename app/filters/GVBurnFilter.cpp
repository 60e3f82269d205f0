/*
 * Applies the burn retouching tool through three kernels that are fetched as a set and shared by
 * all instances under one mutex. create() checks for the kernels up front and refuses to make a
 * filter without them, while outputImage fetches them itself if an instance was constructed
 * directly. The arithmetic is left to GVRetouch::apply.
 */
#include "filters/GVBurnFilter.h"

#include "filters/GVRetouchKernels.h"
#include "ns/Log.h"

#include <mutex>

namespace {

std::mutex kernelsMutex;
// Empty until a fetch succeeds. A failure is not remembered, so the next call tries again.
std::optional<std::array<GVKernelRef, 3>> kernelList;

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(QStringLiteral("GVBurnFilter"), QStringLiteral("GVBurnFilter"), {},
                                          {}, GVRetouch::inputs());
}

} // namespace

std::shared_ptr<GVBurnFilter> GVBurnFilter::create() {
    {
        // The check and the assignment share one lock, so two threads cannot both fill the list.
        std::lock_guard lock(kernelsMutex);
        if (!kernelList) {
            QString missing;
            kernelList = GVRetouch::kernels(QStringLiteral("GVBurn"), &missing);
            if (!kernelList) {
                // The support address is a setting of this build.
                ns::log(QStringLiteral("Can't create %1, please report this to %2")
                            .arg(missing, QStringLiteral("support@kestrelloom.com")));
                return nullptr;
            }
        }
    }
    return std::make_shared<GVBurnFilter>();
}

GVBurnFilter::GVBurnFilter() : GVImageFilter(filterAttributes(), keysOf(GVRetouch::inputs())) {}

QVariantMap GVBurnFilter::customAttributes() const {
    return filterAttributes();
}

ci::CIImagePtr GVBurnFilter::outputImage() const {
    std::optional<std::array<GVKernelRef, 3>> list;
    {
        std::lock_guard lock(kernelsMutex);
        if (!kernelList) kernelList = GVRetouch::kernels(QStringLiteral("GVBurn"));
        // Copying the list under the lock lets the kernels run after it is released, so renders do
        // not wait for one another here.
        list = kernelList;
    }
    if (!list) return nullptr;
    // Unset inputs fall back to an exposure of 0 and a range of 1.
    return GVRetouch::apply(*list, imageValue(ci::kCIInputImageKey),
                            number(QStringLiteral("inputExposure"), 0),
                            number(QStringLiteral("inputRange"), 1));
}
