// The controls of the tone filters: the levels slider and its handles, the histogram view and the
// curves view. Drags are fed through the event tracker's queue, as a person's would arrive.

#include "filters/GVCurvesFilter.h"
#include "filters/GVCurvesView.h"
#include "filters/GVHistogramView.h"
#include "filters/GVLevelsSlider.h"

#include "ci/CIColor.h"
#include "foundation/GVTheme.h"
#include "foundation/KLNSViewAdditions.h"
#include "ns/Cursor.h"
#include "ns/EventTracker.h"
#include "ns/UserDefaults.h"
#include "ns/View.h"

#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// ---- Feeding drags ----

ns::Event mouse(ns::Event::Type type, QWidget *view, QPointF at) {
    // Events carry window coordinates, so a point in the view's own system is converted first, and
    // the window is attached for the way back.
    return ns::Event::mouseEvent(type, klConvertPointToWindow(view, at), 0, 0, view->window());
}

// Queues drags through the points (the view's y-up coordinates) and a release at the last one.
void queueDrag(QWidget *view, const std::vector<QPointF> &points) {
    // Posted to the end of the queue, so the drags are handled in the order given.
    for (const QPointF &p : points)
        ns::EventTracker::shared().postEvent(mouse(ns::Event::LeftMouseDragged, view, p), false);
    // The release must be queued before mouseDown is called: tracking reads events until it finds
    // one. With no points it falls at (0, 0).
    ns::EventTracker::shared().postEvent(
        mouse(ns::Event::LeftMouseUp, view, points.empty() ? QPointF() : points.back()), false);
}

// Keeps the handle tags in the order they arrive: 0 is black, 1 gamma and 2 white.
struct SliderRecorder : GVLevelsSliderDelegate {
    std::vector<int> tags;
    void levelsSliderDidChange(GVLevelsSlider *, int tag) override { tags.push_back(tag); }
};

// A slider of track 200 (211 wide) in a shown window.
struct SliderFixture {
    QWidget window;
    GVLevelsSlider *slider;
    SliderRecorder recorder;
    // The window is the parent of the slider and deletes it. The delegate is attached last, so
    // reports from setting up or showing the slider are not recorded.
    SliderFixture() {
        window.resize(260, 40);
        slider = new GVLevelsSlider(&window);
        slider->setGeometry(10, 10, 211, 11);
        window.show();
        slider->setDelegate(&recorder);
    }
    // Drags the handle from its centre by the offsets (x only).
    void drag(GVLevelsSliderWidget *handle, const std::vector<double> &xs) {
        // A handle is 11 wide, so 5 from its left edge is its middle. The offsets count from this
        // start and do not add up: 40, 120 and 180 are three positions, not a path of 340.
        const QRectF f = ns::frame(handle);
        const QPointF start(f.x() + 5, 5);
        std::vector<QPointF> points;
        for (double x : xs)
            points.emplace_back(start.x() + x, 5);
        queueDrag(slider, points);
        // The call returns only after the queued release has been consumed, so callers can check
        // the final state straight away.
        handle->mouseDown(mouse(ns::Event::LeftMouseDown, slider, start));
    }
};

TEST(GVLevelsSlider, AnUnchangedValueReportsNothingAndAnyOtherReportsOnce) {
    SliderFixture f;
    // The black value starts at 0, and a change this small is treated as none.
    f.slider->setBlackValue(0.0000005);
    EXPECT_TRUE(f.recorder.tags.empty());
    f.slider->setBlackValue(0.25);
    f.slider->setWhiteValue(0.75);
    f.slider->setGammaValue(0.4);
    // The reports follow the order of the calls, black, white, gamma, and not the order of the
    // tags.
    EXPECT_EQ(f.recorder.tags, (std::vector<int>{0, 2, 1}));
    // Positions are the value times the track of 200: 0.25 gives 50, 0.75 gives 150 and 0.4 gives
    // 80.
    EXPECT_DOUBLE_EQ(f.slider->blackFrame().x(), 50);
    EXPECT_DOUBLE_EQ(f.slider->whiteFrame().x(), 150);
    EXPECT_DOUBLE_EQ(f.slider->gammaFrame().x(), 80);
    EXPECT_EQ(f.slider->blackFrame().size(), QSizeF(11, 11));
}

TEST(GVLevelsSlider, HandlesStopTwoPointsFromTheOppositeOneAndGammaPassesBoth) {
    SliderFixture f;
    // White stands at 100. Black follows to 40, then both 120 and 180 are held at 98, which is
    // value 0.49.
    f.slider->setWhiteValue(0.5);
    f.drag(f.slider->black(), {40, 120, 180});
    EXPECT_DOUBLE_EQ(f.slider->blackFrame().x(), f.slider->whiteFrame().x() - 2);
    EXPECT_NEAR(f.slider->blackValue(), 98 / 200.0, 1e-6);
    EXPECT_FALSE(f.slider->black()->isMouseDown());

    // Black is now at 80, so white, dragged from 100 towards 50 and -50, stops at 82.
    f.slider->setBlackValue(0.4);
    f.drag(f.slider->white(), {-50, -150});
    EXPECT_DOUBLE_EQ(f.slider->whiteFrame().x(), f.slider->blackFrame().x() + 2);

    // Gamma goes from 20 to 190, well past white at 82, because the other handles do not limit it.
    f.slider->setGammaValue(0.1);
    f.drag(f.slider->gamma(), {170});
    EXPECT_GT(f.slider->gammaFrame().x(), f.slider->whiteFrame().x());
    EXPECT_NEAR(f.slider->gammaValue(), 190 / 200.0, 1e-6);
}

TEST(GVLevelsSlider, TheFarEndsGiveExactlyZeroAndOne) {
    SliderFixture f;
    f.slider->setBlackValue(0.3);
    // The pointer goes far beyond the track, and the comparison is exact: a limited position must
    // convert to 0.0 itself, not to a value close to it.
    f.drag(f.slider->black(), {-20, -500});
    EXPECT_EQ(f.slider->blackValue(), 0.0);
    f.slider->setWhiteValue(0.6);
    f.drag(f.slider->white(), {30, 900});
    EXPECT_EQ(f.slider->whiteValue(), 1.0);
    EXPECT_DOUBLE_EQ(f.slider->whiteFrame().x(), 200);
}

TEST(GVLevelsSlider, TheOutputFormHasNoGammaAndReportsOnlyBlackAndWhite) {
    SliderFixture f;
    f.slider->setupForOutValues();
    EXPECT_TRUE(f.slider->isForOut());
    EXPECT_FALSE(f.slider->gamma());
    EXPECT_EQ(f.slider->gammaFrame(), QRectF());
    // Gamma is set between the other two, so a report from the missing handle would put a 1 in the
    // middle of the list.
    f.slider->setBlackValue(0.1);
    f.slider->setGammaValue(0.7);
    f.slider->setWhiteValue(0.9);
    EXPECT_EQ(f.recorder.tags, (std::vector<int>{0, 2}));
    // Drawing must cope with the absent gamma handle as well.
    EXPECT_FALSE(f.slider->grab().isNull());
}

TEST(GVLevelsSlider, AResizedSliderKeepsItsValues) {
    SliderFixture f;
    f.slider->setBlackValue(0.2);
    f.slider->setGammaValue(0.4);
    f.slider->setWhiteValue(0.8);
    // Setting the three values was reported, so the list is emptied to leave only what the resize
    // causes.
    f.recorder.tags.clear();
    // The track grows from 200 to 400, the width less one handle. The handles must move to 0.2 ×
    // 400 = 80 and 0.8 × 400 = 320 while the values stay, and a change of layout is not reported
    // as an edit.
    f.slider->resize(411, 11);
    EXPECT_DOUBLE_EQ(f.slider->blackValue(), 0.2);
    EXPECT_DOUBLE_EQ(f.slider->gammaValue(), 0.4);
    EXPECT_DOUBLE_EQ(f.slider->whiteValue(), 0.8);
    EXPECT_DOUBLE_EQ(f.slider->blackFrame().x(), 80);
    EXPECT_DOUBLE_EQ(f.slider->whiteFrame().x(), 320);
    EXPECT_TRUE(f.recorder.tags.empty());
}

// ---- Histogram view ----

// An opaque image of grey levels, one level per pixel of a row of width pixels × height rows.
ci::CIImagePtr greyRows(const std::vector<uint8_t> &levels, int height) {
    // The rows are identical, so the share of a level is its number of columns over the width,
    // whatever the height. For {80, 255, 255, 255} that is 0.25 and 0.75.
    const int w = int(levels.size());
    QByteArray bytes(w * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = reinterpret_cast<uint8_t *>(bytes.data()) + (y * w + x) * 4;
            p[0] = p[1] = p[2] = levels[size_t(x)];
            p[3] = 255;
        }
    return ci::CIImage::imageWithData(bytes, size_t(w) * 4, w, height, ci::CIFormat::RGBA8, true, nullptr);
}

TEST(GVHistogramView, AMovedImageIsStoredAtTheOriginAndTheSameObjectDoesNothing) {
    GVHistogramView view;
    EXPECT_FALSE(view.hasInputImage());
    const auto red =
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(QRectF(100, 50, 8, 8));
    view.setInputImage(red);
    ASSERT_TRUE(view.hasInputImage());
    EXPECT_EQ(view.inputImage()->extent(), QRectF(0, 0, 8, 8));
    // The 64 pixels are pure red, so the whole share of channel 0 falls into the last bin.
    EXPECT_NEAR(view.bins(0)[255], 1.0f, 1e-3);
    // The stored image is a moved copy and never equals the one passed in, so the repeat below has
    // to be recognised by the original object.
    const ci::CIImagePtr stored = view.inputImage();
    EXPECT_EQ(view.countingPasses(), 1);
    view.setInputImage(red);
    EXPECT_EQ(view.inputImage(), stored);
    EXPECT_FALSE(view.isEmpty());
    EXPECT_EQ(view.countingPasses(), 1) << "the same object is not counted again";
    // Null clears the view rather than leaving the last histogram in place.
    view.setInputImage(nullptr);
    EXPECT_FALSE(view.hasInputImage());
    EXPECT_TRUE(view.isEmpty());
}

TEST(GVHistogramView, ATransparentImageLiesFlatAndALargeWhiteAreaDoesNotSetTheScale) {
    GVHistogramView view;
    view.setInputImage(
        ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 0))->imageByCroppingToRect(QRectF(0, 0, 4, 4)));
    for (int c = 0; c < 3; ++c)
        for (float share : view.bins(c))
            EXPECT_EQ(share, 0.0f);
    // With nothing counted the maximum rests at 1 and not 0, so heights can still be scaled by it.
    EXPECT_EQ(view.verticalMaximum(), 1.0);
    // Three quarters white, one quarter level 80: the white bin is left out of the maximum.
    view.setInputImage(greyRows({80, 255, 255, 255}, 4));
    // Level 80 fills a quarter of the pixels and becomes the maximum, although white has three
    // times that share and keeps it in its own bin.
    EXPECT_NEAR(view.verticalMaximum(), 0.25, 1e-3);
    EXPECT_NEAR(view.bins(0)[255], 0.75f, 1e-3);
}

TEST(GVHistogramView, HighFidelityCountsTheFullSize) {
    GVHistogramView view;
    // 1 of 1200 columns is black: at full size its share is 1/1200; reduced to 512, it blurs away
    // or grows, but never stays exactly that share.
    std::vector<uint8_t> levels(1200, 255);
    // A single dark column is the finest detail the picture can hold, so any reduction in size
    // changes its share.
    levels[600] = 0;
    const ci::CIImagePtr image = greyRows(levels, 600);
    view.setHighFidelityHistogram(true);
    EXPECT_TRUE(view.highFidelityHistogram());
    view.setInputImage(image);
    EXPECT_NEAR(view.bins(0)[0], 1.0f / 1200, 1e-6);
    // Switching the mode counts the image already held again; it is not set a second time.
    view.setHighFidelityHistogram(false);
    EXPECT_GT(std::fabs(view.bins(0)[0] - 1.0f / 1200), 1e-5);
}

TEST(GVHistogramView, TheAreasOfAQuarterAndThreeQuartersReachTheirHeights) {
    QWidget window;
    // The window owns the view and deletes it, so the test does not.
    auto *view = new GVHistogramView(&window);
    view->setGeometry(0, 0, 256, 64);
    window.resize(256, 64);
    window.show();
    // Two levels give shares of 0.25 and 0.75, far enough apart that the gap between them can be
    // checked too.
    std::vector<uint8_t> levels{64, 192, 192, 192};
    view->setInputImage(greyRows(levels, 8));
    // The bins the two levels land in, whatever the counting's colour handling.
    int low = -1, high = -1;
    // The first filled bin becomes low and later ones go to high, which ends as the last filled
    // bin.
    for (int i = 0; i < 256; ++i)
        if (view->bins(0)[size_t(i)] > 0) (low < 0 ? low : high) = i;
    ASSERT_GE(low, 0);
    ASSERT_GT(high, low);
    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor background = GVToolPaletteWidgetBackgroundColor();
    // The 256 bins share the width less 2 points, so a bin is slightly narrower than a point,
    // about 0.992, and its index has to be scaled to find its column.
    const double step = (256 - 2) / 256.0;
    // QImage counts rows from the top, so a height of 58 is row 5. The colour distances are summed
    // over the channels and must pass 24, so slight shading does not count as drawn.
    auto differs = [&](double x, int yFromBottom) {
        const QColor c = shot.pixelColor(int(std::lround(x)), 64 - 1 - yFromBottom);
        return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                   std::abs(c.blue() - background.blue()) >
               24;
    };
    // The three-quarter bin reaches the top (cut at H − 2), the quarter bin a third of the height.
    EXPECT_TRUE(differs(high * step, 58)) << "tall bin";
    // The full height is 64 - 2 = 62 and the quarter bin reaches a third of it, about 20.7. Height
    // 12 is therefore inside its area and 40 above it, while 58 is still inside the tall one.
    EXPECT_TRUE(differs(low * step, 12)) << "short bin, low";
    EXPECT_FALSE(differs(low * step, 40)) << "short bin stays below a third";
    EXPECT_FALSE(differs(128 * step, 32)) << "no area between the bins";
}

// ---- Curves view ----

struct CurvesRecorder : GVCurvesViewDelegate {
    // The cursor stack is sampled inside the callback, because the pushed cursor is gone again
    // once the drag has ended.
    int updates = 0;
    std::vector<int> cursorDepths;
    void curvesDidUpdate(GVCurvesView *) override {
        ++updates;
        cursorDepths.push_back(ns::Cursor::stackDepth());
    }
};

// At 256 by 256 a point of the view is one unit of the curve, so drag positions and anchor
// locations use the same numbers.
struct CurvesFixture {
    QWidget window;
    GVCurvesView *view;
    GVCurvesViewChannelButton *buttons[4];
    CurvesRecorder recorder;
    CurvesFixture() {
        window.resize(300, 300);
        view = new GVCurvesView(&window);
        view->setGeometry(0, 0, 256, 256);
        for (auto *&b : buttons)
            b = new GVCurvesViewChannelButton(&window);
        // The order matters to the tests: button 0 stands for the RGB curve and buttons 1 to 3 for
        // red, green and blue.
        view->setChannelButtons(buttons[0], buttons[1], buttons[2], buttons[3]);
        window.show();
        view->setDelegate(&recorder);
    }
    // The drags are queued first, since mouseDown tracks them to the release before it returns.
    void drag(QPointF from, const std::vector<QPointF> &to) {
        queueDrag(view, to);
        view->mouseDown(mouse(ns::Event::LeftMouseDown, view, from));
    }
    KLBezierPathRef curveThrough(QPointF p) {
        auto path = GVCurvesFilter::basePath();
        // The new anchor goes in at (x, x), which lies on the straight identity curve, and is
        // moved to its height afterwards. It takes index 1, between the two end anchors. Smoothing
        // comes last so that it works on the final position.
        path->insertAnchorAtPoint(QPointF(p.x(), p.x()), -1, 4);
        path->moveAnchorAtIndex(1, p, true);
        path->smoothOutForRamp();
        return path;
    }
};

TEST(GVCurvesView, TheEndAnchorsKeepTheirXAndCannotBeRemoved) {
    CurvesFixture f;
    f.drag(QPointF(0, 0), {QPointF(100, 60), QPointF(200, 80)});
    EXPECT_EQ(f.view->rgbPath()->anchorCount(), 2u);
    // The anchor takes its height from the last drag, 80, and ignores the x of 200.
    EXPECT_EQ(f.view->rgbPath()->locationForAnchorAtIndex(0), QPointF(0, 80));
    EXPECT_EQ(ns::Cursor::stackDepth(), 0) << "an end anchor never arms removal";
    f.drag(QPointF(255, 255), {QPointF(120, 200), QPointF(-80, 300)});
    EXPECT_EQ(f.view->rgbPath()->anchorCount(), 2u);
    // The drag ends at (-80, 300): x is fixed at 255 and y is limited to 255. Being 80 points
    // outside does not remove an end anchor.
    EXPECT_EQ(f.view->rgbPath()->locationForAnchorAtIndex(1), QPointF(255, 255));
    // The channels follow the RGB curve.
    EXPECT_TRUE(f.view->rPath()->isEqualToPath(*f.view->rgbPath()));
    EXPECT_FALSE(f.view->isChanging());
}

TEST(GVCurvesView, AnInnerAnchorStopsBeforeItsNeighbourAndGoesWhenPulledBeyondTenPoints) {
    CurvesFixture f;
    // Depths are compared with this starting value, so the test does not rely on an empty cursor
    // stack.
    const int depth = ns::Cursor::stackDepth();
    // Pulled past the end, then back within ten points: kept, one unit before the last anchor.
    f.drag(QPointF(128, 128), {QPointF(200, 150), QPointF(300, 150), QPointF(260, 150)});
    // Pressing on the identity curve at (128, 128) adds the third anchor. At x = 300 it is far
    // enough outside to be armed for removal; at 260 it is within ten points again, so it stays
    // and is held at 254, one below the end anchor's 255.
    ASSERT_EQ(f.view->rgbPath()->anchorCount(), 3u);
    EXPECT_EQ(f.view->rgbPath()->locationForAnchorAtIndex(1), QPointF(254, 150));
    // Three drags give three updates; the release that keeps an anchor adds none.
    ASSERT_EQ(f.recorder.cursorDepths.size(), 3u);
    EXPECT_EQ(f.recorder.cursorDepths[0], depth);
    EXPECT_EQ(f.recorder.cursorDepths[1], depth + 1) << "the disappearing cursor shows";
    EXPECT_EQ(f.recorder.cursorDepths[2], depth) << "coming back cancels";
    // Pulled beyond and released there: removed from the RGB curve and the channels following it.
    f.recorder.updates = 0;
    f.drag(QPointF(254, 150), {QPointF(100, 150), QPointF(-30, 150)});
    EXPECT_EQ(f.view->rgbPath()->anchorCount(), 2u);
    EXPECT_EQ(f.view->gPath()->anchorCount(), 2u);
    // Two updates come from the drags and the third from the removal, which happens on release and
    // not when the pointer leaves.
    EXPECT_EQ(f.recorder.updates, 3);
    EXPECT_EQ(ns::Cursor::stackDepth(), depth);
    // A release as the first event changes nothing and tells nobody.
    f.recorder.updates = 0;
    f.drag(QPointF(128, 128), {});
    EXPECT_EQ(f.recorder.updates, 0);
}

TEST(GVCurvesView, LoadingDerivesWhichChannelsAreIndependent) {
    CurvesFixture f;
    const auto bent = f.curveThrough(QPointF(100, 160));
    const auto other = f.curveThrough(QPointF(150, 90));
    const auto identity = GVCurvesFilter::basePath();
    // Each case names the curves for red, green and blue, the independence expected of each
    // channel and the curves a repaint should list.
    struct Case {
        const char *name;
        QList<KLBezierPathRef> curves;
        bool red, green, blue;
        QStringList drawn;
    };
    // The copies are separate objects of equal shape, so channels have to be compared by content
    // and not by pointer. Two equal channels supply the RGB curve and the odd one becomes
    // independent; without an equal pair there is no shared curve to draw.
    const Case cases[] = {
        {"three equal", {bent, bent->copy(), bent->copy()}, false, false, false, {"rgb"}},
        {"only red differs", {other, bent, bent->copy()}, true, false, false, {"red", "rgb"}},
        {"three different", {other, bent, identity}, true, true, true, {"red", "green", "blue"}},
    };
    for (const Case &c : cases) {
        f.recorder.updates = 0;
        // The same view is loaded three times, so flags left from the previous case must be
        // cleared. The false keeps the delegate from being told.
        f.view->setRGBCurves(c.curves, false);
        EXPECT_EQ(f.view->independentRed(), c.red) << c.name;
        EXPECT_EQ(f.view->independentGreen(), c.green) << c.name;
        EXPECT_EQ(f.view->independentBlue(), c.blue) << c.name;
        EXPECT_EQ(f.recorder.updates, 0) << c.name;
        // The list of drawn curves is filled while painting, so a repaint is forced before it is
        // read.
        f.view->grab();
        EXPECT_EQ(f.view->drawnCurves(), c.drawn) << c.name;
    }
    EXPECT_TRUE(f.view->rgbPath()->isEqualToPath(*identity))
        << "three different leave the RGB curve at identity";
    // The third case ended with a count of 0, so the single update below belongs to this load,
    // where the flag is true.
    f.view->setRGBCurves({bent, bent, bent}, true);
    EXPECT_EQ(f.recorder.updates, 1);
    EXPECT_TRUE(f.view->rgbPath()->isEqualToPath(*bent));
}

TEST(GVCurvesView, AClickWithAChannelSelectedMarksItIndependentEvenOffTheCurve) {
    CurvesFixture f;
    f.view->channelButtonDidClick(f.buttons[1]);
    EXPECT_TRUE(f.buttons[1]->selected());
    EXPECT_FALSE(f.buttons[0]->selected());
    EXPECT_EQ(f.view->workingPaths(), QList<KLBezierPathRef>{f.view->rPath()});
    // The point is 200 above the identity curve, so no anchor is caught. No events are queued for
    // it, and the press returns without tracking.
    f.view->mouseDown(mouse(ns::Event::LeftMouseDown, f.view, QPointF(20, 220)));
    EXPECT_TRUE(f.view->independentRed());
    EXPECT_FALSE(f.view->independentGreen());
    EXPECT_FALSE(f.view->isChanging());
    EXPECT_EQ(f.recorder.updates, 0);
    f.view->channelButtonDidClick(f.buttons[0]);
    // Red became independent with the click above, so the RGB button now works on three paths
    // instead of four.
    EXPECT_EQ(f.view->workingPaths().size(), 3) << "the RGB curve and the two channels following it";
}

TEST(GVCurvesView, ResetGivesIdentityCurvesAndTellsTheDelegate) {
    CurvesFixture f;
    // Only red differs, which makes it independent, so the reset has a flag to clear as well as a
    // curve. The load is silent, and the one update comes from the reset.
    f.view->setRGBCurves(
        {f.curveThrough(QPointF(90, 30)), GVCurvesFilter::basePath(), GVCurvesFilter::basePath()}, false);
    f.view->resetCurves();
    EXPECT_EQ(f.recorder.updates, 1);
    EXPECT_FALSE(f.view->independentRed());
    EXPECT_TRUE(f.view->rPath()->isEqualToPath(*GVCurvesFilter::basePath()));
}

} // namespace

namespace {

TEST(GVHistogramView, ThePreferenceCountsThroughTheAreaHistogram) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // Set before the image is counted, because the preference chooses the way of counting.
    defaults.setBool(true, QStringLiteral("CIHistogram"));
    GVHistogramView view;
    // The width decides the number of bins here, 128 instead of 256, so the size has to be set
    // before the image.
    view.resize(128, 40);
    view.setInputImage(greyRows({40, 200, 200, 200}, 4));
    ASSERT_EQ(view.bins(0).size(), 128u) << "one bin per point of the width";
    // Only the presence of counts is checked: the sum and the maximum must be above 0, without
    // fixing how levels spread over the narrower bins.
    double total = 0;
    for (float share : view.bins(0))
        total += share;
    EXPECT_GT(total, 0.0);
    EXPECT_GT(view.verticalMaximum(), 0.0);
    EXPECT_FALSE(view.grab().isNull());
    // The defaults object is shared by the process, so the key is removed to let later histogram
    // views count in the usual way.
    defaults.removeObjectForKey(QStringLiteral("CIHistogram"));
}

} // namespace
