// Whole-layer edits of a 4000 × 3000 8-bit bitmap layer in a headless document: scaling to 50 % with
// Lanczos, bicubic and nearest neighbour, a quarter turn with the canvas, a free rotation by 10°, a
// horizontal flip, and deleting a feathered selection. Each run starts from a freshly painted layer
// (not timed) and includes the commit with its undo snapshot.
#include "BenchLayerDocument.h"
#include "BenchMain.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

constexpr double Width = 4000, Height = 3000;

class BenchDocument final : public BenchLayerDocument {
public:
    BenchDocument() : BenchLayerDocument(QSizeF(Width, Height)) {}
    QVariantMap contextOptions() const override {
        return {{ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}};
    }
    // Null until a benchmark sets the field, just as the bounds start empty; of the edits here
    // only the feathered delete fills them in.
    ci::CIImagePtr canvasSelectionMaskImage() const override { return selection; }
    QRectF canvasSelectionBounds() const override { return selectionBounds; }

    ci::CIImagePtr selection;
    QRectF selectionBounds;
};

// A document with one canvas-sized layer painted with a smooth two-colour pattern.
struct Scene {
    // The order matters: the group must be in the document before the layer is added to it, and
    // the pattern is committed before the undo history is cleared, so that the edit starts with no
    // undo actions left from the painting.
    Scene() {
        document = std::make_shared<BenchDocument>();
        document->base = GVGroupLayer::layerWithSize(QSizeF(), document);
        document->base->setIsBaseGroup(true);
        layer = GVBitmapLayer::layerWithSize(QSizeF(Width, Height), document);
        document->base->addLayer(layer);
        // The checkerboard generator has no edges of its own, so its output is cropped to the
        // layer.
        ci::CIImagePtr pattern = ci::CIFilter::filterWithName(QStringLiteral("CICheckerboardGenerator"),
                                                              {{QStringLiteral("inputWidth"), 37.0}})
                                     ->outputImage()
                                     ->imageByCroppingToRect(layer->bounds());
        layer->drawableAccumulator()->setImage(pattern);
        layer->commitFrameOfDrawableAccumulator(layer->bounds());
        // Handles events the commit may have posted, so they do not run during the timed edit.
        QCoreApplication::processEvents();
        document->undoManager()->removeAllActions();
    }
    ~Scene() { document->close(); }
    std::shared_ptr<BenchDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
};

// Only the edit is timed. The scene is held by pointer so that it can be destroyed while the clock
// is stopped; as a plain local it would be torn down after timing resumed. A new scene for each
// iteration keeps one edit from working on the result of the last.
void run(benchmark::State &state, const std::function<void(Scene &)> &edit) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        edit(*scene);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

// The three scaling benchmarks differ only in the last argument, which selects the resampling. A
// factor of 0.5 on both axes takes 4000 × 3000 to 2000 × 1500.
void BM_ScaleHalfLanczos(benchmark::State &state) {
    run(state, [](Scene &s) { s.layer->scaleXBy(0.5, 0.5, QSizeF(), 2); });
}
void BM_ScaleHalfBicubic(benchmark::State &state) {
    run(state, [](Scene &s) { s.layer->scaleXBy(0.5, 0.5, QSizeF(), 4); });
}
void BM_ScaleHalfNearest(benchmark::State &state) {
    run(state, [](Scene &s) { s.layer->scaleXBy(0.5, 0.5, QSizeF(), 3); });
}
// Only the layer is asked to turn: the document's canvas bounds stay 4000 × 3000.
void BM_QuarterTurn(benchmark::State &state) {
    run(state, [](Scene &s) { s.layer->canvasRotate(1); });
}
// Turns about the centre of the canvas, (2000, 1500).
void BM_Rotate10Degrees(benchmark::State &state) {
    run(state, [](Scene &s) { s.layer->rotate(10, QPointF(Width / 2, Height / 2), {}); });
}
void BM_FlipHorizontal(benchmark::State &state) {
    run(state, [](Scene &s) { s.layer->flipHorizontal(); });
}
void BM_FeatheredSelectionDelete(benchmark::State &state) {
    run(state, [](Scene &s) {
        const QRectF selected(500, 500, 3000, 2000);
        // The rectangle is cropped before the blur, since cropping afterwards would cut off the
        // soft edge. Setting up this mask is part of the timed edit.
        s.document->selection = ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))
                                    ->imageByCroppingToRect(selected)
                                    ->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"),
                                                            {{QStringLiteral("inputRadius"), 20.0}});
        // Widens the bounds by three times the blur radius of 20 to take in the feather, giving a
        // 3120 × 2120 rectangle at (440, 440).
        s.document->selectionBounds = selected.adjusted(-60, -60, 60, 60);
        s.layer->deleteAction();
    });
}

// The count is fixed because the library would otherwise choose it from the timed part alone,
// ignoring how long each untimed scene takes to build.
BENCHMARK(BM_ScaleHalfLanczos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScaleHalfBicubic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScaleHalfNearest)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Rotate10Degrees)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FlipHorizontal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FeatheredSelectionDelete)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The application has to exist before any scene is made, because building one processes its
// events.
int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
