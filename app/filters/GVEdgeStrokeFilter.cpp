/*
 * Draws a coloured outline behind an image by widening its alpha. outputImage pads the image with
 * clear pixels, strips it to alpha, dilates that by the stroke width, fills it with the colour and
 * lays the original on top. The constructor sets the defaults, so a new filter already has a width
 * and a colour.
 */
#include "filters/GVEdgeStrokeFilter.h"
#include "ci/CIRect.h"
#include <QCoreApplication>
#include <cmath>

namespace {

std::vector<GVImageFilter::Input> filterInputs() {
    return {{ci::kCIInputImageKey, ci::CIFilterInputAttributes(QStringLiteral("CIImage"), {})},
            GVImageFilter::colorInput(QStringLiteral("inputColor"),
                                      QCoreApplication::translate("GVFilters", "Stroke Color"),
                                      ci::CIColor(0, 0, 0, 1), ci::kCIAttributeTypeColor),
            GVImageFilter::numberInput(QStringLiteral("inputWidth"), ci::kCIAttributeTypeDistance,
                                       QCoreApplication::translate("GVFilters", "Stroke Width"), 2.0, 0.0, {},
                                       0.0, 100.0, {})};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVEdgeStrokeFilter"), QCoreApplication::translate("GVFilters", "Edge Stroke"),
        {ci::kCICategoryStylize},
        QCoreApplication::translate("GVFilters", "Adds a stroke around the transparent edges of your image."),
        filterInputs());
}
} // namespace

GVEdgeStrokeFilter::GVEdgeStrokeFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {
    setDefaults();
}

std::shared_ptr<GVEdgeStrokeFilter> GVEdgeStrokeFilter::filterWithName(const QString &) {
    return std::make_shared<GVEdgeStrokeFilter>();
}

ci::CIImagePtr GVEdgeStrokeFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    const double width = number(ci::kCIInputWidthKey, 2.0);
    // The negated test catches NaN as well as zero and negative widths; with nothing to draw, the
    // image passes through.
    if (!(width > 0) || !std::isfinite(width) || ci::CIRectIsEmpty(image->extent())) return image;
    // Rounded up so that a fractional width has room: 2.3 asks for a margin of 3.
    const QRectF work = GVGrowExtent(image->extent(), std::ceil(width));
    const ci::CIImagePtr padded = GVImageSourceOver(
        image, ci::CIImage::imageWithColor(ci::CIColor::clearColor())->imageByCroppingToRect(work));
    // Only alpha survives, so the picture's own colours cannot spread into the stroke.
    const ci::CIImagePtr alpha = padded->imageByApplyingFilter(
        QStringLiteral("CIColorMatrix"),
        {{QStringLiteral("inputRVector"), QVariant::fromValue(ci::CIVector::vectorWithX(0, 0, 0, 0))},
         {QStringLiteral("inputGVector"), QVariant::fromValue(ci::CIVector::vectorWithX(0, 0, 0, 0))},
         {QStringLiteral("inputBVector"), QVariant::fromValue(ci::CIVector::vectorWithX(0, 0, 0, 0))},
         {QStringLiteral("inputAVector"), QVariant::fromValue(ci::CIVector::vectorWithX(0, 0, 0, 1))},
         {QStringLiteral("inputBiasVector"), QVariant::fromValue(ci::CIVector::vectorWithX(0, 0, 0, 0))}});
    if (!alpha) return nullptr;
    const ci::CIImagePtr dilated =
        alpha->imageByApplyingFilter(QStringLiteral("CIMorphologyMaximum"), {{ci::kCIInputRadiusKey, width}});
    const ci::CIColor color =
        hasValue(ci::kCIInputColorKey) ? colorValue(ci::kCIInputColorKey) : ci::CIColor(0, 0, 0, 1);
    // Source-in scales the solid colour by the dilated alpha, so soft edges stay soft and a
    // translucent colour gives a translucent stroke.
    const ci::CIImagePtr stroke =
        GVApplyFilter(QStringLiteral("CISourceInCompositing"),
                      {{ci::kCIInputImageKey, GVImageValue(ci::CIImage::imageWithColor(color))},
                       {ci::kCIInputBackgroundImageKey, GVImageValue(dilated)}});
    if (!stroke) return nullptr;
    // With the image on top, the stroke shows only where the image is not fully opaque, including
    // through translucent areas inside it.
    return GVImageSourceOver(image, stroke)->imageByCroppingToRect(work);
}
