/*
 * Fills the infinite rectangle with one colour through a kernel that takes no images, only the
 * four colour components; a missing kernel gives null.
 */
#include "filters/GVCIConstantColorGenerator.h"

#include "ci/CIRect.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVCIConstantColorGenerator"), GVKernel::Class::Color);
const QString kColor = QStringLiteral("inputColor");
} // namespace

GVCIConstantColorGenerator::GVCIConstantColorGenerator()
    : GVImageFilter(QStringLiteral("GVCIConstantColorGenerator"), {kColor}) {
    // outputImage fetches the kernel again, so it does not depend on this early fetch.
    if (GVUseMetalShaders()) kKernel.fetch();
}

ci::CIImagePtr GVCIConstantColorGenerator::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    const ci::CIColor color = colorValue(kColor);
    return kernel->applyWithExtent(ci::CIRectInfinite(), {},
                                   {color.red(), color.green(), color.blue(), color.alpha()});
}
