// Scale and rotate on the real document window: started with the Scale and Rotate command through
// the responder chain, driven with presses on the canvas widget, typed palette values and keys, and
// judged by the box, the committed pixels and the undo stack.

#include "TransformTestSupport.h"

#include "canvas/GVCanvasToolOperations.h"
#include "foundation/KLAlert.h"
#include "layers/GVMaskLayer.h"
#include "ns/Dispatch.h"
#include "tools/GVScaleAndRotateAccessory.h"
#include "window/GVToolSwitcherController.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <cmath>

using namespace transformtest;

namespace {

// A 100 × 100 square: red on the left half, blue on the right, on a transparent canvas.
Pixels square(int side = 100) {
    // The colours keep QColor's default alpha of 255, so the whole square counts as visible and
    // the box fits it exactly.
    return Pixels::make(side, side,
                        [side](int x, int) { return x < side / 2 ? QColor(255, 0, 0) : QColor(0, 0, 255); });
}

// The tests also compare this result with the pointer they kept, to tell whether the same
// transform is still running.
std::shared_ptr<GVScaleAndRotateAccessory> scaleAndRotate(const AccessoryWindow &w) {
    return GVScaleAndRotateAccessory::ofCanvas(w.canvas);
}

// A window whose layer holds the square at (250, 200) of a 600 × 500 canvas, with the transform up.
struct Transforming {
    AccessoryWindow w{QSize(600, 500)};
    std::shared_ptr<GVScaleAndRotateAccessory> accessory;
    explicit Transforming(const Pixels &pixels = square(), QPointF origin = QPointF(250, 200)) {
        // The picture has to be in the layer before the command is sent, because the box is laid
        // around the pixels found then.
        placePicture(w, pixels, origin);
        sendCommand(w, QStringLiteral("transformSelection:"), 2);
        accessory = scaleAndRotate(w);
    }
    // Dereferences the accessory unchecked. A test must have asserted t.accessory before it calls
    // this, centre() or around().
    GVCanvasTransformingBox &box() const { return *accessory->transformingBox(); }
    // Read from the box at each call, so the point follows any move or resize made in between.
    QPointF centre() const { return box().transformedFrame().center(); }
    // A canvas point on a circle around the box's centre, with degrees counter-clockwise because y
    // points up. With the default square, centred at (300, 250), around(0, 180) is (480, 250) and
    // around(90, 180) is (300, 430).
    QPointF around(double degrees, double radius) const {
        const double r = degrees * M_PI / 180;
        return centre() + QPointF(radius * std::cos(r), radius * std::sin(r));
    }
};

} // namespace

TEST(GVScaleAndRotateAccessory, TheCommandInstallsTheBoxAroundTheLayersOpaquePixels) {
    Transforming t;
    ASSERT_TRUE(t.accessory) << "Scale and Rotate through the responder chain installs the accessory";
    EXPECT_EQ(t.box().transformedFrame(), QRectF(250, 200, 100, 100));
    EXPECT_EQ(t.accessory->localizedName(), QStringLiteral("Scale and Rotate"));
    EXPECT_EQ(t.w.palette->currentPaletteView(), t.accessory->paletteView()) << "its palette is shown";
    // The width is in pixels and the scale in percent. Both read 100 because the square is 100
    // wide and not yet scaled.
    EXPECT_EQ(t.accessory->palette()->widthField->text(), QStringLiteral("100"));
    EXPECT_EQ(t.accessory->palette()->scaleField->text(), QStringLiteral("100"));
}

TEST(GVScaleAndRotateAccessory, ADragAroundTheCentreTurnsTheBoxAndShiftSnapsTheResult) {
    struct Case {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        // The box counts its angle clockwise from 0 up to 360, so 50 degrees counter-clockwise is
        // 360 - 50 = 310, and the snapped 45 is 315.
        double expected;
        // The free turn passes through whole widget pixels and may be off by up to a degree. A
        // snapped angle has to be exact but for floating-point error.
        double tolerance;
    };
    const Case cases[] = {
        {"free: 50 degrees counter-clockwise", {}, 310, 1.0},
        {"with Shift: -50 rounds to -45", Qt::ShiftModifier, 315, 1e-9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Transforming t;
        ASSERT_TRUE(t.accessory);
        std::vector<QPointF> path;
        // Five steps of 10 degrees at radius 180. The corners of the square are only about 71 from
        // its centre, so the press lands outside the box, where a drag turns it instead of moving
        // it.
        for (int step = 1; step <= 5; ++step)
            path.push_back(t.around(step * 10, 180));
        t.w.pressAndDrag(t.around(0, 180), path, c.modifiers);
        EXPECT_NEAR(t.box().angle(), c.expected, c.tolerance);
        // The release must leave the same accessory installed; only the angle may have changed.
        EXPECT_EQ(scaleAndRotate(t.w), t.accessory) << "a rotation does not apply";
    }
}

TEST(GVScaleAndRotateAccessory, QuarterTurnsFromTheCommandsAndTheTouchStrip) {
    Transforming t;
    ASSERT_TRUE(t.accessory);
    // 100 is no multiple of 90, which separates the two commands: rotateRight keeps the odd part
    // and gives 190, while touchBarRotate goes to 90 first and gives 180.
    t.box().setAngle(100);
    t.accessory->rotateRight();
    EXPECT_DOUBLE_EQ(t.box().angle(), 190) << "rotateRight adds a quarter turn clockwise";
    t.box().setAngle(100);
    t.accessory->touchBarRotate(90);
    EXPECT_DOUBLE_EQ(t.box().angle(), 180) << "the strip rounds to a quarter turn first";
    t.box().setAngle(10);
    t.accessory->rotateLeft();
    // 10 - 90 = -80, which is stored as 280.
    EXPECT_DOUBLE_EQ(t.box().angle(), 280) << "brought into 0 up to 360";
}

TEST(GVScaleAndRotateAccessory, FitToCanvasScalesALargerImageDownAndCentresIt) {
    struct Case {
        const char *name;
        QSizeF image;
        QRectF expected;
    };
    // The smaller of the two ratios decides: 1000 / 4000 = 0.25 against 1000 / 3000. The height
    // becomes 750, and (1000 - 750) / 2 = 125 is left below. The 400 x 300 image is neither
    // enlarged nor centred.
    const Case cases[] = {
        {"4000 x 3000 on 1000 x 1000", QSizeF(4000, 3000), QRectF(0, 125, 1000, 750)},
        {"exactly the canvas's size is centred at scale 1", QSizeF(1000, 1000), QRectF(0, 0, 1000, 1000)},
        {"a smaller image stays", QSizeF(400, 300), QRectF(0, 0, 400, 300)},
    };
    AccessoryWindow w(QSize(1000, 1000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A colour image has no bounds of its own, so cropping gives it the size of the case, with
        // its origin at (0, 0).
        const ci::CIImagePtr image = ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))
                                         ->imageByCroppingToRect(QRectF(QPointF(), c.image));
        // Builds the accessory straight from the layer and a given image, without the command, so
        // the image can be larger than the canvas. The cast is unchecked and relies on the maker
        // returning this type.
        auto accessory = std::static_pointer_cast<GVScaleAndRotateAccessory>(
            w.canvas->toolOperations().makeScaleAndRotateAccessory(w.canvas, {w.layer, image}, {}));
        ASSERT_TRUE(accessory);
        w.canvas->setAccessoryWidget(accessory);
        accessory->fitToCanvas();
        EXPECT_EQ(accessory->transformingBox()->transformedFrame(), c.expected);
        if (c.image.width() == 4000) {
            EXPECT_DOUBLE_EQ(accessory->transformingBox()->scale(), 0.25);
        }
        // The window is shared by all cases, so each one must take its accessory down before the
        // next installs another.
        w.key(Qt::Key_Escape);
        EXPECT_FALSE(w.canvas->currentAccessory());
    }
}

TEST(GVScaleAndRotateAccessory, TypedValuesChangeTheFrameAfterTheTypingPauses) {
    struct Case {
        const char *name;
        QSize picture;
        // This is the object name that findChild looks up, so renaming the widget in the palette
        // breaks the case at the ASSERT below.
        const char *field;
        const char *text;
        bool lock;
        QRectF expected;
    };
    // In the scale case 301 x 201 has its middle at (400.5, 300.5). Half the size is 150.5 x
    // 100.5, which would start at (325.25, 250.25); the expected origin is the whole pixel (325,
    // 250), while the size keeps its fraction.
    const Case cases[] = {
        {"width 250 keeps the height and the origin", QSize(100, 100), "widthField", "250", false,
         QRectF(250, 200, 250, 100)},
        {"width 250 with the ratio lock", QSize(100, 100), "widthField", "250", true,
         QRectF(250, 200, 250, 250)},
        {"scale 50 on 301 x 201 resizes about the middle", QSize(301, 201), "scaleField", "50", false,
         QRectF(250 + 75, 200 + 50, 150.5, 100.5)},
        {"a width of 0 is refused", QSize(100, 100), "widthField", "0", false, QRectF(250, 200, 100, 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Transforming t(
            Pixels::make(c.picture.width(), c.picture.height(), [](int, int) { return QColor(9, 9, 9); }));
        ASSERT_TRUE(t.accessory);
        auto *field = t.accessory->palette()->findChild<QLineEdit *>(QString::fromLatin1(c.field));
        ASSERT_TRUE(field);
        QCheckBox *lock = t.accessory->palette()->keepAspectRatio;
        // click() toggles, so it is called only when the state differs. Unlike setChecked() it
        // also emits clicked, as a user's click does.
        if (lock->isChecked() != c.lock) lock->click();
        // Shows that the check box has reached the box itself, without which the expected frames
        // would mean nothing.
        ASSERT_EQ(t.box().keepAspectRatio(), c.lock);
        field->setFocus();
        field->selectAll();
        // The keys arrive one by one, so "250" passes through 2 and 25. The pause keeps these from
        // being applied as widths of their own.
        QTest::keyClicks(field, QString::fromLatin1(c.text));
        // Applied 0.2 s after the last key; the field then shows the box's value again.
        const QRectF start = t.box().transformedFrame();
        // Two conditions, because a refused value never changes the frame: for the width 0 the
        // wait ends when the field drops the typed "0" and shows the box's width again.
        EXPECT_TRUE(waitFor([&] {
            return t.box().transformedFrame() != start || field->text() != QString::fromLatin1(c.text);
        })) << "the coalesced edit is applied";
        EXPECT_EQ(t.box().transformedFrame(), c.expected);
    }
}

TEST(GVScaleAndRotateAccessory, AKnobDragOnThreeLayersThenReturnIsOneUndoStep) {
    AccessoryWindow w(QSize(600, 500));
    placePicture(w, square(), QPointF(100, 100));
    auto second = addLayer(w, square(60), QPointF(300, 120));
    auto third = addLayer(w, square(40), QPointF(200, 300));
    const std::vector<std::shared_ptr<GVBitmapLayer>> layers = {w.layer, second, third};
    w.document->selectLayers({w.layer, second, third});
    const QRectF area(0, 0, 600, 500);
    // One checksum for each layer over the whole canvas, so pixels that move out of a layer's old
    // place are noticed too.
    std::vector<quint64> before;
    for (const auto &layer : layers)
        before.push_back(checksum(layer, area));
    sendCommand(w, QStringLiteral("transformSelection:"), 2);
    auto accessory = scaleAndRotate(w);
    ASSERT_TRUE(accessory);
    EXPECT_TRUE(accessory->isTransformingMultipleLayers());
    // The squares reach from x = 100 to 300 + 60 = 360 and from y = 100 to 300 + 40 = 340, which
    // makes 260 x 240.
    EXPECT_EQ(accessory->transformingBox()->transformedFrame(), QRectF(100, 100, 260, 240))
        << "the box spans the union of the three";
    EXPECT_FALSE(accessory->shouldClamp()) << "several layers never clamp";
    // Knob 8 is the bottom right corner (y up: the smaller y).
    const QPointF knob = accessory->transformingBox()->handleLocation(8);
    w.pressAndDrag(knob, {knob + QPointF(20, -10), knob + QPointF(60, -40)});
    // The corner goes from x = 360 to about 420, for a width near 320. The bound is looser because
    // the drag runs through widget pixels.
    EXPECT_GT(accessory->transformingBox()->transformedFrame().width(), 300);
    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.canvas->currentAccessory()) << "Return applies";
    for (size_t i = 0; i < layers.size(); ++i)
        EXPECT_NE(checksum(layers[i], area), before[i]) << "layer " << i << " changed";
    ns::UndoManager *undo = w.document->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Scale and Rotate"));
    // A single undo has to bring back all three layers, so the apply must have put their changes
    // into one step.
    undo->undo();
    AccessoryWindow::spin();
    for (size_t i = 0; i < layers.size(); ++i)
        EXPECT_EQ(checksum(layers[i], area), before[i]) << "one undo restores layer " << i;
}

TEST(GVScaleAndRotateAccessory, TransformingTheSelectionChangesNoLayer) {
    AccessoryWindow w(QSize(400, 300));
    const QRectF area(0, 0, 400, 300);
    // Taken before the selection is made, so the comparison covers making it as well as
    // transforming it.
    const quint64 before = checksum(w.layer, area);
    w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(50, 60, 100, 80)), 0, false);
    AccessoryWindow::spin();
    // Starts the transform on the selection itself and passes no event, so the arrow keys below do
    // the moving.
    w.canvas->beginResizingSelectionWithHandle(0, GVEventPtr());
    auto accessory = scaleAndRotate(w);
    ASSERT_TRUE(accessory);
    EXPECT_TRUE(accessory->isTransformingSelection());
    for (int i = 0; i < 3; ++i)
        w.key(Qt::Key_Right);
    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.canvas->currentAccessory());
    EXPECT_EQ(checksum(w.layer, area), before) << "no layer changes";
    // Three presses of one pixel each take x from 50 to 53; the size stays.
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(53, 60, 100, 80)) << "the selection moved by the arrows";
}

TEST(GVScaleAndRotateAccessory, ClicksOnAndAroundTheBox) {
    struct Case {
        const char *name;
        // The square reaches 50 from its centre, so (150, 120) is outside on both axes.
        QPointF offsetFromCentre;
        int clicks;
        bool applies;
    };
    const Case cases[] = {
        {"a double click inside applies", QPointF(0, 0), 2, true},
        {"a double click outside applies", QPointF(150, 120), 2, true},
        {"a single click outside starts a rotation", QPointF(150, 120), 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Transforming t;
        ASSERT_TRUE(t.accessory);
        // QTest wants widget coordinates, whereas pressAndDrag below takes the canvas point and
        // does without this conversion.
        const QPoint at = t.w.widgetPoint(t.centre() + c.offsetFromCentre);
        if (c.clicks == 2)
            QTest::mouseDClick(t.w.canvas, Qt::LeftButton, {}, at);
        else
            t.w.pressAndDrag(t.centre() + c.offsetFromCentre, {});
        AccessoryWindow::spin();
        // The ! turns the pointer into a bool, true when the accessory is gone, so that it can be
        // compared with applies.
        EXPECT_EQ(!t.w.canvas->currentAccessory(), c.applies);
    }
}

TEST(GVScaleAndRotateAccessory, OnlyMoveAndTheSelectionToolsMayBeChosen) {
    MessageRecorder recorder;
    Transforming t;
    ASSERT_TRUE(t.accessory);
    GVToolPaletteButtonsView *buttons = t.w.palette->toolButtonsView();
    ASSERT_TRUE(buttons);
    for (qint64 tag : {16, 10, 19, 13, 24, 21})
        EXPECT_TRUE(t.accessory->toolPaletteShouldEnableTool(nullptr, tag)) << "tool " << tag;
    for (qint64 tag : {1, 20, 23, 40})
        EXPECT_FALSE(t.accessory->toolPaletteShouldEnableTool(nullptr, tag)) << "tool " << tag;
    // Now the choice goes through the palette's own button, so the refusal and its message are
    // checked along with the accessory's answer.
    buttons->selectButtonActionWithTag(20);
    AccessoryWindow::spin();
    EXPECT_EQ(scaleAndRotate(t.w), t.accessory) << "the text tool is refused";
    EXPECT_TRUE(recorder.messages.contains(
        QStringLiteral("Please finish the Scale and Rotate operation before switching tools")));
    // A turned box gives the apply something to change before the selection tool is chosen.
    t.box().setAngle(30);
    buttons->selectButtonActionWithTag(10);
    AccessoryWindow::spin();
    EXPECT_FALSE(t.w.canvas->currentAccessory()) << "choosing a selection tool applies";
    EXPECT_EQ(t.w.palette->selectedToolTag(), 10) << "and that tool stays chosen";
    EXPECT_TRUE(t.w.document->undoManager()->canUndo());
}

TEST(GVScaleAndRotateAccessory, AnOpaqueLayerClampsAndKeepsHardEdgesWhenScaled) {
    struct Case {
        const char *name;
        QColor corner;
        bool clamps;
    };
    const Case cases[] = {
        {"fully opaque borders clamp", QColor(0, 0, 0), true},
        {"one transparent border pixel does not", QColor(0, 0, 0, 0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the corner pixel at (99, 99) differs between the cases, so a single border pixel
        // decides whether the layer clamps.
        Transforming t(Pixels::make(
            100, 100, [&c](int x, int y) { return x == 99 && y == 99 ? c.corner : QColor(0, 0, 0); }));
        ASSERT_TRUE(t.accessory);
        // The search has ended once its background block has and its answer has reached the main thread.
        ns::waitForBackgroundBlocks();
        AccessoryWindow::spin();
        EXPECT_EQ(t.accessory->shouldClamp(), c.clamps);
        // The 100 pixels become 70 with the origin kept at (250, 200), which puts the middle of
        // the left edge at y = 200 + 35 = 235.
        t.box().setScale(0.7);
        t.w.key(Qt::Key_Return);
        ASSERT_FALSE(t.w.canvas->currentAccessory());
        // The left column of the scaled square, half-way up: hard when clamped, faded by the
        // transparent outside otherwise.
        const uint8_t alpha = pixelOf(t.w.layer, QPointF(250, 235))[3];
        if (c.clamps)
            EXPECT_EQ(alpha, 255);
        else
            EXPECT_LT(alpha, 255);
    }
}

TEST(GVScaleAndRotateAccessory, SeveralLayersNeverClampAndTheTurnedBoxShowsWhole) {
    AccessoryWindow w(QSize(600, 500));
    // Both pictures are opaque to their borders, so neither has a transparent pixel that could
    // turn clamping off; the false below comes from there being two layers.
    placePicture(w, Pixels::make(100, 100, [](int, int) { return QColor(0, 0, 0); }), QPointF(100, 100));
    auto second =
        addLayer(w, Pixels::make(50, 50, [](int, int) { return QColor(0, 0, 0); }), QPointF(300, 300));
    w.document->selectLayers({w.layer, second});
    sendCommand(w, QStringLiteral("transformSelection:"), 2);
    auto accessory = scaleAndRotate(w);
    ASSERT_TRUE(accessory);
    // A turned box needs more room than its unturned frame, and the bounds reported for scaling
    // must be those of the turned one.
    accessory->transformingBox()->setAngle(30);
    EXPECT_EQ(accessory->boundsForImageScalingInCanvas(w.canvas),
              accessory->transformingBox()->transformedFrameWithRotation());
    // Without this wait a false could simply mean that a background search had not answered yet.
    ns::waitForBackgroundBlocks();
    AccessoryWindow::spin();
    EXPECT_FALSE(accessory->shouldClamp());
}

TEST(GVScaleAndRotateAccessory, AnEmptyLayerShowsNoVisiblePixels) {
    AccessoryWindow w(QSize(200, 200));
    placePicture(w, Pixels::make(10, 10, [](int, int) { return QColor(0, 0, 0, 0); }), QPointF());
    w.layer->setCIImage(ci::CIImage::emptyImage());
    QStringList alerts;
    // The responder answers the alert at once, so the test does not wait for a user, and it keeps
    // the text. It holds alerts by reference, so the previous responder must be back in place
    // before alerts goes out of scope.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request.messageText;
        return KLAlert::Response{};
    });
    sendCommand(w, QStringLiteral("transformSelection:"), 2);
    KLAlert::setAutomaticResponder(previous);
    EXPECT_FALSE(w.canvas->currentAccessory());
    EXPECT_TRUE(alerts.contains(QStringLiteral("No visible pixels")));
}

TEST(GVScaleAndRotateAccessory, ALinkedMaskMovesInsideTheSelectionAndKeepsItsPixelsOutside) {
    AccessoryWindow w(QSize(200, 100));
    // The link is not set here: the test relies on a new mask being linked to its layer.
    w.layer->addMask();
    auto mask = std::dynamic_pointer_cast<GVMaskLayer>(w.layer->mask());
    ASSERT_TRUE(mask);
    // Black left of x = 40, white from there on.
    const Pixels stripes =
        Pixels::make(200, 100, [](int x, int) { return x < 40 ? QColor(0, 0, 0) : QColor(255, 255, 255); });
    mask->setCIImage(ci::CIImage::imageWithCGImage(stripes.image()));
    w.document->selectLayer(w.layer);
    // The selection runs from x = 20 to 60, across the mask's edge at 40, so it takes along 20
    // black columns and 20 white ones.
    w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(20, 20, 40, 40)), 0, false);
    AccessoryWindow::spin();
    if (auto *undo = w.document->undoManager()) undo->removeAllActions();
    sendCommand(w, QStringLiteral("transformSelection:"), 2);
    auto accessory = scaleAndRotate(w);
    ASSERT_TRUE(accessory);
    EXPECT_EQ(accessory->transformingBox()->transformedFrame(), QRectF(20, 20, 40, 40))
        << "the box holds the selected pixels where they are";
    // Five presses of 10 pixels each, 50 in all.
    for (int i = 0; i < 5; ++i)
        AccessoryWindow::holding(KLEventAdditions::ShiftKeyBit,
                                 [&] { w.key(Qt::Key_Right, Qt::ShiftModifier); });
    w.key(Qt::Key_Return);
    ASSERT_FALSE(w.canvas->currentAccessory());
    // Column 75 was white before and now shows column 75 - 50 = 25, which was black.
    EXPECT_EQ(pixelOf(mask, QPointF(75, 30))[0], 0) << "the mask's black part moved with the pixels";
    // This point and the next lie outside both the old and the new place of the selection, one in
    // the white part and one in the black.
    EXPECT_EQ(pixelOf(mask, QPointF(150, 80))[0], 255) << "outside the selection the mask is as it was";
    EXPECT_EQ(pixelOf(mask, QPointF(10, 10))[0], 0);
    const QColor moved = AccessoryWindow::colorAt(25, 30, QSize(200, 100));
    EXPECT_EQ(w.pixel(QPointF(75, 30)), (std::vector<uint8_t>{uint8_t(moved.red()), uint8_t(moved.green()),
                                                              uint8_t(moved.blue()), 255}))
        << "the layer's selected pixels moved by 50";
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(70, 20, 40, 40)) << "the selection moved with them";
}

TEST(GVScaleAndRotateAccessory, TheContextMenusFlipsReachTheRunningBox) {
    Transforming t;
    ASSERT_TRUE(t.accessory);
    ns::Menu menu;
    t.w.canvas->menuForEvent(&menu, t.centre(), {});
    ns::MenuItem *flip = menu.itemWithAction(QStringLiteral("flipHorizontally:"));
    ASSERT_TRUE(flip) << "the menu offers Flip Horizontally while the transform is up";
    EXPECT_EQ(flip->title(), QStringLiteral("Flip Horizontally"));
    // Sends the item's action with the item as sender, as choosing it from the menu would, so the
    // responder chain has to find the running accessory.
    EXPECT_TRUE(ns::sendActionThroughChain(flip->actionName(), flip->target(), flip));
    EXPECT_TRUE(t.box().flippedHorizontally());
    t.w.key(Qt::Key_Escape);
    // A second, empty menu, so that an item left from the first cannot be mistaken for a new
    // offer.
    ns::Menu after;
    t.w.canvas->menuForEvent(&after, QPointF(10, 10), {});
    EXPECT_FALSE(after.itemWithAction(QStringLiteral("flipHorizontally:"))) << "gone with the accessory";
}

TEST(GVScaleAndRotateAccessory, UndoStepsBackThroughTheBoxThenEndsTheTransform) {
    Transforming t;
    ASSERT_TRUE(t.accessory);
    const quint64 before = checksum(t.w.layer, QRectF(0, 0, 600, 500));
    // Two changes in two turns of the event loop, as two gestures are.
    t.box().setAngle(30);
    // Without this turn of the loop both changes could fall into one undo step, and the first undo
    // would take back the angle as well.
    AccessoryWindow::spin();
    t.box().setTransformedOrigin(QPointF(100, 100));
    AccessoryWindow::spin();
    ns::UndoManager *undo = t.w.document->undoManager();
    undo->undo();
    // With y up, QRectF's topLeft() is the corner with the smaller y, which is the box's origin.
    // Only the later change, the move, is undone so far.
    EXPECT_EQ(t.box().transformedFrame().topLeft(), QPointF(250, 200));
    EXPECT_DOUBLE_EQ(t.box().angle(), 30);
    undo->undo();
    EXPECT_DOUBLE_EQ(t.box().angle(), 0);
    EXPECT_EQ(scaleAndRotate(t.w), t.accessory);
    // Both box changes are already taken back, so this third undo reaches the step that installing
    // the accessory recorded.
    undo->undo();
    AccessoryWindow::spin();
    EXPECT_FALSE(t.w.canvas->currentAccessory()) << "the install's own step cancels the transform";
    EXPECT_EQ(checksum(t.w.layer, QRectF(0, 0, 600, 500)), before) << "no pixel changed";
}

TEST(GVScaleAndRotateAccessory, AMoveSnapsToTheCanvasEdgeAndMetaTurnsSnappingOff) {
    for (bool meta : {false, true}) {
        SCOPED_TRACE(meta ? "Meta held during the move" : "snapping");
        Transforming t;
        ASSERT_TRUE(t.accessory);
        // Snapping is a setting of the document, so it is switched on first if it happens to be
        // off.
        if (t.w.document->shouldDisableSnapping()) t.w.document->toggleDisableSnapping();
        // The box's right edge dragged to 3 pixels short of the canvas's (600).
        const QPoint a = t.w.widgetPoint(QPointF(300, 250)), b = t.w.widgetPoint(QPointF(547, 250));
        const Qt::KeyboardModifiers held = meta ? Qt::MetaModifier | Qt::ControlModifier : Qt::NoModifier;
        // The moves and the release are put on timers before the press, so that they arrive while
        // the press is still being tracked. The lambdas hold t by reference and the points by
        // value, so t must outlive both timers.
        QTimer::singleShot(20, t.w.canvas, [=, &t] {
            if (meta) QTest::keyPress(t.w.canvas, Qt::Key_Meta, held);
            QTest::mouseEvent(QTest::MouseMove, t.w.canvas, Qt::NoButton, held, (a + b) / 2);
            QTest::mouseEvent(QTest::MouseMove, t.w.canvas, Qt::NoButton, held, b);
        });
        QTimer::singleShot(200, t.w.canvas,
                           [=, &t] { QTest::mouseRelease(t.w.canvas, Qt::LeftButton, held, b); });
        // The press carries no modifier: Meta goes down only with the first move, so it has to be
        // noticed during the drag.
        QTest::mousePress(t.w.canvas, Qt::LeftButton, Qt::NoModifier, a);
        // Waits longer than the double-click interval, so that a press in the next turn comes too
        // late to pair with this one.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        if (meta) QTest::keyRelease(t.w.canvas, Qt::Key_Meta);
        const double right = t.box().transformedFrame().right();
        if (meta) {
            EXPECT_NE(right, 600) << "no snapping while Meta is held";
            // The drag is 547 - 300 = 247, which takes the right edge from 350 to 597. The
            // tolerance is one widget pixel in canvas units plus one.
            EXPECT_NEAR(right, 597, 1 / t.w.canvas->scale() + 1);
        } else {
            EXPECT_EQ(right, 600) << "snapped to the canvas's edge";
        }
    }
}
