/*
 * Draws a curve defined by three points and a width, with no input image. The input list supplies
 * both the filter's attributes and its keys, and the output reads the values back by those same
 * key names. The registration function has to run before the filter can be created by name.
 */
#include "filters/GVCubicBezierFilter.h"

#include "ci/CIRect.h"
#include "ci/CIVector.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
GVKernelStatic kKernel(QStringLiteral("GVQuadBezierCurve"), GVKernel::Class::General);
std::vector<GVImageFilter::Input> filterInputs() {
    const auto point = [](const char *key) {
        // All three points default to (200, 200), so the curve has no length until at least one is
        // set.
        return GVImageFilter::vectorInput(QLatin1String(key), ci::kCIAttributeTypePosition, {},
                                          ci::CIVector::vectorWithX(200, 200));
    };
    return {point("inputA"), point("inputB"), point("inputC"),
            GVImageFilter::numberInput(QStringLiteral("inputWidth"), ci::kCIAttributeTypeScalar, tr("Width"),
                                       1.0, 0.01, 100, 0.01, 30)};
}
} // namespace

GVCubicBezierFilter::GVCubicBezierFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVCubicBezierFilter"), tr("Cubic Bezier"),
                                    {ci::kCICategoryGenerator},
                                    tr("Generates cubic bezier curve between two points."), filterInputs()),
                    keysOf(filterInputs())) {}

ci::CIImagePtr GVCubicBezierFilter::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    const ci::CIVector a = vectorValue(QStringLiteral("inputA")), b = vectorValue(QStringLiteral("inputB")),
                       c = vectorValue(QStringLiteral("inputC"));
    // The image list is empty and the extent infinite, so a caller has to crop the result before
    // rendering it. The seven numbers are passed by position: x and y of each point in turn, then
    // the width.
    return kernel->applyWithExtent(ci::CIRectInfinite(), {},
                                   {a.valueAtIndex(0), a.valueAtIndex(1), b.valueAtIndex(0),
                                    b.valueAtIndex(1), c.valueAtIndex(0), c.valueAtIndex(1),
                                    number(QStringLiteral("inputWidth"), 1)});
}

void GVRegisterCubicBezierFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVCubicBezierFilter"),
                                     [] { return std::make_shared<GVCubicBezierFilter>(); });
}
