// Compositing a document of the size of a photograph: 4000 × 3000 pixels, ten bitmap layers in mixed
// blend modes, three of them inside a half-transparent group that composites on its own. The whole
// composite is rendered into a canvas-sized accumulator, as a flattened export does; and the render
// farm's screen image is made again after a 256 × 256 change of the active layer, as while painting.

#include "BenchMain.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVRenderFarm.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

struct Document {
    Document() {
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(kWidth, kHeight));
        const int modes[10] = {0, 1, 2, 0, 3, 10, 0, 4, 5, 0};
        auto base = document->baseGroup();
        auto group = GVGroupLayer::layerWithSize(QSizeF(), document);
        group->setOpacity(0.8f);
        for (int i = 0; i < 10; ++i) {
            // Each layer covers a different part of the canvas, partly transparent.
            const QRectF area(i * 250, i * 150, kWidth - i * 300, kHeight - i * 200);
            auto layer = GVBitmapLayer::layerWithSize(QSizeF(kWidth, kHeight), document);
            layer->drawableAccumulator()->setImage(
                ci::CIImage::imageWithColor(ci::CIColor(0.1 * i, 1 - 0.08 * i, 0.5, 0.6 + 0.04 * i)), area);
            layer->commitFrameOfDrawableAccumulator(area);
            layer->setCompositingMode(modes[i]);
            if (i == 7) active = layer;
            if (i >= 4 && i <= 6)
                group->addLayer(layer);
            else
                base->addLayer(layer);
            if (i == 6) base->addLayer(group);
        }
        active->setActive(true);
    }
    ~Document() { document->close(); }

    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> active;
};

void BM_FlattenedComposite(benchmark::State &state) {
    Document d;
    auto accumulator = GVImageAccumulator::initWithExtent(QRectF(0, 0, kWidth, kHeight), ci::CIFormat::RGBA8,
                                                          cg::ColorSpace::sRGB());
    for (auto _ : state) {
        accumulator->fastCopyImage(d.document->baseGroup()->CIImageByBlendingOntoImage(nullptr, 1.0),
                                   accumulator->extent());
        benchmark::DoNotOptimize(accumulator->image());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FlattenedComposite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderFarmAfterAStroke(benchmark::State &state) {
    Document d;
    auto farm = GVRenderFarm::renderFarmForDocument(d.document);
    auto screen = GVImageAccumulator::initWithExtent(QRectF(0, 0, kWidth, kHeight), ci::CIFormat::RGBA8,
                                                     cg::ColorSpace::sRGB());
    screen->fastCopyImage(farm->compositeImage(), screen->extent());
    int step = 0;
    for (auto _ : state) {
        const QRectF dab((step * 97) % (kWidth - 256), (step * 61) % (kHeight - 256), 256, 256);
        ++step;
        d.active->drawableAccumulator()->setImage(ci::CIImage::imageWithColor(ci::CIColor(0.9, 0.2, 0.1, 1)),
                                                  dab);
        d.active->commitFrameOfDrawableAccumulator(dab);
        // The canvas redraws the changed rectangle of the farm's screen image.
        screen->fastCopyImage(farm->compositeImage(), dab);
        benchmark::DoNotOptimize(screen->image());
    }
}
BENCHMARK(BM_RenderFarmAfterAStroke)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return benchRun(argc, argv);
}
