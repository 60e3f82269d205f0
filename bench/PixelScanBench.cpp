#include "foundation/GVPixelScan.h"

#include <benchmark/benchmark.h>
#include <cstring>

// The opaque-bounds scan of a 4000 × 3000 8-bit image in three shapes: a layer whose corners are
// visible (answered without scanning), a centred block (the seeds find it, the rows scan their ends)
// and a single pixel near a corner (almost every row is scanned whole).
namespace {

enum Shape { Corners, Block, Speck };

cg::BitmapContextRef makeImage(Shape shape) {
    const size_t w = 4000, h = 3000;
    auto c = cg::BitmapContext::create(nullptr, w, h, 8, 0, cg::ColorSpace::sRGB(),
                                       static_cast<cg::BitmapInfo>(cg::AlphaInfo::PremultipliedLast));
    auto set = [&](size_t x, size_t y) { c->data()[(h - 1 - y) * c->bytesPerRow() + 4 * x + 3] = 255; };
    switch (shape) {
    case Corners:
        set(0, 0);
        set(w - 1, h - 1);
        break;
    case Block:
        for (size_t y = 500; y < 2500; ++y)
            std::memset(c->data() + (h - 1 - y) * c->bytesPerRow() + 4 * 700, 255, 4 * 2600);
        break;
    case Speck:
        set(3, 5);
        break;
    }
    return c;
}

void BM_OpaqueBounds(benchmark::State &state) {
    const auto context = makeImage(Shape(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(GVOpaqueBoundsForBitmapContext2(context.get()));
    state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_OpaqueBounds)
    ->Arg(Corners)
    ->Arg(Block)
    ->Arg(Speck)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
