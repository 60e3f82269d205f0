/*
 * Drives a transforming box through its tracking loops with scripted events instead of a real
 * mouse, then reads back the frame, the flips and the undo stack. The helpers turn a list into a
 * source that hands out one event per call and nothing at the end, so a loop ends even when its
 * list has no release. Undo checks open a group around the drag, because one step is what a group
 * becomes. The image tests send a gradient through the preview and through the full-quality
 * result, and compare both the pixels and the image graph. Points and rectangles are in a canvas
 * space where y grows upwards.
 */
#include "tools/GVCanvasTransformingBox.h"
#include "canvas/GVCanvasFrameMove.h"
#include "ci/CIContext.h"
#include "ci/CIRect.h"
#include "ns/UndoManager.h"
#include "tools/GVCanvasFourPointTransformingShape.h"
#include "tools/GVToolsRegistration.h"

#include <deque>
#include <gtest/gtest.h>

namespace {
// The queue sits behind a shared pointer so that copies of the returned source go on from the same
// position instead of replaying the list. An empty queue gives nullopt on that call and on later
// ones, which is how a list without an Up still ends the tracking.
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
    // The press floors to (5, 5) and the last drag to (15, 7), which gives the move of (10, 2).
    // Without the flooring it would be (10.2, 2.3). The callback counts the two drags but not the
    // release.
    box->trackFrameMove({5.7, 5.2}, false,
                        events({{E::Dragged, {8, 9}}, {E::Dragged, {15.9, 7.5}}, {E::Up, {15.9, 7.5}}}),
                        [&](const E &) {
                            ++calls;
                            return true;
                        });
    undo->endUndoGrouping();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(box->transformedFrame(), QRectF(20, 22, 30, 40)) << "floored points: moved by (10, 2)";
    // A tracking call closes the transaction it opens, so none may be left open once it returns.
    EXPECT_FALSE(box->inChangeTransaction());
    undo->undo();
    EXPECT_EQ(box->transformedFrame(), QRectF(10, 20, 30, 40));

    // The larger travel picks the axis: of (3, 12) only the 12 counts, taking y from 20 to 32. The
    // list has no release, so the end of the source finishes the move.
    box->trackFrameMove({0, 0}, true, events({{E::Dragged, {3, 12}, true}}), {});
    EXPECT_EQ(box->transformedFrame(), QRectF(10, 32, 30, 40)) << "vertical only";
    // This call starts with the flag off, yet the move still locks, because the drag event itself
    // carries Shift. Of (-7, 2) the horizontal part is the larger, so x goes from 10 to 3 and y
    // stays at 32.
    box->trackFrameMove({0, 0}, false, events({{E::Dragged, {-7, 2}, true}}), {});
    EXPECT_EQ(box->transformedFrame(), QRectF(3, 32, 30, 40)) << "horizontal only";
}

TEST(TransformingBox, RefusesBadFramesStopsOnTheCallbackAndStaysInsideItsLimit) {
    auto box = GVCanvasTransformingBox::transformingBoxWithFrame(QRectF(0, 0, 10, 10));
    // A frame with no width, or with an infinite one, is dropped whole: the box keeps the frame it
    // had and does not take over the usable parts.
    box->setTransformedFrame(QRectF(0, 0, 0, 5));
    box->setTransformedFrame(QRectF(0, 0, qInf(), 5));
    EXPECT_EQ(box->transformedFrame(), QRectF(0, 0, 10, 10));
    // The first drag moves the box to (1, 1) before the callback sees it. There x is not below 1,
    // so the answer is false and the drag to (50, 50) is never applied.
    box->trackFrameMove({0, 0}, false, events({{E::Dragged, {1, 1}}, {E::Dragged, {50, 50}}}),
                        [](const E &e) { return e.canvasPoint.x() < 1; });
    EXPECT_EQ(box->transformedFrame(), QRectF(1, 1, 10, 10)) << "the callback's NO keeps what was reached";
    // The limit holds the box inside by moving it, not by cutting it. From (1, 1) a drag of (500,
    // -500) stops at x = 100 - 10 = 90 and at y = 0, and the size stays 10 by 10.
    box->setConstrainToFrame(QRectF(0, 0, 100, 100));
    box->trackFrameMove({0, 0}, false, events({{E::Dragged, {500, -500}}}), {});
    EXPECT_EQ(box->transformedFrame(), QRectF(90, 0, 10, 10));
}

TEST(TransformingBox, RegistrationInstallsTheCanvasFrameMove) {
    GVToolsRegister();
    // The hook is called in the next statement, so the test has to stop here if registration
    // installed none.
    ASSERT_TRUE(GVCanvasFrameMoveHook());
    // The hook takes a plain rectangle and returns the moved one, so a caller needs no box of its
    // own. The travel from (1, 1) to (4, 6) is (3, 5), which becomes the new origin.
    const QRectF moved = GVCanvasFrameMoveHook()(QRectF(0, 0, 5, 5), {1, 1}, false,
                                                 events({{E::Dragged, {4, 6}}, {E::Up, {4, 6}}}), {});
    EXPECT_EQ(moved, QRectF(3, 5, 5, 5));
}

namespace {
// The same shared queue as in events(), but this kind of source is called with a bool. The script
// ignores it and hands out its events in order whatever the tracking loop passes.
GVTransformKnobEventSource knobEvents(std::deque<GVTransformKnobEvent> list) {
    auto queue = std::make_shared<std::deque<GVTransformKnobEvent>>(std::move(list));
    return [queue](bool) -> std::optional<GVTransformKnobEvent> {
        if (queue->empty()) return std::nullopt;
        GVTransformKnobEvent e = queue->front();
        queue->pop_front();
        return e;
    };
}
using K = GVTransformKnobEvent;
// Shift and Alt belong to the single event, so a script can change them in the middle of a drag,
// independently of the state given for the press.
K drag(QPointF p, bool shift = false, bool option = false) {
    return {K::Dragged, p, shift, option};
}
} // namespace

TEST(TransformingBox, KnobDragsMirrorKeepTheRatioGrowFromTheCentreAndSlide) {
    struct Case {
        const char *name;
        QRectF frame;
        // A default rectangle stands for no limit: the cases that use it grow or slide beyond
        // their starting frame.
        QRectF constraint;
        int knob;
        QPointF down;
        // The modifier state at the press. The events carry their own, and the case that releases
        // Alt relies on the two being different.
        bool shift, option;
        std::deque<K> events;
        QRectF expected;
        // Has a default so that only the mirroring case needs to name it.
        bool flippedHorizontally = false;
    };
    // Knob 5 is the middle of the right edge, knob 4 of the left and knob 3 the upper right
    // corner. With Shift, (150, 60) asks for factors 1.5 and 1.2; 1.5 wins and gives 150 by 75. A
    // limit 60 high allows only 60 / 50 = 1.2, hence 120 by 60. With Alt, 10 to the right adds 10
    // on both sides, hence x = -10 and width 120. While sliding, knob 5 takes only the horizontal
    // part of the pointer's (10, 10), and the key-up marked as a repeat does not end the slide.
    const Case cases[] = {
        {"knob 5 past the left edge mirrors and goes on as knob 4",
         {0, 0, 100, 50},
         {},
         5,
         {100, 25},
         false,
         false,
         {drag({-20, 25}), drag({-30, 25})},
         {-30, 0, 30, 50},
         true},
        {"Shift on a corner keeps the ratio with the larger factor",
         {0, 0, 100, 50},
         {},
         3,
         {100, 50},
         true,
         false,
         {drag({150, 60}, true)},
         {0, 0, 150, 75}},
        {"the constraint cuts it with the smaller factor, the opposite corner fixed",
         {0, 0, 100, 50},
         {0, 0, 200, 60},
         3,
         {100, 50},
         true,
         false,
         {drag({150, 60}, true)},
         {0, 0, 120, 60}},
        {"Alt doubles the travel about the centre",
         {0, 0, 100, 50},
         {},
         5,
         {100, 25},
         false,
         true,
         {drag({110, 25}, false, true)},
         {-10, 0, 120, 50}},
        {"releasing Alt starts again from the reference frame",
         {0, 0, 100, 50},
         {},
         5,
         {100, 25},
         false,
         true,
         {drag({110, 25}, false, true), {K::FlagsChanged, {110, 25}, false, false}},
         {0, 0, 110, 50}},
        {"the space bar slides the box, its repeats are ignored",
         {0, 0, 100, 50},
         {},
         5,
         {100, 25},
         false,
         false,
         {drag({110, 25}),
          {K::KeyDown, {110, 25}, false, false, 49},
          {K::KeyUp, {110, 25}, false, false, 49, true},
          drag({120, 35})},
         {10, 0, 110, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto box = GVCanvasTransformingBox::transformingBoxWithFrame(c.frame);
        // Set before the tracking starts, since the drag is cut against this limit as it runs.
        box->setConstrainToFrame(c.constraint);
        box->trackResizeKnob(c.knob, c.down, c.shift, c.option, knobEvents(c.events), {});
        EXPECT_EQ(box->transformedFrame(), c.expected);
        EXPECT_EQ(box->flippedHorizontally(), c.flippedHorizontally);
        EXPECT_FALSE(box->inChangeTransaction());
    }
}

TEST(TransformingBox, AWholeDragIsOneUndoStepAndADragBackToTheStartNone) {
    auto box = GVCanvasTransformingBox::transformingBoxWithFrame(QRectF(0, 0, 100, 50));
    auto undo = std::make_shared<ns::UndoManager>();
    box->setUndoManager(undo);
    undo->beginUndoGrouping();
    // Two drags inside one group, to widths of 120 and 140. The undo below must return straight to
    // 100, not stop at 120.
    box->trackResizeKnob(5, {100, 25}, false, false, knobEvents({drag({120, 25}), drag({140, 25})}), {});
    undo->endUndoGrouping();
    EXPECT_EQ(box->transformedFrame(), QRectF(0, 0, 140, 50));
    undo->undo();
    EXPECT_EQ(box->transformedFrame(), QRectF(0, 0, 100, 50));
    // Nothing may remain after the first undo; a second entry would mean that the drags had
    // registered separately.
    EXPECT_FALSE(undo->canUndo());
    undo->beginUndoGrouping();
    // The box passes through a width of 130 and comes back to 100. Only the start and the end
    // decide whether a step is recorded, so the group closes empty.
    box->trackResizeKnob(5, {100, 25}, false, false, knobEvents({drag({130, 25}), drag({100, 25})}), {});
    undo->endUndoGrouping();
    EXPECT_FALSE(undo->canUndo()) << "back where it began: no step";
}

TEST(TransformingBox, ScaleSizeAndCursors) {
    auto box = GVCanvasTransformingBox::transformingBoxWithFrame(QRectF(10, 10, 200, 100));
    // The factor is raised to the minimum instead of being refused: 200 × 0.001 = 0.2 and 100 ×
    // 0.001 = 0.1.
    box->setScale(0);
    EXPECT_EQ(box->transformedFrame().size(), QSizeF(0.2, 0.1)) << "at least 0.001 of the original";
    box->setTransformedFrame(QRectF(0, 0, 0, 30));
    EXPECT_EQ(box->transformedFrame().size(), QSizeF(0.2, 0.1)) << "a zero width is ignored";

    auto odd = GVCanvasTransformingBox::transformingBoxWithFrame(QRectF(0, 0, 301, 201));
    // Half of 301 by 201 is 150.5 by 100.5. Centred exactly, the origin would be (75.25, 50.25);
    // it is put on whole pixels while the size keeps its fraction.
    odd->setScaleAndResizeFromMiddle(0.5);
    EXPECT_EQ(odd->transformedFrame(), QRectF(75, 50, 150.5, 100.5));

    auto turned = GVCanvasTransformingBox::transformingBoxWithFrame(QRectF(0, 0, 100, 100));
    EXPECT_EQ(
        GVCanvasTransformingBox::cursorForKnob(2, turned->handleLocation(2), turned->transformedFrame()),
        GVCanvasTransformingBox::resizeUpCursor());
    // Knob 2 is the middle of the top edge, at 90° from the centre. Turned clockwise by 60° it
    // lies at 30°, nearer to the right than to straight up. The cursor follows where the handle
    // now is, not the knob's number.
    turned->setAngle(60);
    EXPECT_EQ(
        GVCanvasTransformingBox::cursorForKnob(2, turned->handleLocation(2), turned->transformedFrame()),
        GVCanvasTransformingBox::resizeRightCursor())
        << "turned 60° clockwise knob 2 lies 30° from the centre";
}

TEST(FourPointTransformingShape, AFrameGivesItsCornersClockwiseFromTheBottomLeftAndTheirBounds) {
    auto shape = GVCanvasFourPointTransformingShape::transformingShapeWithFrame(QRectF(10, 20, 30, 40));
    // Stops the test here if the count is wrong, because the loop below indexes four corners.
    ASSERT_EQ(shape->points().size(), 4u);
    // Order matters to users of the points: lower left, upper left, upper right, lower right, with
    // y growing upwards.
    const std::vector<QPointF> expected = {{10, 20}, {10, 60}, {40, 60}, {40, 20}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(shape->points()[i]->location(), expected[i]) << "corner " << i;
    EXPECT_EQ(shape->transformedFrame(), QRectF(10, 20, 30, 40));
    // A corner moved below the others: the bounds still reach the highest one.
    shape->points()[3]->setLocation(QPointF(40, 5));
    // The lowest corner is now at 5 and the highest still at 60, hence a height of 55. The bounds
    // are worked out from the present corners, not kept from the original frame.
    EXPECT_EQ(shape->transformedFrame(), QRectF(10, 5, 30, 55));
    // The shape holds the corner objects it is given.
    auto corners = GVCanvasFourPointLocationsFromFrame(QRectF(0, 0, 1, 1));
    auto shared = GVCanvasFourPointTransformingShape::transformingShapeWithPoints(corners);
    // Corner 2 is the upper right one. Moving it through the caller's own list from (1, 1) to (7,
    // 7) must show in the shape, so copying the points would break this.
    corners[2]->setLocation(QPointF(7, 7));
    EXPECT_EQ(shared->transformedFrame(), QRectF(0, 0, 7, 7));
}

namespace {

// A smooth opaque picture placed at the frame's origin.
ci::CIImagePtr smoothPicture(const QRectF &frame) {
    const int w = int(frame.width()), h = int(frame.height());
    // May start uninitialized because the loops below write all four bytes of each pixel.
    QByteArray bytes(qsizetype(w) * h * 4, Qt::Uninitialized);
    auto *p = reinterpret_cast<uint8_t *>(bytes.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            // The ramps stay clear of both ends of the byte range (red runs from 40 to below 200),
            // so saturation cannot hide a difference. They are gentle as well: resampling hardly
            // changes a slow gradient, while a hard edge would exceed the small tolerance of the
            // comparison.
            p[0] = uint8_t(40 + (x * 160) / w);
            p[1] = uint8_t(30 + (y * 180) / h);
            p[2] = uint8_t(90 + ((x + y) * 100) / (w + h));
            p[3] = 255;
        }
    // The data has its corner at the origin, so the translation is what puts the picture under a
    // frame such as (30, 12, 100, 70).
    return ci::CIImage::imageWithData(bytes, size_t(w) * 4, w, h, ci::CIFormat::RGBA8, true,
                                      cg::ColorSpace::sRGB())
        ->imageByTranslating(frame.x(), frame.y());
}

// Rows are packed with no padding, so pixel (x, y) of the rectangle starts at byte (y × width + x)
// × 4. Two results can be compared byte by byte only when they are rendered over the same
// rectangle.
std::vector<uint8_t> rendered(const ci::CIImagePtr &image, const QRect &r) {
    std::vector<uint8_t> out(size_t(r.width()) * size_t(r.height()) * 4, 0);
    ci::CIContext::context()->render(image, out.data(), r.width() * 4, QRectF(r), ci::CIFormat::RGBA8,
                                     cg::ColorSpace::sRGB());
    return out;
}

} // namespace

// The preview during a drag is the plain road's steps as one transform of the source: the same picture
// away from the edges (the steps resample several times, the preview once), and the canvas's zoom
// folds into it so that a frame reads the source once.
TEST(TransformingBox, ThePreviewIsThePlainRoadInOneResamplingThatTheZoomFoldsInto) {
    struct Case {
        const char *name;
        QRectF frame;
        QRectF transformed; // a different ratio, so that the full-quality road takes the plain steps too
        double angle;
        bool flipH, flipV, clamp;
    };
    const std::vector<Case> cases = {
        {"scaled and moved", QRectF(0, 0, 120, 80), QRectF(10.5, 6.25, 90, 70), 0, false, false, false},
        {"turned", QRectF(0, 0, 120, 80), QRectF(20, 10, 100, 60), 30, false, false, false},
        {"away from the origin, turned back", QRectF(30, 12, 100, 70), QRectF(25, 20, 110, 50), -52, false,
         false, false},
        {"flipped both ways", QRectF(0, 0, 120, 80), QRectF(5, 5, 100, 70), 15, true, true, false},
        {"flipped across", QRectF(8, 4, 100, 60), QRectF(8, 4, 80, 70), 0, true, false, false},
        {"clamped edges", QRectF(0, 0, 120, 80), QRectF(10, 10, 90, 64), 30, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto box = GVCanvasTransformingBox::transformingBoxWithFrame(c.frame);
        box->setTransformedFrame(c.transformed);
        box->setAngle(c.angle);
        box->setFlippedHorizontally(c.flipH);
        box->setFlippedVertically(c.flipV);
        box->setShouldClamp(c.clamp);
        // Guards the table: a case with nearly equal factors would no longer compare against the
        // plain steps. The closest is "flipped both ways", with 100/120 against 70/80, about 0.04
        // apart.
        ASSERT_GT(std::abs(box->scaleWidth() - box->scaleHeight()), 0.01);
        const ci::CIImagePtr source = smoothPicture(c.frame);
        // The second argument chooses the road: true for the full-quality result, false for the
        // preview.
        const ci::CIImagePtr steps = box->transformImage(source, true);
        const ci::CIImagePtr preview = box->transformImage(source, false);
        ASSERT_EQ(preview->inputs().size(), 1u);
        EXPECT_EQ(preview->inputs().front(), source) << "one transform over the source";
        // Pixels well inside the turned frame agree.
        const QRectF inner = box->transformedFrame().adjusted(8, 8, -8, -8);
        // QTransform products apply the left factor first: the centre goes to the origin, the turn
        // happens there, then the centre goes back. The angle is negated because the box turns
        // clockwise, while a positive rotation is counter-clockwise when y grows upwards.
        const QTransform turn = QTransform::fromTranslate(-box->transformedFrame().center().x(),
                                                          -box->transformedFrame().center().y()) *
                                QTransform().rotate(-c.angle) *
                                QTransform::fromTranslate(box->transformedFrame().center().x(),
                                                          box->transformedFrame().center().y());
        // Only the pixels that both results cover are compared, and both buffers use this one
        // rectangle so that one index serves for the two.
        const QRect area =
            ci::CIRectIntegral(steps->extent()).intersected(ci::CIRectIntegral(preview->extent()));
        const std::vector<uint8_t> a = rendered(steps, area), b = rendered(preview, area);
        int compared = 0, worst = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                // Rows are written top first; the pixel's centre in canvas space, turned back.
                const QPointF centre(area.x() + x + 0.5, area.bottom() - y + 0.5);
                // Mapping the pixel back through the inverse turn makes this an upright rectangle
                // test. The margin of 8 leaves out the edges, where repeated resampling blends in
                // the outside differently.
                if (!inner.contains(turn.inverted().map(centre))) continue;
                ++compared;
                const size_t i = (size_t(y) * area.width() + x) * 4;
                for (int k = 0; k < 4; ++k)
                    worst = std::max(worst, std::abs(int(a[i + k]) - int(b[i + k])));
            }
        // Without a minimum count, an empty overlap would leave the worst difference at 0 and the
        // comparison would pass with nothing compared.
        EXPECT_GT(compared, 500);
        EXPECT_LE(worst, 3);
        // The canvas's zoom (and a move) fold in: still one transform over the source.
        const ci::CIImagePtr zoomed = preview->imageByApplyingTransform(QTransform::fromScale(0.3, 0.3));
        EXPECT_EQ(zoomed->inputs().front(), source);
    }
}

// From the second frame of the same source on, the preview samples the source's reduced copies (made
// once and kept by the box); a picture made anew for every frame is sampled directly. The copies
// change no pixel where the zoom does not shrink to half, and the applied result is always the full
// source's, to the bit.
TEST(TransformingBox, ThePreviewKeepsReducedCopiesOfASourceAndTheApplyNeverUsesThem) {
    const QRectF frame(0, 0, 120, 80);
    auto box = GVCanvasTransformingBox::transformingBoxWithFrame(frame);
    box->setTransformedFrame(QRectF(20, 10, 100, 60));
    box->setAngle(30);
    const ci::CIImagePtr source = smoothPicture(frame);
    const auto zoomed = [](const ci::CIImagePtr &preview) {
        return preview->imageByApplyingTransform(QTransform::fromScale(0.7, 0.7));
    };
    // The order of these calls matters: the first preview of a source reads it directly, and only
    // the second makes the copies.
    const ci::CIImagePtr first = box->transformImage(source, false);
    EXPECT_EQ(first->inputs().front(), source);
    const ci::CIImagePtr second = box->transformImage(source, false);
    ASSERT_NE(second->inputs().front(), source);
    EXPECT_EQ(second->inputs().front()->inputs().front(), source) << "the source with its copies";
    // The third preview must return the very same object, which shows that the copies are reused
    // and not built again for the frame.
    EXPECT_EQ(box->transformImage(source, false)->inputs().front(), second->inputs().front()) << "kept";
    const QRect area = ci::CIRectIntegral(zoomed(first)->extent());
    // Equality is exact because the total reduction stays above half: 100/120 × 0.7 is about 0.58
    // and 60/80 × 0.7 about 0.53.
    EXPECT_EQ(rendered(zoomed(first), area), rendered(zoomed(second), area));

    // The box now holds reduced copies, so its applied result is compared with that of a new box
    // that has never drawn a preview. This first round uses the untouched frame, the next one a
    // scaled and turned box.
    box->setTransformedFrame(frame);
    box->setAngle(0);
    const ci::CIImagePtr applied = box->transformImage(source, true);
    const QRect whole = ci::CIRectIntegral(applied->extent());
    const ci::CIImagePtr again =
        GVCanvasTransformingBox::transformingBoxWithFrame(frame)->transformImage(source);
    EXPECT_EQ(rendered(applied, whole), rendered(again, whole));
    box->setTransformedFrame(QRectF(20, 10, 100, 60));
    box->setAngle(30);
    const ci::CIImagePtr turned = box->transformImage(source, true);
    const QRect turnedArea = ci::CIRectIntegral(turned->extent());
    auto other = GVCanvasTransformingBox::transformingBoxWithFrame(frame);
    other->setTransformedFrame(QRectF(20, 10, 100, 60));
    other->setAngle(30);
    EXPECT_EQ(rendered(turned, turnedArea), rendered(other->transformImage(source, true), turnedArea));

    // A picture made for each frame.
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) {
        // The pixels equal those of the earlier source, but the object is new. The box must
        // therefore recognise a source by identity, or it would sample the copies it keeps for
        // another picture.
        const ci::CIImagePtr each = smoothPicture(frame);
        EXPECT_EQ(box->transformImage(each, false)->inputs().front(), each);
    }
}
