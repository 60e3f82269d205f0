// The repair palette: its size controls follow "repairBrushSize" (the slider through the exponential
// transformer) and its blend pop-up writes "repairBrushCompositeMode" only when the user chooses.

#include "ml/GVInpaintingPaletteViewController.h"

#include "GVStartup.h"
#include "brushes/GVBrushWidgets.h"
#include "foundation/KLValueTransformers.h"
#include "ns/PopUpButton.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowServices.h"

#include <QDoubleSpinBox>
#include <gtest/gtest.h>

namespace {

// Builds the palette without a document and owns it. The two repair keys are removed on both sides
// of a test, since the defaults are shared by the whole process.
struct PaletteFixture {
    GVInpaintingPaletteViewController *palette = nullptr;
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();

    PaletteFixture() {
        // Registered values are the fallback for keys that are not set, which is why the size
        // still reads 20 after `repairBrushSize` is removed below. The removal comes before the
        // palette is created, so its controls start from the fallback.
        defaults.registerDefaults(GVRegisteredDefaultsTable());
        GVRegisterAtStartup();
        GVInpaintingPaletteViewController::registerPaletteClass();
        defaults.removeObjectForKey(QStringLiteral("repairBrushCompositeMode"));
        defaults.removeObjectForKey(QStringLiteral("repairBrushSize"));
        // The palette is made from its class name, so the class must have been registered first.
        // The cast is unchecked and relies on that name.
        palette = static_cast<GVInpaintingPaletteViewController *>(
            GVPaletteViewController::paletteViewControllerWithDocument(
                QStringLiteral("GVInpaintingPaletteViewController"), nullptr, QStringLiteral("Repair")));
        // Called for its effect, not its result: the tests read the controls right after
        // construction.
        palette->view();
    }
    ~PaletteFixture() {
        palette->jettison();
        delete palette;
        defaults.removeObjectForKey(QStringLiteral("repairBrushCompositeMode"));
        defaults.removeObjectForKey(QStringLiteral("repairBrushSize"));
    }
};

} // namespace

TEST(GVInpaintingPalette, TheSizeControlsFollowThePreferenceAndTheFieldWritesIt) {
    PaletteFixture f;
    ASSERT_TRUE(f.palette->brushSizeSlider());
    ASSERT_TRUE(f.palette->brushSizeTextField());
    EXPECT_EQ(f.palette->brushSizeTextField()->value(), 20) << "the registered default";
    KLExponentialTransformer transformer;
    // The slider holds the transformed value, not the size itself, so it is compared with the
    // transformer's result for 20.
    EXPECT_DOUBLE_EQ(f.palette->brushSizeSlider()->doubleValue(),
                     transformer.transformedValue(20.0).toDouble());

    // A spin box signals a change made from code just as one typed in. The new value goes from the
    // field to the preference, and the slider then follows the preference without being touched
    // here.
    f.palette->brushSizeTextField()->setValue(140);
    EXPECT_EQ(f.defaults.doubleForKey(QStringLiteral("repairBrushSize")), 140);
    EXPECT_DOUBLE_EQ(f.palette->brushSizeSlider()->doubleValue(),
                     transformer.transformedValue(140.0).toDouble());
}

TEST(GVInpaintingPalette, TheBlendModeIsStoredOnlyWhenChosenAndShownWhenSet) {
    {
        // The inner scope ends this fixture, and with it the stored mode, before the second half
        // begins.
        PaletteFixture f;
        ns::PopUpButton *popUp = f.palette->brushBlendingPopUpButton();
        ASSERT_TRUE(popUp);
        ASSERT_GT(popUp->numberOfItems(), 2);
        // Building the palette must not write the mode; a value stored merely by showing the
        // pop-up would look like a choice of the user.
        EXPECT_FALSE(f.defaults.objectForKey(QStringLiteral("repairBrushCompositeMode")).isValid());
        // Multiply (CG blend mode 1) chosen by the user.
        ASSERT_TRUE(popUp->selectItemWithTag(1));
        // The item was selected from code, so the action is called by hand to stand for the user's
        // choice.
        f.palette->compositePopUpDidChangeAction();
        EXPECT_EQ(f.defaults.integerForKey(QStringLiteral("repairBrushCompositeMode")), 1);
    }
    PaletteFixture again;
    // Set after the fixture, whose constructor removes the key. The fixture's own palette was
    // built before the value existed, so a second one is made to check what a fresh palette shows.
    again.defaults.setInteger(1, QStringLiteral("repairBrushCompositeMode"));
    GVInpaintingPaletteViewController *palette = static_cast<GVInpaintingPaletteViewController *>(
        GVPaletteViewController::paletteViewControllerWithDocument(
            QStringLiteral("GVInpaintingPaletteViewController"), nullptr, QStringLiteral("Repair")));
    palette->view();
    EXPECT_EQ(palette->brushBlendingPopUpButton()->selectedTag(), 1);
    // This second palette does not belong to the fixture and is released here in the same order:
    // `jettison`, then `delete`.
    palette->jettison();
    delete palette;
}
