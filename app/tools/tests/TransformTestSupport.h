#pragma once

#include "CropTestSupport.h"

#include "ci/CIImage.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/Menu.h"
#include "ns/Responder.h"
#include "ns/UndoManager.h"
#include "window/GVToolPaletteButtonsView.h"

#include <QElapsedTimer>
#include <QStringList>
#include <functional>

// The pieces the transform, offset and stroke accessories' tests share: a picture placed on the
// window's layer, menu commands through the responder chain, the canvas's messages, polling and
// pixel checksums.
namespace transformtest {

// Replaces the layer's pixels by the picture at the origin (canvas pixels) and forgets the undo
// steps of the set-up.
inline void placePicture(AccessoryWindow &w, const Pixels &pixels, QPointF origin) {
    w.layer->setCIImage(
        ci::CIImage::imageWithCGImage(pixels.image())->imageByTranslating(origin.x(), origin.y()));
    w.layer->commitDelta();
    if (auto *undo = w.document->undoManager()) undo->removeAllActions();
    AccessoryWindow::spin();
}

// A new bitmap layer of the picture at the origin, added on top of the document.
inline std::shared_ptr<GVBitmapLayer> addLayer(AccessoryWindow &w, const Pixels &pixels, QPointF origin) {
    auto layer = GVBitmapLayer::layerWithImage(pixels.image(), origin, w.document);
    w.document->baseGroup()->addLayer(layer);
    if (auto *undo = w.document->undoManager()) undo->removeAllActions();
    return layer;
}

// A menu command with the tag, sent through the window's responder chain as the menu sends it.
inline bool sendCommand(AccessoryWindow &w, const QString &action, qint64 tag = 0) {
    ns::setKeyWindowOverride(w.window);
    w.canvas->setFocus();
    ns::MenuItem item(QStringLiteral("command"), action);
    item.setTag(tag);
    const bool sent = ns::sendActionThroughChain(action, nullptr, &item);
    ns::setKeyWindowOverride(nullptr);
    AccessoryWindow::spin(5);
    return sent;
}

// Waits (up to five seconds, or the bound given) until the condition holds.
inline bool waitFor(const std::function<bool()> &condition, qint64 boundMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > boundMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The canvas's on-canvas messages while it lives.
struct MessageRecorder {
    QStringList messages;
    MessageRecorder() {
        GVCanvas::setNotificationPresenter(
            [this](GVCanvas *, const QString &text, int) { messages.push_back(text); });
    }
    ~MessageRecorder() { GVCanvas::setNotificationPresenter(nullptr); }
};

// An FNV-1a checksum of the committed pixels of the layer's frame.
inline quint64 checksum(const std::shared_ptr<GVBitmapLayer> &layer, const QRectF &rect) {
    const Pixels pixels = renderPixels(layer->translatedCIImageFromUndoContext(), rect);
    quint64 hash = 1469598103934665603ull;
    for (uint8_t byte : pixels.bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The four bytes of the committed pixel of the layer at the canvas point.
inline std::vector<uint8_t> pixelOf(const std::shared_ptr<GVBitmapLayer> &layer, QPointF at) {
    return renderPixels(layer->translatedCIImageFromUndoContext(), QRectF(at, QSizeF(1, 1))).bytes;
}

} // namespace transformtest
