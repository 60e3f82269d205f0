// The stroke worker on a stand-in layer: where the dabs go (the layer or its scratch pad), the Shift
// line and constraint, the early dab of rotating brushes, the pencil, the masking operation, the undo
// step, the retouch strokes and the preview and replay.

#include "brushes/KLVelocityBrushWorker.h"
#include "brushes/GVBrushDesignerController.h"
#include "foundation/GVCIImageAdditions.h"
#include "ns/Dispatch.h"
#include "ns/UserDefaults.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>

namespace {

// Size in pixels of the layer, its scratch pad and its undo image. The tests script mouse events
// on a FakeLayer of this size, run a worker over them and then read back pixels, checksums and
// commits. Points and rectangles in the tests have to fit inside it, because at() doesn't check
// its coordinates.
constexpr int W = 120, H = 80;

// A colour image has no edges of its own, so it is cropped to the layer before it is stored.
GVImageAccumulator::Ptr buffer(QColor fill) {
    auto acc =
        GVImageAccumulator::initWithExtent(QRectF(0, 0, W, H), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    acc->setImage(
        ci::CIImage::imageWithColor(ci::CIColor(fill.redF(), fill.greenF(), fill.blueF(), fill.alphaF()))
            ->imageByCroppingToRect(QRectF(0, 0, W, H)));
    return acc;
}

// Premultiplied RGBA bytes of the layer pixel (x, y), y up.
std::array<int, 4> at(const GVImageAccumulator::Ptr &acc, int x, int y) {
    GVImageAccumulator::ScopedBuffer b = acc->getvImageBuffer();
    // Rows are stored from the top while y counts from the bottom, hence the flip: y 0 reads row
    // 79 and y 79 reads row 0. The row length comes from rowBytes, since rows may be padded.
    const uint8_t *p = b.data + size_t(H - 1 - y) * b.rowBytes + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A hash that depends on the order of the bytes: each one is mixed in by xor and a multiplication
// that wraps at 64 bits. Only 4 × width bytes of each row are read, because padding could differ
// between two equal images.
quint64 checksum(const GVImageAccumulator::Ptr &acc) {
    GVImageAccumulator::ScopedBuffer b = acc->getvImageBuffer();
    quint64 sum = 1469598103934665603ull;
    for (size_t row = 0; row < b.height; ++row)
        for (size_t i = 0; i < 4 * b.width; ++i)
            sum = (sum ^ b.data[row * b.rowBytes + i]) * 1099511628211ull;
    return sum;
}

// Every scripted event has pressure 1 and a click count of 1, so differences between strokes come
// from position, time and modifier flags alone.
ns::Event mouse(ns::Event::Type type, QPointF p, double t, quint64 flags = 0) {
    return ns::Event::mouseEvent(type, p, flags, t, nullptr, 1, 1.0);
}

// A layer of W × H pixels at the canvas origin with a scratch pad and a scripted input.
class FakeLayer : public KLVelocityBrushTarget {
public:
    // The layer starts opaque white, so black paint shows as a falling colour byte, and an
    // untouched pixel reads 255. The pad starts transparent, so its alpha tells whether anything
    // is left in it.
    GVImageAccumulator::Ptr drawable = buffer(Qt::white);
    GVImageAccumulator::Ptr scratch = buffer(Qt::transparent);
    std::deque<ns::Event> events;
    double padOpacity = 1;
    bool padOn = false;
    // Stays set once the pad has been turned on. padOn alone can't tell the tests this, because
    // the worker turns the pad off again before it returns.
    bool padUsed = false;
    std::vector<std::pair<QRectF, QString>> commits;
    // The starting value stands for a canvas without an earlier stroke; with it, a press with
    // Shift held tracks normally instead of drawing a line.
    QPointF lastDown = GVMaxPoint();
    ci::CIImagePtr undoImage;

    FakeLayer() { snapshot(); }
    // Keeps the present pixels as the state before the stroke. The constructor takes it of the
    // white layer, so a test that repaints the layer has to call this again before its stroke;
    // otherwise restoring from undoImage would bring back white.
    void snapshot() { undoImage = drawable->imageWithExtent(QRectF(0, 0, W, H)); }

    GVImageAccumulator::Ptr drawableAccumulator() override { return drawable; }
    GVImageAccumulator::Ptr scratchAccumulator() override { return scratch; }
    void setScrachPadOpactiy(double o) override { padOpacity = o; }
    void setDrawWithScrachPad(bool on) override {
        padOn = on;
        padUsed = padUsed || on;
    }
    ci::CIImagePtr translatedCIImageFromUndoContext() override { return undoImage; }
    ci::CIImagePtr CIImageFromUndoContext() override { return undoImage; }
    // Lays the pad over the given image at the pad's opacity. The opacity acts on the finished pad
    // as a whole, not on its dabs, so overlaps inside a stroke aren't weakened or added up a
    // second time.
    ci::CIImagePtr applyScratchPadBlendings(const ci::CIImagePtr &image) override {
        ci::CIImagePtr pad = scratch->imageWithExtent(QRectF(0, 0, W, H));
        if (padOpacity < 1) pad = imageWithOpacity(pad, padOpacity);
        return pad->imageByCompositingOverImage(image);
    }
    // Only records the call. The pixels have to be in the drawable already, and the tests compare
    // the recorded rectangle with what really changed.
    void commitFrameOfDrawableAccumulator(const QRectF &rect, const QString &name) override {
        commits.emplace_back(rect, name);
    }
    QRectF bounds() const override { return QRectF(0, 0, W, H); }
    // Hands out the script from the front, whatever the mask asks for. An empty script gives no
    // event instead of blocking, so a test can't hang on missing input.
    std::optional<ns::Event> nextEventMatchingMask(quint64, QPointF *canvasPoint) override {
        if (events.empty()) return std::nullopt;
        ns::Event next = events.front();
        events.pop_front();
        // The layer lies unscaled at the canvas origin, so the window location serves as the
        // canvas point. The caller may pass null if it doesn't need it.
        if (canvasPoint) *canvasPoint = next.locationInWindow();
        return next;
    }
    QPointF lastDrawDownPoint() const override { return lastDown; }
    void setLastDrawDownPoint(QPointF p) override { lastDown = p; }
    // With `fast`, every scripted event waits before the previous one is handled, as a window
    // system queues input that comes faster than the stroke takes it.
    bool fast = false;
    // Counts the times the worker was told that input is waiting. A test reads it to prove that
    // its fast run really met queued input.
    int waitingAnswers = 0;
    std::shared_ptr<ns::SerialQueue> queue = std::make_shared<ns::SerialQueue>();
    bool inputIsWaiting(quint64) override {
        // The event being handled has already left the deque, so this is true only while another
        // one follows it. Once the release has been taken the answer is false even in fast mode.
        const bool waiting = fast && !events.empty();
        waitingAnswers += waiting;
        return waiting;
    }
    std::shared_ptr<ns::SerialQueue> metalCommandQueue() override { return queue; }

    // A drag from `from` to `to` in steps, then the release.
    void script(QPointF from, QPointF to, int steps, quint64 flags = 0) {
        // The last drag lands exactly on the end point and the release repeats it 0.01 later. From
        // x 20 to 100 in 8 steps the drags fall on 30, 40 and so on up to 100. The flags go on the
        // drags, not on the release, and events are appended to whatever is still queued.
        for (int i = 1; i <= steps; ++i)
            events.push_back(mouse(ns::Event::LeftMouseDragged, from + (to - from) * (double(i) / steps),
                                   0.01 * i, flags));
        events.push_back(mouse(ns::Event::LeftMouseUp, to, 0.01 * (steps + 1)));
    }
};

// The 8-bit value of black at `opacity` over white, mixed in linear light and encoded as sRGB.
int linearMixOverWhite(double opacity) {
    const double linear = 1 - opacity;
    return int(std::lround(255 * (1.055 * std::pow(linear, 1 / 2.4) - 0.055)));
}

// Softness 0 gives the dab a hard edge, so pixels well inside it take the full paint and can be
// compared with exact values. Settings not named here keep the defaults of a new brush state.
GVBrushStatePtr hardBrush(double size = 10) {
    auto brush = GVBrushState::brush();
    brush->setBrushSize(size);
    brush->setSoftness(0);
    return brush;
}

class KLVelocityBrushWorkerTest : public ::testing::Test {
protected:
    // The designer and the user defaults are shared by the whole process. Without this, a brush
    // size or an exposure set by one test would carry over into the next and make results depend
    // on the order of the tests.
    void TearDown() override {
        GVBrushDesignerController::resetSharedBrushDesignerForTesting();
        for (const char *key :
             {"pencilScrachPadOpactiy", "dodgeBurnExposure", "pixelBrushSize", "lastBrushPaint",
              "lastBrushErase", "lastBrushDodge", "lastBrushBurn", "lastBrushSmudge", "lastBrushBlur",
              "lastBrushSharpen", "lastBrushRedEye", "lastBrushClone"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }
};

} // namespace

TEST_F(KLVelocityBrushWorkerTest, DabsGoStraightIntoTheLayerOnlyWhenNothingAsksForThePad) {
    struct Case {
        // The first row is the only painting stroke that needs no pad; each of the next three
        // changes one setting and needs it. The last row has a low layer opacity and isn't
        // accumulative, yet mode 23 still works on the layer directly, because erasing has to act
        // on the layer's own pixels.
        const char *name;
        double layerOpacity;
        bool accumulative;
        bool masking;
        int mode;
        double opacity;
        bool expectPad;
    } cases[] = {
        {"plain", 100, true, false, 0, 100, false},
        {"layer opacity", 60, true, false, 0, 100, true},
        {"not accumulative", 100, false, false, 0, 100, true},
        {"masking", 100, true, true, 0, 100, true},
        {"erase at 50", 60, false, false, 23, 50, false},
    };
    for (const Case &c : cases) {
        FakeLayer layer;
        auto brush = hardBrush();
        brush->setLayerBlendOpacity(c.layerOpacity);
        brush->setAccumulativeDabs(c.accumulative);
        brush->setCompositeMode(c.mode);
        brush->setOpacity(c.opacity);
        layer.script(QPointF(20, 40), QPointF(100, 40), 8);
        KLVelocityBrushWorker worker;
        worker.isForLayerMaskingOperation = c.masking;
        worker.strokeColor = cg::Color::rgb(0, 0, 0);
        worker.beginVelocityDrawingWithEvent(mouse(ns::Event::LeftMouseDown, QPointF(20, 40), 0), brush,
                                             layer);
        // padUsed tells what happened during the stroke, while padOn and padOpacity below show
        // that the worker put the layer back into its resting state.
        EXPECT_EQ(layer.padUsed, c.expectPad) << c.name;
        EXPECT_FALSE(layer.padOn) << c.name << ": the pad is turned off again";
        EXPECT_EQ(layer.padOpacity, 1) << c.name;
        // A masking stroke commits nothing to the layer, so there is no undo step to look at in
        // that row.
        if (!c.masking) {
            ASSERT_EQ(layer.commits.size(), 1u) << c.name;
            EXPECT_EQ(layer.commits[0].second, "Brushing") << c.name;
        }
    }
}

TEST_F(KLVelocityBrushWorkerTest, AStrokeThroughThePadIsLaidOnceAtTheLayerOpacity) {
    FakeLayer layer;
    auto brush = hardBrush(20);
    brush->setLayerBlendOpacity(40);
    // Steps of 4 pixels under a 20 pixel brush make sure that many dabs overlap at x 60. If each
    // were mixed into the layer at 40 %, two of them would already bring the byte down to about
    // 162 instead of 203.
    layer.script(QPointF(20, 40), QPointF(100, 40), 20);
    KLVelocityBrushWorker worker;
    worker.strokeColor = cg::Color::rgb(0, 0, 0);
    worker.beginVelocityDrawingWithEvent(mouse(ns::Event::LeftMouseDown, QPointF(20, 40), 0), brush, layer);
    // Overlapping dabs build up to full strength in the pad; the layer gets 40 % of black once (mixed
    // in the image engine's linear working space).
    EXPECT_NEAR(at(layer.drawable, 60, 40)[0], linearMixOverWhite(0.4), 2);
    EXPECT_EQ(at(layer.scratch, 60, 40)[3], 0) << "the pad is cleared";
}

TEST_F(KLVelocityBrushWorkerTest, AMaskingOperationLeavesTheLayerAndTheUndoStackAlone) {
    FakeLayer layer;
    const quint64 before = checksum(layer.drawable);
    layer.script(QPointF(20, 40), QPointF(100, 40), 8);
    KLVelocityBrushWorker worker;
    worker.isForLayerMaskingOperation = true;
    QRectF handed;
    // The callback is the only way the painted area leaves a masking stroke. The rectangle starts
    // empty, so finding it filled afterwards proves that the callback ran.
    worker.willCommitVelocityBrushing = [&](KLVelocityBrushWorker &, const QRectF &rect) { handed = rect; };
    worker.beginVelocityDrawingWithEvent(mouse(ns::Event::LeftMouseDown, QPointF(20, 40), 0), hardBrush(),
                                         layer);
    EXPECT_EQ(checksum(layer.drawable), before);
    EXPECT_TRUE(layer.commits.empty());
    EXPECT_FALSE(handed.isEmpty());
    EXPECT_EQ(handed, handed.toAlignedRect().toRectF()) << "integral";
}

TEST_F(KLVelocityBrushWorkerTest, ShiftClickDrawsAStraightLineFromTheLastStrokeEnd) {
    FakeLayer layer;
    // Two separate workers are used on purpose: the end of the first stroke reaches the second
    // through the layer's last point, not through anything a worker keeps.
    KLVelocityBrushWorker first;
    first.strokeColor = cg::Color::rgb(0, 0, 0);
    // The first stroke on a canvas tracks normally even with Shift held.
    layer.script(QPointF(10, 10), QPointF(12, 10), 2);
    first.beginVelocityDrawingWithEvent(
        mouse(ns::Event::LeftMouseDown, QPointF(10, 10), 0, ns::Event::ShiftKeyMask), hardBrush(6), layer);
    EXPECT_TRUE(layer.events.empty()) << "it tracked its drag";
    EXPECT_EQ(layer.lastDown, QPointF(12, 10));
    // A Shift-click then draws the line to the click without tracking.
    layer.events.push_back(mouse(ns::Event::LeftMouseUp, QPointF(100, 70), 1));
    KLVelocityBrushWorker line;
    line.strokeColor = cg::Color::rgb(0, 0, 0);
    line.beginVelocityDrawingWithEvent(
        mouse(ns::Event::LeftMouseDown, QPointF(100, 70), 1, ns::Event::ShiftKeyMask), hardBrush(6), layer);
    // The release was queued before the press was handled. A tracking loop would have taken it, so
    // its still being there shows that the line was drawn from the press alone.
    EXPECT_EQ(layer.events.size(), 1u) << "no tracking loop";
    // The line runs from (12, 10) to (100, 70). Its middle is x (12 + 100) / 2 = 56 and y (10 +
    // 70) / 2 = 40.
    EXPECT_EQ(at(layer.drawable, 56, 40)[0], 0) << "the middle of the line is painted";
}

TEST_F(KLVelocityBrushWorkerTest, ShiftPressedDuringADragKeepsTheStrokeOnOneAxis) {
    KLVelocityBrushWorker worker;
    // The worker remembers the anchor and the chosen axis between calls, so these calls form one
    // sequence and can't be reordered.
    EXPECT_EQ(worker.constrainPoint(QPointF(10, 10), false), QPointF(10, 10));
    // The first point seen with the constraint on becomes the anchor and comes back unchanged,
    // since there is no direction to judge yet.
    EXPECT_EQ(worker.constrainPoint(QPointF(20, 20), true), QPointF(20, 20)) << "the anchor";
    EXPECT_EQ(worker.constrainPoint(QPointF(25, 17), true), QPointF(25, 20))
        << "5 right and 3 down: horizontal";
    EXPECT_EQ(worker.constrainPointDirection(), 1u);
    // From the anchor this is 6 across and 20 up, which would be vertical if judged afresh. The
    // axis was settled by the point before and holds until the constraint is released.
    EXPECT_EQ(worker.constrainPoint(QPointF(26, 40), true), QPointF(26, 20)) << "stays horizontal";
    EXPECT_EQ(worker.constrainPoint(QPointF(30, 45), false), QPointF(30, 45)) << "released";
    // Back to 0, meaning that no axis is chosen, so the next constrained drag picks its own anchor
    // and direction.
    EXPECT_EQ(worker.constrainPointDirection(), 0u);
}

TEST_F(KLVelocityBrushWorkerTest, EachStrokeIsOneUndoStepOfItsPixels) {
    FakeLayer layer;
    const quint64 before = checksum(layer.drawable);
    layer.script(QPointF(20, 40), QPointF(100, 40), 8);
    KLVelocityBrushWorker worker;
    worker.strokeColor = cg::Color::rgb(0, 0, 0);
    worker.beginVelocityDrawingWithEvent(mouse(ns::Event::LeftMouseDown, QPointF(20, 40), 0), hardBrush(),
                                         layer);
    ASSERT_EQ(layer.commits.size(), 1u);
    EXPECT_NE(checksum(layer.drawable), before);
    // The committed rectangle holds every changed pixel: restoring it from the old image restores all.
    const QRectF dirty = layer.commits[0].first;
    // Only the committed rectangle is written back. A changed pixel outside it would survive and
    // make the checksum differ from the one taken before the stroke.
    layer.drawable->setImage(layer.undoImage, dirty);
    EXPECT_EQ(checksum(layer.drawable), before);
}

TEST_F(KLVelocityBrushWorkerTest, APencilStrokeAtFortyPercentPaintsInOnePass) {
    // The pencil takes no brush state. Its opacity, in percent, and its size, in pixels, come from
    // the user defaults, so both have to be set before the stroke begins.
    ns::UserDefaults::standardUserDefaults().setDouble(40, QStringLiteral("pencilScrachPadOpactiy"));
    ns::UserDefaults::standardUserDefaults().setDouble(4, QStringLiteral("pixelBrushSize"));
    FakeLayer layer;
    // 80 pixels in 40 moves make steps of 2, so the squares of 4 pixels overlap all along the
    // path.
    layer.script(QPointF(20, 40), QPointF(100, 40), 40);
    KLVelocityBrushWorker worker;
    worker.strokeColor = cg::Color::rgb(0, 0, 0);
    worker.beginVelocityPixelDrawingWithEvent(mouse(ns::Event::LeftMouseDown, QPointF(20, 40), 0), layer);
    EXPECT_TRUE(layer.padUsed);
    // Overlapping squares do not build up: 40 % of black over white everywhere on the path.
    for (int x : {30, 60, 90})
        EXPECT_NEAR(at(layer.drawable, x, 40)[0], linearMixOverWhite(0.4), 2) << x;
    ASSERT_EQ(layer.commits.size(), 1u);
    // A pencil stroke commits with an empty name, unlike a brush stroke, which commits as
    // Brushing.
    EXPECT_TRUE(layer.commits[0].second.isEmpty());
}

TEST_F(KLVelocityBrushWorkerTest, ASmudgeClickChangesNothingAndADragSmears) {
    FakeLayer layer;
    // A black block on the left half.
    layer.drawable->setImage(
        ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1))->imageByCroppingToRect(QRectF(0, 0, 60, H)),
        QRectF(0, 0, 60, H));
    // The block is part of the starting state, so the undo image is taken again before the first
    // smudge.
    layer.snapshot();
    const quint64 before = checksum(layer.drawable);
    // Only a release is queued, so the press has no movement from which to carry colour.
    layer.events.push_back(mouse(ns::Event::LeftMouseUp, QPointF(60, 40), 0.1));
    // Smudging has no brush parameter, so the size is set on the shared designer's brush; TearDown
    // resets the designer afterwards.
    GVBrushDesignerController::sharedBrushDesigner()->brush()->setBrushSize(20);
    KLVelocityBrushWorker().beginVelocitySmudgingWithEvent(
        mouse(ns::Event::LeftMouseDown, QPointF(60, 40), 0), layer);
    EXPECT_EQ(checksum(layer.drawable), before) << "a click only";
    // The drag starts 10 pixels inside the black block, whose edge lies at x 60, and moves into
    // the white. The pixel checked at x 70 was white before, so anything clearly below 255 there
    // was dragged along.
    layer.script(QPointF(50, 40), QPointF(90, 40), 20);
    KLVelocityBrushWorker().beginVelocitySmudgingWithEvent(
        mouse(ns::Event::LeftMouseDown, QPointF(50, 40), 0), layer);
    EXPECT_LT(at(layer.drawable, 70, 40)[0], 250) << "black dragged into the white";
}

TEST_F(KLVelocityBrushWorkerTest, DodgeGivesTheExposurePreferenceAsAFraction) {
    // The preference is a percentage, set before the strokes that use it.
    ns::UserDefaults::standardUserDefaults().setDouble(30, QStringLiteral("dodgeBurnExposure"));
    FakeLayer layer;
    // A grey base leaves room in both directions; on white, dodging couldn't lighten anything.
    layer.drawable->setImage(ci::CIImage::imageWithColor(ci::CIColor(0.4, 0.4, 0.4, 1))
                                 ->imageByCroppingToRect(QRectF(0, 0, W, H)));
    layer.script(QPointF(20, 40), QPointF(100, 40), 10);
    const int before = at(layer.drawable, 60, 40)[0];
    KLVelocityBrushWorker().beginVelocityDodgingWithEvent(mouse(ns::Event::LeftMouseDown, QPointF(20, 40), 0),
                                                          layer);
    EXPECT_GT(at(layer.drawable, 60, 40)[0], before) << "lightened";
    layer.script(QPointF(20, 40), QPointF(100, 40), 10);
    // Read before the burn stroke starts, because burning is compared with the dodged pixel and
    // not with the first grey. Queuing the script above doesn't touch the layer yet.
    const int dodged = at(layer.drawable, 60, 40)[0];
    KLVelocityBrushWorker().beginVelocityBurningWithEvent(mouse(ns::Event::LeftMouseDown, QPointF(20, 40), 0),
                                                          layer);
    EXPECT_LT(at(layer.drawable, 60, 40)[0], dodged) << "darkened";
}

TEST_F(KLVelocityBrushWorkerTest, AFilterBrushCrossingItselfLaysTheSourceOnce) {
    FakeLayer layer;
    const ci::CIImagePtr grey =
        ci::CIImage::imageWithColor(ci::CIColor(0.5, 0.5, 0.5, 1))->imageByCroppingToRect(QRectF(0, 0, W, H));
    auto brush = hardBrush(16);
    brush->setOpacity(50);
    // Across and back over the same path.
    for (int i = 1; i <= 10; ++i)
        layer.events.push_back(mouse(ns::Event::LeftMouseDragged, QPointF(20 + 8 * i, 40), 0.01 * i));
    // The way back starts at 0.11, after the last time of the way out, so time keeps rising along
    // the stroke although the path turns round.
    for (int i = 1; i <= 10; ++i)
        layer.events.push_back(mouse(ns::Event::LeftMouseDragged, QPointF(100 - 8 * i, 40), 0.1 + 0.01 * i));
    layer.events.push_back(mouse(ns::Event::LeftMouseUp, QPointF(20, 40), 0.3));
    KLVelocityBrushWorker().beginVelocityCIBrushWithEvent(mouse(ns::Event::LeftMouseDown, QPointF(20, 40), 0),
                                                          grey, brush, layer);
    // Each dab lays the grey through the mask over the pixels as they are; repeated dabs approach it
    // but never pass it.
    const int value = at(layer.drawable, 60, 40)[0];
    EXPECT_LT(value, 255);
    // The grey source is 0.5 × 255 = 127.5, so 127 is the lowest value that laying it over white
    // can approach, with rounding allowed for.
    EXPECT_GE(value, 127);
}

TEST_F(KLVelocityBrushWorkerTest, APreviewStrokeAndAShortReplay) {
    const auto points = KLVelocityBrushWorker::previewStrokePoints(QSizeF(200, 32));
    ASSERT_GT(points.size(), 10u);
    // The preview stroke is expected to run from one sixth of the width to five sixths, here from
    // about 33 to 167.
    const double e = 200.0 / 6;
    EXPECT_NEAR(points.front().first.x(), e, 1.5);
    EXPECT_NEAR(points.front().second, 0, 0.05) << "pressure 0 at the left end";
    double most = 0;
    for (const auto &p : points)
        most = std::max(most, p.second);
    EXPECT_NEAR(most, 1, 0.1) << "1 in the middle";
    // Starts at 1 so that the check fails if no point lies left of the end. Each match overwrites
    // the one before, which leaves the pressure of the last such point in the list.
    double nearRightEnd = 1;
    for (const auto &p : points)
        if (p.first.x() < 5 * e) nearRightEnd = p.second;
    EXPECT_LT(nearRightEnd, 0.2) << "near 0 again towards the right end";

    FakeLayer layer;
    KLVelocityBrushWorker worker;
    // Two samples are too few to replay. The completion still has to run exactly once, so a caller
    // waiting for it isn't left hanging.
    worker.recordedBrushingStrokes = {{QPointF(10, 10), 1, 0}, {QPointF(20, 10), 1, 0.01}};
    int calls = 0;
    worker.replayVelocityDrawingWithBrushState(hardBrush(), cg::Color::rgb(0, 0, 0), layer, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    // The pixel lies between the two recorded points and would be black if the replay had drawn
    // them.
    EXPECT_EQ(at(layer.drawable, 15, 10)[0], 255) << "nothing replayed";
}

TEST_F(KLVelocityBrushWorkerTest, ARecordedStrokeReplaysWithAnotherColour) {
    FakeLayer layer;
    KLVelocityBrushWorker worker;
    // Has to be set before the press, which is itself the first recorded sample. The release
    // counts as well, although it repeats the position of the last move.
    worker.recordBrushingStrokes = true;
    worker.strokeColor = cg::Color::rgb(0, 0, 0);
    layer.script(QPointF(20, 40), QPointF(100, 40), 10);
    worker.beginVelocityDrawingWithEvent(mouse(ns::Event::LeftMouseDown, QPointF(20, 40), 0), hardBrush(),
                                         layer);
    EXPECT_EQ(worker.recordedBrushingStrokes.size(), 12u) << "the press, ten moves and the release";
    FakeLayer other;
    int calls = 0;
    // The recording holds samples and no colour or pixels, so the same stroke can go to another
    // layer in red. The counter is read right after the call, so the completion has run by the
    // time the replay returns.
    worker.replayVelocityDrawingWithBrushState(hardBrush(), cg::Color::rgb(1, 0, 0), other, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(at(other.drawable, 60, 40), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_TRUE(other.commits.empty()) << "no undo step";
}

TEST_F(KLVelocityBrushWorkerTest, ARotatingBrushSkipsTheBeginDotAndForcesOneEarlyDab) {
    struct Case {
        bool rotate;
        bool thinning;
        // 1 if the pixel near the press is expected to be painted, 0 if not. In the last row the
        // begin dot itself paints it; in the first row only the forced dab can.
        int expectedFirstDrawn;
    };
    // With rotation the second drag event forces a dab before the spacing is reached; with thinning
    // alone the begin dot is swallowed but nothing is forced.
    for (const Case &c : {Case{true, false, 1}, Case{false, true, 0}, Case{false, false, 1}}) {
        FakeLayer layer;
        auto brush = hardBrush(40);
        // 400 % of 40 is 160 pixels, while the drag covers just 10, so spacing alone never brings
        // a second dab.
        brush->setSpacing(400); // dabs four diameters apart: only forced dabs fall in a short drag
        brush->setRotateBrush(c.rotate);
        brush->setVelocityCausesWidth(c.thinning);
        layer.script(QPointF(20, 40), QPointF(30, 40), 5);
        KLVelocityBrushWorker worker;
        worker.strokeColor = cg::Color::rgb(0, 0, 0);
        worker.beginVelocityDrawingWithEvent(mouse(ns::Event::LeftMouseDown, QPointF(20, 40), 0), brush,
                                             layer);
        // The pixel lies 2 pixels from the press, well inside the radius of 20, so either a begin
        // dot or an early forced dab covers it.
        const bool painted = at(layer.drawable, 22, 40)[0] < 128;
        EXPECT_EQ(painted, c.expectedFirstDrawn == 1) << "rotate " << c.rotate << " thinning " << c.thinning;
    }
}

TEST_F(KLVelocityBrushWorkerTest, TheStrokeRunsOnToTheReleasePoint) {
    // Few moves and a release far beyond the last one, as when a busy window system merges the motion:
    // the stroke reaches the release, not the midpoint of its last two samples.
    struct Case {
        const char *name;
        bool pencil;
    } cases[] = {{"brush", false}, {"pencil", true}};
    for (const Case &c : cases) {
        ns::UserDefaults::standardUserDefaults().setDouble(4, QStringLiteral("pixelBrushSize"));
        // At 100 % the pencil paints full black, so both rows can use the same limit for a painted
        // pixel.
        ns::UserDefaults::standardUserDefaults().setDouble(100, QStringLiteral("pencilScrachPadOpactiy"));
        FakeLayer layer;
        for (int i = 1; i <= 3; ++i)
            layer.events.push_back(mouse(ns::Event::LeftMouseDragged, QPointF(10 + 10 * i, 40), 0.01 * i));
        // The last move is at x 40 and the release at x 100. A stroke that ended at the midpoint
        // of its last two samples would stop at 70 and leave the pixel at 98 white.
        layer.events.push_back(mouse(ns::Event::LeftMouseUp, QPointF(100, 40), 0.05));
        KLVelocityBrushWorker worker;
        worker.strokeColor = cg::Color::rgb(0, 0, 0);
        const ns::Event down = mouse(ns::Event::LeftMouseDown, QPointF(10, 40), 0);
        if (c.pencil)
            worker.beginVelocityPixelDrawingWithEvent(down, layer);
        else
            worker.beginVelocityDrawingWithEvent(down, hardBrush(10), layer);
        for (int x : {40, 70, 98})
            EXPECT_LT(at(layer.drawable, x, 40)[0], 64) << c.name << ": painted at x " << x;
        // 10 pixels past the release is more than the brush radius of 5, so paint there would mean
        // that the stroke overshot.
        EXPECT_EQ(at(layer.drawable, 110, 40)[0], 255) << c.name << ": nothing past the release";
        EXPECT_EQ(layer.lastDown, QPointF(100, 40)) << c.name << ": the next Shift line starts there";
        ASSERT_EQ(layer.commits.size(), 1u) << c.name;
        EXPECT_GE(layer.commits[0].first.right(), 100) << c.name << ": the undo step holds the end";
    }
}

TEST_F(KLVelocityBrushWorkerTest, TheEndOfATranslucentStrokeIsNoDarkerThanItsMiddle) {
    // Dabs of a faint soft brush build up where they overlap: a stroke end that laid its last piece
    // twice would show as a darker patch before the release point.
    FakeLayer layer;
    auto brush = hardBrush(16);
    brush->setSoftness(60);
    brush->setOpacity(8);
    // 10 % of 16 is a dab every 1.6 pixels, so about ten faint dabs lie over each pixel, and a
    // piece laid twice would show clearly.
    brush->setSpacing(10);
    brush->setVelocityCausesWidth(false);
    layer.script(QPointF(10, 40), QPointF(100, 40), 9);
    KLVelocityBrushWorker worker;
    worker.strokeColor = cg::Color::rgb(0, 0, 0);
    worker.beginVelocityDrawingWithEvent(mouse(ns::Event::LeftMouseDown, QPointF(10, 40), 0), brush, layer);
    // The strictest pairing: the darkest pixel near the end is held against the lightest one of
    // the middle. The starting values are the opposite extremes, so the first pixel read replaces
    // them.
    int lightestMiddle = 0, darkestEnd = 255;
    for (int x = 40; x <= 70; ++x)
        lightestMiddle = std::max(lightestMiddle, at(layer.drawable, x, 40)[0]);
    // Stops at 92, one radius of 8 before the release, because past that point fewer dabs overlap
    // and the stroke fades by itself.
    for (int x = 75; x <= 92; ++x)
        darkestEnd = std::min(darkestEnd, at(layer.drawable, x, 40)[0]);
    EXPECT_LT(lightestMiddle, 230) << "the stroke is visible";
    // The 3 levels allow for the slight ripple between neighbouring dabs.
    EXPECT_GE(darkestEnd, lightestMiddle - 3) << "no doubled dabs before the release";
}

// Input that arrives faster than it is handled (each pass left running on the queue while the next
// event is sampled) paints the same pixels, commits the same rectangle and undoes as cleanly as input
// handled event by event: for a brush painting straight into the layer, one through the scratch pad,
// the eraser and dodge.
TEST_F(KLVelocityBrushWorkerTest, AStrokeSentAsFastEventsPaintsAsOneSentSlowly) {
    // Direct and Pad differ only in the layer opacity, Erase sets the composite mode, and Dodge
    // goes through an entry point of its own.
    enum Road { Direct, Pad, Erase, Dodge };
    ns::UserDefaults::standardUserDefaults().setDouble(30, QStringLiteral("dodgeBurnExposure"));
    for (Road road : {Direct, Pad, Erase, Dodge}) {
        struct Result {
            quint64 sum = 0;
            QRectF committed;
            int waiting = 0;
        };
        // Each run builds its own layer, worker and brush, so the slow and the fast stroke start
        // from the same state and differ only in layer.fast.
        auto stroke = [&](bool fast) {
            FakeLayer layer;
            // A middle colour, so that painting, erasing and dodging can each change it.
            layer.drawable->setImage(ci::CIImage::imageWithColor(ci::CIColor(0.3, 0.55, 0.7, 1))
                                         ->imageByCroppingToRect(QRectF(0, 0, W, H)));
            layer.snapshot();
            const quint64 before = checksum(layer.drawable);
            layer.fast = fast;
            // A wave across the layer and back, 90 events.
            for (int i = 1; i <= 90; ++i) {
                // t runs up to 1, so sin(t × π) takes x from 10 to 110 and back, while y swings
                // between 15 and 65. The stroke crosses its own path, where the order of the dabs
                // shows in the result.
                const double t = i / 90.0;
                layer.events.push_back(
                    mouse(ns::Event::LeftMouseDragged,
                          QPointF(10 + 100 * std::sin(t * M_PI), 40 + 25 * std::sin(t * 9)), 0.004 * i));
            }
            layer.events.push_back(mouse(ns::Event::LeftMouseUp, QPointF(10, 40), 0.004 * 91));
            const ns::Event press = mouse(ns::Event::LeftMouseDown, QPointF(10, 40), 0);
            KLVelocityBrushWorker worker;
            worker.strokeColor = cg::Color::rgb(0.8, 0.1, 0.2);
            auto brush = GVBrushState::brush();
            brush->setBrushSize(18);
            // Soft, translucent and closely spaced dabs build up in every pixel, so a dab lost,
            // repeated or laid out of order would alter the checksum.
            brush->setSoftness(100);
            brush->setSpacing(5);
            brush->setOpacity(40);
            brush->setVelocityCausesWidth(false);
            switch (road) {
            case Direct:
                worker.beginVelocityDrawingWithEvent(press, brush, layer);
                break;
            case Pad:
                // A layer opacity below 100 is what sends the stroke through the scratch pad.
                brush->setLayerBlendOpacity(50);
                worker.beginVelocityDrawingWithEvent(press, brush, layer);
                break;
            case Erase:
                brush->setCompositeMode(23);
                worker.beginVelocityDrawingWithEvent(press, brush, layer);
                break;
            case Dodge:
                // Dodging takes no brush here, so the settings made above don't apply to this
                // road.
                worker.beginVelocityDodgingWithEvent(press, layer);
                break;
            }
            Result result;
            result.sum = checksum(layer.drawable);
            EXPECT_NE(result.sum, before) << "road " << road;
            EXPECT_EQ(layer.commits.size(), 1u) << "road " << road;
            // A fatal assertion can't be used in a lambda that returns a value, so a missing
            // commit is reported above and its rectangle is read only if there is one.
            if (!layer.commits.empty()) result.committed = layer.commits[0].first;
            result.waiting = layer.waitingAnswers;
            // The undo step restores every pixel the stroke changed.
            layer.drawable->setImage(layer.undoImage, result.committed);
            EXPECT_EQ(checksum(layer.drawable), before) << "road " << road << (fast ? " fast" : " slow");
            return result;
        };
        const Result slow = stroke(false), fast = stroke(true);
        EXPECT_EQ(slow.waiting, 0);
        // Without this the comparison below could pass emptily, with the fast run never having met
        // waiting input. The script has 91 events, so more than 80 such answers means that nearly
        // the whole stroke ran that way.
        EXPECT_GT(fast.waiting, 80) << "road " << road;
        EXPECT_EQ(fast.sum, slow.sum) << "road " << road;
        EXPECT_EQ(fast.committed, slow.committed) << "road " << road;
    }
}

// Every road of the worker starts its dirty rectangle with the sampler's brush size around the press,
// adds each dab's square, commits that rectangle once (the layer's pixels outside it untouched) and
// remembers the release as the end of the stroke.
TEST_F(KLVelocityBrushWorkerTest, EveryRoadCommitsTheSquaresItPaintedAndRemembersTheRelease) {
    ns::UserDefaults::standardUserDefaults().setDouble(30, QStringLiteral("dodgeBurnExposure"));
    const double size = 10;
    // All roads get the same size, hard edge and constant width, so one expected rectangle fits
    // them all.
    const auto prepare = [&](GVBrushState &brush) {
        brush.setBrushSize(size);
        brush.setSoftness(0);
        brush.setVelocityCausesWidth(false); // every dab of the full radius
    };
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    // Painting and smudging take the designer's main brush, while dodging and burning each have
    // their own. The filter brush is prepared apart, because it is passed in with the call.
    for (GVBrushState *brush :
         {designer->brush().get(), designer->dodgeBrush().get(), designer->burnBrush().get()})
        prepare(*brush);
    using Stroke = std::function<void(KLVelocityBrushWorker &, const ns::Event &, FakeLayer &)>;
    const ci::CIImagePtr red =
        ci::CIImage::imageWithColor(ci::CIColor(0.9, 0.1, 0.1, 1))->imageByCroppingToRect(QRectF(0, 0, W, H));
    auto filterBrush = hardBrush(size);
    filterBrush->setVelocityCausesWidth(false);
    // Wraps the differing entry points in one signature, so the loop below can treat them alike.
    // The last entry captures its image and brush by reference, so both have to outlive this
    // table.
    const std::pair<const char *, Stroke> roads[] = {
        {"paint",
         [](auto &worker, auto &down, auto &layer) { worker.beginVelocityBrushingWithEvent(down, layer); }},
        {"smudge",
         [](auto &worker, auto &down, auto &layer) { worker.beginVelocitySmudgingWithEvent(down, layer); }},
        {"dodge",
         [](auto &worker, auto &down, auto &layer) { worker.beginVelocityDodgingWithEvent(down, layer); }},
        {"burn",
         [](auto &worker, auto &down, auto &layer) { worker.beginVelocityBurningWithEvent(down, layer); }},
        {"filter brush", [&](auto &worker, auto &down, auto &layer) {
             worker.beginVelocityCIBrushWithEvent(down, red, filterBrush, layer);
         }}};
    for (const auto &[road, stroke] : roads) {
        FakeLayer layer;
        // Stripes, so that smudging and filtering change what they pass over.
        for (int x = 0; x < W; x += 8)
            layer.drawable->setImage(ci::CIImage::imageWithColor(ci::CIColor(0.2, 0.3, 0.6, 1))
                                         ->imageByCroppingToRect(QRectF(x, 0, 4, H)),
                                     QRectF(x, 0, 4, H));
        // Taken after the stripes are drawn, so that the restore at the end brings back the
        // stripes and not the white layer.
        layer.snapshot();
        const quint64 before = checksum(layer.drawable);
        layer.script(QPointF(20, 40), QPointF(100, 40), 16);
        const ns::Event down = mouse(ns::Event::LeftMouseDown, QPointF(20, 40), 0);
        KLVelocityBrushWorker worker;
        worker.strokeColor = cg::Color::rgb(0, 0, 0);
        stroke(worker, down, layer);
        // Fatal, because the lines below read the first commit.
        ASSERT_EQ(layer.commits.size(), 1u) << "road " << road;
        // The press's square of the whole brush size, then the dabs' squares of half of it up to the release.
        EXPECT_EQ(layer.commits[0].first,
                  QRectF(20 - size, 40 - size, 100 + size / 2 - (20 - size), 2 * size))
            << "road " << road;
        EXPECT_EQ(layer.lastDown, QPointF(100, 40)) << "road " << road;
        EXPECT_NE(checksum(layer.drawable), before) << "road " << road;
        // Putting back only the committed rectangle has to restore the whole layer, whichever road
        // painted it.
        layer.drawable->setImage(layer.undoImage, layer.commits[0].first);
        EXPECT_EQ(checksum(layer.drawable), before)
            << "road " << road << ": a pixel outside the commit changed";
    }
}
