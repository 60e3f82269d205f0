#pragma once

// Native files for the tests, made by the editor's own writer (a document saved in the native type),
// and legacy property-list files made with the platform's property-list writer.

#include "cg/BitmapFormat.h"
#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"
#include "ns/Log.h"
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"

#include <QFile>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

// An opaque image of one colour (8-bit RGBA, sRGB), its left half in `left` when given.
inline cg::ImageRef solidImage(size_t width, size_t height, QColor color, QColor left = QColor()) {
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        width, height, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), width * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const QColor c = left.isValid() && x < width / 2 ? left : color;
            uint8_t *p = &pixels[(y * width + x) * 4];
            p[0] = uint8_t(c.red());
            p[1] = uint8_t(c.green());
            p[2] = uint8_t(c.blue());
            p[3] = 255;
        }
    return cg::Image::create(format, pixels.data());
}

// Saves a one-layer document of the size and colour as a native file; the resolution is written
// unless `dpi` is empty. False (with a test failure) when the save failed.
inline bool saveNativeFile(const QString &path, QSize size, QColor color, QSizeF dpi = QSizeF(72, 72),
                           QColor left = QColor()) {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(size));
    if (!dpi.isEmpty()) document->setDpi(dpi);
    document->makeWindowControllers();
    auto layer =
        GVBitmapLayer::layerWithImage(solidImage(size_t(size.width()), size_t(size.height()), color, left),
                                      QPointF(0, 0), document->sharedDocument());
    document->baseGroup()->addLayer(layer);
    ns::Error error;
    const bool saved =
        document->saveToFile(path, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs, &error);
    document->close();
    EXPECT_TRUE(saved) << error.description().toStdString();
    return saved;
}

inline QByteArray fileContents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Legacy raw pixels: rows of alpha, red, green, blue bytes (premultiplied), each row padded to a
// multiple of 16 bytes, every pixel the same.
inline QByteArray legacyPixels(int width, int height, QColor color) {
    const int bytesPerRow = (width * 4 + 15) / 16 * 16;
    QByteArray bytes(bytesPerRow * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            char *p = bytes.data() + y * bytesPerRow + x * 4;
            p[0] = char(color.alpha());
            p[1] = char(color.red() * color.alpha() / 255);
            p[2] = char(color.green() * color.alpha() / 255);
            p[3] = char(color.blue() * color.alpha() / 255);
        }
    return bytes;
}

// A legacy bitmap layer's dictionary: visible, opaque, the pixels at the origin (lower left) given.
inline QVariantMap legacyBitmapLayer(int width, int height, QColor color, QPointF origin = QPointF(0, 0),
                                     const QString &name = QStringLiteral("Layer")) {
    return QVariantMap{
        {QStringLiteral("class"), QStringLiteral("GVBitmapLayer")},
        {QStringLiteral("visible"), true},
        {QStringLiteral("opacity"), 1.0},
        {QStringLiteral("compositingMode"), 0},
        {QStringLiteral("layerName"), name},
        {QStringLiteral("GVBitmapLayerImageDataKey"), legacyPixels(width, height, color)},
        {QStringLiteral("GVBitmapLayerSizeKey"), QStringLiteral("{%1, %2}").arg(width).arg(height)},
        {QStringLiteral("GVBitmapLayerDrawDelta"),
         QStringLiteral("{%1, %2}").arg(origin.x()).arg(origin.y())},
    };
}

// A legacy file's property list: the canvas and its layers (top layer first).
inline QByteArray legacyFile(QSize canvas, const QVariantList &layers,
                             ns::PropertyList::Format format = ns::PropertyList::Format::Binary) {
    const QVariantMap root{
        {QStringLiteral("canvasSize"), QStringLiteral("{%1, %2}").arg(canvas.width()).arg(canvas.height())},
        {QStringLiteral("LayersList"), layers},
        {QStringLiteral("dpi"), QStringLiteral("{300, 300}")}};
    return ns::PropertyList::dataWithPropertyList(root, format);
}

// Collects the log lines written while it lives.
class LogLines {
public:
    LogLines() {
        previous_ = ns::setLogSink([this](const QString &line) {
            std::lock_guard lock(mutex_);
            lines_ << line;
        });
    }
    ~LogLines() { ns::setLogSink(previous_); }
    QStringList lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const QString &text) const {
        for (const QString &line : lines())
            if (line.contains(text)) return true;
        return false;
    }

private:
    ns::LogSink previous_;
    mutable std::mutex mutex_;
    QStringList lines_;
};

// The colour of the pixel at (x, y) from the top of an 8-bit image, as an RGBA8888 Qt image sees it.
inline QColor pixelAt(const cg::ImageRef &image, int x, int y) {
    return image->toQImage(QImage::Format_RGBA8888).pixelColor(x, y);
}
