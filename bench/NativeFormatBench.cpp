// The native file with a large document: 10 bitmap layers of 4000 × 3000 pixels (one of them in a
// group), saved as a new file, reopened, and composited. Reports the whole save, opening and composite,
// the steps inside them (flattening for the file, encoding, writing, commit, compaction; decoding and
// building the tree) and the file size.
#include "BenchMain.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UserDefaults.h"

#include "BenchImages.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr size_t Width = 4000, Height = 3000, Layers = 10;

cg::ImageRef layerImage(unsigned seed) {
    return benchPhotoLikeImage(Width, Height, seed);
}

std::shared_ptr<GVDocument> makeDocument() {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(Width, Height));
    document->makeWindowControllers();
    auto group = GVGroupLayer::layerWithSize(document->canvasSize(), document);
    for (size_t i = 0; i < Layers; ++i) {
        auto layer = GVBitmapLayer::layerWithImage(layerImage(unsigned(i)), QPointF(0, 0), document);
        layer->setLayerName(QStringLiteral("Layer %1").arg(i + 1));
        layer->setOpacity(i == 0 ? 1.0f : 0.5f);
        layer->setCompositingMode(int(i % 3));
        if (i == Layers - 1) {
            group->addLayer(layer);
            document->baseGroup()->addLayer(group);
        } else {
            document->baseGroup()->addLayer(layer);
        }
    }
    document->removeAllUndoActions();
    return document;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time of the whole process (every thread), in seconds: on a loaded machine the wall
// time of work spread over the pool says little, the processor time what the work costs.
double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void BM_NativeSaveOpenComposite(benchmark::State &state) {
    const QString folder = QDir::tempPath();
    double save = 0, open = 0, composite = 0, size = 0, saveProcessor = 0, openProcessor = 0;
    GVDocument::NativeFileTimings steps;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = makeDocument();
        const QString file = QDir(folder).filePath(QStringLiteral("bench-%1.orvia").arg(n));
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        double processor = processorSeconds();
        const bool saved =
            document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs);
        save += seconds(start);
        saveProcessor += processorSeconds() - processor;

        start = std::chrono::steady_clock::now();
        processor = processorSeconds();
        auto reopened = GVDocument::create();
        const bool opened = saved && reopened->initWithContentsOfFile(file, GVOrviaTypeIdentifier);
        open += seconds(start);
        openProcessor += processorSeconds() - processor;

        start = std::chrono::steady_clock::now();
        const cg::ImageRef image = opened ? reopened->newCGImage() : nullptr;
        composite += seconds(start);
        benchmark::DoNotOptimize(image);

        state.PauseTiming();
        if (!saved || !opened || !image)
            state.SkipWithError("the save, the reopening or the composite failed");
        size += double(QFileInfo(file).size()) / (1024.0 * 1024.0);
        const GVDocument::NativeFileTimings &saving = document->nativeFileTimings();
        const GVDocument::NativeFileTimings &opening = reopened->nativeFileTimings();
        steps.flatten += saving.flatten;
        steps.encode += saving.encode;
        steps.write += saving.write;
        steps.commit += saving.commit;
        steps.vacuum += saving.vacuum;
        steps.decode += opening.decode;
        steps.build += opening.build;
        reopened->close();
        document->close();
        QFile::remove(file);
        ++n;
        state.ResumeTiming();
    }
    if (n == 0) return;
    state.counters["save_s"] = save / n;
    state.counters["open_s"] = open / n;
    state.counters["save_cpu_s"] = saveProcessor / n;
    state.counters["open_cpu_s"] = openProcessor / n;
    state.counters["composite_s"] = composite / n;
    state.counters["file_MB"] = size / n;
    state.counters["save_flatten_s"] = steps.flatten / n;
    state.counters["save_encode_s"] = steps.encode / n;
    state.counters["save_write_s"] = steps.write / n;
    state.counters["save_commit_s"] = steps.commit / n;
    state.counters["save_vacuum_s"] = steps.vacuum / n;
    state.counters["open_decode_s"] = steps.decode / n;
    state.counters["open_build_s"] = steps.build / n;
}
BENCHMARK(BM_NativeSaveOpenComposite)->Unit(benchmark::kMillisecond)->Iterations(2);

// Saving alone, repeated on one document (each a Save As to a new file, so every layer is encoded
// again): the fastest wall time and the mean processor time of the runs, with the steps of the fastest.
void BM_NativeSave(benchmark::State &state) {
    auto document = makeDocument();
    const QString folder = QDir::tempPath();
    double fastest = 1e9, processor = 0;
    GVDocument::NativeFileTimings fastestSteps;
    int n = 0;
    for (auto _ : state) {
        const QString file = QDir(folder).filePath(QStringLiteral("bench-save-%1.orvia").arg(n));
        const auto start = std::chrono::steady_clock::now();
        const double before = processorSeconds();
        if (!document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs))
            state.SkipWithError("the save failed");
        processor += processorSeconds() - before;
        if (seconds(start) < fastest) {
            fastest = seconds(start);
            fastestSteps = document->nativeFileTimings();
        }
        state.PauseTiming();
        QFile::remove(file);
        ++n;
        state.ResumeTiming();
    }
    if (n == 0) return;
    state.counters["save_min_s"] = fastest;
    state.counters["save_cpu_s"] = processor / n;
    state.counters["flatten_s"] = fastestSteps.flatten;
    state.counters["encode_s"] = fastestSteps.encode;
    state.counters["write_s"] = fastestSteps.write;
    state.counters["commit_s"] = fastestSteps.commit;
    document->close();
}
BENCHMARK(BM_NativeSave)->Unit(benchmark::kMillisecond)->Iterations(5);

// Flattening alone, repeated on one document: the figure least disturbed by other work on the machine
// is the fastest of the runs (reported as flatten_min_s); flatten_cpu_s is the mean processor time.
void BM_Flatten(benchmark::State &state) {
    auto document = makeDocument();
    double fastest = 1e9, processor = 0;
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double before = processorSeconds();
        const cg::ImageRef image = document->newCGImage();
        processor += processorSeconds() - before;
        ++n;
        fastest = std::min(fastest, seconds(start));
        benchmark::DoNotOptimize(image);
        if (!image) state.SkipWithError("the composite failed");
    }
    state.counters["flatten_min_s"] = fastest;
    if (n > 0) state.counters["flatten_cpu_s"] = processor / n;
    document->close();
}
BENCHMARK(BM_Flatten)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

// With ORVIA_BENCH_LAYER_FOLDER set, the ten layer pictures are first written there as PNG files
// (layer-1.png … layer-10.png), so that another editor can save and open the same pixels side by side
// (tools/bench-gimp-xcf.sh).
void writeLayerPictures() {
    const QString folder = qEnvironmentVariable("ORVIA_BENCH_LAYER_FOLDER");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    for (size_t i = 0; i < Layers; ++i) {
        const QImage picture = layerImage(unsigned(i))->toQImage();
        picture.convertToFormat(QImage::Format_RGB888)
            .save(QDir(folder).filePath(QStringLiteral("layer-%1.png").arg(i + 1)), "PNG", 100);
    }
}

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv, writeLayerPictures);
}
