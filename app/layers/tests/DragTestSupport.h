/*
 * Plays scripted mouse drags into layer code and records what that code shows and asks for. A test
 * queues the press and later events, then hands the canvas to a layer's mouse loop, which pulls
 * the events from the queue and sends its snapping through one shared guide shape. A fixture ties
 * that canvas to a document holding one bitmap layer. Queue the events before the loop starts, or
 * add them from the hook that runs ahead of each request, because an exhausted queue answers with
 * no event instead of waiting.
 */
#pragma once

#include "GVBitmapLayerTestSupport.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSnapShapeInterface.h"

#include <QStringList>
#include <cmath>
#include <deque>
#include <functional>
#include <vector>

// A snapping object with vertical guides: a rectangle whose left or right edge comes within the
// reach of a guide moves onto it.
class GuideSnapShape : public GVSnapShapeInterface {
public:
    void addSnapRect(const QRectF &) override {}
    // The first match wins, not the nearest: guides are tried in order, the left edge before the
    // right. With a guide at 50 and reach 3, a left edge at 48 moves the rectangle by 2. A
    // distance equal to the reach still snaps. Without a match *snapped is left untouched.
    bool snap(const QRectF &rect, QRectF *snapped) const {
        for (double guide : guides) {
            for (double edge : {rect.left(), rect.right()}) {
                if (std::abs(edge - guide) <= reach) {
                    *snapped = rect.translated(guide - edge, 0);
                    return true;
                }
            }
        }
        return false;
    }
    std::vector<double> guides;
    double reach = 3;
};

// A canvas double for the layers' mouse loops: it hands out a scripted sequence of events (their
// locations are canvas points), snaps with a GuideSnapShape and records what the loops show and ask.
class DragCanvas : public RecordingCanvas, public GVLayerCanvasServices {
public:
    // ---- The script ----
    void press(QPointF at, quint64 flags = 0) { pressEvent = event(ns::Event::LeftMouseDown, at, flags); }
    void drag(QPointF to, quint64 flags = 0) {
        script.push_back(event(ns::Event::LeftMouseDragged, to, flags));
    }
    // The event's location is the origin, not the last mouse position.
    void flags(quint64 flags) { script.push_back(event(ns::Event::FlagsChanged, QPointF(), flags)); }
    void release(QPointF at, quint64 flags = 0) {
        script.push_back(event(ns::Event::LeftMouseUp, at, flags));
    }
    static ns::Event event(ns::Event::Type type, QPointF at, quint64 flags) {
        return ns::Event::mouseEvent(type, at, flags, 0, nullptr);
    }

    // ---- GVLayerCanvasServices ----
    void showNotificationWithString(const QString &text, int) override { notices << text; }
    std::optional<ns::Event> nextTrackingEventMatchingMask(quint64 mask, QPointF *canvasPoint,
                                                           int options) override {
        // Counted before the queue is examined, so a request that finds no event counts too.
        ++eventRequests;
        // Runs before the queue is read, so the hook can still append the event that this request
        // returns.
        if (beforeEachEvent) beforeEachEvent();
        while (!script.empty()) {
            ns::Event next = script.front();
            script.pop_front();
            // An event outside the mask is dropped, not kept for a later request with another
            // mask.
            if (!(mask & next.mask())) continue;
            QPointF p = next.locationInWindow();
            // Bit 0 of the options floors the point, so -0.5 becomes -1. The returned event keeps
            // its unfloored location.
            if (options & 1) p = QPointF(std::floor(p.x()), std::floor(p.y()));
            if (canvasPoint) *canvasPoint = p;
            return next;
        }
        return std::nullopt;
    }
    std::shared_ptr<GVSnapShapeInterface> snapShape() override {
        ++snapShapesMade;
        // The same shape is returned for every request, so guides set by a test beforehand apply
        // to the whole drag.
        return shape;
    }
    bool shouldDisableSnapping() const override { return snappingDisabled; }
    bool snapRect(GVSnapShapeInterface &s, const QRectF &rect, QRectF *snapped) override {
        snapRequests.push_back(rect);
        // The cast is unchecked: the shape passed in must be a GuideSnapShape, such as the one
        // from snapShape().
        return static_cast<GuideSnapShape &>(s).snap(rect, snapped);
    }
    void clearOrnamentsInCanvas(GVSnapShapeInterface &) override { ++ornamentClears; }
    void cleanupInCanvas(GVSnapShapeInterface &) override { ++cleanups; }
    void bubbleWindowWithTextOverCursor(const QString &text) override { bubbles << text; }
    void hideBubbleWindow() override { ++bubbleHides; }
    void updateCanvasSizeLabel() override { ++sizeLabelUpdates; }
    void startDragWithLayer(const std::shared_ptr<GVLayer> &layer, const ns::Event &) override {
        dragOuts.push_back(layer);
    }
    void selectLayerInPalette(const std::shared_ptr<GVLayer> &layer) override {
        paletteSelections.push_back(layer);
    }
    std::shared_ptr<GVGradientConfig> gradientConfig() const override { return gradient; }

    // Kept apart from the script, because the press is passed to the loop as an argument and not
    // pulled from the queue.
    ns::Event pressEvent = event(ns::Event::LeftMouseDown, QPointF(), 0);
    std::deque<ns::Event> script;
    std::function<void()> beforeEachEvent;
    std::shared_ptr<GuideSnapShape> shape = std::make_shared<GuideSnapShape>();
    bool snappingDisabled = false;
    std::shared_ptr<GVGradientConfig> gradient;
    int eventRequests = 0, snapShapesMade = 0, ornamentClears = 0, cleanups = 0, bubbleHides = 0,
        sizeLabelUpdates = 0;
    std::vector<QRectF> snapRequests;
    QStringList bubbles, notices;
    std::vector<std::shared_ptr<GVLayer>> dragOuts, paletteSelections;
};

// A bitmap layer in a document whose canvas is a DragCanvas, the undo history empty.
struct DragFixture {
    explicit DragFixture(QSizeF layerSize = QSizeF(20, 10), QSizeF canvasSize = QSizeF(100, 80)) {
        document = BitmapTestDocument::make(canvasSize);
        canvas = std::make_shared<DragCanvas>();
        document->canvasView = canvas;
        layer = GVBitmapLayer::layerWithSize(layerSize, document);
        document->base->addLayer(layer);
        // Pending events run before the history is emptied, so that undo actions they register are
        // removed as well.
        QCoreApplication::processEvents();
        document->undoManager()->removeAllActions();
    }
    ~DragFixture() { document->close(); }
    // A copy would close the shared document a second time.
    DragFixture(const DragFixture &) = delete;
    DragFixture &operator=(const DragFixture &) = delete;

    ns::UndoManager &undo() { return *document->undoManager(); }
    // Runs the scripted move drag on the layer; answers the move count.
    int moveLayer() {
        // Stays -1 if the loop returns without writing a count, which tells that apart from a
        // count of zero.
        int count = -1;
        layer->beginMovingImageWithMouse(canvas->pressEvent, *canvas, &count);
        return count;
    }

    std::shared_ptr<BitmapTestDocument> document;
    std::shared_ptr<DragCanvas> canvas;
    std::shared_ptr<GVBitmapLayer> layer;
};
