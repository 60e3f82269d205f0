#pragma once

#include "cg/Image.h"
#include "ci/CIContext.h"
#include "document/GVDocument.h"
#include "foundation/GVCoreImageHelpers.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"

#include <QColor>
#include <QCoreApplication>
#include <array>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

// Pictures, documents and reference floods shared by the seed fill and the bitmap tool tests.

// Pixels of a picture as the layer stores them: 8-bit premultiplied RGBA, rows top-down.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    // The four bytes of the pixel at (x, y), y up from the bottom row.
    uint8_t *at(int x, int y) {
        return bytes.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
    }
    const uint8_t *at(int x, int y) const {
        return bytes.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
    }
    void set(int x, int y, QColor color) {
        uint8_t *p = at(x, y);
        const double a = color.alphaF();
        p[0] = uint8_t(std::lround(color.redF() * a * 255));
        p[1] = uint8_t(std::lround(color.greenF() * a * 255));
        p[2] = uint8_t(std::lround(color.blueF() * a * 255));
        p[3] = uint8_t(color.alpha());
    }

    static Pixels make(int width, int height, const std::function<QColor(int x, int y)> &color) {
        Pixels pixels{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.set(x, y, color(x, y));
        return pixels;
    }
    // One character per pixel, top row first: '#' → black, '.' → white, ' ' → transparent,
    // 'r' → red, 'g' → green, 'b' → blue, 'd' → a black one level lighter.
    static Pixels fromMap(const std::vector<const char *> &rows) {
        const int height = int(rows.size());
        const int width = int(std::strlen(rows[0]));
        return make(width, height, [&](int x, int y) {
            switch (rows[size_t(height - 1 - y)][x]) {
            case '#':
                return QColor(0, 0, 0);
            case '.':
                return QColor(255, 255, 255);
            case 'r':
                return QColor(255, 0, 0);
            case 'g':
                return QColor(0, 255, 0);
            case 'b':
                return QColor(0, 0, 255);
            case 'd':
                return QColor(1, 1, 1);
            default:
                return QColor(0, 0, 0, 0);
            }
        });
    }

    cg::ImageRef image() const {
        const cg::BitmapFormat format = cg::BitmapFormat::make(
            size_t(width), size_t(height), 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
            cg::ColorSpace::sRGB(), size_t(width) * 4);
        return cg::Image::create(format, bytes.data());
    }
};

// The pixels of an image over a canvas rectangle, 8-bit premultiplied RGBA.
inline Pixels renderPixels(const ci::CIImagePtr &image, const QRectF &rect) {
    Pixels pixels{int(rect.width()), int(rect.height()),
                  std::vector<uint8_t>(size_t(rect.width()) * size_t(rect.height()) * 4)};
    GVSharedCIContext()->render(image, pixels.bytes.data(), ptrdiff_t(pixels.width) * 4, rect,
                                ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    return pixels;
}

// Which pixels of a mask are chosen (alpha above one half), y up, row by row from the bottom.
inline std::vector<bool> chosen(const Pixels &mask) {
    std::vector<bool> result(size_t(mask.width) * size_t(mask.height));
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            result[size_t(y) * size_t(mask.width) + size_t(x)] = mask.at(x, y)[3] > 127;
    return result;
}

// The plain four-way flood of the pixels within the tolerance of the start pixel in every channel.
inline std::vector<bool> referenceFlood(const Pixels &pixels, int startX, int startY, int tolerance) {
    std::vector<bool> result(size_t(pixels.width) * size_t(pixels.height));
    const uint8_t *s = pixels.at(startX, startY);
    auto matches = [&](int x, int y) {
        const uint8_t *p = pixels.at(x, y);
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(p[c]) - int(s[c])) > tolerance) return false;
        return true;
    };
    std::queue<std::pair<int, int>> queue;
    queue.push({startX, startY});
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop();
        if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) continue;
        const size_t i = size_t(y) * size_t(pixels.width) + size_t(x);
        if (result[i] || !matches(x, y)) continue;
        result[i] = true;
        queue.push({x - 1, y});
        queue.push({x + 1, y});
        queue.push({x, y - 1});
        queue.push({x, y + 1});
    }
    return result;
}

// A document (without a window unless a canvas is given) of the depth, holding one bitmap layer of
// the pixels at the origin.
struct FillDocument {
    explicit FillDocument(const Pixels &pixels, int depthMode = 0, QSizeF canvasSize = QSizeF()) {
        document = GVDocument::create();
        document->setCanvasSize(canvasSize.isEmpty() ? QSizeF(pixels.width, pixels.height) : canvasSize);
        if (depthMode) document->setBitDepthMode(depthMode);
        layer = GVBitmapLayer::layerWithImage(pixels.image(), QPointF(0, 0), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        QCoreApplication::processEvents();
        document->undoManager()->removeAllActions();
    }
    ~FillDocument() { document->close(); }
    FillDocument(const FillDocument &) = delete;
    FillDocument &operator=(const FillDocument &) = delete;

    // The layer's committed pixels, 8-bit.
    Pixels layerPixels() const {
        return renderPixels(layer->translatedCIImageFromUndoContext(), layer->frame());
    }

    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
};

#include "cg/Path.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "layers/tests/QuietCanvasTestSupport.h"
#include "tools/GVSeedFillCPU.h"

#include <QThread>

#include <QStringList>
#include <deque>
#include <map>

// A canvas double for the bitmap tools: it hands out a scripted sequence of events (their window
// location is their canvas point, and the canvas view's coordinates are the canvas's), records the
// bubble texts, ornaments and selection transforms, and owns a real selection mask.
class ToolCanvas : public QuietCanvas {
public:
    // ---- GVCanvasInterface ----
    void setCanvasNeedsDisplayInRect(const QRectF &rect) override {
        canvasRedraws.push_back(rect);
        redrawnOnMainThread = redrawnOnMainThread && QThread::currentThread() == qApp->thread();
    }
    void setSurfaceNeedsDisplayInViewRect(const QRectF &rect) override { surfaceRedraws.push_back(rect); }

    // ---- GVLayerCanvasServices ----
    void showNotificationWithString(const QString &text, int) override { notices << text; }
    int selectedToolTag() const override { return toolTag; }
    QColor paletteFillColor() const override { return fillColor; }
    QColor paletteStrokeColor() const override { return strokeColor; }
    std::optional<ns::Event> nextTrackingEventMatchingMask(quint64 mask, QPointF *canvasPoint, int) override {
        while (!events.empty()) {
            const ns::Event event = events.front();
            events.pop_front();
            if (!(event.mask() & mask)) continue;
            if (canvasPoint) *canvasPoint = event.locationInWindow();
            return event;
        }
        return std::nullopt;
    }
    QPointF canvasPointForEvent(const ns::Event &event) const override { return event.locationInWindow(); }
    bool handlingSyntheticMouseDown() const override { return synthetic; }
    void bubbleWindowWithTextOverCursor(const QString &text) override { bubbles << text; }
    void hideBubbleWindow() override { ++bubbleHides; }
    std::shared_ptr<void> addSurfaceOrnamentWithDrawer(OrnamentDrawer drawer) override {
        auto token = std::make_shared<int>(++ornamentCount);
        ornaments[token.get()] = std::move(drawer);
        return token;
    }
    void removeSurfaceOrnamentWithToken(const std::shared_ptr<void> &token) override {
        ornaments.erase(token.get());
    }
    void transformSelection(int sender) override { transforms.push_back(sender); }
    std::shared_ptr<GVSelectionMask> selectionMaskLayer() override {
        if (!mask)
            if (auto doc = document.lock())
                mask = GVSelectionMask::selectionMaskWithSize(doc->canvasBounds().size(), doc);
        return mask;
    }
    std::shared_ptr<GVSelectionMask> selectionMaskLayerIfExists() const override { return mask; }
    bool hasSelection() const override { return mask && mask->selectionBounds().width() >= 1; }
    bool shouldRestrictToSelection() const override { return hasSelection(); }
    QRectF selectionBounds() const override { return mask ? mask->selectionBounds() : QRectF(); }

    // ---- Scripting the gesture ----
    static ns::Event press(QPointF point, quint64 flags = 0, int clicks = 1) {
        return ns::Event::mouseEvent(ns::Event::LeftMouseDown, point, flags, 0, nullptr, clicks);
    }
    // The drag events to `to` and the release there.
    void dragTo(QPointF to, quint64 flags = 0) {
        events.push_back(ns::Event::mouseEvent(ns::Event::LeftMouseDragged, to, flags, 0, nullptr));
        events.push_back(ns::Event::mouseEvent(ns::Event::LeftMouseUp, to, flags, 0, nullptr));
    }
    void release(QPointF at) {
        events.push_back(ns::Event::mouseEvent(ns::Event::LeftMouseUp, at, 0, 0, nullptr));
    }
    void selectRect(const QRectF &rect) {
        selectionMaskLayer()->placeBezierPath(cg::Path::bezierPathWithRect(rect), 0);
    }

    std::weak_ptr<GVDocumentInterface> document;
    std::shared_ptr<GVSelectionMask> mask;
    int toolTag = -1;
    QColor fillColor = QColor(0, 0, 255);
    QColor strokeColor = QColor(255, 0, 0);
    bool synthetic = false;
    std::deque<ns::Event> events;
    QStringList notices;
    QStringList bubbles;
    int bubbleHides = 0;
    int ornamentCount = 0;
    std::map<void *, OrnamentDrawer> ornaments;
    std::vector<int> transforms;
    std::vector<QRectF> surfaceRedraws;
    std::vector<QRectF> canvasRedraws;
    bool redrawnOnMainThread = true;
};

// A document with a tool canvas and one bitmap layer, its undo history empty.
struct ToolDocument {
    explicit ToolDocument(const Pixels &pixels, QSizeF canvasSize = QSizeF(),
                          QPointF layerOrigin = QPointF()) {
        GVSeedFillCPU::install();
        canvas = std::make_shared<ToolCanvas>();
        document = GVDocument::create();
        canvas->document = document;
        document->setCanvas(canvas);
        // Opens the document as the program does (no window factory is installed in tests).
        document->makeWindowControllers();
        document->setCanvasSize(canvasSize.isEmpty() ? QSizeF(pixels.width, pixels.height) : canvasSize);
        layer = GVBitmapLayer::layerWithImage(pixels.image(), layerOrigin, document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        endEvent();
        document->undoManager()->removeAllActions();
    }
    ~ToolDocument() {
        canvas->mask.reset();
        document->close();
    }
    ToolDocument(const ToolDocument &) = delete;
    ToolDocument &operator=(const ToolDocument &) = delete;

    // Ends the current event: the undo group of the changes made so far closes.
    void endEvent() { QCoreApplication::processEvents(); }
    ns::UndoManager &undo() { return *document->undoManager(); }
    // The layer's committed pixels over its frame, 8-bit.
    Pixels layerPixels() const {
        return renderPixels(layer->translatedCIImageFromUndoContext(), layer->frame());
    }
    // One committed pixel at a canvas point, premultiplied 8-bit.
    std::array<int, 4> pixelAt(int x, int y) const {
        const Pixels one = renderPixels(layer->translatedCIImageFromUndoContext(), QRectF(x, y, 1, 1));
        return {one.bytes[0], one.bytes[1], one.bytes[2], one.bytes[3]};
    }

    std::shared_ptr<ToolCanvas> canvas;
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
};
