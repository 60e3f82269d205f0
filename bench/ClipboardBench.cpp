// The clipboard with a large document: Copy Merged of 10 bitmap layers of 4000 × 3000 pixels (the
// composite, then PNG and TIFF encoding; the whole command and each encoding reported), and a paste of
// a 4000 × 3000 PNG into such a document (decoding, the new layer and its placement).
#include "BenchMain.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "document/GVPasteboardHelper.h"
#include "io/ImageProperties.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Pasteboard.h"

#include "BenchImages.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <vector>

namespace {

// Only the Copy Merged benchmark uses Layers; the paste benchmark builds its document with a
// single layer.
constexpr size_t Width = 4000, Height = 3000, Layers = 10;

cg::ImageRef layerImage(unsigned seed) {
    return benchPhotoLikeImage(Width, Height, seed);
}

// Each layer has the canvas's size and sits at its origin, so it covers the whole canvas. The
// layer's index is the image seed.
std::shared_ptr<GVDocument> makeDocument(size_t layers) {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(Width, Height));
    document->makeWindowControllers();
    for (size_t i = 0; i < layers; ++i) {
        auto layer = GVBitmapLayer::layerWithImage(layerImage(unsigned(i)), QPointF(0, 0), document);
        // Only the bottom layer is opaque. At 0.5 the others let what lies beneath them show
        // through, so the composite depends on more than the top layer.
        layer->setOpacity(i == 0 ? 1.0f : 0.5f);
        document->baseGroup()->addLayer(layer);
    }
    // Building the document may leave undo entries; dropping them lets the measured commands start
    // from an empty history.
    document->removeAllUndoActions();
    return document;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The benchmark's own time covers copyMergedToPasteboard alone. The composite and the two
// encodings are then repeated with the timer paused, and their mean seconds are reported as
// counters.
void BM_CopyMerged(benchmark::State &state) {
    auto document = makeDocument(Layers);
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    auto helper = GVPasteboardHelper::pasteboardHelperForDocument(document);
    double png = 0, tiff = 0, composite = 0;
    int n = 0;
    for (auto _ : state) {
        if (!helper->copyMergedToPasteboard(*pasteboard)) state.SkipWithError("copy merged failed");
        // The parts of the command, measured outside it.
        state.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        cg::BitmapContextRef context = document->newContextRefUsingVisibleLayersIncludeShape(true, QColor());
        const cg::ImageRef image = context ? context->createImage() : nullptr;
        composite += seconds(start);
        // Fetched between two clock readings, so the cost of gathering the metadata falls into
        // neither the composite nor the PNG figure.
        const QVariantMap metadata = document->exifPropertiesForSaving();
        start = std::chrono::steady_clock::now();
        // The fast-encoding option goes into a copy, so the TIFF encoding below still gets the
        // plain metadata.
        QVariantMap pngOptions = metadata;
        pngOptions.insert(io::kDestinationFastEncoding, true);
        benchmark::DoNotOptimize(
            GVImageDataFromImageRefWithType(image, QStringLiteral("public.png"), pngOptions));
        png += seconds(start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            GVImageDataFromImageRefWithType(image, QStringLiteral("public.tiff"), metadata));
        tiff += seconds(start);
        ++n;
        state.ResumeTiming();
    }
    // n is the divisor of the means, so nothing is reported when no iteration ran. The two sizes
    // are read from the pasteboard itself, so they describe what the command left there, not the
    // encodings timed separately.
    if (n) {
        state.counters["composite_s"] = composite / n;
        state.counters["png_encode_s"] = png / n;
        state.counters["tiff_encode_s"] = tiff / n;
        state.counters["png_MB"] =
            double(pasteboard->dataForType(QStringLiteral("public.png")).size()) / 1048576.0;
        state.counters["tiff_MB"] =
            double(pasteboard->dataForType(QStringLiteral("public.tiff")).size()) / 1048576.0;
    }
    pasteboard->releaseGlobally();
    document->close();
}
// The count is fixed at two, which keeps the library from choosing its own number of these long
// iterations.
BENCHMARK(BM_CopyMerged)->Unit(benchmark::kMillisecond)->Iterations(2);

// The PNG is encoded once, before the loop, so only the paste is timed. Seed 42 makes the pasted
// picture from another seed than the document's one layer, which has seed 0.
void BM_PastePNG(benchmark::State &state) {
    auto document = makeDocument(1);
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    pasteboard->declareTypes({QStringLiteral("public.png")});
    pasteboard->setData(GVImageDataFromImageRefWithType(layerImage(42), QStringLiteral("public.png"), {}),
                        QStringLiteral("public.png"));
    for (auto _ : state) {
        auto layer = document->pasteReturningLayer(*pasteboard);
        if (!layer) state.SkipWithError("the paste made no layer");
        // Each paste has to meet the same one-layer document. Without this removal the third paste
        // would go into a document that already holds three layers. The timer is paused so that
        // the cleanup does not count.
        state.PauseTiming();
        document->baseGroup()->removeLayer(layer);
        document->removeAllUndoActions();
        state.ResumeTiming();
    }
    pasteboard->releaseGlobally();
    document->close();
}
BENCHMARK(BM_PastePNG)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QApplication>(argc, argv, [] { GVInstallClipboardServices(); });
}
