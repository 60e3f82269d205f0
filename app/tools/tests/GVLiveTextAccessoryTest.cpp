// Live text on the real document window, over a committed picture of "HELLO" above "WORLD" in
// 48-pixel black capitals on white (tests/data/hello-world.png, 360 × 240): the Live Text tool is
// chosen as the user chooses it, the lines are picked with clicks and rubber bands, and the results
// are read from the blocks, the clipboard and the canvas's messages.

#include "TransformTestSupport.h"

#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"
#include "tools/GVLiveTextAccessory.h"

#include <QImage>

using namespace transformtest;

namespace {

const QString kPlainText = QStringLiteral("public.utf8-plain-text");

std::shared_ptr<GVLiveTextAccessory> liveTextOf(const AccessoryWindow &w) {
    return std::dynamic_pointer_cast<GVLiveTextAccessory>(w.canvas->currentAccessory());
}

cg::ImageRef fixture() {
    QImage image(QStringLiteral(ORVIA_TEST_DATA_DIR "/hello-world.png"));
    EXPECT_FALSE(image.isNull()) << "the committed picture";
    return cg::Image::createFromQImage(image.convertToFormat(QImage::Format_RGBA8888_Premultiplied),
                                       cg::ColorSpace::sRGB());
}

struct LiveText {
    MessageRecorder recorder;
    AccessoryWindow w{QSize(360, 240)};
    std::shared_ptr<GVLiveTextAccessory> accessory;
    explicit LiveText(bool blank = false) {
        if (!blank) {
            w.layer->setCGImage(fixture());
            if (auto *undo = w.document->undoManager()) undo->removeAllActions();
        }
        ns::Pasteboard::generalPasteboard().declareTypes({kPlainText});
        ns::Pasteboard::generalPasteboard().setString(QStringLiteral("before"), kPlainText);
        w.palette->toolButtonsView()->selectButtonActionWithTag(47);
        AccessoryWindow::spin();
        accessory = liveTextOf(w);
        // The engine loads its language data first: a generous bound on a busy machine.
        if (accessory) {
            EXPECT_TRUE(waitFor([this] { return accessory->recognitionFinished(); }, 60000));
        }
        AccessoryWindow::spin();
    }
    GVLiveTextBlockPtr block(const QString &text) const {
        for (const auto &b : accessory->foundTextBlocks())
            if (b->string == text) return b;
        return nullptr;
    }
    QString clipboard() const { return ns::Pasteboard::generalPasteboard().stringForType(kPlainText); }
    // A press and release on the canvas widget at the middle of the block, with the keys held.
    void click(const GVLiveTextBlockPtr &b, Qt::KeyboardModifiers modifiers = {}) {
        w.pressAndDrag(b->bounds.center(), {}, modifiers);
        AccessoryWindow::spin();
    }
    // A rubber band from the press through the points (canvas pixels), exact, through the loop's queue.
    void band(QPointF from, QPointF to) {
        w.canvas->queEventOfType(ns::Event::LeftMouseDragged)->setCanvasLocation(to);
        w.canvas->queEventOfType(ns::Event::LeftMouseUp)->setCanvasLocation(to);
        accessory->mouseDown(GVEvent::eventWithLocationInCanvas(from), w.canvas);
    }
};

} // namespace

TEST(GVLiveTextAccessory, TwoLinesAreFoundWithTheirPlaces) {
    LiveText t;
    ASSERT_TRUE(t.accessory) << "choosing the Live Text tool installs the accessory";
    ASSERT_EQ(t.accessory->foundTextBlocks().size(), 2u);
    auto hello = t.block(QStringLiteral("HELLO")), world = t.block(QStringLiteral("WORLD"));
    ASSERT_TRUE(hello && world);
    EXPECT_GT(hello->bounds.y(), world->bounds.bottom()) << "HELLO lies above WORLD (y up)";
    // The capitals are about 35 pixels high and start 40 pixels from the left.
    EXPECT_NEAR(hello->bounds.x(), 40, 6);
    EXPECT_NEAR(hello->bounds.height(), 35, 8);
    EXPECT_NEAR(world->bounds.y(), 240 - 185, 6) << "WORLD's baseline";
    EXPECT_EQ(t.clipboard(), QStringLiteral("before")) << "nothing copied before a pick";
}

TEST(GVLiveTextAccessory, PicksCopyTheLinesTopFirst) {
    LiveText t;
    ASSERT_TRUE(t.accessory);
    auto hello = t.block(QStringLiteral("HELLO")), world = t.block(QStringLiteral("WORLD"));
    ASSERT_TRUE(hello && world);
    t.click(world);
    EXPECT_EQ(t.clipboard(), QStringLiteral("WORLD"));
    t.click(hello, Qt::ShiftModifier);
    EXPECT_EQ(t.clipboard(), QStringLiteral("HELLO\nWORLD")) << "top line first, one line feed";
    EXPECT_TRUE(t.recorder.messages.contains(QStringLiteral("Text copied to the clipboard")));
    t.click(hello, Qt::ShiftModifier);
    EXPECT_EQ(t.clipboard(), QStringLiteral("HELLO\nWORLD")) << "no line twice";
    t.click(world, Qt::ControlModifier);
    EXPECT_EQ(t.accessory->selectedTextBlocks().size(), 1u) << "Ctrl on a picked line removes it";
    EXPECT_EQ(t.clipboard(), QStringLiteral("HELLO"));
    t.click(world);
    EXPECT_EQ(t.clipboard(), QStringLiteral("WORLD")) << "a plain click replaces the pick";
}

TEST(GVLiveTextAccessory, RubberBands) {
    LiveText t;
    ASSERT_TRUE(t.accessory);
    auto world = t.block(QStringLiteral("WORLD"));
    ASSERT_TRUE(world);
    const QRectF b = world->bounds;
    // From below the line up to half a pixel into its bottom edge.
    t.band(QPointF(b.x() - 5, b.y() - 20), QPointF(b.x() + 10, b.y() + 0.5));
    EXPECT_EQ(t.accessory->selectedTextBlocks().size(), 1u) << "touching the edge picks it";
    EXPECT_EQ(t.clipboard(), QStringLiteral("WORLD"));
    EXPECT_TRUE(t.accessory->rubberbandRect().isNull()) << "the band goes at the release";
    // A drag that ends where it began picks nothing and clears the pick.
    t.band(QPointF(300, 10), QPointF(300, 10));
    EXPECT_TRUE(t.accessory->selectedTextBlocks().empty());
    EXPECT_EQ(t.clipboard(), QStringLiteral("WORLD")) << "nothing copied for an empty pick";
}

TEST(GVLiveTextAccessory, ABlankPictureSaysNoTextFound) {
    LiveText t(true);
    ASSERT_TRUE(t.accessory);
    EXPECT_TRUE(t.accessory->foundTextBlocks().empty());
    EXPECT_TRUE(t.recorder.messages.contains(QStringLiteral("No text found.")));
}

TEST(GVLiveTextAccessory, ChoosingTheTextToolEndsLiveTextAndSwitches) {
    LiveText t;
    ASSERT_TRUE(t.accessory);
    EXPECT_FALSE(t.w.document->undoManager()->canUndo()) << "installing it is no undo step";
    t.w.palette->toolButtonsView()->selectButtonActionWithTag(20);
    AccessoryWindow::spin();
    EXPECT_FALSE(t.w.canvas->currentAccessory());
    EXPECT_EQ(t.w.palette->selectedToolTag(), 20);
}

// Over each found line the cross hair carries the bubble "Copy" (taller than the cross hair alone);
// with the cursor tooltips off it is the plain cross hair.
TEST(GVLiveTextAccessory, TheCursorOverALineCarriesTheCopyBubble) {
    LiveText t;
    ASSERT_TRUE(t.accessory);
    ASSERT_EQ(t.accessory->foundTextBlocks().size(), 2u);
    auto regionCursors = [&] {
        std::vector<ns::CursorPtr> cursors;
        t.w.canvas->resetCursorRects();
        for (const auto &region : t.w.canvas->cursorRegions())
            for (const auto &b : t.accessory->foundTextBlocks())
                if (region.rect == b->bounds) cursors.push_back(region.cursor);
        return cursors;
    };
    const std::vector<ns::CursorPtr> bubbled = regionCursors();
    ASSERT_EQ(bubbled.size(), 2u);
    for (const ns::CursorPtr &c : bubbled) {
        ASSERT_TRUE(c);
        EXPECT_GT(c->image().deviceIndependentSize().height(), 17 + 10) << "the bubble sits above";
        EXPECT_GE(c->image().deviceIndependentSize().width(), 30);
    }
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("hideCursorTooltips"));
    const std::vector<ns::CursorPtr> plain = regionCursors();
    defaults.removeObjectForKey(QStringLiteral("hideCursorTooltips"));
    ASSERT_EQ(plain.size(), 2u);
    for (const ns::CursorPtr &c : plain)
        EXPECT_EQ(c->qcursor().shape(), Qt::CrossCursor);
}
