/*
 * Draws concentric rings over the infinite plane from a centre, a spacing, a line width and a
 * colour, without an input image. One list of input descriptions feeds both the attribute
 * dictionary and the key list handed to the base class, so an input added there reaches both.
 * outputImage must then pass the new value to the kernel by hand.
 */
#include "filters/GVCirclesFilter.h"

#include "ci/CIRect.h"
#include "ci/CIVector.h"

#include <QCoreApplication>

namespace {

GVKernelStatic kKernel(QStringLiteral("GVCirclesFilterKernel"), GVKernel::Class::General);
const QString kWidth = QStringLiteral("inputWidth");
const QString kDistance = QStringLiteral("inputDistance");
const QString kColor = QStringLiteral("inputColor0");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

QString description() {
    return tr("Adds concentric circles to your image.");
}

// The defaults 8 for the distance and 1 for the width are repeated as fallbacks in outputImage, so
// a change to either belongs in both places.
std::vector<GVImageFilter::Input> filterInputs() {
    GVImageFilter::Input color = GVImageFilter::colorInput(kColor, tr("Color"), ci::CIColor(0, 0, 0, 1));
    color.second.insert(ci::kCIAttributeDescription, tr("The circles color."));
    color.second.insert(ci::kCIAttributeName, kColor);
    GVImageFilter::Input center = GVImageFilter::vectorInput(
        ci::kCIInputCenterKey, ci::kCIAttributeTypePosition, tr("Center"), ci::CIVector::vectorWithX(50, 50));
    center.second.insert(ci::kCIAttributeName, ci::kCIInputCenterKey);
    return {
        center, color,
        GVImageFilter::numberInput(kDistance, ci::kCIAttributeTypeDistance, tr("Distance"), 8, {}, {}, 1,
                                   500),
        GVImageFilter::numberInput(kWidth, ci::kCIAttributeTypeDistance, tr("Width"), 1, {}, {}, 0.001, 100)};
}

} // namespace

GVCirclesFilter::GVCirclesFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVCirclesFilter"), tr("Circles"),
                                    {ci::kCICategoryGenerator}, description(), filterInputs()),
                    keysOf(filterInputs())) {
    if (GVUseMetalShaders()) kKernel.fetch();
}

QVariantMap GVCirclesFilter::customAttributes() const {
    return {{ci::kCIAttributeFilterDisplayName, tr("Circles")},
            {ci::kCIAttributeDescription, description()},
            {ci::kCIAttributeFilterCategories, QStringList{ci::kCICategoryColorAdjustment}}};
}

ci::CIImagePtr GVCirclesFilter::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    const ci::CIVector center = vectorValue(ci::kCIInputCenterKey);
    const ci::CIColor color = colorValue(kColor);
    // The arguments are positional and must keep the kernel's order: centre x and y, distance,
    // width, then the colour components. With the attribute defaults they are 50, 50, 8, 1, 0, 0,
    // 0, 1.
    return kernel->applyWithExtent(ci::CIRectInfinite(), {},
                                   {center.valueAtIndex(0), center.valueAtIndex(1), number(kDistance, 8),
                                    number(kWidth, 1), color.red(), color.green(), color.blue(),
                                    color.alpha()});
}
