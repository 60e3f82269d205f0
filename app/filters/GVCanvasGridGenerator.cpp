#include "filters/GVCanvasGridGenerator.h"

#include "ci/CIImage.h"
#include "ci/CIRect.h"
#include "ci/CIVector.h"

#include <algorithm>
#include <atomic>

namespace {

GVKernelStatic kKernel(QStringLiteral("GVCanvasGridGeneratorKernel"), GVKernel::Class::General);
const QString kName = QStringLiteral("GVCanvasGridGenerator");
const QString kDistance = QStringLiteral("inputDistance");
const QString kColor = QStringLiteral("inputColor");

} // namespace

GVCanvasGridGenerator::GVCanvasGridGenerator()
    : GVImageFilter(classAttributes(kName, QStringLiteral("Canvas Grid"), {ci::kCICategoryGenerator}, {}, {}),
                    {ci::kCIInputCenterKey, kColor, kDistance}) {
    GVRegisterCanvasGridGenerator();
    kKernel.fetch();
}

ci::CIImagePtr GVCanvasGridGenerator::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    const ci::CIVector center = vectorValue(ci::kCIInputCenterKey);
    // The kernel draws the lines as a white coverage mask; the colour is laid over it as a constant
    // colour image, which is matched from the colour's own space into the working space when rendered.
    const ci::CIImagePtr lines = kernel->applyWithExtent(
        ci::CIRectInfinite(), {},
        {center.valueAtIndex(0), center.valueAtIndex(1), number(kDistance, 1), 1, 1, 1, 1});
    if (!lines) return nullptr;
    return ci::CIImage::imageWithColor(colorValue(kColor))
        ->imageByApplyingFilter(QStringLiteral("CISourceInCompositing"),
                                {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(lines)}});
}

std::optional<ci::CIColor> GVCanvasGridGenerator::canvasGridColorForZoom(double zoom) {
    if (!(zoom >= 8)) return std::nullopt;
    const double alpha = std::clamp((zoom - 8) / (32 - 8), 0.0, 1.0);
    return ci::CIColor(0.1, 0.1, 0.1, alpha);
}

void GVRegisterCanvasGridGenerator() {
    // Registering makes a sample instance, whose constructor comes back here: the flag is set first.
    static std::atomic<bool> registered{false};
    if (registered.exchange(true)) return;
    ci::CIFilter::registerFilterName(kName, [] { return std::make_shared<GVCanvasGridGenerator>(); });
}
