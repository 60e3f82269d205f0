/*
 * Tests the colour picker controller through its fields, menu entries and actions, mostly on a
 * picker opened by the OpenPicker helper. That helper gathers in its received list the colours
 * passed to the change action, and tests clear the list before a step so that what it holds
 * afterwards came from that step. The picker's choices live in the shared user defaults, so tests
 * that store a preference or open a picker without the helper have to clean up after themselves.
 */
#include "PickerTestSupport.h"

#include "color/GVDuoColorWell.h"
#include "document/GVActionContext.h"
#include "foundation/GVNamedResources.h"
#include "foundation/KLColorAdditions.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The handler takes no text, so the field must be filled before it is called by hand.
void typeHex(GVColorPickerController *picker, const QString &text) {
    picker->hexColorField()->setText(text);
    picker->hexFieldDidChange();
}

// Gives colours as sRGB hex digits without a #, which makes comparisons exact at 8 bits per
// channel: a green of 0.5 reads as 80.
QString hexOf(const cg::Color &color) {
    return hexValueUsingProfile(color, cg::ColorSpace::sRGB());
}

// Searches submenus depth first and answers null when nothing fits. Both the kind and the tag must
// match, because tags repeat between groups: 1 is a number range as well as a size.
QAction *menuAction(QMenu *menu, const QString &kind, int tag) {
    for (QAction *a : menu->actions()) {
        if (a->menu())
            if (QAction *found = menuAction(a->menu(), kind, tag)) return found;
        if (a->property("gvKind").toString() == kind && a->data().toInt() == tag) return a;
    }
    return nullptr;
}

} // namespace

TEST(GVColorPickerController, AnExtendedSpaceIsUsedInItsStandardRangeCopy) {
    OpenPicker open(cg::Color::rgb(1, 0, 0), cg::ColorSpace::extendedSRGB());
    ASSERT_NE(open.picker, nullptr);
    EXPECT_FALSE(open.picker->colorProfile()->isExtended());
    // Reporting a standard-range profile is not enough; a colour made by an edit must be in such a
    // space too.
    typeHex(open.picker, QStringLiteral("00ff00"));
    ASSERT_FALSE(open.received.empty());
    EXPECT_FALSE(open.received.back().colorSpace()->isExtended());
}

TEST(GVColorPickerController, TheHexFieldTakesDigitsAndColourNamesAndIgnoresTypos) {
    OpenPicker open;
    // The cases cover a repeated # prefix, colour names, one of them with capitals and a space,
    // and plain digits behind a single #.
    struct Case {
        const char *text;
        const char *hex;
    } cases[] = {{"##00ff00", "00ff00"}, {"Dark Blue", "00008b"}, {"orvia", "425368"}, {"#aabbcc", "aabbcc"}};
    for (const Case &c : cases) {
        // Emptied for each case, so that an ignored text fails the check below instead of passing
        // on the previous case's colour.
        open.received.clear();
        typeHex(open.picker, QString::fromLatin1(c.text));
        ASSERT_FALSE(open.received.empty()) << c.text;
        EXPECT_EQ(hexOf(open.received.back()), QString::fromLatin1(c.hex)) << c.text;
        EXPECT_EQ(hexOf(open.picker->calculatedColor()), QString::fromLatin1(c.hex)) << c.text;
    }
    // A typo keeps the colour, shows it again and calls no action.
    open.received.clear();
    // The last case left aabbcc, so that is what the field must return to; the g is no hex digit.
    typeHex(open.picker, QStringLiteral("#abcdeg"));
    EXPECT_TRUE(open.received.empty());
    EXPECT_EQ(hexOf(open.picker->calculatedColor()), QStringLiteral("aabbcc"));
    EXPECT_EQ(open.picker->hexColorField()->text(), QStringLiteral("#aabbcc"));
}

TEST(GVColorPickerController, BlackInTheHexFieldKeepsTheHueTheSquareShowed) {
    OpenPicker open(cg::Color::rgb(0, 1, 0));
    EXPECT_NEAR(open.picker->svPicker()->hueAngle(), 1.0 / 3.0, 1e-6);
    // Black has no hue of its own, and one worked out from its components would usually come out
    // as 0, red. The square must stay at green's one third while the colour itself becomes black.
    typeHex(open.picker, QStringLiteral("#000000"));
    EXPECT_NEAR(open.picker->svPicker()->hueAngle(), 1.0 / 3.0, 1e-6);
    EXPECT_EQ(hexOf(open.picker->calculatedColor()), QStringLiteral("000000"));
}

TEST(GVColorPickerController, TheNumberRangesAndSwitchingThem) {
    OpenPicker open(cg::Color::rgb(1, 0.5, 0));
    EXPECT_EQ(open.picker->rColorField()->text(), QStringLiteral("255"));
    // Tag 1 selects percentages and tag 2 fractions with three decimals; before any choice the
    // fields count to 255.
    QAction *percent = menuAction(open.picker->configOptionsMenu(), QStringLiteral("range"), 1);
    ASSERT_NE(percent, nullptr);
    open.received.clear();
    open.picker->toggleUsePercentagesAction(percent);
    EXPECT_EQ(open.picker->rColorField()->text(), QStringLiteral("100%"));
    EXPECT_EQ(open.picker->gColorField()->text(), QStringLiteral("50%"));
    EXPECT_EQ(open.picker->vColorField()->text(), QStringLiteral("100%"));
    ASSERT_FALSE(open.received.empty());
    // Switching the range calls the action although the colour stays the same: the green of 0.5 is
    // 127.5 of 255 and rounds up to 80 in hex.
    EXPECT_EQ(hexOf(open.received.back()), QStringLiteral("ff8000"));
    open.picker->toggleUsePercentagesAction(
        menuAction(open.picker->configOptionsMenu(), QStringLiteral("range"), 2));
    EXPECT_EQ(open.picker->gColorField()->text(), QStringLiteral("0.500"));
    // A field edit reads its number in the range shown.
    open.picker->bColorField()->setText(QStringLiteral("0.25"));
    open.picker->colorFieldDidChange(open.picker->bColorField());
    EXPECT_NEAR(open.picker->calculatedColor().components()[2], 0.25, 1e-6);
    // Only a menu item sets the range.
    QObject notAnItem;
    // A plain QObject is no QAction and carries no tag, so the mode must stay at the 2 chosen
    // above.
    open.picker->toggleUsePercentagesAction(&notAnItem);
    EXPECT_EQ(open.picker->colorPickerInputMode(), 2u);
}

TEST(GVColorPickerController, TheSegmentsCycleAndAreRememberedForTheNextOpening) {
    std::vector<unsigned> seen;
    {
        OpenPicker open;
        // The image names the count that the next click selects, not the current one: 18 while no
        // segments are shown, and 36 once the count is 18.
        EXPECT_EQ(open.picker->segmentsButtonImageName(), QStringLiteral("color_hue_segment_18"));
        for (int i = 0; i < 4; ++i) {
            open.picker->toggleSegmentsAction();
            seen.push_back(open.picker->segmentCount());
        }
        EXPECT_EQ(seen, (std::vector<unsigned>{18, 36, 72, 0}));
        // The four toggles came back to 0, so a fifth is needed to leave 18, a value other than
        // the starting one, for the second picker to find.
        open.picker->toggleSegmentsAction();
        EXPECT_EQ(open.picker->segmentsButtonImageName(), QStringLiteral("color_hue_segment_36"));
        // The next opening shows the choice (the preferences are kept until the picker closes).
        QWidget other;
        other.show();
        GVColorPickerController *next = GVColorPickerController::showPickerOnView(
            &other, cg::Color::rgb(0, 0, 1), cg::ColorSpace::sRGB(), 8);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->segmentCount(), 18u);
        EXPECT_EQ(next->huePicker()->hueSegments(), 18u);
        next->popover()->close();
    }
}

TEST(GVColorPickerController, TheThreeSizesAndAStrangeStoredTag) {
    OpenPicker::clearPreferences();
    // No size has the tag 7. The picker must still open at 320 by 560, the size of tag 1, and none
    // of the three size entries may be checked.
    ns::UserDefaults::standardUserDefaults().setInteger(7, QStringLiteral("lastColorPickerSize"));
    {
        QTemporaryDir folder;
        // Sends the swatches file to a temporary folder, so that the test does not work on the one
        // in normal use.
        GVColorPickerController::setSwatchesFilePath(folder.filePath(QStringLiteral("Swatches.plist")));
        QWidget anchor;
        anchor.show();
        GVColorPickerController *picker = GVColorPickerController::showPickerOnView(
            &anchor, cg::Color::rgb(1, 0, 0), cg::ColorSpace::sRGB(), 8);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->view()->size(), QSize(320, 560));
        picker->validateMenu();
        for (int tag : {0, 1, 2})
            EXPECT_FALSE(menuAction(picker->configOptionsMenu(), QStringLiteral("size"), tag)->isChecked())
                << tag;
        // The order 0, 2, 1 makes each step a real change, since the picker already opened at the
        // size of tag 1.
        for (auto [tag, size] : {std::pair{0, QSize(240, 420)}, {2, QSize(400, 700)}, {1, QSize(320, 560)}}) {
            picker->changeSizeAction(tag);
            EXPECT_EQ(picker->view()->size(), size);
            EXPECT_EQ(picker->huePicker()->controllerSize(), tag);
            const QRect hue = picker->huePicker()->geometry(), sv = picker->svPicker()->geometry();
            // The square keeps half the ring's width and shares its centre at each size, so both
            // have to be laid out again on a change.
            EXPECT_EQ(sv.width(), hue.width() / 2);
            EXPECT_EQ(sv.center(), hue.center());
        }
        picker->popover()->close();
        // Runs the pending deferred deletions now, while the temporary folder still exists and the
        // swatches path still points into it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVColorPickerController::setSwatchesFilePath({});
    }
    OpenPicker::clearPreferences();
}

TEST(GVColorPickerController, CopyAsText) {
    OpenPicker open(cg::Color::rgb(1, 0, 0));
    // Tags 1 to 4 each stand for one text format. The decimals are part of the expected text, so a
    // change in number formatting fails here too.
    struct Case {
        int tag;
        const char *text;
    } cases[] = {{1, "rgba(255, 0, 0, 1.000000)"},
                 {2, "NSColor(red: 1.000000, green: 0.000000, blue: 0.000000, alpha: 1.000000)"},
                 {3, "[NSColor colorWithRed:1.000000 green:0.000000 blue:0.000000 alpha:1.000000]"},
                 {4, "#ff0000"}};
    for (const Case &c : cases) {
        open.picker->copyColorAction(c.tag);
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1(c.text)) << c.tag;
    }
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // Tag 5 has no format, and copying with it must leave the clipboard as it was instead of
    // emptying it.
    open.picker->copyColorAction(5);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    // Equal channels make the colour a grey, which switches tag 3 to the colorWithWhite form; hex
    // 80 is 128 of 255, or 0.501961. Tag 4 adds the alpha digits here but left them out for the
    // opaque red above.
    typeHex(open.picker, QStringLiteral("80808080"));
    EXPECT_EQ(open.picker->textForCopyTag(3).toStdString(),
              "[NSColor colorWithWhite:0.501961 alpha:0.501961]");
    EXPECT_EQ(open.picker->textForCopyTag(4), QStringLiteral("#80808080"));
}

TEST(GVColorPickerController, TheRingKeepsTheSlidersAlphaWhileTheSquareTakesTheSampledOne) {
    OpenPicker open(cg::Color::rgb(1, 0, 0, 0.5));
    GVColorPickerView *ring = open.picker->huePicker();
    ASSERT_EQ(ring->pickrMode(), GVColorPickerView::HueRing);
    // The square spans half the ring's width, so its upper edge lies about 0.5 r above the centre,
    // and a press at 0.9 r lands on the ring well clear of it.
    const double r = std::floor(std::min(ring->width(), ring->height()) * 0.5);
    const QPointF c = QRectF(ring->rect()).center();
    open.received.clear();
    // A press on the ring straight up: hue one quarter, alpha from the slider.
    ASSERT_TRUE(ring->pickAtPoint(c - QPointF(0, 0.9 * r), true));
    ASSERT_FALSE(open.received.empty());
    // The first colour received is the one from the view itself, before the converted one follows.
    EXPECT_NEAR(open.received.front().alpha(), 0.5, 1e-3);
    EXPECT_NEAR(ring->hueAngle(), 0.25, 0.01);
    open.received.clear();
    GVColorPickerView *square = open.picker->svPicker();
    // The colour sampled in the square is opaque, so this press moves the alpha slider from 0.5 to
    // 1.
    ASSERT_TRUE(square->pickAtPoint(QRectF(square->rect()).center(), true));
    ASSERT_FALSE(open.received.empty());
    EXPECT_DOUBLE_EQ(open.received.front().alpha(), 1);
    EXPECT_NEAR(open.picker->alphaSlider()->doubleValue(), 1, 1e-4);
    // Each event of a drag calls the action twice: the view's colour, then the converted one.
    EXPECT_EQ(open.received.size(), 2u);
}

TEST(GVColorPickerController, WithoutAlphaTheAlphaControlsAreHidden) {
    OpenPicker open(cg::Color::rgb(1, 0, 0, 0.25));
    open.picker->setShouldDisableAlpha(true);
    EXPECT_TRUE(open.picker->alphaSlider()->isHidden());
    EXPECT_TRUE(open.picker->aColorField()->isHidden());
    EXPECT_TRUE(open.picker->alphaLabel()->isHidden());
    // Turning alpha off hides the controls but does not make the colour opaque: it keeps its 0.25.
    EXPECT_NEAR(open.picker->calculatedColor().alpha(), 0.25, 1e-6);
}

TEST(GVColorPickerController, TheActionRunsInAContextWhoseTextFlagSaysTheDuoWellOpenedIt) {
    for (bool fromDuoWell : {false, true}) {
        // Declared before the picker, so it is destroyed after it and the picker never outlives
        // the well it was opened from.
        GVDuoColorWell duo;
        duo.resize(40, 40);
        duo.show();
        OpenPicker open(cg::Color::rgb(1, 0, 0), {}, fromDuoWell ? &duo : nullptr);
        std::vector<bool> flags;
        // Takes the place of the helper's own action. The context has to be read inside the call,
        // since it is current only while the action runs; a missing context counts as false.
        open.picker->setColorChangeAction([&](GVColorPickerController *, const cg::Color &) {
            auto context = GVActionContext::currentContext();
            flags.push_back(context && context->shouldApplyColorChangeToText());
        });
        typeHex(open.picker, QStringLiteral("00ff00"));
        // A hex edit calls the action once, unlike a press in the square, which calls it twice.
        ASSERT_EQ(flags.size(), 1u);
        EXPECT_EQ(flags[0], fromDuoWell);
        EXPECT_EQ(open.picker->invokedFromDuoWell(), fromDuoWell);
        // The defaults are shared by the whole process, so the focus state is removed before the
        // next pass or test can read it.
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(GVColorWellFocusStateKey);
    }
}

TEST(GVColorPickerController, TheWheelStyleSwapsTheSquareForAValueSlider) {
    OpenPicker open(cg::Color::rgb(0, 0, 1));
    QWidget *row = open.picker->valueSliderContainerView();
    // The animation pointer becomes null when the fade is over. The wait runs the event loop,
    // without which the fade could not advance, and gives up after five seconds.
    const auto settled = [&] {
        return QTest::qWaitFor([&] { return open.picker->valueRowAnimation() == nullptr; }, 5000);
    };
    // A row without an opacity effect, or with a disabled one, is drawn fully opaque and so counts
    // as 1.
    const auto opacity = [&] {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
        return effect && effect->isEnabled() ? effect->opacity() : 1.0;
    };
    open.picker->toggleColorWheelStyleAction();
    EXPECT_EQ(open.picker->huePicker()->pickrMode(), GVColorPickerView::HueSaturationDisc);
    EXPECT_TRUE(open.picker->svPicker()->isHidden());
    // Checked before any events run, so the fade must have been started by the toggle itself.
    ASSERT_NE(open.picker->valueRowAnimation(), nullptr) << "the value row fades in";
    EXPECT_EQ(open.picker->valueRowAnimation()->totalDuration(),
              GVColorPickerController::ValueRowFadeMilliseconds);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(row->isHidden());
    EXPECT_DOUBLE_EQ(opacity(), 1);
    // A maximum height of QWIDGETSIZE_MAX means no limit, so the finished fade may not leave the
    // row capped.
    EXPECT_EQ(row->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(open.picker->colorWheelTypeButtonImageName(), QStringLiteral("color_wheel_box"));
    EXPECT_TRUE(ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("lastHueModeIsHS")));
    open.picker->toggleColorWheelStyleAction();
    EXPECT_EQ(open.picker->huePicker()->pickrMode(), GVColorPickerView::HueRing);
    ASSERT_NE(open.picker->valueRowAnimation(), nullptr) << "the value row fades out";
    ASSERT_TRUE(settled());
    EXPECT_TRUE(row->isHidden());
    EXPECT_EQ(row->maximumHeight(), QWIDGETSIZE_MAX) << "the row keeps no squeezed height";

    // Switching back while the row fades in ends with the row gone; switching once more, shown.
    open.picker->toggleColorWheelStyleAction();
    open.picker->toggleColorWheelStyleAction();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(row->isHidden());
    // Two toggles from the ring lead back to the ring, three end on the disc. No events run
    // between the calls, so each one meets the unfinished fade of the one before, and only the
    // last may decide whether the row is shown.
    open.picker->toggleColorWheelStyleAction();
    open.picker->toggleColorWheelStyleAction();
    open.picker->toggleColorWheelStyleAction();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(row->isHidden());
    EXPECT_DOUBLE_EQ(opacity(), 1);
}

TEST(GVColorPickerController, AStoredDiscStyleOpensWithTheValueRowInPlaceAtOnce) {
    OpenPicker::clearPreferences();
    // Stored before the picker opens, under the same key that toggling the wheel style writes.
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("lastHueModeIsHS"));
    QWidget anchor;
    anchor.show();
    GVColorPickerController *picker = GVColorPickerController::showPickerOnView(
        &anchor, cg::Color::rgb(0, 1, 0), cg::ColorSpace::sRGB(), 8);
    ASSERT_NE(picker, nullptr);
    // Checked before the event loop gets a turn, so a fade started during opening would still be
    // seen.
    EXPECT_EQ(picker->valueRowAnimation(), nullptr) << "opening does not animate";
    EXPECT_FALSE(picker->valueSliderContainerView()->isHidden());
    EXPECT_EQ(picker->huePicker()->pickrMode(), GVColorPickerView::HueSaturationDisc);
    picker->popover()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpenPicker::clearPreferences();
}

TEST(GVColorPickerController, TheButtonsShowTheirNamedImages) {
    OpenPicker open;
    // Five passes go through the four segment counts and return to the first, so the step from 72
    // back to 0 is covered too.
    for (int i = 0; i < 5; ++i) {
        const QString name = open.picker->segmentsButtonImageName();
        EXPECT_FALSE(GVImageNamed(name).isNull()) << name.toStdString();
        // An icon does not tell which name it was made from, so the button's gvImageName property
        // is compared instead.
        EXPECT_EQ(open.picker->segmentsButton()->property("gvImageName").toString(), name);
        EXPECT_FALSE(open.picker->segmentsButton()->icon().isNull());
        open.picker->toggleSegmentsAction();
    }
    for (int i = 0; i < 2; ++i) {
        const QString name = open.picker->colorWheelTypeButtonImageName();
        EXPECT_FALSE(GVImageNamed(name).isNull()) << name.toStdString();
        EXPECT_EQ(open.picker->colorWheelTypeButton()->property("gvImageName").toString(), name);
        EXPECT_FALSE(open.picker->colorWheelTypeButton()->icon().isNull());
        open.picker->toggleColorWheelStyleAction();
    }
    // The images differ from each other.
    const QStringList names = {QStringLiteral("color_hue_segment_0"),  QStringLiteral("color_hue_segment_18"),
                               QStringLiteral("color_hue_segment_36"), QStringLiteral("color_hue_segment_72"),
                               QStringLiteral("color_wheel"),          QStringLiteral("color_wheel_box")};
    // Compares the pixels of all 15 pairs, so two names that lead to the same picture fail even
    // though each of them loads.
    for (int a = 0; a < names.size(); ++a)
        for (int b = a + 1; b < names.size(); ++b)
            EXPECT_NE(GVImageNamed(names[a]).toImage(), GVImageNamed(names[b]).toImage())
                << names[a].toStdString() << " " << names[b].toStdString();
}

TEST(GVColorPickerController, TheVisiblePickerIsTheFirstLiveOne) {
    // The lookup is shared by the whole process, so this also fails when an earlier test left its
    // picker open.
    EXPECT_EQ(GVColorPickerController::visibleColorPicker(), nullptr);
    {
        OpenPicker open;
        EXPECT_EQ(GVColorPickerController::visibleColorPicker(), open.picker);
    }
    // The picker must be gone from the lookup as soon as the helper is destroyed, with no events
    // run in between.
    EXPECT_EQ(GVColorPickerController::visibleColorPicker(), nullptr);
}

TEST(GVColorPickerController, WhileTheLoupeSamplesThePickerRefusesToCloseForClicksElsewhere) {
    GVColorPickerHooks &hooks = GVColorPickerHooks::shared();
    const auto saved = hooks.loupeIsSampling;
    bool sampling = true;
    // Reads the flag by reference, so changing the variable later ends the sampling at once for
    // the open picker.
    hooks.loupeIsSampling = [&] { return sampling; };
    {
        OpenPicker open;
        ns::Popover *popover = open.picker->popover();
        ASSERT_NE(popover, nullptr);
        // Asks the delegate directly first; the presses below then check that real mouse events
        // respect its answer.
        EXPECT_FALSE(popover->delegate()->popoverShouldClose(popover));
        // A press in another window (a sampling click on the canvas) leaves it open.
        QWidget &elsewhere = open.anchor;
        const auto press = [&] {
            QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10),
                              elsewhere.mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            // The event is delivered before the call returns, so the popover's state can be
            // checked right after the press.
            QCoreApplication::sendEvent(&elsewhere, &event);
        };
        ASSERT_TRUE(popover->isShown()) << "shown before the press";
        press();
        EXPECT_TRUE(popover->isShown());
        // Once the loupe is done, such a press closes it.
        sampling = false;
        EXPECT_TRUE(popover->delegate()->popoverShouldClose(popover));
        press();
        EXPECT_FALSE(popover->isShown());
    }
    // The hooks are shared and this one refers to a local variable, so the old one is put back
    // once the picker is gone.
    hooks.loupeIsSampling = saved;
}
