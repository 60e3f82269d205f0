/*
 * Tests the zoom palette's slider, percentage label and histogram, and the tool palette's own
 * scale slider, against a test canvas. Scale runs both ways: a canvas change reaches the controls
 * once a notification or update call follows it, and a slider move or a typed percentage sets
 * currentScale. The slider is not linear: at or above 0 the scale is (1 + value)^8, below 0 it is
 * 1 + value. The histogram is filled after a short delay, so its tests spin the event loop before
 * they look.
 */
#include "window/GVZoomPaletteViewController.h"
#include "window/tests/WindowTestSupport.h"

#include "canvas/GVCanvas.h"
#include "canvas/KLCICanvas.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayer.h"
#include "window/GVToolTags.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Separate bits, so Command | Shift carries both keys at once.
constexpr quint32 Command = 0x0100, Shift = 0x0200;

// Selects the Zoom tool and keeps a borrowed pointer to the palette's controller. The classes are
// registered before the tool is selected, so that the palette can find the zoom controller. The
// cast gives null for another type, which is why tests assert zoom before using it.
struct ZoomFixture : PaletteFixture {
    GVZoomPaletteViewController *zoom = nullptr;
    ZoomFixture() {
        GVRegisterZoomPaletteClasses();
        palette->setSelectedToolTag(GVToolTag::Zoom);
        zoom = dynamic_cast<GVZoomPaletteViewController *>(palette->currentPaletteController());
    }
    // Editing must begin before the text is set. The caller then completes the entry with
    // validateAndEndEditing and scaleLabelValueChange.
    void typeInLabel(const QString &text) {
        zoom->beginEditingScaleField();
        zoom->scaleLabel()->setText(text);
    }
};

TEST(GVZoomPaletteViewController, TheZoomAndPanToolsShowTheZoomPalette) {
    ZoomFixture f;
    ASSERT_TRUE(f.zoom);
    EXPECT_FALSE(f.zoom->isPlaceholder());
    f.palette->setSelectedToolTag(GVToolTag::Pan);
    // Comparing pointers shows that Pan reuses the same controller instance, not a second one of
    // the same class.
    EXPECT_EQ(f.palette->currentPaletteController(), f.zoom);
}

TEST(GVZoomPaletteViewController, TheSliderFollowsAndSetsTheCanvasScale) {
    ZoomFixture f;
    ASSERT_TRUE(f.zoom);
    EXPECT_DOUBLE_EQ(f.zoom->scaleSlider()->doubleValue(), 0);
    f.canvas.currentScale = 4;
    f.zoom->updateScaleNotification();
    // For scale 4 the value is 4^(1/8) − 1 ≈ 0.189; for 0.5, below actual size, it is 0.5 − 1 =
    // −0.5.
    EXPECT_NEAR(f.zoom->scaleSlider()->doubleValue(), 0.189, 1e-3);
    EXPECT_EQ(f.zoom->scaleLabel()->stringValue(), QStringLiteral("400%"));
    f.canvas.currentScale = 0.5;
    f.zoom->updateScaleNotification();
    EXPECT_NEAR(f.zoom->scaleSlider()->doubleValue(), -0.5, 1e-9);
    // The test emits the signal itself to stand for a user's drag. Value 1 gives 2^8 = 256, 0
    // gives 1 and −1 gives 0.
    f.zoom->scaleSlider()->setDoubleValue(1);
    emit f.zoom->scaleSlider()->userChangedValue(1);
    EXPECT_NEAR(f.canvas.currentScale, 256, 1e-9);
    f.zoom->scaleSlider()->setDoubleValue(0);
    emit f.zoom->scaleSlider()->userChangedValue(0);
    EXPECT_NEAR(f.canvas.currentScale, 1, 1e-9);
    f.zoom->scaleSlider()->setDoubleValue(-1);
    emit f.zoom->scaleSlider()->userChangedValue(-1);
    EXPECT_NEAR(f.canvas.currentScale, 0, 1e-9) << "the canvas applies its own lower limit";
}

TEST(GVZoomPaletteViewController, TheLabelZoomsToTheTypedPercentageWithinItsRange) {
    ZoomFixture f;
    ASSERT_TRUE(f.zoom);
    // Covers a value in range and both limits: 250 is 2.5, 0 is raised to 1 % (0.01), and 30000,
    // which would be 300, is held at 256.
    struct Case {
        const char *typed;
        double scale;
    } cases[] = {{"250", 2.5}, {"0", 0.01}, {"30000", 256}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        f.typeInLabel(QString::fromLatin1(c.typed));
        ASSERT_TRUE(f.zoom->scaleLabel()->validateAndEndEditing());
        f.zoom->scaleLabelValueChange();
        EXPECT_NEAR(f.canvas.currentScale, c.scale, 1e-9);
        EXPECT_FALSE(f.zoom->scaleLabel()->isEditable());
    }
    f.typeInLabel(QString());
    EXPECT_FALSE(f.zoom->scaleLabel()->validateAndEndEditing()) << "an empty entry is refused";
}

TEST(GVZoomPaletteViewController, CommandClickZoomsToActualSizeWithoutEditing) {
    ZoomFixture f;
    ASSERT_TRUE(f.zoom);
    f.canvas.currentScale = 3;
    f.noModifiers.set(Command);
    f.zoom->beginEditingScaleField();
    EXPECT_DOUBLE_EQ(f.canvas.currentScale, 1);
    EXPECT_FALSE(f.zoom->scaleLabel()->isEditable());
    // The shortcut needs Command alone; with Shift added, the call starts editing as usual.
    f.noModifiers.set(Command | Shift);
    f.zoom->beginEditingScaleField();
    EXPECT_TRUE(f.zoom->scaleLabel()->isEditable());
}

// Builds the controller directly, without the fixture, and sets the preference before
// construction. view() is called before the controls are inspected.
TEST(GVZoomPaletteViewController, WithoutADocumentTheFloatingPaletteShowsAnEmptyState) {
    resetWindowTestState();
    ScopedPreference floating(QStringLiteral("floatInspectors"), true);
    GVZoomPaletteViewController zoom;
    zoom.view();
    EXPECT_EQ(zoom.scaleLabel()->stringValue(), QStringLiteral("…"));
    EXPECT_TRUE(zoom.scaleLabel()->alignment() & Qt::AlignHCenter);
    EXPECT_FALSE(zoom.scaleSlider()->isEnabled());
    EXPECT_DOUBLE_EQ(zoom.scaleSlider()->doubleValue(), 0);
    EXPECT_TRUE(zoom.histogramView()->isEmpty());
    // A blit without a document gives the histogram nothing.
    auto accumulator =
        GVImageAccumulator::initWithExtent(QRectF(0, 0, 4, 4), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    zoom.microCanvasPaletteView(zoom.microView(), accumulator);
    // Waits longer than the histogram's 0.01 s delay, so a pending update would have shown by now.
    spinFor(40);
    EXPECT_TRUE(zoom.histogramView()->isEmpty());
}

TEST(GVZoomPaletteViewController, TheHistogramTakesTheNavigatorsImageAfterEachBlitCoalesced) {
    ZoomFixture f;
    ASSERT_TRUE(f.zoom);
    auto accumulator =
        GVImageAccumulator::initWithExtent(QRectF(0, 0, 8, 8), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    // The colour image is cropped to the accumulator's 8 × 8 area. Pure red puts the whole of
    // channel 0 into its top bin, so bins(0)[255] is expected to be 1.
    accumulator->setImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(QRectF(0, 0, 8, 8)));
    f.zoom->microCanvasPaletteView(f.zoom->microView(), accumulator);
    f.zoom->microCanvasPaletteView(f.zoom->microView(), accumulator);
    // The event loop has not run since the two blits, so the delayed update cannot have happened
    // yet.
    EXPECT_TRUE(f.zoom->histogramView()->isEmpty()) << "not before 0.01 s";
    ASSERT_TRUE(spinUntil([&] { return !f.zoom->histogramView()->isEmpty(); }, 1000));
    EXPECT_NEAR(f.zoom->histogramView()->bins(0)[255], 1.0f, 1e-3);
}

TEST(GVZoomPaletteViewController, ChangesDuringAMouseDragAreTakenAfterTheRelease) {
    ZoomFixture f;
    ASSERT_TRUE(f.zoom);
    f.zoom->updateHistogram();
    ASSERT_TRUE(spinUntil([&] { return f.zoom->histogramImage() != nullptr; }, 1000));
    // This state reports a held mouse button and the later one a released button; they differ in
    // the second field, 1 against 0. The histogram image must exist beforehand, or its survival
    // during the drag would show nothing.
    auto previous = KLEventAdditions::setStateProvider([] {
        return KLEventAdditions::InputState{0, 1, true};
    });
    f.layer->didChange();
    EXPECT_TRUE(f.zoom->histogramImage()) << "held mouse: not followed";
    KLEventAdditions::setStateProvider([] { return KLEventAdditions::InputState{0, 0, true}; });
    // With the button up, a layer change drops the cached image at once, so no spin is needed.
    f.layer->didChange();
    EXPECT_FALSE(f.zoom->histogramImage());
    // The provider is global, so the earlier one is put back for later tests.
    KLEventAdditions::setStateProvider(std::move(previous));
}

TEST(GVToolPaletteScaleSlider, FollowsTheInspectedCanvasAndLabelsItsScale) {
    PaletteFixture f;
    // The slider has to be set up before it is fetched and used.
    f.palette->setupScaleSlider();
    GVDoubleActionSlider *slider = f.palette->scaleSlider();
    ASSERT_TRUE(slider);
    EXPECT_EQ(f.palette->scaleLabel()->stringValue(), QStringLiteral("100%"));
    f.canvas.currentScale = 4;
    // Setting currentScale alone tells nobody; the notification, sent with the canvas as its
    // object, is what moves the slider and label.
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasScaleDidChangeNotification,
                                                                 &f.canvas);
    EXPECT_NEAR(slider->doubleValue(), 0.189, 1e-3);
    EXPECT_EQ(f.palette->scaleLabel()->stringValue(), QStringLiteral("400%"));
    slider->setDoubleValue(-0.5);
    emit slider->userChangedValue(-0.5);
    EXPECT_NEAR(f.canvas.currentScale, 0.5, 1e-9);
    EXPECT_EQ(f.palette->scaleUpButton()->action(), QStringLiteral("scaleUpAStep:"));
    f.palette->beginEditingScaleField();
    f.palette->scaleLabel()->setText(QStringLiteral("250"));
    ASSERT_TRUE(f.palette->scaleLabel()->validateAndEndEditing());
    f.palette->scaleLabelValueChange();
    EXPECT_NEAR(f.canvas.currentScale, 2.5, 1e-9);
    // The test posts no notification after typing, yet the slider must have moved to 2.5^(1/8) − 1
    // ≈ 0.121.
    EXPECT_NEAR(slider->doubleValue(), std::pow(2.5, 1.0 / 8) - 1, 1e-9);
}

} // namespace
