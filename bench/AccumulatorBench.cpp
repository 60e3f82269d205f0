// The pixel accumulator at the size of a photograph: a 256 × 256 brush-sized image composited into a
// 4000 × 3000 accumulator, then the changed rectangle read back from the accumulator's image, as the
// canvas does after each dab. Per pixel format and storage.

#include "BenchMain.h"
#include "layers/GVImageAccumulator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000, kDab = 256;

// The colour channels are scaled by alpha, so the pixels are premultiplied. Alpha falls with the
// squared distance from the centre: 255 at distance 0, 191 at 64 (4096 / 64 = 64), and 0 at 128,
// where 256 is subtracted and the max stops it going negative, as it does in the corners.
ci::CIImagePtr dabImage() {
    auto px = std::make_shared<std::vector<uint8_t>>(size_t(kDab) * kDab * 4);
    for (int y = 0; y < kDab; ++y)
        for (int x = 0; x < kDab; ++x) {
            uint8_t *p = px->data() + (size_t(y) * kDab + size_t(x)) * 4;
            const int dx = x - kDab / 2, dy = y - kDab / 2;
            const int alpha = std::max(0, 255 - (dx * dx + dy * dy) / 64);
            p[0] = uint8_t(alpha * 200 / 255);
            p[1] = uint8_t(alpha * 80 / 255);
            p[2] = uint8_t(alpha * 30 / 255);
            p[3] = uint8_t(alpha);
        }
    // Shares ownership of the vector while pointing at its bytes, so the pixels live as long as
    // any copy of this pointer.
    std::shared_ptr<const void> memory(px, px->data());
    return ci::CIImage::imageWithBitmapData(memory, size_t(kDab) * 4, kDab, kDab, ci::CIFormat::RGBA8, true,
                                            cg::ColorSpace::sRGB());
}

const ci::CIFormat kFormats[] = {ci::CIFormat::RGBA8, ci::CIFormat::RGBAh, ci::CIFormat::RGBAf};

void BM_CompositeAndReadBack(benchmark::State &state) {
    const ci::CIFormat format = kFormats[state.range(0)];
    const bool surface = state.range(1) != 0;
    auto acc = GVImageAccumulator::initWithExtent(QRectF(0, 0, kWidth, kHeight), format,
                                                  cg::ColorSpace::sRGB(), {}, surface);
    if (!acc) {
        state.SkipWithError("no accumulator");
        return;
    }
    acc->setImage(ci::CIImage::imageWithColor(ci::CIColor(0.9, 0.9, 0.85, 1)));
    const ci::CIImagePtr dab = dabImage();
    int step = 0;
    for (auto _ : state) {
        // The remainders keep the whole dab inside the accumulator and move it at each step: step
        // 39 gives x = 3783 % 3744 = 39 and y = 2379.
        const double x = (step * 97) % (kWidth - kDab), y = (step * 61) % (kHeight - kDab);
        ++step;
        const QRectF dirty(x, y, kDab, kDab);
        acc->compositeOverImage(dab->imageByTranslating(x, y), dirty);
        cg::ImageRef back = acc->CGImageFromRect(dirty);
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations());
    // The label shows the storage the accumulator reports, not the one requested.
    state.SetLabel(std::string(ci::CIFormatName(format)) + (acc->useSurface() ? " surface" : " memory"));
}

// Six runs: the first argument indexes kFormats, the second asks for surface storage when it is 1.
BENCHMARK(BM_CompositeAndReadBack)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"format", "surface"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return benchRun(argc, argv);
}
