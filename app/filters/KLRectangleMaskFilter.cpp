/*
 * Generates a rectangular mask without an input image: outputImage passes the rectangle, the
 * colour and the invert flag as nine numbers to a kernel that runs over an infinite extent. The
 * attributes and the key list both come from filterInputs, so an input added there reaches both.
 * applyDefaultsForOrviaCanvas replaces some of those starting values for a canvas.
 */
#include "filters/KLRectangleMaskFilter.h"

#include "ci/CIRect.h"
#include "ci/CIVector.h"

#include <QCoreApplication>

namespace {

GVKernelStatic kKernel(QStringLiteral("KLRectangleMaskKernel"), GVKernel::Class::General);
const QString kRectangle = QStringLiteral("inputRectangle");
const QString kColor = QStringLiteral("inputColor");
const QString kInvert = QStringLiteral("inputInvert");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

// The constructor calls this twice, once for the attributes and once for the keys. The labels are
// translated during the call, so they follow the language in force when the filter is created.
std::vector<GVImageFilter::Input> filterInputs() {
    GVImageFilter::Input rectangle = GVImageFilter::vectorInput(
        kRectangle, ci::kCIAttributeTypeRectangle, tr("Frame"), ci::CIVector::vectorWithX(10, 10, 100, 100));
    rectangle.second.insert(GVInputKeyControllerClassName,
                            QStringLiteral("GVZaredaAttributeRectPositionInputKeyController"));
    return {rectangle, GVImageFilter::colorInput(kColor, tr("Mask Color"), ci::CIColor(0, 0, 0, 1)),
            GVImageFilter::numberInput(kInvert, ci::kCIAttributeTypeBoolean, tr("Mask Inside"), false, {}, {},
                                       {}, {})};
}

} // namespace

KLRectangleMaskFilter::KLRectangleMaskFilter()
    : GVImageFilter(classAttributes(QStringLiteral("KLRectangleMaskFilter"), tr("Rectangle Mask"),
                                    {ci::kCICategoryGenerator}, tr("Draw a masked area over your image."),
                                    filterInputs()),
                    keysOf(filterInputs())) {}

ci::CIImagePtr KLRectangleMaskFilter::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    const ci::CIVector r = vectorValue(kRectangle);
    const ci::CIColor color = colorValue(kColor);
    // The order is the contract with the kernel: x, y, width, height, then red, green, blue,
    // alpha, then the flag. Any non-zero stored flag becomes exactly 1.
    return kernel->applyWithExtent(ci::CIRectInfinite(), {},
                                   {r.valueAtIndex(0), r.valueAtIndex(1), r.valueAtIndex(2),
                                    r.valueAtIndex(3), color.red(), color.green(), color.blue(),
                                    color.alpha(), number(kInvert, 0) != 0 ? 1.0 : 0.0});
}

void KLRectangleMaskFilter::applyDefaultsForOrviaCanvas(const std::optional<QSize> &documentCanvasSize) {
    setValue(QVariant::fromValue(ci::CIColor(0, 0, 0, 0.75)), kColor);
    // Without a canvas size the colour has changed already, but the rectangle stays as it was.
    if (!documentCanvasSize) return;
    // Integer division happens before the conversion to double: a 1000 × 500 canvas gives w = 333
    // and h = 166, and the leftover pixels widen the margins on the far sides to 334 and 168.
    const double w = documentCanvasSize->width() / 3, h = documentCanvasSize->height() / 3;
    setValue(QVariant::fromValue(ci::CIVector::vectorWithX(w, h, w, h)), kRectangle);
}

void GVRegisterRectangleMaskFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("KLRectangleMaskFilter"),
                                     [] { return std::make_shared<KLRectangleMaskFilter>(); });
}
