/*
 * Darkens the pixels that lie within the sRGB range and leaves the others as they are. A mask
 * filter finds the pixels, a half-transparent black is laid over a copy of the image, and a mask
 * blend picks between the original and the darkened copy.
 */
#include "filters/GVHighlighPixelsOutsideSRGBRange.h"

#include "ci/CIRect.h"
#include "filters/GVMaskPixelsOutsideSRGBRange.h"
#include "foundation/GVCIImageAdditions.h"

#include <cmath>

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
} // namespace

GVHighlighPixelsOutsideSRGBRange::GVHighlighPixelsOutsideSRGBRange()
    : GVImageFilter(
          classAttributes(QStringLiteral("GVHighlighPixelsOutsideSRGBRange"),
                          tr("sRGB Out of Range Highlight"), {ci::kCICategoryColorAdjustment},
                          tr("Highlights the pixels that are outside the range of sRGB."),
                          {imageInput(ci::kCIInputImageKey),
                           numberInput(QStringLiteral("inputOpacity"), ci::kCIAttributeTypeScalar,
                                       tr("Opacity"), 0.5, 0, 1, 0, 1, {{GVDisplayAsPercentage, true}})}),
          {ci::kCIInputImageKey, QStringLiteral("inputOpacity")}) {}

ci::CIImagePtr GVHighlighPixelsOutsideSRGBRange::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    // The mask filter is a local object, set up afresh for each output; without a mask there is no
    // result.
    GVMaskPixelsOutsideSRGBRange maskFilter;
    maskFilter.setValue(GVImageValue(image), ci::kCIInputImageKey);
    const ci::CIImagePtr mask = maskFilter.outputImage();
    if (!mask) return nullptr;
    // Black with the opacity as its alpha: at 0.5 half of each colour value remains, at 0 the copy
    // equals the original and at 1 it is black.
    const ci::CIImagePtr shade =
        ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, number(QStringLiteral("inputOpacity"), 0.5)));
    const ci::CIImagePtr background = imageByApplyingImageSourceOver(image, shade);
    // The blend shows the input image where the mask is light and the background where it is dark.
    ci::CIImagePtr result = GVApplyFilter(QStringLiteral("CIBlendWithMask"),
                                          {{ci::kCIInputImageKey, GVImageValue(image)},
                                           {ci::kCIInputBackgroundImageKey, GVImageValue(background)},
                                           {QStringLiteral("inputMaskImage"), GVImageValue(mask)}});
    const QRectF E = image->extent();
    // A plain colour image has no bounds, so the result is cut back to the input's extent. A null,
    // infinite or NaN extent is no usable crop rectangle and leaves the result uncropped.
    if (result && !E.isNull() && !ci::CIRectIsInfinite(E) && !std::isnan(E.width()))
        result = result->imageByCroppingToRect(E);
    return result;
}

void GVRegisterHighlighPixelsOutsideSRGBRange() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVHighlighPixelsOutsideSRGBRange"),
                                     [] { return std::make_shared<GVHighlighPixelsOutsideSRGBRange>(); });
}
