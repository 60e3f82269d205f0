/*
 * Generates its picture from numbers alone: a kernel without input images gets the centre, the
 * count and two colours. filterInputs is the one source for the attributes, the sorted key list
 * and customAttributes, so a new input added there reaches all three, but outputImage must pass it
 * to the kernel as well.
 */
#include "filters/GVSunburstFilter.h"

#include "ci/CIRect.h"
#include "ci/CIVector.h"

#include <QCoreApplication>

namespace {

const QString kCount = QStringLiteral("inputCount");
const QString kColor0 = QStringLiteral("inputColor0");
const QString kColor1 = QStringLiteral("inputColor1");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

// Works on its own copy of the input. The centre and count lose their class entry here, while the
// two colours do not go through it.
GVImageFilter::Input withoutClass(GVImageFilter::Input input) {
    input.second.remove(ci::kCIAttributeClass);
    return input;
}

std::vector<GVImageFilter::Input> filterInputs() {
    GVImageFilter::Input color0 = GVImageFilter::colorInput(kColor0, tr("Color 1"), ci::CIColor(0, 0, 0, 1));
    color0.second.insert(ci::kCIAttributeName, kColor0);
    GVImageFilter::Input color1 = GVImageFilter::colorInput(kColor1, tr("Color 2"), ci::CIColor(1, 1, 1, 1));
    color1.second.insert(ci::kCIAttributeName, kColor1);
    return {
        withoutClass(GVImageFilter::vectorInput(ci::kCIInputCenterKey, ci::kCIAttributeTypePosition, {},
                                                ci::CIVector::vectorWithX(200, 200))),
        withoutClass(GVImageFilter::numberInput(kCount, ci::kCIAttributeTypeScalar, {}, 16, 4, {}, 4, 256)),
        color0, color1};
}

// The input keys as the platform lists them for a filter that names none: its attribute
// dictionary's input keys in key order.
QStringList platformInputKeys() {
    // Sorting changes the order: filterInputs gives centre, count, colour 0, colour 1, but the
    // keys come out as inputCenter, inputColor0, inputColor1, inputCount.
    QStringList keys = GVImageFilter::keysOf(filterInputs());
    keys.sort();
    return keys;
}

} // namespace

GVSunburstFilter::GVSunburstFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVSunburstFilter"), tr("Sunburst"),
                                    {ci::kCICategoryGenerator}, tr("Generates a two color burst."),
                                    filterInputs()),
                    platformInputKeys()) {}

QVariantMap GVSunburstFilter::customAttributes() const {
    QVariantMap attributes;
    for (const Input &input : filterInputs())
        attributes.insert(input.first, input.second);
    // The output image is described by hand, as filterInputs covers inputs only.
    attributes.insert(ci::kCIOutputImageKey, QVariantMap{{ci::kCIAttributeClass, QStringLiteral("CIImage")}});
    return attributes;
}

GVKernelRef GVSunburstFilter::fKernel() {
    // A static inside the function is built on the first call and shared by all instances.
    static GVKernelStatic kernel(QStringLiteral("GVSunburstFilterKernel"), GVKernel::Class::General);
    return kernel.fetch();
}

ci::CIImagePtr GVSunburstFilter::outputImage() const {
    const GVKernelRef kernel = fKernel();
    if (!kernel) return nullptr;
    const ci::CIVector center = vectorValue(ci::kCIInputCenterKey);
    // The argument order below is fixed by the kernel: centre x and y, the count (16 when unset),
    // then red, green, blue and alpha of each colour, eleven numbers in all. The extent is
    // infinite, so a caller has to crop the result before drawing it.
    const ci::CIColor c0 = colorValue(kColor0), c1 = colorValue(kColor1);
    // A script may set any count; the kernel receives it unchanged.
    return kernel->applyWithExtent(ci::CIRectInfinite(), {},
                                   {center.valueAtIndex(0), center.valueAtIndex(1), number(kCount, 16),
                                    c0.red(), c0.green(), c0.blue(), c0.alpha(), c1.red(), c1.green(),
                                    c1.blue(), c1.alpha()});
}
