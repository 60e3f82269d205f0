// The multi-stop gradient row and the neutral-colour sampler of the filter palette.

#include "ZaredaPaletteTestSupport.h"

#include "ci/CIColor.h"
#include "color/GVGradientPreview.h"
#include "filterstack/GVZaredaAttributeMultiStopGradientViewController.h"
#include "window/GVToolPaletteController.h"

using namespace filterstacktest;
using namespace zaredatest;

namespace {

using GradientRow = GVZaredaAttributeMultiStopGradientViewController;
using SamplerRow = GVZaredaCanvasColorSamplerViewController;
const QString kGradientKey = QStringLiteral("inputGradientConfigData");

// Each test reads the gradient from two sides: the preview in row 0, which the user edits, and the
// archived bytes that the filter holds under kGradientKey.
struct ZaredaGradientRowTest : ZaredaPaletteTest {
    // The archive is decoded afresh on each call, so an assertion on stored() checks what reached
    // the filter and cannot be satisfied by the view's own copy of the gradient.
    GVGradientConfigPtr stored() {
        return GVGradientConfig::gradientConfigWithArchivedData(
            row(0)->filter()->valueForKey(kGradientKey).toByteArray(), nullptr);
    }
};

} // namespace

TEST_F(ZaredaGradientRowTest, EachEditOfTheGradientStoresTheWholeGradientAsOneStep) {
    add(QStringLiteral("GVRadialMultistopGradient"));
    auto *gradient = input<GradientRow>(0, kGradientKey);
    ASSERT_TRUE(gradient);
    GVGradientPreview *view = gradient->gradientPreview();
    ASSERT_TRUE(view && view->gradientConfig());
    EXPECT_EQ(view->forcedGradientType(), 1) << "the radial filter's row draws a radial swatch";
    EXPECT_EQ(view->gradientConfig()->locations().size(), 2u);
    EXPECT_EQ(view->gradientConfig()->colorInterpolation(),
              quint64(row(0)->filter()->valueForKey(QStringLiteral("inputColorInterpolation")).toLongLong()));

    // The count is taken after add(), so the steps below are those of the gradient edits alone,
    // without the insertion of the filter.
    const int steps = undo()->undoCount();
    // Stop 1 starts at location 1, as the second undo further down shows, and moves to 0.6.
    view->moveColorAtIndex(1, 0.6);
    endEvent();
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    ASSERT_TRUE(stored());
    EXPECT_NEAR(stored()->locations()[1], 0.6, 1e-9);
    EXPECT_EQ(stored()->colors().size(), 2u) << "the whole gradient is stored";

    // The colour edit is a second step, separate from the move. Two undos are therefore needed to
    // get back to the starting gradient.
    view->setColorAtIndex(0, cg::Color::rgb(1, 0, 0, 1));
    endEvent();
    EXPECT_EQ(undo()->undoCount(), steps + 2);
    EXPECT_TRUE(stored()->colors()[0] == cg::Color::rgb(1, 0, 0, 1));

    // Undo puts the stop back, and the view follows without a further step.
    undo()->undo();
    // The event is ended after the undo as well. If the view answered the restored value with an
    // edit of its own, the count would not fall back to `steps` at the end.
    endEvent();
    EXPECT_FALSE(view->gradientConfig()->colors()[0] == cg::Color::rgb(1, 0, 0, 1));
    undo()->undo();
    endEvent();
    EXPECT_NEAR(view->gradientConfig()->locations()[1], 1, 1e-9);
    EXPECT_EQ(undo()->undoCount(), steps);

    // Another interpolation redraws the row in it.
    layer->setStyleChainValue(2, QStringLiteral("inputColorInterpolation"), row(0)->filter());
    // Nothing ends the event between the change and this check, so the row has to take over the
    // interpolation as soon as the filter's value is set.
    EXPECT_EQ(view->gradientConfig()->colorInterpolation(), 2u);
}

TEST_F(ZaredaGradientRowTest, TheLinearGradientRowShowsALinearStrip) {
    add(QStringLiteral("GVLinearMultistopGradient"));
    auto *gradient = input<GradientRow>(0, kGradientKey);
    ASSERT_TRUE(gradient);
    // Type 0 is the linear strip, against 1 for the radial swatch in the test above.
    EXPECT_EQ(gradient->gradientPreview()->forcedGradientType(), 0);
    EXPECT_TRUE(gradient->gradientPreviewShouldContinueFocusingColorChanges(gradient->gradientPreview()));
}

TEST_F(ZaredaGradientRowTest, OnlyTheFirstColourAfterTheSamplerButtonBecomesTheNeutralColour) {
    auto *controller = GVToolPaletteController::paletteControllerForDocument(document);
    ASSERT_TRUE(controller);
    // The palette gets the controller before the filter is added, and loses it again as the last
    // act of the test.
    palette->setPaletteController(controller);
    add(QStringLiteral("GVTemperatureAndTintFilter"));
    GVZaredaFilterViewController *r = row(0);
    ASSERT_TRUE(r);
    auto *sampler = input<SamplerRow>(0, QStringLiteral("inputNeutralColor"));
    ASSERT_TRUE(sampler);
    // The sampler sits in the filter's header line, not in a row of its own.
    ASSERT_TRUE(sampler->sampleColorButton());
    EXPECT_EQ(sampler->headerView()->parentWidget(), r->nameLabel()->parentWidget());

    const int steps = undo()->undoCount();
    // The click only makes the sampler the receiver of the next colour. The filter's value changes
    // when changeColor() delivers one.
    sampler->sampleColorButton()->click();
    EXPECT_EQ(controller->focusedColorReceiver(), sampler);
    controller->changeColor(cg::Color::rgb(0.8, 0.6, 0.4, 1));
    endEvent();
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    const ci::CIColor neutral =
        r->filter()->valueForKey(QStringLiteral("inputNeutralColor")).value<ci::CIColor>();
    EXPECT_NEAR(neutral.red(), 0.8, 1e-6);
    EXPECT_NEAR(neutral.blue(), 0.4, 1e-6);
    // Taking one colour gives up the focus, which is what limits the button to a single pick.
    EXPECT_EQ(controller->focusedColorReceiver(), nullptr);

    // A second pick goes where the tool palette sends colours, not to the filter.
    controller->changeColor(cg::Color::rgb(0.1, 0.2, 0.3, 1));
    endEvent();
    const ci::CIColor after =
        r->filter()->valueForKey(QStringLiteral("inputNeutralColor")).value<ci::CIColor>();
    // The red of the second pick is 0.1, so a sampler that was still listening would show up here
    // as a changed value.
    EXPECT_NEAR(after.red(), 0.8, 1e-6);
    palette->setPaletteController(nullptr);
}

TEST_F(ZaredaGradientRowTest, TheRadialGradientsRowsFitThePalettesWidth) {
    add(QStringLiteral("GVRadialMultistopGradient"));
    // The palette column is about 286 points wide: no row may ask for more, or the header's buttons
    // run off its edge.
    for (const auto &c : row(0)->attributeControllers())
        if (c->view()) EXPECT_LE(c->view()->minimumSizeHint().width(), 284) << c->className().toStdString();
    // The row as a whole is measured too, since its header and margins can need more width than
    // any single editor in it.
    EXPECT_LE(row(0)->view()->minimumSizeHint().width(), 284);
}
TEST_F(ZaredaGradientRowTest, TheInterpolationMenuListsTheFiltersChoicesAndShowsTheValue) {
    // The filter is built by hand so that the palette's defaults are applied before it enters the
    // layer. The menu then has a default interpolation to show.
    auto filter = GVZaredaFilter::imageFilterWithName(QStringLiteral("GVRadialMultistopGradient"));
    ASSERT_TRUE(filter);
    palette->applyZaredaDefaultsToFilter(*filter);
    layer->insertStyleChainFilter(filter, 0);
    endEvent();
    auto *menu = input<GVZaredaAttributePopupViewController>(0, QStringLiteral("inputColorInterpolation"));
    ASSERT_TRUE(menu);
    QStringList titles;
    // Each entry is written as title=tag, which checks the order of the menu and the number behind
    // each title in one comparison. The tags run 1, 2, 6, 3, so an item's position cannot stand in
    // for its value.
    for (int i = 0; i < menu->popUpButton()->numberOfItems(); ++i)
        titles << menu->popUpButton()->itemAtIndex(i)->title() + QLatin1Char('=') +
                      QString::number(menu->popUpButton()->itemAtIndex(i)->tag());
    EXPECT_EQ(titles, (QStringList{"Document=1", "sRGB=2", "Perceptual (Oklab)=6", "Linear=3"}));
    // The closed button shows the item whose tag is the filter's value, here the one with tag 6.
    EXPECT_EQ(menu->popUpButton()->title(), QStringLiteral("Perceptual (Oklab)"));
}
