/*
 * Turns an input image about a chosen point, and registers that filter by name with ci::CIFilter.
 * One input list supplies both the attributes and the keys handed to the base class, and
 * outputImage() reads the values back under the same keys, so a key changed in one place must
 * change in the other.
 */
#include "filters/GVAffineRotateFilter.h"

#include "ci/CIVector.h"
#include "foundation/GVCIImageAdditions.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
const QString kMisc = QStringLiteral("Misc");
std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(QStringLiteral("inputAngle"), ci::kCIAttributeTypeScalar, tr("Angle"),
                                       45, 0, 360, 0, 360),
            GVImageFilter::vectorInput(ci::kCIInputCenterKey, ci::kCIAttributeTypePosition, {},
                                       ci::CIVector::vectorWithX(200, 200))};
}
} // namespace

GVAffineRotateFilter::GVAffineRotateFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVAffineRotateFilter"), tr("Rotate"), {kMisc},
                                    tr("Rotate your image or filters around a specified point."),
                                    filterInputs()),
                    keysOf(filterInputs())) {}

ci::CIImagePtr GVAffineRotateFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    // With no input image the result is null, and neither the centre nor the angle is read.
    if (!image) return nullptr;
    return imageByRotatingAroundPoint(image, vectorValue(ci::kCIInputCenterKey).pointValue(),
                                      number(QStringLiteral("inputAngle"), 0));
}

void GVRegisterAffineRotateFilter() {
    // The lambda makes a new filter on every call, so callers never share one instance's input
    // values.
    ci::CIFilter::registerFilterName(QStringLiteral("GVAffineRotateFilter"),
                                     [] { return std::make_shared<GVAffineRotateFilter>(); });
}
