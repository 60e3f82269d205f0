/*
 * Renders a box from the origin, with the hue supplied in two forms: a colour from the inputs and
 * an angle kept in a member outside them. Both are passed to the kernel. Absent inputs are
 * replaced before the kernel runs, with the same values the attributes advertise.
 */
#include "filters/GVColorBoxFilter.h"

#include "ci/CIColor.h"
#include "ci/CIVector.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

const QString kHue = QStringLiteral("inputHue");
const QString kSize = QStringLiteral("inputSize");
constexpr double kDefaultSide = 250;

GVKernelStatic kKernel(QStringLiteral("GVColorBoxFilterKernel"), GVKernel::Class::General);

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> boxInputs() {
    GVImageFilter::Input hue =
        GVImageFilter::colorInput(kHue, QStringLiteral("inputHue"), ci::CIColor(1, 0, 0, 1));
    hue.second.remove(ci::kCIAttributeType);
    return {GVImageFilter::namedInput(hue), GVImageFilter::namedInput(GVImageFilter::vectorInput(
                                                kSize, ci::kCIAttributeTypePosition, tr("Size"),
                                                ci::CIVector::vectorWithX(kDefaultSide, kDefaultSide)))};
}

} // namespace

GVColorBoxFilter::GVColorBoxFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVColorBoxFilter"), tr("Quon's Color Box"),
                                    {ci::kCICategoryStylize}, tr("Quon's Color Box."), boxInputs()),
                    keysOf(boxInputs())) {}

ci::CIImagePtr GVColorBoxFilter::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    ci::CIVector size = vectorValue(kSize);
    // A vector with fewer than two components counts as missing, so a lone 300 gives 250 by 250
    // and no height is read from an absent component.
    if (!hasValue(kSize) || size.count() < 2) size = ci::CIVector::vectorWithX(kDefaultSide, kDefaultSide);
    const ci::CIColor hue = hasValue(kHue) ? colorValue(kHue) : ci::CIColor(1, 0, 0, 1);
    // Negative sides become 0: (-20, 100) gives an empty box instead of one reaching left of the
    // origin. NaN becomes 0 too, because std::max returns its first argument when the comparison
    // fails.
    const double w = std::max(0.0, size.valueAtIndex(0)), h = std::max(0.0, size.valueAtIndex(1));
    return kernel->applyWithExtent(QRectF(0, 0, w, h), {},
                                   {w, h, hue.red(), hue.green(), hue.blue(), hue.alpha(), hueAngle_});
}
