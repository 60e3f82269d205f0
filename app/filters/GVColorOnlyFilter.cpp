/*
 * Runs one of three single-channel kernels over the input. The public flags are read at each
 * outputImage call, so they may change between calls on one instance.
 */
#include "filters/GVColorOnlyFilter.h"

namespace {
GVKernelStatic kRed(QStringLiteral("GVColorOnlyFilterKernelRed"), GVKernel::Class::General);
GVKernelStatic kGreen(QStringLiteral("GVColorOnlyFilterKernelGreen"), GVKernel::Class::General);
GVKernelStatic kBlue(QStringLiteral("GVColorOnlyFilterKernelBlue"), GVKernel::Class::General);
} // namespace

GVColorOnlyFilter::GVColorOnlyFilter()
    : GVImageFilter(QStringLiteral("GVColorOnlyFilter"), {ci::kCIInputImageKey}) {
    // The three kernels are fetched together on first use.
    kRed.fetch();
    kGreen.fetch();
    kBlue.fetch();
}

ci::CIImagePtr GVColorOnlyFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    // With redOnly and greenOnly both set red wins; with neither set the blue kernel runs.
    const GVKernelRef kernel = redOnly ? kRed.fetch() : greenOnly ? kGreen.fetch() : kBlue.fetch();
    return GVApplyOneImageKernel(kernel, image);
}
