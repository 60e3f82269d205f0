/*
 * Generates an unbounded mask from a centre, a radius, a colour and an invert switch, with no
 * image input. The input list supplies the attributes and the keys, outputImage turns the current
 * values into kernel arguments, and a separate method replaces the colour and radius with values
 * suited to a document. That method leaves the centre and the invert switch as they are.
 */
#include "filters/KLCircleMaskFilter.h"

#include "ci/CIRect.h"
#include "ci/CIVector.h"

#include <QCoreApplication>
#include <cmath>

namespace {

GVKernelStatic kKernel(QStringLiteral("KLCircleMaskKernel"), GVKernel::Class::General);
const QString kRadius = QStringLiteral("inputRadius");
const QString kColor = QStringLiteral("inputColor");
const QString kInvert = QStringLiteral("inputInvert");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::vectorInput(ci::kCIInputCenterKey, ci::kCIAttributeTypePosition, {},
                                       ci::CIVector::vectorWithX(150, 150)),
            GVImageFilter::numberInput(kRadius, ci::kCIAttributeTypeDistance, {}, 100.0, 0, {}, 0, 2000),
            GVImageFilter::colorInput(kColor, {}, ci::CIColor(0, 0, 0, 1)),
            GVImageFilter::numberInput(kInvert, ci::kCIAttributeTypeBoolean, tr("Mask Inside"), false, {}, {},
                                       {}, {})};
}

} // namespace

KLCircleMaskFilter::KLCircleMaskFilter()
    : GVImageFilter(classAttributes(QStringLiteral("KLCircleMaskFilter"), tr("Circle Mask"),
                                    {ci::kCICategoryGenerator}, tr("Draw a masked circle over your image."),
                                    filterInputs()),
                    keysOf(filterInputs())) {}

ci::CIImagePtr KLCircleMaskFilter::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    const ci::CIVector center = vectorValue(ci::kCIInputCenterKey);
    const ci::CIColor color = colorValue(kColor);
    // Positional arguments: centre x and y, radius, four colour components, then the invert switch
    // as 1 or 0. The infinite extent isn't cropped here, so whoever renders the result has to
    // choose the bounds.
    return kernel->applyWithExtent(ci::CIRectInfinite(), {},
                                   {center.valueAtIndex(0), center.valueAtIndex(1), number(kRadius, 0),
                                    color.red(), color.green(), color.blue(), color.alpha(),
                                    number(kInvert, 0) != 0 ? 1.0 : 0.0});
}

// The colour is set before the size is checked, so it changes even when there is no document; the
// radius then keeps its value.
void KLCircleMaskFilter::applyDefaultsForOrviaCanvas(const std::optional<QSize> &documentCanvasSize) {
    setValue(QVariant::fromValue(ci::CIColor(0, 0, 0, 0.75)), kColor);
    if (!documentCanvasSize) return;
    // The shorter side decides, so the circle's diameter stays within about two thirds of it. A
    // canvas of 1920 by 1080 gives 1080 × 0.3333 = 359.964, floored to 359.
    setValue(std::floor(std::min(documentCanvasSize->width(), documentCanvasSize->height()) * 0.3333),
             kRadius);
}

void GVRegisterCircleMaskFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("KLCircleMaskFilter"),
                                     [] { return std::make_shared<KLCircleMaskFilter>(); });
}
