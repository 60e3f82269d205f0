#pragma once

#include "cg/Image.h"
#include "document/GVDocument.h"
#include "ns/UserDefaults.h"
#include "ns/tests/UserDefaultsTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// Turns the event loop until `done` answers true or the time is up; answers `done`.
inline bool spinUntil(const std::function<bool()> &done, int milliseconds = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// An 8-bit premultiplied RGBA image in sRGB whose pixels `pixel` writes one after the other (its four
// bytes, the pixel's index and the random generator seeded with `seed`).
inline cg::ImageRef
seededImage(size_t width, size_t height, unsigned seed,
            const std::function<void(uint8_t *rgba, size_t index, std::mt19937 &random)> &pixel) {
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        width, height, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), width * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    std::mt19937 random(seed);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixel(&pixels[i], i / 4, random);
    return cg::Image::create(format, pixels.data());
}

// An 8-bit premultiplied RGBA image of seeded noise.
inline cg::ImageRef noiseImage(size_t width, size_t height, unsigned seed) {
    return seededImage(width, height, seed, [](uint8_t *rgba, size_t, std::mt19937 &random) {
        const uint8_t alpha = uint8_t(random());
        for (int c = 0; c < 3; ++c)
            rgba[c] = uint8_t(random() % (unsigned(alpha) + 1));
        rgba[3] = alpha;
    });
}

// True when both images have the same geometry and the same bytes in every pixel.
inline bool samePixels(const cg::ImageRef &a, const cg::ImageRef &b) {
    if (!a || !b || a->width() != b->width() || a->height() != b->height() ||
        a->bitsPerPixel() != b->bitsPerPixel())
        return false;
    const size_t rowBytes = a->width() * a->bitsPerPixel() / 8;
    for (size_t y = 0; y < a->height(); ++y)
        if (std::memcmp(a->constScanLine(y), b->constScanLine(y), rowBytes) != 0) return false;
    return true;
}

// A document made for a test and closed at the end of it.
struct OpenDocument {
    OpenDocument() : document(GVDocument::create()) { document->makeWindowControllers(); }
    ~OpenDocument() { document->close(); }
    GVDocument *operator->() const { return document.get(); }
    std::shared_ptr<GVDocument> document;
};
