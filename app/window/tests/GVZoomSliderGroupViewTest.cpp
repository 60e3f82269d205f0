/*
 * Drives a zoom slider group against a canvas in a scroll view and checks that its slider, buttons
 * and percentage label agree with the canvas scale. The fixture lays the group out and binds it to
 * the canvas before each test; tests then set the scale and read the controls, or work a control
 * and read the scale. Zooms to actual size run on a manual clock, so a test advances it before
 * reading the result.
 */
#include "window/GVZoomSliderGroupView.h"
#include "window/tests/WindowTestSupport.h"

#include "canvas/KLCICanvas.h"
#include "ns/Animation.h"
#include "ns/View.h"

#include <QApplication>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr quint32 Command = 0x0100, Shift = 0x0200;

// Root object of the binding: the path "imageView.scale" starts at this Qt property, so the two
// names must stay the same. The canvas is borrowed, not owned.
class Owner : public QObject {
    Q_OBJECT
    Q_PROPERTY(KLCICanvas *imageView READ imageView CONSTANT)
public:
    explicit Owner(KLCICanvas *view) : view_(view) {}
    KLCICanvas *imageView() const { return view_; }

private:
    KLCICanvas *view_;
};

class Bounds : public KLCICanvasDelegate {
public:
    std::optional<QRectF> pixelBoundsForCICanvas(KLCICanvas *) override { return QRectF(0, 0, 400, 300); }
};

class ZoomSliderGroupTest : public ::testing::Test {
protected:
    // Declared first so that the clock is already manual when the views are built and is switched
    // back after they are destroyed.
    struct Manual {
        Manual() { ns::AnimationClock::setManual(true); }
        ~Manual() { ns::AnimationClock::setManual(false); }
    } manual;
    Modifiers noModifiers; // no key held unless a test says so, whatever earlier tests pressed
    Bounds bounds;
    KLScrollView scroll;
    KLCICanvas *canvas = new KLCICanvas(&scroll);
    Owner owner{canvas};
    GVZoomSliderGroupView group;

    void SetUp() override {
        canvas->setDelegate(&bounds);
        scroll.resize(300, 200);
        group.resize(200, 20);
        group.layout();
        group.bindToCanvas(canvas, &owner, QStringLiteral("imageView.scale"));
    }
    double x(QWidget *w) const { return ns::frame(w).x(); }
};

TEST_F(ZoomSliderGroupTest, LaysOutButtonsSliderAndLabelEitherWay) {
    // Of the 200 points the label takes 49 and each button 18, leaving 115 for the slider; the up
    // button then starts at 18 + 115 = 133 and the label at 151.
    EXPECT_EQ(x(group.scaleDownButton()), 0);
    EXPECT_EQ(x(group.scaleSlider()), 18);
    EXPECT_EQ(group.scaleSlider()->width(), 200 - 49 - 18 - 18);
    EXPECT_EQ(x(group.scaleUpButton()), 133);
    EXPECT_EQ(x(group.scaleLabel()), 151);
    EXPECT_EQ(ns::frame(group.scaleDownButton()).y(), 1);
    group.setDrawScaleLabelLeftOfSlider(true);
    EXPECT_EQ(x(group.scaleLabel()), 0);
    EXPECT_EQ(x(group.scaleDownButton()), 49);
    EXPECT_EQ(x(group.scaleSlider()), 67);
    EXPECT_EQ(group.scaleSlider()->width(), 115);
    EXPECT_EQ(x(group.scaleUpButton()), 182);
}

TEST_F(ZoomSliderGroupTest, TheSliderFollowsTheScaleThroughTheTransformerAndSetsIt) {
    EXPECT_DOUBLE_EQ(group.scaleSlider()->doubleValue(), 0);
    canvas->setScale(4);
    // Above 1 the slider shows the eighth root of the scale minus 1, so 4 gives about 0.189; a
    // scale of 0.5 shows as -0.5.
    EXPECT_NEAR(group.scaleSlider()->doubleValue(), std::pow(4.0, 1.0 / 8) - 1, 1e-6);
    EXPECT_NEAR(group.scaleSlider()->doubleValue(), 0.189, 1e-3);
    canvas->setScale(0.5);
    EXPECT_NEAR(group.scaleSlider()->doubleValue(), -0.5, 1e-9);
    EXPECT_EQ(group.scaleLabel()->stringValue(), QStringLiteral("50%"));
    group.scaleSlider()->setDoubleValue(1);
    // The signal is emitted by hand to stand for a user's drag. The inverse mapping turns 1 into
    // (1 + 1)^8 = 256.
    emit group.scaleSlider()->userChangedValue(1);
    EXPECT_NEAR(canvas->scale(), 256, 1e-9);
    group.scaleSlider()->setDoubleValue(0);
    emit group.scaleSlider()->userChangedValue(0);
    EXPECT_NEAR(canvas->scale(), 1, 1e-9);
}

TEST_F(ZoomSliderGroupTest, ButtonsStepTheViewAndActualSizeZoomsToOne) {
    group.scaleUpAStep();
    const double up = canvas->scale();
    EXPECT_GT(up, 1);
    group.scaleDownAStep();
    EXPECT_LT(canvas->scale(), up);
    canvas->setScale(3);
    group.scaleToActualSize();
    ns::AnimationClock::advance(2);
    EXPECT_DOUBLE_EQ(canvas->scale(), 1);
    // At 100 % the same request centres the image and keeps the scale.
    canvas->scrollCanvasByDelta(QPointF(40, 30));
    group.scaleToActualSize();
    ns::AnimationClock::advance(2);
    EXPECT_DOUBLE_EQ(canvas->scale(), 1);
}

TEST_F(ZoomSliderGroupTest, TheLabelTakesATypedPercentageClampedToItsRange) {
    struct Case {
        const char *typed;
        double scale;
    } cases[] = {{"250", 2.5}, {"0", 0.01}, {"30000", 256}};
    // Entries are percentages: 250 gives 2.5, 0 is raised to 1 % and 30000 is lowered to 25600 %.
    // Committing locks the label again, so each turn has to reopen it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        group.beginEditingScaleField();
        ASSERT_TRUE(group.scaleLabel()->isEditable());
        group.scaleLabel()->setText(QString::fromLatin1(c.typed));
        ASSERT_TRUE(group.scaleLabel()->validateAndEndEditing());
        group.scaleLabelValueChange();
        EXPECT_NEAR(canvas->scale(), c.scale, 1e-9);
        EXPECT_FALSE(group.scaleLabel()->isEditable());
        EXPECT_EQ(group.scaleLabel()->stringValue(), canvas->scaleFactor());
    }
    group.beginEditingScaleField();
    group.scaleLabel()->setText(QString());
    EXPECT_FALSE(group.scaleLabel()->validateAndEndEditing()) << "an empty entry is refused";
}

TEST_F(ZoomSliderGroupTest, CommandClickZoomsToActualSizeAndCommandShiftClickEdits) {
    // Replaces the fixture's key state for this test; being local, it goes first and puts the
    // fixture's provider back.
    Modifiers keys;
    canvas->setScale(3);
    keys.set(Command);
    group.beginEditingScaleField();
    ns::AnimationClock::advance(2);
    EXPECT_FALSE(group.scaleLabel()->isEditable());
    EXPECT_DOUBLE_EQ(canvas->scale(), 1);
    keys.set(Command | Shift);
    group.beginEditingScaleField();
    EXPECT_TRUE(group.scaleLabel()->isEditable());
}

} // namespace

#include "GVZoomSliderGroupViewTest.moc"
