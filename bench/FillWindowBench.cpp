// The fill window over a 4000 × 3000 photograph-like layer with an elliptical selection, the canvas
// showing it at the fit zoom in a 1920 × 1080 view, to be read against the 16 ms of a frame:
//   BM_OpacityChangeToFrame — an opacity-slider change: the preview is rebuilt (fill, blend, selection
//                             mask) and the whole frame repainted with it;
//   BM_OpacityChangePreviewOnly — the preview rebuild alone.
#include "BenchCanvasView.h"
#include "BenchImages.h"
#include "BenchMain.h"
#include "BenchStartup.h"
#include "GVStartup.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasScrollView.h"
#include "cg/Path.h"
#include "dialogs/GVFillController.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Width = 4000, Height = 3000;

struct Scene {
    std::shared_ptr<GVDocument> document;
    std::unique_ptr<BenchCanvasView> screen;
    GVCanvas *canvas = nullptr;
    GVFillController *fill = nullptr;

    Scene() {
        document = benchStartupDocument(QSizeF(Width, Height));
        auto layer = GVBitmapLayer::layerWithSize(QSizeF(Width, Height), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        layer->setCGImage(benchPhotoLikeImage(Width, Height, 1));
        screen = std::make_unique<BenchCanvasView>(document, QSize(1920, 1080), true);
        canvas = screen->canvas;
        canvas->setScale(canvas->scaleToFitSize(), true);
        canvas->centerImageInScrollView();
        canvas->placeBezierPathOnMask(cg::Path::bezierPathWithOvalInRect(QRectF(500, 400, 3000, 2200)), 0,
                                      false);
        fill = GVFillController::beginFillControllerForDocument(*document);
        canvas->setCanvasNeedsDisplay();
        canvas->drawFrame(view(), target());
    }
    ~Scene() {
        if (fill) fill->cancelAction();
        screen.reset();
        document->close();
    }
    QRectF view() const { return screen->view(); }
    QImage &target() { return screen->target(); }
};

// Opacity changes that rebuild the fill's preview, each drawn into a frame when `drawFrame`.
void opacityChanges(benchmark::State &state, bool drawFrame) {
    Scene s;
    if (!s.fill) {
        state.SkipWithError("the fill window did not open");
        return;
    }
    bool low = false;
    for (auto _ : state) {
        low = !low;
        s.fill->opactiySlider()->setDoubleValue(low ? 0.4 : 0.8);
        s.fill->opacityChangeAction(s.fill->opactiySlider());
        if (drawFrame) s.canvas->drawFrame(s.view(), s.target());
    }
}

void BM_OpacityChangeToFrame(benchmark::State &state) {
    opacityChanges(state, true);
}

// The preview rebuild alone (no frame).
void BM_OpacityChangePreviewOnly(benchmark::State &state) {
    opacityChanges(state, false);
}

BENCHMARK(BM_OpacityChangeToFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_OpacityChangePreviewOnly)->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
