// The stroke sampler: smoothing, spacing, pressure and speed, jitter and the pixel mode.

#include "brushes/KLVelocityBrush.h"
#include "brushes/GVBrushState.h"
#include "ns/Event.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One call of the brush's dabCallback, in the order of its arguments. The tests feed points and
// times to the sampler, let a Recorder collect the dabs it reports and compare them with worked
// values, so no pixels are involved.
struct Dab {
    QPointF point;
    double radius, pressure, velocity;
};

struct Recorder {
    std::vector<Dab> dabs;
    // The callback holds a pointer to this recorder, which therefore has to stay alive and in
    // place while the brush is fed. Attach it before beginStrokeAtPoint, since that call already
    // reports a dab.
    void attach(KLVelocityBrush &brush) {
        brush.dabCallback = [this](QPointF p, double r, double q, double v) { dabs.push_back({p, r, q, v}); };
    }
};

// Spacing is a fraction of the diameter. Thinning is off so that the speed implied by the time
// stamps can't change the sizes the tests calculate with.
KLVelocityBrush sampler(double size, double spacing = 0.1) {
    KLVelocityBrush brush;
    brush.brushSize = size;
    brush.spacing = spacing;
    brush.velocityThinningEnabled = false;
    return brush;
}

} // namespace

TEST(KLVelocityBrush, AOnePointStrokeGivesExactlyOneFullSizeDab) {
    KLVelocityBrush brush = sampler(30);
    Recorder recorder;
    recorder.attach(brush);
    // The press alone reports the dab, and its low pressure of 0.3 doesn't narrow it: the radius
    // is 30 / 2 = 15.
    brush.beginStrokeAtPoint(QPointF(10, 10), 0.3, 0);
    ASSERT_EQ(recorder.dabs.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder.dabs[0].radius, 15);
    EXPECT_EQ(recorder.dabs[0].point, QPointF(10, 10));
}

TEST(KLVelocityBrush, SamplesCloserThanAFifthOfAPixelWithTheSamePressureAddNothing) {
    KLVelocityBrush brush = sampler(10);
    brush.beginStrokeAtPoint(QPointF(0, 0), 0.5, 0);
    // Both limits are missed here: the distance is √0.02, about 0.14 pixels, and the pressure
    // differs by 0.005.
    brush.continueStrokeAtPoint(QPointF(0.1, 0.1), 0.505, 0.01);
    EXPECT_EQ(brush.samples().size(), 1u);
    // A pressure change of 0.01 or more at the same point is a new sample (smoothed by 0.58).
    brush.continueStrokeAtPoint(QPointF(0, 0), 0.6, 0.02);
    EXPECT_EQ(brush.samples().size(), 2u);
}

TEST(KLVelocityBrush, ZeroSpacingActsAsOnePercentAndNeverUnderOnePixel) {
    // The steps are 1 % of 400 = 4, 1 % of 40 = 0.4 raised to 1, and 50 % of 40 = 20.
    struct Case {
        double size, spacing, expectedStep;
    } cases[] = {{400, 0, 4}, {40, 0, 1}, {40, 0.5, 20}};
    for (const Case &c : cases) {
        KLVelocityBrush brush = sampler(c.size, c.spacing);
        brush.smoothing = 0;
        Recorder recorder;
        recorder.attach(brush);
        brush.beginStrokeAtPoint(QPointF(0, 0), 1, 0);
        for (int i = 1; i <= 40; ++i)
            brush.continueStrokeAtPoint(QPointF(10 * i, 0), 1, 0.01 * i);
        ASSERT_GT(recorder.dabs.size(), 3u);
        // Along the straight run the dabs are one step apart (within the quarter-pixel walk).
        const double step = recorder.dabs[3].point.x() - recorder.dabs[2].point.x();
        EXPECT_NEAR(step, c.expectedStep, 0.3) << "size " << c.size << " spacing " << c.spacing;
    }
}

TEST(KLVelocityBrush, SpeedThinsTheDiameterDownToTwentyTwoPercent) {
    KLVelocityBrush brush;
    brush.brushSize = 100;
    brush.velocityThinningEnabled = true;
    brush.velocityThinStrength = 1;
    EXPECT_DOUBLE_EQ(brush.diameterForPressure(1, 0), 100);
    // At full strength a speed of 1700 halves the diameter, while an extreme speed stops at the
    // floor of 22.
    EXPECT_DOUBLE_EQ(brush.diameterForPressure(1, 1700), 50);
    EXPECT_DOUBLE_EQ(brush.diameterForPressure(1, 1e9), 22);
    brush.pressureChangesWidth = true;
    // Pressure has a floor of its own: at pressure 0 and no speed, a fifth of the size is left.
    EXPECT_DOUBLE_EQ(brush.diameterForPressure(0, 0), 20);
    brush.brushSize = 0.5;
    brush.velocityThinningEnabled = false;
    brush.pressureChangesWidth = false;
    EXPECT_DOUBLE_EQ(brush.diameterForPressure(1, 0), 1);
}

TEST(KLVelocityBrush, PixelModeWalksOneDabPerPixel) {
    KLVelocityBrush brush = sampler(1);
    brush.pixelMode = true;
    brush.smoothing = 0;
    Recorder recorder;
    recorder.attach(brush);
    brush.beginStrokeAtPoint(QPointF(0.2, 0.7), 1, 0);
    brush.continueStrokeAtPoint(QPointF(3.9, 0.1), 1, 0.1);
    // Each point snaps to the centre of its pixel, so the walk runs from pixel 0 to pixel 3 in row
    // 0, with both end pixels included.
    const std::vector<QPointF> expected = {{0.5, 0.5}, {1.5, 0.5}, {2.5, 0.5}, {3.5, 0.5}};
    ASSERT_EQ(recorder.dabs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(recorder.dabs[i].point, expected[i]) << "dab " << i;
    // Another input inside the last pixel gives one more dab there.
    brush.continueStrokeAtPoint(QPointF(3.6, 0.4), 1, 0.2);
    ASSERT_EQ(recorder.dabs.size(), 5u);
    EXPECT_EQ(recorder.dabs.back().point, QPointF(3.5, 0.5));
}

TEST(KLVelocityBrush, APressureOfZeroTakesTheLastPressureOrOne) {
    KLVelocityBrush brush;
    EXPECT_DOUBLE_EQ(brush.normalizedPressure(0), 1.0);
    // The order of these calls matters: 0.6 is remembered here and answers the zero pressures that
    // follow, both the plain one and the event's.
    EXPECT_NEAR(brush.normalizedPressure(0.6), 0.6, 1e-7);
    EXPECT_NEAR(brush.normalizedPressure(0), 0.6, 1e-7);
    const ns::Event event =
        ns::Event::mouseEvent(ns::Event::LeftMouseDragged, QPointF(), 0, 0, nullptr, 1, 0);
    EXPECT_NEAR(brush.normalizedPressureForEvent(event), 0.6, 1e-7);
}

TEST(KLVelocityBrush, NoJitterLeavesCentresOnTheCurve) {
    KLVelocityBrush brush = sampler(10);
    brush.smoothing = 0;
    Recorder recorder;
    recorder.attach(brush);
    brush.beginStrokeAtPoint(QPointF(0, 5), 1, 0);
    for (int i = 1; i <= 10; ++i)
        brush.continueStrokeAtPoint(QPointF(5 * i, 5), 1, 0.01 * i);
    ASSERT_GT(recorder.dabs.size(), 5u);
    for (const Dab &dab : recorder.dabs)
        EXPECT_DOUBLE_EQ(dab.point.y(), 5);
    // With jitter the centres leave the line but stay within the jitter times the radius.
    brush.jitter = 1;
    // The recorder is still attached, so clearing it leaves only the jittered stroke to check.
    recorder.dabs.clear();
    brush.beginStrokeAtPoint(QPointF(0, 5), 1, 0);
    for (int i = 1; i <= 10; ++i)
        brush.continueStrokeAtPoint(QPointF(5 * i, 5), 1, 0.01 * i);
    bool moved = false;
    for (const Dab &dab : recorder.dabs) {
        EXPECT_LE(std::fabs(dab.point.y() - 5), dab.radius + 1e-9);
        // The bound above would also hold for dabs that never left the line, so at least one has
        // to have moved.
        moved = moved || std::fabs(dab.point.y() - 5) > 1e-6;
    }
    EXPECT_TRUE(moved);
}

TEST(KLVelocityBrush, TheSpacingResidualCarriesAcrossSegments) {
    // A slow straight drag in many small steps spaces its dabs as evenly as one long step would.
    KLVelocityBrush brush = sampler(100, 0.1);
    brush.smoothing = 0;
    Recorder recorder;
    recorder.attach(brush);
    brush.beginStrokeAtPoint(QPointF(0, 0), 1, 0);
    for (int i = 1; i <= 200; ++i)
        brush.continueStrokeAtPoint(QPointF(3 * i, 0), 1, 0.01 * i);
    ASSERT_GT(recorder.dabs.size(), 10u);
    // The step is 10 % of 100 = 10 pixels, but the samples lie 3 apart. Dabs tied to the samples
    // would be 9 or 12 apart, outside the tolerance. The first gaps are left out.
    for (size_t i = 2; i + 1 < recorder.dabs.size(); ++i)
        EXPECT_NEAR(recorder.dabs[i + 1].point.x() - recorder.dabs[i].point.x(), 10, 0.3) << "dab " << i;
}

TEST(KLVelocityBrush, LoadsTheBrushAsFractions) {
    auto state = GVBrushState::brush();
    // The state holds percentages and the sampler fractions, so 25 becomes 0.25; the size stays in
    // pixels. Setting a thinning strength doesn't turn thinning on.
    state->setSpacing(25);
    state->setJitter(50);
    state->setVelocityThinStrength(40);
    state->setBrushSize(12);
    KLVelocityBrush brush;
    brush.loadBrushState(*state);
    EXPECT_DOUBLE_EQ(brush.spacing, 0.25);
    EXPECT_DOUBLE_EQ(brush.jitter, 0.5);
    EXPECT_DOUBLE_EQ(brush.velocityThinStrength, 0.4);
    EXPECT_DOUBLE_EQ(brush.brushSize, 12);
    EXPECT_FALSE(brush.velocityThinningEnabled);
    EXPECT_DOUBLE_EQ(brush.smoothing, 0.58);
}
