/*
 * Composites the layer's unfiltered image over the filter's input. That image is not an input of
 * the filter but comes from the drawing context current when outputImage runs, so the same filter
 * can give different results in different drawings and has to be evaluated while its context is
 * current.
 */
#include "filterstack/GVMRecompositeLayerFilter.h"

#include "foundation/KLLocalizedString.h"
#include "layers/GVDrawingContext.h"

GVMRecompositeLayerFilter::GVMRecompositeLayerFilter()
    : GVImageFilter(
          classAttributes(
              QStringLiteral("GVMRecompositeLayerFilter"), KLLocalizedString("Redraw Layer"),
              {KLLocalizedString("Misc")},
              QStringLiteral("Takes the current (unfiltered) layer, and draws it on top of "
                             "what filters you've already applied."),
              {{ci::kCIInputImageKey, QVariantMap{{ci::kCIAttributeClass, QStringLiteral("CIImage")}}}}),
          {ci::kCIInputImageKey}) {}

std::shared_ptr<GVMRecompositeLayerFilter> GVMRecompositeLayerFilter::filterWithName(const QString &) {
    return std::make_shared<GVMRecompositeLayerFilter>();
}

ci::CIImagePtr GVMRecompositeLayerFilter::outputImage() const {
    const ci::CIImagePtr input = imageValue(ci::kCIInputImageKey);
    const auto context = GVDrawingContext::currentContext();
    const ci::CIImagePtr layerImage = context ? context->currentZaredaInputImage() : nullptr;
    // Covers both a missing context and a context without a layer image; the input returned may
    // itself be null.
    if (!layerImage) return input;
    // Onto no input the layer image itself.
    return input ? layerImage->imageByCompositingOverImage(input) : layerImage;
}
