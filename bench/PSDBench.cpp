// Layered PSD files of 4000 × 3000 pixels with 10 layers: writing with PackBits-compressed channels
// and reading back. Reports the file size.
#include "BenchImages.h"
#include "BenchMain.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDLayer.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr size_t Width = 4000, Height = 3000, Layers = 10;

std::shared_ptr<KLPSD> makePSD() {
    auto psd = KLPSD::create();
    psd->setWidth(Width);
    psd->setHeight(Height);
    psd->setColorSpace(cg::ColorSpace::sRGB());
    for (size_t i = 0; i < Layers; ++i) {
        auto layer = KLPSDLayer::layerWithSize(QSizeF(Width, Height), psd);
        layer->setImage(benchPhotoLikeImage(Width, Height, unsigned(i)));
        layer->setLayerName(QStringLiteral("Layer %1").arg(i + 1));
        psd->baseLayerGroup()->addLayer(layer);
    }
    psd->setSavingCompositeImageRef(benchPhotoLikeImage(Width, Height, 99));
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
