// A slider drag over a layer's filter chain: a 4000 × 3000 8-bit sRGB bitmap layer of noise with a
// chain of five filters, applied in this order: CIGaussianBlur radius 8, GVLevelsZaredaFilter (in
// 0.1 … 0.9), CIColorControls saturation 1.3, CIUnsharpMask radius 2.5 intensity 0.5, GVShadowFilter
// radius 5 offset (3, −8) opacity 0.5. Every iteration sets a new blur radius through the layer's
// committing setter (the first filter applied, so all five render again), then:
//   BM_ChainFrame100   — draws the canvas frame of the visible region of a 1920 × 1080 view at 100 %;
//   BM_ChainFrameFit   — the same at the fit zoom (the chain renders a scaled copy of each filter);
//   BM_ChainWholeLayer — renders the whole layer through the chain into 8-bit sRGB memory.
// To be read against the 16 ms of a frame and against bench/peers/gegl_chain.c (bench/README.md).
#include "BenchCanvasView.h"
#include "BenchMain.h"
#include "BenchStartup.h"
#include "canvas/GVCanvas.h"
#include "ci/CIContext.h"
#include "ci/CIVector.h"
#include "document/GVDocument.h"
#include "filterstack/GVZaredaFilter.h"
#include "foundation/GVCoreImageHelpers.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int Width = 4000, Height = 3000;

struct Scene {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    std::shared_ptr<GVZaredaFilter> blur;
    std::unique_ptr<BenchCanvasView> screen;
    GVCanvas *canvas = nullptr;
    int step = 0;

    Scene() {
        document = benchStartupDocument(QSizeF(Width, Height));
        layer = GVBitmapLayer::layerWithSize(QSizeF(Width, Height), document);
        document->baseGroup()->addLayer(layer);
        QByteArray bytes(qsizetype(Width) * Height * 4, 0);
        std::mt19937 random(7);
        auto *data = reinterpret_cast<uint8_t *>(bytes.data());
        for (qsizetype i = 0; i < bytes.size(); i += 4) {
            const uint32_t r = random();
            data[i] = uint8_t(r), data[i + 1] = uint8_t(r >> 8), data[i + 2] = uint8_t(r >> 16),
            data[i + 3] = 255;
        }
        const QRectF all(0, 0, Width, Height);
        layer->drawableAccumulator()->setImage(ci::CIImage::imageWithData(bytes, size_t(Width) * 4, Width,
                                                                          Height, ci::CIFormat::RGBA8, true,
                                                                          cg::ColorSpace::sRGB()),
                                               all);
        layer->commitFrameOfDrawableAccumulator(all);

        auto make = [](const char *name) {
            return GVZaredaFilter::imageFilterWithName(QString::fromLatin1(name));
        };
        blur = make("CIGaussianBlur");
        blur->setValue(8.0, QStringLiteral("inputRadius"));
        auto levels = make("GVLevelsZaredaFilter");
        levels->setValue(0.1, QStringLiteral("inputInBlack"));
        levels->setValue(0.9, QStringLiteral("inputInWhite"));
        auto controls = make("CIColorControls");
        controls->setValue(1.3, QStringLiteral("inputSaturation"));
        auto unsharp = make("CIUnsharpMask");
        unsharp->setValue(2.5, QStringLiteral("inputRadius"));
        unsharp->setValue(0.5, QStringLiteral("inputIntensity"));
        auto shadow = make("GVShadowFilter");
        shadow->setValue(5.0, QStringLiteral("inputShadowRadius"));
        shadow->setValue(3.0, QStringLiteral("inputShadowOffsetX"));
        shadow->setValue(-8.0, QStringLiteral("inputShadowOffsetY"));
        shadow->setValue(0.5, QStringLiteral("inputOpacity"));
        // The chain is applied from its last entry to its first.
        layer->setStyleChain({shadow, unsharp, controls, levels, blur});
        layer->setShowStyleChain(true);

        screen = std::make_unique<BenchCanvasView>(document, QSize(1920, 1080), true);
        canvas = screen->canvas;
    }
    ~Scene() {
        screen.reset();
        document->close();
    }
    // A new blur radius, as a slider drag gives it: 6 … 10.
    void dragBlurRadius() {
        layer->setStyleChainValue(6.0 + (step++ % 40) * 0.1, QStringLiteral("inputRadius"), blur);
    }
};

Scene &scene() {
    return benchSharedFixture<Scene>();
}

// Processor time of the whole process (every thread) in milliseconds: the work of a frame, which the
// machine's load changes far less than the frame's wall-clock time.
double processMilliseconds() {
    return double(std::clock()) * 1e3 / CLOCKS_PER_SEC;
}

void chainFrame(benchmark::State &state, bool fit) {
    Scene &s = scene();
    s.canvas->setScale(fit ? s.canvas->scaleToFitSize() : 1, true);
    if (fit)
        s.canvas->centerImageInScrollView();
    else
        s.canvas->scrollCanvasPointToCenterOfView(QPointF(Width / 2, Height / 2));
    const QRectF view = s.screen->view();
    s.canvas->setCanvasNeedsDisplay();
    s.canvas->drawFrame(view, s.screen->target());
    const double start = processMilliseconds();
    for (auto _ : state) {
        s.dragBlurRadius();
        s.canvas->drawFrame(view, s.screen->target());
    }
    state.counters["scale"] = s.canvas->scale();
    state.counters["all_threads_ms"] = (processMilliseconds() - start) / double(state.iterations());
}

void BM_ChainFrame100(benchmark::State &state) {
    chainFrame(state, false);
}

void BM_ChainFrameFit(benchmark::State &state) {
    chainFrame(state, true);
}

void BM_ChainWholeLayer(benchmark::State &state) {
    Scene &s = scene();
    std::vector<uint8_t> out(size_t(Width) * Height * 4);
    const ci::CIContextPtr context = GVSharedCIContext();
    const double start = processMilliseconds();
    for (auto _ : state) {
        s.dragBlurRadius();
        const ci::CIImagePtr image =
            s.layer->CIImageWithLayerStylesAppliedFromCIImage(s.layer->CIImage(), nullptr, 1);
        context->render(image, out.data(), Width * 4, QRectF(0, 0, Width, Height), ci::CIFormat::RGBA8,
                        cg::ColorSpace::sRGB());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["all_threads_ms"] = (processMilliseconds() - start) / double(state.iterations());
}

BENCHMARK(BM_ChainFrame100)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(1);
BENCHMARK(BM_ChainFrameFit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(1);
BENCHMARK(BM_ChainWholeLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(1);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
