// The layers list with documents of 200 and 1000 layers (groups of ten, every group open): the full
// reload of the list, and the insertion of one layer at the top (which must not grow with the layer
// count: one row is inserted, the list is not rebuilt).
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerListCellInterface.h"
#include "ns/UndoManager.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVLayersListController.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

struct ListDocument {
    std::shared_ptr<GVDocument> document;
    GVLayersListOutlineView outline;
    GVLayersListController *list = nullptr;

    explicit ListDocument(int layers) {
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(64, 64));
        std::shared_ptr<GVGroupLayer> group;
        for (int i = 0; i < layers; ++i) {
            if (i % 10 == 0) {
                group = GVGroupLayer::layerWithSize(QSizeF(), document);
                group->setIsExpanded(true);
                document->baseGroup()->addLayer(group);
                continue;
            }
            auto layer = GVBitmapLayer::layerWithSize(document->canvasSize(), document);
            layer->setLayerName(QStringLiteral("Layer %1").arg(i));
            group->addLayer(layer);
        }
        std::weak_ptr<GVDocument> weak = document;
        list =
            GVLayersListController::layersListControllerWithOutline(&outline, [weak] { return weak.lock(); });
        outline.resize(240, 600);
    }
    ~ListDocument() { document->close(); }

    // Takes the inserted layer out again, outside the timing, and forgets what the removal left
    // behind (the removed layer's identifier for the next save, the undo steps), so that later
    // iterations do not pay for earlier ones.
    void takeOut(const std::shared_ptr<GVLayer> &layer) {
        if (auto group = document->baseGroup()->groupForLayer(layer.get())) group->removeLayer(layer);
        document->layersToDeleteOnDatabaseSave().clear();
        if (document->undoManager()) document->undoManager()->removeAllActions();
    }
};

void BM_LayersListReload(benchmark::State &state) {
    ListDocument d(int(state.range(0)));
    for (auto _ : state) {
        d.list->reloadEverything();
        benchmark::DoNotOptimize(d.outline.model()->rowCount());
    }
}
BENCHMARK(BM_LayersListReload)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// An insertion at the top of the list: the layer model's work and the list's (one row into the model,
// one into the outline's table of rows).
void BM_LayersListInsertOneLayer(benchmark::State &state) {
    ListDocument d(int(state.range(0)));
    for (auto _ : state) {
        auto layer = GVBitmapLayer::layerWithSize(d.document->canvasSize(), d.document);
        d.document->baseGroup()->addLayer(layer);
        state.PauseTiming();
        d.takeOut(layer);
        benchmark::DoNotOptimize(d.outline.indexBelow(d.outline.model()->index(0, 0)));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayersListInsertOneLayer)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// An insertion followed by what the next drawing asks of the outline (its rows' places).
void BM_LayersListInsertOneLayerAndLayOut(benchmark::State &state) {
    ListDocument d(int(state.range(0)));
    for (auto _ : state) {
        auto layer = GVBitmapLayer::layerWithSize(d.document->canvasSize(), d.document);
        d.document->baseGroup()->addLayer(layer);
        benchmark::DoNotOptimize(d.outline.indexBelow(d.outline.model()->index(0, 0)));
        state.PauseTiming();
        d.takeOut(layer);
        benchmark::DoNotOptimize(d.outline.indexBelow(d.outline.model()->index(0, 0)));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayersListInsertOneLayerAndLayOut)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// An insertion into the group listed last (the new layer's row is the last but ten): the outline
// looks for the group's row and the child's place below it.
void BM_LayersListInsertOneLayerIntoTheLastGroup(benchmark::State &state) {
    ListDocument d(int(state.range(0)));
    auto group = d.document->baseGroup()->layers().front()->asGroup();
    for (auto _ : state) {
        auto layer = GVBitmapLayer::layerWithSize(d.document->canvasSize(), d.document);
        group->addLayer(layer);
        benchmark::DoNotOptimize(d.outline.indexBelow(d.outline.model()->index(0, 0)));
        state.PauseTiming();
        d.takeOut(layer);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayersListInsertOneLayerIntoTheLastGroup)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same insertion with no list listening: what the layer model costs by itself.
void BM_InsertOneLayerWithoutList(benchmark::State &state) {
    ListDocument d(int(state.range(0)));
    delete d.list;
    d.list = nullptr;
    for (auto _ : state) {
        auto layer = GVBitmapLayer::layerWithSize(d.document->canvasSize(), d.document);
        d.document->baseGroup()->addLayer(layer);
        state.PauseTiming();
        d.takeOut(layer);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertOneLayerWithoutList)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GVLayersListCellViewController::registerWithLayers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
