/*
 * Draws the hue and saturation disc with a kernel of its own while reusing the plain wheel's
 * inputs, description, centre fallback and defaults. It adds one input, the brightness value,
 * ahead of the inherited ones.
 */
#include "filters/GVColorWheelFilterHSV.h"

#include "ci/CIRect.h"

#include <QCoreApplication>

namespace {

const QString kValue = QStringLiteral("inputValue");

GVKernelStatic kKernel(QStringLiteral("GVColorWheelKernelHSV"), GVKernel::Class::General);

std::vector<GVImageFilter::Input> discInputs() {
    std::vector<GVImageFilter::Input> inputs{GVImageFilter::namedInput(
        GVImageFilter::numberInput(kValue, ci::kCIAttributeTypeDistance,
                                   QCoreApplication::translate("GVFilters", "Value"), 1, {}, {}, 0, 1))};
    // Copying the wheel's list keeps the two filters in step: an input added to wheelInputs
    // appears here too, but outputImage must still pass it on.
    for (const GVImageFilter::Input &input : GVColorWheelFilter::wheelInputs())
        inputs.push_back(input);
    return inputs;
}

} // namespace

GVColorWheelFilterHSV::GVColorWheelFilterHSV()
    : GVColorWheelFilter(classAttributes(QStringLiteral("GVColorWheelFilterHSV"),
                                         QCoreApplication::translate("GVFilters", "Quon's Color Wheel HSV"),
                                         {ci::kCICategoryStylize}, wheelDescription(), discInputs()),
                         keysOf(discInputs())) {}

ci::CIImagePtr GVColorWheelFilterHSV::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    const QPointF c = centerOrDefault();
    // The value sits before the segment count, unlike in the plain wheel's argument list. With no
    // input set the arguments are 500, 250, 250, 1, 0.
    return kernel->applyWithExtent(ci::CIRectInfinite(), {},
                                   {number(QStringLiteral("inputRadius"), 500), c.x(), c.y(),
                                    number(kValue, 1), number(QStringLiteral("inputSegmentCount"), 0)});
}
