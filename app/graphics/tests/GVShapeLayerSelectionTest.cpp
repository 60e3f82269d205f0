/*
 * Checks how a shape layer keeps its selection and what a change of it sets off: notifications,
 * ruler updates, undo steps and the redrawn selection box, along with hit testing and graphics
 * being created or edited. The shared fixture gives the layer three squares and a canvas that
 * records calls, and counts the two selection notifications through observers. Tests act on the
 * layer and compare its selection with those counters and with the document's undo manager. Where
 * undo steps are measured, pending events are often processed first, so that work queued by the
 * set-up does not mix with the step.
 */
#include "ShapeLayerTestSupport.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVSelectionMask.h"
#include "ns/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

struct SelectionFixture : ShapeLayerFixture {
    // Three 20 by 20 squares at x 10, 40 and 70, with gaps of 10 between them. A point such as (5,
    // 80) misses them all, and the box around a and c spans 10 to 90, the same as around all
    // three.
    GVGraphicPtr a = rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0));
    GVGraphicPtr b = rectangleAt(QRectF(40, 10, 20, 20), cg::Color::rgb(0, 1, 0));
    GVGraphicPtr c = rectangleAt(QRectF(70, 10, 20, 20), cg::Color::rgb(0, 0, 1));
    std::shared_ptr<ServicesCanvas> canvas = std::make_shared<ServicesCanvas>();
    int shapeNotes = 0, canvasNotes = 0;
    // The observers write to the counters through this, so they are declared after them and
    // destroyed before them. With nullptr as the object, posts from any sender are counted, not
    // just those of this layer.
    ns::ScopedObserver shapes{ns::NotificationCenter::defaultCenter(),
                              ns::NotificationCenter::defaultCenter().addObserverForName(
                                  GVShapeSelectionDidChangeNotification, nullptr,
                                  [this](const ns::Notification &) { ++shapeNotes; })};
    ns::ScopedObserver canvasObserver{ns::NotificationCenter::defaultCenter(),
                                      ns::NotificationCenter::defaultCenter().addObserverForName(
                                          GVCanvasSelectionDidChangeNotification, nullptr,
                                          [this](const ns::Notification &) { ++canvasNotes; })};
    SelectionFixture() {
        // The canvas is in place before the graphics are set, and queued events run before a test
        // body starts, so the tests can count from zero.
        document->canvasView = canvas;
        layer->setGraphicsIgnoringUndo({a, b, c});
        QCoreApplication::processEvents();
    }
    // The provider is shared by the whole process. Left set, a bulk action type from one test
    // would silence the notifications expected by the next.
    ~SelectionFixture() { GVGraphicSetCurrentActionGeneralTypeProvider({}); }
    ns::UndoManager &undo() { return *document->undoManager(); }
};

} // namespace

TEST(GVShapeLayerSelection, NextAndPreviousWrapAroundTheList) {
    struct Case {
        const char *name;
        int selected; // index selected first; -1 none
        bool next;
        int expected;
    };
    const Case cases[] = {
        {"next after the last", 2, true, 0},       {"previous before the first", 0, false, 2},
        {"next from the middle", 1, true, 2},      {"previous from the middle", 1, false, 0},
        {"next without a selection", -1, true, 0}, {"previous without a selection", -1, false, 2},
    };
    for (const Case &each : cases) {
        // A new fixture for each case, since selectGraphic adds to the selection and one left over
        // would change where the step starts.
        SelectionFixture f;
        const std::vector<GVGraphicPtr> list{f.a, f.b, f.c};
        if (each.selected >= 0) f.layer->selectGraphic(list[size_t(each.selected)]);
        // Stepping replaces the selection, hence the single graphic expected below. From index 2,
        // next goes to 0; from 0, previous goes to 2. With nothing selected, next takes the first
        // graphic and previous the last.
        each.next ? f.layer->selectNextGraphic() : f.layer->selectPreviousGraphic();
        ASSERT_EQ(f.layer->selectedGraphics().size(), 1u) << each.name;
        EXPECT_EQ(f.layer->selectedGraphic(), list[size_t(each.expected)]) << each.name;
    }
}

TEST(GVShapeLayerSelection, ReselectingPostsAgainUnlessTheActionIsBulk) {
    SelectionFixture f;
    f.layer->selectGraphic(f.a);
    EXPECT_EQ(f.shapeNotes, 1);
    EXPECT_EQ(f.canvasNotes, 1);
    EXPECT_EQ(f.canvas->rulerUpdates, 1);
    f.layer->selectGraphic(f.a);
    EXPECT_EQ(f.layer->selectedGraphics().size(), 1u) << "selecting again changes nothing";
    EXPECT_EQ(f.shapeNotes, 2) << "but posts again";
    // The ruler follows real changes only: the second call raises the notifications to 2 but
    // leaves this count at 1.
    EXPECT_EQ(f.canvas->rulerUpdates, 1);

    // The layer takes the current action type from this provider, and 1 counts as bulk. Only the
    // posts are held back: b still joins a in the selection.
    GVGraphicSetCurrentActionGeneralTypeProvider([] { return 1; });
    f.layer->selectGraphic(f.a);
    f.layer->selectGraphic(f.b);
    EXPECT_EQ(f.shapeNotes, 2) << "bulk actions post nothing";
    EXPECT_EQ(f.layer->selectedGraphics().size(), 2u);
}

TEST(GVShapeLayerSelection, UndoingAClearReselectsAndTheStepIsNamed) {
    SelectionFixture f;
    f.layer->selectGraphic(f.a);
    f.layer->selectGraphic(f.c);
    // Runs pending events between selecting and clearing, so that the undo below takes back the
    // clear alone and returns to a and c.
    QCoreApplication::processEvents();
    EXPECT_TRUE(recordsStep(f.undo(), [&] { f.layer->clearSelection(); }));
    EXPECT_TRUE(f.layer->selectedGraphics().empty());
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Clear Shape Selection"));
    f.undo().undo();
    const auto back = f.layer->selectedGraphics();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(f.layer->isGraphicSelected(*f.a));
    EXPECT_TRUE(f.layer->isGraphicSelected(*f.c));
    f.undo().redo();
    EXPECT_TRUE(f.layer->selectedGraphics().empty());
}

TEST(GVShapeLayerSelection, InvertSelectsTheOthersInListOrderAndOrderedIsFrontToBack) {
    SelectionFixture f;
    f.layer->selectGraphic(f.c);
    f.layer->selectGraphic(f.a);
    // c was selected before a. The ordered list goes by position in the layer, a then c, while
    // selectedGraphics keeps the order in which they were selected.
    EXPECT_EQ(f.layer->orderedSelectedGraphics(), (std::vector<GVGraphicPtr>{f.a, f.c}));
    EXPECT_EQ(f.layer->selectedGraphics(), (std::vector<GVGraphicPtr>{f.c, f.a}));
    f.layer->invertSelection();
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{f.b});
}

TEST(GVShapeLayerSelection, TheCreatingGraphicCountsAsSelectedWithoutBeingInTheList) {
    SelectionFixture f;
    auto making = rectangleAt(QRectF(0, 0, 5, 5), cg::Color::rgb(0, 0, 0));
    // While a graphic is being made, selectedGraphics answers with it but isGraphicSelected denies
    // it. Code that works on the selection must not expect the two to agree.
    f.layer->setCreatingGraphic(making);
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{making});
    EXPECT_FALSE(f.layer->isGraphicSelected(*making));
    f.layer->setCreatingGraphic(nullptr);
}

TEST(GVShapeLayerSelection, SelectedGraphicsAreTriedFirstOnlyWhenAsked) {
    SelectionFixture f;
    // b at the back overlaps a front graphic placed over it.
    auto front = rectangleAt(QRectF(45, 15, 10, 10), cg::Color::rgb(1, 1, 0));
    // The new graphic covers x 45 to 55 and y 15 to 25, inside b's 40 to 60 and 10 to 30, so the
    // point (50, 20) lies in both and only the search order decides.
    f.layer->insertGraphic(front, 0);
    f.layer->selectGraphic(f.b);
    EXPECT_EQ(f.layer->graphicUnderPoint(QPointF(50, 20), false), front);
    EXPECT_EQ(f.layer->graphicUnderPoint(QPointF(50, 20), true), f.b);
    // Asking for selected graphics first changes the order, not the test: a point outside every
    // graphic still finds nothing.
    EXPECT_EQ(f.layer->graphicUnderPoint(QPointF(5, 80), true), nullptr);
    // Hidden graphics count.
    f.c->setHidden(true);
    EXPECT_EQ(f.layer->graphicUnderPoint(QPointF(80, 20), false), f.c);
}

TEST(GVShapeLayerSelection, InTheMaskModeAWhitePixelMissesAndAGreyOneHits) {
    {
        ShapeLayerFixture fresh;
        fresh.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(0, 0, 40, 90), cg::Color::gray(0.5))});
        // Without a drawn image the hit test has no pixels to read, so it misses although the
        // rectangle covers the point.
        EXPECT_FALSE(fresh.layer->drawContext());
        EXPECT_FALSE(fresh.layer->hitTestCanvasPoint(QPointF(20, 20))) << "no layer image yet";
    }
    SelectionFixture f;
    f.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(0, 0, 40, 90), cg::Color::gray(1)),
                                      rectangleAt(QRectF(60, 0, 40, 90), cg::Color::gray(0.5))});
    // Asking for the image makes the layer draw itself, which the hit tests below depend on.
    f.layer->CIImage();
    EXPECT_TRUE(f.layer->hitTestCanvasPoint(QPointF(20, 20))) << "normal mode: any alpha hits";
    EXPECT_FALSE(f.layer->hitTestCanvasPoint(QPointF(50, 20)));
    // From here the pixel's colour decides and not its alpha: both rectangles are opaque, yet the
    // white one stops being hit while the half grey one still is.
    f.layer->setCompositingMode(508);
    EXPECT_FALSE(f.layer->hitTestCanvasPoint(QPointF(20, 20))) << "white";
    EXPECT_TRUE(f.layer->hitTestCanvasPoint(QPointF(80.7, 20.2))) << "grey";
    const auto colour = f.layer->colorAtCanvasPoint(QPointF(80, 20));
    ASSERT_TRUE(colour);
    EXPECT_NEAR(colour->alphaF(), 1.0, 0.01);
}

TEST(GVShapeLayerSelection, EndingTextEditingNamesADefaultTextLayerAfterItsFirstLine) {
    struct Case {
        const char *text;
        const char *layerName;
        const char *expected;
    };
    // The name changes only while it is still "Text" and the first line holds more than blanks.
    // "Hello\nWorld" gives "Hello", a name of one's own stays, and three spaces on the first line
    // keep "Text" without falling through to "World".
    const Case cases[] = {
        {"Hello\nWorld", "Text", "Hello"},
        {"Hello\nWorld", "My Words", "My Words"},
        {"   \nWorld", "Text", "Text"},
        {"Single", "Text", "Single"},
    };
    for (const Case &each : cases) {
        ShapeLayerFixture f;
        auto text = std::make_shared<TestTextGraphic>();
        text->setBounds(QRectF(10, 10, 50, 20));
        text->text = QString::fromUtf8(each.text);
        f.layer->setLayerName(QString::fromUtf8(each.layerName));
        f.layer->setGraphicsIgnoringUndo({text});
        // endEditing works on the graphic set here: it tells that graphic once that editing has
        // ended, takes the name from its text and then lets go of it.
        f.layer->setEditingGraphic(text);
        f.layer->endEditing();
        EXPECT_EQ(f.layer->layerName(), QString::fromUtf8(each.expected)) << each.text;
        EXPECT_EQ(text->editingEnded, 1);
        EXPECT_FALSE(f.layer->editingGraphic());
    }
}

TEST(GVShapeLayerSelection, ACreationThatAnswersNoLeavesNothingAndYesIsOneNamedStep) {
    SelectionFixture f;
    QCoreApplication::processEvents();
    const size_t before = f.layer->graphicCount();
    // Held weakly so that the test does not keep the graphic alive itself. Once it has expired,
    // neither the layer, the selection nor the undo stack still owns it.
    std::weak_ptr<GVGraphic> dropped;
    const bool recorded = recordsStep(f.undo(), [&] {
        auto made = f.layer->createGraphic([] { return std::make_shared<GVRectangle>(); },
                                           [&](GVGraphic &graphic) {
                                               dropped = graphic.shared_from_this();
                                               // The bounds change before the answer no, so the
                                               // creation has already altered the graphic when it
                                               // is dropped, and still no undo step may remain.
                                               graphic.setBounds(QRectF(5, 5, 30, 30));
                                               return false;
                                           });
        EXPECT_FALSE(made);
    });
    EXPECT_EQ(f.layer->graphicCount(), before);
    EXPECT_FALSE(f.layer->creatingGraphic());
    EXPECT_FALSE(recorded) << "no undo action aimed at the dropped graphic remains";
    EXPECT_TRUE(dropped.expired());

    GVGraphicPtr made;
    EXPECT_TRUE(recordsStep(f.undo(), [&] {
        // Answering yes puts the graphic at the front and makes it the only selected one. A single
        // undo takes all of that back, so the count returns to its earlier value.
        made = f.layer->createGraphic([] { return std::make_shared<GVRectangle>(); },
                                      [](GVGraphic &graphic) {
                                          graphic.setBounds(QRectF(5, 5, 30, 30));
                                          return true;
                                      });
    }));
    ASSERT_TRUE(made);
    EXPECT_EQ(f.layer->firstGraphic(), made);
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{made});
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Create Rectangle"));
    f.undo().undo();
    EXPECT_EQ(f.layer->graphicCount(), before);
}

TEST(GVShapeLayerSelection, AGraphicSelectedOnAnotherShapeLayerClearsThisOne) {
    SelectionFixture f;
    auto other = GVShapeLayer::layerWithSize(QSizeF(120, 90), f.document);
    // The second layer joins the same document. Selecting on it empties the first layer's
    // selection, so selected graphics stay within one of the two layers.
    f.document->base->addLayer(other);
    auto d = rectangleAt(QRectF(0, 50, 10, 10), cg::Color::rgb(0, 0, 0));
    other->setGraphicsIgnoringUndo({d});
    f.layer->selectGraphic(f.a);
    other->selectGraphic(d);
    EXPECT_TRUE(f.layer->selectedGraphics().empty());
    EXPECT_EQ(other->selectedGraphics(), std::vector<GVGraphicPtr>{d});
}

TEST(GVShapeLayerSelection, TheSelectionRectIsThePlainUnionAndRedrawsTheSurface) {
    SelectionFixture f;
    f.layer->selectGraphic(f.a);
    f.layer->selectGraphic(f.c);
    // Drops the rects recorded while selecting, so that the last one checked below comes from
    // updateSelectionRect.
    f.canvas->surfaceRects.clear();
    f.layer->updateSelectionRect();
    // a spans x 10 to 30 and c spans 70 to 90, which gives 80 by 20 with no margin added. The
    // margin belongs to the redraw only.
    EXPECT_EQ(f.layer->graphicSelectionRect(), QRectF(10, 10, 80, 20));
    ASSERT_FALSE(f.canvas->surfaceRects.empty());
    // The knobs' 8 points and the rotation handle's reach of 50 view points (one canvas unit each here).
    const double margin = 8 + 50;
    // With 58 added on each side, the redrawn area starts at (-48, -48) and is 196 by 136. A
    // smaller one could leave old knobs or the rotation handle on the screen.
    EXPECT_EQ(f.canvas->surfaceRects.back(),
              QRectF(10, 10, 80, 20).adjusted(-margin, -margin, margin, margin));
    // Clearing the selection also empties the stored box, without another call to
    // updateSelectionRect.
    f.layer->clearSelection();
    EXPECT_TRUE(f.layer->graphicSelectionRect().isNull());
}

TEST(GVShapeLayerSelection, SelectAllPostsOnceAndIsOneDiscardableStep) {
    SelectionFixture f;
    // b is selected beforehand so that undo has a selection to return to, and the stack is emptied
    // so that the name and the undo below concern selectAll alone.
    f.layer->selectGraphic(f.b);
    f.undo().removeAllActions();
    // Selecting b has already posted, so the test compares differences from here and not totals.
    const int shapesBefore = f.shapeNotes, canvasBefore = f.canvasNotes;
    const void *canvasObject = nullptr;
    ns::ScopedObserver last{ns::NotificationCenter::defaultCenter(),
                            ns::NotificationCenter::defaultCenter().addObserverForName(
                                GVCanvasSelectionDidChangeNotification, nullptr,
                                [&](const ns::Notification &note) { canvasObject = note.object(); })};
    // The explicit group gathers everything selectAll registers into one step, which a single undo
    // then reverses.
    f.layer->undoManager()->beginUndoGrouping();
    f.layer->selectAll();
    f.layer->undoManager()->endUndoGrouping();
    EXPECT_EQ(f.layer->selectedGraphics().size(), 3u);
    EXPECT_EQ(f.shapeNotes - shapesBefore, 1) << "one shape selection notification for the whole";
    EXPECT_EQ(f.canvasNotes - canvasBefore, 1) << "one canvas selection notification";
    EXPECT_EQ(canvasObject, f.c.get()) << "naming the layer's last graphic";
    EXPECT_EQ(f.layer->graphicSelectionRect(), QRectF(10, 10, 80, 20)) << "the box around all three";
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Selection Change"));
    EXPECT_TRUE(f.undo().undoActionIsDiscardable());
    f.undo().undo();
    ASSERT_EQ(f.layer->selectedGraphics().size(), 1u) << "undo leaves the selection as it was";
    EXPECT_EQ(f.layer->selectedGraphic(), f.b);
}

TEST(GVShapeLayerSelection, SelectAllMeasuresTheBoxOnceNotOncePerGraphic) {
    // A rectangle that counts how often the selection box asks for its bounds.
    struct CountingRectangle : GVRectangle {
        // Mutable because the bounds are asked for through a const method.
        mutable int asked = 0;
        QRectF quickShapeBounds() const override {
            ++asked;
            return GVRectangle::quickShapeBounds();
        }
    };
    SelectionFixture f;
    std::vector<GVGraphicPtr> many;
    for (int i = 0; i < 500; ++i) {
        auto r = std::make_shared<CountingRectangle>();
        // Columns 0 to 49 and rows 0 to 9, one unit apart, with squares of side 5. The union is
        // therefore 49 + 5 = 54 wide and 9 + 5 = 14 high.
        r->setBounds(QRectF(i % 50, i / 50, 5, 5));
        many.push_back(r);
    }
    f.layer->setGraphicsIgnoringUndo(many);
    f.layer->selectAll();
    EXPECT_EQ(f.layer->selectedGraphics().size(), 500u);
    EXPECT_EQ(f.layer->graphicSelectionRect(), QRectF(0, 0, 54, 14));
    // Each selection used to measure everything selected so far (125 000 asks for 500 graphics).
    const auto first = std::static_pointer_cast<CountingRectangle>(many.front());
    // The first graphic would suffer most from repeated measuring, being part of the box after
    // each of the 500 selections. The limit of 3 leaves room for a few other asks but not for a
    // count that grows with the list.
    EXPECT_LE(first->asked, 3) << "the first graphic is measured for the box once, not once per selection";
}
