/*
 * Changes an image's alpha by a factor, with one of two kernels chosen by a boolean input. A
 * single list of inputs supplies both the class dictionary and the constructor's keys, so an input
 * is declared once there and then read by its key in outputImage. Registration ties the class name
 * to a factory that makes a fresh instance.
 */
#include "filters/GVAlphaMultiplyFilter.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
const QString kMisc = QStringLiteral("Misc");
GVKernelStatic kAll(QStringLiteral("GVAlphaMultiplyFilterKernel"), GVKernel::Class::General);
GVKernelStatic kNoOpaque(QStringLiteral("GVAlphaMultiplyFilterNoOpaqueKernel"), GVKernel::Class::General);
const QString kMultiply = QStringLiteral("inputMultiply");
const QString kTarget = QStringLiteral("inputTargetOpaqueColors");
std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(kMultiply, ci::kCIAttributeTypeDistance, tr("Amount"), 1, 0, 10, 0, 10,
                                       {{GVDisplayAsPercentage, true}, {GVNeutralValue, 1}}, 1),
            GVImageFilter::numberInput(kTarget, ci::kCIAttributeTypeBoolean, tr("Target opaque colors"), true,
                                       {}, {}, {}, {})};
}
} // namespace

QVariantMap GVAlphaMultiplyFilter::classCustomAttributes() {
    return classAttributes(QStringLiteral("GVAlphaMultiplyFilter"), tr("Alpha Multiply"),
                           {ci::kCICategoryColorAdjustment},
                           tr("Apply a bias against the alpha values in an image"), filterInputs());
}

GVAlphaMultiplyFilter::GVAlphaMultiplyFilter()
    : GVImageFilter(classCustomAttributes(), keysOf(filterInputs())) {}

ci::CIImagePtr GVAlphaMultiplyFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    // The fallback of 0 applies when the switch has no value, and picks the kernel that leaves
    // opaque pixels alone.
    const GVKernelRef kernel = number(kTarget, 0) != 0 ? kAll.fetch() : kNoOpaque.fetch();
    if (!image || !kernel) return nullptr;
    // Without an amount the factor is 1, which leaves alpha unchanged.
    return kernel->applyWithExtent(image->extent(), {image}, {number(kMultiply, 1)});
}

void GVRegisterAlphaMultiplyFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVAlphaMultiplyFilter"),
                                     [] { return std::make_shared<GVAlphaMultiplyFilter>(); });
}
