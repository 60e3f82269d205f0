// Whole-bitmap colour conversion: a 4000 × 3000 image between sRGB and Display P3 at float, and
// between 8-bit and float layouts.
#include "cg/ColorConverter.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kWidth = 4000, kHeight = 3000;

// Only 32 selects the float layout; any other bpc gets the integer flags, so callers pass 8 or 32.
// Both layouts keep red, green, blue, alpha in that order in memory, which gradient() relies on
// when it writes pixels.
cg::BitmapFormat formatOf(size_t bpc, cg::ColorSpaceRef space) {
    const cg::BitmapInfo info = bpc == 32 ? cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Little |
                                                cg::kBitmapFloatComponents
                                          : cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big;
    return cg::BitmapFormat::make(kWidth, kHeight, bpc, info, std::move(space));
}

std::vector<uint8_t> gradient(const cg::BitmapFormat &f) {
    std::vector<uint8_t> pixels(f.byteCount());
    for (size_t y = 0; y < kHeight; ++y)
        for (size_t x = 0; x < kWidth; ++x) {
            // Red rises with x and green with y, both staying below 1 (at most 3999 / 4000 for
            // red). Alpha is 1, so premultiplied and plain values are the same. At x = 1000 red is
            // 0.25, stored in 8 bits as 63, because the cast cuts off 63.75.
            const float v[4] = {float(x) / kWidth, float(y) / kHeight, 0.5f, 1.0f};
            if (f.bitsPerComponent == 32) {
                // Four floats take 16 bytes. Rows start at multiples of bytesPerRow, not of the
                // width, so padding at a row's end would do no harm.
                std::memcpy(&pixels[y * f.bytesPerRow + x * 16], v, 16);
            } else {
                for (int c = 0; c < 4; ++c)
                    pixels[y * f.bytesPerRow + x * 4 + c] = uint8_t(v[c] * 255);
            }
        }
    return pixels;
}

// Both buffers are allocated and filled before the loop, so an iteration holds nothing but the
// conversion.
void convert(benchmark::State &state, const cg::BitmapFormat &from, const cg::BitmapFormat &to) {
    const std::vector<uint8_t> src = gradient(from);
    std::vector<uint8_t> dst(to.byteCount());
    for (auto _ : state) {
        const bool ok = cg::ColorConverter::convert(from, src.data(), to, dst.data());
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    // An item is one pixel: 12 million per iteration, whatever the two layouts are.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kWidth * kHeight));
}

void BM_FloatSRGBToDisplayP3(benchmark::State &state) {
    convert(state, formatOf(32, cg::ColorSpace::sRGB()), formatOf(32, cg::ColorSpace::displayP3()));
}
void BM_FloatDisplayP3ToSRGB(benchmark::State &state) {
    convert(state, formatOf(32, cg::ColorSpace::displayP3()), formatOf(32, cg::ColorSpace::sRGB()));
}
// The colour space is the same on both sides, so only the layout changes, from 8-bit to float.
void BM_Float8BitToFloat(benchmark::State &state) {
    convert(state, formatOf(8, cg::ColorSpace::sRGB()), formatOf(32, cg::ColorSpace::sRGB()));
}
void BM_FloatToEightBit(benchmark::State &state) {
    convert(state, formatOf(32, cg::ColorSpace::sRGB()), formatOf(8, cg::ColorSpace::sRGB()));
}
// Layout and colour space change in one call here, unlike in the other four benchmarks.
void BM_EightBitSRGBToFloatDisplayP3(benchmark::State &state) {
    convert(state, formatOf(8, cg::ColorSpace::sRGB()), formatOf(32, cg::ColorSpace::displayP3()));
}

} // namespace

BENCHMARK(BM_FloatSRGBToDisplayP3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloatDisplayP3ToSRGB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Float8BitToFloat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloatToEightBit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EightBitSRGBToFloatDisplayP3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
