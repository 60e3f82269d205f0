// The filter palette's own work over a 1000 × 600 document with a bitmap layer whose chain holds ten
// filters (blurs, colour controls, unsharp mask, tilt-shift, levels, high pass, exposure, film grain
// and a shadow):
//   BM_ReloadStyleChain — rebuilds every row of the palette (reloadStyleChain: the editors, their
//                         input rows, value observers and the blend rows);
//   BM_ScalarSliderStep — one slider step of the first row's radius: the write through the layer's
//                         undoable setter, its notification and the rows' refresh through the value
//                         observation (the canvas frame is measured by FilterStackBench).
// Read against 16 ms and 2 ms on the offscreen platform (bench/README.md).
#include "BenchMain.h"
#include "BenchStartup.h"
#include "filterstack/GVZaredaAttributeViewController.h"
#include "filterstack/GVZaredaFilter.h"
#include "filterstack/GVZaredaViewController.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Palette {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    std::unique_ptr<GVZaredaViewController> palette;

    Palette() {
        document = benchStartupDocument(QSizeF(1000, 600));
        GVRegisterFilterPaletteClasses();
        layer = GVBitmapLayer::layerWithSize(QSizeF(1000, 600), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        for (const char *name : {"GVShadowFilter", "CIGaussianBlur", "CIColorControls", "CIUnsharpMask",
                                 "GVTiltShiftFilter", "GVLevelsZaredaFilter", "GVHighPassFilter",
                                 "CIExposureAdjust", "GVSimpleFilmGrainFilter", "CIGaussianBlur"})
            if (auto filter = GVZaredaFilter::imageFilterWithName(QString::fromLatin1(name)))
                layer->insertStyleChainFilter(filter, 0);
        layer->setShowStyleChain(true);
        palette = std::make_unique<GVZaredaViewController>();
        palette->setDocument(document);
        palette->view()->resize(260, 900);
        palette->reloadStyleChain();
        QCoreApplication::processEvents();
    }
};

// Made on first use and released before the application ends (its widgets need the application).
std::unique_ptr<Palette> &sharedSlot() {
    static std::unique_ptr<Palette> palette;
    return palette;
}

Palette &shared() {
    if (!sharedSlot()) sharedSlot() = std::make_unique<Palette>();
    return *sharedSlot();
}

void BM_ReloadStyleChain(benchmark::State &state) {
    Palette &p = shared();
    for (auto _ : state) {
        p.palette->reloadStyleChain();
        // The retired rows go on the next turn of the event loop, as in the program.
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(p.palette->filterControllers().size());
}

void BM_ScalarSliderStep(benchmark::State &state) {
    Palette &p = shared();
    p.palette->reloadStyleChain();
    QCoreApplication::processEvents();
    auto *radius = dynamic_cast<GVZaredaAttributeScalarViewController *>(
        p.palette->filterControllers().front()->controllerForKey(QStringLiteral("inputRadius")));
    if (!radius) {
        state.SkipWithError("the first row has no radius row");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        radius->sliderDidChange(1 + (step++ % 50));
        // The undo group of the event closes as the event loop turns.
        QCoreApplication::processEvents();
    }
    p.document->undoManager()->removeAllActions();
}

BENCHMARK(BM_ReloadStyleChain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(1);
BENCHMARK(BM_ScalarSliderStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(1);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv, {}, [] {
        if (auto &palette = sharedSlot()) {
            palette->palette.reset();
            QCoreApplication::processEvents();
            palette->document->close();
            palette.reset();
        }
    });
}
