/*
 * Finds out-of-gamut pixels in two stages: outputImage converts the input to an extended linear
 * space, then a kernel divides out alpha, tests each colour channel and writes one value to all
 * four outputs. The static holder and the factory function use the same kernel name and class.
 * Nothing is kept between calls except the kernel holder and the colour space.
 */
#include "filters/KLMaskPixelsOutsideGamutFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("KLImageDiffOutsideGamutRangeKernel"), GVKernel::Class::General);
// Tolerance for rounding in the conversion: 1.0005 and -0.0005 still count as inside, 1.002 and
// -0.002 as outside.
constexpr float kSlack = 1.0f / 1024;

// Generic linear RGB with its extended range kept, so that values beyond 0 … 1 survive the match.
cg::ColorSpaceRef extendedGenericLinearRGB() {
    // Created on the first call and reused by later ones.
    static const cg::ColorSpaceRef space = cg::ColorSpace::createExtended(cg::ColorSpace::genericRGBLinear());
    return space;
}
} // namespace

GVKernelRef KLMaskPixelsOutsideGamutFilterKernel() {
    return std::make_shared<GVKernel>(QStringLiteral("KLImageDiffOutsideGamutRangeKernel"),
                                      GVKernel::Class::General,
                                      GVKernel::PixelFunction([](const float *const *in, float *out, int n,
                                                                 int, int, const GVKernel::Arguments &) {
                                          const float *p = in[0];
                                          for (int i = 0; i < n; ++i, p += 4, out += 4) {
                                              bool outside = false;
                                              // A pixel without alpha has no colour to recover and
                                              // the division would be by zero, so it stays clear.
                                              // Dividing matters: a stored red of 0.6 at alpha 0.5
                                              // is really 1.2 and therefore outside.
                                              if (p[3] > 0)
                                                  for (int c = 0; c < 3; ++c) {
                                                      const float v = p[c] / p[3];
                                                      outside = outside || v < -kSlack || v > 1 + kSlack;
                                                  }
                                              const float v = outside ? 1.0f : 0.0f;
                                              // Alpha gets the same value as the colours, so a
                                              // faint out-of-gamut pixel still gives full white.
                                              out[0] = out[1] = out[2] = out[3] = v;
                                          }
                                      }));
}

KLMaskPixelsOutsideGamutFilter::KLMaskPixelsOutsideGamutFilter()
    : GVImageFilter(classAttributes(QStringLiteral("KLMaskPixelsOutsideGamutFilter"),
                                    QStringLiteral("KLMaskPixelsOutsideGamutFilter"), {}, {},
                                    {imageInput(ci::kCIInputImageKey)}),
                    {ci::kCIInputImageKey}) {}

ci::CIImagePtr KLMaskPixelsOutsideGamutFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    const ci::CIImagePtr matched =
        image->imageByColorMatchingWorkingSpaceToColorSpace(extendedGenericLinearRGB());
    // Nearest sampling tests each pixel by itself; interpolation could average an outside value
    // with its neighbours and hide it.
    return kernel->applyWithExtent(matched->extent(), {matched}, {}, {}, ci::CISampler::Filter::Nearest)
        ->imageByCroppingToRect(image->extent());
}

void GVRegisterMaskPixelsOutsideGamutFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("KLMaskPixelsOutsideGamutFilter"),
                                     [] { return std::make_shared<KLMaskPixelsOutsideGamutFilter>(); });
}
