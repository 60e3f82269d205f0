// The navigator of the zoom palette showing a 4000 × 3000 document of ten layers in a 256 × 256 view
// at backing scale 1:
//   BM_NavigatorRerenderAfterChange — a layer changed: the miniature is composited from every layer
//                                     and blitted into the 8-bit accumulator, then the frame drawn;
//   BM_NavigatorFrameFromCache      — the canvas scrolled: the frame is drawn over the cached
//                                     miniature, nothing is composited.
#include "BenchCanvasView.h"
#include "BenchMain.h"
#include "BenchStartup.h"
#include "GVStartup.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasScrollView.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "window/GVMicroCanvasPaletteView.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Both benchmarks share one scene, a document under a canvas view with a navigator mirroring that
// canvas. Each draws once before measuring, so the first render stays out of the figures, and
// compares the navigator's render count before and after its loop to show which path the frames
// took. One provokes its frames with a layer change notification, the other by scrolling.
constexpr int Width = 4000, Height = 3000, Layers = 10;

struct Scene {
    std::shared_ptr<GVDocument> document;
    std::vector<std::shared_ptr<GVBitmapLayer>> layers;
    std::unique_ptr<BenchCanvasView> screen;
    // Borrowed from screen, so it must not be used once screen is reset.
    GVCanvas *canvas = nullptr;
    std::unique_ptr<GVMicroCanvasPaletteView> navigator;

    Scene() {
        document = benchStartupDocument(QSizeF(Width, Height));
        for (int i = 0; i < Layers; ++i) {
            auto layer = GVBitmapLayer::layerWithSize(QSizeF(Width, Height), document);
            document->baseGroup()->addLayer(layer);
            // Each layer a band of its own, half transparent over the rest.
            QByteArray bytes(qsizetype(Width) * Height * 4, 0);
            auto *data = reinterpret_cast<uint8_t *>(bytes.data());
            // Neighbouring bands overlap by half: layer 0 fills rows 0 to 599, layer 1 rows 300 to
            // 899. Layer 9 would run to row 3299, and the second test stops it at 2999, inside the
            // buffer. Rows outside the band keep alpha 0.
            for (int y = i * Height / Layers; y < (i + 2) * Height / Layers && y < Height; ++y)
                for (int x = 0; x < Width; ++x) {
                    uint8_t *p = data + (size_t(y) * Width + x) * 4;
                    // The cast wraps modulo 256, so the ramp repeats: in layer 0, x = 600 gives
                    // 300, stored as 44.
                    p[0] = uint8_t(x * (i + 1) / 2);
                    p[1] = uint8_t(y / 2);
                    p[2] = uint8_t(64 + i * 16);
                    p[3] = 255;
                }
            const QRectF all(0, 0, Width, Height);
            layer->drawableAccumulator()->setImage(ci::CIImage::imageWithData(bytes, size_t(Width) * 4, Width,
                                                                              Height, ci::CIFormat::RGBA8,
                                                                              true, cg::ColorSpace::sRGB()),
                                                   all);
            layer->commitFrameOfDrawableAccumulator(all);
            layers.push_back(layer);
        }
        screen = std::make_unique<BenchCanvasView>(document, QSize(1280, 800), false);
        canvas = screen->canvas;
        canvas->setScale(1, true);
        navigator = std::make_unique<GVMicroCanvasPaletteView>();
        navigator->resize(256, 256);
        navigator->setMirrorCanvas(canvas);
    }
    // The navigator goes first because it mirrors the canvas, then the canvas view; the document
    // is closed after both.
    ~Scene() {
        navigator.reset();
        screen.reset();
        document->close();
    }
    void draw() {
        navigator->setNeedsDisplay();
        navigator->metalView()->drawNow();
    }
};

Scene &scene() {
    return benchSharedFixture<Scene>();
}

void BM_NavigatorRerenderAfterChange(benchmark::State &state) {
    Scene &s = scene();
    s.draw();
    const quint64 before = s.navigator->renderCount();
    for (auto _ : state) {
        ns::NotificationCenter::defaultCenter().postNotificationName(GVLayerChangeNotification,
                                                                     s.layers[3].get());
        s.draw();
    }
    // An average per iteration: 50 renders in 50 iterations read as 1.
    state.counters["renders"] = double(s.navigator->renderCount() - before) / double(state.iterations());
}

void BM_NavigatorFrameFromCache(benchmark::State &state) {
    Scene &s = scene();
    s.draw();
    const quint64 before = s.navigator->renderCount();
    bool right = false;
    for (auto _ : state) {
        // The direction flips each time, +40 first and then -40, so a long run swings about its
        // start instead of drifting to an edge.
        right = !right;
        s.canvas->scrollCanvasByDelta(QPointF(right ? 40 : -40, 0));
        s.draw();
    }
    // A total, not an average, so a single render among thousands of frames still shows; 0 means
    // none was needed.
    state.counters["renders"] = double(s.navigator->renderCount() - before);
}

BENCHMARK(BM_NavigatorRerenderAfterChange)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_NavigatorFrameFromCache)->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
