/*
 * Applies one of three dodge kernels, which all instances share through a list guarded by a mutex.
 * create loads the list up front and gives null if that fails, while outputImage loads it itself
 * for a filter constructed directly. A failed load leaves the list empty, so the next call tries
 * again.
 */
#include "filters/GVDodgeFilter.h"

#include "filters/GVRetouchKernels.h"

#include <mutex>

namespace {

std::mutex kernelsMutex;
std::optional<std::array<GVKernelRef, 3>> kernelList;

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(QStringLiteral("GVDodgeFilter"), QStringLiteral("GVDodgeFilter"),
                                          {}, {}, GVRetouch::inputs());
}

} // namespace

std::shared_ptr<GVDodgeFilter> GVDodgeFilter::create() {
    {
        std::lock_guard lock(kernelsMutex);
        if (!kernelList) {
            QString missing;
            kernelList = GVRetouch::kernels(QStringLiteral("GVDodge"), &missing);
            if (!kernelList) {

                return nullptr;
            }
        }
    }
    return std::make_shared<GVDodgeFilter>();
}

GVDodgeFilter::GVDodgeFilter() : GVImageFilter(filterAttributes(), keysOf(GVRetouch::inputs())) {}

QVariantMap GVDodgeFilter::customAttributes() const {
    return filterAttributes();
}

ci::CIImagePtr GVDodgeFilter::outputImage() const {
    std::optional<std::array<GVKernelRef, 3>> list;
    {
        std::lock_guard lock(kernelsMutex);
        if (!kernelList) kernelList = GVRetouch::kernels(QStringLiteral("GVDodge"));
        // Copied under the lock so that apply can run without holding it, and other threads are
        // not kept waiting.
        list = kernelList;
    }
    if (!list) return nullptr;
    return GVRetouch::apply(*list, imageValue(ci::kCIInputImageKey),
                            number(QStringLiteral("inputExposure"), 0),
                            number(QStringLiteral("inputRange"), 1));
}
