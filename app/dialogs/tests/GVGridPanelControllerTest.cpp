/*
 * Drives the grid panel and the new guide dialog as sheets on a document window and checks the
 * document they change. The grid panel works live: its slider is bound to the document's spacing
 * in both directions, its other controls write at once, and closing the sheet cuts the connection.
 * The guide dialog collects a position and an orientation and adds a guide to the document when OK
 * is pressed. The tests also watch the undo steps and the count of open objects, which must fall
 * to zero when a sheet ends.
 */
#include "DialogTestSupport.h"

#include "dialogs/GVGridPanelController.h"
#include "dialogs/GVNewCanvasGuideController.h"
#include "document/GVCanvasGuide.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLValueTransformers.h"
#include "ns/UndoManager.h"

#include <QMouseEvent>
#include <QTest>

namespace {

struct GridFixture : DocumentWindowFixture {
    // The slider's binding refers to its transformer by name, so the transformers are registered
    // before a panel opens. The height of 600 matters for the flipped guide position further down.
    GridFixture() : DocumentWindowFixture(QSizeF(800, 600)) { KLRegisterValueTransformers(); }
};

GVGridPanelController *openGrid(GridFixture &f) {
    return GVGridPanelController::showGridPanelControllerWithDocument(*f.document);
}

// Sent straight to the widget and handled before the call returns. On release the set of held
// buttons is empty, as Qt reports it, while the button that caused the event is still the left
// one.
void sendMouse(QWidget *widget, QEvent::Type type) {
    QMouseEvent event(type, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// The slider's position is not the spacing itself. Position 145 stands for a spacing of 200 and
// 130 for 140, while at 100 the two agree; the test checks the scale in both directions.
TEST(GVGridPanelController, SliderRunsOverTheSpacingThroughTheExponentialScale) {
    GridFixture f;
    f.document->setGridSpacing(200);
    auto *c = openGrid(f);
    ASSERT_NE(ns::attachedSheet(f.window()), nullptr);
    EXPECT_EQ(ns::attachedSheet(f.window())->objectName(), "GridPanel");
    EXPECT_EQ(c->spacingSlider()->minValue(), 1);
    EXPECT_EQ(c->spacingSlider()->maxValue(), 510);
    EXPECT_DOUBLE_EQ(c->spacingSlider()->doubleValue(), 145);
    const auto binding = ns::infoForBinding(c->spacingSlider(), ns::ValueBinding);
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->observedKeyPath, "doc.gridSpacing");
    EXPECT_EQ(binding->options.valueTransformerName, "KLExponentialTransformer");
    EXPECT_TRUE(c->spacingSlider()->isEnabled());
    // The argument is a slider position, which the transformer turns into the spacing.
    c->sliderMoved(130);
    EXPECT_EQ(f.document->gridSpacing(), 140);
    // A change made elsewhere moves the slider while the sheet is open.
    f.document->setGridSpacing(100);
    EXPECT_DOUBLE_EQ(c->spacingSlider()->doubleValue(), 100);
    c->closeSheet();
}

// Press and release bracket the moves, so four spacing changes are grouped into one step.
TEST(GVGridPanelController, AWholeDragIsOneUndoStep) {
    GridFixture f;
    f.document->setGridSpacing(20);
    // Removes the step that setting the spacing to 20 may have left, so that the drag alone can be
    // undone.
    f.document->undoManager()->removeAllActions();
    auto *c = openGrid(f);
    sendMouse(c->spacingSlider(), QEvent::MouseButtonPress);
    for (double position : {30.0, 50.0, 70.0, 90.0})
        c->sliderMoved(position);
    sendMouse(c->spacingSlider(), QEvent::MouseButtonRelease);
    EXPECT_EQ(f.document->gridSpacing(), 90);
    c->closeSheet();
    ASSERT_TRUE(f.document->undoManager()->canUndo());
    f.document->undoManager()->undo();
    // Back to 20, the value before the press, and not to 70, the value before the last move.
    EXPECT_EQ(f.document->gridSpacing(), 20);
    EXPECT_FALSE(f.document->undoManager()->canUndo());
}

TEST(GVGridPanelController, BlendModeAndOtherControlsChangeTheGridUndoably) {
    GridFixture f;
    auto *c = openGrid(f);
    ASSERT_TRUE(c->blendModeButton()->selectItemWithTag(1));
    // The item is selected in code, and the signal a user's choice would send is emitted by hand.
    emit c->blendModeButton()->activated(c->blendModeButton()->selectedItem());
    EXPECT_EQ(f.document->gridBlendMode(), 1);
    f.document->undoManager()->undo();
    EXPECT_EQ(f.document->gridBlendMode(), 0);

    // Each checkbox is compared with the state read just before its click, so the test does not
    // depend on the document's defaults.
    const bool shown = f.document->showsGrid();
    c->showsGridCheckbox()->click();
    EXPECT_EQ(f.document->showsGrid(), !shown);
    const bool dots = f.document->gridDrawsDots();
    c->drawsDotsCheckbox()->click();
    EXPECT_EQ(f.document->gridDrawsDots(), !dots);
    const bool scales = f.document->scalesGrid();
    c->scalesGridCheckbox()->click();
    EXPECT_EQ(f.document->scalesGrid(), !scales);
    const bool snaps = f.document->snapsToGrid();
    c->snapsToGridCheckbox()->click();
    EXPECT_EQ(f.document->snapsToGrid(), !snaps);
    c->colorWell()->setColor(QColor(255, 0, 0));
    EXPECT_EQ(f.document->gridColor(), QColor(255, 0, 0));
    c->closeSheet();
}

// After closing, the controller and slider may or may not have been deleted yet. QPointer turns
// null on deletion, so their state is checked just while they still exist.
TEST(GVGridPanelController, ClosingEndsTheSheetAndStopsFollowingTheDocument) {
    GridFixture f;
    auto *c = openGrid(f);
    // An active well is needed to see that closing the sheet deactivates it.
    c->colorWell()->activate();
    QPointer<GVGridPanelController> guarded(c);
    const double position = c->spacingSlider()->doubleValue();
    QPointer<ns::Slider> slider(c->spacingSlider());
    c->closeButton()->click();
    EXPECT_EQ(ns::attachedSheet(f.window()), nullptr);
    if (slider) {
        EXPECT_FALSE(ns::infoForBinding(slider, ns::ValueBinding));
    }
    EXPECT_EQ(GVOpenObjectCount(c), 0);
    if (guarded) {
        EXPECT_FALSE(guarded->colorWell()->isActive());
    }
    // The spacing changes after the close; a slider still bound would move away from the noted
    // position.
    f.document->setGridSpacing(300);
    if (slider) {
        EXPECT_DOUBLE_EQ(slider->doubleValue(), position);
    }
}

TEST(GVGridPanelController, ClosingTheDocumentEndsTheSheet) {
    auto f = std::make_unique<GridFixture>();
    auto *c = openGrid(*f);
    QPointer<GVGridPanelController> guarded(c);
    f->document->close();
    if (guarded) {
        // Closing the document finishes the controller too, without its close button being used.
        EXPECT_TRUE(guarded->finished());
    }
    EXPECT_EQ(GVOpenObjectCount(c), 0);
}

// ---- New guide ----

struct GuideCase {
    // Names the case in failure messages and, when not empty, selects the point (120.7, 45.2); the
    // text itself is not parsed in the loop.
    const char *point;
    int column;
    qint64 shown;
};

TEST(GVNewCanvasGuideController, PrefillsFromTheMenuPointByOrientation) {
    GridFixture f;
    f.document->addGuideAction(QStringLiteral("{120.7, 45.2}"));
    QWidget *sheet = ns::attachedSheet(f.window());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "NewGuideController");
    // Ends the sheet opened through the document's command, leaving the window free for those of
    // the loop.
    ns::endSheet(sheet, ns::ModalResponseAbort);
    EXPECT_EQ(ns::attachedSheet(f.window()), nullptr);

    // Column 0 is the horizontal guide and shows y, column 1 the vertical one and shows x.
    // Fractions are cut off, not rounded: 45.2 gives 45 and 120.7 gives 120. Without a point both
    // columns show 0.
    for (const GuideCase &test : {GuideCase{"{120.7, 45.2}", 0, 45}, GuideCase{"{120.7, 45.2}", 1, 120},
                                  GuideCase{"", 0, 0}, GuideCase{"", 1, 0}}) {
        QPointF start;
        if (*test.point) start = QPointF(120.7, 45.2);
        auto *c = GVNewCanvasGuideController::addNewCanvasGuideToDocument(*f.document, start);
        // Read before a column is selected, so 45 also shows that the dialog starts on column 0.
        EXPECT_EQ(c->guidePosition(), start.isNull() ? 0 : 45) << test.point;
        c->selectColumn(test.column);
        EXPECT_EQ(c->guidePosition(), test.shown) << test.point << test.column;
        EXPECT_EQ(c->locationField()->integerValue(), test.shown);
        c->cancelAction();
        EXPECT_EQ(GVOpenObjectCount(c), 0);
    }
    EXPECT_TRUE(f.document->guides().empty());
}

TEST(GVNewCanvasGuideController, OkAddsOneUndoableGuideFlippingOnlyHorizontalOnes) {
    struct Case {
        bool flipped;
        int column;
        qint64 typed, location;
    };
    // With the flipped axis a horizontal guide typed as 100 lands at 600 - 100 = 500 on the 600
    // high canvas. A vertical one keeps 100, as x is not flipped.
    for (const Case &test : {Case{false, 0, 100, 100}, Case{true, 0, 100, 500}, Case{true, 1, 100, 100}}) {
        GridFixture f;
        ScopedPreference flip(QStringLiteral("flippedYAxisPenPosition"), test.flipped);
        auto *c = GVNewCanvasGuideController::addNewCanvasGuideToDocument(*f.document, QPointF());
        c->selectColumn(test.column);
        c->locationField()->setIntegerValue(test.typed);
        c->okButton()->click();
        EXPECT_EQ(ns::attachedSheet(f.window()), nullptr);
        ASSERT_EQ(f.document->guides().size(), 1u);
        EXPECT_EQ(f.document->guides()[0]->location(), test.location);
        EXPECT_EQ(f.document->guides()[0]->isVertical(), test.column == 1);
        // Turns the event loop before the undo name is read and the guide is undone.
        QCoreApplication::processEvents();
        EXPECT_EQ(f.document->undoManager()->undoActionName(), "Add Guide");
        f.document->undoManager()->undo();
        EXPECT_TRUE(f.document->guides().empty());
    }
}

TEST(GVNewCanvasGuideController, CancelAddsNothing) {
    GridFixture f;
    auto *c = GVNewCanvasGuideController::addNewCanvasGuideToDocument(*f.document, QPointF(10, 10));
    // A value is typed first, so that Cancel has something to throw away.
    c->locationField()->setIntegerValue(33);
    c->cancelButton()->click();
    EXPECT_TRUE(f.document->guides().empty());
    EXPECT_FALSE(f.document->undoManager()->canUndo());
}
