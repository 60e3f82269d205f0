// The selection palette on the real window: its mode buttons and the modifier keys, the stored mode,
// the selection's read-outs, the feather field and the tool-dependent controls.

#include "CropTestSupport.h"

#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "foundation/GVUnits.h"
#include "layers/GVSelectionMask.h"
#include "tools/GVSelectionPaletteView.h"
#include "tools/GVSelectionPaletteViewController.h"

#include <QLocale>

namespace {

// Opens a window with its tool palette and looks up the selection palette inside it. `controls` is
// set only when `selection` was found, so a test has to assert `selection` before it touches
// either pointer.
struct SelectionPaletteWindow : AccessoryWindow {
    GVSelectionPaletteViewController *selection = nullptr;
    GVSelectionPaletteView *controls = nullptr;

    explicit SelectionPaletteWindow(QSize size = QSize(400, 300), int tool = 10) : AccessoryWindow(size) {
        palette->setSelectedToolTag(tool);
        spin(3);
        // `qobject_cast` gives null both for a missing palette and for one of another class, which
        // leaves `controls` null as well.
        selection = qobject_cast<GVSelectionPaletteViewController *>(
            palette->paletteIfExists(GVToolPaletteController::Palette::Selection));
        if (selection) controls = selection->selectionView();
    }
    // Both preferences outlive the window, so they are removed here to keep one test's mode or
    // tolerance from reaching the next. This also covers keys that a test set before it built the
    // window.
    ~SelectionPaletteWindow() {
        for (const char *key : {"lastSelectionMode", "magicTolerance"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }
    // Reads the mode by way of the canvas, not the palette, so a test can check that the two
    // agree.
    int windowMode() const { return canvas->windowInterface()->selectionMode(); }
};

} // namespace

TEST(GVSelectionPalette, HeldKeysShowTheirModeAndReleasingReturnsTheChosenOne) {
    SelectionPaletteWindow w;
    ASSERT_TRUE(w.selection && w.controls);
    EXPECT_EQ(w.selection->selectionMode(), 0);
    QTest::mouseClick(w.controls->selectionSubtractButton, Qt::LeftButton);
    EXPECT_EQ(w.windowMode(), 2) << "the window's mode is the palette's";
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("lastSelectionMode")), 2);

    // The chosen mode is 2 throughout. In the Alt and Control+Shift rows the shown mode is 2 as
    // well, so there only the stash tells held keys from released ones.
    struct Case {
        Qt::KeyboardModifiers keys;
        int shown;
    };
    const Case cases[] = {{Qt::ShiftModifier, 1},
                          {Qt::AltModifier, 2},
                          {Qt::ShiftModifier | Qt::AltModifier, 3},
                          {Qt::ControlModifier | Qt::ShiftModifier, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.keys));
        w.selection->updateSelectionModeStatesForModifierKeys(c.keys);
        EXPECT_EQ(w.selection->selectionMode(), c.shown);
        // While keys are held, the stash keeps the mode to return to. It is 2 in each round
        // because the round before ended with a release.
        EXPECT_EQ(w.selection->stashedSelectionModeBeforeModifierKeys(), 2);
        // An empty set of modifiers stands for letting go of the keys. It puts the stashed mode
        // back and resets the stash to -1, which means nothing is stashed.
        w.selection->updateSelectionModeStatesForModifierKeys({});
        EXPECT_EQ(w.selection->selectionMode(), 2) << "released: the chosen mode is back";
        EXPECT_EQ(w.selection->stashedSelectionModeBeforeModifierKeys(), -1);
    }
}

TEST(GVSelectionPalette, AStoredModeOutsideOneToThreeStartsInNormalWithoutWritingIt) {
    for (int stored : {0, 7}) {
        SCOPED_TRACE(stored);
        // The value has to be stored before the window is built, since the palette takes up its
        // starting mode then. The window at the end of each round removes the key again.
        ns::UserDefaults::standardUserDefaults().setInteger(stored, QStringLiteral("lastSelectionMode"));
        SelectionPaletteWindow w;
        ASSERT_TRUE(w.selection);
        EXPECT_EQ(w.selection->selectionMode(), 0);
        EXPECT_EQ(w.controls->selectionNormalButton->state(), ns::Button::OnState);
        EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("lastSelectionMode")),
                  stored);
    }
    // The last round's window removed the key, so it is set anew. 3 is the highest stored mode
    // that is taken over as it stands.
    ns::UserDefaults::standardUserDefaults().setInteger(3, QStringLiteral("lastSelectionMode"));
    SelectionPaletteWindow w;
    EXPECT_EQ(w.selection->selectionMode(), 3);
}

TEST(GVSelectionPalette, TheReadOutsFollowTheSelection) {
    SelectionPaletteWindow w;
    ASSERT_TRUE(w.selection);
    // Nothing selected: no read-outs, no bake buttons.
    EXPECT_TRUE(w.controls->selectionWidthField->isHidden());
    EXPECT_TRUE(w.controls->selectionPixelsField->isHidden());
    EXPECT_TRUE(w.controls->selectionResizeButton->isHidden());
    EXPECT_FALSE(w.controls->commitFeatherButton->isEnabled());
    EXPECT_FALSE(w.controls->commitExpandSelectionButton->isEnabled());

    // 123 × 100 + 45 pixels: 12,345.
    w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(10, 20, 123, 100)), 0, false);
    // Mode 1 adds to the first rectangle. The two don't overlap, so the pixel counts simply add
    // up, while the width and height span both: x from 10 to 245 is 235, y from 20 to 201 is 181.
    w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(200, 200, 45, 1)), 1, false);
    w.spin(3);
    EXPECT_FALSE(w.controls->selectionWidthField->isHidden());
    EXPECT_EQ(w.controls->selectionXField->text(), QStringLiteral("10 px"));
    EXPECT_EQ(w.controls->selectionWidthField->text(), QStringLiteral("235 px"));
    EXPECT_EQ(w.controls->selectionHeightField->text(), QStringLiteral("181 px"));
    // The count arrives later than the other read-outs, and the field shows an ellipsis until
    // then, so the test waits up to three seconds for it to change.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w.controls->selectionPixelsField->text() != QStringLiteral("…"); }, 3000));
    EXPECT_EQ(w.controls->selectionPixelsField->text(),
              GVSelectionPaletteViewController::pixelCountText(12345, QLocale()));
    // The field uses the default locale, whose digit grouping varies between machines. The exact
    // text is therefore checked with a fixed English locale.
    EXPECT_EQ(GVSelectionPaletteViewController::pixelCountText(12345, QLocale(QLocale::English)),
              QStringLiteral("12,345 pixels"));
    // A count of zero gives the same ellipsis as a count that is still pending.
    EXPECT_EQ(GVSelectionPaletteViewController::pixelCountText(0, QLocale(QLocale::English)),
              QStringLiteral("…"));

    // A feather typed in the field moves the stepper and feathers the mask.
    w.controls->featherTextField->selectAll();
    // The old text is selected, so the typed 4 replaces it instead of being joined to it.
    QTest::keyClicks(w.controls->featherTextField, QStringLiteral("4"));
    QTest::keyClick(w.controls->featherTextField, Qt::Key_Return);
    w.spin(2);
    EXPECT_EQ(w.controls->featherStepper->doubleValue(), 4);
    EXPECT_EQ(w.canvas->selectionMaskLayerIfExists()->featherWidth(), 4);
    EXPECT_TRUE(w.controls->commitFeatherButton->isEnabled());
}

TEST(GVSelectionPalette, TheReadOutsShowTheDocumentsUnitAndFollowItsChanges) {
    SelectionPaletteWindow w;
    ASSERT_TRUE(w.selection);
    // The ruler unit is shared by all documents, not held by this one, so it is saved here and put
    // back at the end.
    const qint64 unitBefore = GVDocument::rulerUnit();
    w.document->setDPI(254);
    w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(10, 20, 235, 35)), 0, false);
    w.spin(3);
    struct Case {
        qint64 unit;
        // Inches are rounded to three decimals: 10 / 254 = 0.0394 shows as 0.039, and 235 / 254 =
        // 0.9252 as 0.925. Trailing zeros are dropped, as in 0.1 cm and 1 mm.
        const char *x, *width;
    };
    // 254 pixels to the inch: 100 to the centimetre.
    const Case cases[] = {
        {1, "0.039\"", "0.925\""}, {2, "0.1 cm", "2.35 cm"}, {3, "1 mm", "23.5 mm"}, {0, "10 px", "235 px"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        GVDocument::setRulerUnit(c.unit);
        // The unit is set before the notification goes out, so that the palette reads the new one.
        // The texts are checked straight away, so they must be updated while the notification is
        // being posted.
        ns::NotificationCenter::defaultCenter().postNotificationName(
            GVCanvasBorderRulerUnitsDidChangeNotification);
        EXPECT_EQ(w.controls->selectionXField->text(), QString::fromUtf8(c.x));
        EXPECT_EQ(w.controls->selectionWidthField->text(), QString::fromUtf8(c.width));
        EXPECT_EQ(w.controls->selectionWidthField->integerValue(), 235) << "the value stays in pixels";
    }
    GVDocument::setRulerUnit(unitBefore);
}

TEST(GVSelectionPalette, TheWandAndCornerControlsAnswerOnlyTheirTools) {
    struct Case {
        int tool;
        bool wand;
        bool corners;
    };
    // One tool for the corner controls, one for the wand controls and one that enables neither.
    const Case cases[] = {{10, false, true}, {21, true, false}, {13, false, false}};
    ns::UserDefaults::standardUserDefaults().setInteger(33, QStringLiteral("magicTolerance"));
    SelectionPaletteWindow w;
    ASSERT_TRUE(w.selection);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        w.palette->setSelectedToolTag(c.tool);
        w.spin(2);
        EXPECT_EQ(w.controls->wandToleranceField->isEnabled(), c.wand);
        EXPECT_EQ(w.controls->wandContiguousButton->isEnabled(), c.wand);
        EXPECT_EQ(w.controls->selectionCornerRadiusField->isEnabled(), c.corners);
    }
    // The last tool of the loop leaves the wand controls disabled, yet they still show the stored
    // tolerance and pass on changes.
    EXPECT_EQ(w.controls->wandToleranceField->text(), QStringLiteral("33")) << "bound to the preference";
    EXPECT_EQ(w.controls->wandToleranceStepper->doubleValue(), 33);
    // One step goes from 33 to 34 and must reach both the preference and the text field at once,
    // as nothing is waited for in between.
    w.controls->wandToleranceStepper->step(1);
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("magicTolerance")), 34);
    EXPECT_EQ(w.controls->wandToleranceField->text(), QStringLiteral("34"));
}
