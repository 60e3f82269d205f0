/*
 * Checks the life of a GVDocument: its defaults, how undo steps are grouped and named, how layer
 * changes travel up to the canvas, and what closing releases. Steps registered during one event
 * share a group that closes when the events are processed, which is why most undo tests call
 * processEvents() after each change. A small counter stands in for model state where only the undo
 * behaviour matters, while real layers are used for opacity, redraw and dirty checks.
 */
#include "document/GVDocument.h"

#include "DocumentTestSupport.h"
#include "document/GVUndoManager.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVGroupLayer.h"
#include "ns/NotificationCenter.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Adds `delta` to the counter with an undo step, the way a model change does (inside the event's
// automatic group); undoing registers the redo the same way.
void changeCounter(GVDocument &document, int *counter, int delta) {
    // With delta 1, undo calls this function with -1, which registers a step of +1 that the
    // manager keeps as the redo. The closure holds the document by reference and the counter by
    // raw pointer, so both must outlive the undo stack.
    document.undoManager()->registerUndoWithTarget(
        counter, [&document, counter, delta] { changeCounter(document, counter, -delta); });
    *counter += delta;
}

void registerStep(GVDocument &document, int *counter) {
    changeCounter(document, counter, 1);
}

TEST(GVDocumentTest, NewDocumentDefaults) {
    OpenDocument document;
    EXPECT_TRUE(document->baseGroup()->isBaseGroup());
    EXPECT_TRUE(document->layers().empty());
    EXPECT_EQ(document->dpi(), QSizeF(72, 72));
    EXPECT_EQ(document->bitDepthMode(), 0);
    EXPECT_EQ(document->bitsPerComponent(), 8);
    EXPECT_EQ(document->gridSpacing(), 20);
    EXPECT_TRUE(document->scalesGrid());
    EXPECT_TRUE(document->showGuides());
    EXPECT_TRUE(document->vacuumNextSave());
    EXPECT_EQ(document->currentSavingOperationTypeKL(), ~quint64(0));
    EXPECT_TRUE(document->colorSpace() != nullptr);
    EXPECT_FALSE(document->isOpening());
    // The session identifier is a UUID in lower case, without braces: 32 hex digits and 4 hyphens.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f-]{36}$").match(document->sessionUUID()).hasMatch());
    EXPECT_NE(document->undoWriteQueue(), nullptr);
    EXPECT_NE(document->gvUndoManager(), nullptr);
    EXPECT_EQ(document->gridColor(), QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.5f));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_GT(document->canvasSize().width(), 0);
    document->setBitDepthMode(2);
    EXPECT_EQ(document->bitsPerPixel(), 128);
}

TEST(GVDocumentTest, DirectSizeSizesOneNewDocumentAndGridSpacingComesFromThePreference) {
    ScopedPreference spacing("defaultGridSpacing", 32);
    // The size is a one-time request. The first new document takes it and removes the key, so the
    // second falls back to its usual size.
    ns::UserDefaults::standardUserDefaults().setObject(QStringLiteral("{300, 200.5}"), "directSize");
    OpenDocument first;
    EXPECT_EQ(first->canvasSize(), QSizeF(300, 200.5));
    EXPECT_EQ(first->gridSpacing(), 32);
    EXPECT_FALSE(ns::UserDefaults::standardUserDefaults().objectForKey("directSize").isValid());
    OpenDocument second;
    EXPECT_NE(second->canvasSize(), QSizeF(300, 200.5));
}

TEST(GVDocumentTest, StepNamesArePendingUntilTheGroupCloses) {
    OpenDocument document;
    int value = 0;
    // The last primary name wins; a secondary name after it is ignored.
    registerStep(*document.document, &value);
    document->setUndoActionName("First");
    document->setUndoActionName("Second");
    document->setUndoActionNameSecondary("Secondary");
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoActionName(), QString("Second"));
    // The document's own pending name is cleared once the group has taken it.
    EXPECT_TRUE(document->undoActionName().isNull());

    // A primary name after a secondary one replaces it.
    registerStep(*document.document, &value);
    document->setUndoActionNameSecondary("Secondary");
    document->setUndoActionName("Primary");
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoActionName(), QString("Primary"));

    // No name survives the close of its group.
    registerStep(*document.document, &value);
    document->setUndoActionNameSecondary("Only");
    QCoreApplication::processEvents();
    registerStep(*document.document, &value);
    QCoreApplication::processEvents();
    // The fourth step was given no name, so an empty one shows that "Only" did not leak from the
    // group before.
    EXPECT_EQ(document->undoManager()->undoActionName(), QString());
    // Four registered steps, each closed by its own processEvents(), make four separate groups.
    EXPECT_EQ(document->undoManager()->undoCount(), 4);

    document->removeAllUndoActions();
    EXPECT_FALSE(document->undoManager()->canUndo());
}

TEST(GVDocumentTest, LayerSettersNameTheirStepsOnlyForRealChanges) {
    OpenDocument document;
    auto layer = std::make_shared<GVLayer>();
    document->baseGroup()->addLayer(layer);
    layer->setOpacity(0.5f);
    // The group has to close before the stack is emptied, or the setup step would still arrive
    // afterwards. Clearing the change count then makes this state, with opacity 0.5, the unedited
    // one.
    QCoreApplication::processEvents();
    document->removeAllUndoActions();
    document->updateChangeCount(ns::Document::ChangeType::ChangeCleared);

    // The two values differ as floats, but by only 0.0000005, which the setter treats as no
    // change. The 0.001 step further down does count.
    layer->setOpacity(0.5000005f);
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoCount(), 0);
    layer->setOpacity(0.501f);
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->undoCount(), 1);
    EXPECT_EQ(document->undoManager()->undoActionName(), QString("Opacity Change"));
    EXPECT_TRUE(document->isDocumentEdited());
    document->undoManager()->undo();
    EXPECT_FLOAT_EQ(layer->opacity(), 0.5f);
    // Undoing the only step since the count was cleared returns the document to its unedited
    // state, not just the opacity to its old value.
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST(GVDocumentTest, UndoAndRedoCanBeSwitchedOff) {
    OpenDocument document;
    int value = 0;
    for (int i = 0; i < 3; ++i) {
        registerStep(*document.document, &value);
        // Closing the group after each step leaves three steps, so undoToBeginning() has more than
        // one to go through.
        QCoreApplication::processEvents();
    }
    document->gvUndoManager()->setUndoRedoDisabled(true);
    EXPECT_FALSE(document->undoManager()->canUndo());
    // While switched off, both calls do nothing and the value stays 3. The steps are kept, as the
    // same call brings it to 0 after switching back on.
    document->undoToBeginning();
    document->undoManager()->undo();
    EXPECT_EQ(value, 3);
    document->gvUndoManager()->setUndoRedoDisabled(false);
    document->undoToBeginning();
    EXPECT_EQ(value, 0);
    document->redoToEnd();
    EXPECT_EQ(value, 3);
}

// Counts full and partial canvas redraws alike. Surface requests are accepted but not counted.
class CountingCanvas : public GVCanvasInterface {
public:
    void setCanvasNeedsDisplayInRect(const QRectF &) override { ++redraws; }
    void setNeedsDisplay() override { ++redraws; }
    void rebuildRF() override {}
    void setSurfaceNeedsDisplay() override {}
    void appendSurfaceNeedsDisplayInCanvasRect(const QRectF &) override {}
    void commitSurfaceNeedsDisplayInCanvasWithRect(const QRectF &) override {}
    double scale() const override { return 1; }
    int redraws = 0;
};

TEST(GVDocumentTest, LayerChangesReachTheCanvasThroughTheBaseGroup) {
    OpenDocument document;
    auto canvas = std::make_shared<CountingCanvas>();
    document->setCanvas(canvas);
    auto group = std::make_shared<GVGroupLayer>();
    auto layer = std::make_shared<GVLayer>();
    document->baseGroup()->addLayer(group);
    group->addLayer(layer);
    // Attaching the canvas and adding layers may already have asked for redraws, so counting
    // starts here.
    canvas->redraws = 0;
    int baseChanges = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVLayerChangeNotification, document->baseGroup().get(),
        [&](const ns::Notification &) { ++baseChanges; });
    layer->didChangeInRect(QRectF(3, 3, 4, 4));
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(baseChanges, 1);
    EXPECT_EQ(canvas->redraws, 1);
    EXPECT_EQ(layer->parentGroup(), group);
}

TEST(GVDocumentTest, CloseRunsItsStepsOnceAndDetachesTheLayers) {
    // Created without OpenDocument, since this test closes the document itself and must hold the
    // last strong reference.
    auto document = GVDocument::create();
    document->makeWindowControllers();
    auto layer = std::make_shared<GVLayer>();
    document->baseGroup()->addLayer(layer);
    int willClose = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVDocumentWillCloseNotification, document.get(), [&](const ns::Notification &) { ++willClose; });
    std::weak_ptr<GVDocument> weak = document;
    document->close();
    // A second close must be harmless: the will-close notification is still posted only once.
    document->close();
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(willClose, 1);
    EXPECT_TRUE(document->isClosing());
    // The layer outlives the document's tree because the test holds it, so its link back has to be
    // cleared. The document, in turn, gives up its base group and undo manager, and both getters
    // return null from here on.
    EXPECT_EQ(layer->document(), nullptr);
    EXPECT_EQ(document->baseGroup(), nullptr);
    EXPECT_EQ(document->undoManager(), nullptr);
    document.reset();
    // Expiry after the last reset shows that no reference cycle or observer still keeps the closed
    // document alive.
    EXPECT_TRUE(weak.expired());
}

TEST(GVDocumentTest, SavingLayerCompositesMarksEveryLayerDirty) {
    OpenDocument document;
    auto group = std::make_shared<GVGroupLayer>();
    auto layer = std::make_shared<GVLayer>();
    document->baseGroup()->addLayer(group);
    group->addLayer(layer);
    // Building the tree may have marked the layers, so both flags are cleared first; whatever is
    // dirty later comes from the setter. The nested layer checks that it reaches below the top
    // level.
    layer->setDirty(false);
    group->setDirty(false);
    document->setSaveLayerCompositeImage(true);
    EXPECT_TRUE(layer->dirty());
    EXPECT_TRUE(group->dirty());
}

} // namespace

namespace {

// Native here covers flat formats the document can write back itself, not just its own type; a
// Photoshop or SVG file does not count.
TEST(GVDocumentTest, FlatImageTypesAreEditedInPlace) {
    EXPECT_TRUE(GVDocument::isNativeType("com.kestrelloom.orvia"));
    EXPECT_TRUE(GVDocument::isNativeType("public.png"));
    EXPECT_TRUE(GVDocument::isNativeType("com.kestrelloom.animated-gif"));
    EXPECT_TRUE(GVDocument::isNativeType("public.jpeg"));
    EXPECT_FALSE(GVDocument::isNativeType("com.adobe.photoshop-image"));
    EXPECT_FALSE(GVDocument::isNativeType("public.svg-image"));
}

} // namespace
