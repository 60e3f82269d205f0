#include "filters/GVPassThroughFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVPassThroughFilterKernel"), GVKernel::Class::General);
} // namespace

GVPassThroughFilter::GVPassThroughFilter()
    : GVImageFilter(QStringLiteral("GVPassThroughFilter"), {ci::kCIInputImageKey}) {}

std::shared_ptr<GVPassThroughFilter> GVPassThroughFilter::filterWithName(const QString &) {
    return std::make_shared<GVPassThroughFilter>();
}

ci::CIImagePtr GVPassThroughFilter::outputImage() const {
    return GVApplyOneImageKernel(kKernel.fetch(), imageValue(ci::kCIInputImageKey));
}
