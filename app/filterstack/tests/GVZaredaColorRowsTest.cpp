// The colour and switch rows of the filter palette: the value shown, each change written through the
// layer as one undo step, Undo putting it back, a locked layer refusing, the swap of paired colours
// and which colour chooser a click opens.

#include "ZaredaPaletteTestSupport.h"

#include "ci/CIColor.h"
#include "color/GVColorPickerController.h"
#include "filterstack/GVZaredaAttributeColorViewController.h"
#include "ns/ColorPanel.h"
#include "ns/UserDefaults.h"

#include <QMouseEvent>

using namespace filterstacktest;
using namespace zaredatest;

namespace {

using ColorRow = GVZaredaAttributeColorViewController;
using SwitchRow = GVZaredaAttributeBooleanViewController;

// The class attribute is what marks the input as a colour and gives it a colour row. The default
// is wrapped with fromValue because CIColor is not a type QVariant has a constructor for.
QVariantMap colorInput(const QString &display, const ci::CIColor &def) {
    return {{ci::kCIAttributeClass, QStringLiteral("CIColor")},
            {ci::kCIAttributeDisplayName, display},
            {ci::kCIAttributeDefault, QVariant::fromValue(def)}};
}

// The class alone says just that the input is a number; the boolean type is what makes it a
// switch. The default is given as 1 or 0, the same form in which the row writes its value.
QVariantMap switchInput(const QString &display, bool def) {
    return {{ci::kCIAttributeClass, QStringLiteral("NSNumber")},
            {ci::kCIAttributeType, ci::kCIAttributeTypeBoolean},
            {ci::kCIAttributeDisplayName, display},
            {ci::kCIAttributeDescription, QStringLiteral("Turns it round.")},
            {ci::kCIAttributeDefault, def ? 1 : 0}};
}

const ci::CIColor kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1), kGreen(0, 1, 0, 1);

// Delivers press and release straight to the widget, and both are handled before the function
// returns. The release reports no button as held, as Qt does once the last one is up.
void click(QWidget *widget, Qt::KeyboardModifiers modifiers) {
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        modifiers);
    QCoreApplication::sendEvent(widget, &release);
}

// Compares each component with a tolerance of 0.01, about two and a half 8-bit steps. Plain
// equality of QColor would also fail on rounding from a conversion or on a different colour spec.
bool sameColor(const QColor &a, const QColor &b) {
    return std::abs(a.redF() - b.redF()) < 0.01 && std::abs(a.greenF() - b.greenF()) < 0.01 &&
           std::abs(a.blueF() - b.blueF()) < 0.01 && std::abs(a.alphaF() - b.alphaF()) < 0.01;
}

struct ZaredaColorRowsTest : ZaredaPaletteTest {
    void SetUp() override {
        ZaredaPaletteTest::SetUp();
        // The filter registry outlives a single test while SetUp runs before each one, so a filter
        // is defined only if its name is not known yet.
        if (!ci::CIFilter::filterWithName(QStringLiteral("GVTestTwoColors")))
            defineFilter(QStringLiteral("GVTestTwoColors"),
                         {{QStringLiteral("inputColor0"), colorInput(QStringLiteral("Color 1"), kRed)},
                          {QStringLiteral("inputColor1"), colorInput(QStringLiteral("Color 2"), kBlue)},
                          {QStringLiteral("inputInvert"), switchInput(QStringLiteral("Invert"), false)}});
        if (!ci::CIFilter::filterWithName(QStringLiteral("GVTestOneColor")))
            defineFilter(QStringLiteral("GVTestOneColor"),
                         {{QStringLiteral("inputColor"), colorInput(QStringLiteral("Color"), kGreen)}});
        // Lets the locked-layer tests attempt their changes without the warning that goes with a
        // refusal.
        ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("suppressLockedWarning"));
    }
    void TearDown() override {
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        // User defaults are shared between tests, so both keys are removed, including the chooser
        // preference that one of the tests sets.
        defaults.removeObjectForKey(QStringLiteral("suppressLockedWarning"));
        defaults.removeObjectForKey(QStringLiteral("useSystemColorPicker"));
        // Asks first whether the panel exists, so that cleaning up does not create one just to
        // close it.
        if (ns::ColorPanel::sharedColorPanelExists()) ns::ColorPanel::sharedColorPanel()->close();
        while (GVColorPickerController *picker = GVColorPickerController::visibleColorPicker()) {
            // A picker without a popover cannot be closed this way. Going on would find the same
            // picker again and never end the loop.
            if (!picker->popover()) break;
            picker->popover()->performClose();
            endEvent();
        }
        layer->setLocked(false);
        ZaredaPaletteTest::TearDown();
    }
    ci::CIColor stored(const QString &key) { return row(0)->filter()->valueForKey(key).value<ci::CIColor>(); }
    // The well's colour committed as the user's change.
    void pick(ColorRow *r, const QColor &color) {
        // Setting the well's colour only changes what is shown. The call to colorDidChange then
        // writes it to the layer, as the well's action would.
        r->colorWell()->setColor(color);
        r->colorDidChange(r->colorWell());
        endEvent();
    }
};

TEST_F(ZaredaColorRowsTest, TheColourRowShowsTheValueWritesOneStepAndUndoRestoresIt) {
    add(QStringLiteral("GVTestTwoColors"));
    auto *first = input<ColorRow>(0, QStringLiteral("inputColor0"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->attributeTitle()->text(), QStringLiteral("Color 1:"));
    EXPECT_TRUE(sameColor(first->colorWell()->color(), Qt::red));
    const int steps = undo()->undoCount();
    pick(first, Qt::green);
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    EXPECT_EQ(stored(QStringLiteral("inputColor0")), kGreen);
    // The same colour again adds nothing.
    pick(first, Qt::green);
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    undo()->undo();
    endEvent();
    EXPECT_EQ(stored(QStringLiteral("inputColor0")), kRed);
    EXPECT_TRUE(sameColor(first->colorWell()->color(), Qt::red));
    // A change made elsewhere reaches the well.
    layer->setStyleChainValue(QVariant::fromValue(kBlue), QStringLiteral("inputColor0"), row(0)->filter());
    EXPECT_TRUE(sameColor(first->colorWell()->color(), Qt::blue));
}

TEST_F(ZaredaColorRowsTest, ALockedLayerRefusesTheColourAndTheWellShowsTheStoredOne) {
    add(QStringLiteral("GVTestTwoColors"));
    auto *first = input<ColorRow>(0, QStringLiteral("inputColor0"));
    ASSERT_TRUE(first);
    layer->setLocked(true);
    endEvent();
    // Counted after the lock has settled, so a step that locking itself may record is not mistaken
    // for the colour's.
    const int steps = undo()->undoCount();
    pick(first, Qt::green);
    EXPECT_EQ(undo()->undoCount(), steps);
    EXPECT_EQ(stored(QStringLiteral("inputColor0")), kRed);
    // The attempt had already put green into the well, so the refusal has to set it back to the
    // stored red as well as leave the filter alone.
    EXPECT_TRUE(sameColor(first->colorWell()->color(), Qt::red));
}

TEST_F(ZaredaColorRowsTest, TheSwapButtonSitsOnTheSecondColourRowAndOneUndoTakesTheSwapBack) {
    add(QStringLiteral("GVTestTwoColors"));
    auto *first = input<ColorRow>(0, QStringLiteral("inputColor0"));
    auto *second = input<ColorRow>(0, QStringLiteral("inputColor1"));
    ASSERT_TRUE(first && second);
    // In a pair only the second row carries the button, and that row is the one holding the link
    // to its partner.
    EXPECT_TRUE(first->swapColorsButton()->isHidden());
    EXPECT_FALSE(second->swapColorsButton()->isHidden());
    EXPECT_EQ(second->swapBuddy(), first);
    const int steps = undo()->undoCount();
    second->swapColorsButton()->click();
    endEvent();
    // Two changes in one press: one step, so no Undo leaves both wells the same colour.
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    EXPECT_EQ(stored(QStringLiteral("inputColor0")), kBlue);
    EXPECT_EQ(stored(QStringLiteral("inputColor1")), kRed);
    undo()->undo();
    endEvent();
    EXPECT_EQ(stored(QStringLiteral("inputColor0")), kRed);
    EXPECT_EQ(stored(QStringLiteral("inputColor1")), kBlue);
    EXPECT_TRUE(sameColor(second->colorWell()->color(), Qt::blue));

    // A lone colour has no partner and no button; without a partner a swap does nothing.
    add(QStringLiteral("GVTestOneColor"));
    auto *lone = input<ColorRow>(0, QStringLiteral("inputColor"));
    ASSERT_TRUE(lone);
    EXPECT_TRUE(lone->swapColorsButton()->isHidden());
    const int before = undo()->undoCount();
    // Called directly because the button is hidden and cannot be pressed.
    lone->swapColorsWithBuddy();
    EXPECT_EQ(undo()->undoCount(), before);
}

TEST_F(ZaredaColorRowsTest, CtrlAloneTurnsTheChoiceOfColourChooserRound) {
    struct Case {
        bool preference;
        Qt::KeyboardModifiers modifiers;
        bool panel;
    };
    // The panel is used when the preference and a press with Ctrl as the sole modifier disagree.
    // With the preference off, Ctrl gives the panel, but Ctrl with Shift counts as a plain click
    // and gives the picker. With it on, Ctrl gives the picker and Shift changes nothing.
    for (const Case &c :
         {Case{false, Qt::NoModifier, false}, Case{false, Qt::ControlModifier, true},
          Case{false, Qt::ControlModifier | Qt::ShiftModifier, false}, Case{true, Qt::NoModifier, true},
          Case{true, Qt::ControlModifier, false}, Case{true, Qt::ShiftModifier, true}}) {
        ns::UserDefaults::standardUserDefaults().setBool(c.preference,
                                                         QStringLiteral("useSystemColorPicker"));
        EXPECT_EQ(ColorRow::pressUsesColorPanel(c.modifiers), c.panel)
            << c.preference << " " << int(c.modifiers);
    }
}

TEST_F(ZaredaColorRowsTest, AClickOpensThePickerWhoseColoursAreWrittenAndCtrlClickTheSharedPanel) {
    add(QStringLiteral("GVTestTwoColors"));
    auto *first = input<ColorRow>(0, QStringLiteral("inputColor0"));
    ASSERT_TRUE(first);
    palette->view()->show();
    click(first->colorWell(), Qt::NoModifier);
    endEvent();
    GVColorPickerController *picker = GVColorPickerController::visibleColorPicker();
    ASSERT_TRUE(picker);
    // The picker route leaves the well inactive. An active well belongs to the shared panel, and
    // the two must not both feed the same well.
    EXPECT_FALSE(first->colorWell()->isActive());
    ASSERT_TRUE(picker->colorChangeAction());
    const int steps = undo()->undoCount();
    // Runs the action the row gave the picker, just as a colour chosen there would, so no mouse
    // work inside the popover is needed.
    picker->colorChangeAction()(picker, cg::Color::rgb(0, 1, 0));
    endEvent();
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    EXPECT_EQ(stored(QStringLiteral("inputColor0")), kGreen);
    picker->popover()->performClose();
    endEvent();

    // The preference is not set in this test, so Ctrl turns the choice from the picker to the
    // shared panel.
    click(first->colorWell(), Qt::ControlModifier);
    endEvent();
    EXPECT_TRUE(first->colorWell()->isActive());
    // The shared panel's colour goes to the active well, whose action writes it.
    ns::ColorPanel::sharedColorPanel()->setColor(Qt::blue);
    first->colorWell()->changeColor(ns::ColorPanel::sharedColorPanel());
    endEvent();
    EXPECT_EQ(stored(QStringLiteral("inputColor0")), kBlue);
    // The count still starts from before the picker's change: one step for green and one for blue.
    EXPECT_EQ(undo()->undoCount(), steps + 2);
    // The panel is shared, so the well lets go of it here and does not stay its target after the
    // test.
    first->colorWell()->deactivate();
}

TEST_F(ZaredaColorRowsTest, TheSwitchRowWritesOneAndZeroAsSingleStepsAndALockedLayerRefuses) {
    add(QStringLiteral("GVTestTwoColors"));
    auto *invert = input<SwitchRow>(0, QStringLiteral("inputInvert"));
    ASSERT_TRUE(invert);
    QCheckBox *box = invert->checkbox();
    EXPECT_EQ(box->text(), QStringLiteral("Invert"));
    EXPECT_EQ(box->toolTip(), QStringLiteral("Turns it round."));
    EXPECT_FALSE(box->isChecked());
    // Reads the filter anew on each call, so the later checks see the current value and not a copy
    // from the start.
    const auto value = [&] { return row(0)->filter()->valueForKey(QStringLiteral("inputInvert")); };
    const int steps = undo()->undoCount();
    box->click();
    endEvent();
    EXPECT_EQ(value().toInt(), 1);
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    box->click();
    endEvent();
    EXPECT_EQ(value().toInt(), 0);
    EXPECT_EQ(undo()->undoCount(), steps + 2);
    // Takes back just the second click, so the value returns to 1 and not to the original 0.
    undo()->undo();
    endEvent();
    EXPECT_EQ(value().toInt(), 1);
    EXPECT_TRUE(box->isChecked());

    layer->setLocked(true);
    endEvent();
    const int locked = undo()->undoCount();
    // A click flips a QCheckBox before its action runs, so the box is off for a moment. The
    // refusal has to turn it on again to match the stored 1.
    box->click();
    endEvent();
    EXPECT_EQ(value().toInt(), 1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(undo()->undoCount(), locked);
}

} // namespace
