// Colour-profile changes of a large document: assigning and matching Display P3 on a 4000 × 3000
// document of 3 bitmap layers at 8 and 16 bits, and the depth change from 8 to 32 bits. Each run
// starts from a fresh sRGB document (not timed); the timed part includes every layer's commit with
// its undo snapshot.
#include "BenchImages.h"
#include "BenchMain.h"
#include "cg/ColorSpace.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr size_t Width = 4000, Height = 3000, Layers = 3;

std::shared_ptr<GVDocument> makeDocument(int mode) {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(Width, Height));
    document->setColorSpace(cg::ColorSpace::sRGB());
    document->makeWindowControllers();
    for (size_t i = 0; i < Layers; ++i)
        document->baseGroup()->addLayer(GVBitmapLayer::layerWithImage(
            benchPhotoLikeImage(Width, Height, unsigned(i)), QPointF(0, 0), document));
    document->setBitDepthMode(mode);
    QCoreApplication::processEvents();
    document->removeAllUndoActions();
    return document;
}

void profileChange(benchmark::State &state, bool match) {
    const int mode = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto document = makeDocument(mode);
        state.ResumeTiming();
        if (match)
            document->matchToColorSpace(cg::ColorSpace::displayP3());
        else
            document->assignToColorSpace(cg::ColorSpace::displayP3());
        state.PauseTiming();
        document->close();
        document.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_AssignDisplayP3(benchmark::State &state) {
    profileChange(state, false);
}

void BM_MatchDisplayP3(benchmark::State &state) {
    profileChange(state, true);
}

void BM_DepthChange8To32(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto document = makeDocument(0);
        state.ResumeTiming();
        document->setBitDepthMode(2);
        state.PauseTiming();
        document->close();
        document.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

// The argument is the depth mode: 0 for 8 bits, 1 for 16-bit half float.
BENCHMARK(BM_AssignDisplayP3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MatchDisplayP3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DepthChange8To32)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
