/*
 * Counts the image's values into a one-row bitmap, finds the row's largest inner count and hands
 * both to a kernel that draws the chart. The counting happens while outputImage runs, before the
 * kernel is applied.
 */
#include "filters/GVSimpleHistogramFilter.h"

#include "ci/CIRect.h"
#include "foundation/GVCoreImageHelpers.h"

#include <cmath>

namespace {
GVKernelStatic kKernel(QStringLiteral("GVSimpleHistogramFilter"), GVKernel::Class::General);
const QString kSize = QStringLiteral("inputSize");
} // namespace

GVSimpleHistogramFilter::GVSimpleHistogramFilter()
    : GVImageFilter(QStringLiteral("GVSimpleHistogramFilter"), {ci::kCIInputImageKey, kSize}) {}

ci::CIImagePtr GVSimpleHistogramFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel || ci::CIRectIsInfinite(image->extent())) return nullptr;
    const ci::CIVector size = vectorValue(kSize);
    const double width = size.X(), height = float(size.Y());
    // Written as a negated comparison so that NaN fails as well as zero and negative sizes; a bad
    // size gives an empty image, not nullptr.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return ci::CIImage::emptyImage();
    const cg::BitmapContextRef counts = GVCGBitmapDataFloatContextHistogramFromCIImageCreate(image, false);
    if (!counts) return nullptr;
    // The counts as they are: no colour matching of the row.
    const ci::CIImagePtr row = ci::CIImage::imageWithCGBitmapContext(
        counts, {{ci::kCIImageColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}});
    if (!row) return nullptr;
    // Starting at x = 1 with a width of 254 covers bins 1 to 254, so large counts in bins 0 and
    // 255 do not flatten the other bars.
    const ci::CIImagePtr maximum = row->imageByApplyingFilter(
        QStringLiteral("CIAreaMaximum"),
        {{ci::kCIInputExtentKey, QVariant::fromValue(ci::CIVector::vectorWithX(1, 0, 254, 1))}});
    if (!maximum) return nullptr;
    const QRectF rowExtent = row->extent();
    // Any output pixel may need any bin, so the kernel is given the whole row for image 0 and the
    // single maximum pixel for image 1, whatever part is drawn.
    return kernel->applyWithExtent(
        QRectF(0, 0, width, height), {row, maximum}, {height, width},
        [rowExtent](int index, const QRectF &) { return index == 0 ? rowExtent : QRectF(0, 0, 1, 1); });
}
