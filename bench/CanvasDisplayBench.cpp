// The canvas showing a 4000 × 3000 document of three layers (an opaque picture, a half-transparent
// layer over it, a layer with transparent holes) in a 1920 × 1080 view at backing scale 1, to be read
// against the 16 ms of a frame:
//   BM_FullRepaintCachedFit      — a whole frame at the fit zoom, the screen image cached;
//   BM_FullRepaintCached100      — the same at 100 %;
//   BM_RepaintAfter256Change100  — a 256 × 256 canvas change at 100 %: the change is composited and
//                                  copied into the blit buffer, and its view area repainted;
//   BM_RepaintAfter256ChangeAtFit — the same change at the fit zoom, where the change is reduced to the
//                                  screen's resolution with the reduction filter first;
//   BM_ZoomChangeAtFit           — a zoom change around the fit zoom: the screen image is rebuilt
//                                  (every layer composited and scaled) and the whole frame drawn;
//   BM_RotationPreviewFrameAtFit/<grid> — the canvas rotation running at the fit zoom: one angle
//                                  step of the arrow key and the whole frame drawn with the turned
//                                  preview and its hub, without (0) and with (1) the grid.
#include "BenchCanvasView.h"
#include "BenchMain.h"
#include "BenchStartup.h"
#include "GVStartup.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasGrid.h"
#include "canvas/GVCanvasScrollView.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "tools/GVCanvasRotateAccesory.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Width = 4000, Height = 3000;

void fill(const std::shared_ptr<GVBitmapLayer> &layer,
          const std::function<void(int x, int y, uint8_t *p)> &pixel) {
    QByteArray bytes(qsizetype(Width) * Height * 4, 0);
    auto *data = reinterpret_cast<uint8_t *>(bytes.data());
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            pixel(x, y, data + (size_t(y) * Width + x) * 4);
    const QRectF all(0, 0, Width, Height);
    layer->drawableAccumulator()->setImage(ci::CIImage::imageWithData(bytes, size_t(Width) * 4, Width, Height,
                                                                      ci::CIFormat::RGBA8, true,
                                                                      cg::ColorSpace::sRGB()),
                                           all);
    layer->commitFrameOfDrawableAccumulator(all);
}

struct Scene {
    std::shared_ptr<GVDocument> document;
    std::unique_ptr<BenchCanvasView> screen;
    GVCanvas *canvas = nullptr;

    Scene() {
        document = benchStartupDocument(QSizeF(Width, Height));
        auto add = [&] {
            auto layer = GVBitmapLayer::layerWithSize(QSizeF(Width, Height), document);
            document->baseGroup()->addLayer(layer);
            return layer;
        };
        fill(add(), [](int x, int y, uint8_t *p) {
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x ^ y);
            p[3] = 255;
        });
        fill(add(), [](int x, int y, uint8_t *p) {
            const uint8_t a = ((x / 64 + y / 64) & 1) ? 128 : 0;
            p[0] = a;
            p[1] = uint8_t(a / 2);
            p[2] = 0;
            p[3] = a;
        });
        fill(add(), [](int x, int y, uint8_t *p) {
            const bool hole = (x % 500) < 100 && (y % 400) < 100;
            p[0] = p[1] = p[2] = p[3] = hole ? 0 : ((x + y) % 300 == 0 ? 255 : 0);
        });
        screen = std::make_unique<BenchCanvasView>(document, QSize(1920, 1080), true);
        canvas = screen->canvas;
    }
    ~Scene() {
        screen.reset();
        document->close();
    }
    QRectF view() const { return screen->view(); }
    QImage &target() { return screen->target(); }
    // One frame with the screen image built, so that the next ones find it cached.
    void warm() {
        canvas->setCanvasNeedsDisplay();
        canvas->drawFrame(view(), target());
    }
};

Scene &scene() {
    return benchSharedFixture<Scene>();
}

void fullRepaintCached(benchmark::State &state, double scale) {
    Scene &s = scene();
    s.canvas->setScale(scale, true);
    s.canvas->centerImageInScrollView();
    s.warm();
    const QRectF visibleCanvas = s.canvas->translateViewRectToCanvas(s.canvas->visibleRect());
    for (auto _ : state) {
        s.canvas->setCanvasNeedsDisplayInRect(visibleCanvas, false);
        s.canvas->drawFrame(s.view(), s.target());
    }
    state.counters["eightBitRoad"] = s.canvas->frameTakesEightBitRoad() ? 1 : 0;
}

void BM_FullRepaintCachedFit(benchmark::State &state) {
    fullRepaintCached(state, scene().canvas->scaleToFitSize());
}

void BM_FullRepaintCached100(benchmark::State &state) {
    fullRepaintCached(state, 1);
}

void BM_RepaintAfter256Change100(benchmark::State &state) {
    Scene &s = scene();
    s.canvas->setScale(1, true);
    s.canvas->scrollCanvasPointToCenterOfView(QPointF(Width / 2, Height / 2));
    s.warm();
    const QPointF center = s.canvas->canvasLocationInCenterOfScrollView();
    const QRectF change(std::floor(center.x()) - 128, std::floor(center.y()) - 128, 256, 256);
    const QRectF viewArea = s.canvas->translateCanvasRectToView(change).adjusted(-1, -1, 1, 1);
    const QRectF u = viewArea.translated(-s.canvas->visibleRect().topLeft());
    for (auto _ : state) {
        s.canvas->setCanvasNeedsDisplayInRect(change);
        s.canvas->drawFrame(u, s.target());
    }
}

void BM_RepaintAfter256ChangeAtFit(benchmark::State &state) {
    Scene &s = scene();
    s.canvas->setScale(s.canvas->scaleToFitSize(), true);
    s.canvas->centerImageInScrollView();
    s.warm();
    const QRectF change(Width / 2 - 128, Height / 2 - 128, 256, 256);
    const QRectF viewArea = s.canvas->translateCanvasRectToView(change).adjusted(-4, -4, 4, 4);
    const QRectF u = viewArea.translated(-s.canvas->visibleRect().topLeft());
    for (auto _ : state) {
        s.canvas->setCanvasNeedsDisplayInRect(change);
        s.canvas->drawFrame(u, s.target());
    }
}

void BM_ZoomChangeAtFit(benchmark::State &state) {
    Scene &s = scene();
    const double fit = s.canvas->scaleToFitSize();
    s.canvas->setScale(fit, true);
    s.canvas->centerImageInScrollView();
    s.warm();
    bool up = false;
    for (auto _ : state) {
        up = !up;
        s.canvas->setScale(up ? fit * 1.02 : fit);
        s.canvas->drawFrame(s.view(), s.target());
    }
}

void BM_RotationPreviewFrameAtFit(benchmark::State &state) {
    Scene &s = scene();
    s.canvas->setScale(s.canvas->scaleToFitSize(), true);
    s.canvas->centerImageInScrollView();
    s.warm();
    ns::UserDefaults::standardUserDefaults().setBool(state.range(0) != 0, QStringLiteral("showGridOnRotate"));
    auto rotation = GVCanvasRotateAccesory::initWithCanvas(s.canvas);
    s.canvas->setAccessoryWidget(rotation);
    s.canvas->drawFrame(s.view(), s.target());
    for (auto _ : state) {
        rotation->moveRight(false);
        s.canvas->drawFrame(s.view(), s.target());
    }
    state.counters["eightBitRoad"] = s.canvas->previewTakesEightBitRoad() ? 1 : 0;
    s.canvas->setAccessoryWidget(nullptr);
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("showGridOnRotate"));
    if (ns::UndoManager *undo = s.document->undoManager()) undo->removeAllActions();
}

// The grid of the rotation preview alone, as the overlay draws it at the fit zoom: lines every 20
// canvas pixels over the 1440 × 1080 zoomed canvas, in the overlay's 8-bit BGRA bitmap clipped to its
// update rectangle.
void BM_GridOverlayAtFit(benchmark::State &state) {
    const cg::BitmapContextRef context = cg::BitmapContext::create(
        nullptr, 1920, 1080, 8, 1920 * 4, cg::ColorSpace::sRGB(),
        cg::BitmapInfo(cg::AlphaInfo::PremultipliedFirst) | cg::kBitmapByteOrder32Little);
    const double fit = 1080.0 / Height;
    const QRectF r(0, 0, Width * fit, Height * fit);
    for (auto _ : state) {
        context->saveGState();
        context->clipToRect(QRectF(0, 0, 1920, 1080));
        GVDrawGridWithSettingsInRect(*context, QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.5f), 0, false, 20, 0, 0,
                                     float(fit), 1, r);
        context->restoreGState();
        benchmark::DoNotOptimize(context->constData());
    }
}

BENCHMARK(BM_FullRepaintCachedFit)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_FullRepaintCached100)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_RepaintAfter256Change100)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_RepaintAfter256ChangeAtFit)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ZoomChangeAtFit)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GridOverlayAtFit)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_RotationPreviewFrameAtFit)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
