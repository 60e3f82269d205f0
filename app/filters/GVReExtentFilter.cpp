/*
 * Runs one kernel on the input image over a rectangle the caller chooses, rather than over the
 * image's own extent. The rectangle is a member guarded by a mutex, not one of the filter's keyed
 * inputs, and reExtent() must set it and the image on its temporary filter before asking for the
 * output.
 */
#include "filters/GVReExtentFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVReExtentFilterKernel"), GVKernel::Class::General);
} // namespace

GVReExtentFilter::GVReExtentFilter()
    : GVImageFilter(QStringLiteral("GVReExtentFilter"), {ci::kCIInputImageKey}) {}

std::shared_ptr<GVReExtentFilter> GVReExtentFilter::filterWithName(const QString &) {
    return std::make_shared<GVReExtentFilter>();
}

ci::CIImagePtr GVReExtentFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    return kernel->applyWithExtent(newExtent(), {image});
}

QRectF GVReExtentFilter::newExtent() const {
    std::lock_guard guard(extentMutex_);
    // Returned by value, so outputImage() works on its own copy and the lock is free again before
    // the kernel is applied.
    return newExtent_;
}

void GVReExtentFilter::setNewExtent(const QRectF &extent) {
    std::lock_guard guard(extentMutex_);
    newExtent_ = extent;
}

ci::CIImagePtr GVReExtentFilter::reExtent(const QRectF &extent, const ci::CIImagePtr &image) {
    GVReExtentFilter filter;
    filter.setNewExtent(extent);
    filter.setValue(GVImageValue(image), ci::kCIInputImageKey);
    return filter.outputImage();
}
