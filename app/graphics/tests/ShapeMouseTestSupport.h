#pragma once

// A canvas that answers a shape layer's tracking loops from a script of events whose locations are
// canvas points (an empty script ends the loop as a canvas that went away would), and a fixture that
// presses on the layer through it.

#include "ShapeLayerTestSupport.h"
#include "ns/Event.h"
#include "ns/UndoManager.h"

#include <QPainterPath>
#include <deque>
#include <functional>

// Answers the layer's tracking requests from a script of events whose locations are canvas points.
class ScriptCanvas : public ServicesCanvas {
public:
    static ns::Event mouse(ns::Event::Type type, QPointF at, quint64 flags = 0, int clicks = 1) {
        return ns::Event::mouseEvent(type, at, flags, 0, nullptr, clicks);
    }
    static ns::Event key(ns::Event::Type type, quint16 code) {
        return ns::Event::keyEvent(type, QPointF(), 0, 0, nullptr, QString(), QString(), false, code);
    }
    void drag(QPointF to, quint64 flags = 0) {
        script.push_back(mouse(ns::Event::LeftMouseDragged, to, flags));
    }
    void release(QPointF at, int clicks = 1) {
        script.push_back(mouse(ns::Event::LeftMouseUp, at, 0, clicks));
    }

    std::optional<ns::Event> nextTrackingEventMatchingMask(quint64 mask, QPointF *canvasPoint, int) override {
        while (!script.empty()) {
            ns::Event next = script.front();
            script.pop_front();
            if (!(mask & next.mask())) continue;
            if (canvasPoint) *canvasPoint = next.locationInWindow();
            return next;
        }
        return std::nullopt;
    }
    QPointF canvasPointForEvent(const ns::Event &event) const override { return event.locationInWindow(); }
    void bubbleWindowWithTextOverCursor(const QString &text) override { bubbles.push_back(text); }
    void hideBubbleWindow() override { ++bubbleHides; }
    Qt::KeyboardModifiers currentEventModifierFlags() const override { return heldKeys; }
    void addCanvasCursorRect(const QRectF &rect, const ns::CursorPtr &cursor,
                             CursorRectBlock block) override {
        regions.push_back({rect, cursor, std::move(block)});
    }
    void addCanvasCursorPathWithContains(const QPainterPath &path, const ns::CursorPtr &cursor,
                                         std::function<bool(QPointF)> contains) override {
        pathRegions.push_back({path, cursor, std::move(contains)});
    }
    void setHighlightGraphic(const std::shared_ptr<GVGraphicBase> &graphic,
                             const std::shared_ptr<GVLayer> &) override {
        highlighted = graphic;
    }
    void flags(quint64 held) {
        script.push_back(ns::Event::keyEvent(ns::Event::FlagsChanged, QPointF(), held, 0, nullptr, QString(),
                                             QString(), false, 0));
    }

    struct Region {
        QRectF rect;
        ns::CursorPtr cursor;
        CursorRectBlock block;
    };
    struct PathRegion {
        QPainterPath path;
        ns::CursorPtr cursor;
        std::function<bool(QPointF)> contains;
    };
    std::vector<PathRegion> pathRegions;
    std::deque<ns::Event> script;
    std::vector<QString> bubbles;
    int bubbleHides = 0;
    Qt::KeyboardModifiers heldKeys;
    std::vector<Region> regions;
    std::shared_ptr<GVGraphicBase> highlighted;
};

struct MouseFixture : ShapeLayerFixture {
    std::shared_ptr<ScriptCanvas> canvas = std::make_shared<ScriptCanvas>();
    MouseFixture() {
        document->canvasView = canvas;
        QCoreApplication::processEvents();
        document->undoManager()->removeAllActions();
    }
    ns::UndoManager &undo() { return *document->undoManager(); }
    // One press at the point, then the script, inside one undo group; answers whether it recorded.
    bool press(QPointF at, quint64 flags = 0) {
        return recordsStep(undo(), [&] {
            layer->mouseDown(ScriptCanvas::mouse(ns::Event::LeftMouseDown, at, flags), *canvas);
        });
    }
};
