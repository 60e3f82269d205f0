/*
 * Swaps one colour for another with a kernel that takes the picture, the two colours as images,
 * and a tolerance. There are two kernels, one that compares alpha and one that does not, and the
 * ignore-alpha input selects between them at each render. The choice is made in two places, once
 * as a name and once as a kernel, and these must stay in step.
 */
#include "filters/GVReplaceColorFilter.h"

#include "ci/CIRect.h"

#include <QCoreApplication>

namespace {

// These two names are written out again in kernelName(), so a renamed kernel has to be changed in
// both places.
GVKernelStatic kWithAlpha(QStringLiteral("GVReplaceColorFilterFilter"), GVKernel::Class::General);
GVKernelStatic kNoAlpha(QStringLiteral("GVReplaceColorFilterFilterNoAlpha"), GVKernel::Class::General);

const QString kColor = QStringLiteral("inputColor");
const QString kColor2 = QStringLiteral("inputColor2");
const QString kTolerance = QStringLiteral("inputTolerance");
const QString kIgnoreAlpha = QStringLiteral("inputIgnoreAlpha");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    // The defaults given here (white, black, 32, alpha ignored) are repeated as fallbacks in
    // outputImage(), so that an unset input acts like its default. Change them together.
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::namedInput(
                GVImageFilter::colorInput(kColor, tr("Remove"), ci::CIColor(1, 1, 1, 1), {})),
            GVImageFilter::namedInput(
                GVImageFilter::colorInput(kColor2, tr("Replace"), ci::CIColor(0, 0, 0, 1), {})),
            GVImageFilter::namedInput(GVImageFilter::numberInput(kTolerance, ci::kCIAttributeTypeScalar,
                                                                 tr("Tolerance"), 32.0, {}, {}, 0.0, 255.0)),
            GVImageFilter::namedInput(GVImageFilter::numberInput(kIgnoreAlpha, ci::kCIAttributeTypeBoolean,
                                                                 tr("Ignore Alpha"), true, {}, {}, {}, {}))};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVReplaceColorFilter"), tr("Replace Color"), {ci::kCICategoryColorAdjustment},
        tr("Finds a specific color and replaces it with another."), filterInputs());
}

} // namespace

GVReplaceColorFilter::GVReplaceColorFilter() : GVImageFilter(filterAttributes(), keysOf(filterInputs())) {
    // Both kernels are fetched together on first use.
    kWithAlpha.fetch();
    kNoAlpha.fetch();
}

std::shared_ptr<GVReplaceColorFilter> GVReplaceColorFilter::filterWithName(const QString &) {
    return std::make_shared<GVReplaceColorFilter>();
}

QString GVReplaceColorFilter::kernelName() const {
    // Tests the flag just as outputImage() does: a missing value counts as 1, and a number other
    // than 0 means alpha is ignored.
    return number(kIgnoreAlpha, 1) != 0 ? QStringLiteral("GVReplaceColorFilterFilterNoAlpha")
                                        : QStringLiteral("GVReplaceColorFilterFilter");
}

ci::CIImagePtr GVReplaceColorFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const bool ignoreAlpha = number(kIgnoreAlpha, 1) != 0;
    // Chosen afresh on each call, so a change of the flag takes effect at the next render without
    // rebuilding the filter.
    const GVKernelRef kernel = ignoreAlpha ? kNoAlpha.fetch() : kWithAlpha.fetch();
    if (!image || !kernel) return nullptr;
    // The colours as constant images, so that the render matches them to the working space the
    // picture's pixels are in.
    const ci::CIColor find = hasValue(kColor) ? colorValue(kColor) : ci::CIColor(1, 1, 1, 1);
    const ci::CIColor put = hasValue(kColor2) ? colorValue(kColor2) : ci::CIColor(0, 0, 0, 1);
    // A constant-colour image has no bounds of its own, so the picture's extent is what limits the
    // result. The tolerance is handed over on its 0 to 255 scale, without being divided down to
    // the 0 to 1 range of the colour components.
    return kernel->applyWithExtent(
        image->extent(), {image, ci::CIImage::imageWithColor(find), ci::CIImage::imageWithColor(put)},
        {number(kTolerance, 32)});
}
