// Offset and wrap on the real document window: started with the Offset command through the
// responder chain, driven by drags, arrow keys and the palette, judged by the committed pixels.

#include "TransformTestSupport.h"

#include "layers/GVMaskLayer.h"
#include "tools/GVOffsetTransformAccessoryView.h"

#include <QLineEdit>

using namespace transformtest;

namespace {

// Gives null both when the canvas has no accessory and when it holds one of another type, so the
// tests assert the result before using it.
std::shared_ptr<GVOffsetTransformAccessoryView> offsetOf(const AccessoryWindow &w) {
    return std::dynamic_pointer_cast<GVOffsetTransformAccessoryView>(w.canvas->currentAccessory());
}

// The window's picture (the red ramp across, green ramp up) of the size, offset started.
struct Offsetting {
    // Declared before the accessory pointer, so the window is built first and that pointer is
    // released before the window is destroyed.
    AccessoryWindow w;
    std::shared_ptr<GVOffsetTransformAccessoryView> accessory;
    explicit Offsetting(QSize size) : w(size) {
        // A constructor cannot use ASSERT_TRUE, so a command that installs nothing leaves
        // accessory null and each test has to check it first.
        sendCommand(w, QStringLiteral("beginLayerOffset:"));
        accessory = offsetOf(w);
    }
};

// The bytes stand in the order red, green, blue, alpha, with the alpha at 255, because the ramp is
// opaque.
std::vector<uint8_t> rampPixel(int x, int y, QSize size) {
    const QColor c = AccessoryWindow::colorAt(x, y, size);
    return {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 255};
}

} // namespace

// Every case gets a new window, sets the offset directly, commits with Return and compares sample
// pixels with the ramp computed for their source position.
TEST(GVOffsetTransformAccessory, TheShiftWrapsAtTheLayersBounds) {
    struct Case {
        const char *name;
        qint64 dx, dy;
    };
    const Case cases[] = {
        {"(50, 0): the right-most columns come in at the left", 50, 0},
        {"(-50, 0): the left-most columns come in at the right", -50, 0},
        {"(200, 100): a whole turn gives the layer back", 200, 100},
        {"(-7, 33)", -7, 33},
    };
    const QSize size(200, 100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Offsetting o(size);
        ASSERT_TRUE(o.accessory);
        o.accessory->setXOffset(c.dx);
        o.accessory->setYOffset(c.dy);
        o.w.key(Qt::Key_Return);
        EXPECT_FALSE(o.w.canvas->currentAccessory());
        // The % of C++ keeps the sign of the dividend, so n is added before a second %. For dx =
        // 50 and x = 10, -40 becomes 160 of 200.
        auto wrap = [](qint64 v, int n) { return int(((v % n) + n) % n); };
        // For the offset (50, 0) the columns 0, 10 and 49 come from across the edge (150, 160 and
        // 199), while 150 and 199 come from 100 and 149.
        for (QPoint p : {QPoint(0, 0), QPoint(10, 5), QPoint(49, 99), QPoint(150, 50), QPoint(199, 0)}) {
            // The pixel at p came from p minus the offset.
            const int sx = wrap(p.x() - c.dx, size.width()), sy = wrap(p.y() - c.dy, size.height());
            EXPECT_EQ(o.w.pixel(QPointF(p)), rampPixel(sx, sy, size)) << "at " << p.x() << ", " << p.y();
        }
    }
}

TEST(GVOffsetTransformAccessory, CentreArrowsAndAnEmptiedField) {
    Offsetting o(QSize(201, 101));
    ASSERT_TRUE(o.accessory);
    // Both sides are odd, so the halves 100.5 and 50.5 have to come out as the whole offsets 100
    // and 50.
    o.accessory->centerOffset();
    EXPECT_EQ(o.accessory->xOffset(), 100);
    EXPECT_EQ(o.accessory->yOffset(), 50);
    // Back to 0, so that the arrows below are counted from nothing: three plain presses give x =
    // 3.
    o.accessory->resetOffset();
    for (int i = 0; i < 3; ++i)
        o.w.key(Qt::Key_Right);
    // Shift goes both to holding() and onto the key event. With it one press counts 10 instead of
    // 1, and Up is positive because y points up.
    AccessoryWindow::holding(KLEventAdditions::ShiftKeyBit, [&] { o.w.key(Qt::Key_Up, Qt::ShiftModifier); });
    EXPECT_EQ(o.accessory->xOffset(), 3);
    EXPECT_EQ(o.accessory->yOffset(), 10);
    QLineEdit *field = o.accessory->xField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("3"));
    field->setFocus();
    // With the whole text selected a single Backspace empties the field, however many digits it
    // holds.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(o.accessory->xOffset(), 0) << "an emptied field means 0";
}

TEST(GVOffsetTransformAccessory, DragsAddToTheOffsetAndShiftKeepsTheLine) {
    Offsetting o(QSize(300, 200));
    ASSERT_TRUE(o.accessory);
    // Starting from 5 rather than 0 shows that a drag adds to the offset and does not replace it.
    o.accessory->setXOffset(5);
    // A press with its drags queued for the loop: Shift snaps (30.7, 12.9) onto the horizontal.
    for (QPointF p : {QPointF(20, 11), QPointF(30.7, 12.9)})
        o.w.canvas->queEventOfType(ns::Event::LeftMouseDragged)->setCanvasLocation(p);
    // The release lies far from the last drag on purpose: if its point counted, x would come to 5
    // + 80 = 85 instead of 25.
    o.w.canvas->queEventOfType(ns::Event::LeftMouseUp)->setCanvasLocation(QPointF(90, 90));
    // The drags and the release must be in the queue before mouseDown is called, because it takes
    // them in its own loop until the release.
    AccessoryWindow::holding(KLEventAdditions::ShiftKeyBit, [&] {
        o.accessory->mouseDown(GVEvent::eventWithLocationInCanvas(QPointF(10, 10)), o.w.canvas);
    });
    // From the press at x = 10 to the last drag at 30.7 is 20.7, of which the whole 20 pixels
    // count.
    EXPECT_EQ(o.accessory->xOffset(), 25) << "5 before, plus 20";
    EXPECT_EQ(o.accessory->yOffset(), 0) << "the release's own point is not applied";
    // A press on the canvas widget goes to the accessory.
    o.w.pressAndDrag(QPointF(100, 100), {QPointF(120, 100), QPointF(140, 100)});
    // The 25 from before plus a drag of 40. The tolerance allows one widget pixel, which is 1 /
    // scale canvas pixels, and one more for the whole-number offset.
    EXPECT_NEAR(double(o.accessory->xOffset()), 65, 1 / o.w.canvas->scale() + 1);
}

TEST(GVOffsetTransformAccessory, EveryToolIsRefusedAndEscapeLeavesTheLayer) {
    MessageRecorder recorder;
    Offsetting o(QSize(100, 100));
    ASSERT_TRUE(o.accessory);
    const quint64 before = checksum(o.w.layer, QRectF(0, 0, 100, 100));
    for (qint64 tag : {1, 10, 16, 20, 23})
        EXPECT_FALSE(o.accessory->toolPaletteShouldEnableTool(nullptr, tag)) << "tool " << tag;
    o.w.palette->toolButtonsView()->selectButtonActionWithTag(16);
    EXPECT_EQ(offsetOf(o.w), o.accessory);
    EXPECT_TRUE(recorder.messages.contains(
        QStringLiteral("Please finish the Offset and Wrap Layer operation before switching tools")));
    // An offset is pending when Escape comes, so the cancel has something to discard.
    o.accessory->setXOffset(30);
    o.w.key(Qt::Key_Escape);
    EXPECT_FALSE(o.w.canvas->currentAccessory());
    EXPECT_EQ(checksum(o.w.layer, QRectF(0, 0, 100, 100)), before) << "a cancel changes nothing";
}

TEST(GVOffsetTransformAccessory, TheSelectionNeitherLimitsNorFollowsAndOneUndoRestores) {
    AccessoryWindow w(QSize(200, 100));
    w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(10, 10, 30, 30)), 0, false);
    AccessoryWindow::spin();
    const QRectF selection = w.canvas->selectionBounds();
    sendCommand(w, QStringLiteral("beginLayerOffset:"));
    auto accessory = offsetOf(w);
    ASSERT_TRUE(accessory);
    const quint64 before = checksum(w.layer, QRectF(0, 0, 200, 100));
    accessory->setXOffset(50);
    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.canvas->currentAccessory());
    // Column 150 shows column 150 - 50 = 100, and the point lies well outside the selected square
    // of 10 to 40.
    EXPECT_EQ(w.pixel(QPointF(150, 60)), rampPixel(100, 60, QSize(200, 100))) << "outside the selection too";
    EXPECT_EQ(w.canvas->selectionBounds(), selection) << "the selection stays";
    ns::UndoManager *undo = w.document->undoManager();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(checksum(w.layer, QRectF(0, 0, 200, 100)), before) << "one undo restores the layer";
}

TEST(GVOffsetTransformAccessory, ALinkedMaskShiftsWithTheLayerAnUnlinkedOneStays) {
    for (bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked" : "unlinked");
        // A new window for each turn, so the unlinked case does not start from a mask that is
        // already shifted.
        AccessoryWindow w(QSize(200, 100));
        w.layer->addMask();
        auto mask = std::dynamic_pointer_cast<GVMaskLayer>(w.layer->mask());
        ASSERT_TRUE(mask);
        // Black on the left half, white on the right.
        const Pixels half = Pixels::make(
            200, 100, [](int x, int) { return x < 100 ? QColor(0, 0, 0) : QColor(255, 255, 255); });
        mask->setCIImage(ci::CIImage::imageWithCGImage(half.image()));
        w.layer->setMaskIsLinked(linked);
        // The layer is selected before the command, so that the offset starts on the layer and the
        // mask can move only through its link.
        w.document->selectLayer(w.layer);
        if (auto *undo = w.document->undoManager()) undo->removeAllActions();
        sendCommand(w, QStringLiteral("beginLayerOffset:"));
        auto accessory = offsetOf(w);
        ASSERT_TRUE(accessory);
        accessory->setXOffset(50);
        w.key(Qt::Key_Return);
        EXPECT_FALSE(w.canvas->currentAccessory());
        // Column 60 was black; shifted by 50 it shows column 10 (black) either way, column 120 shows
        // column 70 (black) only when the mask moved.
        EXPECT_EQ(pixelOf(mask, QPointF(120, 50))[0], linked ? 0 : 255);
    }
}
