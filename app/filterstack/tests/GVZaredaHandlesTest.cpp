// The filter palette's handles on the canvas: which inputs get handles, their hover bubbles, and the
// drags of points, radii and rectangles, each one undo step at the release (none when unchanged).

#include "ZaredaPaletteTestSupport.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "ci/CIFilterObservation.h"
#include "filterstack/GVZaredaAttributePositionViewController.h"
#include "ns/Event.h"
#include "ns/UserDefaults.h"

using namespace filterstacktest;
using namespace zaredatest;

namespace {

// The window of the canvas: its option palette is the filter palette under test.
struct PaletteWindow : GVCanvasWindowInterface {
    // Set by the fixture's SetUp. While it is null the window adds no regions.
    GVZaredaViewController *palette = nullptr;
    // The canvas asks its window for cursor regions whenever it rebuilds them. Passing the call on
    // to the palette is what puts the handles under the mouse in pressAt() and in the hover test.
    void resetCursorRectsInCanvas(GVCanvas *canvas) override {
        if (palette) palette->resetHandleCursorRectsInCanvas(canvas);
    }
};

using Handle = GVZaredaFilterViewController::Handle;

// A drag runs inside one call: the test first queues the moves and the mouse-up, then presses, and
// the press consumes the queue before it returns. Values are set up on the filter of row 0, and
// the results are read from there.
struct ZaredaHandlesTest : ZaredaPaletteTest {
    // Members are destroyed in reverse order, so `window` goes before the canvas does. TearDown
    // therefore detaches the window while both still exist.
    std::unique_ptr<GVCanvas> canvasHolder;
    GVCanvas *canvas = nullptr;
    PaletteWindow window;

    void SetUp() override {
        // The base class comes first because the palette and the document used below are its
        // members.
        ZaredaPaletteTest::SetUp();
        canvasHolder = std::make_unique<GVCanvas>();
        canvas = canvasHolder.get();
        window.palette = palette.get();
        canvas->setWindowInterface(&window);
        canvas->setDocument(document);
        canvas->setRetinaScale(1);
        canvas->setScale(1);
        // The preference is stored outside the fixture. It is cleared before and after each test,
        // so that a value left behind cannot decide whether the handles hide during a drag.
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("hideHudOnMouseDown"));
    }
    void TearDown() override {
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("hideHudOnMouseDown"));
        canvas->setWindowInterface(nullptr);
        canvas->jettisonFromDocument();
        ZaredaPaletteTest::TearDown();
    }

    // The location is given directly in canvas coordinates, so tests can use the same numbers as
    // the filter's values.
    GVEventPtr eventAt(QPointF at, quint64 type, bool shift = false) {
        auto event = GVEvent::eventWithLocationInCanvas(at);
        event->setGVType(type);
        event->setShiftKeyDown(shift);
        return event;
    }
    // Moves have to be queued before pressAt(), in the order in which the drag should see them,
    // with queueUp() last to end it.
    void queueDrag(QPointF at) { canvas->queEventOfType(ns::Event::LeftMouseDragged)->setCanvasLocation(at); }
    void queueShift(bool down) { canvas->queEventOfType(ns::Event::FlagsChanged)->setShiftKeyDown(down); }
    void queueUp() { canvas->queEventOfType(ns::Event::LeftMouseUp); }
    // A press at the point: the first region with a click block under it starts the drag, which takes
    // the queued events.
    bool pressAt(QPointF at, bool shift = false) {
        // The regions are rebuilt before every press, because an earlier drag or a changed value
        // may have moved the handles.
        canvas->discardCursorRects();
        canvas->resetCursorRects();
        const bool ran = canvas->executeCursorRectForEvent(eventAt(at, ns::Event::LeftMouseDown, shift));
        endEvent();
        // True only if a region's click block ran, so a press that misses every handle fails the
        // caller's assertion.
        return ran;
    }
    // A missing row gives an empty list, which lets a test compare sizes without checking the row
    // first.
    std::vector<Handle> handles(size_t rowIndex = 0) {
        return row(rowIndex) ? row(rowIndex)->handles() : std::vector<Handle>{};
    }
    // The palette is asked directly, after the old regions are discarded, so the count holds
    // nothing but the regions of its handles.
    size_t handleRegions() {
        canvas->discardCursorRects();
        palette->resetHandleCursorRectsInCanvas(canvas);
        return canvas->interaction().cursorRegions.size();
    }
    QVariant value(const QString &key) { return row(0)->filter()->valueForKey(key); }
    QPointF point(const QString &key) { return value(key).value<ci::CIVector>().pointValue(); }
    // The value goes straight to the image filter, and the undo stack is then emptied. That also
    // drops the steps of add(), which is why tests can compare undoCount() with plain 1 or 2
    // afterwards.
    void set(const QString &key, const QVariant &v) {
        row(0)->filter()->cifilter()->setValue(v, key);
        undo()->removeAllActions();
    }
    // Every value the drag writes into the image filter for the key, in order.
    std::vector<QVariant> recordSteps(const QString &key) {
        // The values arrive in `steps` while a drag runs. An observer from an earlier call is
        // removed first, otherwise each write would be recorded twice. The list
        // hudHiddenDuringSteps is not emptied here; a test that reads it clears it.
        steps.clear();
        if (stepsToken) ci::removeValueObserver(stepsToken);
        stepsToken = ci::addValueObserverForKey(*row(0)->filter()->cifilter(), key,
                                                [this](ci::CIFilter &f, const QString &k) {
                                                    steps.push_back(f.valueForKey(k));
                                                    hudHiddenDuringSteps.push_back(palette->hudIsHidden());
                                                });
        return {};
    }
    std::vector<QVariant> steps;
    // Filled by the same observer as `steps`, with the state of the handles at the moment of each
    // write.
    std::vector<bool> hudHiddenDuringSteps;
    // Zero means that no observer has been registered yet.
    quint64 stepsToken = 0;
};

const QPointF kCenter(500, 300);

} // namespace

TEST_F(ZaredaHandlesTest, ARadialGradientShowsACentreAndARadiusHandleOnEachCircle) {
    add(QStringLiteral("CIRadialGradient"));
    set(QStringLiteral("inputCenter"), QVariant::fromValue(ci::CIVector::vectorWithPoint(kCenter)));
    set(QStringLiteral("inputRadius0"), 3.0);
    set(QStringLiteral("inputRadius1"), 399.0);
    const std::vector<Handle> h = handles();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].kind, Handle::Point);
    EXPECT_EQ(h[0].location, kCenter);
    EXPECT_EQ(h[1].kind, Handle::Radius);
    // A radius handle lies to the right of the centre at the same height: 500 + 3 = 503, and 500 +
    // 399 = 899 for the outer circle.
    EXPECT_EQ(h[1].location, QPointF(503, 300));
    EXPECT_EQ(h[2].location, QPointF(899, 300));
    EXPECT_EQ(h[2].center, kCenter);
    EXPECT_EQ(handleRegions(), 3u);
    // The answer depends on the key as well as the filter: for the same filter a radius gets an
    // oval and a scale does not.
    EXPECT_TRUE(GVZaredaFilterViewController::shouldDrawOvalHudForInputKey(QStringLiteral("inputRadius"),
                                                                           QStringLiteral("CITalkBubble")));
    EXPECT_FALSE(GVZaredaFilterViewController::shouldDrawOvalHudForInputKey(QStringLiteral("inputScale"),
                                                                            QStringLiteral("CITalkBubble")));

    // The HUD hidden, or the chain not shown, takes the regions away.
    palette->toggleHUDVisibiltiy();
    // The filter still has its handles; only their regions on the canvas go away, and the second
    // toggle brings them back.
    EXPECT_EQ(handleRegions(), 0u);
    palette->toggleHUDVisibiltiy();
    layer->setShowStyleChain(false);
    EXPECT_EQ(handleRegions(), 0u);
    layer->setShowStyleChain(true);
    EXPECT_EQ(handleRegions(), 3u);
}

TEST_F(ZaredaHandlesTest, HoveringTheCentreNamesTheFilterAndTheInputAndADisabledFilterHasNoHandles) {
    add(QStringLiteral("CIRadialGradient"));
    set(QStringLiteral("inputCenter"), QVariant::fromValue(ci::CIVector::vectorWithPoint(kCenter)));
    canvas->discardCursorRects();
    canvas->resetCursorRects();
    // The mouse is 2 points right and 1 point above the centre, so the hover must work within an
    // area around the handle and not just on its exact point.
    canvas->setCurrentCursorForEvent(eventAt(kCenter + QPointF(2, 1), ns::Event::MouseMoved));
    EXPECT_EQ(GVZaredaFilterViewController::hoverBubbleText(), QStringLiteral("Radial Gradient Center"));
    // Leaving the handle has to empty the text, since nothing else in this test would clear it.
    canvas->setCurrentCursorForEvent(eventAt(QPointF(100, 100), ns::Event::MouseMoved));
    EXPECT_TRUE(GVZaredaFilterViewController::hoverBubbleText().isEmpty());

    layer->setStyleChainFilterEnabled(false, row(0)->filter());
    endEvent();
    EXPECT_TRUE(handles().empty());
    EXPECT_EQ(handleRegions(), 0u);
    canvas->discardCursorRects();
    canvas->resetCursorRects();
    // This is the centre itself, where the bubble appeared before, so the empty text can only come
    // from the filter being disabled.
    canvas->setCurrentCursorForEvent(eventAt(kCenter, ns::Event::MouseMoved));
    EXPECT_TRUE(GVZaredaFilterViewController::hoverBubbleText().isEmpty());
}

TEST_F(ZaredaHandlesTest, ARadiusFollowsOnlyHorizontalMovesAndNeverGoesBelowZero) {
    add(QStringLiteral("CIRadialGradient"));
    set(QStringLiteral("inputCenter"), QVariant::fromValue(ci::CIVector::vectorWithPoint(kCenter)));
    set(QStringLiteral("inputRadius1"), 100.0);
    // The press below is at x = 600, which is 500 + 100, the handle of the second circle. The
    // radius changes by the horizontal distance from there: 0 gives 100, +50 gives 150, and -2600
    // would give -2500 and is held at 0.
    recordSteps(QStringLiteral("inputRadius1"));
    queueDrag({600, 420});   // straight down: unchanged
    queueDrag({650, 300});   // 50 right
    queueDrag({-2000, 300}); // far left: 0
    queueUp();
    ASSERT_TRUE(pressAt({600, 300}));
    // More than three writes are allowed, because the end of the drag writes to the filter too.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_DOUBLE_EQ(steps[0].toDouble(), 100);
    EXPECT_DOUBLE_EQ(steps[1].toDouble(), 150);
    EXPECT_DOUBLE_EQ(steps[2].toDouble(), 0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputRadius1")).toDouble(), 0);
    EXPECT_EQ(undo()->undoCount(), 1) << "one drag, one step";
    undo()->undo();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("inputRadius1")).toDouble(), 100)
        << "Undo restores the value before the drag";
}

TEST_F(ZaredaHandlesTest, ShiftKeepsAPointOnTheLinesThroughItsStartFromTheNextMoveOn) {
    add(QStringLiteral("CIRadialGradient"));
    set(QStringLiteral("inputCenter"), QVariant::fromValue(ci::CIVector::vectorWithPoint(kCenter)));
    recordSteps(QStringLiteral("inputCenter"));
    queueDrag({540, 310}); // free
    // A change of the Shift key is an event without a move. If it wrote a value, the indices into
    // `steps` below would be off by one.
    queueShift(true);      // moves nothing
    // From the start at (500, 300) this is 60 across and 12 up, closest to the horizontal, so y
    // returns to 300 and x stays 560.
    queueDrag({560, 312}); // onto the horizontal through the start
    // Here the offsets are 40 and 38, closest to the diagonal. The check below asks only that both
    // offsets come out equal, not how long they are.
    queueDrag({540, 338}); // onto the diagonal
    queueShift(false);
    // With Shift released the point follows the mouse exactly again, without a jump back to the
    // start.
    queueDrag({541, 333});
    queueUp();
    ASSERT_TRUE(pressAt(kCenter));
    ASSERT_GE(steps.size(), 4u) << "four moves (then the value put back and the commit)";
    EXPECT_EQ(steps[0].value<ci::CIVector>().pointValue(), QPointF(540, 310));
    EXPECT_EQ(steps[1].value<ci::CIVector>().pointValue(), QPointF(560, 300));
    const QPointF diagonal = steps[2].value<ci::CIVector>().pointValue();
    EXPECT_DOUBLE_EQ(diagonal.x() - 500, diagonal.y() - 300);
    EXPECT_EQ(steps[3].value<ci::CIVector>().pointValue(), QPointF(541, 333));
    EXPECT_EQ(point(QStringLiteral("inputCenter")), QPointF(541, 333));
    EXPECT_EQ(value(QStringLiteral("inputCenter")).value<ci::CIVector>().count(), 2)
        << "a point stays two numbers";
    EXPECT_EQ(undo()->undoCount(), 1);
}

TEST_F(ZaredaHandlesTest, APressWithoutMovingAddsNoStepOnAnyKindOfHandle) {
    // A filter just added becomes row 0, and set() writes to row 0. Each filter therefore gets its
    // values before the next one is added.
    add(QStringLiteral("KLRectangleMaskFilter"));
    set(QStringLiteral("inputRectangle"), QVariant::fromValue(ci::CIVector::vectorWithX(100, 100, 200, 80)));
    add(QStringLiteral("CIRadialGradient"));
    set(QStringLiteral("inputCenter"), QVariant::fromValue(ci::CIVector::vectorWithPoint(kCenter)));
    set(QStringLiteral("inputRadius1"), 100.0);
    struct Case {
        const char *what;
        QPointF at;
    };
    // The press points follow from the values: the radius handle is at 500 + 100, (300, 100) is
    // the corner at 100 + 200, and (150, 140) lies inside the rectangle away from its edges.
    for (const Case &c : {Case{"point", kCenter}, Case{"radius", {600, 300}},
                          Case{"rectangle knob", {300, 100}}, Case{"whole rectangle", {150, 140}}}) {
        // Only the mouse-up is queued, so the drag ends before any move. The press must still be
        // taken by a handle, or the zero steps would prove nothing.
        queueUp();
        EXPECT_TRUE(pressAt(c.at)) << c.what;
        EXPECT_EQ(undo()->undoCount(), 0) << c.what;
    }
}

TEST_F(ZaredaHandlesTest, TheRectangleMovesWithTheWholeFrameAndResizesWithACornerKnob) {
    add(QStringLiteral("KLRectangleMaskFilter"));
    set(QStringLiteral("inputRectangle"), QVariant::fromValue(ci::CIVector::vectorWithX(100, 100, 200, 80)));
    const std::vector<Handle> h = handles();
    ASSERT_EQ(h.size(), 9u) << "eight knobs and the whole rectangle";
    // Knob 0 stands for the whole rectangle, and it comes last in the list.
    EXPECT_EQ(h.back().knob, 0);

    // From the press at (150, 140) this is 20 right and 10 up, so the origin goes from (100, 100)
    // to (120, 110) and the size stays the same.
    queueDrag({170, 150});
    queueUp();
    ASSERT_TRUE(pressAt({150, 140}));
    EXPECT_EQ(value(QStringLiteral("inputRectangle")).value<ci::CIVector>().rectValue(),
              QRectF(120, 110, 200, 80));
    EXPECT_EQ(undo()->undoCount(), 1);

    // Knob 8, the lower right corner (y up: the smaller y).
    queueDrag({340, 100});
    queueUp();
    // The first drag left the rectangle at (120, 110) with size 200 by 80, so this corner is now
    // at x = 120 + 200 and y = 110.
    ASSERT_TRUE(pressAt({320, 110}));
    const QRectF resized = value(QStringLiteral("inputRectangle")).value<ci::CIVector>().rectValue();
    EXPECT_EQ(resized.left(), 120);
    EXPECT_EQ(resized.right(), 340);
    // QRectF calls the smaller y its top, which on this canvas is the lower edge. It follows the
    // mouse to 100, while the opposite edge stays at 110 + 80 = 190.
    EXPECT_EQ(resized.top(), 100);
    EXPECT_EQ(resized.bottom(), 190);
    EXPECT_EQ(undo()->undoCount(), 2);
    undo()->undo();
    EXPECT_EQ(value(QStringLiteral("inputRectangle")).value<ci::CIVector>().rectValue(),
              QRectF(120, 110, 200, 80));
}

TEST_F(ZaredaHandlesTest, NoiseGeneratorsAndAZeroWidthRectangleGetNoRectangleHandles) {
    add(QStringLiteral("GVPerlinNoise"));
    // Other kinds of handle are allowed for the noise; only rectangle knobs are ruled out.
    for (const Handle &h : handles())
        EXPECT_NE(h.kind, Handle::RectKnob);
    add(QStringLiteral("KLRectangleMaskFilter"));
    set(QStringLiteral("inputRectangle"), QVariant::fromValue(ci::CIVector::vectorWithX(100, 100, 0, 80)));
    // The mask was added last and is row 0. A width of zero is enough to remove all nine handles,
    // even though the height is 80.
    EXPECT_TRUE(handles(0).empty());
}

TEST_F(ZaredaHandlesTest, TheHandlesVanishDuringADragUnlessThePreferenceSaysOtherwise) {
    add(QStringLiteral("CIRadialGradient"));
    set(QStringLiteral("inputCenter"), QVariant::fromValue(ci::CIVector::vectorWithPoint(kCenter)));
    for (const bool hide : {true, false}) {
        ns::UserDefaults::standardUserDefaults().setBool(hide, QStringLiteral("hideHudOnMouseDown"));
        recordSteps(QStringLiteral("inputCenter"));
        // Emptied on each pass, so that front() below is the first write of this drag and not one
        // from the pass before.
        hudHiddenDuringSteps.clear();
        queueDrag({520, 320});
        queueUp();
        // The press goes to the stored centre instead of kCenter, because the first pass leaves
        // the point at (520, 320).
        ASSERT_TRUE(pressAt(point(QStringLiteral("inputCenter"))));
        ASSERT_FALSE(hudHiddenDuringSteps.empty());
        // The first write is the one to look at, since it falls within the drag; later ones may
        // come after the handles have returned.
        EXPECT_EQ(hudHiddenDuringSteps.front(), hide);
        EXPECT_FALSE(palette->hudIsHidden()) << "back at the mouse-up";
    }
}

TEST_F(ZaredaHandlesTest, TheRowsFollowADragAtItsReleaseNotAtEveryStep) {
    add(QStringLiteral("CIRadialGradient"));
    set(QStringLiteral("inputCenter"), QVariant::fromValue(ci::CIVector::vectorWithPoint(kCenter)));
    set(QStringLiteral("inputRadius1"), 100.0);
    GVZaredaAttributePositionViewController *centre = nullptr;
    GVZaredaAttributeScalarViewController *radius = nullptr;
    // The editors are found by key, not by position, so the test does not depend on the order of
    // the rows.
    for (const auto &editor : row(0)->attributeControllers()) {
        if (editor->attributeKey() == QLatin1String("inputCenter"))
            centre = dynamic_cast<GVZaredaAttributePositionViewController *>(editor.get());
        if (editor->attributeKey() == QLatin1String("inputRadius1"))
            radius = dynamic_cast<GVZaredaAttributeScalarViewController *>(editor.get());
    }
    // The functions in `cases` use these pointers without a check, so a missing editor has to end
    // the test here.
    ASSERT_TRUE(centre && centre->xPostion());
    ASSERT_TRUE(radius && radius->textField());

    struct Case {
        const char *what;
        QString key;
        QPointF press, to;
        // Reads the text the row displays at the moment of the call, which may differ from the
        // filter's value during a drag.
        std::function<QString()> shown;
    };
    const std::vector<Case> cases = {
        {"radius",
         QStringLiteral("inputRadius1"),
         {600, 300},
         {650, 300},
         [&] { return radius->textField()->text(); }},
        {"point",
         QStringLiteral("inputCenter"),
         kCenter,
         {540, 310},
         [&] { return centre->xPostion()->stringValue(); }},
    };
    for (const Case &c : cases) {
        const QString before = c.shown();
        std::vector<QString> shownDuringSteps;
        steps.clear();
        if (stepsToken) ci::removeValueObserver(stepsToken);
        stepsToken = ci::addValueObserverForKey(
            *row(0)->filter()->cifilter(), c.key, [&](ci::CIFilter &, const QString &) {
                // The commit at the release also writes the value, but no longer counts as
                // dragging. This condition keeps it out of the list.
                if (GVZaredaFilterViewController::isDraggingHandleOfFilter(
                        row(0)->filter()->cifilter().get()))
                    shownDuringSteps.push_back(c.shown());
            });
        // Two moves, the first 20 points short of the target: (630, 300) then (650, 300) for the
        // radius, and (520, 310) then (540, 310) for the point.
        queueDrag(c.to - QPointF(20, 0));
        queueDrag(c.to);
        queueUp();
        ASSERT_TRUE(pressAt(c.press)) << c.what;
        ASSERT_EQ(shownDuringSteps.size(), 3u) << c.what << ": two steps and the value put back";
        for (const QString &text : shownDuringSteps)
            EXPECT_EQ(text, before) << c.what << ": the row keeps its value while the mouse is down";
        EXPECT_NE(c.shown(), before) << c.what << ": the commit at the release refreshes it";
        EXPECT_FALSE(
            GVZaredaFilterViewController::isDraggingHandleOfFilter(row(0)->filter()->cifilter().get()));
    }
    EXPECT_EQ(centre->xPostion()->doubleValue(), 540);
    // The radius is 650 - 500 = 150. Only the start of the text is compared, which leaves the
    // format of the decimals open.
    EXPECT_TRUE(radius->textField()->text().startsWith(QStringLiteral("150")))
        << radius->textField()->text().toStdString();
    EXPECT_EQ(undo()->undoCount(), 2);
    // Undo reaches the rows as before.
    undo()->undo();
    // The last step is the drag of the point, so one undo returns its x to 500 and leaves the
    // radius as it was dragged.
    EXPECT_EQ(centre->xPostion()->doubleValue(), 500);
}
