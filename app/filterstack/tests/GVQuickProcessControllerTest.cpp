// The quick-process panel over a shape layer of a real document, opened as Return opens it (the
// layer's run through the installed panel maker): the processors it puts at the front of the chain,
// the controls that drive them, the cumulative switch, the rotation controls, the blend preview and
// the three ways out with their undo.

#include "FilterStackTestSupport.h"

#include "ci/CIVector.h"
#include "document/GVDocument.h"
#include "document/GVUndoManager.h"
#include "filterstack/GVQuickProcessController.h"
#include "foundation/KLDoubleActionSlider.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVQuickProcessRun.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVGroupLayer.h"
#include "ns/Button.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/TextField.h"
#include "ns/UndoManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

using namespace filterstacktest;

namespace {

// Stands in for the blend-mode processor (which the program does not have yet): it records the
// mode it is given and leaves the shapes alone.
class RecordingBlendProcessor : public GVShapeProcessor {
public:
    QString className() const override { return QStringLiteral("GVShapeBlendModeProcessor"); }
    std::vector<InputSlot> inputSlots() const override { return {{QStringLiteral("inputBlendMode")}}; }
};

struct PanelFixture {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVShapeLayer> layer;
    GVQuickProcessController *panel = nullptr;
    bool closed = false;

    explicit PanelFixture(int graphics = 2, bool withBlend = false) {
        registerOnce();
        if (withBlend)
            GVShapeProcessorRegistry::shared().registerProcessor(
                QStringLiteral("GVShapeBlendModeProcessor"),
                [] { return std::make_shared<RecordingBlendProcessor>(); });
        GVQuickProcessController::install();
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(200, 100));
        layer = GVShapeLayer::layerWithSize(QSizeF(200, 100), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        std::vector<GVGraphicPtr> made;
        for (int i = 0; i < graphics; ++i) {
            auto rectangle = std::make_shared<GVRectangle>();
            rectangle->setBounds(QRectF(10 + 30 * i, 10, 20, 20));
            made.push_back(rectangle);
        }
        // Without undo: an undo step of the set-up would hold a group open that only the program's
        // event loop closes.
        layer->setGraphicsIgnoringUndo(made);
        // The set-up's own steps (the layer added and selected) close with their turn of the loop.
        settleUndo();
        document->undoManager()->removeAllActions();
    }
    ~PanelFixture() {
        if (layer->quickProcessRun()) layer->quickProcessRun()->end();
        settle();
        // The panels let go are deleted later: here, as no event loop of the program runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVShapeProcessorRegistry::shared().registerProcessor(QStringLiteral("GVShapeBlendModeProcessor"), {});
        GVSetQuickProcessPanelMaker({});
        if (!closed) document->close();
    }
    static void settle() {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // Waits until the undo group of the current turn has closed (it waits while other groups are open).
    void settleUndo() {
        QElapsedTimer clock;
        clock.start();
        do
            settle();
        while (document->undoManager()->groupingLevel() > 0 && clock.elapsed() < 5000);
    }
    // Opens the panel as Return does and waits for its first preview.
    bool open() {
        if (!layer->showQuickProcessPanel()) return false;
        auto *held = dynamic_cast<GVQuickProcessControllerPanel *>(layer->quickProcessRun()->panel());
        panel = held ? held->controller() : nullptr;
        if (!panel) return false;
        QElapsedTimer clock;
        clock.start();
        while (layer->processors().empty() && clock.elapsed() < 5000)
            settle();
        return !layer->processors().empty();
    }
    QStringList chain() const {
        QStringList names;
        for (const auto &p : layer->processors())
            names << p->className();
        return names;
    }
    QList<QRectF> shownBounds() const {
        QList<QRectF> bounds;
        for (const auto &g : layer->shownGraphics())
            bounds << g->bounds();
        return bounds;
    }
    QList<QRectF> ownBounds() const {
        QList<QRectF> bounds;
        for (const auto &g : layer->graphics())
            bounds << g->bounds();
        return bounds;
    }
    void type(ns::TextField *field, double value) {
        field->setDoubleValue(value);
        panel->fieldDidChangeAction(field);
    }
};

} // namespace

TEST(GVQuickProcessController, TheFirstPreviewPutsThePanelsProcessorsAheadOfTheChainWithoutAnUndoStep) {
    PanelFixture f;
    ASSERT_TRUE(f.open());
    EXPECT_TRUE(f.panel->window()->isVisible());
    // The classes the program has, in chain order; the reverse orderer comes with the duplicator.
    EXPECT_EQ(f.chain(),
              (QStringList{"GVShapeDuplicatorProcessor", "GVShapeOrderFlipProcessor",
                           "GVShapeTranslateProcessor", "GVShapeAttributeProcessor", "GVShapeScaleProcessor",
                           "GVShapeHorizontileDistributeProcessor", "GVShapeVerticalDistributeProcessor"}));
    EXPECT_FALSE(f.panel->processor(GVQuickProcessController::HDistributor)->isEnabled());
    // The controls of classes the program lacks stay off.
    EXPECT_FALSE(f.panel->blendModePopupButton()->isEnabled());
    EXPECT_FALSE(f.panel->unionShapesButton()->isEnabled());
    EXPECT_FALSE(f.panel->javaScriptEnableButton()->isEnabled());
    EXPECT_TRUE(f.panel->duplicateField()->isEnabled());
    // Undo and redo wait while the panel shows.
    auto *undo = dynamic_cast<GVUndoManager *>(f.document->undoManager());
    ASSERT_TRUE(undo);
    EXPECT_TRUE(undo->undoRedoDisabled());
    // Nothing shown has moved yet.
    EXPECT_EQ(f.shownBounds().size(), 2);
}

TEST(GVQuickProcessController, TheControlsDriveThePreviewAndTheLayersOwnGraphicsStayAsTheyAre) {
    PanelFixture f;
    ASSERT_TRUE(f.open());
    const QList<QRectF> own = f.ownBounds();
    f.type(f.panel->duplicateField(), 3);
    f.type(f.panel->offsetXField(), 10);
    // Three rounds of two shapes, each shape stepped 10 further to the right than the one before.
    const QList<QRectF> shown = f.shownBounds();
    ASSERT_EQ(shown.size(), 6);
    QList<double> lefts;
    for (const QRectF &r : shown)
        lefts << r.left();
    std::sort(lefts.begin(), lefts.end());
    // The duplicator hands on B2, A2, B1, A1, B, A; the order flip makes that A, B, A1, B1, A2, B2 and
    // the cumulative offset steps the k-th of them by 10 k.
    QList<double> expected;
    for (int k = 0; k < 6; ++k)
        expected << (k % 2 == 0 ? 10 : 40) + 10.0 * k;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lefts, expected);
    EXPECT_EQ(f.ownBounds(), own);
    // Scale 50 % is an amount of one half; single changes register nothing.
    f.type(f.panel->scaleField(), 50);
    EXPECT_DOUBLE_EQ(f.panel->processor(GVQuickProcessController::Scaler)
                         ->numberForKey(QStringLiteral("inputScaleAmount")),
                     0.5);
    f.panel->horizontileDistributeButton()->setState(ns::Button::OnState);
    f.panel->fieldDidChangeAction(f.panel->horizontileDistributeButton());
    EXPECT_TRUE(f.panel->processor(GVQuickProcessController::HDistributor)->isEnabled());
}

TEST(GVQuickProcessController, CumulativeCountsOnlyWithTwoShapesToStepAlong) {
    struct Case {
        const char *name;
        int graphics;
        int count;
        bool enabled;
        bool cumulative;
    };
    for (const Case &c :
         {Case{"one shape, count 1", 1, 1, false, false}, Case{"three shapes, count 1", 3, 1, true, true},
          Case{"one shape, count 2", 1, 2, true, true}}) {
        PanelFixture f(c.graphics);
        ASSERT_TRUE(f.open()) << c.name;
        EXPECT_EQ(f.panel->cumulativeButton()->state(), ns::Button::OnState) << c.name;
        f.type(f.panel->duplicateField(), c.count);
        EXPECT_EQ(f.panel->cumulativeButton()->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(f.panel->processor(GVQuickProcessController::Translator)
                      ->boolForKey(QStringLiteral("inputCumulative")),
                  c.cumulative)
            << c.name;
    }
}

TEST(GVQuickProcessController, TheAngleDialAndTheRotateFieldRunOppositeWays) {
    PanelFixture f;
    ASSERT_TRUE(f.open());
    f.panel->angleSlider()->setDoubleValue(90);
    f.panel->fieldDidChangeAction(f.panel->angleSlider());
    EXPECT_DOUBLE_EQ(f.panel->rotateField()->doubleValue(), 270);
    f.panel->angleSlider()->setDoubleValue(89.5);
    f.panel->fieldDidChangeAction(f.panel->angleSlider());
    EXPECT_DOUBLE_EQ(f.panel->rotateField()->doubleValue(), 270) << "floored without Alt";
    f.type(f.panel->rotateField(), 45);
    EXPECT_DOUBLE_EQ(f.panel->angleSlider()->doubleValue(), 315);
    EXPECT_DOUBLE_EQ(f.panel->processor(GVQuickProcessController::Rotator)
                         ->numberForKey(QStringLiteral("inputRotateAngle")),
                     45);
}

TEST(GVQuickProcessController, HoveringTheBlendMenuPreviewsTheHighlightedModeAndThenTheSelectedOne) {
    PanelFixture f(2, true);
    ASSERT_TRUE(f.open());
    ns::PopUpButton *popUp = f.panel->blendModePopupButton();
    ASSERT_TRUE(popUp->isEnabled());
    const auto blender = f.panel->processor(GVQuickProcessController::Blender);
    ASSERT_TRUE(blender);
    ns::MenuItem *multiply = popUp->itemWithTitle(QStringLiteral("Multiply"));
    ASSERT_TRUE(multiply);
    f.panel->menuWillHighlightItem(popUp->popUpMenu(), multiply);
    EXPECT_EQ(blender->numberForKey(QStringLiteral("inputBlendMode")), double(multiply->tag()));
    EXPECT_EQ(f.panel->menuHighlightBlendMode(), 0);
    f.panel->menuWillHighlightItem(popUp->popUpMenu(), nullptr);
    EXPECT_EQ(blender->numberForKey(QStringLiteral("inputBlendMode")), double(popUp->selectedTag()));
}

TEST(GVQuickProcessController, ApplyIsOneUndoStepThatFlattensThePreview) {
    PanelFixture f;
    const QList<QRectF> before = f.ownBounds();
    ASSERT_TRUE(f.open());
    f.type(f.panel->duplicateField(), 2);
    f.type(f.panel->offsetYField(), 5);
    f.panel->applyButton()->click();
    f.settleUndo();
    EXPECT_FALSE(f.layer->quickProcessRun());
    EXPECT_TRUE(f.layer->processors().empty());
    EXPECT_EQ(f.layer->graphics().size(), 4u);
    ns::UndoManager *undo = f.document->undoManager();
    auto *commands = dynamic_cast<GVUndoManager *>(undo);
    EXPECT_FALSE(commands->undoRedoDisabled());
    EXPECT_EQ(undo->groupingLevel(), 0);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(f.ownBounds(), before);
    EXPECT_TRUE(f.layer->processors().empty());
    EXPECT_FALSE(undo->canUndo()) << "the whole run was one step";
    undo->redo();
    EXPECT_EQ(f.layer->graphics().size(), 4u);
}

TEST(GVQuickProcessController, CancelEscapeAndTheCloseButtonPutTheLayerBackAndLeaveNothingToUndoOrRedo) {
    for (const char *way : {"Cancel", "Escape", "Escape in a field", "close"}) {
        PanelFixture f;
        const QList<QRectF> before = f.ownBounds();
        ASSERT_TRUE(f.open()) << way;
        f.type(f.panel->duplicateField(), 3);
        f.type(f.panel->offsetXField(), 7);
        if (QLatin1String(way) == QLatin1String("Cancel")) {
            f.panel->cancelButton()->click();
        } else if (QLatin1String(way) == QLatin1String("Escape")) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(f.panel->window(), &escape);
        } else if (QLatin1String(way) == QLatin1String("Escape in a field")) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(f.panel->offsetYField(), &escape);
        } else {
            f.panel->window()->close();
        }
        f.settleUndo();
        EXPECT_FALSE(f.layer->quickProcessRun()) << way;
        EXPECT_TRUE(f.layer->processors().empty()) << way;
        EXPECT_EQ(f.ownBounds(), before) << way;
        EXPECT_EQ(f.shownBounds(), before) << way;
        ns::UndoManager *undo = f.document->undoManager();
        EXPECT_FALSE(undo->canUndo()) << way;
        EXPECT_FALSE(undo->canRedo()) << way;
        EXPECT_FALSE(dynamic_cast<GVUndoManager *>(undo)->undoRedoDisabled()) << way;
    }
}

TEST(GVQuickProcessController, ConvertKeepsTheEnabledProcessorsAsALiveChain) {
    PanelFixture f;
    ASSERT_TRUE(f.open());
    f.panel->verticalDistributeButton()->setState(ns::Button::OnState);
    f.panel->fieldDidChangeAction(f.panel->verticalDistributeButton());
    f.panel->convertButton()->click();
    f.settleUndo();
    EXPECT_FALSE(f.layer->quickProcessRun());
    EXPECT_EQ(f.chain(), (QStringList{"GVShapeDuplicatorProcessor", "GVShapeOrderFlipProcessor",
                                      "GVShapeTranslateProcessor", "GVShapeAttributeProcessor",
                                      "GVShapeScaleProcessor", "GVShapeVerticalDistributeProcessor"}));
    // One step takes the chain away again.
    ns::UndoManager *undo = f.document->undoManager();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_TRUE(f.layer->processors().empty());
}

TEST(GVQuickProcessController, ClosingTheDocumentWhileThePanelShowsLeavesAWorkingUndoManager) {
    PanelFixture f;
    ASSERT_TRUE(f.open());
    QPointer<QDialog> window = f.panel->window();
    const std::shared_ptr<ns::UndoManager> held = f.document->sharedUndoManager();
    ns::UndoManager *undo = held.get();
    f.document->close();
    f.closed = true;
    PanelFixture::settle();
    for (int i = 0; i < 50 && undo->groupingLevel() > 0; ++i) {
        QThread::msleep(20);
        PanelFixture::settle();
    }
    EXPECT_FALSE(f.layer->quickProcessRun());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_FALSE(dynamic_cast<GVUndoManager *>(undo)->undoRedoDisabled());
    EXPECT_TRUE(!window || !window->isVisible());
}
