/*
 * Blurs the input image and hands the sharp and the blurred version to a colour kernel, which
 * combines them pixel by pixel. The inputs come from filterInputs, and the register function makes
 * the class available by name.
 */
#include "filters/GVHighPassFilter.h"

#include <QCoreApplication>

namespace {
GVKernelStatic kKernel(QStringLiteral("GVHighPassFilterKernel"), GVKernel::Class::Color);
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(ci::kCIInputRadiusKey, ci::kCIAttributeTypeDistance, tr("Radius"), 10,
                                       0, 2000, 0, 500),
            GVImageFilter::numberInput(QStringLiteral("inputMonochrome"), ci::kCIAttributeTypeBoolean,
                                       tr("Monochrome"), false, {}, {}, {}, {})};
}
} // namespace

GVHighPassFilter::GVHighPassFilter()
    : GVImageFilter(
          classAttributes(QStringLiteral("GVHighPassFilter"), tr("High Pass"), {ci::kCICategorySharpen},
                          tr("Keeps the edge details of your image and flattens everything else to gray. "
                             "Useful for sharpening when blended with the original using Overlay."),
                          filterInputs()),
          keysOf(filterInputs())) {
    kKernel.fetch();
}

ci::CIImagePtr GVHighPassFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    const QRectF E = image->extent();
    // Clamping repeats the edge pixels outwards, so that the blur does not mix transparent
    // surroundings into the border. The clamped image has no bounds, which is why the extent was
    // saved first and the blurred image is cropped back to it below.
    const ci::CIImagePtr blurred = image->imageByClampingToExtent()->imageByApplyingFilter(
        QStringLiteral("CIGaussianBlur"), {{ci::kCIInputRadiusKey, number(ci::kCIInputRadiusKey, 10)}});
    if (!blurred) return nullptr;
    // The switch is reduced to exactly 1 or 0, so a stored value of 2 also reaches the kernel as
    // 1. The sharp image comes first, the blurred one second.
    return kernel->applyWithExtent(E, {image, blurred->imageByCroppingToRect(E)},
                                   {number(QStringLiteral("inputMonochrome"), 0) != 0 ? 1.0 : 0.0});
}

void GVRegisterHighPassFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVHighPassFilter"),
                                     [] { return std::make_shared<GVHighPassFilter>(); });
}
