/*
 * Grows the bright parts of a mask outwards by a radius. Brightness is first turned into alpha,
 * the result is laid on a clear, larger canvas, and a morphological maximum then spreads the
 * coverage into the added margin. The output is therefore larger than the input, and holds
 * coverage in alpha rather than in grey levels, except where the input is returned untouched.
 */
#include "filters/GVSelectionExpandFilter.h"
#include "ci/CIRect.h"
#include <QCoreApplication>
#include <cmath>

namespace {

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(QStringLiteral("inputRadius"), ci::kCIAttributeTypeDistance,
                                       QCoreApplication::translate("GVFilters", "Radius"), 2.0, 0.0, {}, 0.0,
                                       100.0)};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVSelectionExpandFilter"),
        QCoreApplication::translate("GVFilters", "Selection Expand"), {ci::kCICategoryStylize},
        QCoreApplication::translate(
            "GVFilters",
            "Expands the white areas of a selection mask. Use in Quick Mask mode to expand the selection."),
        filterInputs());
}
} // namespace

GVSelectionExpandFilter::GVSelectionExpandFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {
    // Applied at construction, so a new filter has its radius of 2 before a caller sets anything.
    setDefaults();
}

std::shared_ptr<GVSelectionExpandFilter> GVSelectionExpandFilter::filterWithName(const QString &) {
    return std::make_shared<GVSelectionExpandFilter>();
}

ci::CIImagePtr GVSelectionExpandFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    const double radius = number(ci::kCIInputRadiusKey, 2.0);
    // The negated comparison catches NaN as well as zero and negative radii; infinity needs the
    // separate test. In these cases, and for an empty extent, there is nothing to grow and the
    // mask comes back in its original form.
    if (!(radius > 0) || !std::isfinite(radius) || ci::CIRectIsEmpty(image->extent())) return image;
    // Rounded up so that the margin holds the whole growth: a radius of 2.5 asks for 3 pixels.
    const QRectF work = GVGrowExtent(image->extent(), std::ceil(radius));
    const ci::CIImagePtr alpha = image->imageByApplyingFilter(QStringLiteral("CIMaskToAlpha"));
    if (!alpha) return nullptr;
    // The clear backdrop gives the image the full working extent, so white that touches the old
    // edge has room to spread.
    const ci::CIImagePtr padded = GVImageSourceOver(
        alpha, ci::CIImage::imageWithColor(ci::CIColor::clearColor())->imageByCroppingToRect(work));
    const ci::CIImagePtr grown = padded->imageByApplyingFilter(QStringLiteral("CIMorphologyMaximum"),
                                                               {{ci::kCIInputRadiusKey, radius}});
    // Cropped to the working rectangle, so the output's size follows from the radius and the input
    // alone, whatever extent the morphology filter reports.
    return grown ? grown->imageByCroppingToRect(work) : nullptr;
}
