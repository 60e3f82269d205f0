/*
 * Feeds one image, a haze colour and two density numbers to a Color-class kernel and returns an
 * image over the input's own extent. The input list supplies both the palette's attributes and the
 * keys, while outputImage reads the current values at each call. The registry gets a factory, so
 * each filter made by name is a separate instance.
 */
#include "filters/GVWWDCHazeRemover.h"

#include <QCoreApplication>

namespace {
GVKernelStatic kKernel(QStringLiteral("GVWWDCHazeRemoverKernel"), GVKernel::Class::Color);
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
std::vector<GVImageFilter::Input> filterInputs() {
    GVImageFilter::Input color =
        GVImageFilter::colorInput(QStringLiteral("inputColor"), tr("Color"), ci::CIColor(1, 1, 1, 1));
    color.second.insert(ci::kCIAttributeName, QStringLiteral("inputColor"));
    // The slope's range is narrow because it counts per pixel of height: at 0.01, a rise of 100
    // pixels adds 1 to the density, as much as the whole 0 to 1 range of the distance.
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(QStringLiteral("inputDistance"), ci::kCIAttributeTypeScalar, {}, 0.2,
                                       0, 1, 0, 0.7, {}, 0),
            GVImageFilter::numberInput(QStringLiteral("inputSlope"), ci::kCIAttributeTypeScalar, {}, 0, {},
                                       {}, -0.01, 0.01, {}, 0),
            color};
}
} // namespace

GVWWDCHazeRemover::GVWWDCHazeRemover()
    : GVImageFilter(
          classAttributes(QStringLiteral("GVWWDCHazeRemover"), QStringLiteral("Haze Removal WWDC"),
                          {ci::kCICategoryColorAdjustment},
                          tr("Removes atmospheric haze from an image by adjusting contrast, saturation, and "
                             "exposure."),
                          filterInputs()),
          keysOf(filterInputs())) {
    kKernel.fetch();
}

// The sampler index is ignored because there is one image. Returning the destination unchanged
// holds only while each output pixel depends on the input pixel at its own place; a kernel that
// reads neighbours would need a larger rectangle.
QRectF GVWWDCHazeRemover::regionOf(int, const QRectF &destination) {
    return destination;
}

ci::CIImagePtr GVWWDCHazeRemover::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    // An unset colour counts as opaque white, the same value as the input's declared default.
    const ci::CIColor c = hasValue(QStringLiteral("inputColor")) ? colorValue(QStringLiteral("inputColor"))
                                                                 : ci::CIColor(1, 1, 1, 1);
    return kernel->applyWithExtent(image->extent(), {image},
                                   {c.red(), c.green(), c.blue(), c.alpha(),
                                    number(QStringLiteral("inputDistance"), 0),
                                    number(QStringLiteral("inputSlope"), 0)},
                                   &GVWWDCHazeRemover::regionOf);
}

void GVRegisterWWDCHazeRemover() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVWWDCHazeRemover"),
                                     [] { return std::make_shared<GVWWDCHazeRemover>(); });
}
