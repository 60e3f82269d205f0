/*
 * Moves an image by a vector input, and registers this filter and the redraw-layer filter with the
 * ci::CIFilter registry. Registration has to run before either of them can be made by name; the
 * static makers work without it.
 */
#include "filterstack/GVMTranslateFilter.h"

#include "filterstack/GVMRecompositeLayerFilter.h"
#include "foundation/KLLocalizedString.h"

GVMTranslateFilter::GVMTranslateFilter()
    : GVImageFilter(
          classAttributes(
              QStringLiteral("GVMTranslateFilter"), KLLocalizedString("Offset"), {KLLocalizedString("Misc")},
              QStringLiteral("Moves the image by a direction of your choosing."),
              {{ci::kCIInputImageKey, QVariantMap{{ci::kCIAttributeClass, QStringLiteral("CIImage")}}},
               {QStringLiteral("inputOffset"),
                QVariantMap{{ci::kCIAttributeClass, QStringLiteral("CIVector")},
                            {ci::kCIAttributeDisplayName, KLLocalizedString("Offset")},
                            {ci::kCIAttributeDefault, QVariant::fromValue(ci::CIVector::vectorWithX(0, 0))},
                            {ci::kCIAttributeType, ci::kCIAttributeTypeOffset}}}}),
          {ci::kCIInputImageKey, QStringLiteral("inputOffset")}) {}

std::shared_ptr<GVMTranslateFilter> GVMTranslateFilter::filterWithName(const QString &) {
    return std::make_shared<GVMTranslateFilter>();
}

ci::CIImagePtr GVMTranslateFilter::outputImage() const {
    const ci::CIImagePtr input = imageValue(ci::kCIInputImageKey);
    if (!input) return nullptr;
    const ci::CIVector offset = vectorValue(QStringLiteral("inputOffset"));
    // An offset of (10, -4) takes an extent of (0, 0, 100, 50) to (10, -4, 100, 50): the size
    // stays, and with y upwards the image goes down by 4. The default (0, 0) leaves it in place.
    return input->imageByApplyingTransform(QTransform::fromTranslate(offset.X(), offset.Y()));
}

// The names registered here are also the ones the constructors give to classAttributes, so a
// change has to be made in both places. Each call of a maker gives a new instance, so two entries
// do not share their inputs.
void GVRegisterFilterStackFilters() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVMRecompositeLayerFilter"),
                                     [] { return std::make_shared<GVMRecompositeLayerFilter>(); });
    ci::CIFilter::registerFilterName(QStringLiteral("GVMTranslateFilter"),
                                     [] { return std::make_shared<GVMTranslateFilter>(); });
}
