/*
 * Draws a coloured stroke by blurring a padded copy of the image and letting a kernel turn the
 * blurred result into colour. One input list feeds both the attributes and the key list, so what
 * the filter declares and what it accepts stay matched. Rendering runs in a fixed order: pad,
 * blur, kernel, opacity, then compositing with the padded image. A missing image, kernel or
 * intermediate result ends the chain with null.
 */
#include "filters/GVFuzzStrokeFilter.h"
#include <QCoreApplication>
#include <algorithm>

namespace {
GVKernelStatic kKernel(QStringLiteral("GVFuzzStrokeFilterKernel"), GVKernel::Class::Color);
std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(QStringLiteral("inputSoftness"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Softness"), 0.1, {}, {}, 0.0,
                                       1.0, {{GVDisplayAsPercentage, true}}),
            GVImageFilter::numberInput(QStringLiteral("inputRadius"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Radius"), 2.0, {}, {}, 0.0,
                                       100.0, {}),
            GVImageFilter::colorInput(QStringLiteral("inputColor"),
                                      QCoreApplication::translate("GVFilters", "Stroke Color"),
                                      ci::CIColor(1, 0, 0, 1), ci::kCIAttributeTypeColor),
            GVImageFilter::numberInput(QStringLiteral("inputOpacity"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Opacity"), 1.0, {}, {},
                                       0.000001, 1.0, {{GVDisplayAsPercentage, true}})};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVFuzzStrokeFilter"), QCoreApplication::translate("GVFilters", "Fuzz Stroke"),
        {ci::kCICategoryStylize},
        QCoreApplication::translate("GVFilters", "Adds a fuzzy stroke to the edges of your image."),
        filterInputs());
}
} // namespace

GVFuzzStrokeFilter::GVFuzzStrokeFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVFuzzStrokeFilter> GVFuzzStrokeFilter::filterWithName(const QString &) {
    return std::make_shared<GVFuzzStrokeFilter>();
}

ci::CIImagePtr GVFuzzStrokeFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    // The kernel is shared by all instances and fetched per render; without it there is no output,
    // not the plain image.
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    // The extent grows by the radius plus one pixel on each render so the blur has room to spread
    // past the edges. A radius of 2 pads by 3.
    const double radius = number(ci::kCIInputRadiusKey, 0);
    const ci::CIImagePtr grown = GVImageByReassigningExtent(image, GVGrowExtent(image->extent(), radius + 1));
    if (!grown) return nullptr;
    const ci::CIImagePtr blurred =
        grown->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{ci::kCIInputRadiusKey, radius}});
    if (!blurred) return nullptr;
    // The floor keeps the division below finite: softness 0.1 hands the kernel 10, while softness
    // 0 hands it 1000000, not infinity.
    const double softness = std::max(number(QStringLiteral("inputSoftness"), 0), 0.000001);
    const ci::CIColor c = colorValue(ci::kCIInputColorKey);
    ci::CIImagePtr stroke =
        kernel->applyWithExtent(blurred->extent(), {blurred}, {c.red(), c.green(), c.blue(), 1.0 / softness});
    stroke = GVImageWithOpacity(stroke, number(QStringLiteral("inputOpacity"), 0));
    return GVImageSourceOver(grown, stroke);
}
