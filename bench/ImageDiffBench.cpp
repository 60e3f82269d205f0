// The comparison view's difference mode (the mask of differing pixels, highlighted over A) on two
// 4000 × 3000 photos that differ in scattered patches, in a 1920 × 1080 view, against ImageMagick's
// `compare -metric AE` on the same two files in the same run:
//   BM_DifferenceFrameAtFit      — one frame of the view at the fit zoom (the whole images reduced);
//   BM_DifferenceFrameAt100      — one frame at 100 % (the visible 1920 × 1080 part);
//   BM_DifferenceWholeImage      — the whole 4000 × 3000 difference picture rendered, the work the
//                                  peer does (without decoding);
//   BM_DifferenceFromFiles       — the same with both PNG files decoded first, as the peer does;
//   BM_ImageMagickCompareAE      — the peer: decodes both files, counts the differing pixels.
#include "BenchMain.h"
#include "ci/CIContext.h"
#include "dialogs/KLImageDiffView.h"
#include "document/GVImageHelpers.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Width = 4000, Height = 3000;

QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

// Two photos of smooth gradients with grain; the second has 40 patches of 30 × 30 changed.
const std::pair<QString, QString> &photos() {
    static const std::pair<QString, QString> paths = [] {
        QImage a(Width, Height, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < Height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(a.scanLine(y));
            for (int x = 0; x < Width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 28) - 8;
                row[x] =
                    qRgb(std::clamp(x * 255 / Width + grain, 0, 255),
                         std::clamp(y * 255 / Height + grain, 0, 255), std::clamp(128 + grain * 2, 0, 255));
            }
        }
        QImage b = a;
        for (int i = 0; i < 40; ++i)
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x)
                    b.setPixel((i * 997) % (Width - 30) + x, (i * 613) % (Height - 30) + y, qRgb(255, 0, 0));
        const QString pa = folder().filePath(QStringLiteral("a.png")),
                      pb = folder().filePath(QStringLiteral("b.png"));
        a.save(pa, "PNG", 10);
        b.save(pb, "PNG", 10);
        return std::make_pair(pa, pb);
    }();
    return paths;
}

ci::CIImagePtr load(const QString &path) {
    return ci::CIImage::imageWithCGImage(GVCreateImageFromFileURL(QUrl::fromLocalFile(path)));
}

struct Bounds : KLImageDiffViewDelegate {
    std::optional<QRectF> pixelBoundsForCICanvas(KLCICanvas *) override {
        return QRectF(0, 0, Width, Height);
    }
};

struct Scene {
    QWidget window;
    KLScrollView *scroll = nullptr;
    KLImageDiffView *view = nullptr;
    Bounds bounds;
    Scene() {
        window.resize(1920, 1080);
        scroll = new KLScrollView(&window);
        scroll->setGeometry(0, 0, 1920, 1080);
        view = new KLImageDiffView(scroll);
        view->setImageDiffDelegate(&bounds);
        window.show();
        QCoreApplication::processEvents();
        view->compareImageA(load(photos().first), load(photos().second));
        view->stopDiffAnimation();
    }
    ~Scene() { view->setImageDiffDelegate(nullptr); }
    void frame(QImage &target) {
        ci::CIContext::context()->render(view->framePicture(), target.bits(), target.bytesPerLine(),
                                         QRectF(0, 0, target.width(), target.height()), ci::CIFormat::RGBA8,
                                         view->currentColorProfile());
    }
};

void frameAt(benchmark::State &state, bool fit) {
    Scene scene;
    if (fit)
        scene.view->scaleToFit();
    else
        scene.view->setScale(1);
    QImage target(scene.view->size(), QImage::Format_RGBA8888_Premultiplied);
    for (auto _ : state) {
        scene.frame(target);
        benchmark::DoNotOptimize(target.bits());
    }
}

void BM_DifferenceFrameAtFit(benchmark::State &state) {
    frameAt(state, true);
}
BENCHMARK(BM_DifferenceFrameAtFit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DifferenceFrameAt100(benchmark::State &state) {
    frameAt(state, false);
}
BENCHMARK(BM_DifferenceFrameAt100)->Unit(benchmark::kMillisecond)->UseRealTime();

void renderWhole(KLImageDiffView *view, QImage &target) {
    ci::CIContext::context()->render(view->diffImage(), target.bits(), target.bytesPerLine(),
                                     QRectF(0, 0, Width, Height), ci::CIFormat::RGBA8,
                                     view->currentColorProfile());
}

void BM_DifferenceWholeImage(benchmark::State &state) {
    Scene scene;
    QImage target(Width, Height, QImage::Format_RGBA8888_Premultiplied);
    for (auto _ : state) {
        renderWhole(scene.view, target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_DifferenceWholeImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DifferenceFromFiles(benchmark::State &state) {
    Scene scene;
    QImage target(Width, Height, QImage::Format_RGBA8888_Premultiplied);
    for (auto _ : state) {
        scene.view->compareImageA(load(photos().first), load(photos().second), false);
        renderWhole(scene.view, target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_DifferenceFromFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickCompareAE(benchmark::State &state) {
    const QString peer = QStandardPaths::findExecutable(QStringLiteral("compare"));
    if (peer.isEmpty()) return state.SkipWithError("compare (imagemagick) is not installed");
    const auto &[a, b] = photos();
    for (auto _ : state) {
        QProcess process;
        process.start(peer, {QStringLiteral("-metric"), QStringLiteral("AE"), a, b, QStringLiteral("null:")});
        // The exit status is 1 when the images differ, which they do.
        if (!process.waitForFinished(600000) || process.exitCode() > 1)
            return state.SkipWithError(qPrintable(
                QStringLiteral("compare failed: %1").arg(QString::fromUtf8(process.readAllStandardError()))));
        state.counters["differingPixels"] =
            QString::fromUtf8(process.readAllStandardError()).trimmed().toDouble();
    }
}
BENCHMARK(BM_ImageMagickCompareAE)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
