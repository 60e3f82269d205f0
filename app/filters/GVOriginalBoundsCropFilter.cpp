/*
 * Fits a filtered image back to the bounds its layer had before filtering. Those bounds are not an
 * input: they come from the current drawing context, so the result depends on the context in place
 * when outputImage() is called.
 */
#include "filters/GVOriginalBoundsCropFilter.h"

#include "filters/GVFilterDrawingContext.h"
#include "ns/Log.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
const QString kMisc = QStringLiteral("Misc");
} // namespace

GVOriginalBoundsCropFilter::GVOriginalBoundsCropFilter()
    : GVImageFilter(classAttributes(
                        QStringLiteral("GVOriginalBoundsCropFilter"), tr("Crop to Original Bounds"), {kMisc},
                        tr("Crop your layer's pixels to the bounds of the original, unfilterd image."),
                        {imageInput(ci::kCIInputImageKey)}),
                    {ci::kCIInputImageKey}) {}

ci::CIImagePtr GVOriginalBoundsCropFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const ci::CIImagePtr original = GVFilterDrawingContextService::current().unfilteredImage;
    if (!original) {
        // This check comes before the one on the input, so with no original the input is returned
        // as it is, even when null.
        ns::log(QStringLiteral("%1:%2").arg(QLatin1String(__func__)).arg(__LINE__));
        ns::log(QStringLiteral("GVCropFilter: missing currentZaredaInputImage, returning original image."));
        return image;
    }
    if (!image) return nullptr;
    // Clamping first repeats the edge pixels outward, so an input smaller than the original still
    // fills it: 100 pixels cropped to 120 gain 20 columns of edge colour.
    return image->imageByClampingToExtent()->imageByCroppingToRect(original->extent());
}

void GVRegisterOriginalBoundsCropFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVOriginalBoundsCropFilter"),
                                     [] { return std::make_shared<GVOriginalBoundsCropFilter>(); });
}
