// Layered PSD files of 4000 × 3000 pixels with 10 layers: writing with PackBits-compressed channels
// and reading back. Reports the file size.
#include "BenchMain.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDLayer.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr size_t Width = 4000, Height = 3000, Layers = 10;

// Smooth gradients with some noise, which compress as photographs do.
cg::ImageRef layerImage(unsigned seed) {
    const auto format = cg::BitmapFormat::make(Width, Height, 8, cg::AlphaInfo::PremultipliedLast | 0,
                                               cg::ColorSpace::sRGB(), Width * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    std::mt19937 random(seed);
    for (size_t y = 0; y < Height; ++y)
        for (size_t x = 0; x < Width; ++x) {
            uint8_t *p = pixels.data() + y * format.bytesPerRow + x * 4;
            const unsigned noise = random() & 7;
            p[0] = uint8_t((x * 255 / Width + seed * 20 + noise) & 255);
            p[1] = uint8_t((y * 255 / Height + noise) & 255);
            p[2] = uint8_t(((x + y) * 255 / (Width + Height) + seed * 7) & 255);
            p[3] = 255;
        }
    return cg::Image::create(format, pixels.data());
}

std::shared_ptr<KLPSD> makePSD() {
    auto psd = KLPSD::create();
    psd->setWidth(Width);
    psd->setHeight(Height);
    psd->setColorSpace(cg::ColorSpace::sRGB());
    for (size_t i = 0; i < Layers; ++i) {
        auto layer = KLPSDLayer::layerWithSize(QSizeF(Width, Height), psd);
        layer->setImage(layerImage(unsigned(i)));
        layer->setLayerName(QStringLiteral("Layer %1").arg(i + 1));
        psd->baseLayerGroup()->addLayer(layer);
    }
    psd->setSavingCompositeImageRef(layerImage(99));
    return psd;
}

const QByteArray &writtenFile() {
    static const QByteArray data = makePSD()->PSDData();
    return data;
}

void BM_WritePSD10Layers(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto psd = makePSD();
        state.ResumeTiming();
        const QByteArray data = psd->PSDData();
        benchmark::DoNotOptimize(data.constData());
        state.counters["MB"] = double(data.size()) / 1e6;
    }
}
BENCHMARK(BM_WritePSD10Layers)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReadPSD10Layers(benchmark::State &state) {
    const QByteArray &data = writtenFile();
    for (auto _ : state) {
        auto psd = KLPSD::imageWithData(data, nullptr);
        if (!psd || psd->baseLayerGroup()->layers().size() != Layers) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(psd.get());
    }
    state.counters["MB"] = double(data.size()) / 1e6;
}
BENCHMARK(BM_ReadPSD10Layers)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
