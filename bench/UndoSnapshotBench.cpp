// Undo snapshots of a painted layer: 100 strokes, each committing a 256 × 256 snapshot of a
// 4000 × 3000 8-bit layer, the spill of those snapshots into the undo package at a timer tick, and
// undoing all strokes (which reads every snapshot back). Reports the time of each phase and the pixel
// memory the snapshots keep in RAM before the spill, after it and after the undos.
#include "BenchMain.h"
#include "document/GVDocument.h"
#include "document/GVImage.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr size_t LayerWidth = 4000, LayerHeight = 3000, Tile = 256, Strokes = 100;

// The layer's pixels: 8-bit premultiplied RGBA, rows top first.
struct LayerPixels {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(LayerWidth * LayerHeight * 4, 0);
    size_t rowBytes = LayerWidth * 4;
    uint8_t *at(size_t x, size_t y) { return bytes.data() + y * rowBytes + x * 4; }
};

cg::BitmapFormat tileFormat() {
    cg::BitmapFormat format;
    format.width = format.height = Tile;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 32;
    format.bytesPerRow = Tile * 4;
    format.bitmapInfo = cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault;
    format.colorSpace = cg::ColorSpace::sRGB();
    return format;
}

// A full copy of one tile of the layer, as a pixel commit takes it.
cg::ImageRef copyTile(LayerPixels &layer, size_t x, size_t y) {
    std::vector<uint8_t> rows(Tile * Tile * 4);
    for (size_t r = 0; r < Tile; ++r)
        std::memcpy(rows.data() + r * Tile * 4, layer.at(x, y + r), Tile * 4);
    return cg::Image::create(tileFormat(), rows.data());
}

void putTile(LayerPixels &layer, const cg::Image &tile, size_t x, size_t y) {
    for (size_t r = 0; r < Tile; ++r)
        std::memcpy(layer.at(x, y + r), tile.constScanLine(r), Tile * 4);
}

double megabytesInMemory(const std::vector<std::weak_ptr<GVImage>> &snapshots) {
    double bytes = 0;
    for (const auto &weak : snapshots)
        if (auto snapshot = weak.lock(); snapshot && snapshot->hasImageInMemory())
            bytes += snapshot->bounds().width() * snapshot->bounds().height() * 4;
    return bytes / (1024.0 * 1024.0);
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_UndoSnapshots(benchmark::State &state) {
    auto layer = std::make_shared<LayerPixels>();
    // Something other than zero in every tile, so that the undos have something to restore.
    for (size_t i = 0; i < layer->bytes.size(); ++i)
        layer->bytes[i] = uint8_t(i * 7 / 5);
    const std::vector<uint8_t> original = layer->bytes;
    double commitMs = 0, spillMs = 0, undoMs = 0, beforeSpill = 0, afterSpill = 0, afterUndo = 0;
    bool restored = true;

    for (auto _ : state) {
        auto document = GVDocument::create();
        document->makeWindowControllers();
        auto *undo = document->undoManager();
        undo->setGroupsByEvent(false);
        std::vector<std::weak_ptr<GVImage>> snapshots;

        auto start = std::chrono::steady_clock::now();
        for (size_t stroke = 0; stroke < Strokes; ++stroke) {
            const size_t x = (stroke * 397) % (LayerWidth - Tile), y = (stroke * 211) % (LayerHeight - Tile);
            auto snapshot =
                GVImage::imageWithCGImage(copyTile(*layer, x, y), document, QRectF(x, y, Tile, Tile));
            snapshots.push_back(snapshot);
            undo->beginUndoGrouping();
            undo->registerUndoWithTarget(layer, [snapshot, x, y](LayerPixels &pixels) {
                if (cg::ImageRef tile = snapshot->CGImage()) putTile(pixels, *tile, x, y);
            });
            undo->endUndoGrouping();
            for (size_t r = 0; r < Tile; ++r)
                std::memset(layer->at(x, y + r), int(stroke), Tile * 4);
        }
        commitMs += millisecondsSince(start);
        beforeSpill += megabytesInMemory(snapshots);

        start = std::chrono::steady_clock::now();
        document->sendUndoWriteNotifications();
        document->undoWriteQueue()->waitUntilEmpty();
        QCoreApplication::processEvents();
        spillMs += millisecondsSince(start);
        afterSpill += megabytesInMemory(snapshots);

        start = std::chrono::steady_clock::now();
        while (undo->canUndo())
            undo->undo();
        undoMs += millisecondsSince(start);
        afterUndo += megabytesInMemory(snapshots);
        restored = restored && layer->bytes == original;
        layer->bytes = original;
        document->close();
    }

    const double n = double(state.iterations());
    state.counters["commit_ms"] = commitMs / n;
    state.counters["spill_ms"] = spillMs / n;
    state.counters["undo_ms"] = undoMs / n;
    state.counters["ram_MB_before_spill"] = beforeSpill / n;
    state.counters["ram_MB_after_spill"] = afterSpill / n;
    state.counters["ram_MB_after_undo"] = afterUndo / n;
    state.counters["pixels_restored"] = restored ? 1 : 0;
}
BENCHMARK(BM_UndoSnapshots)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv, [] {
        ns::UserDefaults::standardUserDefaults().setObject(QStringLiteral("{4000, 3000}"), "directSize");
    });
}
