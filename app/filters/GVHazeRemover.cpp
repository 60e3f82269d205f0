/*
 * Runs a single general kernel over the input image with three numbers: distance, strength and
 * exposure. The constructor takes both the attributes and the keys from filterInputs, and the
 * register function makes the class available by name.
 */
#include "filters/GVHazeRemover.h"

#include <QCoreApplication>

namespace {
GVKernelStatic kKernel(QStringLiteral("GVHazeRemoverKernel"), GVKernel::Class::General);
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(QStringLiteral("inputDistance"), ci::kCIAttributeTypeScalar,
                                       tr("Distance"), 0.2, {}, {}, 0, 1, {}, 0),
            GVImageFilter::numberInput(QStringLiteral("inputStrength"), ci::kCIAttributeTypeScalar,
                                       tr("Strength"), 0.5, {}, {}, 0, 1, {}, 0),
            GVImageFilter::numberInput(QStringLiteral("inputEV"), ci::kCIAttributeTypeScalar, tr("Exposure"),
                                       0, {}, {}, -3, 3, {}, 0)};
}
} // namespace

GVHazeRemover::GVHazeRemover()
    : GVImageFilter(classAttributes(
                        QStringLiteral("GVHazeRemover"), tr("Haze Removal"), {ci::kCICategoryColorAdjustment},
                        tr("Removes atmospheric haze from an image by adjusting contrast, saturation, and "
                           "exposure."),
                        filterInputs()),
                    keysOf(filterInputs())) {
    kKernel.fetch();
}

QRectF GVHazeRemover::regionOf(int, const QRectF &destination) {
    // Each output area needs just the same area of the input. A kernel that sampled neighbouring
    // pixels would need a larger rectangle here.
    return destination;
}

ci::CIImagePtr GVHazeRemover::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    // Without an image or a kernel there is no output; the test has to come before the extent is
    // read.
    if (!image || !kernel) return nullptr;
    // The numbers go by position: distance, strength, exposure. An input without a value counts as
    // 0 here, not as the 0.2 or 0.5 that filterInputs declares.
    return kernel->applyWithExtent(image->extent(), {image},
                                   {number(QStringLiteral("inputDistance"), 0),
                                    number(QStringLiteral("inputStrength"), 0),
                                    number(QStringLiteral("inputEV"), 0)},
                                   &GVHazeRemover::regionOf);
}

void GVRegisterHazeRemover() {
    // The name must stay equal to the one given to classAttributes in the constructor.
    ci::CIFilter::registerFilterName(QStringLiteral("GVHazeRemover"),
                                     [] { return std::make_shared<GVHazeRemover>(); });
}
