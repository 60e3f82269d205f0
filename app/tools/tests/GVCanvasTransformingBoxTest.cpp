#include "tools/GVCanvasTransformingBox.h"
#include "canvas/GVCanvasFrameMove.h"
#include "ns/UndoManager.h"
#include "tools/GVToolsRegistration.h"

#include <deque>
#include <gtest/gtest.h>

namespace {
GVFrameMoveEventSource events(std::deque<GVFrameMoveEvent> list) {
    auto queue = std::make_shared<std::deque<GVFrameMoveEvent>>(std::move(list));
    return [queue]() -> std::optional<GVFrameMoveEvent> {
        if (queue->empty()) return std::nullopt;
        GVFrameMoveEvent e = queue->front();
        queue->pop_front();
        return e;
    };
}
using E = GVFrameMoveEvent;
} // namespace

TEST(TransformingBox, FrameMoveIsOneUndoStepAndLocksToAnAxisWithShift) {
    auto box = GVCanvasTransformingBox::transformingBoxWithFrame(QRectF(10, 20, 30, 40));
    auto undo = std::make_shared<ns::UndoManager>();
    box->setUndoManager(undo);
    int calls = 0;
    undo->beginUndoGrouping();
    box->trackFrameMove({5.7, 5.2}, false,
                        events({{E::Dragged, {8, 9}}, {E::Dragged, {15.9, 7.5}}, {E::Up, {15.9, 7.5}}}),
                        [&](const E &) {
                            ++calls;
                            return true;
                        });
    undo->endUndoGrouping();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(box->transformedFrame(), QRectF(20, 22, 30, 40)) << "floored points: moved by (10, 2)";
    EXPECT_FALSE(box->inChangeTransaction());
    undo->undo();
    EXPECT_EQ(box->transformedFrame(), QRectF(10, 20, 30, 40));

    box->trackFrameMove({0, 0}, true, events({{E::Dragged, {3, 12}, true}}), {});
    EXPECT_EQ(box->transformedFrame(), QRectF(10, 32, 30, 40)) << "vertical only";
    box->trackFrameMove({0, 0}, false, events({{E::Dragged, {-7, 2}, true}}), {});
    EXPECT_EQ(box->transformedFrame(), QRectF(3, 32, 30, 40)) << "horizontal only";
}

TEST(TransformingBox, RefusesBadFramesStopsOnTheCallbackAndStaysInsideItsLimit) {
    auto box = GVCanvasTransformingBox::transformingBoxWithFrame(QRectF(0, 0, 10, 10));
    box->setTransformedFrame(QRectF(0, 0, 0, 5));
    box->setTransformedFrame(QRectF(0, 0, qInf(), 5));
    EXPECT_EQ(box->transformedFrame(), QRectF(0, 0, 10, 10));
    box->trackFrameMove({0, 0}, false, events({{E::Dragged, {1, 1}}, {E::Dragged, {50, 50}}}),
                        [](const E &e) { return e.canvasPoint.x() < 1; });
    EXPECT_EQ(box->transformedFrame(), QRectF(1, 1, 10, 10)) << "the callback's NO keeps what was reached";
    box->setConstrainToFrame(QRectF(0, 0, 100, 100));
    box->trackFrameMove({0, 0}, false, events({{E::Dragged, {500, -500}}}), {});
    EXPECT_EQ(box->transformedFrame(), QRectF(90, 0, 10, 10));
}

TEST(TransformingBox, RegistrationInstallsTheCanvasFrameMove) {
    GVToolsRegister();
    ASSERT_TRUE(GVCanvasFrameMoveHook());
    const QRectF moved = GVCanvasFrameMoveHook()(QRectF(0, 0, 5, 5), {1, 1}, false,
                                                 events({{E::Dragged, {4, 6}}, {E::Up, {4, 6}}}), {});
    EXPECT_EQ(moved, QRectF(3, 5, 5, 5));
}
