#pragma once

// Rendering a filter's output, as the filter benchmarks time it.

#include "ci/CIContext.h"
#include "ci/CIFilter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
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

// An opaque 8-bit sRGB picture of the size with smooth gradients and some texture in every channel
// (red across, green up, a fine diagonal pattern in blue), as the filter and transform benchmarks use.
inline ci::CIImagePtr benchGradientTexturePicture(int width, int height) {
    QByteArray bytes(qsizetype(width) * height * 4, Qt::Uninitialized);
    auto *p = reinterpret_cast<uint8_t *>(bytes.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 4) {
            p[0] = uint8_t((x * 255) / width);
            p[1] = uint8_t((y * 255) / height);
            p[2] = uint8_t((x * 7 + y * 13) & 0xff);
            p[3] = 255;
        }
    return ci::CIImage::imageWithData(bytes, width * 4, width, height, ci::CIFormat::RGBA8, true,
                                      cg::ColorSpace::sRGB());
}
