#include "filters/GVSeedToMaskFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVSeedToMaskFilterKernel"), GVKernel::Class::General);
} // namespace

GVSeedToMaskFilter::GVSeedToMaskFilter()
    : GVImageFilter(QStringLiteral("GVSeedToMaskFilter"), {ci::kCIInputImageKey}) {}

std::shared_ptr<GVSeedToMaskFilter> GVSeedToMaskFilter::filterWithName(const QString &) {
    return std::make_shared<GVSeedToMaskFilter>();
}

ci::CIImagePtr GVSeedToMaskFilter::outputImage() const {
    return GVApplyOneImageKernel(kKernel.fetch(), imageValue(ci::kCIInputImageKey));
}
