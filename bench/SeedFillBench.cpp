// The seed fill of the paint bucket and instant alpha: a region covering a whole 4000 × 3000 layer
// at tolerance 30 (the first run makes the write mask), one tolerance change on the same object (what
// every step of the tolerance drag costs), and the tolerance change on a 1-megapixel region, to be
// read against the 16 ms of a 60 Hz frame. The noisy case spreads over the workers.
#include "BenchMain.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "tools/GVSeedFillCPU.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

// Opaque pixels whose channels stay within 20 levels of each other: one region at tolerance 30.
// `levels` other than 0 makes a noise of that many coarse levels 20 apart instead: at tolerance 30
// neighbouring levels join, so the region is large and ragged and its front wide.
cg::ImageRef fieldImage(size_t width, size_t height, int levels) {
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        width, height, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), width * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    std::mt19937 random(11);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        for (int c = 0; c < 3; ++c)
            pixels[i + size_t(c)] =
                levels ? uint8_t(20 * (random() % unsigned(levels))) : uint8_t(100 + random() % 21);
        pixels[i + 3] = 255;
    }
    return cg::Image::create(format, pixels.data());
}

struct Fixture {
    Fixture(size_t width, size_t height, int levels) {
        document = GVDocument::create();
        document->makeWindowControllers();
        document->setCanvasSize(QSizeF(double(width), double(height)));
        layer = GVBitmapLayer::layerWithImage(fieldImage(width, height, levels), QPointF(), document);
        document->baseGroup()->addLayer(layer);
        layer->readOnlyAccumulator();
        QCoreApplication::processEvents();
    }
    ~Fixture() { document->close(); }
    std::unique_ptr<GVSeedFillCPU> fill(int tolerance) const {
        auto made = std::make_unique<GVSeedFillCPU>();
        made->setSourceLayer(layer);
        made->setStartLocationInSourceLayer(QPointF(10, 10));
        made->setTolerance(tolerance);
        return made;
    }
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
};

void BM_WholeRegion4000x3000FirstRun(benchmark::State &state) {
    Fixture f(4000, 3000, 0);
    for (auto _ : state) {
        auto fill = f.fill(30);
        benchmark::DoNotOptimize(fill->outputImage());
    }
}

void toleranceChange(benchmark::State &state, size_t width, size_t height, int levels) {
    Fixture f(width, height, levels);
    auto fill = f.fill(30);
    fill->outputImage();
    int tolerance = 30;
    for (auto _ : state) {
        tolerance = tolerance == 30 ? 31 : 30;
        fill->setTolerance(tolerance);
        benchmark::DoNotOptimize(fill->outputImage());
    }
}

void BM_WholeRegion4000x3000ToleranceChange(benchmark::State &state) {
    toleranceChange(state, 4000, 3000, 0);
}
void BM_WholeRegion1MPToleranceChange(benchmark::State &state) {
    toleranceChange(state, 1000, 1000, 0);
}
void BM_NoisyRegions1MPToleranceChange(benchmark::State &state) {
    toleranceChange(state, 1000, 1000, 3);
}
// The same on one thread, for comparison.
void BM_NoisyRegions1MPToleranceChangeOneWorker(benchmark::State &state) {
    GVSeedFillCPU::setWorkerCountForTesting(1);
    toleranceChange(state, 1000, 1000, 3);
    GVSeedFillCPU::setWorkerCountForTesting(0);
}

BENCHMARK(BM_WholeRegion4000x3000FirstRun)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WholeRegion4000x3000ToleranceChange)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WholeRegion1MPToleranceChange)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_NoisyRegions1MPToleranceChange)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_NoisyRegions1MPToleranceChangeOneWorker)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
