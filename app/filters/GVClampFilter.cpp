/*
 * Extends an image's edge pixels outward without end and offers this as a filter in the Misc
 * category. The work is a single call on the image itself, so there is no kernel to fetch and only
 * a missing input is checked for.
 */
#include "filters/GVClampFilter.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
const QString kMisc = QStringLiteral("Misc");
} // namespace

GVClampFilter::GVClampFilter()
    : GVImageFilter(
          classAttributes(QStringLiteral("GVClampFilter"), tr("Clamp"), {kMisc},
                          tr("Clamp your layer's pixels to the edge of the image, so transparent pixels "
                             "won't be pulled in on the edges for things like blur filters."),
                          {imageInput(ci::kCIInputImageKey)}),
          {ci::kCIInputImageKey}) {}

ci::CIImagePtr GVClampFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    return image ? image->imageByClampingToExtent() : nullptr;
}

// The constructor does not register the class, so creating the filter by name relies on this call.
void GVRegisterClampFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVClampFilter"),
                                     [] { return std::make_shared<GVClampFilter>(); });
}
