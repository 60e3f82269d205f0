// The multi-stop gradient filters rendered 4000 × 3000 into 8-bit sRGB memory on all cores.
// bench/README.md tells how to run the same work with gegl for comparison.

#include "BenchMain.h"
#include "BenchRender.h"
#include "ci/CIContext.h"
#include "filters/GVFilterFrame.h"
#include "filters/GVLinearMultistopGradient.h"
#include "filters/GVRadialMultistopGradient.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each benchmark configures one filter completely before handing it and the benchmark state to
// render, so building the stops and setting the inputs happen before the state is iterated. Both
// use the same five colours and the frame size set here, which leaves the gradient's shape and
// interpolation as the differences between the two results.
constexpr int kWidth = 4000, kHeight = 3000;

QByteArray fiveStops(qint64 type) {
    const GVGradientConfigPtr g = GVGradientConfig::gradientConfig();
    g->addColor(cg::Color::rgb(0.9, 0.1, 0.1), 0);
    g->addColor(cg::Color::rgb(1.0, 0.8, 0.2), 0.25);
    g->addColor(cg::Color::rgb(0.2, 0.8, 0.3), 0.5);
    g->addColor(cg::Color::rgb(0.1, 0.4, 0.9), 0.75);
    g->addColor(cg::Color::rgb(0.5, 0.1, 0.6), 1);
    g->setGradientType(type);
    return g->archivedData();
}

void render(benchmark::State &state, const ci::CIFilterPtr &filter) {
    benchRenderFilterOutput(state, filter, kWidth, kHeight);
}

// Five stops from (0, 0) to (4000, 3000), interpolated in the document's space (code 0).
void BM_LinearMultistop5(benchmark::State &state) {
    // Each benchmark registers the filters itself before looking one up by name, so it also works
    // when a command-line filter selects it alone.
    GVRegisterFilters();
    const ci::CIFilterPtr filter = ci::CIFilter::filterWithName(QStringLiteral("GVLinearMultistopGradient"));
    filter->setValue(fiveStops(0), kGVInputGradientConfigDataKey);
    filter->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)), QStringLiteral("inputPoint0"));
    // The axis joins opposite corners, so the stops span the whole frame: the middle pixel (2000,
    // 1500) lies at (2000·4000 + 1500·3000) / 5000² = 0.5, on the green stop.
    filter->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(kWidth, kHeight)),
                     QStringLiteral("inputPoint1"));
    render(state, filter);
}

// Five stops in OKLab, centre (2000, 1500), radii 0 and 2500.
void BM_RadialOKLab5(benchmark::State &state) {
    GVRegisterFilters();
    const ci::CIFilterPtr filter = ci::CIFilter::filterWithName(QStringLiteral("GVRadialMultistopGradient"));
    filter->setValue(fiveStops(1), kGVInputGradientConfigDataKey);
    filter->setValue(6, kGVInputColorInterpolationKey);
    filter->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(kWidth / 2, kHeight / 2)),
                     ci::kCIInputCenterKey);
    filter->setValue(0.0, QStringLiteral("inputRadius0"));
    // This is the distance from the centre to a corner, √(2000² + 1500²) = 2500, so the last stop
    // falls on the corners and no pixel lies beyond it.
    filter->setValue(2500.0, QStringLiteral("inputRadius1"));
    render(state, filter);
}

} // namespace

// Wall-clock time is needed because the work is spread over threads, which the main thread's
// processor time would not count.
BENCHMARK(BM_LinearMultistop5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialOKLab5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    return benchRun(argc, argv);
}
