/*
 * Drives the preferences window through its toolbar, pop-ups, check boxes, hot key sheet and reset
 * prompt, and compares what it shows with the standard user defaults. Pane switches end only after
 * the event loop has run, so tests wait for them before they look at the final state. Values
 * travel both ways: a changed default must reach an open window, and a used control must write its
 * default. The defaults outlive each controller, so several tests remove or reset the keys they
 * changed.
 */
#include "foundation/KLAlert.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "ns/Responder.h"
#include "ns/Toolbar.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVPreferencesWindowController.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

ns::UserDefaults &prefs() {
    return ns::UserDefaults::standardUserDefaults();
}

struct PreferencesFixture : ::testing::Test {
    PreferencesFixture() { GVAppDelegate::setupDefaults(prefs()); }
    // The modifier override is static; left in place, it would act on the windows opened by later
    // tests.
    ~PreferencesFixture() override {
        GVPreferencesWindowController::setModifierFlagsForTesting(std::nullopt);
    }
    // The switching state is static too, so no controller is needed here. Three seconds is a
    // limit, not a fixed delay.
    void waitForSwitch() {
        EXPECT_TRUE(QTest::qWaitFor([] { return !GVPreferencesWindowController::isSwitchingPanes(); }, 3000));
    }
};

TEST_F(PreferencesFixture, ToolbarClicksDuringASwitchEndOnTheLastPane) {
    GVPreferencesWindowController controller;
    ns::setKeyWindowOverride(&controller);
    // The qualified call bypasses the controller's own show(), which chooses a pane itself, as the
    // Option test relies on. Here the pane is loaded explicitly in the next step.
    controller.QWidget::show();
    controller.loadGeneralPrefs(nullptr);
    waitForSwitch();
    auto *appearance =
        qobject_cast<QToolButton *>(controller.toolbar()->itemWithIdentifier("Appearance")->representation());
    auto *advanced =
        qobject_cast<QToolButton *>(controller.toolbar()->itemWithIdentifier("Advanced")->representation());
    QTest::mouseClick(appearance, Qt::LeftButton);
    EXPECT_TRUE(GVPreferencesWindowController::isSwitchingPanes());
    // This click arrives while the first switch is still running. It must be remembered rather
    // than dropped or acted on at once, so the current pane is still Appearance right after it.
    QTest::mouseClick(advanced, Qt::LeftButton);
    EXPECT_EQ(controller.currentPane(), controller.pane("Appearance"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return controller.currentPane() == controller.pane("Advanced"); }, 3000));
    // The current pane changes as soon as a switch begins, so reaching Advanced doesn't mean that
    // the switch is over. Title, visibility and height are compared only after this second wait.
    waitForSwitch();
    EXPECT_EQ(controller.windowTitle(), "Advanced");
    EXPECT_EQ(controller.toolbar()->selectedItemIdentifier(), "Advanced");
    EXPECT_FALSE(controller.pane("Appearance")->isVisible());
    // The window is 60 taller than the pane it holds.
    EXPECT_EQ(controller.height(), controller.pane("Advanced")->height() + 60);
    // The override was given the address of a local controller, so it is cleared before that
    // controller is destroyed.
    ns::setKeyWindowOverride(nullptr);
}

TEST_F(PreferencesFixture, OptionWhileOpeningShowsTheHiddenPane) {
    GVPreferencesWindowController controller;
    GVPreferencesWindowController::setModifierFlagsForTesting(Qt::AltModifier);
    controller.show();
    EXPECT_EQ(controller.windowTitle(), "Hidden Prefs!");
    waitForSwitch();
}

TEST_F(PreferencesFixture, RenderOptionsPreferenceRemovesTheControlsAndShortensThePane) {
    // The preference takes effect when a window is built, so the test builds one controller for
    // each setting. The inner block destroys the first before the second is made.
    prefs().setBool(true, "showRenderPrefOptions");
    int fullHeight = 0;
    {
        GVPreferencesWindowController controller;
        ASSERT_NE(controller.rendererPopUpButton(), nullptr);
        EXPECT_EQ(controller.rendererPopUpButton()->numberOfItems(), 1); // "Software" only
        EXPECT_EQ(controller.backingPopUpButton()->numberOfItems(), 2);
        fullHeight = controller.pane("Fussy")->height();
    }
    prefs().setBool(false, "showRenderPrefOptions");
    GVPreferencesWindowController controller;
    EXPECT_EQ(controller.rendererPopUpButton(), nullptr);
    EXPECT_EQ(controller.backingPopUpButton(), nullptr);
    // Searching the pane's children shows that the pop-ups are gone from it and not merely
    // unreachable through the accessors.
    EXPECT_EQ(controller.pane("Fussy")->findChildren<ns::PopUpButton *>().size(), 0);
    // Removing the controls takes 74 off the height measured with them present.
    EXPECT_EQ(controller.pane("Fussy")->height(), fullHeight - 74);
}

TEST_F(PreferencesFixture, UnknownWorkingSpaceSelectsNoneAndKeepsTheDefault) {
    prefs().setObject("someSpace", "defaultWorkingColorSpace");
    GVPreferencesWindowController controller;
    EXPECT_EQ(controller.defaultWorkingColorSpacePopUpButton()->titleOfSelectedItem(), "None");
    // Building the window must not write the fallback "None" over a name it doesn't recognise.
    EXPECT_EQ(prefs().stringForKey("defaultWorkingColorSpace"), "someSpace");
    prefs().removeObjectForKey("defaultWorkingColorSpace");
}

TEST_F(PreferencesFixture, HiddenFussyListIsBuiltOnce) {
    GVPreferencesWindowController controller;
    controller.loadHiddenSuperFussyPrefs(nullptr);
    waitForSwitch();
    controller.loadGeneralPrefs(nullptr);
    waitForSwitch();
    // Second visit to the same pane, with General in between. A list built on each visit would now
    // hold 16 labels and 16 check boxes instead of 8.
    controller.loadHiddenSuperFussyPrefs(nullptr);
    waitForSwitch();
    EXPECT_EQ(controller.windowTitle(), "Congrats, you found them");
    EXPECT_EQ(controller.fussyLabelCount(), 8);
    EXPECT_EQ(controller.pane("HiddenFussy")->findChildren<QCheckBox *>("fussyCheckbox").size(), 8);
}

TEST_F(PreferencesFixture, EdgeToEdgeDisablesTabsAtOnceAndBackAgain) {
    GVPreferencesWindowController controller;
    prefs().setObject(qint64(1), "canvasLayout");
    // The controller is already open and nothing is reloaded, so the change must reach it from the
    // default; the wait gives the event loop time to deliver it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.tabsBehaviorPopup()->isEnabled(); }, 2000));
    EXPECT_EQ(controller.tabsDisabledWarningTextField()->text(),
              "Tabs are not compatible with edge-to-edge images.");
    EXPECT_EQ(controller.canvasLayoutPopUp()->selectedTag(), 1);
    EXPECT_TRUE(controller.liquidGlassPalettesButton()->isEnabled());
    prefs().setObject(qint64(0), "canvasLayout");
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.tabsBehaviorPopup()->isEnabled(); }, 2000));
    EXPECT_TRUE(controller.tabsDisabledWarningTextField()->text().isEmpty());
    // The pop-up writes its tag back.
    controller.canvasLayoutPopUp()->popUpMenu()->performActionForItemAtIndex(1);
    // The default was 0 just before, so the 1 comes from the item at index 1, whose tag is also 1.
    EXPECT_EQ(prefs().integerForKey("canvasLayout"), 1);
    prefs().setObject(qint64(0), "canvasLayout");
}

TEST_F(PreferencesFixture, BoundCheckBoxWritesAndFollowsItsDefault) {
    GVPreferencesWindowController controller;
    QCheckBox *grid = controller.showPixelGridCheckbox();
    prefs().setBool(true, "showPixelGrid");
    EXPECT_TRUE(grid->isChecked());
    // The box was checked, so the click clears it and must write false. The next write then sets
    // true from outside, which proves the other direction with a real change.
    grid->click();
    EXPECT_FALSE(prefs().boolForKey("showPixelGrid"));
    prefs().setBool(true, "showPixelGrid");
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->isChecked(); }, 1000));
}

TEST_F(PreferencesFixture, HotKeySheetStoresTheCombination) {
    // The modifiers are a sum of bits: 768 is 256 for Ctrl plus 512 for Shift, and key code 26 is
    // the 7 key. Further down Ctrl+Alt+K is stored the other way round, as 256 | 2048 with key
    // code 40.
    EXPECT_EQ(GVKeySequenceFromHotKeyCombo({{"keyCode", 26}, {"modifiers", 768}}),
              QKeySequence("Ctrl+Shift+7"));
    GVPreferencesWindowController controller;
    controller.QWidget::show();
    controller.hitSetFullScreenHotKey(nullptr);
    EXPECT_TRUE(controller.inSheet());
    ASSERT_NE(controller.hotKeyEditor(), nullptr);
    controller.hotKeyEditor()->setKeySequence(QKeySequence("Ctrl+Alt+K"));
    // The editor's window is the sheet's dialog; accepting it ends the sheet, and the combination
    // is already stored when the call returns.
    qobject_cast<QDialog *>(controller.hotKeyEditor()->window())->accept();
    EXPECT_FALSE(controller.inSheet());
    const QVariantMap stored = prefs().dictionaryForKey("FullScreenHotKeyCombo");
    EXPECT_EQ(stored.value("keyCode").toInt(), 40);
    EXPECT_EQ(stored.value("modifiers").toInt(), 256 | 2048);
    EXPECT_EQ(controller.fullScreenHotKeyDescriptionField()->text(),
              QKeySequence("Ctrl+Alt+K").toString(QKeySequence::NativeText));
    prefs().removeObjectForKey("FullScreenHotKeyCombo");
}

TEST_F(PreferencesFixture, ResetAsksFirst) {
    GVPreferencesWindowController controller;
    QStringList asked;
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        asked << request.messageText;
        return KLAlert::Response{KLAlert::SecondButtonReturn};
    });
    // A marker whose survival shows that nothing was reset, since the responder answers the
    // question with the second button.
    prefs().setBool(true, "resetProbe");
    controller.resetPrefences(nullptr);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(prefs().boolForKey("resetProbe"));
    KLAlert::setAutomaticResponder(previous);
    prefs().removeObjectForKey("resetProbe");
}

} // namespace
