/*
 * Presses the mouse on a canvas with different tools, modifiers and selections, and checks who
 * takes the press. There are three main witnesses: the recording layer counts the presses that
 * reach it, the operations log names the gestures that were started, and the notices hold
 * refusals. Gestures that track the mouse read later events from the canvas's queue, so those
 * events are queued before the press is sent.
 */
#include "InteractionTestSupport.h"

#include "layers/GVSelectionMask.h"

#include <gtest/gtest.h>

namespace {
constexpr quint64 kShift = ns::Event::ShiftKeyMask, kOption = ns::Event::OptionKeyMask,
                  kControl = ns::Event::ControlKeyMask, kCommand = ns::Event::CommandKeyMask;
} // namespace

TEST(GVCanvasMouseDown, AClickBlockTakesThePressAndNothingElseSeesIt) {
    RoadCanvas w;
    auto layer = w.addRecordingLayer();
    w.road.toolTag = 26;
    int first = 0, second = 0;
    w.canvas->resetCursorRects();
    w.canvas->addCanvasCursorRect(QRectF(0, 0, 20, 20), nullptr,
                                  [&](GVLayerCanvasServices &, const QVariantMap &) { ++first; });
    w.canvas->addCanvasCursorRect(QRectF(0, 0, 20, 20), nullptr,
                                  [&](GVLayerCanvasServices &, const QVariantMap &) { ++second; });
    // Both regions cover (5, 5). The one added first takes the press, and the search ends there,
    // so the second block does not run and the brush never reaches the layer.
    w.canvas->mouseDown(w.press({5, 5}));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(layer->presses, 0);
    // The regions were rebuilt from the canvas's state: only the brush's cursor-only region is left.
    for (const auto &region : w.canvas->cursorRegions())
        EXPECT_FALSE(region.block);
    // A region without a click block lets the press through.
    w.canvas->addCanvasCursorRect(QRectF(0, 0, 20, 20), nullptr, {});
    w.canvas->mouseDown(w.press({5, 5}));
    EXPECT_EQ(layer->presses, 1);
}

TEST(GVCanvasMouseDown, ModifierGesturesAndTools) {
    struct Case {
        const char *name;
        int tool;
        quint64 flags;
        QPointF at;
        int layerPresses;
        QString operation;
    };
    const Case cases[] = {
        {"plain brush press reaches the layer", 26, 0, {5, 5}, 1, ""},
        {"command+control drags the layer out", 26, kCommand | kControl, {5, 5}, 0, "drag out"},
        {"adding option makes it an ordinary press", 16, kCommand | kControl | kOption, {5, 5}, 1, ""},
        {"pan tool", 22, 0, {5, 5}, 0, "action 7"},
        {"measuring ruler (the canvas's rulers take it)", 45, 0, {5, 5}, 0, ""},
        {"flood fill with shift inside the image", 12, kShift, {5, 5}, 1, ""},
        {"rectangular selection", 10, 0, {5, 5}, 0, "box selection"},
        {"elliptical selection", 19, 0, {5, 5}, 0, "oval selection"},
    };
    for (const Case &c : cases) {
        // A new canvas for each case keeps the press count, the log and the ruler frames from
        // carrying over.
        RoadCanvas w;
        auto layer = w.addRecordingLayer();
        w.road.toolTag = c.tool;
        // The ruler tool's placing drag ends at the mouse-up.
        if (c.tool == 45) w.canvas->queEventOfType(ns::Event::LeftMouseUp);
        w.canvas->mouseDown(w.press(c.at, c.flags));
        if (c.tool == 45) {
            // The ruler tool reaches neither the layer nor the log, so the new ruler frame is the
            // only sign that the press was taken.
            EXPECT_EQ(w.canvas->canvasRulerFrames().size(), 1u) << c.name;
        }
        EXPECT_EQ(layer->presses, c.layerPresses) << c.name;
        // The whole log is compared, so an unexpected extra operation fails the case, and an empty
        // string means that nothing was started.
        EXPECT_EQ(w.operations->log.join(","), c.operation) << c.name;
    }
}

TEST(GVCanvasMouseDown, ShiftFloodFillOutsideTheImageSetsTheBackdrop) {
    RoadCanvas w;
    auto layer = w.addRecordingLayer();
    w.road.toolTag = 12;
    // Only x = -5, left of the image, sets this apart from the flood fill case in the table above,
    // where the same tool and modifier send the press to the layer.
    w.canvas->mouseDown(w.press({-5, 5}, kShift));
    ASSERT_TRUE(w.canvas->bgColor());
    EXPECT_EQ(*w.canvas->bgColor(), QColor(10, 20, 30));
    EXPECT_EQ(layer->presses, 0);
}

TEST(GVCanvasMouseDown, OptionClickGrabsTheColourButNotWithCommand) {
    RoadCanvas w;
    auto layer = w.addRecordingLayer();
    w.road.toolTag = 15;
    w.canvas->mouseDown(w.press({5, 5}, kOption));
    ASSERT_EQ(w.road.activeColors.size(), 1u);
    EXPECT_EQ(w.road.activeColors[0].red(), 200);
    EXPECT_EQ(layer->presses, 0);
    // Adding Command turns the click back into an ordinary press: the list of picked colours stays
    // at one entry and the layer gets its first press.
    w.canvas->mouseDown(w.press({5, 5}, kOption | kCommand));
    EXPECT_EQ(w.road.activeColors.size(), 1u);
    EXPECT_EQ(layer->presses, 1);
}

TEST(GVCanvasMouseDown, SelectionToolInsideTheSelectionMovesTheOutline) {
    RoadCanvas w;
    w.addRecordingLayer();
    w.road.toolTag = 10;
    w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(0, 0, 20, 20)), 0, false);
    ASSERT_TRUE(w.canvas->hasSelection());
    w.canvas->mouseDown(w.press({5, 5}));
    // Shift at the same point starts a new box selection instead of moving the outline. Setting
    // the mode to 1 does the same without a modifier, so the log ends with two box selections.
    w.canvas->mouseDown(w.press({5, 5}, kShift));
    w.road.mode = 1;
    w.canvas->mouseDown(w.press({5, 5}));
    EXPECT_EQ(w.operations->log.join(","), "move marque,box selection,box selection");
    // The Move tool on a bitmap layer moves the selected pixels; a double click transforms.
    w.operations->log.clear();
    w.road.toolTag = 16;
    w.canvas->mouseDown(w.press({5, 5}));
    EXPECT_EQ(w.operations->log.join(","), "move pixels");
}

TEST(GVCanvasMouseDown, RefusalsOnGroupsAndShapeLayers) {
    {
        RoadCanvas w;
        w.addRecordingLayer();
        auto group = GVGroupLayer::layerWithSize(w.document->canvasSize(), w.document);
        w.document->baseGroup()->addLayer(group);
        w.document->selectLayer(group);
        w.road.toolTag = 26;
        std::vector<QString> notices;
        // The presenter is static and captures the local vector by reference. It has to be cleared
        // before the vector goes out of scope, or a later notice would write to a dead object.
        GVCanvas::setNotificationPresenter(
            [&](GVCanvas *, const QString &text, int) { notices.push_back(text); });
        w.canvas->mouseDown(w.press({5, 5}));
        GVCanvas::setNotificationPresenter({});
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], "Sorry, but I can't draw or erase on the selected group layer.");
    }
    RoadCanvas w;
    auto shape = std::make_shared<FakeShapeLayer>();
    shape->setSize(w.document->canvasSize());
    shape->setDocument(w.document);
    w.document->baseGroup()->addLayer(shape);
    w.document->selectLayer(shape);
    std::vector<QString> notices;
    GVCanvas::setNotificationPresenter(
        [&](GVCanvas *, const QString &text, int) { notices.push_back(text); });
    w.road.toolTag = 27;
    w.canvas->mouseDown(w.press({5, 5}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Shape layers can't use this tool.");
    // The Pencil adds a bitmap layer and sends it the press.
    auto added = std::make_shared<RecordingBitmapLayer>();
    added->setSize(w.document->canvasSize());
    added->setDocument(w.document);
    // The layer must be in place before the press, since the canvas obtains its new bitmap layer
    // from here while handling it. The shape layer stays at zero presses for both tools.
    w.road.newLayer = added;
    w.road.toolTag = 17;
    w.canvas->mouseDown(w.press({5, 5}));
    GVCanvas::setNotificationPresenter({});
    EXPECT_EQ(added->presses, 1);
    EXPECT_EQ(shape->presses, 0);
}

TEST(GVCanvasMouseDown, PencilBrushSizeDragNeverBelowAHundredth) {
    RoadCanvas w;
    w.addRecordingLayer();
    w.road.toolTag = 17;
    ScopedPreference size(QStringLiteral("pixelBrushSize"), 3.0);
    // A drag 10 points to the left, then the release.
    const QWidget *top = w.canvas->window();
    auto at = [&](double x) {
        return ns::Event::mouseEvent(ns::Event::LeftMouseDragged, {x, 10}, 0, 0, const_cast<QWidget *>(top));
    };
    // The system event carries no modifier flags. Option and Control are set on the wrapping
    // event, and together they make the Pencil's press a size drag.
    auto start = std::make_shared<GVEvent>(
        ns::Event::mouseEvent(ns::Event::LeftMouseDown, {100, 10}, 0, 0, const_cast<QWidget *>(top)));
    start->setOptionKeyDown(true);
    start->setControlKeyDown(true);
    // The queued event starts with type 0 and gets its drag type and window position from the
    // system event. Moving from x = 100 to 90 would take the size of 3 below the minimum, so it
    // stops at 0.01.
    w.canvas->queEventOfType(0)->setSystemEvent(at(90));
    w.canvas->queEventOfType(ns::Event::LeftMouseUp);
    w.canvas->mouseDown(start);
    // Compared in single precision, so a size stored as a float still matches after it is read
    // back as a double.
    EXPECT_FLOAT_EQ(float(ns::UserDefaults::standardUserDefaults().doubleForKey("pixelBrushSize")), 0.01f);
}

TEST(GVCanvasMouseDown, MiddleButtonScrollsByHandAndQueuedBlocksRunOnceAfterThePress) {
    RoadCanvas w;
    auto layer = w.addRecordingLayer();
    w.road.toolTag = 26;
    // The middle button starts the same "action 7" as the pan tool, although the brush is
    // selected. The layer does not see this press: its final count of 2 comes from the two left
    // presses below.
    w.canvas->otherMouseDown(w.press({5, 5}, 0, ns::Event::OtherMouseDown));
    EXPECT_EQ(w.operations->log.join(","), "action 7");
    int ran = 0;
    bool inPress = true;
    // The flag starts as true, so a block that never ran could not pass the check. It must turn
    // false, because the block runs once the canvas has left its mouse-down state. The second
    // press does not run it again.
    w.canvas->dispatchAfterMouseDown([&] {
        ++ran;
        inPress = w.canvas->isInMouseDown();
    });
    w.canvas->mouseDown(w.press({5, 5}));
    w.canvas->mouseDown(w.press({5, 5}));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(inPress);
    EXPECT_EQ(layer->presses, 2);
}

TEST(GVCanvasMouseDown, ADoubleClickInTheSelectionTransformsItWhenThePreferenceIsOn) {
    RoadCanvas w;
    auto layer = w.addRecordingLayer();
    w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(0, 0, 20, 20)), 0, false);
    auto doubleClick = [&](QPointF at, quint64 flags) {
        auto event = w.press(at, flags);
        // Replaces the system event with one whose click count is 2. That event has an empty
        // location, so the canvas location is set again afterwards.
        event->setSystemEvent(
            ns::Event::mouseEvent(ns::Event::LeftMouseDown, {}, flags, 0, w.canvas->window(), 2));
        event->setCanvasLocation(at);
        return event;
    };
    struct Case {
        int tool;
        bool preference;
        quint64 flags;
        QPointF at;
        const char *expected;
    };
    const Case cases[] = {
        {16, false, 0, {5, 5}, "move pixels"},
        {16, true, 0, {5, 5}, "transform"},
        {26, true, kCommand, {5, 5}, "transform"},
        {16, true, 0, {30, 25}, ""}, // outside the selection: the layer's press
    };
    // The cases share one canvas and its selection, so the log is cleared each time while the
    // layer's press count adds up. The final count of 1 comes from the last case, whose point (30,
    // 25) lies outside the 20 by 20 selection.
    for (const Case &c : cases) {
        ScopedPreference transforms(QStringLiteral("doubleClickTransformsBitmapSelections"), c.preference);
        w.operations->log.clear();
        w.road.toolTag = c.tool;
        w.canvas->mouseDown(doubleClick(c.at, c.flags));
        EXPECT_EQ(w.operations->log.join(","), c.expected) << c.tool << " " << c.preference;
    }
    EXPECT_EQ(layer->presses, 1);
}
