// The tone and colour filters on a 4000 × 3000 RGBA picture, 8-bit sRGB in and out, rendered into
// memory on all cores (the histogram counts instead of rendering). bench/README.md tells how to run
// the same work with vips and gegl for comparison.

#include "BenchMain.h"
#include "BenchRender.h"
#include "ci/CIContext.h"
#include "filters/GVConvolutionFilter.h"
#include "filters/GVCurvesFilter.h"
#include "filters/GVFilterFrame.h"
#include "filters/GVLevelsZaredaFilter.h"
#include "filters/GVTemperatureAndTintFilter.h"
#include "foundation/GVCoreImageHelpers.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// An opaque 8-bit sRGB picture with smooth gradients and some texture in every channel.
ci::CIImagePtr picture() {
    static const ci::CIImagePtr image = benchGradientTexturePicture(kWidth, kHeight);
    return image;
}

void render(benchmark::State &state, const ci::CIFilterPtr &filter) {
    filter->setValue(QVariant::fromValue(picture()), ci::kCIInputImageKey);
    benchRenderFilterOutput(state, filter, kWidth, kHeight);
}

ci::CIFilterPtr named(const char *name) {
    GVRegisterFilters();
    return ci::CIFilter::filterWithName(QString::fromLatin1(name));
}

// Input 0.1 … 0.9 onto output 0.05 … 0.95, gamma position neutral.
void BM_Levels(benchmark::State &state) {
    const ci::CIFilterPtr filter = named("GVLevelsZaredaFilter");
    filter->setValue(0.1, QStringLiteral("inputInBlack"));
    filter->setValue(0.9, QStringLiteral("inputInWhite"));
    filter->setValue(0.05, QStringLiteral("inputOutBlack"));
    filter->setValue(0.95, QStringLiteral("inputOutWhite"));
    render(state, filter);
}

// The same curve on all three channels: (0, 0), (128, 200), (255, 255), smoothed for the ramp.
void BM_Curves(benchmark::State &state) {
    const ci::CIFilterPtr filter = named("GVCurvesFilter");
    KLBezierPathRef lifted = KLBezierPath::bezierPath();
    lifted->moveToPoint({0, 0});
    lifted->lineToPoint({128, 200});
    lifted->lineToPoint({255, 255});
    lifted->smoothOutForRamp();
    filter->setValue(GVCurvesFilter::dataForCurvesArray({lifted, lifted->copy(), lifted->copy()}),
                     QStringLiteral("inputCurvesData"));
    render(state, filter);
}

// Counting the histogram at full size (high fidelity).
void BM_HistogramHighFidelity(benchmark::State &state) {
    const ci::CIImagePtr image = picture();
    for (auto _ : state) {
        const cg::BitmapContextRef counts = GVCGBitmapDataFloatContextHistogramFromCIImageCreate(image, true);
        benchmark::DoNotOptimize(counts.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// A 5 × 5 binomial blur (weights 1 4 6 4 1 squared, scale 256), colour channels only.
void BM_Convolution5x5(benchmark::State &state) {
    const ci::CIFilterPtr filter = named("GVConvolutionFilter");
    filter->setValue(QStringLiteral("1 4 6 4 1 4 16 24 16 4 6 24 36 24 6 4 16 24 16 4 1 4 6 4 1"),
                     QStringLiteral("inputMatrixString"));
    filter->setValue(256.0, QStringLiteral("inputScale"));
    render(state, filter);
}

// Temperature 0.5 (about 4900 K) from the default grey neutral.
void BM_TemperatureAndTint(benchmark::State &state) {
    const ci::CIFilterPtr filter = named("GVTemperatureAndTintFilter");
    filter->setValue(0.5, QStringLiteral("inputTargetNeutralLocation"));
    render(state, filter);
}

} // namespace

BENCHMARK(BM_Levels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curves)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistogramHighFidelity)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convolution5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TemperatureAndTint)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    return benchRun(argc, argv);
}
