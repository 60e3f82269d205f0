// The image engine on a 4000 × 3000 RGBA image: the operations the editor leans on most.
// bench/README.md tells how to run the same work with libvips for comparison.

#include "BenchMain.h"
#include "ci/CIBuffer.h"
#include "ci/CIContext.h"
#include "ci/CIConvolution.h"
#include "ci/CIFilter.h"
#include "ci/CIRect.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace ci;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Deterministic noise with smooth structure, so that the work is not trivially compressible.
std::shared_ptr<std::vector<uint8_t>> pixels8(uint32_t seed) {
    auto px = std::make_shared<std::vector<uint8_t>>(size_t(kWidth) * kHeight * 4);
    // Unsigned arithmetic wraps around, so a given seed yields the same pixels in every run and on
    // every platform.
    uint32_t s = seed * 2654435761u + 1;
    for (size_t i = 0; i < px->size(); i += 4) {
        // The channels are taken from the upper bits, since the low bits of such a generator
        // repeat after short periods. Blue is the smooth part: it is column / 16, climbing from 0
        // to 249 along each row. Alpha lies between 128 and 255, so no pixel is less than about
        // half opaque.
        s = s * 1664525u + 1013904223u;
        (*px)[i] = uint8_t(s >> 24);
        (*px)[i + 1] = uint8_t(s >> 16);
        (*px)[i + 2] = uint8_t((i / 4) % kWidth / 16);
        (*px)[i + 3] = uint8_t(128 + (s >> 25));
        // The images are declared premultiplied, so no colour may exceed its alpha. Integer
        // division rounds down: 200 at alpha 128 becomes 25600 / 255 = 100.
        for (int c = 0; c < 3; ++c)
            (*px)[i + size_t(c)] = uint8_t((*px)[i + size_t(c)] * (*px)[i + 3] / 255);
    }
    return px;
}

CIImagePtr image8(uint32_t seed) {
    auto px = pixels8(seed);
    // This pointer shares ownership of the vector while pointing at its bytes, so the pixels live
    // as long as anyone holds a copy of it.
    std::shared_ptr<const void> memory(px, px->data());
    return CIImage::imageWithBitmapData(memory, size_t(kWidth) * 4, kWidth, kHeight, CIFormat::RGBA8, true,
                                        cg::ColorSpace::sRGB());
}

// The 8-bit values are only divided by 255 and labelled with the given space, not converted to it.
// Alpha is scaled alike, so the pixels stay premultiplied.
CIImagePtr imageFloat(uint32_t seed, const cg::ColorSpaceRef &space) {
    auto px8 = pixels8(seed);
    auto px = std::make_shared<std::vector<float>>(px8->size());
    for (size_t i = 0; i < px->size(); ++i)
        (*px)[i] = (*px8)[i] / 255.0f;
    std::shared_ptr<const void> memory(px, px->data());
    return CIImage::imageWithBitmapData(memory, size_t(kWidth) * 16, kWidth, kHeight, CIFormat::RGBAf, true,
                                        space);
}

// T has to be the component type of the format: uint8_t for RGBA8, float for RGBAf. A full-size
// float render needs 4000 × 3000 × 16 / 4 = 48 million elements. Callers set up the image
// beforehand, so the loop times ctx->render alone.
template <typename T>
void render(benchmark::State &state, const CIContextPtr &ctx, const CIImagePtr &image, const QRectF &rect,
            CIFormat format, const cg::ColorSpaceRef &space) {
    const size_t bpp = CIFormatBytesPerPixel(format);
    std::vector<T> out(size_t(rect.width() * rect.height()) * bpp / sizeof(T));
    for (auto _ : state) {
        ctx->render(image, out.data(), ptrdiff_t(rect.width() * bpp), rect, format, space);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts the pixels of a full-size image, not those of rect. For BM_LanczosHalf that is 12
    // million source pixels, although 3 million are written.
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// The source is static because the library may call this function several times while it looks for
// an iteration count. The crop brings the blurred image, which spreads past its edges, back to the
// source's extent.
void BM_GaussianBlurFloat(benchmark::State &state) {
    static const CIImagePtr source = imageFloat(1, cg::ColorSpace::extendedLinearSRGB());
    auto ctx = CIContext::context();
    auto blurred =
        source->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{kCIInputRadiusKey, 10.0}})
            ->imageByCroppingToRect(source->extent());
    render<float>(state, ctx, blurred, source->extent(), CIFormat::RGBAf,
                  cg::ColorSpace::extendedLinearSRGB());
}

// layers[0] lies at the bottom and nine compositing steps are stacked on it. As the pixels are
// translucent, lower layers still contribute to the result.
void BM_SourceOver10Layers(benchmark::State &state) {
    static const std::vector<CIImagePtr> layers = [] {
        std::vector<CIImagePtr> v;
        for (uint32_t i = 0; i < 10; ++i)
            v.push_back(image8(i + 10));
        return v;
    }();
    auto ctx = CIContext::context();
    CIImagePtr result = layers[0];
    for (size_t i = 1; i < layers.size(); ++i)
        result = layers[i]->imageByCompositingOverImage(result);
    render<uint8_t>(state, ctx, result, result->extent(), CIFormat::RGBA8, cg::ColorSpace::sRGB());
}

void BM_LanczosHalf(benchmark::State &state) {
    static const CIImagePtr source = image8(2);
    auto ctx = CIContext::context();
    // Clamping repeats the edge pixels outwards, so the resampler does not mix transparency into
    // the border. It also makes the extent unbounded, so the crop to 2000 × 1500 must come before
    // extent() is used to size the output.
    auto scaled =
        source->imageByClampingToExtent()
            ->imageByApplyingFilter(QStringLiteral("CILanczosScaleTransform"), {{kCIInputScaleKey, 0.5}})
            ->imageByCroppingToRect(QRectF(0, 0, kWidth / 2, kHeight / 2));
    render<uint8_t>(state, ctx, scaled, scaled->extent(), CIFormat::RGBA8, cg::ColorSpace::sRGB());
}

void BM_ColorMatchLinearFloatToSRGB8(benchmark::State &state) {
    static const CIImagePtr source = imageFloat(3, cg::ColorSpace::extendedLinearSRGB());
    render<uint8_t>(state, CIContext::context(), source, source->extent(), CIFormat::RGBA8,
                    cg::ColorSpace::sRGB());
}

void BM_ColorMatchDisplayP3ToSRGB8(benchmark::State &state) {
    static const CIImagePtr source = imageFloat(4, cg::ColorSpace::displayP3());
    render<uint8_t>(state, CIContext::context(), source, source->extent(), CIFormat::RGBA8,
                    cg::ColorSpace::sRGB());
}

// One tile of the separable blur on one thread, as a render pass runs it: 512 × 288 output pixels
// from their source widened by k on every side (k = 24 for radius 8, 8 for the unsharp mask's 2.5),
// of opaque or translucent noise. Items are output pixels.
void BM_BlurTile(benchmark::State &state) {
    const int k = int(state.range(0));
    const bool opaque = state.range(1) != 0;
    const QRect out(0, 0, 512, 288);
    // The margin of k gives the kernel its neighbours at the tile's edges. For k = 24 the source
    // is 560 × 336 pixels and starts at (-24, -24), which is why the loop below runs from
    // source.y() and not from 0.
    CIBuffer source(out.adjusted(-k, -k, k, k), false);
    uint32_t s = 1;
    for (int y = source.y(); y < source.y() + source.height(); ++y) {
        float *p = source.row(y);
        for (int i = 0; i < source.width(); ++i, p += 4) {
            s = s * 1664525u + 1013904223u;
            // The generator advances in the same way in both cases, so opaque and translucent runs
            // start from the same colours. Multiplying by alpha keeps the pixels premultiplied.
            const float a = opaque ? 1.0f : float(s >> 24) / 255.0f;
            p[0] = float((s >> 16) & 255) / 255.0f * a;
            p[1] = float((s >> 8) & 255) / 255.0f * a;
            p[2] = float(s & 255) / 255.0f * a;
            p[3] = a;
        }
    }
    // Holds half of a symmetric kernel, the centre weight first. Sigma is a third of k, so the
    // kernel is cut off at three sigma: 8 for k = 24 and about 2.67 for k = 8.
    std::vector<float> w(size_t(k) + 1);
    const double sigma = k / 3.0;
    double sum = 0;
    // Every weight but the centre one acts on both sides and so counts twice. After the division
    // w[0] plus twice the others is 1, up to rounding, and the blur keeps the overall brightness.
    for (int i = 0; i <= k; ++i)
        sum += (i ? 2 : 1) * std::exp(-double(i) * i / (2 * sigma * sigma));
    for (int i = 0; i <= k; ++i)
        w[size_t(i)] = float(std::exp(-double(i) * i / (2 * sigma * sigma)) / sum);
    CIBuffer result(out, false);
    for (auto _ : state) {
        CIBlurSeparable(source, result, w.data(), k);
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * out.width() * out.height());
}

} // namespace

BENCHMARK(BM_GaussianBlurFloat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SourceOver10Layers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanczosHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorMatchLinearFloatToSRGB8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorMatchDisplayP3ToSRGB8)->Unit(benchmark::kMillisecond)->UseRealTime();
// Makes four runs: k = 24 and k = 8, each with opaque and with translucent noise.
BENCHMARK(BM_BlurTile)->ArgsProduct({{24, 8}, {1, 0}})->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    return benchRun(argc, argv);
}
