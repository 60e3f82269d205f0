/*
 * Tests a round well that holds two colours, a fill disc in the middle and a stroke ring around
 * it, and the small control that asks for their swap. Clicks are sorted by distance from the
 * centre, and the same numbers appear in the requests and in the focus state: 0 for the fill, 1
 * for the stroke and 2 for neither. The owner's recorded calls show what a gesture led to. The
 * focus is also written to the user defaults, which outlive a single test, so it is removed after
 * use.
 */
#include "color/GVDuoColorWell.h"
#include "ns/UserDefaults.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One request for a picker as the owner received it; panel is true when the shared colour panel is
// wanted in place of the picker.
struct Opened {
    int well;
    cg::Color color;
    bool panel;
};

class RecordingOwner : public GVDuoColorWellDelegate {
public:
    std::vector<Opened> pickers;
    int swaps = 0;
    int drops = 0;
    void colorWellWantsPicker(GVDuoColorWell *, int well, const cg::Color &color, bool panel) override {
        pickers.push_back({well, color, panel});
    }
    void colorWellDidReceiveColor(GVDuoColorWell *) override { ++drops; }
    void colorWellWantsSwap() override { ++swaps; }
};

// A pair of 40 by 40 points centred at (20, 20), red stroke, blue fill.
struct Pair {
    GVDuoColorWell well;
    RecordingOwner owner;
    explicit Pair(bool ring) {
        well.setDelegate(&owner);
        well.resize(40, 40);
        well.setStrokeColor(cg::Color::rgb(1, 0, 0));
        well.setFillColor(cg::Color::rgb(0, 0, 1));
        // Changing the ring may start an animation during which the radii are in between, so the
        // constructor waits for it to end; the tests can then rely on settled sizes.
        well.setShouldDrawStroke(ring);
        waitForAnimation();
        well.show();
    }
    // State 0 means at rest, 1 that the ring is growing and 2 that it is being hidden. The qWait
    // call runs the event loop, without which the animation would not advance. After 3 seconds the
    // wait gives up, and the checks that follow report the unfinished state.
    void waitForAnimation() {
        QElapsedTimer timer;
        timer.start();
        while (well.fillAnimationState() != 0 && timer.elapsed() < 3000)
            QTest::qWait(10);
    }
    // Clicks store the focus under this key, and the next test would otherwise start with it.
    ~Pair() { ns::UserDefaults::standardUserDefaults().removeObjectForKey(GVColorWellFocusStateKey); }
};

QPoint at(double dx) {
    // The offset is rounded to a whole point, so at(12) is (32, 20); distances that need a
    // fraction go through clickAtDistance().
    return QPoint(20 + int(std::lround(dx)), 20);
}

void drag(QWidget *w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    // The move is built by hand so that it carries the left button as held: a move event has no
    // button of its own, and the buttons argument is what marks it as part of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

// A release at a point 15.7 points from the centre, without the sub-pixel loss of QPoint.
void clickAtDistance(QWidget *w, double d) {
    const QPointF p(20 + d, 20);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    // On release the buttons argument lists what is still held, so it is NoButton here, while the
    // press above already includes the left button.
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

TEST(GVDuoColorWell, TheGeometryOfTheRingAndTheFill) {
    Pair pair(true);
    // With the ring shown the fill ends at 8 points, so 5 is fill and 12 is stroke. Without it the
    // fill reaches 15.5 and takes in the point at 12 as well.
    EXPECT_DOUBLE_EQ(pair.well.fillRadius(), 8);
    EXPECT_EQ(pair.well.toolTipAtPoint(at(5)), QStringLiteral("Fill Color"));
    EXPECT_EQ(pair.well.toolTipAtPoint(at(12)), QStringLiteral("Stroke Color"));
    Pair hidden(false);
    EXPECT_DOUBLE_EQ(hidden.well.fillRadius(), 15.5);
    EXPECT_EQ(hidden.well.toolTipAtPoint(at(12)), QStringLiteral("Fill Color"));
}

TEST(GVDuoColorWell, AClickOnTheRingOpensThePickerForTheStrokeAndFocusesIt) {
    Pair pair(true);
    QTest::mouseClick(&pair.well, Qt::LeftButton, Qt::NoModifier, at(10));
    ASSERT_EQ(pair.owner.pickers.size(), 1u);
    EXPECT_EQ(pair.owner.pickers[0].well, 1);
    EXPECT_EQ(pair.owner.pickers[0].color, cg::Color::rgb(1, 0, 0));
    EXPECT_FALSE(pair.owner.pickers[0].panel);
    EXPECT_EQ(pair.well.wellFocusState(), 1);
    // The focus must be in the defaults as well as in the widget, so that it can be restored
    // later.
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey(GVColorWellFocusStateKey), 1);
    QTest::mouseClick(&pair.well, Qt::LeftButton, Qt::NoModifier, at(3));
    EXPECT_EQ(pair.owner.pickers.back().well, 0);
    EXPECT_EQ(pair.well.wellFocusState(), 0);
}

TEST(GVDuoColorWell, APressOnTheRingDraggedAwayOpensThePickerForNeitherWell) {
    Pair pair(true);
    // The press is on the ring but the release is at x = 50, outside the widget 40 points wide.
    // The place of the release decides, not that of the press.
    drag(&pair.well, at(10), at(30));
    ASSERT_EQ(pair.owner.pickers.size(), 1u);
    EXPECT_EQ(pair.owner.pickers[0].well, 2);
    // A request for neither well still carries a colour, and it is the fill's.
    EXPECT_EQ(pair.owner.pickers[0].color, cg::Color::rgb(0, 0, 1));
    EXPECT_EQ(pair.well.wellFocusState(), 2);
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey(GVColorWellFocusStateKey), 2);
}

TEST(GVDuoColorWell, WithTheRingHiddenAReleaseNeverFocusesTheInvisibleStroke) {
    Pair pair(false);
    // The distance lies just beyond the fill's radius of 15.5 but still counts as fill, since
    // there is no visible ring to take it. Whole points would jump from 15 to 16, hence the exact
    // position.
    clickAtDistance(&pair.well, 15.7);
    ASSERT_EQ(pair.owner.pickers.size(), 1u);
    EXPECT_EQ(pair.owner.pickers[0].well, 0);
    EXPECT_EQ(pair.well.wellFocusState(), 0);
    // At 17 points the release is outside the well altogether, so the focus goes to neither.
    clickAtDistance(&pair.well, 17);
    EXPECT_EQ(pair.well.wellFocusState(), 2);
}

TEST(GVDuoColorWell, CtrlOpensTheSharedPanelInstead) {
    Pair pair(true);
    QTest::mouseClick(&pair.well, Qt::LeftButton, Qt::ControlModifier, at(3));
    ASSERT_EQ(pair.owner.pickers.size(), 1u);
    EXPECT_TRUE(pair.owner.pickers[0].panel);
}

TEST(GVDuoColorWell, ADroppedColourLandsOnTheWellUnderIt) {
    for (bool ring : {true, false}) {
        Pair pair(ring);
        QMimeData data;
        data.setColorData(QColor(0, 255, 0));
        // The drop lands 17 points out. With the ring shown it belongs to the stroke; without it
        // the fill takes the colour, although a click at that distance focuses neither well.
        EXPECT_TRUE(pair.well.performDragOperation(&data, QPointF(at(17))));
        EXPECT_EQ(ring ? pair.well.strokeColor() : pair.well.fillColor(), cg::Color::rgb(0, 1, 0)) << ring;
        EXPECT_EQ(pair.owner.drops, 1);
        // Data without a colour is refused.
        QMimeData text;
        text.setText(QStringLiteral("green"));
        // The point is over the fill, where a colour would be accepted, so the refusal is due to
        // the data alone. The owner must not be told either, and its count stays at 1.
        EXPECT_FALSE(pair.well.performDragOperation(&text, QPointF(at(3))));
        EXPECT_EQ(pair.owner.drops, 1);
    }
}

TEST(GVDuoColorWell, TheRingGrowsInAnimatedAndASwitchBackDuringItHidesItAtOnce) {
    Pair pair(false);
    pair.well.setShouldDrawStroke(true);
    EXPECT_EQ(pair.well.fillAnimationState(), 1);
    // The setting reads as true from the first moment, while the ring is still growing; code that
    // asks for it need not wait for the animation.
    EXPECT_TRUE(pair.well.shouldDrawStroke());
    pair.waitForAnimation();
    EXPECT_EQ(pair.well.fillAnimationState(), 0);
    EXPECT_DOUBLE_EQ(pair.well.fillRadius(), 8);
    // Hiding animates the other way; showing again while it runs shows the ring at once.
    pair.well.setShouldDrawStroke(false);
    EXPECT_EQ(pair.well.fillAnimationState(), 2);
    // Turning back while the ring is being hidden ends the animation at once and jumps to the
    // final radius of 8, so no second animation runs against the first.
    pair.well.setShouldDrawStroke(true);
    EXPECT_EQ(pair.well.fillAnimationState(), 0);
    EXPECT_TRUE(pair.well.shouldDrawStroke());
    EXPECT_DOUBLE_EQ(pair.well.fillRadius(), 8);
    // And hiding while the ring grows hides it at once.
    pair.well.setShouldDrawStroke(false);
    // The hiding has to finish first, or the next call would count as a turn back and would not
    // start the growth being tested.
    pair.waitForAnimation();
    pair.well.setShouldDrawStroke(true);
    EXPECT_EQ(pair.well.fillAnimationState(), 1);
    pair.well.setShouldDrawStroke(false);
    EXPECT_EQ(pair.well.fillAnimationState(), 0);
    EXPECT_FALSE(pair.well.shouldDrawStroke());
    EXPECT_DOUBLE_EQ(pair.well.fillRadius(), 15.5);
}

TEST(GVDuoColorWell, TheActiveColourIsTheFocusedWells) {
    GVDuoColorWell well;
    well.setStrokeColor(cg::Color::rgb(1, 0, 0));
    well.setFillColor(cg::Color::rgb(0, 0, 1));
    well.setWellFocusState(1);
    EXPECT_EQ(well.activeColor(), cg::Color::rgb(1, 0, 0));
    well.setWellFocusState(2);
    // With the focus on neither well the active colour is the fill's, so this changes the fill and
    // leaves the stroke red.
    well.setActiveColor(cg::Color::rgb(0, 1, 0));
    EXPECT_EQ(well.fillColor(), cg::Color::rgb(0, 1, 0));
    EXPECT_EQ(well.strokeColor(), cg::Color::rgb(1, 0, 0));
    // From neither well the swap goes to the fill, and from the fill to the stroke, so two calls
    // lead from 2 through 0 to 1.
    well.swapActiveColorWell();
    EXPECT_EQ(well.wellFocusState(), 0);
    well.swapActiveColorWell();
    EXPECT_EQ(well.wellFocusState(), 1);
    // There is no Pair here whose destructor would remove the stored focus, so the test does it
    // itself.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(GVColorWellFocusStateKey);
}

TEST(GVMiniDuoColorSwap, AReleaseInsideTheSwapCircleAsksForASwap) {
    GVMiniDuoColorSwap swap;
    RecordingOwner owner;
    swap.setDelegate(&owner);
    swap.show();
    QTest::mouseClick(&swap, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(owner.swaps, 1);
    // A press inside the circle is not enough: released at (40, 40) it asks for nothing, which
    // lets a user back out by dragging away. The count stays at 1 from the complete click before.
    QTest::mousePress(&swap, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QTest::mouseRelease(&swap, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(owner.swaps, 1);
}
