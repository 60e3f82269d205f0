// Exports of a large document: 10 bitmap layers of 4000 × 3000 pixels as an animated GIF, an
// animated PNG, a multi-page TIFF (one frame per layer each) and the mixed PDF of the base group (one
// page, the bitmap layers as images). Each run builds the data in memory; the size is reported.
#include "BenchMain.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"

#include "BenchImages.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr size_t Width = 4000, Height = 3000, Layers = 10;

cg::ImageRef layerImage(unsigned seed) {
    return benchPhotoLikeImage(Width, Height, seed);
}

std::shared_ptr<GVDocument> &document() {
    static std::shared_ptr<GVDocument> shared;
    if (!shared) {
        shared = GVDocument::create();
        shared->setColorSpace(cg::ColorSpace::sRGB());
        shared->setCanvasSize(QSizeF(Width, Height));
        shared->makeWindowControllers();
        for (size_t i = 0; i < Layers; ++i) {
            auto layer = GVBitmapLayer::layerWithImage(layerImage(unsigned(i)), QPointF(0, 0), shared);
            layer->setLayerName(QStringLiteral("Layer %1").arg(i + 1));
            shared->baseGroup()->addLayer(layer);
        }
        shared->removeAllUndoActions();
    }
    return shared;
}

template <class Make> void run(benchmark::State &state, Make make) {
    auto doc = document();
    double megabytes = 0;
    for (auto _ : state) {
        const QByteArray data = make(*doc);
        if (data.isEmpty()) state.SkipWithError("the export made no data");
        megabytes = double(data.size()) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(data.constData());
    }
    state.counters["file_MB"] = megabytes;
}

void BM_AnimatedGIF(benchmark::State &state) {
    run(state, [](GVDocument &d) { return d.animatedGifRepresentationWithOptions({}); });
}
void BM_AnimatedPNG(benchmark::State &state) {
    run(state, [](GVDocument &d) { return d.animatedPNGRepresentationWithOptions({}); });
}
void BM_MultipageTIFF(benchmark::State &state) {
    run(state, [](GVDocument &d) { return d.multipageTIFFRepresentationWithOptions({}); });
}
void BM_MixedPDF(benchmark::State &state) {
    run(state, [](GVDocument &d) { return d.PDFRepresentationWithOptions({}); });
}

BENCHMARK(BM_AnimatedGIF)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnimatedPNG)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MultipageTIFF)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MixedPDF)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv, {}, [] {
        document()->close();
        document().reset();
    });
}
