// The brushing widgets: batch limits, what the delegate hears, the dab rectangles, and the pixels of
// plotted dabs (hard pixel squares, mask dabs, erasing, smudging, cloning) against exact expectations.

#include "brushes/KLBrushingWidget.h"
#include "brushes/KLBrushPlotter.h"
#include "brushes/KLCloningBrushWidget.h"
#include "brushes/KLDebugBrushWidget.h"
#include "brushes/KLEraseBrushWidget.h"
#include "brushes/KLPixelBrushWidget.h"
#include "brushes/KLSmudgingWidget.h"
#include "cg/Image.h"
#include "ci/CIContext.h"
#include "foundation/GVCoreImageHelpers.h"
#include "layers/GVImageAccumulator.h"

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

// The side in pixels of the square buffers the tests paint on. Buffers run from 0 to 40 on both
// axes, so the last pixel column and row is 39.
constexpr int S = 40;

// Keeps the rectangles the widget reports, in order of arrival. The callback and count() take the
// same lock, so a report may come from another thread. The tests read rects directly only after
// count() has shown the expected number.
class RecordingDelegate : public KLBrushingWidgetDelegate {
public:
    void brushingMachineDidFinishBrushingWithUpdateRect(const QRectF &rect) override {
        std::lock_guard guard(lock);
        rects.push_back(rect);
    }
    size_t count() {
        std::lock_guard guard(lock);
        return rects.size();
    }
    std::mutex lock;
    std::vector<QRectF> rects;
};

// A fill with alpha 0 sets no image, so the buffer stays as initWithExtent left it. A solid colour
// image has no bounds of its own, hence the crop to the buffer's extent.
GVImageAccumulator::Ptr buffer(QColor fill = Qt::transparent) {
    auto acc =
        GVImageAccumulator::initWithExtent(QRectF(0, 0, S, S), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    if (fill.alpha() > 0)
        acc->setImage(
            ci::CIImage::imageWithColor(ci::CIColor(fill.redF(), fill.greenF(), fill.blueF(), fill.alphaF()))
                ->imageByCroppingToRect(QRectF(0, 0, S, S)));
    return acc;
}

// The premultiplied RGBA bytes of the buffer's pixel whose lower-left corner is (x, y) (y up).
std::array<int, 4> pixel(const GVImageAccumulator::Ptr &acc, int x, int y) {
    uint8_t bytes[4] = {};
    // Renders a rectangle of one pixel with a row length of 4 bytes, which is just what the array
    // holds.
    GVSharedCIContext()->render(acc->image(), bytes, 4, QRectF(x, y, 1, 1), ci::CIFormat::RGBA8,
                                cg::ColorSpace::sRGB());
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// A fully opaque square mask of the side, lower-left at the origin.
ci::CIImagePtr squareMask(int side) {
    QImage white(side, side, QImage::Format_RGBA8888_Premultiplied);
    white.fill(Qt::white);
    return ci::CIImage::imageWithCGImage(cg::Image::createFromQImage(white, cg::ColorSpace::sRGB()));
}

// Every widget test starts from these values. The 48 is the base of the batch limit checked below,
// and dabs are held back because shouldAccumulateStamps is on.
KLBrushSettingsPtr settings(double radius) {
    auto s = KLBrushSettings::create();
    s->dabRadius = radius;
    s->dabSpacingPercentage = 0.25;
    s->shouldAccumulateStamps = true;
    s->dumpStampsAtDepth = 48;
    return s;
}

// Leaves the widget painting opaque black, and tests that need another colour call setColor
// afterwards. The settings object is shared and not copied, so a later change through the caller's
// pointer reaches the widget.
template <class W> std::shared_ptr<W> widgetOn(const GVImageAccumulator::Ptr &acc, KLBrushSettingsPtr s) {
    auto w = W::create();
    w->setAccumulator(acc);
    w->setBrushSettings(s);
    w->setColor(ci::CIColor(0, 0, 0, 1));
    return w;
}

} // namespace

TEST(KLBrushingWidget, TheBatchLimitGrowsWithTheBacklogUpTo128) {
    auto w = KLBrushingWidget::create();
    auto s = settings(5);
    w->setBrushSettings(s);
    // The rows fit 48 times the priority, with 0 counted as 1 and a ceiling of 128: priority 2
    // gives 96, and priority 10 would give 480 but is cut to 128.
    struct Case {
        uint64_t priority, limit;
    } cases[] = {{0, 48}, {1, 48}, {2, 96}, {10, 128}};
    for (const Case &c : cases) {
        w->setDrawingPriority(c.priority);
        EXPECT_EQ(w->batchLimit(), c.limit) << "priority " << c.priority;
    }
    // The settings are changed in place and not set again, so the widget has to read the flag each
    // time it is asked. A limit of 0 means that no dab is held back.
    s->shouldAccumulateStamps = false;
    EXPECT_EQ(w->batchLimit(), 0u);
    s->shouldAccumulateStamps = true;
    // The limit is 0 here although accumulation is on again. A smudge dab drags paint that is
    // already in the buffer, so the dabs before it must have been written.
    auto smudge = KLSmudgingWidget::create();
    smudge->setBrushSettings(s);
    EXPECT_EQ(smudge->batchLimit(), 0u);
}

TEST(KLBrushingWidget, WithoutAccumulationTheDelegateHearsOfEveryDab) {
    auto acc = buffer();
    auto s = settings(3);
    s->shouldAccumulateStamps = false;
    auto w = widgetOn<KLBrushingWidget>(acc, s);
    w->setMask(squareMask(6));
    auto delegate = std::make_shared<RecordingDelegate>();
    w->setDelegate(delegate);
    w->setDumpHZ(1000);
    for (int i = 0; i < 5; ++i) {
        // Declared inside the loop so that a true from an earlier dab can't stand in for this one.
        bool dumped = false;
        w->stampAtPoint(QPointF(5 + 6 * i, 20), 3, 0, 0, 1, &dumped);
        EXPECT_TRUE(dumped);
    }
    EXPECT_EQ(delegate->count(), 5u);
    EXPECT_EQ(w->currentAccumCt(), 0u);

    // Batched: nothing is written until the limit (48 at priority 1) or finish.
    auto batched = widgetOn<KLBrushingWidget>(buffer(), settings(3));
    batched->setMask(squareMask(6));
    auto quiet = std::make_shared<RecordingDelegate>();
    batched->setDelegate(quiet);
    batched->setDumpHZ(1000);
    for (int i = 0; i < 5; ++i)
        batched->stampAtPoint(QPointF(5 + 6 * i, 20), 3, 0, 0, 1, nullptr);
    EXPECT_EQ(quiet->count(), 0u);
    EXPECT_EQ(batched->currentAccumCt(), 5u);
    // The five dabs held back are written as one batch, so the delegate hears once and not five
    // times.
    batched->finish();
    EXPECT_EQ(quiet->count(), 1u);
    // The union of the five dabs. Their centres run from x 5 to 29 in steps of 6 with radius 3, so
    // they span x 2 to 32, and y 17 to 23.
    EXPECT_EQ(quiet->rects.back(), QRectF(2, 17, 30, 6));
}

TEST(KLBrushingWidget, MaskDabsPaintTheColourWhereTheMaskIs) {
    auto acc = buffer();
    auto w = widgetOn<KLBrushingWidget>(acc, settings(4));
    w->setColor(ci::CIColor(1, 0, 0, 1));
    w->setMask(squareMask(8));
    // Radius 4 around (20, 20) covers 16 to 24 on both axes. Pixels 16 and 23 are the outermost
    // ones inside, 15 and 24 the first ones outside, and 8 × 8 gives the 64 pixels counted.
    w->stampAtPoint(QPointF(20, 20), 4, 0, 0, 1, nullptr);
    w->finish();
    EXPECT_EQ(pixel(acc, 16, 16), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(acc, 23, 23), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(acc, 15, 20)[3], 0);
    EXPECT_EQ(pixel(acc, 24, 20)[3], 0);
    EXPECT_EQ(w->cumulativeUpdateRect(), QRectF(16, 16, 8, 8));
    EXPECT_EQ(w->pixelsBlitted(), 64u);
    // A smaller radius shrinks the mask.
    auto small = widgetOn<KLBrushingWidget>(acc, settings(4));
    small->setColor(ci::CIColor(0, 0, 1, 1));
    small->setMask(squareMask(8));
    // The 8 px mask is scaled to the dab's diameter of 4, so it covers 6 to 10. Pixels 7 and 8 are
    // blue, while 5 and 10 stay empty. The red square in the same buffer starts at 16 and is not
    // touched.
    small->stampAtPoint(QPointF(8, 8), 2, 0, 0, 1, nullptr);
    small->finish();
    EXPECT_EQ(pixel(acc, 7, 7), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(acc, 8, 8), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(acc, 5, 8)[3], 0);
    EXPECT_EQ(pixel(acc, 10, 8)[3], 0);
}

TEST(KLBrushingWidget, PixelDabsAreWholePixelSquares) {
    // The side is the whole part of the diameter: 0.8 gives 0, 5.2 gives 5 and 6 gives 6. The
    // lower-left corner lands on a whole pixel: 10.3 − 2.6 = 7.7 goes to 8, and 20.5 − 3 = 17.5
    // goes to 18.
    struct Case {
        const char *name;
        QPointF at;
        double radius;
        QRect square; // empty: nothing drawn
    } cases[] = {
        {"radius 0.4 has side 0", {10.3, 10.3}, 0.4, QRect()},
        {"radius 2.6 at 10.3", {10.3, 10.3}, 2.6, QRect(8, 8, 5, 5)},
        {"radius 3 at 20.5", {20.5, 20.5}, 3, QRect(18, 18, 6, 6)},
    };
    for (const Case &c : cases) {
        auto acc = buffer();
        auto w = widgetOn<KLPixelBrushWidget>(acc, settings(c.radius));
        w->stampAtPoint(c.at, c.radius, 0, 0, 1, nullptr);
        w->finish();
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                // An empty QRect contains no point, so the first case demands that all 1600 pixels
                // stay clear. QRect(8, 8, 5, 5) contains the pixels 8 to 12. Alpha has to be 0 or
                // 255, so a soft edge fails too.
                const bool inside = c.square.contains(x, y);
                ASSERT_EQ(pixel(acc, x, y)[3], inside ? 255 : 0) << c.name << " at " << x << ", " << y;
            }
    }
}

TEST(KLBrushingWidget, ARotatedDabReportsTheRotatedSquaresBounds) {
    auto acc = buffer();
    auto s = settings(10);
    s->rotateStrokes = true;
    auto w = widgetOn<KLBrushingWidget>(acc, s);
    w->setMask(squareMask(20));
    w->stampAtPoint(QPointF(20, 20), 10, 0, 30, 1, nullptr);
    // Read before finish(), so the rectangle must be known as soon as the dab is stamped. Its side
    // is the square's diagonal, 20 × √2 = 28.2843, whatever the angle. The tight box at 30° would
    // be only 27.32 wide.
    const QRectF rect = w->lastUpdateRect();
    EXPECT_NEAR(rect.width(), 28.2843, 1e-3);
    EXPECT_NEAR(rect.height(), 28.2843, 1e-3);
    EXPECT_NEAR(rect.center().x(), 20, 1e-9);
    EXPECT_NEAR(rect.center().y(), 20, 1e-9);
    // The rotated mask is centred on the point too.
    w->finish();
    EXPECT_EQ(pixel(acc, 20, 20)[3], 255);
    EXPECT_EQ(pixel(acc, 5, 5)[3], 0);
}

TEST(KLBrushingWidget, ABatchOutsideTheBufferIsDroppedButTheDelegateIsTold) {
    auto acc = buffer();
    auto w = widgetOn<KLBrushingWidget>(acc, settings(4));
    w->setMask(squareMask(8));
    auto delegate = std::make_shared<RecordingDelegate>();
    w->setDelegate(delegate);
    w->stampAtPoint(QPointF(200, 200), 4, 0, 0, 1, nullptr);
    // The dab spans 196 to 204, far beyond the buffer's 40, so no pixel is written. The delegate
    // still gets the dab's full rectangle, not clipped to the buffer.
    w->dumpComposite();
    EXPECT_EQ(w->pixelsBlitted(), 0u);
    ASSERT_EQ(delegate->count(), 1u);
    EXPECT_EQ(delegate->rects.front(), QRectF(196, 196, 8, 8));
}

TEST(KLBrushingWidget, EraseDabsClearThroughAnErasingBuffer) {
    auto acc = buffer(Qt::green);
    auto s = settings(3);
    auto w = widgetOn<KLEraseBrushWidget>(acc, s);
    w->setSquareEraser(true);
    w->setMask(squareMask(6));
    w->setColor(ci::CIColor::whiteColor());
    // The erasing state belongs to the buffer and not to the widget. It is set before the dab and
    // lifted only after finish(), because a held dab may be written as late as that.
    acc->setRenderDestinationErasing();
    w->stampAtPoint(QPointF(10, 10), 3, 0, 0, 1, nullptr);
    w->finish();
    acc->setRenderDestinationNormal();
    // The dab covers 7 to 13 on both axes, so both of these pixels lie inside it, and (20, 20)
    // shows that the rest keeps its green.
    EXPECT_EQ(pixel(acc, 8, 8)[3], 0);
    EXPECT_EQ(pixel(acc, 12, 12)[3], 0);
    EXPECT_EQ(pixel(acc, 20, 20), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST(KLBrushingWidget, ASmudgeStrokesFirstDabChangesNothingAndLaterOnesDragPaint) {
    auto acc = buffer();
    // Left half red.
    acc->setImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(QRectF(0, 0, 20, S)),
        QRectF(0, 0, S, S));
    auto s = settings(3);
    auto w = widgetOn<KLSmudgingWidget>(acc, s);
    w->setMask(squareMask(6));
    w->willBeginDrawing();
    // Starting a smudge stroke must leave the spacing in the shared settings as it was.
    EXPECT_DOUBLE_EQ(s->dabSpacingPercentage, 0.25);
    auto before = pixel(acc, 22, 20);
    w->stampAtPoint(QPointF(18, 20), 3, 0, 0, 1, nullptr);
    EXPECT_EQ(pixel(acc, 22, 20), before);
    EXPECT_EQ(pixel(acc, 18, 20), (std::array<int, 4>{255, 0, 0, 255}));
    // The next dab 4 px right shows the paint 4 px left of it: red moves into the empty half.
    w->stampAtPoint(QPointF(22, 20), 3, 0, 0, 1, nullptr);
    // The second dab covers x 19 to 25 and takes its paint from 15 to 21. Pixel 21 therefore gets
    // the red of pixel 17, while pixel 24 gets pixel 20, which is already beyond the red half.
    EXPECT_EQ(pixel(acc, 21, 20), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(acc, 24, 20)[3], 0);
    w->finish();
}

TEST(KLBrushingWidget, ACloneDabPaintsTheMovedSourceAtWholePixels) {
    auto acc = buffer();
    // Source: blue in x 0…10, moved 20 px right by the clone offset.
    auto source =
        ci::CIImage::imageWithColor(ci::CIColor(0, 0, 1, 1))->imageByCroppingToRect(QRectF(0, 0, 10, S));
    auto w = widgetOn<KLCloningBrushWidget>(acc, settings(3));
    w->setMask(squareMask(6));
    w->stampAtPoint(QPointF(25.4, 20.4), 3, 0, 0, 1, nullptr);
    w->finish();
    EXPECT_EQ(pixel(acc, 25, 20)[3], 0); // nothing without a source
    w->setOffsetOriginalImage(source->imageByTranslating(20, 0));
    w->stampAtPoint(QPointF(25.4, 20.4), 3, 0, 0, 1, nullptr);
    w->finish();
    // The dab's edges at 22.4 and 17.4 are moved to 22 and 17, so it covers x 22 to 28 and y 17 to
    // 23. Corner pixels at full blue and clear neighbours at 21 and 28 show that no edge was
    // spread over two pixels.
    EXPECT_EQ(pixel(acc, 22, 17), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(acc, 27, 22), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(acc, 28, 20)[3], 0);
    EXPECT_EQ(pixel(acc, 21, 20)[3], 0);
}

TEST(KLBrushingWidget, APlottedStrokePaintsItsDabsAlongTheLine) {
    auto acc = buffer();
    auto s = settings(2);
    auto plotter = KLBrushPlotter::plotterWithSettings(s);
    // Without smoothing the dabs stay on the straight line, so the painted rows can be worked out
    // in advance.
    plotter->setShouldSmooth(false);
    auto w = widgetOn<KLPixelBrushWidget>(acc, s);
    plotter->setBrushingWidget(w);
    plotter->setStartPoint({5.5, 20.5}, 1, 0);
    plotter->lineToPoint({35.5, 20.5}, 1, 1);
    plotter->triggerPlottingAndBrushing();
    plotter->finish();
    // Squares of side 4 at least every 1 px + 0.25: the row from 4 to 37 is painted, nothing above.
    for (int x = 4; x < 37; ++x) {
        EXPECT_EQ(pixel(acc, x, 19)[3], 255) << "x " << x;
        EXPECT_EQ(pixel(acc, x, 24)[3], 0) << "x " << x;
    }
    // The first dab starts at 5.5 − 2 = 3.5, which goes to 4, and the last one at 33.5, which goes
    // to 34 and ends before 38. Pixels 2 and 38 are thus beyond both ends of the stroke.
    EXPECT_EQ(pixel(acc, 2, 20)[3], 0);
    EXPECT_EQ(pixel(acc, 38, 20)[3], 0);
    EXPECT_GT(plotter->dabCount(), 10u);
    EXPECT_GT(w->pixelsBlitted(), 0u);
}

TEST(KLBrushingWidget, QueuesAreNumberedFromOneAcrossTheProcess) {
    auto a = KLBrushingWidget::create();
    auto b = KLPixelBrushWidget::create();
    const QString prefix = QStringLiteral("com.kestrelloom.KLBrushingMachine.");
    ASSERT_TRUE(a->queue().label().startsWith(prefix));
    // Compares the two numbers with each other and not with fixed values, since widgets made by
    // earlier tests have used up numbers too. The subclass draws from the same count as the base
    // class, and no widget may be created between these two.
    EXPECT_EQ(b->queue().label().mid(prefix.size()).toInt(),
              a->queue().label().mid(prefix.size()).toInt() + 1);
}

TEST(KLBrushingWidget, TheDiagnosticWidgetFillsCirclesAndCollectsTheStrokesPath) {
    auto acc = buffer();
    auto s = settings(4);
    auto plotter = KLBrushPlotter::plotterWithSettings(s);
    plotter->setShouldSmooth(false);
    auto w = widgetOn<KLDebugBrushWidget>(acc, s);
    cg::Path finished;
    // Has to be set before the stroke is finished. It captures a local by reference and must have
    // run by the time plotter->finish() returns, because the path is read right after.
    w->finishedPathHandler = [&finished](const cg::Path &path) { finished = path; };
    plotter->setBrushingWidget(w);
    plotter->setStartPoint({5, 20}, 1, 0);
    plotter->lineToPoint({35, 20}, 1, 1);
    plotter->finish();
    // The circles of radius 4 along y 20 reach from 16 to 24, so row 26 is outside them.
    EXPECT_EQ(pixel(acc, 20, 20)[3], 255);
    EXPECT_EQ(pixel(acc, 20, 26)[3], 0);
    ASSERT_EQ(finished.elements().size(), 3u); // the move, the move segment and the line
    EXPECT_EQ(finished.elements().back().points[2], QPointF(35, 20));
}

TEST(KLBrushingWidget, ADabAtAFractionalPlaceLeavesThePixelsAroundItAsTheyWere) {
    for (bool surface : {false, true}) {
        SCOPED_TRACE(surface ? "surface" : "memory");
        auto acc = GVImageAccumulator::initWithExtent(QRectF(0, 0, S, S), ci::CIFormat::RGBA8,
                                                      cg::ColorSpace::sRGB(), {}, surface);
        acc->setImage(
            ci::CIImage::imageWithColor(ci::CIColor(0, 1, 0, 1))->imageByCroppingToRect(QRectF(0, 0, S, S)));
        auto w = widgetOn<KLBrushingWidget>(acc, settings(3));
        w->setMask(squareMask(6));
        w->setDumpHZ(1000);
        // Each place is written on its own, so the partly covered edges are mixed one over
        // another. A pixel half covered by black over opaque green gets alpha 0.5 + 0.5 × 1 = 1,
        // which is why coverage must stay at 255.
        for (QPointF at : {QPointF(10.5, 20.3), QPointF(13.7, 20.3), QPointF(17.2, 20.6)}) {
            w->stampAtPoint(at, 3, 0, 0, 1, nullptr);
            w->dumpComposite();
        }
        w->finish();
        // Every pixel keeps full coverage: partly covered edge pixels mix black into green, none turns
        // transparent.
        for (int y = 10; y < 30; ++y)
            for (int x = 0; x < S; ++x)
                ASSERT_EQ(pixel(acc, x, y)[3], 255) << "x " << x << ", y " << y;
        // Pixel 12 lies wholly inside the first dab, x 7.5 to 13.5, so it is pure black. Pixel 30
        // lies beyond the last dab's right edge at 20.2.
        EXPECT_EQ(pixel(acc, 12, 20), (std::array<int, 4>{0, 0, 0, 255}));
        EXPECT_EQ(pixel(acc, 30, 20), (std::array<int, 4>{0, 255, 0, 255}));
    }
}

TEST(KLBrushingWidget, PendingCurvePointsComeOutInTheirOrderAlsoWhileAnotherThreadAddsThem) {
    auto w = KLBrushingWidget::create();
    EXPECT_FALSE(w->dequeueNextCurvePoint()) << "none waiting";
    constexpr int kPoints = 2000;
    // One thread adds while this one takes: every point comes out once, in the order it went in.
    std::thread adder([&] {
        for (int i = 0; i < kPoints; ++i) {
            KLBrushPoint point;
            point.point = QPointF(i, -i);
            // The pressure repeats every seven points while the place never does, so a point that
            // comes out with another one's pressure is noticed.
            point.pressure = float(i % 7) / 7;
            w->addPendingCurvePoint(point);
        }
    });
    std::vector<KLBrushPoint> taken;
    // Counts the points taken instead of waiting for the adder. An empty answer midway only means
    // that the adder is behind, so this thread yields and asks again.
    while (taken.size() < size_t(kPoints)) {
        if (auto point = w->dequeueNextCurvePoint())
            taken.push_back(*point);
        else
            std::this_thread::yield();
    }
    // Joined before the checks, so the count of 0 below is final and not just a moment when the
    // queue happened to be empty.
    adder.join();
    for (int i = 0; i < kPoints; ++i) {
        ASSERT_EQ(taken[size_t(i)].point, QPointF(i, -i)) << i;
        EXPECT_FLOAT_EQ(taken[size_t(i)].pressure, float(i % 7) / 7);
    }
    EXPECT_EQ(w->pendingCurvePointCount(), 0u);
    EXPECT_FALSE(w->dequeueNextCurvePoint());
}
