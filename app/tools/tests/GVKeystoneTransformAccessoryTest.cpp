// The keystone transform on the real document window: started with the Layer menu's four-corner command
// (tag 1) through the responder chain, corners dragged on the canvas widget, keys and clicks; judged
// by the handles, the palette, the committed pixels and the undo stack.

#include "TransformTestSupport.h"

#include "foundation/KLAlert.h"
#include "tools/GVKeystoneTransformAccessory.h"

#include <QCheckBox>
#include <QLabel>

using namespace transformtest;

namespace {

// Gives null when the canvas has no accessory or one of another kind. Comparing the result with
// the accessory stored at the start therefore proves that the very same one is still running.
std::shared_ptr<GVKeystoneTransformAccessory> keystoneOf(const AccessoryWindow &w) {
    return std::dynamic_pointer_cast<GVKeystoneTransformAccessory>(w.canvas->currentAccessory());
}

// A black 100 × 50 block at (10, 20) of a 300 × 200 canvas, the keystone transform started.
struct Keystone {
    // The window is declared before the accessory because members are built in this order and the
    // constructor needs the canvas first.
    AccessoryWindow w{QSize(300, 200)};
    std::shared_ptr<GVKeystoneTransformAccessory> accessory;
    explicit Keystone(bool withSelection = false) {
        placePicture(w, Pixels::make(100, 50, [](int, int) { return QColor(0, 0, 0); }), QPointF(10, 20));
        if (withSelection) {
            // The selection covers the left half of the block, x 10 to 60, and leaves x 60 to 110
            // unselected.
            w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(10, 20, 50, 50)), 0, false);
            AccessoryWindow::spin();
            // Drops the steps recorded during the setup, so the undo stack starts empty before the
            // transform.
            if (auto *undo = w.document->undoManager()) undo->removeAllActions();
        }
        sendCommand(w, QStringLiteral("transformSelection:"), 1);
        // This is null if the command didn't install the accessory, so every test asserts it
        // before going on.
        accessory = keystoneOf(w);
    }
};

} // namespace

TEST(GVKeystoneTransformAccessory, TheCornersStartOnTheOpaqueFrameAndFollowADrag) {
    Keystone k;
    ASSERT_TRUE(k.accessory) << "the four-corner command through the responder chain installs it";
    // The corners enclose the opaque block and not the 300 × 200 canvas: x from 10 to 10 + 100 =
    // 110 and y from 20 to 20 + 50 = 70, with y growing upwards.
    EXPECT_EQ(k.accessory->tl.location(), QPointF(10, 70));
    EXPECT_EQ(k.accessory->tr.location(), QPointF(110, 70));
    EXPECT_EQ(k.accessory->br.location(), QPointF(110, 20));
    EXPECT_EQ(k.accessory->bl.location(), QPointF(10, 20));
    EXPECT_EQ(k.accessory->rp.location(), QPointF(60, 45));
    EXPECT_EQ(k.w.palette->selectedToolTag(), 16) << "the Move tool is chosen";

    k.w.pressAndDrag(QPointF(110, 70), {QPointF(130, 80), QPointF(150, 90)});
    // A mouse position is a whole widget pixel, worth 1 / scale canvas units, so a drag can't hit
    // a canvas point exactly. One more unit is allowed on top; at scale 1 the tolerance is 2.
    const double slop = 1 / k.w.canvas->scale() + 1;
    EXPECT_NEAR(k.accessory->tr.x, 150, slop);
    EXPECT_NEAR(k.accessory->tr.y, 90, slop);
    // Sets the corner to the exact point, which removes the drag's rounding so that the palette's
    // whole numbers can be compared exactly.
    k.accessory->moveHandleForSimpleTransform(k.accessory->tr, QPointF(150, 90));
    k.accessory->updatePalette();
    // The palette shows the box around all four corners: x from 10 to 150 and y from 20 to 90, so
    // 140 × 70. The position is converted to the document's user coordinates first, so the test
    // doesn't assume where their origin lies.
    const QRectF user = k.w.document->convertRectToUserCoordinates(QRectF(10, 20, 140, 70));
    EXPECT_EQ(k.accessory->xLabel()->text(), QString::number(qint64(user.x())));
    EXPECT_EQ(k.accessory->yLabel()->text(), QString::number(qint64(user.y())));
    EXPECT_EQ(k.accessory->widthLabel()->text(), QStringLiteral("140"));
    EXPECT_EQ(k.accessory->heightLabel()->text(), QStringLiteral("70"));
    // The box around the corners now has its middle at (80, 55), so (60, 45) shows that dragging
    // one corner didn't move this point.
    EXPECT_EQ(k.accessory->canvasUpdateFrame().center(), QPointF(60, 45)) << "the redraw square stays on rp";
}

TEST(GVKeystoneTransformAccessory, ArrowsMoveAllCornersAndOtherToolsAreRefused) {
    MessageRecorder recorder;
    Keystone k;
    ASSERT_TRUE(k.accessory);
    k.w.key(Qt::Key_Right);
    // Shift is given both as held state and in the key event, so it is seen whichever of the two
    // is read. It makes the step 10 instead of 1.
    AccessoryWindow::holding(KLEventAdditions::ShiftKeyBit, [&] { k.w.key(Qt::Key_Up, Qt::ShiftModifier); });
    // One step right and ten up take (10, 70) to (11, 80). The middle point makes the same move,
    // from (60, 45) to (61, 55).
    EXPECT_EQ(k.accessory->tl.location(), QPointF(11, 80));
    EXPECT_EQ(k.accessory->br.location(), QPointF(111, 30));
    EXPECT_EQ(k.accessory->rp.location(), QPointF(61, 55));
    k.w.palette->toolButtonsView()->selectButtonActionWithTag(10);
    EXPECT_EQ(keystoneOf(k.w), k.accessory);
    EXPECT_TRUE(recorder.messages.contains(
        QStringLiteral("Please finish the Perspective Transform operation before switching tools")));
}

TEST(GVKeystoneTransformAccessory, ADoubleClickInsideAppliesOutsideDoesNothing) {
    Keystone k;
    ASSERT_TRUE(k.accessory);
    // The quadrilateral still covers x 10 to 110 and y 20 to 70, so (200, 150) is well outside it.
    QTest::mouseDClick(k.w.canvas, Qt::LeftButton, {}, k.w.widgetPoint(QPointF(200, 150)));
    AccessoryWindow::spin();
    EXPECT_EQ(keystoneOf(k.w), k.accessory) << "outside the quadrilateral";
    // A corner is moved before applying, so the commit has a visible effect to check and to undo.
    k.accessory->moveHandleForSimpleTransform(k.accessory->tr, QPointF(150, 90));
    QTest::mouseDClick(k.w.canvas, Qt::LeftButton, {}, k.w.widgetPoint(QPointF(60, 45)));
    AccessoryWindow::spin();
    EXPECT_FALSE(k.w.canvas->currentAccessory()) << "inside applies";
    // The point (130, 75) was empty, as the block ended at x 110 and y 70. After the stretch the
    // top edge passes x 130 at about y 87 and the right edge passes y 75 at about x 141, so the
    // point lies inside.
    EXPECT_EQ(pixelOf(k.w.layer, QPointF(130, 75))[3], 255) << "the stretched corner holds pixels";
    ns::UndoManager *undo = k.w.document->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Perspective Transform"));
    undo->undo();
    EXPECT_EQ(pixelOf(k.w.layer, QPointF(130, 75))[3], 0) << "one undo restores the layer";
}

TEST(GVKeystoneTransformAccessory, WithASelectionOnlyTheSelectedPixelsMove) {
    Keystone k(true);
    ASSERT_TRUE(k.accessory);
    EXPECT_EQ(k.accessory->bl.location(), QPointF(10, 20)) << "the corners are the selection's";
    // The right edge is at 60, where the selection ends, and not at 110, where the block ends.
    EXPECT_EQ(k.accessory->tr.location(), QPointF(60, 70));
    k.accessory->moveByOffset(QPointF(0, 100));
    k.w.key(Qt::Key_Return);
    ASSERT_FALSE(k.w.canvas->currentAccessory());
    // The point (30, 40) is in the selected half and must turn up 100 higher at (30, 140). The
    // point (90, 40) is in the other half and must not change.
    EXPECT_EQ(pixelOf(k.w.layer, QPointF(30, 40))[3], 0) << "the selected part left";
    EXPECT_EQ(pixelOf(k.w.layer, QPointF(30, 140))[3], 255) << "and arrived above";
    EXPECT_EQ(pixelOf(k.w.layer, QPointF(90, 40))[3], 255) << "the rest of the layer stays";
}

TEST(GVKeystoneTransformAccessory, TheGridShowsWhileItRunsWithoutAnUndoStep) {
    Keystone k;
    ASSERT_TRUE(k.accessory);
    ASSERT_FALSE(k.w.document->showsGrid());
    ns::UndoManager *undo = k.w.document->undoManager();
    // Comparing the action's name before and after the click would reveal a new step, as showing
    // the grid here is a temporary aid and not an edit of the document.
    const QString before = undo->undoActionName();
    k.accessory->showGridButton()->click();
    EXPECT_TRUE(k.w.document->showsGrid());
    EXPECT_EQ(undo->undoActionName(), before) << "no undo step";
    k.w.key(Qt::Key_Escape);
    EXPECT_FALSE(k.w.canvas->currentAccessory());
    EXPECT_FALSE(k.w.document->showsGrid()) << "hidden again when it ends";
}

TEST(GVKeystoneTransformAccessory, CornersOnOneLineAreRefusedAndChangeNothing) {
    Keystone k;
    ASSERT_TRUE(k.accessory);
    const quint64 before = checksum(k.w.layer, QRectF(0, 0, 300, 200));
    // Each corner keeps its x and gets y 20, which flattens the shape to a line without area. No
    // perspective mapping can be computed for it, so the commit must give up before it touches the
    // layer.
    for (GVTransformHandle *h : {&k.accessory->tl, &k.accessory->tr, &k.accessory->br, &k.accessory->bl})
        k.accessory->moveHandleForSimpleTransform(*h, QPointF(h->x, 20));
    k.w.key(Qt::Key_Return);
    EXPECT_EQ(keystoneOf(k.w), k.accessory) << "the accessory stays for the corners to be mended";
    // The flag has to be down again after the refusal, since the accessory is still running and is
    // not in the middle of a commit.
    EXPECT_FALSE(k.accessory->committingOperation());
    EXPECT_EQ(checksum(k.w.layer, QRectF(0, 0, 300, 200)), before);
    // Escape must still end the transform after a failed commit, and the checksum over the whole
    // canvas shows that cancelling left the pixels alone as well.
    k.w.key(Qt::Key_Escape);
    EXPECT_FALSE(k.w.canvas->currentAccessory());
    EXPECT_EQ(checksum(k.w.layer, QRectF(0, 0, 300, 200)), before);
}

TEST(GVKeystoneTransformAccessory, AHugeResultAsksFirstAndCancelChangesNothing) {
    Keystone k;
    ASSERT_TRUE(k.accessory);
    const quint64 before = checksum(k.w.layer, QRectF(0, 0, 300, 200));
    QStringList asked;
    // Answers the question in place of a user, always with the second button, and records its
    // text. The earlier responder is returned and kept so it can be put back.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        asked << request.messageText;
        KLAlert::Response response;
        response.modalResponse = KLAlert::SecondButtonReturn;
        return response;
    });
    // Corners 10 000 pixels apart: a result of 100 megapixels.
    k.accessory->moveHandleForSimpleTransform(k.accessory->tr, QPointF(10010, 10020));
    k.accessory->moveHandleForSimpleTransform(k.accessory->tl, QPointF(10, 10020));
    k.accessory->moveHandleForSimpleTransform(k.accessory->br, QPointF(10010, 20));
    k.w.key(Qt::Key_Return);
    // Restored before the checks, because the responder refers to a list that exists only within
    // this test.
    KLAlert::setAutomaticResponder(previous);
    // Comparing the whole list also checks that the question was asked exactly once.
    EXPECT_EQ(asked, QStringList{QStringLiteral("That's a big image")});
    EXPECT_EQ(keystoneOf(k.w), k.accessory) << "declining keeps the accessory";
    EXPECT_EQ(checksum(k.w.layer, QRectF(0, 0, 300, 200)), before);
}
