// The processor palette in a document window's tool palette: rows last processor first, drags that
// reorder and copy, button states under locking, the handles' switch and fade, rebuilds, the count
// line, the settings menu and flattening.

#include "WindowTestSupport.h"
#include "canvas/GVCanvas.h"

#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "ci/CIVector.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Clock.h"
#include "ns/Pasteboard.h"
#include "window/GVMViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A processor with a handle: it draws whenever asked, and counts.
class HandleProcessor : public GVShapeProcessor {
public:
    // Matches the name the fixture registers the class under, so add("TestHandleProcessor") gives
    // one of these and the cast in the handle test holds.
    QString className() const override { return QStringLiteral("TestHandleProcessor"); }
    // Ignores its arguments, so a test can pass an empty rectangle. The returned true is what
    // drawProcessorHandlesInSurface is expected to pass on when a handle was drawn.
    bool drawRect(const QRectF &, cg::Context &, GVLayerCanvasServices &) override {
        ++draws;
        return true;
    }
    int draws = 0;
};

// A document with one selected shape layer and its processor palette already in front. The layer
// is shared with the document's base group, while palette is a plain pointer obtained from f's
// tool palette, so it must not be used once f is gone. Members are destroyed in reverse order,
// which lets go of the layer before the document.
struct ProcessorPaletteFixture {
    PaletteFixture f;
    std::shared_ptr<GVShapeLayer> shapes;
    GVMViewController *palette = nullptr;

    ProcessorPaletteFixture() {
        // Each test builds its own fixture, but a static local is initialised once per process, so
        // the class registrations run a single time however many tests run.
        static const bool registered = [] {
            GVRegisterGraphicClasses();
            GVRegisterShapeLayer();
            GVRegisterShapeProcessors();
            GVShapeProcessorRegistry::shared().registerProcessor(
                QStringLiteral("TestHandleProcessor"), [] { return std::make_shared<HandleProcessor>(); });
            return true;
        }();
        (void)registered;
        // Outside the once-only block, so this runs again for each fixture, and before the palette
        // is asked for.
        GVRegisterProcessorPaletteClasses();
        shapes = GVShapeLayer::layerWithSize(QSizeF(200, 100), f.document);
        f.document->baseGroup()->addLayer(shapes);
        f.document->selectLayer(shapes);
        // Three 10 by 10 squares at x 0, 20 and 40. Later tests count on these numbers: "3 shapes
        // processed", 20 + 25 for the second square and 40 + 2 * 25 for the third.
        for (const QRectF &rect : {QRectF(0, 0, 10, 10), QRectF(20, 0, 10, 10), QRectF(40, 0, 10, 10)}) {
            auto rectangle = std::make_shared<GVRectangle>();
            rectangle->setBounds(rect);
            shapes->addInGraphics(rectangle);
        }
        // The layer is in the document and selected by now. The controller is read after this
        // call, because showing the layer is what puts the processor palette in front.
        f.palette->showShapeProcessorForLayer(shapes);
        palette = f.palette->shapeProcessorViewController();
    }
    // Makes a processor by its registered name, gives it its defaults without a canvas and hands
    // it to the layer, which puts it at the end of the chain. The name must be registered, since
    // the result is used unchecked. The same object is returned, so a test can change it later or
    // compare it by identity.
    GVShapeProcessorPtr add(const char *name) {
        auto processor = GVShapeProcessorRegistry::shared().make(QString::fromUtf8(name));
        processor->setDefaultsForCanvas(nullptr);
        shapes->addProcessor(processor);
        return processor;
    }
    // Class names in chain order, first processor first. The palette's rows run the other way:
    // with three processors, row 0 is index 2 here.
    QStringList chainClasses() const {
        QStringList names;
        for (const auto &p : shapes->processors())
            names.append(p->className());
        return names;
    }
    // Null when the row's controller is of another class, so tests assert the row before relying
    // on it. The pointer is looked up afresh on each call, which matters after a rebuild.
    GVMProcessorRow *row(int r) const { return dynamic_cast<GVMProcessorRow *>(palette->rowController(r)); }
};

// The letters follow the order in which the tests add these classes, so a chain reads A, B, C and
// its rows read C, B, A.
const QString A = QStringLiteral("GVShapeTranslateProcessor");
const QString B = QStringLiteral("GVShapeAttributeProcessor");
const QString C = QStringLiteral("GVShapeFlipProcessor");

} // namespace

TEST(GVMViewController, TheChainShowsLastProcessorFirst) {
    ProcessorPaletteFixture p;
    ASSERT_TRUE(p.palette);
    // isVisibleTo asks whether the hint would show if the palette's own view were shown, so the
    // test needs no window on screen.
    EXPECT_TRUE(p.palette->needToAddFiltersView()->isVisibleTo(p.palette->view()));
    p.add("GVShapeTranslateProcessor");
    p.add("GVShapeAttributeProcessor");
    p.add("GVShapeFlipProcessor");
    ASSERT_EQ(p.palette->numberOfRows(), 3);
    EXPECT_FALSE(p.palette->needToAddFiltersView()->isVisibleTo(p.palette->view()));
    const QStringList expected{C, B, A};
    for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(p.row(r)) << r;
        EXPECT_EQ(p.row(r)->processor()->className(), expected[r]) << r;
        // Identity, not just class: the row must hold the very processor the palette reports for
        // it.
        EXPECT_EQ(p.row(r)->processor(), p.palette->processorForRow(r));
    }
    EXPECT_EQ(p.palette->propertyListRepresentation().value(QStringLiteral("processors")).toList().size(), 3);
}

TEST(GVMViewController, DraggingRowsReordersAndAltDraggingCopies) {
    ProcessorPaletteFixture p;
    p.add("GVShapeTranslateProcessor");
    p.add("GVShapeAttributeProcessor");
    const auto c = p.add("GVShapeFlipProcessor");
    // Row 0 (C) to the gap above row 2 (A).
    EXPECT_EQ(p.palette->validateDrop(2, false, false), Qt::MoveAction);
    // The second argument alone turns the same drop from a move into a refusal.
    EXPECT_EQ(p.palette->validateDrop(2, true, false), Qt::IgnoreAction);
    // The chain A, B, C shows as rows C, B, A. Putting C in the gap above A gives rows B, C, A,
    // which read from the bottom is the chain A, C, B.
    ASSERT_TRUE(p.palette->acceptDrop(0, 2, false));
    EXPECT_EQ(p.chainClasses(), (QStringList{A, C, B}));
    // A move keeps the object itself, so pointers held to the processor stay good.
    EXPECT_EQ(p.shapes->processors()[1], c);
    // A row onto its own place changes nothing.
    ASSERT_TRUE(p.palette->acceptDrop(1, 1, false));
    // The gap below row 1 is also its own place, as gap 2 lies between rows 1 and 2. Both drops
    // are accepted, yet the chain stays as it was.
    ASSERT_TRUE(p.palette->acceptDrop(1, 2, false));
    EXPECT_EQ(p.chainClasses(), (QStringList{A, C, B}));
    // Alt: row 2 (A) to the top appends a copy of A.
    EXPECT_EQ(p.palette->validateDrop(0, false, true), Qt::CopyAction);
    ASSERT_TRUE(p.palette->acceptDrop(2, 0, true));
    EXPECT_EQ(p.chainClasses(), (QStringList{A, C, B, A}));
    // The copy is a separate object, so the two A processors can be changed independently.
    EXPECT_NE(p.shapes->processors()[3], p.shapes->processors()[0]);
    EXPECT_EQ(p.palette->numberOfRows(), 4);
}

TEST(GVMViewController, WithOneProcessorOnlyAnAltDragStarts) {
    ProcessorPaletteFixture p;
    p.add("GVShapeFlipProcessor");
    // A plain drag reorders, and a single row has no other place to go; a copy still has one.
    EXPECT_FALSE(p.palette->canDragRow(0, false));
    EXPECT_TRUE(p.palette->canDragRow(0, true));
    p.add("GVShapeOrderProcessor");
    EXPECT_TRUE(p.palette->canDragRow(0, false));
}

TEST(GVMViewController, LockingDisablesEditingButKeepsTheSettingsButton) {
    ProcessorPaletteFixture p;
    p.add("GVShapeTranslateProcessor");
    // Added last, so the disabled processor is row 0 and the enabled one is row 1.
    const auto disabled = p.add("GVShapeFlipProcessor");
    p.shapes->setProcessorEnabled(false, disabled);
    // Unlocked: a disabled processor's row keeps its switch, not its controls.
    ASSERT_TRUE(p.row(0) && p.row(1));
    EXPECT_FALSE(p.row(0)->controlsEnabled());
    EXPECT_TRUE(p.row(0)->enableToggleEnabled());
    EXPECT_TRUE(p.row(1)->controlsEnabled());
    EXPECT_TRUE(p.palette->addButton()->isEnabled());
    EXPECT_TRUE(p.palette->applyButton()->isEnabled());
    p.shapes->setLocked(true);
    // The rows are rebuilt by hand after the lock changes, and the checks below fetch them again
    // through row().
    p.palette->rebuildViews();
    EXPECT_FALSE(p.palette->addButton()->isEnabled());
    EXPECT_FALSE(p.palette->applyButton()->isEnabled());
    EXPECT_FALSE(p.palette->toggleHUDButton()->isEnabled());
    EXPECT_TRUE(p.palette->cogButton()->isEnabled());
    // Under the lock the rows differ in their switches: the enabled processor's row loses its
    // switch, while the disabled processor's row keeps it.
    EXPECT_FALSE(p.row(1)->controlsEnabled());
    EXPECT_FALSE(p.row(1)->enableToggleEnabled());
    EXPECT_TRUE(p.row(0)->enableToggleEnabled());
}

TEST(GVMViewController, HidingTheHandlesSilencesTheProcessorsAndShowingFadesThemIn) {
    // With the manual clock the fade moves only when the test advances it, so its steps can be
    // checked without waiting. The setting is shared by the whole process, so it is put back at
    // the end.
    ns::AnimationClock::setManual(true);
    {
        // The inner block ends the fixture, palette included, before the clock goes back to
        // normal.
        ProcessorPaletteFixture p;
        auto handle = std::static_pointer_cast<HandleProcessor>(p.add("TestHandleProcessor"));
        auto context =
            cg::BitmapContext::create(nullptr, 20, 20, 8, 0, cg::ColorSpace::sRGB(),
                                      cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
        ASSERT_TRUE(context);
        class Canvas : public GVLayerCanvasServices {
            void showNotificationWithString(const QString &, int) override {}
        } canvas;
        // The baseline: the handle does draw here, so the false result further down comes from the
        // switch and not from the setup.
        EXPECT_TRUE(p.shapes->drawProcessorHandlesInSurface(QRectF(), *context, canvas));
        p.palette->toggleShapeProcessorHud();
        EXPECT_TRUE(p.palette->hideHUD());
        EXPECT_EQ(p.palette->hudImageName(), QStringLiteral("template.canvas.disabledhud"));
        const int before = handle->draws;
        EXPECT_FALSE(p.shapes->drawProcessorHandlesInSurface(QRectF(), *context, canvas));
        // The unchanged count shows that the processor was not even asked to draw, which the false
        // result alone would not prove.
        EXPECT_EQ(handle->draws, before);
        p.palette->toggleShapeProcessorHud();
        EXPECT_FALSE(p.palette->hideHUD());
        // Showing the handles starts the fade at zero, and it stays there until the clock moves.
        EXPECT_EQ(p.palette->hudAnimationStep(), 0.0);
        ns::AnimationClock::advance(0.125);
        EXPECT_GT(p.palette->hudAnimationStep(), 0.0);
        EXPECT_LT(p.palette->hudAnimationStep(), 1.0);
        // The clock is now at 0.125 + 0.2 = 0.325 since the switch. The fade must be partway at
        // the first value and finished at exactly 1 by the second.
        ns::AnimationClock::advance(0.2);
        EXPECT_DOUBLE_EQ(p.palette->hudAnimationStep(), 1.0);
        EXPECT_TRUE(p.shapes->drawProcessorHandlesInSurface(QRectF(), *context, canvas));
    }
    ns::AnimationClock::setManual(false);
}

TEST(GVMViewController, AValueChangeRebuildsNoRowAndAnInsertionRebuildsThemAll) {
    ProcessorPaletteFixture p;
    const auto translate = p.add("GVShapeTranslateProcessor");
    // Taken after the first insertion, so rebuilds caused by that one are not counted.
    const int rebuilds = p.palette->rebuildCount();
    // Kept for comparing identity after the value change. It is not used past the next insertion,
    // which replaces the rows.
    GVPaletteViewController *row = p.palette->rowController(0);
    translate->setProcessValue(QVariant::fromValue(ci::CIVector::vectorWithX(4, 4)),
                               QStringLiteral("inputOffset"));
    EXPECT_EQ(p.palette->rebuildCount(), rebuilds);
    EXPECT_EQ(p.palette->rowController(0), row);
    p.add("GVShapeFlipProcessor");
    // Checks for more rebuilds rather than one exactly, so an insertion may cost several.
    EXPECT_GT(p.palette->rebuildCount(), rebuilds);
    EXPECT_EQ(p.palette->numberOfRows(), 2);
}

TEST(GVMViewController, TheCountLineShowsTheProcessedShapesShortlyAfterAChange) {
    ProcessorPaletteFixture p;
    const auto translate = p.add("GVShapeTranslateProcessor");
    // Asking for the image runs the chain. It runs once before the change and once after, so the
    // count line has a fresh result to show.
    p.shapes->CIImage();
    translate->setProcessValue(QVariant::fromValue(ci::CIVector::vectorWithX(1, 0)),
                               QStringLiteral("inputOffset"));
    p.shapes->CIImage();
    // The label is updated some time after the chain ran, so its text is polled rather than read
    // once.
    EXPECT_TRUE(spinUntil(
        [&] { return p.palette->processCountLabel()->text() == QStringLiteral("3 shapes processed"); }));
}

TEST(GVMViewController, TheSettingsMenuSwitchesProcessingAndCopiesTheChain) {
    ProcessorPaletteFixture p;
    p.add("GVShapeTranslateProcessor");
    // The title names what the command will do next, not the present state, so it changes each
    // time processing is switched.
    EXPECT_EQ(p.palette->processingToggleTitle(), QStringLiteral("Disable Processors"));
    p.palette->toggleProcessingAction()->trigger();
    EXPECT_FALSE(p.shapes->enableProcessingChain());
    EXPECT_EQ(p.palette->processingToggleTitle(), QStringLiteral("Enable Processors"));
    EXPECT_EQ(p.palette->toggleProcessingAction()->text(), QStringLiteral("Enable Processors"));
    // Switches processing back through the method instead of the menu action, showing that both
    // work on the same flag.
    p.palette->toggleLayerProcessorsVisibilityAction();
    EXPECT_TRUE(p.shapes->enableProcessingChain());
    p.palette->copyLayerProcessorsAction();
    const QByteArray data = ns::Pasteboard::generalPasteboard().dataForType(GVLayerProcessListPasteboardType);
    ASSERT_FALSE(data.isEmpty());
    // Reads the copied bytes back into processors, so the test proves the data can be used and not
    // merely that something was written.
    EXPECT_EQ(GVShapeProcessor::processListFromData(data, nullptr).size(), 1u);
}

TEST(GVMViewController, ApplyFlattensTheChainIntoTheGraphics) {
    ProcessorPaletteFixture p;
    auto translate = p.add("GVShapeTranslateProcessor");
    translate->setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(5, 0)),
                              QStringLiteral("inputOffset"));
    p.palette->applyButton()->click();
    EXPECT_TRUE(p.shapes->processors().empty());
    // Flattening keeps the number of shapes and moves the result into them: the first square goes
    // from x 0 to 0 + 5. The chain ends empty, so the palette shows its hint again.
    ASSERT_EQ(p.shapes->graphics().size(), 3u);
    EXPECT_DOUBLE_EQ(p.shapes->graphics()[0]->bounds().x(), 5);
    EXPECT_EQ(p.palette->numberOfRows(), 0);
    EXPECT_TRUE(p.palette->needToAddFiltersView()->isVisibleTo(p.palette->view()));
}

TEST(GVMViewController, TheToolPaletteTogglesBetweenTheProcessorAndShapePalettes) {
    ProcessorPaletteFixture p;
    EXPECT_EQ(p.f.palette->currentPaletteController(), p.palette);
    p.f.palette->toggleShapeProcessorPalette();
    EXPECT_NE(p.f.palette->currentPaletteController(), p.palette);
    p.f.palette->toggleShapeProcessorPalette();
    EXPECT_EQ(p.f.palette->currentPaletteController(), p.palette);
    // The palette still works on the same layer after being switched away and back.
    EXPECT_EQ(p.palette->workingLayer(), p.shapes);
}

// The canvas's processing commands and menu items reach the shape layer and its chain through the
// hooks the palette's registration installs.
TEST(GVMViewController, TheCanvasProcessingCommandsReachTheShapeLayersChain) {
    ProcessorPaletteFixture p;
    GVCanvas::ProcessingHooks &hooks = GVCanvas::processingHooks();
    // The hooks are checked for being set before any of them is called.
    ASSERT_TRUE(hooks.selectedGraphicCount && hooks.allGraphicsSelected && hooks.validateProcessorItem &&
                hooks.applyProcessor && hooks.showProcessorPalette);
    p.shapes->selectGraphic(p.shapes->graphics()[0]);
    EXPECT_EQ(hooks.selectedGraphicCount(*p.shapes), 1);
    EXPECT_FALSE(hooks.allGraphicsSelected(*p.shapes));
    p.shapes->selectAll();
    EXPECT_EQ(hooks.selectedGraphicCount(*p.shapes), 3);
    EXPECT_TRUE(hooks.allGraphicsSelected(*p.shapes));

    EXPECT_TRUE(hooks.validateProcessorItem(C, nullptr, *p.shapes));
    EXPECT_FALSE(hooks.validateProcessorItem(QStringLiteral("NoSuchProcessor"), nullptr, *p.shapes));
    // Applying by class name adds the processor to the layer's chain, which was empty until now.
    hooks.applyProcessor(*p.shapes, C);
    EXPECT_EQ(p.chainClasses(), QStringList{C});

    // The palette is found as the document window's, the way the program's windows answer.
    GVShapePaletteInterface::installProvider([&p](const GVDocumentInterface *) { return p.f.palette; });
    // Brings the other palette to the front first, so that the show hook has something to change.
    p.f.palette->toggleShapeProcessorPalette();
    ASSERT_NE(p.f.palette->currentPaletteController(), p.palette);
    hooks.showProcessorPalette(*p.shapes);
    EXPECT_EQ(p.f.palette->currentPaletteController(), p.palette);
    // The installed lambda holds a reference to the local fixture and the provider outlives this
    // test, so it must be removed before the fixture goes.
    GVShapePaletteInterface::installProvider(nullptr);
}

TEST(GVMViewController, TheStandInRowTypesANumberInputAsOneNamedUndoStep) {
    ProcessorPaletteFixture p;
    const auto rotate = p.add("GVShapeAttributeProcessor");
    QCoreApplication::processEvents(); // the insertion's undo step ends with its event
    ASSERT_EQ(p.palette->numberOfRows(), 1);
    QWidget *view = p.palette->rowController(0)->view();
    // A row's fields are found by object name, which is the key of the input they edit.
    auto *angle = view->findChild<QLineEdit *>(QStringLiteral("inputRotateAngle"));
    ASSERT_TRUE(angle) << "a field for the angle";
    EXPECT_FALSE(view->findChild<QLineEdit *>(QStringLiteral("inputCumulative"))) << "a switch has no field";
    const double before = rotate->valueForKey(QStringLiteral("inputRotateAngle")).toDouble();
    // Text is read and written with the default locale throughout, so the test also holds where
    // 45.5 is written with a comma.
    EXPECT_DOUBLE_EQ(QLocale().toDouble(angle->text()), before);

    angle->setText(QLocale().toString(45.5));
    // setText does not emit editingFinished, so the signal is sent by hand to stand for the user
    // leaving the field.
    emit angle->editingFinished();
    EXPECT_DOUBLE_EQ(rotate->valueForKey(QStringLiteral("inputRotateAngle")).toDouble(), 45.5);
    // Lets the undo step close before its name is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(p.f.document->undoManager()->undoActionName(), QStringLiteral("Process Angle change"));
    EXPECT_EQ(p.palette->rowController(0)->view(), view) << "a value change rebuilds no row";

    // Text that is no number changes nothing and shows the value again.
    angle->setText(QStringLiteral("north"));
    emit angle->editingFinished();
    EXPECT_DOUBLE_EQ(rotate->valueForKey(QStringLiteral("inputRotateAngle")).toDouble(), 45.5);
    EXPECT_DOUBLE_EQ(QLocale().toDouble(angle->text()), 45.5);

    QCoreApplication::processEvents();
    // One undo goes from 45.5 straight back to the first value, so the rejected text left no step
    // of its own.
    p.f.document->undoManager()->undo();
    EXPECT_DOUBLE_EQ(rotate->valueForKey(QStringLiteral("inputRotateAngle")).toDouble(), before);
    ASSERT_EQ(p.shapes->processors().size(), 1u) << "only the value change was undone";
    // The view must be the same one, or the angle pointer used below would belong to a replaced
    // row.
    ASSERT_EQ(p.palette->rowController(0)->view(), view);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(QLocale().toDouble(angle->text()), before) << "the field follows the undo";

    p.shapes->setLocked(true);
    p.palette->rebuildViews();
    // The field is looked up again because the rebuild replaces the row that the earlier pointer
    // came from.
    auto *locked =
        p.palette->rowController(0)->view()->findChild<QLineEdit *>(QStringLiteral("inputRotateAngle"));
    ASSERT_TRUE(locked);
    EXPECT_FALSE(locked->isEnabled()) << "a locked layer's inputs are not edited";
}

// Translate Location's offset has an x and a y field and its "Cumulative" input a switch: a typed x
// moves the shapes, the switch makes the move grow with each shape, each change one undo step that
// the controls follow.
TEST(GVMViewController, TheStandInRowEditsAnOffsetAndASwitch) {
    ProcessorPaletteFixture p;
    const auto translate = p.add("GVShapeTranslateProcessor");
    QCoreApplication::processEvents();
    ASSERT_EQ(p.palette->numberOfRows(), 1);
    QWidget *view = p.palette->rowController(0)->view();
    QLineEdit *x = nullptr, *y = nullptr;
    // Both fields carry the input's key as their object name, so the vectorComponent property
    // tells them apart. The conditional picks which pointer is assigned: "x" goes to x and
    // whatever else to y.
    for (QLineEdit *field : view->findChildren<QLineEdit *>(QStringLiteral("inputOffset")))
        (field->property("vectorComponent").toString() == QLatin1String("x") ? x : y) = field;
    ASSERT_TRUE(x && y) << "an x and a y field for the offset";
    auto *cumulative = view->findChild<QCheckBox *>(QStringLiteral("inputCumulative"));
    ASSERT_TRUE(cumulative) << "a switch for Cumulative";
    const QPointF before = translate->pointForKey(QStringLiteral("inputOffset"));
    EXPECT_DOUBLE_EQ(QLocale().toDouble(x->text()), before.x());
    EXPECT_DOUBLE_EQ(QLocale().toDouble(y->text()), before.y());

    x->setText(QLocale().toString(25));
    emit x->editingFinished();
    // Typing x leaves the y component as it was.
    EXPECT_EQ(translate->pointForKey(QStringLiteral("inputOffset")), QPointF(25, before.y()));
    QCoreApplication::processEvents(); // each change is its own step, ended with its event
    p.shapes->CIImage();               // the chain runs when the layer is drawn
    const auto shown = p.shapes->processedShapes();
    ASSERT_EQ(shown.size(), 3u);
    // Index 1 is the square that starts at x 20, so the typed offset puts it at 45.
    EXPECT_DOUBLE_EQ(shown[1]->bounds().x(), 20 + 25);

    cumulative->click();
    EXPECT_TRUE(translate->boolForKey(QStringLiteral("inputCumulative")));
    QCoreApplication::processEvents();
    p.shapes->CIImage();
    // The third square moves by twice the offset, from 40 to 90; without the switch it would stand
    // at 65.
    EXPECT_DOUBLE_EQ(p.shapes->processedShapes()[2]->bounds().x(), 40 + 2 * 25) << "grows with each shape";

    // Undo goes backwards through the steps: the switch comes off first, and the second undo
    // restores the offset.
    p.f.document->undoManager()->undo();
    QCoreApplication::processEvents();
    EXPECT_FALSE(translate->boolForKey(QStringLiteral("inputCumulative")));
    EXPECT_FALSE(cumulative->isChecked()) << "the switch follows the undo";
    p.f.document->undoManager()->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(translate->pointForKey(QStringLiteral("inputOffset")), before);
    EXPECT_DOUBLE_EQ(QLocale().toDouble(x->text()), before.x()) << "the field follows the undo";
    // The processor is still in the chain, because its insertion was closed as a step of its own
    // before the edits.
    ASSERT_EQ(p.shapes->processors().size(), 1u);

    p.shapes->setLocked(true);
    p.palette->rebuildViews();
    auto *locked =
        p.palette->rowController(0)->view()->findChild<QCheckBox *>(QStringLiteral("inputCumulative"));
    ASSERT_TRUE(locked);
    EXPECT_FALSE(locked->isEnabled()) << "a locked layer's inputs are not edited";
}
