#include "filters/GVAlphaOneMaskingOnlyFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVAlphaOneMaskingOnlyFilter"), GVKernel::Class::General);
} // namespace

GVAlphaOneMaskingOnlyFilter::GVAlphaOneMaskingOnlyFilter()
    : GVImageFilter(QStringLiteral("GVAlphaOneMaskingOnlyFilter"), {ci::kCIInputImageKey}) {}

std::shared_ptr<GVAlphaOneMaskingOnlyFilter> GVAlphaOneMaskingOnlyFilter::filterWithName(const QString &) {
    return std::make_shared<GVAlphaOneMaskingOnlyFilter>();
}

ci::CIImagePtr GVAlphaOneMaskingOnlyFilter::outputImage() const {
    return GVApplyOneImageKernel(kKernel.fetch(), imageValue(ci::kCIInputImageKey));
}
