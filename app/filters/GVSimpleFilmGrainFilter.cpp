/*
 * Builds the grain from a chain of filters inside one call of outputImage. Noise is made at the
 * origin in the size of the input, moved onto the input's extent and overlaid with flat grey, and
 * the softened result is laid over the input. Most steps that can yield no image end the call with
 * nullptr, while a missing matte is replaced by plain grey. The working rectangle must be settled
 * first, because the noise size, the shift and the final crop are all taken from it.
 */
#include "filters/GVSimpleFilmGrainFilter.h"

#include "ci/CIRect.h"
#include "ci/CIVector.h"
#include "filters/GVFilterDrawingContext.h"
#include "filters/GVGaussianBlurClampFilter.h"
#include "filters/GVRandomNoise.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "ns/Log.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::numberInput(QStringLiteral("inputBlendingAlpha"), ci::kCIAttributeTypeScalar,
                                       tr("Blend"), 0.3, 0, 1, 0, 1, {{GVDisplayAsPercentage, true}}),
            GVImageFilter::numberInput(QStringLiteral("inputSeed"), ci::kCIAttributeTypeScalar, tr("Seed"), 0,
                                       0, 255, 0, 255)};
}
} // namespace

// The image key is added by hand because filterInputs describes just the two numbers.
GVSimpleFilmGrainFilter::GVSimpleFilmGrainFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVSimpleFilmGrainFilter"), tr("Simple Film Grain"),
                                    {ci::kCICategoryStylize},
                                    tr("Creates a simple film like grain across your images."),
                                    filterInputs()),
                    QStringList{ci::kCIInputImageKey, QStringLiteral("inputBlendingAlpha"),
                                QStringLiteral("inputSeed")}) {}

ci::CIImagePtr GVSimpleFilmGrainFilter::outputImage() const {
    // A local value: the filter's own input stays as it was given.
    ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    QRectF E = image->extent();
    // An extent that cannot be drawn gives the noise no usable size, so the document's canvas
    // stands in for it; with no document there is nothing to fall back on.
    if (!KLIsValidRectForDrawing(E)) {
        const GVFilterDrawingContextState context = GVFilterDrawingContextService::current();
        if (!context.hasDocument) {
            ns::log(QStringLiteral("GVSimpleFilmGrainFilter: %1 is invalid for drawing")
                        .arg(ci::CIRectDescription(E)));
            return nullptr;
        }
        // The extent has to be read again after the crop, or the noise and the final crop would
        // still use the rejected rectangle.
        image = image->imageByCroppingToRect(context.canvasBounds);
        E = image->extent();
    }
    GVRandomNoise noiseFilter;
    // Defaults go in before the seed and rectangle, so that they cannot overwrite them.
    noiseFilter.setDefaults();
    noiseFilter.setValue(number(QStringLiteral("inputSeed"), 0), QStringLiteral("inputSeed"));
    // The rectangle starts at the origin whatever the input's position, so moving a picture does
    // not change its pattern. For an extent of (30, 40, 200, 100) the noise covers (0, 0, 200,
    // 100) and is then shifted by (30, 40).
    noiseFilter.setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0, E.width(), E.height())),
                         QStringLiteral("inputRectangle"));
    const ci::CIImagePtr noise = noiseFilter.outputImage();
    if (!noise) return nullptr;
    const ci::CIImagePtr positioned = noise->imageByTranslating(E.x(), E.y());
    // The overlay takes a flat grey matte of the input as its source, so the grain keeps the noise's
    // contrast around mid grey wherever the input is.
    const ci::CIImagePtr matte = GVApplyFilter(
        QStringLiteral("GVMatteColorFilter"),
        {{ci::kCIInputImageKey, GVImageValue(image)},
         {QStringLiteral("inputBackgroundColor"), QVariant::fromValue(ci::CIColor(0.5, 0.5, 0.5, 1))}});
    // The plain colour image is endless; the crop to E below bounds it.
    const ci::CIImagePtr source = matte ? matte : ci::CIImage::imageWithColor(ci::CIColor(0.5, 0.5, 0.5, 1));
    // By the overlay formula a source of 0.5 gives back the background: noise of 0.2 becomes 2 ×
    // 0.2 × 0.5 = 0.2, and 0.8 becomes 1 − 2 × 0.2 × 0.5 = 0.8.
    const ci::CIImagePtr grain =
        GVApplyFilter(QStringLiteral("CIOverlayBlendMode"),
                      {{ci::kCIInputImageKey, GVImageValue(source->imageByCroppingToRect(E))},
                       {ci::kCIInputBackgroundImageKey, GVImageValue(positioned)}});
    if (!grain) return nullptr;
    GVGaussianBlurClampFilter blur;
    blur.setDefaults();
    blur.setInputClamp(true);
    blur.setValue(0.5, ci::kCIInputRadiusKey);
    blur.setValue(GVImageValue(grain), ci::kCIInputImageKey);
    const ci::CIImagePtr soft = blur.outputImage();
    if (!soft) return nullptr;
    // With no blend value set the fallback is 0, not the declared default of 0.3. The last crop
    // keeps the result within E.
    return imageByApplyingImageSourceOver(
               image, imageWithOpacity(soft, number(QStringLiteral("inputBlendingAlpha"), 0)))
        ->imageByCroppingToRect(E);
}

void GVRegisterSimpleFilmGrainFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVSimpleFilmGrainFilter"),
                                     [] { return std::make_shared<GVSimpleFilmGrainFilter>(); });
}
