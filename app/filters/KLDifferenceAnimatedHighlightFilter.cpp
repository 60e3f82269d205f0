/*
 * Paints a mask in the current highlight colour. The colour is converted to linear working values
 * once per output image, passed as four arguments, and multiplied by the mask's alpha for each
 * pixel. An image already made keeps its colour, so the animation advances only when outputImage
 * is called again.
 */
#include "filters/KLDifferenceAnimatedHighlightFilter.h"

#include "ci/CIColorTransform.h"
#include "foundation/KLGlobalColors.h"

#include <algorithm>

namespace {
GVKernelStatic kKernel(QStringLiteral("KLDifferenceAnimatedHighlightKernel"), GVKernel::Class::General);
} // namespace

// Converts from the colour's own space to extended linear sRGB. If no transform can be made, the
// components go through unconverted.
GVKernel::Arguments KLHighlightColorArguments(const ci::CIColor &color) {
    float px[4] = {float(color.red()), float(color.green()), float(color.blue()), float(color.alpha())};
    if (const auto transform =
            ci::CIColorTransform::transform(color.colorSpace(), cg::ColorSpace::extendedLinearSRGB()))
        transform->apply(px, 1);
    return {px[0], px[1], px[2], px[3]};
}

GVKernelRef KLDifferenceAnimatedHighlightFilterKernel() {
    return std::make_shared<GVKernel>(
        QStringLiteral("KLDifferenceAnimatedHighlightKernel"), GVKernel::Class::General,
        GVKernel::PixelFunction(
            [](const float *const *in, float *out, int n, int, int, const GVKernel::Arguments &args) {
                // With fewer than four arguments the output buffer is left untouched.
                if (args.size() < 4) return;
                const float a = float(args[3]);
                // Premultiplied once before the loop; scaling all four channels by coverage then
                // keeps the pixel premultiplied. Colour (1, 0.5, 0) at alpha 0.5 becomes (0.5,
                // 0.25, 0, 0.5), and coverage 0.5 makes it (0.25, 0.125, 0, 0.25).
                const float colour[4] = {float(args[0]) * a, float(args[1]) * a, float(args[2]) * a, a};
                const float *mask = in[0];
                for (int i = 0; i < n; ++i, mask += 4, out += 4) {
                    // Only the mask's alpha is read. The clamp keeps values outside 0 to 1 from
                    // brightening the colour or turning it negative.
                    const float coverage = std::clamp(mask[3], 0.0f, 1.0f);
                    for (int c = 0; c < 4; ++c)
                        out[c] = colour[c] * coverage;
                }
            }));
}

KLDifferenceAnimatedHighlightFilter::KLDifferenceAnimatedHighlightFilter()
    : GVImageFilter(QStringLiteral("KLDifferenceAnimatedHighlightFilter"), {ci::kCIInputImageKey}) {}

ci::CIImagePtr KLDifferenceAnimatedHighlightFilter::outputImage() const {
    const ci::CIImagePtr mask = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!mask || !kernel) return nullptr;
    const ci::CIImagePtr nearest = mask->imageBySamplingNearest();
    return kernel->applyWithExtent(mask->extent(), {nearest}, KLHighlightColorArguments(KLGlobalCIColor()),
                                   {}, ci::CISampler::Filter::Nearest);
}
