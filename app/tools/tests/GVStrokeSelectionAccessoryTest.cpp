// Stroking the selection on the real document window: the Stroke Selection command through the
// responder chain on a 100 × 100 square selection of a white layer, the palette's controls, Return
// and Escape; judged by the committed pixels of one row across the square's left edge.

#include "TransformTestSupport.h"

#include "ns/PopUpButton.h"
#include "ns/UserDefaults.h"
#include "tools/GVStrokeSelectionAccessory.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace transformtest;

namespace {

// The row at y 150 that the tests read crosses the middle of this square, well away from its
// corners.
const QRectF kSquare(100, 100, 100, 100);

// Null when no accessory is current or when it is of another type, so the callers assert the
// result before using it.
std::shared_ptr<GVStrokeSelectionAccessory> strokeOf(const AccessoryWindow &w) {
    return std::dynamic_pointer_cast<GVStrokeSelectionAccessory>(w.canvas->currentAccessory());
}

// A white 300 × 300 layer with the square selected and the stroke accessory already open. The
// window is declared before the accessory pointer, so the pointer is released before the window is
// destroyed.
struct Stroking {
    AccessoryWindow w{QSize(300, 300)};
    std::shared_ptr<GVStrokeSelectionAccessory> accessory;
    Stroking() {
        // A committed stroke leaves its width and antialias setting behind in the defaults;
        // removing them keeps one test's values from becoming the next test's starting values.
        for (const char *key : {"lastStrokeSelectionLineWidth", "lastStrokeSelectionAntiAlias"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
        placePicture(w, Pixels::make(300, 300, [](int, int) { return QColor(255, 255, 255); }), QPointF());
        w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(kSquare), 0, false);
        AccessoryWindow::spin();
        // Drops the steps made by the set-up, so that what can be undone afterwards comes from the
        // stroke.
        if (auto *undo = w.document->undoManager()) undo->removeAllActions();
        start();
    }
    // Leaves `accessory` null when the command installs nothing, which the tests assert.
    // Antialiasing is off so that edge pixels are pure black, red or white; blended ones would
    // read as '?'. The three colours tell stroke, fill and untouched layer apart.
    void start() {
        sendCommand(w, QStringLiteral("strokeSelection:"));
        accessory = strokeOf(w);
        if (!accessory) return;
        accessory->setAntialias(false);
        accessory->setStrokeColor(cg::Color::rgb(0, 0, 0, 1));
        accessory->setFillColor(cg::Color::rgb(1, 0, 0, 1));
    }
    // 'k' black, 'r' red, 'w' white, '?' anything else, for the columns of the middle row.
    char at(int x) const {
        const auto p = pixelOf(w.layer, QPointF(x, 150));
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) return 'k';
        if (p[0] == 255 && p[1] == 0 && p[2] == 0) return 'r';
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) return 'w';
        return '?';
    }
    // The end column is left out: row(85, 116) gives 31 letters for columns 85 to 115, and the
    // letter at index 15 is column 100, the first inside the square.
    std::string row(int from, int to) const {
        std::string s;
        for (int x = from; x < to; ++x)
            s += at(x);
        return s;
    }
};

} // namespace

TEST(GVStrokeSelectionAccessory, TheBandLiesInsideCentredOrOutsideTheOutline) {
    struct Case {
        const char *name;
        quint64 align;
        bool fill;
        bool stroke;
        // Columns 85 to 115 of the middle row: the square's left edge is between 99 and 100.
        const char *expected;
    };
    // With a width of 10 the band covers columns 100 to 109 inside, 90 to 99 outside and 95 to 104
    // centred, so the black letters start at index 15, 5 and 10. The fill starts at column 100 and
    // shows where the band does not cover it.
    const Case cases[] = {
        {"inside 10", GVStrokeSelectionAccessory::Inside, false, true, "wwwwwwwwwwwwwwwkkkkkkkkkkwwwwww"},
        {"outside 10", GVStrokeSelectionAccessory::Outside, false, true, "wwwwwkkkkkkkkkkwwwwwwwwwwwwwwww"},
        {"centre 10, five on each side", GVStrokeSelectionAccessory::Centre, false, true,
         "wwwwwwwwwwkkkkkkkkkkwwwwwwwwwww"},
        {"outside with the fill under it, unclipped", GVStrokeSelectionAccessory::Outside, true, true,
         "wwwwwkkkkkkkkkkrrrrrrrrrrrrrrrr"},
        {"inside over the fill", GVStrokeSelectionAccessory::Inside, true, true,
         "wwwwwwwwwwwwwwwkkkkkkkkkkrrrrrr"},
        {"the fill alone", GVStrokeSelectionAccessory::Centre, true, false,
         "wwwwwwwwwwwwwwwrrrrrrrrrrrrrrrr"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, since Return changes the layer and a band from the case
        // before would show in the row.
        Stroking s;
        ASSERT_TRUE(s.accessory) << "Stroke Selection installs the accessory";
        s.accessory->setShapeStrokeWidth(10);
        s.accessory->setLineStrokeAlignStyle(c.align);
        s.accessory->setHasShapeFill(c.fill);
        s.accessory->setHasShapeStroke(c.stroke);
        // Return commits with the settings made so far and closes the accessory, so the setters
        // have to come before it. The row is then read from the layer itself.
        s.w.key(Qt::Key_Return);
        EXPECT_FALSE(s.w.canvas->currentAccessory());
        EXPECT_EQ(s.row(85, 116), c.expected);
    }
}

TEST(GVStrokeSelectionAccessory, AHoveredBlendModeShowsAtOnce) {
    Stroking s;
    ASSERT_TRUE(s.accessory);
    s.accessory->setShapeStrokeWidth(10);
    s.accessory->setLineStrokeAlignStyle(GVStrokeSelectionAccessory::Inside);
    // Reads the accessory's preview image and not the layer: nothing is committed in this test, so
    // the change has to show here.
    auto previewAt = [&](int x) {
        return renderPixels(s.accessory->imageForLayerPreview(*s.w.layer), QRectF(x, 150, 1, 1)).bytes;
    };
    // Column 105 lies in the inside band, which covers 100 to 109.
    EXPECT_EQ(previewAt(105)[0], 0) << "normal: the black band";
    ns::PopUpButton *popUp = s.accessory->blendModesPopup();
    ASSERT_TRUE(popUp);
    ns::MenuItem *lighten = popUp->itemWithTitle(QStringLiteral("Lighten"));
    ASSERT_TRUE(lighten);
    // The item is hovered and not chosen; that alone has to set the blend mode.
    lighten->hover();
    EXPECT_EQ(s.accessory->blendMode(), int(lighten->tag()));
    // Lighten keeps the larger value of each channel: max(0, 255) = 255.
    EXPECT_EQ(previewAt(105)[0], 255) << "black lightening white shows white";
}

TEST(GVStrokeSelectionAccessory, TheNextStrokeStartsWithTheLastCommittedWidthAndAntialias) {
    Stroking s;
    ASSERT_TRUE(s.accessory);
    s.accessory->setShapeStrokeWidth(7);
    s.w.key(Qt::Key_Return);
    ASSERT_FALSE(s.w.canvas->currentAccessory());
    // The command is sent directly and not through start(), which would switch antialiasing off
    // itself and hide whether the setting was remembered.
    sendCommand(s.w, QStringLiteral("strokeSelection:"));
    auto next = strokeOf(s.w);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->lineWidthTextField()->text(), QStringLiteral("7"));
    EXPECT_FALSE(next->antiAliasButton()->isChecked());
}

TEST(GVStrokeSelectionAccessory, EscapeLeavesTheLayerAndTheOutlineAsTheyWere) {
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "outline hidden before" : "outline shown before");
        // Built without Stroking, because the outline's visibility has to be set before the
        // command is sent.
        AccessoryWindow w(QSize(300, 300));
        w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(kSquare), 0, false);
        w.canvas->setHideSelection(hidden);
        AccessoryWindow::spin();
        const quint64 before = checksum(w.layer, QRectF(0, 0, 300, 300));
        sendCommand(w, QStringLiteral("strokeSelection:"));
        auto accessory = strokeOf(w);
        ASSERT_TRUE(accessory);
        EXPECT_TRUE(w.canvas->hideSelection()) << "the outline hides while the stroke shows";
        // Gives the stroke a visible width, so that Escape has something to throw away.
        accessory->setShapeStrokeWidth(12);
        AccessoryWindow::spin();
        w.key(Qt::Key_Escape);
        EXPECT_FALSE(w.canvas->currentAccessory());
        // The earlier state has to return, not simply a visible outline; the run with `hidden`
        // true tells the two apart.
        EXPECT_EQ(w.canvas->hideSelection(), hidden);
        EXPECT_EQ(checksum(w.layer, QRectF(0, 0, 300, 300)), before);
    }
}

TEST(GVStrokeSelectionAccessory, OneUndoTakesTheCommittedBandAway) {
    Stroking s;
    ASSERT_TRUE(s.accessory);
    // Taken with the accessory already open but before Return, so it stands for the layer without
    // the band.
    const quint64 before = checksum(s.w.layer, QRectF(0, 0, 300, 300));
    s.accessory->setShapeStrokeWidth(10);
    s.w.key(Qt::Key_Return);
    // Without this check the comparison after the undo would also pass if Return had drawn
    // nothing.
    EXPECT_NE(checksum(s.w.layer, QRectF(0, 0, 300, 300)), before);
    ns::UndoManager *undo = s.w.document->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Stroke Selection"));
    undo->undo();
    EXPECT_EQ(checksum(s.w.layer, QRectF(0, 0, 300, 300)), before);
}
