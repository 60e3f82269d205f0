/*
 * Lays a stored picture of the filter chain over the input image, using state that comes from the
 * current drawing context rather than from an input key. The output falls through three stages:
 * the bare input without a context, a chosen blend filter when a blend code is set, and plain
 * source-over compositing when that gives nothing.
 */
#include "filters/GVReblendFilter.h"
#include "filters/GVBlendMode.h"
#include "filters/GVFilterDrawingContext.h"
#include <QCoreApplication>

namespace {
std::vector<GVImageFilter::Input> filterInputs() {
    return {{ci::kCIInputImageKey, ci::CIFilterInputAttributes(QStringLiteral("CIImage"), {})},
            GVImageFilter::numberInput(QStringLiteral("inputOpacity"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Opacity"), 1.0, {}, {}, 0.0,
                                       1.0, {{GVDisplayAsPercentage, true}}),
            {QStringLiteral("inputBlendFilterCode"),
             QVariantMap{{ci::kCIAttributeClass, QStringLiteral("NSNumber")},
                         {ci::kCIAttributeDisplayName, QCoreApplication::translate("GVFilters", "Blending")},
                         {GVUsesBlendMenu, true}}}};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVReblendFilter"), QCoreApplication::translate("GVFilters", "Snapshot Reblend"),
        {ci::kCICategoryStylize},
        QCoreApplication::translate(
            "GVFilters", "Replays the last snapshot and blends it with the input image as a mask."),
        filterInputs());
}
} // namespace

GVReblendFilter::GVReblendFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVReblendFilter> GVReblendFilter::filterWithName(const QString &) {
    return std::make_shared<GVReblendFilter>();
}

ci::CIImagePtr GVReblendFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVFilterDrawingContextState context = GVFilterDrawingContextService::current();
    if (!context.hasDrawingContext) return image;
    // A context without a snapshot gets an empty image, so the steps below have an image object to
    // work on instead of null.
    ci::CIImagePtr replay =
        context.filterChainSnapshot ? context.filterChainSnapshot : ci::CIImage::emptyImage();
    // The opacity goes into the snapshot before blending, so both the blend filter and the
    // source-over path see it. A missing value counts as 0 here, while the declared default is 1.
    replay = imageWithOpacity(replay, number(QStringLiteral("inputOpacity"), 0.0));
    if (hasValue(QStringLiteral("inputBlendFilterCode"))) {
        // The code is stored as a number and cut to an integer to pick the blend filter. A null
        // filter or a null output is not an error: control drops to the source-over at the end.
        const ci::CIFilterPtr blend =
            GVCIFilterForCGBlendMode(int(number(QStringLiteral("inputBlendFilterCode"), 0)));
        if (blend) {
            // The input is the backdrop and the snapshot is the upper layer, the same order as in
            // the source-over fallback.
            blend->setValue(GVImageValue(image), ci::kCIInputBackgroundImageKey);
            blend->setValue(GVImageValue(replay), ci::kCIInputImageKey);
            if (ci::CIImagePtr out = blend->outputImage()) return out;
        }
    }
    return GVImageSourceOver(replay, image);
}
