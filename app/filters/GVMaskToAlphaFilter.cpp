/*
 * Turns brightness into opacity with CIMaskToAlpha, optionally between two colour inversions. The
 * input list supplies both the attributes and the constructor's keys.
 */
#include "filters/GVMaskToAlphaFilter.h"
#include <QCoreApplication>

namespace {

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(QStringLiteral("inputInvertColors"), ci::kCIAttributeTypeBoolean,
                                       QCoreApplication::translate("GVFilters", "Invert Colors"), false, {},
                                       {}, {}, {})};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVMaskToAlphaFilter"), QCoreApplication::translate("GVFilters", "Mask To Alpha"),
        {ci::kCICategoryColorAdjustment},
        QCoreApplication::translate("GVFilters",
                                    "Converts a grayscale image to a white image that is masked by alpha. "
                                    "Additional option to invert colors before and after the mask."),
        filterInputs());
}
} // namespace

GVMaskToAlphaFilter::GVMaskToAlphaFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVMaskToAlphaFilter> GVMaskToAlphaFilter::filterWithName(const QString &) {
    return std::make_shared<GVMaskToAlphaFilter>();
}

ci::CIImagePtr GVMaskToAlphaFilter::outputImage() const {
    ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    const bool invert = number(QStringLiteral("inputInvertColors"), 0) != 0;
    // A null image passes straight through, so once one step fails the later ones are skipped and
    // the result is null.
    auto apply = [](const QString &name, const ci::CIImagePtr &in) {
        return in ? in->imageByApplyingFilter(name) : nullptr;
    };
    // The first inversion decides which tones become opaque, the second the colour they end in. A
    // grey of 0.2 becomes 0.8, then white with alpha 0.8, then black with alpha 0.8; without
    // inversion it ends as white with alpha 0.2.
    if (invert) image = apply(QStringLiteral("CIColorInvert"), image);
    image = apply(QStringLiteral("CIMaskToAlpha"), image);
    if (invert) image = apply(QStringLiteral("CIColorInvert"), image);
    return image;
}
