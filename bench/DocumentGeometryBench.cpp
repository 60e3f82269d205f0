// The document's whole-image commands on a document of the size of a photograph: 4000 × 3000 pixels
// and ten bitmap layers, each covering a different, partly transparent part of the canvas. Scaling
// to 50 % with Lanczos, a free rotation by 10 degrees that grows the canvas, merging the visible
// layers and flattening. Each iteration works on a fresh document (made outside the timing), and the
// undo steps the command registers are part of the work, as in the program.

#include "BenchMain.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <functional>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

std::shared_ptr<GVDocument> makeDocument() {
    auto document = GVDocument::create();
    document->makeWindowControllers();
    document->setCanvasSize(QSizeF(kWidth, kHeight));
    const int modes[10] = {0, 1, 2, 0, 3, 10, 0, 4, 5, 0};
    for (int i = 0; i < 10; ++i) {
        const QRectF area(i * 250, i * 150, kWidth - i * 300, kHeight - i * 200);
        auto layer = GVBitmapLayer::layerWithSize(QSizeF(kWidth, kHeight), document);
        layer->drawableAccumulator()->setImage(
            ci::CIImage::imageWithColor(ci::CIColor(0.1 * i, 1 - 0.08 * i, 0.5, 0.6 + 0.04 * i)), area);
        layer->commitFrameOfDrawableAccumulator(area);
        layer->setCompositingMode(modes[i]);
        document->baseGroup()->addLayer(layer);
    }
    QCoreApplication::processEvents();
    document->removeAllUndoActions();
    return document;
}

void run(benchmark::State &state, const std::function<void(GVDocument &)> &command) {
    for (auto _ : state) {
        state.PauseTiming();
        auto document = makeDocument();
        state.ResumeTiming();
        command(*document);
        state.PauseTiming();
        QCoreApplication::processEvents();
        document->close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_ScaleToHalfLanczos(benchmark::State &state) {
    run(state, [](GVDocument &document) { document.scaleImageWithPercentage(0.5, 2); });
}
BENCHMARK(BM_ScaleToHalfLanczos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FreeRotate10DegreesWithResize(benchmark::State &state) {
    run(state, [](GVDocument &document) { document.rotateImageWithAngle(10, true); });
}
BENCHMARK(BM_FreeRotate10DegreesWithResize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MergeVisible(benchmark::State &state) {
    run(state, [](GVDocument &document) { document.mergeVisibleLayers(); });
}
BENCHMARK(BM_MergeVisible)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Flatten(benchmark::State &state) {
    run(state, [](GVDocument &document) { document.flattenImage(); });
}
BENCHMARK(BM_Flatten)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    return benchRun(argc, argv);
}
