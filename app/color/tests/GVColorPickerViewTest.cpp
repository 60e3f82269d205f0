/*
 * Drives a colour picker view through direct picks, mouse events and colour changes, then checks
 * the colours it reports and the pixels it draws. The View fixture sets up a widget with a
 * recording delegate, and the tests read back the view's state, the delegate's list or the two
 * drawing buffers. Two coordinate systems meet here: picks are given in widget points with y down,
 * while sample locations and buffer reads are in backing pixels with y up. Most checks therefore
 * run at backing scale 1 and 2, where a limit in pixels and a limit in points give different
 * numbers.
 */
#include "color/GVColorPickerView.h"
#include "foundation/KLColorAdditions.h"
#include "foundation/KLPixelValue.h"

#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// Keeps the reported colours in order, so a test can check both how many changes were sent and
// when. The answer in consumeDoubleClicks goes back to the view and decides whether the double
// click goes on to pick a colour.
struct Recorder : GVColorPickerViewDelegate {
    std::vector<cg::Color> colors;
    bool consumeDoubleClicks = true;
    int doubleClicks = 0;
    void colorPickerDidChangeColor(GVColorPickerView *, const cg::Color &color) override {
        colors.push_back(color);
    }
    bool colorPickerDidDoubleClickWithEvent(GVColorPickerView *, QMouseEvent *) override {
        ++doubleClicks;
        return consumeDoubleClicks;
    }
};

// A picker view of one side (points) in a mode, at a backing scale, with a starting colour.
struct View {
    GVColorPickerView view;
    Recorder recorder;
    // Side, scale, size, bit depth and mode are set before setupGLMTKView, which comes last so
    // that the drawing setup finds the final values. The delegate is attached before the starting
    // colour is chosen, so a test that counts reports clears the list or takes a baseline first.
    View(int mode, int side, double scale, int size = 1, unsigned bits = 8,
         const cg::Color &start = cg::Color::rgb(1, 0, 0)) {
        view.resize(side, side);
        view.setBackingScale(scale);
        view.setColorChangeDelegate(&recorder);
        view.setControllerSize(size);
        view.setBitsPerComponent(bits);
        view.setPickrMode(mode);
        view.selectHueFromColor(start);
        view.setupGLMTKView();
    }
    // The detour through QRectF gives the true middle: a side of 200 yields 100, where the integer
    // QRect::center() would yield 99 and shift each polar point by one.
    QPointF center() const { return QRectF(view.rect()).center(); }
    double radius() const { return std::floor(std::min(view.width(), view.height()) * 0.5); }
    // The point at a fraction of the radius in the direction of the angle (degrees, y up).
    QPointF polar(double fraction, double degrees) const {
        const double a = degrees * std::numbers::pi / 180;
        // The sine is negated because widget y grows downwards while the angle is counted with y
        // up. On a side of 220 the radius is 110, so polar(0.85, 30) lies 93.5 points out, at
        // about (190.97, 63.25).
        return center() + QPointF(std::cos(a), -std::sin(a)) * fraction * radius();
    }
    // Takes backing pixels, not points, so callers multiply by the scale themselves. The value is
    // converted to sRGB to be comparable with the hue expected there; where the buffer has no
    // value for the point, a default Color comes back.
    cg::Color pixel(QPointF backing) {
        auto acc = view.colorAccumulator();
        auto value = KLPixelValueForPointInContext(acc->drawableContext(), backing.x(), backing.y());
        return value ? value->colorWithCGColorSpace(cg::ColorSpace::sRGB()) : cg::Color();
    }
};

double hueOf(const cg::Color &c) {
    double h = 0;
    klGetHueSaturationBrightnessAlpha(c, &h, nullptr, nullptr, nullptr);
    return h;
}

// Hue is a circle of length 1, so the shorter way round counts: 0.98 and 0.01 differ by 0.97 as
// numbers but are only 0.03 apart. Without this a red that comes out just below 1 would fail
// against 0.
double hueDistance(double a, double b) {
    const double d = std::abs(a - b);
    return std::min(d, 1 - d);
}

} // namespace

// Both limits are exclusive. With a side of 220 the radius is 110, so a pick at 93.5 points lands
// on the ring, while picks at exactly 88 and exactly 110 miss it.
TEST(GVColorPickerView, TheRingPicksOnlyBetweenFourFifthsOfTheRadiusAndTheRadius) {
    for (double scale : {1.0, 2.0})
        for (int size : {0, 1, 2}) {
            const int side = size == 0 ? 220 : size == 1 ? 300 : 380;
            View v(GVColorPickerView::HueRing, side, scale, size);
            struct Case {
                double fraction;
                bool picks;
            } cases[] = {{0.85, true}, {0.8, false}, {0.5, false}, {1.0, false}, {1.1, false}};
            for (const Case &c : cases) {
                // Clearing before each pick makes the size check below count this pick alone,
                // including the rule that a miss reports nothing.
                v.recorder.colors.clear();
                EXPECT_EQ(v.view.pickAtPoint(v.polar(c.fraction, 30), true), c.picks)
                    << c.fraction << " " << scale;
                EXPECT_EQ(v.recorder.colors.size(), c.picks ? 1u : 0u);
            }
        }
}

TEST(GVColorPickerView, TwoPressesAtOneAngleOnTheRingPickTheSameColour) {
    for (double scale : {1.0, 2.0}) {
        View v(GVColorPickerView::HueRing, 200, scale);
        for (double angle : {0.0, 45.0, 200.0, 300.0}) {
            // The two picks lie at 82 and 98 points of a radius of 100, near the inner and outer
            // limits of the ring, so a colour read from the drawn pixels with any radial variation
            // would show up as a difference.
            v.view.pickAtPoint(v.polar(0.82, angle), true);
            const cg::Color inner = v.view.currentColor();
            v.view.pickAtPoint(v.polar(0.98, angle), true);
            EXPECT_EQ(v.view.currentColor(), inner) << angle;
            // The hue angle is a fraction of a turn, so 45 degrees is expected as 0.125. The
            // colour's own hue is compared around the circle instead, because red may come out
            // near 1 as well as near 0.
            EXPECT_NEAR(v.view.hueAngle(), angle / 360, 0.01);
            EXPECT_LT(hueDistance(hueOf(inner), angle / 360), 0.01) << angle;
        }
    }
}

TEST(GVColorPickerView, TheRingsMarkerSitsInFromTheEdgeBySize) {
    struct Case {
        int size;
        double offset, radius;
    } cases[] = {{0, 8, 6}, {1, 14, 8}, {2, 48, 8}};
    for (double scale : {1.0, 2.0})
        for (const Case &c : cases) {
            View v(GVColorPickerView::HueRing, 300, scale, c.size);
            v.view.selectHueFromColor(cg::Color::rgb(1, 0, 0)); // hue 0: the marker on +x
            auto overlay = v.view.surfaceAccumulator();
            ASSERT_TRUE(overlay);
            const double s = scale, cx = 150 * s, cy = 150 * s;
            // The centre is half the side on both axes, so cx + cy is the right edge, and the
            // offset is measured inwards from it. At scale 2 and size 0 that is 600 - 16 = 584
            // pixels.
            const double mx = cx + cy - c.offset * s;
            const auto alphaAt = [&](double x, double y) {
                return GVPremultipliedAlphaForPointInBitmapContext(overlay->drawableContext(), x, y);
            };
            // The marker is a hollow circle: its outline must be visible one radius to the right
            // and to the left of its centre, while the centre itself stays clear so that the
            // colour below shows through. For size 0 at scale 2 the outline is probed at 596 and
            // 572.
            EXPECT_GT(alphaAt(mx + c.radius * s, cy), 0.4) << c.size << " " << s;
            EXPECT_GT(alphaAt(mx - c.radius * s, cy), 0.4) << c.size << " " << s;
            EXPECT_LT(alphaAt(mx, cy), 0.01) << c.size << " " << s;
        }
}

// The margin of four is in backing pixels and does not grow with the scale: the sample stays 96
// pixels from the centre at scale 1 and 196 at scale 2.
TEST(GVColorPickerView, TheDiscClampsFourPixelsInsideItsRim) {
    for (double scale : {1.0, 2.0}) {
        View v(GVColorPickerView::HueSaturationDisc, 200, scale);
        // The point is far to the right at exactly the height of the centre, so clamping along the
        // line to the centre must leave y alone, which the second check below confirms.
        v.view.pickAtPoint(QPointF(500, 100), true);
        const QPointF centre(100 * scale, 100 * scale);
        const QPointF at = v.view.lastSampleLocation();
        EXPECT_NEAR(std::hypot(at.x() - centre.x(), at.y() - centre.y()), 200 * scale * 0.5 - 4, 1e-6);
        EXPECT_NEAR(at.y(), centre.y(), 1e-6);
        // The clamped location still has to give a real, strongly saturated colour, which shows
        // that the sample was taken from inside the disc.
        ASSERT_TRUE(v.view.currentColor().isValid());
        double s = 0;
        klGetHueSaturationBrightnessAlpha(v.view.currentColor(), nullptr, &s, nullptr, nullptr);
        EXPECT_GT(s, 0.9);
    }
}

// The last valid index is one less than the buffer side, so the far corner is (99, 99) at scale 1
// and (199, 199) at scale 2.
TEST(GVColorPickerView, TheSquareClampsIntoItsBuffer) {
    for (double scale : {1.0, 2.0}) {
        View v(GVColorPickerView::SaturationBrightnessBox, 100, scale);
        // A negative widget y lies above the view and so maps to the top row of the buffer, whose
        // y runs upwards. The next pick, left of and below the view, ends at the origin for the
        // same reason.
        v.view.pickAtPoint(QPointF(300, -300), true);
        EXPECT_EQ(v.view.lastSampleLocation(), QPointF(100 * scale - 1, 100 * scale - 1));
        v.view.pickAtPoint(QPointF(-5, 500), false);
        EXPECT_EQ(v.view.lastSampleLocation(), QPointF(0, 0));
    }
}

TEST(GVColorPickerView, TheRingShowsTheHueOfEachAngle) {
    for (double scale : {1.0, 2.0}) {
        View v(GVColorPickerView::HueRing, 200, scale);
        const double c = 100 * scale, r = 100 * scale;
        for (int degrees = 0; degrees < 360; degrees += 15) {
            const double a = degrees * std::numbers::pi / 180;
            // The sine is added here, unlike in polar(), because the buffer's y already runs
            // upwards. Nine tenths of the radius is the middle of the ring, away from both edges.
            const cg::Color p = v.pixel(QPointF(c + std::cos(a) * r * 0.9, c + std::sin(a) * r * 0.9));
            // The tolerance joins 1.5 steps of an 8-bit channel with half a pixel of arc at this
            // radius. At scale 1 that is 0.00588 + 0.00556, about 0.0114, and the second part
            // shrinks at scale 2.
            EXPECT_LT(hueDistance(hueOf(p), degrees / 360.0), 1.5 / 255 + 0.5 / (r * 0.9)) << degrees;
        }
    }
}

TEST(GVColorPickerView, TheSquareShowsSaturationAcrossAndBrightnessUp) {
    for (unsigned bits : {8u, 32u}) {
        View v(GVColorPickerView::SaturationBrightnessBox, 130, 1, 1, bits, cg::Color::rgb(0, 0, 1));
        const double w = 128; // the box is the side less two, one pixel in
        for (double s : {0.25, 0.5, 0.75})
            for (double b : {0.5, 0.75, 124.0 / 128}) {
                // The offset of 1 skips the border pixel. A saturation of 0.25 and a brightness of
                // 0.5 are read at (33, 65).
                const cg::Color p = v.pixel(QPointF(1 + s * w, 1 + b * w));
                double h = 0, ps = 0, pb = 0;
                klGetHueSaturationBrightnessAlpha(p, &h, &ps, &pb, nullptr);
                // An 8-bit buffer may be off by one step of 255, while 32 bits per component must
                // keep the value to 1e-4; a buffer that fell back to 8 bits would fail the tighter
                // limit.
                const double tolerance = bits == 8 ? 1.0 / 255 : 1e-4;
                EXPECT_NEAR(ps, s, tolerance) << s << " " << b << " bits " << bits;
                EXPECT_NEAR(pb, b, tolerance) << s << " " << b << " bits " << bits;
                EXPECT_NEAR(h, 2.0 / 3.0, 0.01);
            }
    }
}

TEST(GVColorPickerView, ADoubleClickTheDelegateTakesPicksNothing) {
    View v(GVColorPickerView::SaturationBrightnessBox, 100, 1);
    v.view.show();
    QTest::mouseDClick(&v.view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_GE(v.recorder.doubleClicks, 1);
    // When the delegate takes the double click, the view must stop before it picks, so there is no
    // sample location yet.
    EXPECT_FALSE(v.view.hasSampleLocation());
    // This baseline leaves out reports made earlier, so the last check sees just what the declined
    // double click adds.
    const size_t before = v.recorder.colors.size();
    v.recorder.consumeDoubleClicks = false;
    QTest::mouseDClick(&v.view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_GT(v.recorder.colors.size(), before);
}

// The coloured background is kept between frames and drawn again only after a change that affects
// it. The counter shows both sides of this: an unchanged frame adds nothing, and a change adds
// exactly one, however many frames follow.
TEST(GVColorPickerView, TheGeneratorRendersOncePerChange) {
    View v(GVColorPickerView::HueRing, 120, 1);
    v.view.drawFrame();
    const int first = v.view.generatorRenderCount();
    EXPECT_EQ(first, 1);
    v.view.drawFrame();
    v.view.drawFrame();
    EXPECT_EQ(v.view.generatorRenderCount(), first);
    EXPECT_FALSE(v.view.colorAccNeedRedraw());
    v.view.setVisibleSegments(18);
    v.view.drawFrame();
    v.view.drawFrame();
    EXPECT_EQ(v.view.generatorRenderCount(), first + 1);
    // The background is stored in backing pixels, so a new scale makes the stored one unusable and
    // calls for another render.
    v.view.setBackingScale(2);
    v.view.drawFrame();
    EXPECT_EQ(v.view.generatorRenderCount(), first + 2);
    // A pick moves only the marker.
    v.view.pickAtPoint(v.polar(0.9, 10), true);
    v.view.drawFrame();
    EXPECT_EQ(v.view.generatorRenderCount(), first + 2);
}

TEST(GVColorPickerView, TheSquaresMarkerFollowsTheColourUntilTheNextClick) {
    View v(GVColorPickerView::SaturationBrightnessBox, 100, 1);
    v.view.pickAtPoint(QPointF(10, 10), true);
    EXPECT_TRUE(v.view.hasSampleLocation());
    // Setting saturation and brightness from a colour drops the clicked point; keeping it would
    // leave the marker at (10, 10) although the colour has moved on.
    v.view.selectSaturationAndBrightnessFromColor(
        klColorWithColorSpaceHueSaturationBrightnessAlpha(cg::ColorSpace::sRGB(), 0, 0.25, 0.5, 1));
    EXPECT_FALSE(v.view.hasSampleLocation());
    // A new hue keeps the square's saturation and brightness.
    v.view.selectHueFromColor(cg::Color::rgb(0, 1, 0));
    double h = 0, s = 0, b = 0;
    klGetHueSaturationBrightnessAlpha(v.view.currentColor(), &h, &s, &b, nullptr);
    EXPECT_NEAR(h, 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(s, 0.25, 1e-6);
    EXPECT_NEAR(b, 0.5, 1e-6);
}

// A drag redraws only the marker's old and new area of the overlay and of the frame: after every step
// both are, pixel for pixel, what a view drawn whole at the same pick shows (every mode, each size,
// backing scale 1 and 2, steps that cross the outline and a few picks between two frames).
TEST(GVColorPickerView, ADragStepDrawsWhatAWholeRedrawDraws) {
    struct Case {
        int mode, side, size;
    } cases[] = {{GVColorPickerView::HueRing, 220, 0},
                 {GVColorPickerView::HueRing, 380, 2},
                 {GVColorPickerView::HueSaturationDisc, 200, 1},
                 {GVColorPickerView::SaturationBrightnessBox, 150, 1}};
    const auto overlayImage = [](GVColorPickerView &view) {
        auto acc = view.surfaceAccumulator();
        const cg::BitmapContextRef c = acc->drawableContext();
        // The QImage merely wraps the context's bytes, using its row length because rows may be
        // padded. The copy gives the image its own pixels, so it outlives acc and is not changed
        // by the next drawing.
        return QImage(c->constData(), int(c->width()), int(c->height()), int(c->bytesPerRow()),
                      QImage::Format_RGBA8888_Premultiplied)
            .copy();
    };
    for (const Case &c : cases)
        for (double scale : {1.0, 2.0}) {
            View dragged(c.mode, c.side, scale, c.size);
            dragged.view.drawFrame();
            for (int step = 0; step < 24; ++step) {
                // Around the ring, and in and out across the disc's rim and the square's edges.
                const double fraction = c.mode == GVColorPickerView::HueRing ? 0.9 : 0.2 + 0.05 * step;
                // Steps of 17 degrees reach 391 at step 23, just over one full turn. For the disc
                // and the square the fraction grows from 0.2 to 1.35 and reaches the radius at
                // step 16, so the later picks are clamped.
                const QPointF at = dragged.polar(fraction, step * 17.0);
                dragged.view.pickAtPoint(at, step == 0);
                // At steps 3, 8, 13, 18 and 23 a second pick comes before the frame is drawn. The
                // partial redraw then has to erase the marker where the last frame showed it, not
                // where the skipped pick put it.
                if (step % 5 == 3) dragged.view.pickAtPoint(dragged.polar(fraction, step * 17.0 + 5), false);
                dragged.view.drawFrame();
                // A new view has no earlier frame to reuse, so it serves as the reference. It
                // repeats the picks of this step alone, which also shows that the result does not
                // depend on the path of the drag.
                View whole(c.mode, c.side, scale, c.size);
                whole.view.pickAtPoint(at, true);
                if (step % 5 == 3) whole.view.pickAtPoint(dragged.polar(fraction, step * 17.0 + 5), false);
                whole.view.drawFrame();
                // The assertion stops at the first difference, because the dragged view carries
                // its pixels over and a leftover would otherwise be reported again at later steps.
                ASSERT_EQ(overlayImage(dragged.view), overlayImage(whole.view))
                    << c.mode << " " << scale << " step " << step;
                ASSERT_EQ(dragged.view.lastFrame(), whole.view.lastFrame())
                    << c.mode << " " << scale << " step " << step;
            }
        }
}
