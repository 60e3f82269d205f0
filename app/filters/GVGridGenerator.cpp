/*
 * Makes an image of grid lines without a source image, by running one general kernel over an
 * infinite extent. The list from filterInputs feeds both the attribute dictionary and the key list
 * in the constructor, so the two stay in step. At output time the current values are read and
 * handed to the kernel as one flat row of numbers.
 */
#include "filters/GVGridGenerator.h"

#include "ci/CIRect.h"
#include "ci/CIVector.h"

#include <QCoreApplication>

namespace {

GVKernelStatic kKernel(QStringLiteral("GVGridGeneratorKernel"), GVKernel::Class::General);
const QString kWidth = QStringLiteral("inputWidth");
const QString kDistance = QStringLiteral("inputDistance");
const QString kColor = QStringLiteral("inputColor");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    GVImageFilter::Input color = GVImageFilter::colorInput(kColor, tr("Color"), ci::CIColor(0, 0, 0, 1));
    color.second.insert(ci::kCIAttributeDescription, tr("The grid color."));
    color.second.insert(ci::kCIAttributeName, kColor);
    GVImageFilter::Input center = GVImageFilter::vectorInput(
        ci::kCIInputCenterKey, ci::kCIAttributeTypePosition, tr("Center"), ci::CIVector::vectorWithX(0, 0));
    center.second.insert(ci::kCIAttributeName, ci::kCIInputCenterKey);
    return {center, color,
            GVImageFilter::numberInput(kDistance, ci::kCIAttributeTypeDistance, tr("Distance"), 20, {}, {}, 1,
                                       500),
            GVImageFilter::numberInput(kWidth, ci::kCIAttributeTypeDistance, tr("Width"), 1, {}, {}, 1, 100)};
}

} // namespace

GVGridGenerator::GVGridGenerator()
    : GVImageFilter(classAttributes(QStringLiteral("GVGridGenerator"), tr("Grid"), {ci::kCICategoryGenerator},
                                    tr("This filter generates a grid."), filterInputs()),
                    keysOf(filterInputs())) {
    // The result is dropped here: outputImage fetches the kernel again and returns null when there
    // is none.
    if (GVUseMetalShaders()) kKernel.fetch();
}

ci::CIImagePtr GVGridGenerator::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    // The kernel gets eight numbers by position: centre x and y, distance, width, then red, green,
    // blue and alpha. The fallbacks 20 and 1 repeat the defaults in filterInputs, so change them
    // together.
    const ci::CIVector center = vectorValue(ci::kCIInputCenterKey);
    const ci::CIColor color = colorValue(kColor);
    // The destination rectangle is the only region the kernel reads (it reads no image).
    return kernel->applyWithExtent(ci::CIRectInfinite(), {},
                                   {center.valueAtIndex(0), center.valueAtIndex(1), number(kDistance, 20),
                                    number(kWidth, 1), color.red(), color.green(), color.blue(),
                                    color.alpha()},
                                   [](int, const QRectF &destination) { return destination; });
}

void GVGridGenerator::applyDefaultsForOrviaCanvas(const std::optional<QSize> &) {
    // Only the centre is set; distance, width and colour keep their values, and the canvas size is
    // ignored.
    setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)), ci::kCIInputCenterKey);
}
