/*
 * Applies a user-written 5 by 5 weight matrix through Core Image's built-in convolution filters.
 * The matrix is stored as text; scaledWeights parses it and divides it by the scale, and
 * outputImage passes the resulting vector on with the bias. Numbers that are not finite are
 * replaced on the way, before the platform filter receives them.
 */
#include "filters/GVConvolutionFilter.h"

#include "foundation/GVCIVectorAdditions.h"

#include <QCoreApplication>
#include <cmath>

namespace {

const QString kMatrix = QStringLiteral("inputMatrixString");
const QString kScale = QStringLiteral("inputScale");
const QString kBias = QStringLiteral("inputBias");
const QString kIncludeAlpha = QStringLiteral("inputIncludeAlpha");
// Only the middle weight, the 13th of 25, is 1, so each pixel keeps its own value and an unset
// matrix changes nothing.
const QString kIdentity = QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::namedInput(
                {kMatrix, ci::CIFilterInputAttributes(QStringLiteral("NSString"),
                                                      QStringLiteral("matrixString"), kIdentity)}),
            GVImageFilter::namedInput(GVImageFilter::numberInput(kScale, ci::kCIAttributeTypeScalar,
                                                                 tr("Scale"), 1.0, {}, {}, {}, {})),
            GVImageFilter::namedInput(GVImageFilter::numberInput(kBias, ci::kCIAttributeTypeScalar,
                                                                 tr("Bias"), 0.0, {}, {}, {}, {})),
            GVImageFilter::namedInput(GVImageFilter::numberInput(
                kIncludeAlpha, ci::kCIAttributeTypeBoolean, tr("Include alpha"), false, {}, {}, {}, {}))};
}

} // namespace

GVConvolutionFilter::GVConvolutionFilter()
    : GVImageFilter(
          [] {
              QVariantMap attributes = classCustomAttributes();
              // classCustomAttributes leaves the filter name out, so it is added here for the base
              // class; customAttributes keeps returning the dictionary without it.
              attributes.insert(ci::kCIAttributeFilterName, QStringLiteral("GVConvolutionFilter"));
              return attributes;
          }(),
          keysOf(filterInputs())) {}

std::shared_ptr<GVConvolutionFilter> GVConvolutionFilter::filterWithName(const QString &) {
    return std::make_shared<GVConvolutionFilter>();
}

QVariantMap GVConvolutionFilter::classCustomAttributes() {
    QVariantMap attributes =
        classAttributes({}, tr("Custom Filter"), {tr("Misc")},
                        tr("Make a custom filter using a 5x5 convolution kernel."), filterInputs());
    attributes.remove(ci::kCIAttributeFilterName);
    return attributes;
}

ci::CIVector GVConvolutionFilter::scaledWeights() const {
    const QString text = hasValue(kMatrix) ? values_.value(kMatrix).toString() : kIdentity;
    double scale = number(kScale, 1);
    // Zero would make the reciprocal below infinite, and an infinite scale would turn finite
    // weights into 0 and blank the picture.
    if (scale == 0 || !std::isfinite(scale)) scale = 1;
    // Nine weights of 1 with a scale of 9 become 1/9 each and sum to 1, which keeps the overall
    // brightness.
    QVector<double> weights = multiply(ci::CIVector::vectorWithString(text), 1.0 / scale).values();
    // Checked after the division because finite inputs can still overflow there: 1e300 with a
    // scale of 1e-10 exceeds the range of a double.
    for (double &w : weights)
        if (!std::isfinite(w)) w = 0;
    return ci::CIVector(weights);
}

ci::CIImagePtr GVConvolutionFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    const bool includeAlpha = number(kIncludeAlpha, 0) != 0;
    double bias = number(kBias, 0);
    if (!std::isfinite(bias)) bias = 0;
    // The platform filters name their bias input "inputBias" as well, so kBias serves as the key
    // on both sides; renaming it here would break the hand-over.
    return image->imageByApplyingFilter(
        includeAlpha ? QStringLiteral("CIConvolution5X5") : QStringLiteral("CIConvolutionRGB5X5"),
        {{QStringLiteral("inputWeights"), QVariant::fromValue(scaledWeights())}, {kBias, bias}});
}
