#include "ml/KLPatchMatchInpainter.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

// The repair fill on the processor, as the repair brush runs it on the main thread: a hole of
// `side` × `side` pixels in the middle of a 2000 × 1500 picture of a noisy texture, the default
// options (patch 7, 4 search-and-vote rounds a level, 2 on the finest). The working area is the hole
// with a margin of max(64, side) pixels. Processor time is that of all threads.
namespace {

KLRGBA8Image texture() {
    KLRGBA8Image image = KLRGBA8Image::make(2000, 1500);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int64_t y = 0; y < image.height; ++y)
        for (int64_t x = 0; x < image.width; ++x) {
            uint8_t *p = image.pixel(x, y);
            const double wave = 60 * std::sin(double(x) / 9) * std::cos(double(y) / 13);
            p[0] = uint8_t(std::clamp(120 + int(wave) + noise(rng), 0, 255));
            p[1] = uint8_t(std::clamp(140 - int(wave / 2) + noise(rng), 0, 255));
            p[2] = uint8_t(std::clamp(90 + noise(rng), 0, 255));
            p[3] = 255;
        }
    return image;
}

void BM_RepairHole(benchmark::State &state) {
    static const KLRGBA8Image picture = texture();
    const int64_t side = state.range(0);
    QByteArray map(qsizetype(picture.width * picture.height), '\0');
    const int64_t x0 = (picture.width - side) / 2, y0 = (picture.height - side) / 2;
    for (int64_t y = y0; y < y0 + side; ++y)
        for (int64_t x = x0; x < x0 + side; ++x)
            map[qsizetype(y * picture.width + x)] = 1;
    auto inpainter = KLPatchMatchInpainter::create();
    KLRGBA8Image result;
    for (auto _ : state) {
        inpainter->inpaint(picture, map, KLInpaintOptions::defaultOptions(), &result);
        benchmark::DoNotOptimize(result.pixels.data());
    }
}
BENCHMARK(BM_RepairHole)
    ->Arg(20)
    ->Arg(60)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
