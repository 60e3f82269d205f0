/*
 * Reduces an image to black and white through a general kernel, with a switch for dropping
 * transparency. The constructor declares the inputs and fetches the kernel; outputImage() fetches
 * it again and gives null if it or the image is absent. Registration makes the filter available by
 * name.
 */
#include "filters/GVOneBitFilter.h"

#include <QCoreApplication>

namespace {

const QString kRemoveTransparency = QStringLiteral("inputRemoveTransparency");
GVKernelStatic kKernel(QStringLiteral("GVOneBitFilter"), GVKernel::Class::General);

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(kRemoveTransparency, ci::kCIAttributeTypeBoolean,
                                       QCoreApplication::translate("GVFilters", "Remove transparency"), false,
                                       {}, {}, {}, {})};
}

} // namespace

GVOneBitFilter::GVOneBitFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVOneBitFilter"),
                                    QCoreApplication::translate("GVFilters", "1Bit"),
                                    {ci::kCICategoryColorAdjustment},
                                    QCoreApplication::translate("GVFilters", "Black. Or white. Pick two."),
                                    filterInputs()),
                    keysOf(filterInputs())) {
    // The result is dropped here, so a failed fetch does not stop construction; outputImage() does
    // its own null check.
    kKernel.fetch();
}

std::shared_ptr<GVOneBitFilter> GVOneBitFilter::filterWithName(const QString &) {
    return std::make_shared<GVOneBitFilter>();
}

ci::CIImagePtr GVOneBitFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    // The kernel gets exactly 0 or 1: an unset switch reads as 0, and any non-zero number, such as
    // 0.5, becomes 1.
    return kernel->applyWithExtent(image->extent(), {image},
                                   {number(kRemoveTransparency, 0) != 0 ? 1.0 : 0.0});
}

void GVRegisterOneBitFilter() {
    // The factory builds a new filter on each call, so instances created by name share no input
    // values.
    ci::CIFilter::registerFilterName(QStringLiteral("GVOneBitFilter"),
                                     [] { return std::make_shared<GVOneBitFilter>(); });
}
