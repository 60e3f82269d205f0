/*
 * Declares three image inputs and a display name, yet does no compositing: the output is the input
 * image as it was set, or null if there is none.
 */
#include "filters/GVSelectionBlendZaredaFilter.h"
#include <QCoreApplication>

namespace {

std::vector<GVImageFilter::Input> filterInputs() {
    // The background and mask are declared so that they appear among the keys and attributes;
    // outputImage() reads neither of them, so setting them does not change its result.
    return {{ci::kCIInputImageKey, ci::CIFilterInputAttributes(QStringLiteral("CIImage"), {})},
            GVImageFilter::imageInput(ci::kCIInputBackgroundImageKey),
            GVImageFilter::imageInput(ci::kCIInputMaskImageKey)};
}

QVariantMap filterAttributes() {
    // The category list is empty, so the attributes place this filter in no category.
    return GVImageFilter::classAttributes(
        QStringLiteral("GVSelectionBlendZaredaFilter"),
        QCoreApplication::translate("GVFilters", "Selection Blend"), {},
        QCoreApplication::translate("GVFilters", "Blend filter(s) with a canvas selection."), filterInputs());
}
} // namespace

GVSelectionBlendZaredaFilter::GVSelectionBlendZaredaFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVSelectionBlendZaredaFilter> GVSelectionBlendZaredaFilter::filterWithName(const QString &) {
    return std::make_shared<GVSelectionBlendZaredaFilter>();
}

ci::CIImagePtr GVSelectionBlendZaredaFilter::outputImage() const {
    // The layer blends the chain with the canvas selection itself.
    return imageValue(ci::kCIInputImageKey);
}
