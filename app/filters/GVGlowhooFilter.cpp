/*
 * Recolours an image by brightness and then adds a glow, using two platform filters in sequence.
 * The image is the one input; the colours, radius and intensity are constants in outputImage. A
 * missing image or a failed first step gives null.
 */
#include "filters/GVGlowhooFilter.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
const QString kMisc = QStringLiteral("Misc");
} // namespace

GVGlowhooFilter::GVGlowhooFilter()
    : GVImageFilter(
          classAttributes(
              QStringLiteral("GVGlowhooFilter"), QStringLiteral("Glowhoo"), {ci::kCICategoryColorEffect},
              tr("\"We were down to our last pixel when the sergeant unwrapped the Glowhoo. Nobody had "
                 "seen it used since the siege of the old render farm.\"\n\n\"It did not so much light "
                 "the picture as make it remember light. We never spoke of it again.\""),
              {imageInput(ci::kCIInputImageKey)}),
          {ci::kCIInputImageKey}) {}

ci::CIImagePtr GVGlowhooFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    // False colour blends between the two colours by luminance, so black stays black and white
    // becomes (0, 0.898521, 1). A mid luminance of 0.5 gives about (0, 0.45, 0.5).
    const ci::CIImagePtr colored =
        GVApplyFilter(QStringLiteral("CIFalseColor"),
                      {{ci::kCIInputImageKey, GVImageValue(image)},
                       {QStringLiteral("inputColor0"), QVariant::fromValue(ci::CIColor(0, 0, 0, 1))},
                       {QStringLiteral("inputColor1"), QVariant::fromValue(ci::CIColor(0, 0.898521, 1, 1))}});
    if (!colored) return nullptr;
    // Bloom runs second so that the glow spreads the new colours, not the original ones. Its
    // result is returned uncropped.
    return GVApplyFilter(QStringLiteral("CIBloom"), {{ci::kCIInputImageKey, GVImageValue(colored)},
                                                     {ci::kCIInputRadiusKey, 4.0},
                                                     {QStringLiteral("inputIntensity"), 1.0}});
}

void GVRegisterGlowhooFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVGlowhooFilter"),
                                     [] { return std::make_shared<GVGlowhooFilter>(); });
}
