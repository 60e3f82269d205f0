#pragma once

// Rendering a filter's output, as the filter benchmarks time it.

#include "ci/CIContext.h"
#include "ci/CIFilter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// Renders `filter`'s output over (0, 0, width, height) into 8-bit sRGB memory each iteration; the
// output is asked for each time, as the filter stack does for each render. Counts the pixels.
inline void benchRenderFilterOutput(benchmark::State &state, const ci::CIFilterPtr &filter, int width,
                                    int height) {
    const ci::CIContextPtr context = ci::CIContext::context();
    std::vector<uint8_t> out(size_t(width) * height * 4);
    for (auto _ : state) {
        const ci::CIImagePtr image = filter->outputImage();
        context->render(image, out.data(), width * 4, QRectF(0, 0, width, height), ci::CIFormat::RGBA8,
                        cg::ColorSpace::sRGB());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
}
