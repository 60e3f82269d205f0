// The canvas selection of a 4000 × 3000 canvas: the overlay of an elliptical selection over half of it
// shown at 1920 × 1080 (marching ants, and the dimming checkerboard), to be read against the 16 ms of a
// frame; and merging a 2000 × 2000 lasso into the selection (one undo step).
#include "BenchLayerDocument.h"
#include "BenchMain.h"
#include "ci/CIContext.h"
#include "foundation/GVCoreImageHelpers.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr double Width = 4000, Height = 3000;

// A canvas without a view: redraw requests and notifications are dropped, so the timings hold the
// mask's own work and no repainting. Its scale is 1920 / 4000 = 0.48, the zoom at which the canvas
// width fills the frame.
class BenchCanvas : public GVCanvasInterface, public GVLayerCanvasServices {
public:
    void setCanvasNeedsDisplayInRect(const QRectF &) override {}
    void setNeedsDisplay() override {}
    void rebuildRF() override {}
    void setSurfaceNeedsDisplay() override {}
    void appendSurfaceNeedsDisplayInCanvasRect(const QRectF &) override {}
    void commitSurfaceNeedsDisplayInCanvasWithRect(const QRectF &) override {}
    double scale() const override { return zoom; }
    void showNotificationWithString(const QString &, int) override {}
    double zoom = 1920.0 / Width;
};

class BenchDocument final : public BenchLayerDocument {
public:
    BenchDocument() : BenchLayerDocument(QSizeF(Width, Height)) {}
    // Hands out the same canvas on each call, so the zoom that overlay reads from canvasView is
    // also the one seen through this interface.
    std::shared_ptr<GVCanvasInterface> canvas() const override { return canvasView; }

    std::shared_ptr<BenchCanvas> canvasView = std::make_shared<BenchCanvas>();
};

// Builds the least a selection mask is given here: a document with a base group, then a mask of
// the canvas size made for that document.
struct Scene {
    Scene() {
        document = std::make_shared<BenchDocument>();
        document->base = GVGroupLayer::layerWithSize(QSizeF(), document);
        document->base->setIsBaseGroup(true);
        mask = GVSelectionMask::selectionMaskWithSize(QSizeF(Width, Height), document);
    }
    ~Scene() {
        // The scene lets go of its mask before closing the document the mask was made with.
        mask.reset();
        document->close();
    }
    std::shared_ptr<BenchDocument> document;
    std::shared_ptr<GVSelectionMask> mask;
};

// A 64-point star-like lasso inside a 2000 × 2000 square.
cg::Path lasso() {
    cg::Path path;
    for (int i = 0; i < 64; ++i) {
        const double angle = i * M_PI / 32;
        // Even points lie at radius 700 and odd ones at 1000, around (1500, 1500). Steps of pi /
        // 32 make one full turn in 64 points: point 0 is (2200, 1500), point 1 about (2495, 1598).
        // Coordinates stay between 500 and 2500, inside the canvas.
        const double radius = i % 2 ? 1000 : 700;
        const QPointF p(1500 + radius * std::cos(angle), 1500 + radius * std::sin(angle));
        i == 0 ? path.moveTo(p) : path.lineTo(p);
    }
    path.closePath();
    return path;
}

// The preference selects the overlay style and lives in the shared defaults, so it is set before
// the scene is built and removed at the end to keep it from reaching the next benchmark.
void overlay(benchmark::State &state, bool ants) {
    ns::UserDefaults::standardUserDefaults().setBool(ants, GVDrawMarchingAntsSelectionPreference);
    // The ellipse placed in this scene measures about 3196 × 2397, and pi / 4 of that product is
    // some 6.02 million of the canvas's 12 million square units, hence the factor 1.13.
    Scene scene;
    // An ellipse over half of the canvas.
    scene.mask->placeBezierPath(cg::Path::bezierPathWithOvalInRect(QRectF(0, 0, Width / std::sqrt(2.0) * 1.13,
                                                                          Height / std::sqrt(2.0) * 1.13)),
                                0);
    const double zoom = scene.document->canvasView->zoom;
    const ci::CIImagePtr base = ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1));
    const ci::CIContextPtr context = GVSharedCIContext();
    for (auto _ : state) {
        const ci::CIImagePtr shown = scene.mask->CIImageForScreenByBlendingOntoImage(base, zoom);
        // Rendering to a bitmap belongs to the measured frame along with building the blended
        // image. At zoom 0.48 the canvas is 1920 × 1440, so the frame takes in 1080 of its 1440
        // rows.
        cg::ImageRef frame = context->createCGImage(shown, QRectF(0, 0, 1920, 1080));
        benchmark::DoNotOptimize(frame);
    }
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(GVDrawMarchingAntsSelectionPreference);
}

void BM_OverlayAnts(benchmark::State &state) {
    overlay(state, true);
}
void BM_OverlayCheckerboard(benchmark::State &state) {
    overlay(state, false);
}

void BM_MergeLasso2000(benchmark::State &state) {
    const cg::Path shape = lasso();
    for (auto _ : state) {
        state.PauseTiming();
        // A new scene for each pass means the lasso is merged into a fresh mask, not into the
        // result of the previous pass. Building it is kept off the clock.
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        scene->mask->placeBezierPath(shape, 1);
        state.PauseTiming();
        scene.reset();
        // The timer is paused for the teardown and has to be running again when the loop takes its
        // next step.
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OverlayAnts)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OverlayCheckerboard)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MergeLasso2000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
