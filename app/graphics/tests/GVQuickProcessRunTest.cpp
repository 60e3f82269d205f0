// The quick-process run on a shape layer, driven with a test panel behind the panel hook: the one undo
// group the run keeps, cancelling back to the snapshot (also on a layer cut out for the run), the
// document closing mid-run, Return and the menu validation.

#include "graphics/GVQuickProcessRun.h"
#include "ShapeLayerTestSupport.h"
#include "document/GVUndoManager.h"
#include "graphics/GVShapeGeometryProcessors.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVGroupLayer.h"
#include "ns/Event.h"
#include "ns/UndoManager.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Stands in for the filter stack's panel: records what it was given, and the test closes it.
struct TestPanel : GVQuickProcessPanel {
    // The counter belongs to the fixture and outlives the panel. It goes up here and down in the
    // destructor, so a count of 0 after a run proves that the run let its panel go.
    explicit TestPanel(const GVQuickProcessPanelRequest &request, int *alive)
        : request(request), alive(alive) {
        ++*alive;
    }
    ~TestPanel() override { --*alive; }
    void show() override { shown = true; }
    bool didCancel() const override { return cancelled; }
    // The answer is stored before the callback runs, because didCancel() is how the run learns
    // whether to keep or restore.
    void close(bool cancel) {
        cancelled = cancel;
        request.finished();
    }
    // Held as a copy, because the reference given to the constructor need not live longer than the
    // maker call.
    GVQuickProcessPanelRequest request;
    int *alive;
    bool shown = false;
    bool cancelled = false;
};

// A canvas that, like the real one, cuts a partial selection into a new layer above the current one.
class CuttingCanvas : public ServicesCanvas {
public:
    // Cuts only a true part of the layer. With nothing selected, or everything, the current layer
    // itself comes back and no layer is added; with one of two graphics selected, that one moves
    // to a new layer. An expired current layer gives null.
    std::shared_ptr<GVLayer> shapeLayerForProcessing() override {
        auto layer = current.lock();
        if (!layer || layer->selectedGraphics().empty() ||
            layer->selectedGraphics().size() == layer->graphics().size())
            return layer;
        auto made = GVShapeLayer::layerWithSize(QSizeF(200, 150), layer->document());
        // Copied before the removal, so the loop below walks a list that removeGraphics() cannot
        // change.
        const std::vector<GVGraphicPtr> moved = layer->orderedSelectedGraphics();
        layer->removeGraphics(moved);
        // Walking backwards and inserting at 0 keeps the order: for A, B the loop puts in B, then
        // A in front of it.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            made->insertGraphic(*it, 0);
        // The new layer goes directly after its source: the fixture's single layer sits at 0, so
        // the cut one lands at 1.
        layer->parentGroup()->addLayer(made, layer->indexInGroup() + 1);
        return made;
    }
    int highlightsCleared = 0;
    void clearHighlightGraphic() override { ++highlightsCleared; }
    // Weak, so the canvas does not keep the layer alive; the lock above gives null once it is
    // gone.
    std::weak_ptr<GVShapeLayer> current;
};

// One document with one shape layer holding A and B, and a panel hook that points back at this
// fixture. The hook captures this, so the fixture has to stay in place until its destructor clears
// the hook.
struct QuickProcessFixture {
    std::shared_ptr<FakeDocument> document = FakeDocument::make(QSizeF(200, 150));
    std::shared_ptr<GVShapeLayer> layer;
    std::shared_ptr<CuttingCanvas> canvas = std::make_shared<CuttingCanvas>();
    std::shared_ptr<GVUndoManager> undoManager = std::make_shared<GVUndoManager>();
    GVGraphicPtr a = rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0));
    GVGraphicPtr b = rectangleAt(QRectF(40, 10, 20, 20), cg::Color::rgb(0, 1, 0));
    // Not owned: the maker gives the panel away, so this pointer is good only until the run drops
    // it. The tests use it no further than close() and read panelsAlive afterwards.
    TestPanel *panel = nullptr;
    int panelsAlive = 0;
    QuickProcessFixture() {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        GVRegisterGeometryShapeProcessors();
        document->setUndoManager(undoManager);
        layer = GVShapeLayer::layerWithSize(QSizeF(200, 150), document);
        document->base->addLayer(layer);
        document->canvasView = canvas;
        canvas->current = layer;
        // Put in without undo, so that placing the graphics adds no step to the stack the tests
        // count.
        layer->setGraphicsIgnoringUndo({a, b});
        GVSetQuickProcessPanelMaker([this](const GVQuickProcessPanelRequest &request) {
            auto made = std::make_unique<TestPanel>(request, &panelsAlive);
            panel = made.get();
            return made;
        });
        // Work queued by the setup runs here and cannot mix with what a test measures.
        settle();
    }
    ~QuickProcessFixture() {
        // The hook is global and its closure holds this fixture, so it is emptied before the
        // fixture's members go.
        GVSetQuickProcessPanelMaker({});
        if (document->base) document->close();
    }
    // Several turns of the event loop, because work handled in one turn may post more for the
    // next.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The user's own step before the panel opens: A moved to the right.
    void userMovesA() {
        // The explicit group makes the move and its name a single step. A goes from x 10 to x 15,
        // which later tells the user's step apart from the panel's move along y.
        undoManager->beginUndoGrouping();
        a->beginChangeTransaction();
        a->moveBy(QPointF(5, 0));
        a->commitChangeTransaction();
        undoManager->setActionName(QStringLiteral("Move"));
        undoManager->endUndoGrouping();
    }
    // What the panel does to its layer: a processor at work and a graphic moved.
    void panelWorks(GVShapeLayer &on) {
        on.callProcessFilter(QStringLiteral("GVShapeTranslateProcessor"));
        if (!on.graphics().empty()) {
            // In the whole layer the front graphic is A; in a cut layer it is the one that was
            // selected. The transaction makes the move an undoable change.
            on.graphics().front()->beginChangeTransaction();
            on.graphics().front()->moveBy(QPointF(0, 30));
            on.graphics().front()->commitChangeTransaction();
        }
    }
    // Listed in layer order, so comparing two lists also notices graphics that came back in the
    // wrong order.
    static QList<QRectF> boundsOf(const GVShapeLayer &on) {
        QList<QRectF> all;
        for (const auto &graphic : on.graphics())
            all << graphic->bounds();
        return all;
    }
};

ns::Event returnKey() {
    return ns::Event::keyEvent(ns::Event::KeyDown, QPointF(), 0, 0, nullptr, QStringLiteral("\r"),
                               QStringLiteral("\r"), false, 36);
}

} // namespace

TEST(GVQuickProcessRun, ReturnOpensThePanelInsideOneGroupWithUndoAndRedoOffAndFinishingIsOneStep) {
    QuickProcessFixture f;
    f.layer->selectGraphic(f.a);
    f.settle();
    f.userMovesA();
    // Read after the user's move, so this number already includes that step.
    const int before = f.undoManager->undoCount();
    ASSERT_TRUE(f.layer->keyDownInCanvasWithEvent(returnKey())) << "Return over a rectangle opens the panel";
    ASSERT_TRUE(f.panel);
    EXPECT_TRUE(f.panel->shown);
    EXPECT_EQ(f.canvas->highlightsCleared, 1);
    EXPECT_TRUE(f.undoManager->undoRedoDisabled());
    // The Move step is on the stack, so the refusal comes from the run and not from having nothing
    // to undo.
    EXPECT_FALSE(f.undoManager->canUndo());
    EXPECT_TRUE(f.panel->request.shouldReMergeOnCancel) << "one of two selected: cut out for the run";
    EXPECT_FALSE(f.layer->validateMenuItem(QStringLiteral("showQuickProcessPanel:"))) << "one run at a time";

    f.panelWorks(*f.panel->request.layer);
    f.settle();
    EXPECT_EQ(f.undoManager->undoCount(), before) << "the group stays open across turns of the loop";
    f.panel->close(false);
    f.settle();
    EXPECT_FALSE(f.layer->quickProcessRun());
    EXPECT_EQ(f.panelsAlive, 0);
    EXPECT_FALSE(f.undoManager->undoRedoDisabled());
    EXPECT_EQ(f.undoManager->groupingLevel(), 0);
    EXPECT_EQ(f.undoManager->undoCount(), before + 1) << "the whole run is one step";
    // Finishing keeps the cut: the original layer with B and the new one with A.
    EXPECT_EQ(f.document->base->layers().size(), 2u);

    // Undoing it takes the cut layer away and gives A its place and processors-free state back.
    f.undoManager->undo();
    f.settle();
    EXPECT_EQ(f.document->base->layers().size(), 1u);
    EXPECT_EQ(f.layer->graphics().size(), 2u);
    // x is still 15, so the user's own move survived, and y is back at 10, so the panel's 30
    // points are gone.
    EXPECT_EQ(f.a->bounds(), QRectF(15, 10, 20, 20));
}

TEST(GVQuickProcessRun, CancellingRestoresTheLayersAndLeavesTheUsersStepAndNothingToRedo) {
    struct Case {
        const char *name;
        bool selectOne; // a partial selection: the run works on a layer cut out for it
        // Leaves the run's group empty. Cancelling must then not take back the Move step beneath
        // it.
        bool panelDoesNothing;
    };
    const Case cases[] = {
        {"whole layer, panel at work", false, false},
        {"cut layer, panel at work", true, false},
        {"whole layer, panel registered nothing", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QuickProcessFixture f;
        // B is cut out while the user's move belongs to A, so the change to preserve lies in the
        // layer that stays behind.
        if (c.selectOne) f.layer->selectGraphic(f.b);
        f.settle();
        f.userMovesA();
        const int before = f.undoManager->undoCount();
        const QList<QRectF> boundsBefore = QuickProcessFixture::boundsOf(*f.layer);
        const auto selectedBefore = f.layer->selectedGraphics().size();
        ASSERT_TRUE(f.layer->showQuickProcessPanel());
        ASSERT_TRUE(f.panel);
        EXPECT_EQ(f.panel->request.shouldReMergeOnCancel, c.selectOne);
        if (!c.panelDoesNothing) f.panelWorks(*f.panel->request.layer);
        f.settle();
        f.panel->close(true);
        f.settle();

        EXPECT_EQ(f.document->base->layers().size(), 1u) << "a layer made for the run leaves";
        // The expected list is A at x 15 and B at x 40, both at y 10, in that order.
        EXPECT_EQ(QuickProcessFixture::boundsOf(*f.layer), boundsBefore);
        EXPECT_TRUE(f.layer->processors().empty());
        EXPECT_EQ(f.layer->selectedGraphics().size(), selectedBefore);
        EXPECT_EQ(f.undoManager->undoCount(), before) << "the user's own step is still the last";
        EXPECT_FALSE(f.undoManager->canRedo());
        EXPECT_FALSE(f.undoManager->undoRedoDisabled());
        EXPECT_EQ(f.undoManager->groupingLevel(), 0);
        EXPECT_EQ(f.undoManager->undoActionName(), QStringLiteral("Move"));
        // The graphics are the user's own, so Undo still undoes the user's move.
        EXPECT_EQ(f.layer->graphics().front(), f.a);
        f.undoManager->undo();
        EXPECT_EQ(f.a->bounds(), QRectF(10, 10, 20, 20));
    }
}

TEST(GVQuickProcessRun, ClosingTheDocumentMidRunLeavesAWorkingUndoManager) {
    QuickProcessFixture f;
    ASSERT_TRUE(f.layer->showQuickProcessPanel());
    // Nothing is selected, so the canvas hands back the layer itself and the panel works directly
    // on it.
    f.panelWorks(*f.layer);
    f.document->close();
    f.settle();
    EXPECT_FALSE(f.undoManager->undoRedoDisabled());
    EXPECT_EQ(f.undoManager->groupingLevel(), 0);
    EXPECT_EQ(f.panelsAlive, 0);
    // The closing layer let its graphics go.
    for (const GVGraphicPtr &graphic : {f.a, f.b}) {
        EXPECT_EQ(graphic->layer(), nullptr);
        EXPECT_FALSE(graphic->document());
    }
    // The manager goes on recording and undoing.
    int value = 0;
    f.undoManager->beginUndoGrouping();
    // The address of the local only identifies the target; the value turning 1 proves that the
    // action really ran.
    f.undoManager->registerUndoWithTarget(&value, [&value] { value = 1; });
    f.undoManager->endUndoGrouping();
    ASSERT_TRUE(f.undoManager->canUndo());
    f.undoManager->undo();
    EXPECT_EQ(value, 1);
}

TEST(GVQuickProcessRun, ThePanelOpensOnlyOverGraphicsWithoutProcessorsAndOnlyWithAPanelInstalled) {
    QuickProcessFixture f;
    EXPECT_TRUE(f.layer->validateMenuItem(QStringLiteral("showQuickProcessPanel:")));
    // A single processor is enough to block both ways in, the menu and the Return key.
    f.layer->callProcessFilter(QStringLiteral("GVShapeTranslateProcessor"));
    EXPECT_FALSE(f.layer->validateMenuItem(QStringLiteral("showQuickProcessPanel:")));
    EXPECT_FALSE(f.layer->keyDownInCanvasWithEvent(returnKey()));
    // The processors go first, so the empty layer is the one reason left for the next refusal.
    f.layer->removeAllProcessors();
    f.layer->setGraphicsIgnoringUndo({});
    EXPECT_FALSE(f.layer->validateMenuItem(QStringLiteral("showQuickProcessPanel:")));
    // With a graphic back and no processors, the missing panel maker alone must cause the refusal.
    f.layer->setGraphicsIgnoringUndo({f.a});
    GVSetQuickProcessPanelMaker({});
    f.settle();
    EXPECT_FALSE(f.layer->validateMenuItem(QStringLiteral("showQuickProcessPanel:")));
    EXPECT_FALSE(f.layer->showQuickProcessPanel());
    // A refused run must leave nothing behind: neither undo switched off nor a group left open.
    EXPECT_FALSE(f.undoManager->undoRedoDisabled());
    EXPECT_EQ(f.undoManager->groupingLevel(), 0);
}
