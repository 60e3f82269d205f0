// The crop tool on the real document window: the rectangle is dragged out, moved and resized with
// presses on the canvas widget, keys go to the canvas, and the results are read from the canvas
// size, the pixels, the preferences and the undo stack.

#include "CropTestSupport.h"

#include "foundation/KLEventAdditions.h"
#include "ns/Geometry.h"
#include "ns/UndoManager.h"
#include "tools/GVCropAccessory.h"
#include "tools/GVCropPaletteViewController.h"

namespace {

// Asks the canvas again instead of keeping a pointer, so a null result tells the tests that a
// press installed no crop.
std::shared_ptr<GVCropAccessory> cropOf(const AccessoryWindow &w) {
    return GVCropAccessory::cropAccessoryOfCanvas(w.canvas);
}

// The size is that of the picture as first made, since the colours depend on it. After a crop,
// pass the old size and add the crop's origin to the coordinates. Alpha is fixed at 255 because
// the photo is opaque.
std::vector<uint8_t> expectedPixel(int x, int y, QSize size) {
    const QColor c = AccessoryWindow::colorAt(x, y, size);
    return {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 255};
}

} // namespace

TEST(GVCropAccessory, ADragCropsThePhotoOnReturnAndOneUndoRestoresIt) {
    const QSize size(1200, 800);
    AccessoryWindow w(size);
    // Tag 23 is the crop tool; the presses below start a crop only while it is selected.
    w.palette->setSelectedToolTag(23);
    AccessoryWindow::spin();
    // Up and right on the canvas (y up): knob 3 follows the pointer from the press.
    w.pressAndDrag(QPointF(200, 100), {QPointF(400, 300), QPointF(700, 500)});
    auto crop = cropOf(w);
    ASSERT_TRUE(crop) << "the crop tool's press installs the crop accessory";
    EXPECT_EQ(w.canvas->currentAccessory(), crop);
    const QRectF frame = crop->cropFrame();
    // Within a view point of the pointer (the canvas is shown at less than 100 %).
    const double slop = 1 / w.canvas->scale() + 1;
    EXPECT_NEAR(frame.x(), 200, slop);
    EXPECT_NEAR(frame.y(), 100, slop);
    // These are QRectF edges, so right() is x plus width exactly, without the missing pixel of the
    // integer QRect.
    EXPECT_NEAR(frame.right(), 700, slop);
    EXPECT_NEAR(frame.bottom(), 500, slop);
    EXPECT_EQ(w.palette->selectedToolTag(), 23);

    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.canvas->currentAccessory()) << "the commit takes the accessory off";
    // Compared with the frame read before the commit, not with the nominal 500 by 400, because the
    // pointer's rounding may have shifted the edges slightly.
    EXPECT_EQ(w.document->canvasBounds().size(), frame.size());
    EXPECT_EQ(w.pixel(QPointF(0, 0)), expectedPixel(int(frame.x()), int(frame.y()), size))
        << "the crop's lower-left pixel is the canvas origin";
    // The commit also stores the rectangle as text in the preferences, in the coordinates of the
    // canvas before the crop.
    EXPECT_EQ(ns::rectFromString(
                  ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("lastCropBounds"))),
              frame);
    ns::UndoManager *undo = w.document->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Crop"));
    // The new canvas size and the cut pixels have to come back together, so the commit must keep
    // both in one undo step.
    undo->undo();
    EXPECT_EQ(w.document->canvasBounds().size(), QSizeF(size)) << "one undo restores the size";
    EXPECT_EQ(w.pixel(QPointF(10, 20)), expectedPixel(10, 20, size)) << "and the pixels";
}

TEST(GVCropAccessory, EscapeCancelsAndAClickWithoutADragRemovesTheAccessory) {
    AccessoryWindow w(QSize(400, 300));
    w.palette->setSelectedToolTag(23);
    AccessoryWindow::spin();
    w.pressAndDrag(QPointF(50, 50), {QPointF(150, 120)});
    ASSERT_TRUE(cropOf(w));
    // Escape has to reach the canvas while the accessory is up; it removes the crop without
    // touching the document.
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.canvas->currentAccessory());
    EXPECT_EQ(w.document->canvasBounds().size(), QSizeF(400, 300)) << "a cancel changes nothing";
    EXPECT_EQ(w.palette->selectedToolTag(), 23) << "the crop tool stays selected";

    // The tool is still selected after the cancel, so this press installs a new crop. With no drag
    // there is no rectangle to keep, and the accessory goes again on release.
    w.pressAndDrag(QPointF(50, 50), {});
    EXPECT_FALSE(w.canvas->currentAccessory()) << "a click without a drag removes the new accessory";
}

TEST(GVCropAccessory, TheNewRectanglesKnobFollowsTheDragOrFacesTheCanvas) {
    struct Case {
        const char *name;
        QPointF start, delta;
        bool constrained;
        int knob;
    };
    const QSizeF canvas(1200, 800);
    // Inside the canvas the signs of the drag choose the corner: (20, 30) gives 3, the upper
    // right, and (-20, -30) gives 6, the lower left. From outside, the constrained cases use the
    // corner facing the canvas, even against the drag: (-50, -40) gives 3 although the pointer
    // moves down and left. The two cases at (1300, -40) differ only in the constraint: without it
    // the drag decides and gives 3, with it the canvas decides and gives 1.
    const Case cases[] = {
        {"up and right", {100, 100}, {20, 30}, true, 3},
        {"up and left", {100, 100}, {-20, 30}, true, 1},
        {"down and right", {100, 100}, {20, -30}, true, 8},
        {"down and left", {100, 100}, {-20, -30}, true, 6},
        {"left of and below the canvas", {-50, -40}, {-5, -5}, true, 3},
        {"left of and above the canvas", {-50, 900}, {5, 5}, true, 8},
        {"right of and below the canvas", {1300, -40}, {5, 5}, false, 3},
        {"right of and below, constrained", {1300, -40}, {5, 5}, true, 1},
        {"right of the canvas", {1300, 400}, {5, 5}, true, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GVCropAccessory::knobForNewCrop(c.start, c.delta, canvas, c.constrained), c.knob);
    }

    // On the window: a press left of and below the canvas starts at its lower-left corner.
    AccessoryWindow w(QSize(1200, 800));
    w.palette->setSelectedToolTag(23);
    AccessoryWindow::spin();
    w.pressAndDrag(QPointF(-30, -20), {QPointF(100, 100), QPointF(300, 200)});
    auto crop = cropOf(w);
    ASSERT_TRUE(crop);
    // With y growing upwards, topLeft() of a QRectF is its smallest x and y, which is the lower
    // left corner on the canvas. The press at (-30, -20) is pulled to (0, 0) and does not leave
    // the frame partly outside.
    EXPECT_EQ(crop->cropFrame().topLeft(), QPointF(0, 0));
    EXPECT_GT(crop->cropFrame().width(), 200);
}

TEST(GVCropAccessory, MovingStopsAtTheCanvasEdgeAndTheSwapTurnsTheRectangle) {
    AccessoryWindow w(QSize(1200, 800));
    w.palette->setSelectedToolTag(23);
    AccessoryWindow::spin();
    // A 2:1 rectangle as wide as the canvas, so that the locked swap below has no room to exchange
    // the sides at their present size.
    auto crop = GVCropAccessory::initWithCanvas(w.canvas, QRectF(0, 100, 1200, 600));
    w.canvas->setAccessoryWidget(crop);
    // A move past the right edge stops there, size unchanged.
    EXPECT_EQ(crop->constrainCropFrame(QRectF(1000, 100, 300, 200), false), QRectF(900, 100, 300, 200));
    // The swap (an edge constraint) clips instead.
    EXPECT_EQ(crop->constrainCropFrame(QRectF(1000, 100, 300, 200), true), QRectF(1000, 100, 200, 200));

    crop->setKeepAspectRatio(true);
    // The ratio turns from 2:1 into 1:2. At the full height of 800 the width becomes 400, and
    // centring puts x at (1200 - 400) / 2 = 400.
    crop->swapAspectRatio();
    EXPECT_EQ(crop->cropFrame(), QRectF(400, 0, 400, 800)) << "locked: spans the height, centred";
    crop->setKeepAspectRatio(false);
    crop->setCropFrame(QRectF(100, 100, 300, 200));
    // Unlocked, the sides are exchanged about the centre (250, 200), so 300 by 200 becomes 200 by
    // 300 with its origin at (150, 50).
    w.key('x');
    EXPECT_EQ(crop->cropFrame(), QRectF(150, 50, 200, 300))
        << "\"x\" exchanges width and height about the centre";

    // A drag inside the rectangle moves it; past the right edge it stops at the edge. (Snapping off:
    // the rectangle's middle would snap to the canvas's.)
    w.document->toggleDisableSnapping();
    crop->setCropFrame(QRectF(800, 300, 300, 200));
    AccessoryWindow::spin();
    // The press lies inside the rectangle, which makes this a move and not a resize or a turn. The
    // pointer travels 400 to the right, but x stops at 1200 - 300 = 900. The vertical travel of 20
    // still applies in full, taking y from 300 to 320.
    w.pressAndDrag(QPointF(900, 400), {QPointF(1000, 410), QPointF(1300, 420)});
    EXPECT_EQ(crop->cropFrame().topLeft().x(), 900) << "stopped at the right edge";
    EXPECT_NEAR(crop->cropFrame().y(), 320, 1 / w.canvas->scale() + 1);
    EXPECT_EQ(crop->cropFrame().size(), QSizeF(300, 200));
}

TEST(GVCropAccessory, TheKeysToggleTheLockTheConstraintAndTheBackground) {
    AccessoryWindow w(QSize(600, 400));
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // Set explicitly because the "b" key below toggles a stored preference, and the checks count
    // on it starting out on.
    defaults.setBool(true, QStringLiteral("cropConstrainToCanvas"));
    auto crop = GVCropAccessory::initWithCanvas(w.canvas, QRectF(10, 10, 100, 100));
    w.canvas->setAccessoryWidget(crop);
    // Pressed twice to show that the key is a toggle and to leave the ratio unlocked for the
    // frames set later in the test.
    w.key('a');
    EXPECT_TRUE(crop->keepAspectRatio());
    w.key('a');
    EXPECT_FALSE(crop->keepAspectRatio());
    w.key('h');
    EXPECT_TRUE(crop->hideBackground());
    w.key('i');
    EXPECT_EQ(crop->cropFrame(), QRectF(0, 0, 600, 400)) << "\"i\" selects the whole canvas";

    // "b" lets the rectangle out; turning the constraint on again pulls it back.
    w.key('b');
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("cropConstrainToCanvas")));
    // With the constraint off, the frame may reach to x = 650 on a canvas 600 wide, and it is
    // taken as given.
    crop->setCropFrame(QRectF(550, 10, 100, 100));
    EXPECT_EQ(crop->cropFrame(), QRectF(550, 10, 100, 100));
    // Turning the constraint on corrects the present frame at once, without waiting for the next
    // drag. It is moved and not cut: x becomes 600 - 100 = 500 and the size stays.
    w.key('b');
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("cropConstrainToCanvas")));
    EXPECT_EQ(crop->cropFrame(), QRectF(500, 10, 100, 100));

    // The accessory was installed by hand, so the tool has to be selected before there is a crop
    // palette to ask for.
    w.palette->setSelectedToolTag(23);
    AccessoryWindow::spin();
    auto *palette = crop->cropPalette();
    ASSERT_TRUE(palette) << "the crop tool shows the crop palette";
    w.key('l');
    EXPECT_TRUE(palette->inPixelLock()) << "\"l\" reaches the palette's dimension lock";
    // The lock is shared state: the key sets it in the palette, and the accessory then plans a
    // resize after the crop.
    EXPECT_TRUE(crop->resizeAfterCrop());
    w.key('l');
    EXPECT_FALSE(palette->inPixelLock());

    // Arrows nudge the rectangle, Shift by 10; up is +y.
    crop->setCropFrame(QRectF(100, 100, 50, 50));
    w.key(Qt::Key_Up);
    // Shift is given both as a held modifier and on the key event. The two keys add up: Up takes y
    // from 100 to 101, and Shift with Right takes x from 100 to 110.
    AccessoryWindow::holding(KLEventAdditions::ShiftKeyBit, [&] { w.key(Qt::Key_Right, Qt::ShiftModifier); });
    EXPECT_EQ(crop->cropFrame(), QRectF(110, 101, 50, 50));
}

TEST(GVCropAccessory, ModifiersAtCommitSelectOrCropOnlyTheLayersAndResizeIsEnforced) {
    AccessoryWindow w(QSize(400, 300));
    // Shift and Alt: the image stays, the rectangle becomes the selection.
    auto crop = GVCropAccessory::initWithCanvas(w.canvas, QRectF(10, 20, 100, 50));
    w.canvas->setAccessoryWidget(crop);
    {
        // The commit gets no sender, so the modifiers reach it through this provider. The previous
        // provider is put back right after the call; otherwise the later commits in this test
        // would also see the keys held.
        auto previous = KLEventAdditions::setStateProvider([] {
            KLEventAdditions::InputState state;
            state.applicationActive = true;
            state.modifiers = KLEventAdditions::ShiftKeyBit | KLEventAdditions::OptionKeyBit;
            return state;
        });
        crop->commitOperationWithSender(nullptr);
        KLEventAdditions::setStateProvider(previous);
    }
    EXPECT_EQ(w.document->canvasBounds().size(), QSizeF(400, 300));
    EXPECT_TRUE(w.canvas->hasSelection());
    EXPECT_EQ(w.document->canvasSelectionBounds(), QRectF(10, 20, 100, 50));
    EXPECT_FALSE(w.canvas->currentAccessory());
    // The selection outlives the commit that made it, so it is cleared to let the next case start
    // without one.
    w.canvas->clearCanvasSelection();

    // Alt alone: only the selected layers are cut, the canvas keeps its size.
    crop = GVCropAccessory::initWithCanvas(w.canvas, QRectF(10, 20, 100, 50));
    w.canvas->setAccessoryWidget(crop);
    {
        auto previous = KLEventAdditions::setStateProvider([] {
            KLEventAdditions::InputState state;
            state.applicationActive = true;
            state.modifiers = KLEventAdditions::OptionKeyBit;
            return state;
        });
        crop->commitOperationWithSender(nullptr);
        KLEventAdditions::setStateProvider(previous);
    }
    EXPECT_EQ(w.document->canvasBounds().size(), QSizeF(400, 300));
    // The layer's frame shrinks to the crop rectangle in unchanged canvas coordinates, because the
    // canvas origin does not move.
    EXPECT_EQ(w.layer->frame(), QRectF(10, 20, 100, 50));

    // Resize after crop: the size that the scaling misses is enforced by the second crop; the
    // preference of the resampling is not touched.
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // Read before the commit and compared after it, so the check holds whatever value the
    // preference has.
    const QVariant algorithm = defaults.objectForKey(QStringLiteral("resizeAlgorithm"));
    // The sizes are chosen so that the ratios differ: 301 by 201 scaled to a width of 150 is about
    // 100.2 high, and scaled to a height of 100 about 149.8 wide. One uniform scale cannot reach
    // 150 by 100.
    crop = GVCropAccessory::initWithCanvas(w.canvas, QRectF(0, 0, 301, 201));
    w.canvas->setAccessoryWidget(crop);
    crop->setResizeAfterCrop(true);
    crop->setResizeAfterCropSize(QSizeF(150, 100));
    crop->commitOperationWithSender(nullptr);
    EXPECT_EQ(w.document->canvasBounds().size(), QSizeF(150, 100));
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("resizeAlgorithm")), algorithm);
}

TEST(GVCropAccessory, TheApplyQuestionCropsKeepsOrDiscards) {
    AccessoryWindow w(QSize(400, 300));
    QStringList asked;
    int answer = 1001;
    // Replaces the real alert, which would wait for a user. The answer is captured by reference,
    // so assigning to it changes what the next question returns.
    GVCanvasAccessoryBase::alertRunner() = [&](const QString &message, const QString &,
                                               const QStringList &buttons) {
        asked << message << buttons;
        return answer;
    };
    auto crop = GVCropAccessory::initWithCanvas(w.canvas, QRectF(10, 20, 100, 50));
    w.canvas->setAccessoryWidget(crop);
    // The codes follow the order of the buttons: 1000 is Crop, 1001 Cancel and 1002 Don't Apply.
    // The method's own results differ from them: 0 for staying, 1 for a commit and 2 for
    // discarding.
    EXPECT_EQ(crop->askToCancelOrCommitOperationWithSender(nullptr), 0u);
    // Checked right after the first question, because later ones append to the same list.
    EXPECT_EQ(asked, (QStringList{"Crop Image", "Crop", "Cancel", "Don't Apply"}));
    EXPECT_EQ(w.canvas->currentAccessory(), crop) << "Cancel leaves the crop up";
    answer = 1002;
    EXPECT_EQ(crop->askToCancelOrCommitOperationWithSender(nullptr), 2u);
    EXPECT_FALSE(w.canvas->currentAccessory());
    EXPECT_EQ(w.document->canvasBounds().size(), QSizeF(400, 300));

    // The previous answer took the accessory off, so the last case needs a new one.
    crop = GVCropAccessory::initWithCanvas(w.canvas, QRectF(10, 20, 100, 50));
    w.canvas->setAccessoryWidget(crop);
    answer = 1000;
    EXPECT_EQ(crop->askToCancelOrCommitOperationWithSender(nullptr), 1u);
    EXPECT_EQ(w.document->canvasBounds().size(), QSizeF(100, 50));
}

TEST(GVCropAccessory, AShiftRotationDragSnapsOnlyAfterAModifierChange) {
    AccessoryWindow w(QSize(400, 400));
    auto crop = GVCropAccessory::initWithCanvas(w.canvas, QRectF(100, 100, 200, 200));
    w.canvas->setAccessoryWidget(crop);
    AccessoryWindow::spin();
    // Outside the rectangle a drag turns the picture about the canvas centre (200, 200): from the
    // right (0°) to 50° above it.
    const QPointF from(390, 200);
    const double r = 190;
    // The point lies at 50° on a circle of radius 190 about the centre, near (322, 345). That is
    // outside the rectangle, which ends at 300, just as the press at x = 390 is.
    const QPointF to(200 + r * std::cos(50 * M_PI / 180), 200 + r * std::sin(50 * M_PI / 180));
    w.pressAndDrag(from, {to}, Qt::ShiftModifier);
    // The tolerance covers the rounding to view points but still tells 50 from 45, the angle a
    // snap would give.
    EXPECT_NEAR(crop->rotation(), 50, 1.5) << "Shift held from the start does not snap";
    ns::UndoManager *undo = w.document->undoManager();
    undo->undo();
    EXPECT_NEAR(crop->rotation(), 0, 1e-6) << "the whole drag is one undo step";
}

TEST(GVCropAccessory, TheCropToolPressedWhileACropIsUpKeepsItAndStartsANewRectangle) {
    AccessoryWindow w(QSize(400, 300));
    w.palette->setSelectedToolTag(23);
    AccessoryWindow::spin();
    auto crop = GVCropAccessory::initWithCanvas(w.canvas, QRectF(10, 10, 50, 50));
    w.canvas->setAccessoryWidget(crop);
    // A script's press with its drag: two drags and the release, queued for the tracking loops.
    for (QPointF p : {QPointF(120, 100), QPointF(200, 160)})
        w.canvas->queEventOfType(ns::Event::LeftMouseDragged)->setCanvasLocation(p);
    // The release has to be queued before the action runs, since the action tracks the drag to its
    // end before it returns.
    w.canvas->queEventOfType(ns::Event::LeftMouseUp)->setCanvasLocation(QPointF(200, 160));
    w.canvas->performAction(
        w.canvas->actionWithEvent(GVEvent::eventWithLocationInCanvas(QPointF(100, 80)), 5));
    EXPECT_EQ(cropOf(w), crop) << "the same accessory";
    // The old rectangle started at (10, 10), so this origin can only come from the press. The
    // width check tells the new rectangle, about 100 wide, from the old one of 50.
    EXPECT_EQ(crop->cropFrame().topLeft(), QPointF(100, 80)) << "a new rectangle from the press";
    EXPECT_GT(crop->cropFrame().width(), 50);
}

TEST(GVCropAccessory, AShiftRotationDragSnapsTo45DegreesAfterAModifierChange) {
    // The drag's events are queued for the rotation loop, each with Shift down: without a modifier
    // change first the angle follows the pointer, after one it takes 45° steps.
    for (const bool flagsChange : {false, true}) {
        SCOPED_TRACE(flagsChange ? "after a modifier change" : "Shift held from the start");
        AccessoryWindow w(QSize(400, 400));
        auto crop = GVCropAccessory::initWithCanvas(w.canvas, QRectF(100, 100, 200, 200));
        w.canvas->setAccessoryWidget(crop);
        const double r = 190;
        const QPointF to(200 + r * std::cos(50 * M_PI / 180), 200 + r * std::sin(50 * M_PI / 180));
        // Queued ahead of the drag, because the loop takes the events in order and the change must
        // be seen before the angle is worked out.
        if (flagsChange) w.canvas->queEventOfType(ns::Event::FlagsChanged)->setShiftKeyDown(true);
        const GVEventPtr drag = w.canvas->queEventOfType(ns::Event::LeftMouseDragged);
        drag->setCanvasLocation(to);
        drag->setShiftKeyDown(true);
        w.canvas->queEventOfType(ns::Event::LeftMouseUp)->setCanvasLocation(to);
        const GVEventPtr press = GVEvent::eventWithLocationInCanvas(QPointF(390, 200));
        // Shift is down on the press in both rounds, so the modifier change is the only difference
        // between them.
        press->setShiftKeyDown(true);
        // Runs the whole loop over the queued events and returns after the release, so the
        // rotation can be read at once.
        crop->beginRotatingWithEvent(press);
        // The nearest step to 50° is 45°. The tolerance can be this tight because the points are
        // given in canvas coordinates and never pass through the rounding of the view.
        EXPECT_NEAR(crop->rotation(), flagsChange ? 45 : 50, 1e-6);
    }
}

TEST(GVCropAccessory, TheConstraintKeyTellsWhichWayItTurned) {
    AccessoryWindow w(QSize(600, 400));
    QStringList shown;
    // The presenter is shared by the canvases, and this one writes into a local list.
    GVCanvas::setNotificationPresenter([&](GVCanvas *, const QString &text, int kind) {
        shown << QStringLiteral("%1 (%2)").arg(text).arg(kind);
    });
    // Starting from on makes the first "b" turn the constraint off and the second turn it on
    // again, which fixes the order of the two messages.
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("cropConstrainToCanvas"));
    auto crop = GVCropAccessory::initWithCanvas(w.canvas, QRectF(10, 10, 100, 100));
    w.canvas->setAccessoryWidget(crop);
    w.key('b');
    w.key('b');
    // Removed while the list still exists, so that a later notification cannot write into a local
    // that is gone.
    GVCanvas::setNotificationPresenter(nullptr);
    EXPECT_EQ(shown,
              (QStringList{"Allow crop bounds outside of canvas (0)", "Keep crop bounds in canvas (0)"}));
}
