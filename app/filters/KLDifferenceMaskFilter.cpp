/*
 * Compares two images channel by channel and writes a hard mask with no intermediate values. The
 * kernel's definition and the filter that uses it sit together here, linked by the kernel's name,
 * which must be the same in both. outputImage first brings the compare image to the input's
 * extent, then passes the pair and the tolerance on.
 */
#include "filters/KLDifferenceMaskFilter.h"

#include <cmath>

namespace {

const QString kCompareImage = QStringLiteral("inputCompareImage");
const QString kTolerance = QStringLiteral("inputTolerance");
GVKernelStatic kKernel(QStringLiteral("KLImageDiffMaskKernel"), GVKernel::Class::General);

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey), GVImageFilter::imageInput(kCompareImage),
            GVImageFilter::numberInput(kTolerance, ci::kCIAttributeTypeScalar, {}, 1e-9, 0.0, {}, 0.0, 1.0)};
}

} // namespace

GVKernelRef KLDifferenceMaskFilterKernel() {
    return std::make_shared<GVKernel>(QStringLiteral("KLImageDiffMaskKernel"), GVKernel::Class::General,
                                      GVKernel::PixelFunction([](const float *const *in, float *out, int n,
                                                                 int, int, const GVKernel::Arguments &args) {
                                          // Without an argument the tolerance is 0, so the
                                          // smallest difference counts.
                                          const float tolerance = args.empty() ? 0.0f : float(args[0]);
                                          const float *a = in[0], *b = in[1];
                                          for (int i = 0; i < n; ++i, a += 4, b += 4, out += 4) {
                                              // The test is strict: a difference equal to the
                                              // tolerance still counts as the same. At tolerance
                                              // 0.1, channels of 0.5 and 0.7 differ by 0.2 and
                                              // mark the pixel. One channel is enough, so a change
                                              // in alpha alone is marked too.
                                              const bool differs = std::fabs(a[0] - b[0]) > tolerance ||
                                                                   std::fabs(a[1] - b[1]) > tolerance ||
                                                                   std::fabs(a[2] - b[2]) > tolerance ||
                                                                   std::fabs(a[3] - b[3]) > tolerance;
                                              const float v = differs ? 1.0f : 0.0f;
                                              // The same number in all four channels is valid
                                              // premultiplied colour: 1 is opaque white and 0 is
                                              // fully clear.
                                              out[0] = out[1] = out[2] = out[3] = v;
                                          }
                                      }));
}

KLDifferenceMaskFilter::KLDifferenceMaskFilter()
    : GVImageFilter(QStringLiteral("KLDifferenceMaskFilter"), keysOf(filterInputs())) {
    // The base class receives only the keys here, not the input descriptions, so the default
    // listed there has to be set by hand. Neighbouring float values just below 1 lie about 6e-8
    // apart, so 1e-9 lets no difference through at that level.
    setValue(1e-9, kTolerance);
}

ci::CIImagePtr KLDifferenceMaskFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    ci::CIImagePtr compare = imageValue(kCompareImage);
    if (!image || !compare) return nullptr;
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    // Images of different sizes are compared within the input's extent.
    if (compare->extent() != image->extent()) compare = compare->imageByCroppingToRect(image->extent());
    return kernel->applyWithExtent(image->extent(), {image, compare}, {number(kTolerance, 1e-9)});
}
