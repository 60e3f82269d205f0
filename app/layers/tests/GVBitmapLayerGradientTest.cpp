/*
 * Runs scripted gradient drags on a small painted layer and checks the live screen image, the
 * committed pixels, the undo step and the gradient's geometry. The script of press, drags and
 * release must be queued on the canvas before the drag starts, because the layer's own loop then
 * pulls the events from it. The hook called before each event lets a test look at the layer in
 * mid-drag. One test skips the drag and draws between two canvas points directly.
 */
#include "DragTestSupport.h"
#include "GroupTestSupport.h"
#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "filters/GVGradientConfig.h"
#include "ns/UserDefaults.h"

#include <gtest/gtest.h>

using accumulator_test::near;
using accumulator_test::Pixel;

namespace {

// Sets a preference for the lifetime of the object. The destructor removes the key instead of
// restoring an earlier value, so a value stored before the scope is gone afterwards. Declare it
// ahead of the fixture, so that it is set before the drag and outlives it.
struct PreferenceScope {
    PreferenceScope(const QString &key, const QVariant &value) : key(key) {
        ns::UserDefaults::standardUserDefaults().setObject(value, key);
    }
    ~PreferenceScope() { ns::UserDefaults::standardUserDefaults().removeObjectForKey(key); }
    QString key;
};

std::shared_ptr<GVGradientConfig> twoStops(const cg::Color &from, const cg::Color &to) {
    auto gradient = GVGradientConfig::gradientConfig();
    gradient->addColor(from, 0);
    gradient->addColor(to, 1);
    gradient->setColorSpace(cg::ColorSpace::sRGB());
    return gradient;
}

// A 20 × 10 layer at the canvas origin painted in one colour, the undo history empty.
struct GradientFixture : DragFixture {
    // Painting alone is not enough: the commit makes the colour the layer's committed state.
    // Pending events run before the history is emptied, so a step they record is dropped too and
    // cannot be mistaken for the gradient's.
    GradientFixture(double r, double g, double b, double a = 1) {
        paint(*layer, layer->bounds(), r, g, b, a);
        layer->commitFrameOfDrawableAccumulator(layer->bounds());
        QCoreApplication::processEvents();
        undo().removeAllActions();
        document->lastActionName.clear();
    }
    // Runs the scripted gradient drag; answers whether it recorded an undo step.
    bool drag() {
        // The press goes in as the argument, so the events the layer requests from the canvas
        // begin with the first drag or the release.
        return recordsStep(undo(), [&] { layer->makeGradientWithEvent(canvas->pressEvent, *canvas); });
    }
    // Reads what the screen would show, work in progress included, with no background and at scale
    // 1; committedPixel reads the stored state instead.
    Pixel screenPixel(int x, int y) {
        return group_test::render(layer->CIImageForScreenByBlendingOntoImage(nullptr, 1), x, y);
    }
};

} // namespace

TEST(GVBitmapLayerGradient, AnOpaqueGradientReplacesThePixelsAsOneUndoableStep) {
    GradientFixture f(1, 0, 0);
    f.canvas->gradient = twoStops(cg::Color::rgb(0, 0, 0), cg::Color::rgb(1, 1, 1));
    f.canvas->press(QPointF(0, 5));
    f.canvas->drag(QPointF(10, 5));
    f.canvas->drag(QPointF(20, 5));
    // The release location must not move the end point. If the gradient ended at (3, 3), pixel
    // (10, 2) would lie past its end and be white, failing the upper bound on the middle below.
    f.canvas->release(QPointF(3, 3));
    EXPECT_TRUE(f.drag());
    EXPECT_EQ(f.document->lastActionName, "Gradient");
    EXPECT_FALSE(f.layer->drawingGradientConfig());
    // Pixel centres count: x 0 sits at 0.5 of 20, or 0.025 along the gradient, and x 19 at 19.5 of
    // 20, or 0.975. Hence the bounds stop short of pure black and white.
    const Pixel dark = committedPixel(*f.layer, 0, 5), light = committedPixel(*f.layer, 19, 5);
    EXPECT_LT(dark[0], 0.1f);
    EXPECT_GT(light[0], 0.9f);
    EXPECT_NEAR(light[1], light[0], 0.02f);
    const Pixel middle = committedPixel(*f.layer, 10, 2);
    EXPECT_GT(middle[1], 0.2f);
    EXPECT_LT(middle[1], 0.8f);
    // A single undo must bring back red at both ends, so the whole drag is one step.
    f.undo().undo();
    EXPECT_TRUE(near(committedPixel(*f.layer, 19, 5), accumulator_test::kRed));
    EXPECT_TRUE(near(committedPixel(*f.layer, 0, 5), accumulator_test::kRed));
}

TEST(GVBitmapLayerGradient, ATransparentEndLeavesTheOldPixelsVisible) {
    GradientFixture f(0, 0, 1);
    f.canvas->gradient = twoStops(cg::Color::rgb(1, 0, 0, 1), cg::Color::rgb(1, 0, 0, 0));
    f.canvas->press(QPointF(0, 5));
    f.canvas->drag(QPointF(20, 5));
    Pixel liveEnd{}, liveStart{};
    int requests = 0;
    f.canvas->beforeEachEvent = [&] {
        // The first request comes before the drag is delivered, the second after it was handled
        // and before the release. Only at the second does the screen show the dragged gradient.
        if (++requests != 2) return;
        liveStart = f.screenPixel(0, 5);
        liveEnd = f.screenPixel(19, 5);
    };
    f.canvas->release(QPointF(20, 5));
    EXPECT_TRUE(f.drag());
    // Live: red over the blue at the start, blue still showing at the transparent end.
    EXPECT_GT(liveStart[0], 0.9f);
    EXPECT_GT(liveEnd[2], 0.9f);
    const Pixel start = committedPixel(*f.layer, 0, 5), end = committedPixel(*f.layer, 19, 5);
    EXPECT_GT(start[0], 0.9f);
    EXPECT_LT(start[2], 0.25f);
    EXPECT_GT(end[2], 0.9f);
    EXPECT_LT(end[0], 0.25f);
    // The gradient is nearly transparent here, but it is laid over opaque blue, so the result must
    // stay opaque.
    EXPECT_NEAR(end[3], 1.0f, 0.01f);
}

TEST(GVBitmapLayerGradient, AMultiplyBlendModeDarkensLiveAndAfterTheRelease) {
    PreferenceScope multiply(QStringLiteral("gradientBlendMode"), 1);
    GradientFixture f(0.5, 0.5, 0.5);
    // Equal stops make a flat grey, so the sampled position has no influence on the result.
    f.canvas->gradient = twoStops(cg::Color::rgb(0.5, 0.5, 0.5), cg::Color::rgb(0.5, 0.5, 0.5));
    f.canvas->press(QPointF(0, 5));
    f.canvas->drag(QPointF(20, 5));
    Pixel live{};
    int requests = 0;
    f.canvas->beforeEachEvent = [&] {
        if (++requests == 2) live = f.screenPixel(10, 5);
    };
    f.canvas->release(QPointF(20, 5));
    EXPECT_TRUE(f.drag());
    // Multiplying 0.5 by 0.5 gives 0.25 (in the stored components); covering would keep 0.5.
    EXPECT_NEAR(committedPixel(*f.layer, 10, 5)[0], 0.25f, 0.03f);
    // The live value is compared with the screen after the release, so that the picture does not
    // jump when the drag is merged.
    EXPECT_NEAR(live[0], f.screenPixel(10, 5)[0], 0.02f);
    EXPECT_LT(live[0], 0.4f);
}

TEST(GVBitmapLayerGradient, AFeatheredSelectionLimitsTheGradientWithASoftEdge) {
    GradientFixture f(0, 0, 1);
    f.canvas->gradient = twoStops(cg::Color::rgb(1, 0, 0), cg::Color::rgb(1, 0, 0));
    // A soft disc around (10, 5): fully selected within 2 px, not at all beyond 5 px.
    auto disc = ci::CIFilter::filterWithName(QStringLiteral("CIRadialGradient"));
    disc->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(10, 5)), ci::kCIInputCenterKey);
    disc->setValue(2.0, QStringLiteral("inputRadius0"));
    disc->setValue(5.0, QStringLiteral("inputRadius1"));
    disc->setValue(QVariant::fromValue(ci::CIColor(1, 1, 1, 1)), QStringLiteral("inputColor0"));
    disc->setValue(QVariant::fromValue(ci::CIColor(0, 0, 0, 1)), QStringLiteral("inputColor1"));
    // The radial gradient has no finite extent, so it is cropped to the canvas size before it
    // serves as a mask. White selects and black does not, both being opaque.
    f.document->selectionMask = disc->outputImage()->imageByCroppingToRect(QRectF(0, 0, 100, 80));
    f.document->selectionBounds = QRectF(5, 0, 10, 10);
    f.document->snapshotFrames.clear();
    f.canvas->press(QPointF(0, 5));
    f.canvas->drag(QPointF(20, 5));
    f.canvas->release(QPointF(20, 5));
    EXPECT_TRUE(f.drag());
    EXPECT_TRUE(near(committedPixel(*f.layer, 10, 5), accumulator_test::kRed, 0.02f));
    EXPECT_TRUE(near(committedPixel(*f.layer, 1, 5), accumulator_test::kBlue));
    // Its centre is about 5.7 px from the disc's centre but inside the selection bounds, so it is
    // the mask and not the rectangle that keeps it blue.
    EXPECT_TRUE(near(committedPixel(*f.layer, 14, 1), accumulator_test::kBlue));
    const Pixel edge = committedPixel(*f.layer, 13, 5); // 3.5 px from the centre: half selected
    EXPECT_GT(edge[0], 0.2f);
    EXPECT_LT(edge[0], 0.8f);
    ASSERT_FALSE(f.document->snapshotFrames.empty());
    // The last snapshot covers just the selection bounds, not the whole 20 by 10 layer.
    EXPECT_EQ(f.document->snapshotFrames.back(), QRectF(5, 0, 10, 10));
}

TEST(GVBitmapLayerGradient, ShiftSnapsTheEndPointAndTheRadiusFollows) {
    GradientFixture f(0, 0, 1);
    f.canvas->gradient = twoStops(cg::Color::rgb(0, 0, 0), cg::Color::rgb(1, 1, 1));
    f.canvas->press(QPointF(2, 2));
    f.canvas->drag(QPointF(12, 4), ns::Event::ShiftKeyMask);
    QPointF end;
    double radius = 0;
    int requests = 0;
    f.canvas->beforeEachEvent = [&] {
        if (++requests != 2) return;
        end = f.layer->drawingGradientConfig()->endPoint();
        radius = f.layer->drawingGradientConfig()->radius();
    };
    f.canvas->release(QPointF(12, 4));
    f.drag();
    // The drag of (10, 2) is about 11 degrees off the horizontal, so it snaps to 0 degrees: x
    // stays 12 and y returns to 2. The radius is then the distance of 10 between the points.
    EXPECT_EQ(end, QPointF(12, 2));
    EXPECT_NEAR(radius, 10, 1e-4);
}

TEST(GVBitmapLayerGradient, APressAndReleaseMergesAGradientBetweenEqualPoints) {
    GradientFixture f(0, 0, 1);
    f.canvas->gradient = twoStops(cg::Color::rgb(0, 0, 0), cg::Color::rgb(1, 1, 1));
    f.canvas->press(QPointF(4, 4));
    f.canvas->release(QPointF(9, 9));
    std::shared_ptr<GVGradientConfig> seen;
    // The shared pointer keeps the gradient alive, so it can be examined after the drag has ended.
    f.canvas->beforeEachEvent = [&] { seen = f.layer->drawingGradientConfig(); };
    EXPECT_TRUE(f.drag());
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->startPoint(), QPointF(4, 4));
    EXPECT_EQ(seen->endPoint(), QPointF(4, 4));
    // With no drag the end point stays at the press and the distance is 0, but the radius is held
    // at 1. The release at (9, 9) is ignored here too.
    EXPECT_EQ(seen->radius(), 1);
    EXPECT_EQ(f.document->lastActionName, "Gradient");
}

TEST(GVBitmapLayerGradient, ASelectionOutsideTheLayerChangesNoPixel) {
    GradientFixture f(0, 0, 1);
    f.canvas->gradient = twoStops(cg::Color::rgb(1, 0, 0), cg::Color::rgb(1, 0, 0));
    f.document->selectionMask =
        accumulator_test::solid(1, 1, 1, 1)->imageByCroppingToRect(QRectF(50, 50, 10, 10));
    f.document->selectionBounds = QRectF(50, 50, 10, 10);
    f.canvas->press(QPointF(0, 5));
    f.canvas->drag(QPointF(20, 5));
    f.canvas->release(QPointF(20, 5));
    f.drag();
    // The selection starts at (50, 50), beyond the 20 by 10 layer. Both the committed and the live
    // pixels must stay blue, so no gradient remains in either.
    EXPECT_TRUE(near(committedPixel(*f.layer, 10, 5), accumulator_test::kBlue));
    EXPECT_TRUE(near(livePixel(*f.layer, 10, 5), accumulator_test::kBlue));
    EXPECT_FALSE(f.layer->drawingGradientConfig());
}

TEST(GVBitmapLayerGradient, TheOneStepGradientDrawsBetweenCanvasPoints) {
    GradientFixture f(0, 0, 1);
    f.layer->setDrawDelta(QPointF(10, 0));
    auto gradient = twoStops(cg::Color::rgb(0, 0, 0), cg::Color::rgb(1, 1, 1));
    f.layer->addGradient(*gradient, QPointF(10, 5), QPointF(30, 5));
    // The layer first grows to cover the canvas; the gradient runs from canvas x 10 to 30.
    EXPECT_EQ(f.layer->frame(), QRectF(0, 0, 100, 80));
    EXPECT_LT(committedPixel(*f.layer, 10, 5)[0], 0.1f);
    EXPECT_GT(committedPixel(*f.layer, 29, 5)[0], 0.9f);
    // Canvas x 5 lies before the start point and outside the old layer, which began at x 10. It
    // gets the first colour, opaque, since the gradient extends past its ends.
    EXPECT_TRUE(near(committedPixel(*f.layer, 5, 5), Pixel{0, 0, 0, 1}));
    EXPECT_EQ(gradient->startPoint(), QPointF()); // the caller's gradient is left alone
}
