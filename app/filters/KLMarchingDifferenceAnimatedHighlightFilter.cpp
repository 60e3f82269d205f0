/*
 * Paints a mask with diagonal stripes that alternate between the highlight colour and opaque
 * black. Each output image takes the colour and the stripe offset of the moment it is made, so
 * movement comes from calling outputImage repeatedly. The kernel derives the stripe from the
 * pixel's position alone and uses the mask only for coverage.
 */
#include "filters/KLMarchingDifferenceAnimatedHighlightFilter.h"

#include "filters/KLDifferenceAnimatedHighlightFilter.h"
#include "foundation/KLGlobalColors.h"

#include <algorithm>
#include <cmath>

namespace {
GVKernelStatic kKernel(QStringLiteral("KLDifferenceMarchingAnts"), GVKernel::Class::General);
// Measured along x + y, so a row shows 4 lit pixels, then 4 black, and the pattern repeats every
// 8.
constexpr double kStripeWidth = 4;
} // namespace

GVKernelRef KLMarchingDifferenceAnimatedHighlightFilterKernel() {
    return std::make_shared<GVKernel>(
        QStringLiteral("KLDifferenceMarchingAnts"), GVKernel::Class::General,
        GVKernel::PixelFunction(
            [](const float *const *in, float *out, int n, int x, int y, const GVKernel::Arguments &args) {
                // Needs four colour components and the phase; with fewer, the output is left
                // unwritten.
                if (args.size() < 5) return;
                const float a = float(args[3]);
                const float colour[4] = {float(args[0]) * a, float(args[1]) * a, float(args[2]) * a, a};
                const float black[4] = {0, 0, 0, 1};
                // The phase counts pixels moved: stripes run along x + y.
                const double phase = args[4];
                const float *mask = in[0];
                for (int i = 0; i < n; ++i, mask += 4, out += 4) {
                    const float coverage = std::clamp(mask[3], 0.0f, 1.0f);
                    // x is the column of the run's first pixel, so i must be added. With x + i + y
                    // = 6 and phase 0, 6 / 4 floors to 1, which is odd and black; at phase 3, 9 /
                    // 4 floors to 2 and is lit.
                    const double d = double(x + i + y) + phase;
                    // Flooring before the cast keeps the stripes even across zero: d = -1 gives
                    // -1, an odd stripe. Plain truncation would give 0 and join two stripes into
                    // one of double width.
                    const bool lit = (qint64(std::floor(d / kStripeWidth)) & 1) == 0;
                    const float *c = lit ? colour : black;
                    for (int k = 0; k < 4; ++k)
                        out[k] = c[k] * coverage;
                }
            }));
}

KLMarchingDifferenceAnimatedHighlightFilter::KLMarchingDifferenceAnimatedHighlightFilter()
    : GVImageFilter(QStringLiteral("KLMarchingDifferenceAnimatedHighlightFilter"), {ci::kCIInputImageKey}) {}

double KLMarchingDifferenceAnimatedHighlightFilter::currentPhase() {
    // Works out to 25 pixels per unit of the global time, so a full 8-pixel period passes in 0.32
    // units.
    return KLGlobalTime() / 0.005 * 0.125;
}

ci::CIImagePtr KLMarchingDifferenceAnimatedHighlightFilter::outputImage() const {
    const ci::CIImagePtr mask = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!mask || !kernel) return nullptr;
    GVKernel::Arguments args = KLHighlightColorArguments(KLGlobalCIColor());
    // The phase must follow the four colour components, because the kernel reads it as the fifth
    // argument.
    args.push_back(currentPhase());
    return kernel->applyWithExtent(mask->extent(), {mask->imageBySamplingNearest()}, args, {},
                                   ci::CISampler::Filter::Nearest);
}
