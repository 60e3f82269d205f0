// Colour-profile changes of a large document: assigning and matching Display P3 on a 4000 × 3000
// document of 3 bitmap layers at 8 and 16 bits, and the depth change from 8 to 32 bits. Each run
// starts from a fresh sRGB document (not timed); the timed part includes every layer's commit with
// its undo snapshot.
#include "BenchMain.h"
#include "cg/ColorSpace.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr size_t Width = 4000, Height = 3000, Layers = 3;

cg::ImageRef layerImage(unsigned seed) {
    cg::BitmapFormat format;
    format.width = Width;
    format.height = Height;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 32;
    format.bytesPerRow = Width * 4;
    format.bitmapInfo = cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault;
    format.colorSpace = cg::ColorSpace::sRGB();
    std::vector<uint8_t> pixels(format.byteCount());
    std::mt19937 random(seed);
    for (size_t y = 0; y < Height; ++y)
        for (size_t x = 0; x < Width; ++x) {
            uint8_t *p = pixels.data() + y * format.bytesPerRow + x * 4;
            const unsigned noise = random() & 7;
            p[0] = uint8_t((x * 255 / Width + seed * 20 + noise) & 255);
            p[1] = uint8_t((y * 255 / Height + noise) & 255);
            p[2] = uint8_t(((x + y) * 255 / (Width + Height) + seed * 7) & 255);
            p[3] = 255;
        }
    return cg::Image::create(format, pixels.data());
}

std::shared_ptr<GVDocument> makeDocument(int mode) {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(Width, Height));
    document->setColorSpace(cg::ColorSpace::sRGB());
    document->makeWindowControllers();
    for (size_t i = 0; i < Layers; ++i)
        document->baseGroup()->addLayer(
            GVBitmapLayer::layerWithImage(layerImage(unsigned(i)), QPointF(0, 0), document));
    document->setBitDepthMode(mode);
    QCoreApplication::processEvents();
    document->removeAllUndoActions();
    return document;
}

void profileChange(benchmark::State &state, bool match) {
    const int mode = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto document = makeDocument(mode);
        state.ResumeTiming();
        if (match)
            document->matchToColorSpace(cg::ColorSpace::displayP3());
        else
            document->assignToColorSpace(cg::ColorSpace::displayP3());
        state.PauseTiming();
        document->close();
        document.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_AssignDisplayP3(benchmark::State &state) {
    profileChange(state, false);
}

void BM_MatchDisplayP3(benchmark::State &state) {
    profileChange(state, true);
}

void BM_DepthChange8To32(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto document = makeDocument(0);
        state.ResumeTiming();
        document->setBitDepthMode(2);
        state.PauseTiming();
        document->close();
        document.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

// The argument is the depth mode: 0 for 8 bits, 1 for 16-bit half float.
BENCHMARK(BM_AssignDisplayP3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MatchDisplayP3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DepthChange8To32)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QGuiApplication>(argc, argv);
}
