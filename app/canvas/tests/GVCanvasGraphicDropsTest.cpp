/*
 * A colour or gradient dropped on the canvas reaches a graphic through the table of callbacks that
 * GVCanvas::dropHooks() returns. GraphicHooks swaps in lambdas that record into one Graphic and
 * puts the saved table back when it goes out of scope. The tests fill a pasteboard, let the canvas
 * conclude the drop and then read what the Graphic was given.
 */
#include "CanvasTestSupport.h"
#include "filters/GVGradientConfig.h"
#include "ns/Pasteboard.h"
#include "ns/UndoManager.h"

#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// A shape graphic as the drop hooks see it: a 200 × 100 rectangle recording what it was given.
struct Graphic {
    QColor color;
    bool stroke = false;
    QPointF start, end;
    // Negative until a gradient arrives, so a radius of 0 handed over can be told from none.
    double radius = -1;
};

// Installs hooks that find the graphic under (50, 50) and restores the hooks afterwards.
struct GraphicHooks {
    // The table is copied into saved before the body changes it. The lambda that finds the graphic
    // captures this, so the object must stay in place while the hooks are installed.
    explicit GraphicHooks(bool strokeWell) : saved(GVCanvas::dropHooks()) {
        auto &hooks = GVCanvas::dropHooks();
        hooks.graphicUnderPoint = [this](GVCanvas *, QPointF at) {
            // Matches one point only. The drop at (50.5, 50.7) is therefore found only if the
            // canvas rounds both coordinates down; rounding to nearest would give 51.
            return at == QPointF(50, 50) ? std::shared_ptr<void>(graphic) : nullptr;
        };
        hooks.graphicBounds = [](const std::shared_ptr<void> &) { return QRectF(0, 0, 200, 100); };
        hooks.setGraphicColor = [](const std::shared_ptr<void> &g, const QColor &color, bool stroke) {
            static_cast<Graphic *>(g.get())->color = color;
            static_cast<Graphic *>(g.get())->stroke = stroke;
        };
        hooks.setGraphicGradient = [](const std::shared_ptr<void> &g, const QVariantMap &, QPointF s,
                                      QPointF e, double r) {
            auto *target = static_cast<Graphic *>(g.get());
            target->start = s;
            target->end = e;
            target->radius = r;
        };
        hooks.strokeIsActiveColorWell = [strokeWell] { return strokeWell; };
    }
    ~GraphicHooks() { GVCanvas::dropHooks() = saved; }
    GVCanvas::DropHooks saved;
    std::shared_ptr<Graphic> graphic = std::make_shared<Graphic>();
};

} // namespace

TEST(CanvasGraphicDrops, AColourOnAGraphicSetsItsStrokeWhenTheStrokeWellIsActive) {
    CanvasWindow w(QSizeF(400, 300));
    GraphicHooks hooks(true);
    auto *data = new QMimeData;
    data->setColorData(QColor(0, 128, 0));
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    pasteboard->setMimeData(data);
    delete data;
    EXPECT_TRUE(w.canvas->dragOperationForPasteboard(*pasteboard, {50, 50})) << "no bitmap layer, a graphic";
    EXPECT_FALSE(w.canvas->dragOperationForPasteboard(*pasteboard, {300, 200}));
    // The graphic's change is an undo action, which the drop names.
    auto set = GVCanvas::dropHooks().setGraphicColor;
    // Wraps the recording hook so that the change registers an undo action, even an empty one, for
    // the drop to name. The lambda refers to w, which outlives it because hooks is declared later
    // and destroyed first.
    GVCanvas::dropHooks().setGraphicColor = [&w, set](const std::shared_ptr<void> &g, const QColor &c,
                                                      bool s) {
        w.document->undoManager()->registerUndoWithTarget(static_cast<const void *>(g.get()), [] {});
        set(g, c, s);
    };
    w.document->undoManager()->beginUndoGrouping();
    w.canvas->concludeDrop(*pasteboard, {50.5, 50.7}, false);
    w.document->undoManager()->endUndoGrouping();
    EXPECT_EQ(hooks.graphic->color, QColor(0, 128, 0));
    EXPECT_TRUE(hooks.graphic->stroke);
    EXPECT_EQ(w.document->undoManager()->undoActionName(), "Set Stroke Color");
}

TEST(CanvasGraphicDrops, GradientsOnAGraphicRunAcrossOrFromItsCentre) {
    CanvasWindow w(QSizeF(400, 300));
    GraphicHooks hooks(false);
    auto gradient = ns::Pasteboard::pasteboardWithUniqueName();
    gradient->setPropertyList(QVariantMap{{"gradientType", 0}}, kUTTypeOrviaGradient);
    w.canvas->concludeDrop(*gradient, {50, 50}, false);
    EXPECT_EQ(hooks.graphic->start, QPointF(0, 0));
    EXPECT_EQ(hooks.graphic->end, QPointF(200, 0));
    gradient->setPropertyList(QVariantMap{{"gradientType", 1}}, kUTTypeOrviaGradient);
    w.canvas->concludeDrop(*gradient, {50, 50}, false);
    // The bounds are 200 × 100, so the centre is (100, 50) and the radius is half the longer side,
    // 200 / 2 = 100.
    EXPECT_EQ(hooks.graphic->start, QPointF(100, 50));
    EXPECT_EQ(hooks.graphic->radius, 100);
}
