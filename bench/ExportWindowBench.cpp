// The export window's live preview: a quality change on a 4000 × 3000 photo exported as JPEG, from the
// slider's release until the new preview is shown (encoded on the background thread, decoded again,
// summarised and given to the comparison view), against libvips saving the same picture as JPEG at
// the same quality and loading it back, in the same run:
//   BM_ExportWindowQualityChange — the window: quality 80 ↔ 81 %, one new preview each;
//   BM_VipsJpegSaveAndLoad       — the peer: `vips jpegsave` of the picture (from its own fast .v
//                                  format) at the same quality, then `vips avg` of the written file,
//                                  which decodes all of it.
#include "BenchMain.h"
#include "GVStartup.h"
#include "document/GVDocument.h"
#include "export/GVWebExportController.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

namespace {

constexpr int Width = 4000, Height = 3000;

QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

// A photo of smooth gradients with grain, as an image and as a PNG file.
const QImage &photo() {
    static const QImage image = [] {
        QImage a(Width, Height, QImage::Format_RGBA8888);
        quint32 seed = 12345;
        for (int y = 0; y < Height; ++y) {
            auto *row = a.scanLine(y);
            for (int x = 0; x < Width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 27) - 16;
                row[x * 4 + 0] = uchar(std::clamp(x * 255 / Width + grain, 0, 255));
                row[x * 4 + 1] = uchar(std::clamp(y * 255 / Height + grain, 0, 255));
                row[x * 4 + 2] = uchar(std::clamp(128 + grain * 2, 0, 255));
                row[x * 4 + 3] = 255;
            }
        }
        return a;
    }();
    return image;
}

cg::ImageRef photoImage() {
    const QImage &image = photo();
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        Width, Height, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), size_t(image.bytesPerLine()));
    return cg::Image::create(format, image.constBits());
}

bool waitFor(const std::function<bool()> &done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

void BM_ExportWindowQualityChange(benchmark::State &state) {
    GVRegisterAtStartup();
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("GVIsTesting"));
    auto document = GVDocument::create();
    document->setColorSpace(cg::ColorSpace::sRGB());
    document->setCanvasSize(QSizeF(Width, Height));
    document->makeWindowControllers();
    document->baseGroup()->addLayer(GVBitmapLayer::layerWithImage(photoImage(), QPointF(0, 0), document));
    GVWebExportController *controller = GVWebExportController::webExportForDocument(document);
    controller->chooseFormat(io::kTypeJPEG);
    if (!waitFor([&] { return controller->resultsShown() > 0 && !controller->isEncoding(); })) {
        state.SkipWithError("the first preview never came");
        return;
    }
    QSlider *slider = controller->compressionSlider();
    int quality = 80;
    for (auto _ : state) {
        const int shown = controller->resultsShown();
        slider->setValue(quality);
        emit slider->sliderReleased();
        if (!waitFor([&] { return controller->resultsShown() > shown && !controller->isEncoding(); })) {
            state.SkipWithError("no new preview");
            break;
        }
        quality = quality == 80 ? 81 : 80;
    }
    state.counters["bytes"] = double(controller->encodedImageData().size());
    controller->window()->close();
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_ExportWindowQualityChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_VipsJpegSaveAndLoad(benchmark::State &state) {
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
    if (vips.isEmpty()) {
        state.SkipWithError("vips is not installed");
        return;
    }
    const QString png = folder().filePath(QStringLiteral("photo.png"));
    const QString native = folder().filePath(QStringLiteral("photo.v"));
    const QString jpeg = folder().filePath(QStringLiteral("photo.jpg"));
    photo().convertToFormat(QImage::Format_RGB888).save(png, "PNG", 10);
    QProcess::execute(vips, {QStringLiteral("copy"), png, native});
    int quality = 80;
    for (auto _ : state) {
        QProcess::execute(vips, {QStringLiteral("jpegsave"), native, jpeg, QStringLiteral("--Q"),
                                 QString::number(quality)});
        QProcess avg;
        avg.start(vips, {QStringLiteral("avg"), jpeg});
        avg.waitForFinished(60000);
        quality = quality == 80 ? 81 : 80;
    }
}
BENCHMARK(BM_VipsJpegSaveAndLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
