// The bitmap layer's region tools (paint bucket, instant alpha) and its tool entry, driven by scripted
// event sequences through a canvas double, on the real seed fill.

#include "FillTestSupport.h"

#include "foundation/KLAlert.h"
#include "ns/UserDefaults.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// The numbers are tool tags: a test puts one into canvas->toolTag and the layer's mouseDown picks
// the tool from it. Paint bucket and instant alpha are judged by the pixels they leave, while
// brush, repair and generative fill are replaced by recorded entries, so only the choice of tool
// is checked for them.
constexpr int kPaintBucket = 12;
constexpr int kInstantAlpha = 32;
constexpr int kMove = 16;
constexpr int kBrush = 26;
constexpr int kRepair = 49;
constexpr int kGenerativeFill = 50;

// Sets a preference for the test's duration.
struct Preference {
    // The value goes into the process-wide defaults, so the object must be created before the call
    // that reads the preference and stay in scope until that call is over.
    Preference(const QString &key, const QVariant &value) : key(key) {
        ns::UserDefaults::standardUserDefaults().setObject(value, key);
    }
    // The key is removed, not set back to an earlier value. Two objects for the same key therefore
    // leave it unset as soon as the inner one ends.
    ~Preference() { ns::UserDefaults::standardUserDefaults().removeObjectForKey(key); }
    QString key;
};

// Answers every alert with its first button and records the messages.
struct AlertRecorder {
    AlertRecorder() {
        // The responder keeps a pointer to this object, so the recorder must stay where it was
        // built for as long as it is installed. The destructor puts the previous responder back
        // before the lists go away.
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            titles << request.messageText;
            messages << request.informativeText;
            return KLAlert::Response{};
        });
    }
    ~AlertRecorder() { KLAlert::setAutomaticResponder(previous); }
    KLAlert::Responder previous;
    QStringList titles, messages;
};

// Counts the calls of registered tool entries for the test's duration.
struct EntryRecorder {
    explicit EntryRecorder(std::vector<int> tags) : tags(std::move(tags)) {
        // The parameter of the same name has been moved from by now, so the loop has to read the
        // member through this->. Each lambda appends its own tag to calls, which keeps the order
        // of the calls as well as their number.
        for (int tag : this->tags)
            GVBitmapLayer::registerToolEntry(tag,
                                             [this, tag](GVBitmapLayer &, const ns::Event &,
                                                         GVLayerCanvasServices &) { calls.push_back(tag); });
    }
    ~EntryRecorder() {
        // Registering nullptr takes the recording lambda out before the object it points to is
        // destroyed. An entry that was registered earlier for the same tag does not come back.
        for (int tag : tags)
            GVBitmapLayer::registerToolEntry(tag, nullptr);
    }
    std::vector<int> tags;
    std::vector<int> calls;
};

// Grey bands of 10 columns each, 10 rows high.
Pixels bands(std::vector<int> greys) {
    // The column divided by ten picks the band: bands({100, 115, 130}) is 30 by 10 pixels, and
    // column 17 gives index 1, grey 115. A full band thus counts 100 pixels in the checks below.
    return Pixels::make(int(greys.size()) * 10, 10, [&](int x, int) {
        const int g = greys[size_t(x / 10)];
        return QColor(g, g, g);
    });
}

// How many pixels of a column band [from, to) have the colour (opaque).
int countColour(const Pixels &pixels, int from, int to, QColor color) {
    // Only exact matches count, so a blended or partly transparent pixel is left out. Two fully
    // filled bands give 20 columns by 10 rows, 200.
    int count = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = from; x < to; ++x) {
            const uint8_t *p = pixels.at(x, y);
            count += p[0] == color.red() && p[1] == color.green() && p[2] == color.blue() && p[3] == 255;
        }
    return count;
}

// Alpha must be exactly 0; a pixel that was merely faded does not count as cleared.
int countTransparent(const Pixels &pixels, int from, int to) {
    int count = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = from; x < to; ++x)
            count += pixels.at(x, y)[3] == 0;
    return count;
}

} // namespace

// ---- Paint bucket ----

TEST(GVFloodFill, AClickFillsAtTheStoredToleranceAndLeavesItUnchanged) {
    // At tolerance 20 the fill from grey 100 takes 115, which is 15 away, but not 130, which is 30
    // away. Since 130 is only 15 from its neighbour 115, the result also shows that the distance
    // is measured from the clicked colour and not from pixel to pixel.
    ToolDocument doc(bands({100, 115, 130}));
    doc.canvas->toolTag = kPaintBucket;
    // The release is queued before the press because the tool reads the following events inside
    // mouseDown, and the test gets control back only when tracking has ended.
    doc.canvas->release(QPointF(2, 2));
    doc.layer->mouseDown(ToolCanvas::press(QPointF(2, 2)), *doc.canvas);
    doc.endEvent();
    const Pixels after = doc.layerPixels();
    EXPECT_EQ(countColour(after, 0, 20, Qt::blue), 200);
    EXPECT_EQ(countColour(after, 20, 30, QColor(130, 130, 130)), 100);
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("fillTolerance")), 20);
    // One pass for the press and one for the release.
    EXPECT_EQ(doc.canvas->bubbles, QStringList(2, QStringLiteral("Tolerance: 20")));
    EXPECT_TRUE(doc.canvas->ornaments.empty()) << "the tolerance circle is removed at the end";
    EXPECT_EQ(doc.undo().undoActionName(), QStringLiteral("Flood Fill"));
    doc.undo().undo();
    EXPECT_EQ(countColour(doc.layerPixels(), 0, 10, QColor(100, 100, 100)), 100) << "one step reverts it";
    // The defaults are shared by all tests in the process, so the key is cleared to keep a stored
    // tolerance from reaching the next one.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("fillTolerance"));
}

TEST(GVFloodFill, TheDragDistanceIsAddedToTheStoredTolerance) {
    struct Case {
        double drag;
        int tolerance;
        bool withSelection;
        int filledIn115, filledIn125, filledOutsideSelection;
    };
    // The stored tolerance of 20 is the starting point. A drag of 100 gives 120, which reaches
    // grey 115 from the clicked 0 but not 125. A drag of 300 would give 320 and is capped at 255,
    // so both bands fill. With the selection, only columns 10 to 14 of the second band may change,
    // 5 by 10 pixels, hence 50.
    const Case cases[] = {
        {100, 120, false, 100, 0, 0},
        {300, 255, false, 100, 100, 0},
        {300, 255, true, 50, 0, 0},
    };
    for (const Case &c : cases) {
        ToolDocument doc(bands({0, 115, 125}));
        if (c.withSelection) doc.canvas->selectRect(QRectF(0, 0, 15, 10));
        doc.canvas->toolTag = kPaintBucket;
        // The drag runs straight up from the press point, so its length equals c.drag.
        doc.canvas->dragTo(QPointF(2, 2 + c.drag));
        doc.layer->mouseDown(ToolCanvas::press(QPointF(2, 2)), *doc.canvas);
        doc.endEvent();
        const Pixels after = doc.layerPixels();
        EXPECT_EQ(doc.canvas->bubbles.last(), QStringLiteral("Tolerance: %1").arg(c.tolerance)) << c.drag;
        EXPECT_EQ(countColour(after, 10, 20, Qt::blue), c.filledIn115) << c.drag;
        EXPECT_EQ(countColour(after, 20, 30, Qt::blue), c.filledIn125) << c.drag;
        if (c.withSelection) {
            EXPECT_EQ(countColour(after, 0, 10, Qt::blue), 100);
        }
        // The dragged tolerance holds for this fill only; the stored value is still 20 afterwards.
        EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("fillTolerance")),
                  20);
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("fillTolerance"));
    }
}

TEST(GVFloodFill, ShiftFillsWithTheStrokeColour) {
    ToolDocument doc(bands({100}));
    doc.canvas->toolTag = kPaintBucket;
    doc.canvas->release(QPointF(2, 2));
    // The canvas has a blue fill colour and a red stroke colour in these tests, so a red result
    // can only come from the Shift flag.
    doc.layer->mouseDown(ToolCanvas::press(QPointF(2, 2), ns::Event::ShiftKeyMask), *doc.canvas);
    EXPECT_EQ(countColour(doc.layerPixels(), 0, 10, Qt::red), 100);
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("fillTolerance"));
}

TEST(GVFloodFill, AnEmptyLayerIsFilledWholeWithoutAToleranceDrag) {
    for (bool withSelection : {false, true}) {
        // Every pixel starts with alpha 0, so there is no colour to compare. The fill takes the
        // whole 20 by 10 layer, 200 pixels, or the 5 by 10 selection, 50, and neither the bubble
        // nor the circle appears.
        ToolDocument doc(Pixels::make(20, 10, [](int, int) { return QColor(0, 0, 0, 0); }));
        if (withSelection) doc.canvas->selectRect(QRectF(0, 0, 5, 10));
        doc.canvas->toolTag = kPaintBucket;
        doc.canvas->release(QPointF(2, 2));
        doc.layer->mouseDown(ToolCanvas::press(QPointF(2, 2)), *doc.canvas);
        const Pixels after = doc.layerPixels();
        EXPECT_EQ(countColour(after, 0, 20, Qt::blue), withSelection ? 50 : 200);
        EXPECT_TRUE(doc.canvas->bubbles.isEmpty());
        EXPECT_EQ(doc.canvas->ornamentCount, 0);
    }
}

TEST(GVFloodFill, AScriptedFillMakesOnePassAndReturns) {
    ToolDocument doc(bands({100, 200}));
    doc.canvas->dragTo(QPointF(2, 300)); // not for the script: it must stay queued
    doc.layer->floodFillAtPoint(QPointF(3, 4));
    // dragTo queues a drag and a release. Both are still there, which proves that the direct call
    // did not enter the tracking loop.
    EXPECT_EQ(doc.canvas->events.size(), 2u);
    const Pixels after = doc.layerPixels();
    EXPECT_EQ(countColour(after, 0, 10, Qt::blue), 100);
    EXPECT_EQ(countColour(after, 10, 20, QColor(200, 200, 200)), 100);
    // One pass means one bubble, where a mouse click shows two, for the press and the release.
    EXPECT_EQ(doc.canvas->bubbles, QStringList{QStringLiteral("Tolerance: 20")});
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("fillTolerance"));
}

TEST(GVFloodFill, MultiplyModeDarkensInsteadOfCovering) {
    Preference multiply(QStringLiteral("floodFillBlendMode"), 1);
    ToolDocument doc(bands({200}));
    doc.canvas->fillColor = QColor(255, 0, 0);
    doc.layer->floodFillAtPoint(QPointF(3, 4));
    const auto pixel = doc.pixelAt(5, 5);
    // Multiplying grey 200 by pure red keeps the red channel, 200 × 255 / 255 = 200, and brings
    // green and blue to 0. A covering fill would give red 255. The margin of 2 allows for
    // rounding.
    EXPECT_NEAR(pixel[0], 200, 2);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("fillTolerance"));
}

// ---- Instant alpha ----

TEST(GVInstantAlpha, AClickClearsExactlyTheClickedColoursRegionAsOneStep) {
    // Edge smoothing is switched off so that the cleared region can be compared pixel by pixel
    // with the map.
    Preference sharp(QStringLiteral("smoothInstantAlphaEdges"), false);
    const std::vector<const char *> map = {
        "rr#rr",
        "r##.r",
        "rrr.r",
    };
    ToolDocument doc(Pixels::fromMap(map));
    doc.canvas->toolTag = kInstantAlpha;
    doc.canvas->release(QPointF(0, 0));
    doc.layer->mouseDown(ToolCanvas::press(QPointF(0.5, 0.5)), *doc.canvas);
    doc.endEvent();
    const Pixels after = doc.layerPixels();
    // An x marks a pixel that must end with alpha 0. The r pixels at the right have the clicked
    // colour too, but the # and . pixels cut them off from the lower left corner, so they stay.
    const std::vector<const char *> cleared = {
        "xx...",
        "x....",
        "xxx..",
    };
    // The map's text is written from the top while y counts from the bottom, hence the index 2 -
    // y: y = 0 is compared with the last string, the row that was clicked.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(after.at(x, y)[3] == 0, cleared[size_t(2 - y)][x] == 'x') << x << "," << y;
    // Instant alpha starts from tolerance 0 and not from the paint bucket's stored value, so a
    // click without a drag takes equal colours only.
    EXPECT_EQ(doc.canvas->bubbles, QStringList(2, QStringLiteral("Tolerance: 0")));
    EXPECT_EQ(doc.undo().undoActionName(), QStringLiteral("Instant Alpha"));
    doc.undo().undo();
    EXPECT_EQ(countTransparent(doc.layerPixels(), 0, 5), 0);
}

TEST(GVInstantAlpha, ALongDragClearsTheWholeLayerOrTheSelection) {
    for (bool withSelection : {false, true}) {
        ToolDocument doc(bands({0, 120, 250}));
        // The selection covers columns 5 to 14, so the press at x = 2 lies outside it. The
        // selected pixels are cleared all the same, 10 by 10, and the 50 black pixels to its left
        // are kept.
        if (withSelection) doc.canvas->selectRect(QRectF(5, 0, 10, 10));
        doc.canvas->toolTag = kInstantAlpha;
        // The drag is 300 points long and the tolerance stops at 255, enough to span the bands
        // from 0 to 250.
        doc.canvas->dragTo(QPointF(302, 2));
        doc.layer->mouseDown(ToolCanvas::press(QPointF(2, 2)), *doc.canvas);
        const Pixels after = doc.layerPixels();
        EXPECT_EQ(doc.canvas->bubbles.last(), QStringLiteral("Tolerance: 255"));
        EXPECT_EQ(countTransparent(after, 0, 30), withSelection ? 100 : 300);
        if (withSelection) {
            EXPECT_EQ(countTransparent(after, 5, 15), 100);
            EXPECT_EQ(countColour(after, 0, 5, QColor(0, 0, 0)), 50);
        }
    }
}

TEST(GVInstantAlpha, ATransparentPixelOrAPointOutsideDoesNothing) {
    // The three presses hit the transparent middle pixel, a point left of the canvas, and a point
    // on the 50 wide canvas but beyond the 3 pixel wide layer.
    for (QPointF press : {QPointF(1, 1), QPointF(-4, 2), QPointF(40, 2)}) {
        const std::vector<const char *> map = {
            "rrr",
            "r r",
            "rrr",
        };
        ToolDocument doc(Pixels::fromMap(map), QSizeF(50, 10));
        doc.canvas->toolTag = kInstantAlpha;
        // The 50 point drag would raise the tolerance and show bubbles if tracking started, so an
        // early return can be told from a click that matched nothing.
        doc.canvas->dragTo(press + QPointF(50, 0));
        doc.layer->mouseDown(ToolCanvas::press(press), *doc.canvas);
        doc.endEvent();
        // The one transparent pixel is the hole the map began with.
        EXPECT_EQ(countTransparent(doc.layerPixels(), 0, 3), 1) << press.x();
        EXPECT_FALSE(doc.undo().canUndo()) << press.x();
        EXPECT_TRUE(doc.canvas->bubbles.isEmpty()) << press.x();
    }
}

TEST(GVInstantAlpha, TwoSelectedLayersShowTheAlertAndChangeNothing) {
    ToolDocument doc(bands({100}));
    auto other = GVBitmapLayer::layerWithImage(bands({50}).image(), QPointF(), doc.document);
    doc.document->baseGroup()->addLayer(other);
    doc.document->selectLayers({doc.layer, other});
    doc.endEvent();
    // Adding and selecting the second layer may leave undo steps of their own; they are dropped so
    // that canUndo speaks for the press alone.
    doc.undo().removeAllActions();
    AlertRecorder alerts;
    doc.canvas->toolTag = kInstantAlpha;
    doc.canvas->release(QPointF(2, 2));
    doc.layer->mouseDown(ToolCanvas::press(QPointF(2, 2)), *doc.canvas);
    EXPECT_EQ(alerts.titles, QStringList{QStringLiteral("Multiple layers selected")});
    EXPECT_EQ(alerts.messages, QStringList{QStringLiteral(
                                   "Sorry, but you can't use Instant Alpha on multiple layers at once.")});
    EXPECT_EQ(countTransparent(doc.layerPixels(), 0, 10), 0);
    EXPECT_FALSE(doc.undo().canUndo());
}

TEST(GVInstantAlpha, WithoutContiguityUnconnectedMatchingPixelsClearToo) {
    // The # cross separates the four r corners, so a contiguous search would clear only the
    // clicked one. With contiguity off all four match, while the middle stays opaque.
    Preference anywhere(QStringLiteral("instantAlphaContiguous"), false);
    Preference sharp(QStringLiteral("smoothInstantAlphaEdges"), false);
    const std::vector<const char *> map = {
        "r#r",
        "###",
        "r#r",
    };
    ToolDocument doc(Pixels::fromMap(map));
    doc.canvas->toolTag = kInstantAlpha;
    doc.canvas->release(QPointF(0, 0));
    doc.layer->mouseDown(ToolCanvas::press(QPointF(0, 0)), *doc.canvas);
    const Pixels after = doc.layerPixels();
    EXPECT_EQ(countTransparent(after, 0, 3), 4);
    EXPECT_EQ(after.at(0, 2)[3], 0);
    EXPECT_EQ(after.at(2, 2)[3], 0);
    EXPECT_EQ(after.at(1, 1)[3], 255);
}

TEST(GVInstantAlpha, TheBubbleFollowsTheDraggedTolerance) {
    Preference sharp(QStringLiteral("smoothInstantAlphaEdges"), false);
    ToolDocument doc(bands({100, 130}));
    doc.canvas->toolTag = kInstantAlpha;
    // This adds a drag without a release, so tracking goes on to the second drag and the release
    // that dragTo queues.
    doc.canvas->events.push_back(
        ns::Event::mouseEvent(ns::Event::LeftMouseDragged, QPointF(2, 12), 0, 0, nullptr));
    // The distance from the press is 40.7 and the bubble shows 40, so the fraction is cut off, not
    // rounded to 41. The four bubbles belong to the press, the two drags and the release, in that
    // order.
    doc.canvas->dragTo(QPointF(2, 42.7));
    doc.layer->mouseDown(ToolCanvas::press(QPointF(2, 2)), *doc.canvas);
    EXPECT_EQ(doc.canvas->bubbles,
              (QStringList{QStringLiteral("Tolerance: 0"), QStringLiteral("Tolerance: 10"),
                           QStringLiteral("Tolerance: 40"), QStringLiteral("Tolerance: 40")}));
    EXPECT_GE(doc.canvas->bubbleHides, 1);
    EXPECT_EQ(countTransparent(doc.layerPixels(), 10, 20), 100) << "30 levels apart, cleared at 40";
}

// ---- Tool entry ----

TEST(GVBitmapLayerMouseEntry, ADoubleClickWithTheMoveToolTransformsTheSelectionWhenAsked) {
    for (bool preference : {true, false}) {
        Preference transforms(QStringLiteral("doubleClickTransformsBitmapSelections"), preference);
        ToolDocument doc(bands({100}));
        doc.canvas->toolTag = kMove;
        // The last argument of press is the click count; 2 makes it a double click.
        doc.layer->mouseDown(ToolCanvas::press(QPointF(2, 2), 0, 2), *doc.canvas);
        EXPECT_EQ(doc.canvas->transforms, preference ? std::vector<int>{2} : std::vector<int>{});
    }
}

TEST(GVBitmapLayerMouseEntry, CommandDragMovesWhateverTheToolAndCommandOptionPaints) {
    EntryRecorder entries({kBrush});
    struct Case {
        quint64 flags;
        size_t brushCalls;
    };
    // With no modifier the brush entry runs. Command alone diverts the press from the brush, and
    // adding Option gives it back.
    for (const Case &c : {Case{0, 1}, Case{ns::Event::CommandKeyMask, 0},
                          Case{ns::Event::CommandKeyMask | ns::Event::OptionKeyMask, 1}}) {
        ToolDocument doc(bands({100}));
        doc.canvas->toolTag = kBrush;
        // The recorder outlives the loop, so its list is emptied to count each case alone.
        entries.calls.clear();
        doc.layer->mouseDown(ToolCanvas::press(QPointF(2, 2), c.flags), *doc.canvas);
        EXPECT_EQ(entries.calls.size(), c.brushCalls) << c.flags;
    }
}

TEST(GVBitmapLayerMouseEntry, ThePaintBucketFirstGrowsTheLayerToCoverTheCanvas) {
    ToolDocument doc(bands({100}), QSizeF(40, 30), QPointF(5, 5));
    doc.canvas->toolTag = kPaintBucket;
    doc.canvas->release(QPointF(7, 7));
    doc.layer->mouseDown(ToolCanvas::press(QPointF(7, 7)), *doc.canvas);
    // The 10 by 10 layer began at (5, 5) on a 40 by 30 canvas. After growing, its frame starts at
    // the origin, so layer and canvas coordinates agree in the pixel check that follows.
    EXPECT_EQ(doc.layer->frame(), QRectF(0, 0, 40, 30));
    EXPECT_EQ(doc.pixelAt(7, 7), (std::array<int, 4>{0, 0, 255, 255}));
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("fillTolerance"));
}

TEST(GVBitmapLayerMouseEntry, ALockedLayerKeptLockedIgnoresEveryTool) {
    EntryRecorder entries({kBrush, kRepair, kGenerativeFill});
    ToolDocument doc(bands({100}));
    doc.layer->setLocked(true);
    doc.endEvent();
    // Locking the layer is itself part of the setup; its undo step is discarded so that the last
    // check sees only what the presses did.
    doc.undo().removeAllActions();
    // All the tools press on the same document and the checks come after the loop, so a change
    // made by any of them would show.
    for (int tag : {kMove, kPaintBucket, kInstantAlpha, kBrush, kRepair, kGenerativeFill}) {
        doc.canvas->toolTag = tag;
        doc.canvas->release(QPointF(2, 2));
        doc.layer->mouseDown(ToolCanvas::press(QPointF(2, 2), 0, 2), *doc.canvas);
    }
    doc.endEvent();
    EXPECT_TRUE(entries.calls.empty());
    EXPECT_TRUE(doc.canvas->transforms.empty());
    EXPECT_TRUE(doc.canvas->bubbles.isEmpty());
    EXPECT_EQ(countColour(doc.layerPixels(), 0, 10, QColor(100, 100, 100)), 100);
    EXPECT_FALSE(doc.undo().canUndo());
}

TEST(GVBitmapLayerMouseEntry, WithoutTheBrushEngineOnlyRepairAndGenerativeFillRun) {
    Preference off(QStringLiteral("velocityBrush"), false);
    // Tags 15 and 17 get entries as well, so their absence from calls is due to the preference and
    // not to a missing entry. Tag 99 has none here and must pass without effect.
    EntryRecorder entries({kBrush, 15, 17, kRepair, kGenerativeFill});
    ToolDocument doc(bands({100}));
    for (int tag : {kBrush, 15, 17, kRepair, kGenerativeFill, 99}) {
        doc.canvas->toolTag = tag;
        doc.layer->mouseDown(ToolCanvas::press(QPointF(2, 2)), *doc.canvas);
    }
    EXPECT_EQ(entries.calls, (std::vector<int>{kRepair, kGenerativeFill}));
}

TEST(GVBitmapLayerMouseEntry, OneSelectedLayerGivesNoMultipleLayersAlert) {
    ToolDocument doc(bands({100}));
    AlertRecorder alerts;
    // True tells the caller to go on; with one layer selected the method gets there without
    // asking.
    EXPECT_TRUE(doc.layer->warnAboutMultipleLayersSelected(QStringLiteral("message")));
    EXPECT_TRUE(alerts.titles.isEmpty());
}

TEST(GVBitmapLayerMouseEntry, TheBrushEnginesRedrawReachesTheCanvasOnTheMainThread) {
    ToolDocument doc(bands({100}));
    // Redraws from building the document are dropped, so that the front element below comes from
    // the brush.
    doc.canvas->canvasRedraws.clear();
    std::thread painter(
        [&] { doc.layer->brushingMachineDidFinishBrushingWithUpdateRect(QRectF(1, 2, 3, 4)); });
    // Once joined, the painter thread has finished its call, and what is left to arrive has to
    // come through the main thread's event loop.
    painter.join();
    // The loop ends at the first redraw and gives up after 50 turns, so a lost redraw makes the
    // test fail instead of hang.
    for (int turn = 0; turn < 50 && doc.canvas->canvasRedraws.empty(); ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // This has to be an ASSERT, because calling front() on an empty list is undefined.
    ASSERT_FALSE(doc.canvas->canvasRedraws.empty());
    EXPECT_TRUE(doc.canvas->canvasRedraws.front().contains(QRectF(1, 2, 3, 4)));
    EXPECT_TRUE(doc.canvas->redrawnOnMainThread);
}
