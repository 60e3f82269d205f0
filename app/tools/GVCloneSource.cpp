/*
 * Keeps the clone tool's source and destination points behind one mutex, and turns a click into a
 * new source. setupSourceLocationWithEvent follows the mouse to its release and hands the last
 * point to defineSourceAtPoint, which rounds it, records the layer and tells the document's
 * listeners. Defining a source clears the destination flag but leaves the old destination point in
 * place, so test the flag before using that point.
 */
#include "tools/GVCloneSource.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVEvent.h"
#include "document/GVDocument.h"
#include "layers/GVLayer.h"
#include "ns/NotificationCenter.h"

#include <cmath>

namespace {

QPointF rounded(QPointF p) {
    return QPointF(std::round(p.x()), std::round(p.y()));
}

} // namespace

GVCloneSource &GVCloneSource::sharedCloneSource() {
    static GVCloneSource *source = new GVCloneSource();
    return *source;
}

QPointF GVCloneSource::sourceLocation() const {
    std::lock_guard lock(pointMutex_);
    return sourceLocation_;
}

void GVCloneSource::setSourceLocation(QPointF point) {
    std::lock_guard lock(pointMutex_);
    sourceLocation_ = point;
}

QPointF GVCloneSource::destLocation() const {
    std::lock_guard lock(pointMutex_);
    return destLocation_;
}

void GVCloneSource::setDestLocation(QPointF point) {
    std::lock_guard lock(pointMutex_);
    destLocation_ = point;
}

void GVCloneSource::reset() {
    hasSourceLocation_ = false;
    hasDestLocation_ = false;
    sourceLayer_.reset();
    // The setters take the mutex themselves, and it is not recursive, so reset must not hold it
    // while calling them.
    setSourceLocation(QPointF());
    setDestLocation(QPointF());
}

void GVCloneSource::defineSourceAtPoint(QPointF canvasPoint, const std::shared_ptr<GVLayer> &layer) {
    setSourceLocation(rounded(canvasPoint));
    hasSourceLocation_ = true;
    sourceLayer_ = layer;
    // The next stroke starts a new series at its own mouse-down point.
    hasDestLocation_ = false;
    // The option palettes refresh; the notification's object is the document.
    if (layer)
        if (auto document = std::dynamic_pointer_cast<GVDocument>(layer->document()))
            ns::NotificationCenter::defaultCenter().postNotificationName(
                QStringLiteral("GVToolDidChangeNotification"), document.get());
}

void GVCloneSource::setupSourceLocationWithEvent(GVCanvas *canvas, const std::shared_ptr<GVEvent> &event,
                                                 const std::shared_ptr<GVLayer> &layer) {
    if (!canvas || !event) return;
    QPointF point = rounded(canvas->canvasLocationFromGVEvent(*event));
    const quint64 mask =
        ns::Event::maskForType(ns::Event::LeftMouseUp) | ns::Event::maskForType(ns::Event::LeftMouseDragged);
    // A synthetic press skips the tracking, so the press point itself becomes the source.
    if (!canvas->handlingSyntheticMouseDown()) {
        for (;;) {
            QPointF canvasPoint;
            const GVEventPtr next = canvas->nextEventMatchingMask(mask, &canvasPoint, 8);
            // Without an event, tracking ends and the last point seen is used, starting with the
            // press point.
            if (!next) break;
            point = canvasPoint;
            if (next->type() == ns::Event::LeftMouseUp) break;
        }
    }
    defineSourceAtPoint(point, layer);
    canvas->updateCursors();
}
