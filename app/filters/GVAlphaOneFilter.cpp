#include "filters/GVAlphaOneFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVAlphaOneFilterKernel"), GVKernel::Class::General);
} // namespace

GVAlphaOneFilter::GVAlphaOneFilter()
    : GVImageFilter(QStringLiteral("GVAlphaOneFilter"), {ci::kCIInputImageKey}) {}

std::shared_ptr<GVAlphaOneFilter> GVAlphaOneFilter::filterWithName(const QString &) {
    return std::make_shared<GVAlphaOneFilter>();
}

ci::CIImagePtr GVAlphaOneFilter::outputImage() const {
    return GVApplyOneImageKernel(kKernel.fetch(), imageValue(ci::kCIInputImageKey));
}
