// The document window:
//   BM_OpenPNGToFirstPaintedWindow — a 4000 × 3000 PNG opened through the document controller's open
//                                    road until its window has been painted once (window made, palettes
//                                    installed, canvas fitted, the whole window drawn);
//   BM_ToolChangeWithPaletteSwap   — a tool change that swaps the option palette (switcher, buttons,
//                                    option area), without waiting for the cross-fade.
#include "BenchMain.h"
#include "GVStartup.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "window/GVToolPaletteController.h"
#include "window/GVToolSwitcherController.h"
#include "window/GVWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QString pngPath(const QTemporaryDir &dir) {
    const QString path = dir.filePath("picture.png");
    if (!QFile::exists(path)) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::yellow);
        p.fillRect(image.rect(), gradient);
        p.end();
        image.save(path);
    }
    return path;
}

void BM_OpenPNGToFirstPaintedWindow(benchmark::State &state) {
    GVRegisterAtStartup();
    GVRegisterWindowClasses();
    QTemporaryDir dir;
    const QString path = pngPath(dir);
    for (auto _ : state) {
        auto document = GVDocumentController::gvshared().klOpenDocAtURL(path, nullptr);
        auto controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        controller->showWindow();
        // The first painting of the whole window.
        benchmark::DoNotOptimize(controller->window()->grab());
        state.PauseTiming();
        GVDocumentController::gvshared().removeDocument(document.get());
        controller.reset();
        document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    GVSetWindowControllerFactory(nullptr);
}

void BM_ToolChangeWithPaletteSwap(benchmark::State &state) {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(4000, 3000));
    document->makeWindowControllers();
    auto *palette = GVToolPaletteController::paletteControllerForDocument(document);
    palette->window();
    bool brush = false;
    for (auto _ : state) {
        brush = !brush;
        palette->toolSwitcherController()->selectToolWithTag(brush ? 26 : 10, document.get(), true);
    }
    // The fades and button animations the changes started end before the palette goes.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    palette->jettison();
    delete palette;
    document->close();
}

BENCHMARK(BM_OpenPNGToFirstPaintedWindow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ToolChangeWithPaletteSwap)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv);
}
