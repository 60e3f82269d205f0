// The effect filters on a 4000 × 3000 RGBA picture, rendered into 8-bit sRGB memory on all cores.
// bench/README.md tells how to run the same work with vips and gegl for comparison.

#include "BenchMain.h"
#include "ci/CIContext.h"
#include "ci/CIVector.h"
#include "filters/GVFilterFrame.h"
#include "filters/GVFilterImageCache.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <cmath>
#include <vector>

namespace {

// Times image filters by name: each benchmark function hands a filter name and its inputs to one
// shared routine, which builds the filter, renders its output into a reused memory buffer and
// reports pixels per second. Filters that need a source all get the same synthetic picture; the
// two noise generators get a rectangle instead.
constexpr int kWidth = 4000, kHeight = 3000;

// An opaque sRGB picture with smooth colour gradients and fine detail.
ci::CIImagePtr picture() {
    // Built on the first call and kept for the whole process, so the filters work on identical
    // pixels.
    static const ci::CIImagePtr image = [] {
        QByteArray bytes(kWidth * kHeight * 4, 0);
        auto *p = reinterpret_cast<uint8_t *>(bytes.data());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x, p += 4) {
                // Integer division keeps the ramp below 255: the last column gives 3999 * 255 /
                // 4000 = 254.
                p[0] = uint8_t(x * 255 / kWidth);
                p[1] = uint8_t(y * 255 / kHeight);
                // Blue is constant within blocks of 7 × 5 pixels and jumps between them, which
                // gives the hard edges; x = 70, y = 15 gives 10 ^ 3 = 9. The mask wraps values
                // above 255.
                p[2] = uint8_t(((x / 7) ^ (y / 5)) & 0xff);
                p[3] = 255;
            }
        return ci::CIImage::imageWithData(bytes, size_t(kWidth) * 4, kWidth, kHeight, ci::CIFormat::RGBA8,
                                          true, cg::ColorSpace::sRGB());
    }();
    return image;
}

// Renders a new filter's output each iteration, the image cache emptied, so that no cache answers.
void run(benchmark::State &state, const QString &name, const QVariantMap &inputs, bool withImage = true) {
    // Must precede the lookup by name below. The library may call a benchmark function several
    // times while it settles the iteration count, so this can run repeatedly.
    GVRegisterFilters();
    const ci::CIContextPtr context = ci::CIContext::context();
    // Allocated once, outside the timed loop: 48,000,000 bytes, rows of 16,000 bytes without
    // padding, matching the stride given to render.
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        GVFilterImageCache::removeAllObjects();
        const ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
        if (withImage) filter->setValue(GVImageValue(picture()), ci::kCIInputImageKey);
        // With an empty map only the image is set, and other inputs stay as the new filter has
        // them.
        for (auto it = inputs.begin(); it != inputs.end(); ++it)
            filter->setValue(it.value(), it.key());
        context->render(filter->outputImage(), out.data(), kWidth * 4, QRectF(0, 0, kWidth, kHeight),
                        ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
        // Together these two keep the compiler from dropping writes to a buffer that nothing
        // reads.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts pixels, 12,000,000 per iteration; in 32 bits the product would overflow from 179
    // iterations on.
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// Same extent as the rectangle that run() renders.
const QVariant kWholeRect = QVariant::fromValue(ci::CIVector::vectorWithX(0, 0, kWidth, kHeight));

void BM_PerlinClouds(benchmark::State &s) {
    run(s, QStringLiteral("GVPerlinNoise"), {{QStringLiteral("inputRectangle"), kWholeRect}}, false);
}
void BM_RandomNoise(benchmark::State &s) {
    run(s, QStringLiteral("GVRandomNoise"),
        {{QStringLiteral("inputRectangle"), kWholeRect}, {QStringLiteral("inputGrayscale"), false}}, false);
}
void BM_GaussianBlurClamp10(benchmark::State &s) {
    run(s, QStringLiteral("GVGaussianBlurClampFilter"), {{ci::kCIInputRadiusKey, 10.0}});
}
void BM_UnsharpMask(benchmark::State &s) {
    run(s, QStringLiteral("CIUnsharpMask"), {});
}
void BM_RadialGradientBlur(benchmark::State &s) {
    // The centre is the middle of the picture, so the outer radius of 2000 just reaches its left
    // and right edges.
    run(s, QStringLiteral("GVRadialGradientBlur"),
        {{ci::kCIInputCenterKey, QVariant::fromValue(ci::CIVector::vectorWithX(2000, 1500))},
         {QStringLiteral("inputRadius0"), 333.0},
         {QStringLiteral("inputRadius1"), 2000.0}});
}
void BM_DiscBlur(benchmark::State &s) {
    run(s, QStringLiteral("CIDiscBlur"), {});
}
void BM_HighPass(benchmark::State &s) {
    run(s, QStringLiteral("GVHighPassFilter"), {});
}
void BM_Glow(benchmark::State &s) {
    run(s, QStringLiteral("GVGlowhooFilter"), {});
}
void BM_ColorToTransparency(benchmark::State &s) {
    run(s, QStringLiteral("GVTransparentomaticFilter"), {});
}
void BM_DitherFloydSteinberg(benchmark::State &s) {
    run(s, QStringLiteral("GVDitherFilter"), {{QStringLiteral("inputDitherStyle"), 3}});
}
// Differs from the benchmark above only in the dither style, so the two times compare directly.
void BM_DitherAtkinson(benchmark::State &s) {
    run(s, QStringLiteral("GVDitherFilter"), {{QStringLiteral("inputDitherStyle"), 4}});
}

} // namespace

// Wall-clock time decides the iteration count and the rate, since the main thread's processor time
// would miss work done on other threads.
BENCHMARK(BM_PerlinClouds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RandomNoise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianBlurClamp10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnsharpMask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialGradientBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiscBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HighPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Glow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorToTransparency)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DitherFloydSteinberg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DitherAtkinson)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    return benchRun(argc, argv);
}
