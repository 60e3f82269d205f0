/*
 * Clicks a colour well and checks who answers: its delegate, the shared system panel or a picker
 * of the well's own. The delegate is asked first, then the stored preference together with the
 * Ctrl key chooses between panel and picker. A picked colour travels back into the well and from
 * there to its target. The user defaults, the shared panel and the picker hook belong to the whole
 * process, so the tests that change them put them back.
 */
#include "color/GVColorWell.h"
#include "color/GVColorPickerController.h"
#include "ns/UserDefaults.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Returning true from gvColorWell means the press has been dealt with and the well opens nothing;
// false lets the well go on by itself. The other two members feed the setup of the picker that
// follows.
struct RecordingDelegate : GVColorWellDelegate {
    bool answer = true;
    bool showAlpha = true;
    int presses = 0;
    cg::ColorSpaceRef space;
    bool gvColorWell(GVColorWell *, QMouseEvent *) override {
        ++presses;
        return answer;
    }
    cg::ColorSpaceRef gvColorWellColorSpaceForColorPicker(GVColorWell *) override { return space; }
    bool gvColorWellShouldShowAlphaForColorPicker(GVColorWell *, GVColorPickerController *) override {
        return showAlpha;
    }
};

// Stands in for the tool palette: counts the pickers it is asked for and opens none.
struct PickerRecorder {
    int opened = 0;
    PickerRecorder() {
        // The hook returns null, which makes the well fall back to a picker of its own. That is
        // why well.picker() can be non-null in a test that uses this recorder.
        GVColorWell::setColorPickerHook([this](GVColorWell &) -> GVColorPickerController * {
            ++opened;
            return nullptr;
        });
    }
    // The hook is static and captures this, so it has to be taken out before the recorder goes
    // away; a later click would otherwise write to a dead object.
    ~PickerRecorder() { GVColorWell::setColorPickerHook(nullptr); }
};

// The well gets its action as the text "wellChanged:", so the method must be found by name through
// the meta-object. This needs Q_OBJECT, Q_INVOKABLE and the moc include at the end of the file.
class ActionTarget : public QObject {
    Q_OBJECT
public:
    QStringList *log = nullptr;
    Q_INVOKABLE void wellChanged(QObject *) { log->append(QStringLiteral("action")); }
};

// Does nothing to the popover if the well has no picker. No event loop runs between the steps of a
// test, so objects waiting for deferred deletion are deleted here by hand and cannot linger into
// the next case.
void closePicker(GVColorWell &well) {
    if (GVColorPickerController *picker = well.picker())
        if (picker->popover()) picker->popover()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(GVColorWell, TheDelegateIsAskedFirst) {
    GVColorWell well;
    well.resize(44, 23);
    RecordingDelegate delegate;
    PickerRecorder picker;
    well.setGvDelegate(&delegate);
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_EQ(delegate.presses, 1);
    EXPECT_EQ(picker.opened, 0);
    delegate.answer = false;
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_EQ(delegate.presses, 2);
    EXPECT_EQ(picker.opened, 1);
    closePicker(well);
    // Qt does not deliver mouse presses to a disabled widget, so even the delegate is not asked
    // and its count stays at 2.
    well.setEnabled(false);
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_EQ(delegate.presses, 2);
}

TEST(GVColorWell, CtrlClickInvertsTheSystemPanelPreference) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // The panel opens when exactly one of the preference and Ctrl is on. The last row shows that
    // Ctrl must be the sole modifier: with Shift added the click counts as a plain one.
    struct Case {
        bool preference;
        Qt::KeyboardModifiers modifiers;
        bool panel;
    } cases[] = {{false, Qt::NoModifier, false},
                 {false, Qt::ControlModifier, true},
                 {true, Qt::NoModifier, true},
                 {true, Qt::ControlModifier, false},
                 {false, Qt::ControlModifier | Qt::ShiftModifier, false}};
    for (const Case &c : cases) {
        GVColorWell well;
        well.resize(44, 23);
        PickerRecorder picker;
        defaults.setBool(c.preference, QStringLiteral("useSystemColorPicker"));
        QTest::mouseClick(&well, Qt::LeftButton, c.modifiers);
        EXPECT_EQ(well.isActive(), c.panel) << c.preference << " " << int(c.modifiers);
        EXPECT_EQ(picker.opened, c.panel ? 0 : 1);
        EXPECT_EQ(well.picker() != nullptr, !c.panel);
        // The panel is shared between wells, so this one lets go of it before the next case begins
        // with a new well.
        well.deactivate();
        closePicker(well);
    }
    // Removing the key brings back the default, so that later tests do not inherit the last case's
    // preference.
    defaults.removeObjectForKey(QStringLiteral("useSystemColorPicker"));
    ns::ColorPanel::sharedColorPanel()->close();
}

TEST(GVColorWell, AWellOutsideAnyWindowOpensItsOwnPickerThatCannotDetach) {
    GVColorWell well;
    well.resize(44, 23);
    well.setColor(QColor(255, 0, 0, 128));
    RecordingDelegate delegate;
    // The delegate has to decline the press, or no picker would open; it is still asked for the
    // colour space and the alpha setting.
    delegate.answer = false;
    delegate.showAlpha = false;
    delegate.space = cg::ColorSpace::displayP3();
    well.setGvDelegate(&delegate);
    QTest::mouseClick(&well, Qt::LeftButton);
    GVColorPickerController *picker = well.picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->popoverCanDetatch());
    EXPECT_EQ(picker->bitsPerComponent(), 8u);
    // The meaning is turned round on the way: a delegate that answers false to showing alpha leads
    // to a picker with alpha disabled and its slider hidden.
    EXPECT_TRUE(picker->shouldDisableAlpha());
    EXPECT_TRUE(picker->alphaSlider()->isHidden());
    // The pointers are dereferenced to compare the colour spaces themselves, as two references
    // need not point to the same object.
    EXPECT_TRUE(*picker->colorProfile() == *cg::ColorSpace::displayP3());
    closePicker(well);
}

TEST(GVColorWell, APickedColourReachesTheWellBeforeTheTargetsAction) {
    GVColorWell well;
    well.resize(44, 23);
    QStringList log;
    ActionTarget target;
    target.log = &log;
    well.setTarget(&target);
    well.setAction(QStringLiteral("wellChanged:"));
    QObject::connect(&well, &ns::ColorWell::colorChanged, [&] { log.append(QStringLiteral("value")); });
    QTest::mouseClick(&well, Qt::LeftButton);
    GVColorPickerController *picker = well.picker();
    ASSERT_NE(picker, nullptr);
    picker->unifyWidgetsWithColor(cg::Color::rgb(0, 1, 0), nullptr);
    // The well must hold the new colour before the action is sent, since a target usually reads it
    // from the well inside the action.
    EXPECT_EQ(log, (QStringList{QStringLiteral("value"), QStringLiteral("action")}));
    EXPECT_EQ(well.color(), QColor(0, 255, 0));
    closePicker(well);
}

TEST(GVColorWell, DeactivationIsPassedOnOnlyAfterAnActivation) {
    GVColorWell well;
    well.deactivate();
    EXPECT_FALSE(well.wasEverActivated());
    // Asking whether the panel exists comes first, so that the check itself does not bring one
    // into being. An earlier test may have made it, which is why a hidden panel is accepted too.
    EXPECT_FALSE(ns::ColorPanel::sharedColorPanelExists() && ns::ColorPanel::sharedColorPanel()->isVisible());
    well.activate(true);
    EXPECT_TRUE(well.isActive());
    well.deactivate();
    EXPECT_FALSE(well.isActive());
}

#include "GVColorWellTest.moc"
