/*
 * Runs the layer commands against a live document and checks the resulting layer tree, the
 * selection and the name of the undo step. A fixture acts as the commands' host and supplies the
 * document, the layer list and a record of name-edit requests. A typical test builds a small tree,
 * selects something, lets pending events run so that the setup is not part of the step under test,
 * calls one command and reads the tree back. Layer order matters throughout: index 0 of a group is
 * its bottom layer and the last index its top.
 */
#include "WindowTestSupport.h"

#include "ci/CIVector.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVLayerListCellInterface.h"
#include "layers/GVMaskLayer.h"
#include "ns/UndoManager.h"
#include "window/GVLayerCommands.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVLayersListController.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the window as the commands' host. A fixture resets shared window state when it is
// built and clears the layer cell factory when it goes, so a test starts from the same conditions
// whatever ran before it.
struct CommandFixture : GVLayerCommandsHost {
    Modifiers modifiers;
    std::shared_ptr<GVDocument> document;
    GVLayersListOutlineView outline;
    GVLayersListController *list = nullptr;
    // Receives the host pointer during member initialization, when document is still null and list
    // has just been set to nullptr. The constructor body fills both in, so commands may only be
    // used once construction is complete.
    GVLayerCommands commands{this};
    std::vector<std::shared_ptr<GVLayer>> edited;

    CommandFixture() {
        resetWindowTestState();
        GVLayersListCellViewController::registerWithLayers();
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(32, 16));
        document->makeWindowControllers();
        // The callback captures a weak pointer, so it does not keep the document alive by itself.
        // After the document is gone it returns null.
        std::weak_ptr<GVDocument> weak = document;
        list =
            GVLayersListController::layersListControllerWithOutline(&outline, [weak] { return weak.lock(); });
        // The commands work on real shape layers, made by the window's factory.
        GVInstallShapeLayerFactory();
    }
    // The body runs before the members are destroyed, so the document closes while the outline and
    // the commands still exist.
    ~CommandFixture() override {
        document->close();
        GVSetLayerListCellFactory(nullptr);
    }
    std::shared_ptr<GVDocument> commandDocument() const override { return document; }
    GVLayersListController *commandLayersList() const override { return list; }
    // Records the request instead of opening an editor, which lets a test check both how often and
    // for which layer a command asked for one.
    void beginEditingNameForLayer(const std::shared_ptr<GVLayer> &layer) override { edited.push_back(layer); }

    // Appends a bitmap layer of canvas size, so successive calls stack upwards: adding A and then
    // B leaves B on top. A null group means the document's base group.
    std::shared_ptr<GVLayer> add(const QString &name, std::shared_ptr<GVGroupLayer> group = nullptr) {
        auto layer = GVBitmapLayer::layerWithSize(document->canvasSize(), document);
        layer->setLayerName(name);
        (group ? group : document->baseGroup())->addLayer(layer);
        return layer;
    }
    std::shared_ptr<GVGroupLayer> addGroup(const QString &name,
                                           std::shared_ptr<GVGroupLayer> group = nullptr) {
        auto g = GVGroupLayer::layerWithSize(QSizeF(), document);
        g->setLayerName(name);
        (group ? group : document->baseGroup())->addLayer(g);
        return g;
    }
    // Lists the direct children from bottom to top. Layers nested in a subgroup do not appear,
    // only the subgroup's own name does.
    QStringList names(const std::shared_ptr<GVGroupLayer> &group = nullptr) const {
        QStringList result;
        for (const auto &layer : (group ? group : document->baseGroup())->layers())
            result.append(layer->layerName());
        return result;
    }
    // Lets Qt deliver its pending events. Tests call this between setup and command so that the
    // edits made before do not share an undo step with the command.
    void endEvent() { QCoreApplication::processEvents(); }
    // Processes events before reading, so the step just made is finished and its name is the one
    // on top of the undo stack.
    QString undoName() {
        endEvent();
        return document->undoManager()->undoActionName();
    }
};

TEST(GVLayerCommands, NewLayersAreNumberedFromTheLayerCountSkippingTakenNames) {
    CommandFixture f;
    auto one = f.add(QStringLiteral("Bitmap Layer 1"));
    f.document->selectLayer(one);
    auto made = f.commands.addNewLayer();
    ASSERT_TRUE(made);
    EXPECT_EQ(f.names(), (QStringList{"Bitmap Layer 1", "Bitmap Layer 2"}));
    EXPECT_EQ(f.document->selectedLayers().front(), made);

    // A second fixture gives the numbering a fresh document. Building it resets the shared window
    // state, so f is left alone from here on.
    CommandFixture g;
    g.add(QStringLiteral("Bitmap Layer 1"));
    g.add(QStringLiteral("Bitmap Layer 3"));
    // Two layers exist, so counting starts at 3. That name is taken, which gives 4, and the gap at
    // 2 is not filled. Asking for a name adds no layer, so the next call is unaffected.
    EXPECT_EQ(GVLayerCommands::nameForNewLayer(*g.document, QStringLiteral("Bitmap Layer %ld")),
              QStringLiteral("Bitmap Layer 4"));
    auto group = g.addGroup(QStringLiteral("G"));
    // The group and its child both count, which makes four layers and a start at 5. The lower-case
    // name blocks 5 because the comparison ignores case and looks inside groups, so the answer is
    // 6.
    g.add(QStringLiteral("bitmap layer 5"), group);
    EXPECT_EQ(GVLayerCommands::nameForNewLayer(*g.document, QStringLiteral("Bitmap Layer %ld")),
              QStringLiteral("Bitmap Layer 6"));
}

TEST(GVLayerCommands, ACurrentGroupGetsTheNewLayerAtItsTop) {
    CommandFixture f;
    f.add(QStringLiteral("A"));
    auto group = f.addGroup(QStringLiteral("G"));
    f.add(QStringLiteral("X"), group);
    f.add(QStringLiteral("Y"), group);
    // The group itself is selected here, not one of its children. That is what sends the new layer
    // inside it, above Y, instead of beside it.
    f.document->selectLayer(group);
    auto made = f.commands.addNewLayer();
    ASSERT_TRUE(made);
    EXPECT_EQ(group->layers().size(), 3u);
    EXPECT_EQ(group->layers().back(), made);
}

TEST(GVLayerCommands, ALockedGroupSendsTheNewLayerToTheNearestUnlockedGroupAboveTheLockedBranch) {
    CommandFixture f;
    auto outer = f.addGroup(QStringLiteral("Outer"));
    f.add(QStringLiteral("Below"), outer);
    auto middle = f.addGroup(QStringLiteral("Middle"), outer);
    auto inner = f.addGroup(QStringLiteral("Inner"), middle);
    // Gives Outer a layer over Middle, so that landing directly above Middle (index 2) can be told
    // apart from landing at the top of Outer (index 3).
    f.add(QStringLiteral("Above"), outer);
    auto x = f.add(QStringLiteral("X"), inner);
    middle->setLocked(true);
    // X lies two levels below the nearest usable group. The command has to climb past Inner, which
    // carries no lock of its own, as well as past Middle.
    f.document->selectLayer(x);
    auto made = f.commands.addNewLayer();
    ASSERT_TRUE(made);
    // Middle is locked itself, inner through it: the layer goes into Outer directly above Middle.
    EXPECT_EQ(f.names(outer), (QStringList{"Below", "Middle", made->layerName(), "Above"}));
}

TEST(GVLayerCommands, TheAddButtonReadsTheModifierKeysAndTheMenuCommandDoesNot) {
    CommandFixture f;
    auto a = f.add(QStringLiteral("A"));
    f.document->selectLayer(a);
    int duplicates = 0;
    // Replaces the duplicate action with a counter, so the test sees that Option on the button
    // leads there without a copy being made.
    f.commands.duplicateLayer = [&] { ++duplicates; };
    f.modifiers.set(KLEventAdditions::OptionKeyBit);
    f.commands.addNewLayer(GVLayerCommands::Sender::Button);
    EXPECT_EQ(duplicates, 1);
    f.modifiers.set(KLEventAdditions::CommandKeyBit);
    // Selecting A again gives the next press the same starting point, since a command that adds a
    // layer may move the selection to it.
    f.document->selectLayer(a);
    auto group = f.commands.addNewLayer(GVLayerCommands::Sender::Button);
    ASSERT_TRUE(group && group->isGroup());
    // Exactly one request proves that the new group asks for a name and that the earlier Option
    // press did not.
    ASSERT_EQ(f.edited.size(), 1u);
    EXPECT_EQ(f.edited.front(), group);
    f.modifiers.set(KLEventAdditions::CommandKeyBit | KLEventAdditions::OptionKeyBit);
    f.document->selectLayer(a);
    auto shape = f.commands.addNewLayer(GVLayerCommands::Sender::Button);
    ASSERT_TRUE(shape && shape->isShape());
    EXPECT_TRUE(shape->layerName().startsWith(QStringLiteral("Shape Layer ")));
    f.document->selectLayer(a);
    // Both modifier bits are still set from the previous press. A plain bitmap layer therefore
    // shows that the menu path ignores them.
    auto plain = f.commands.addNewLayer(GVLayerCommands::Sender::Menu);
    ASSERT_TRUE(plain && plain->isBitmap());
}

TEST(GVLayerCommands, GroupingThreeLayersAndGroupingInsideASingleSelectedGroup) {
    CommandFixture f;
    auto a = f.add(QStringLiteral("A"));
    auto b = f.add(QStringLiteral("B"));
    auto c = f.add(QStringLiteral("C"));
    f.add(QStringLiteral("Top"));
    // Several selected layers are wrapped: the three move into the new group, and the base group
    // keeps just that group and Top.
    f.document->selectLayers({a, b, c});
    auto group = f.commands.addNewGroupLayer();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->layers().size(), 3u);
    EXPECT_EQ(f.document->baseGroup()->layers().size(), 2u);
    EXPECT_EQ(f.document->baseGroup()->layers().back()->layerName(), QStringLiteral("Top"));

    // With a single group selected the same command does not wrap it, but puts a new empty group
    // at the top inside it.
    f.document->selectLayer(group);
    auto inner = f.commands.addNewGroupLayer();
    ASSERT_TRUE(inner);
    EXPECT_EQ(group->layers().back(), inner);
    EXPECT_TRUE(inner->layers().empty());
}

TEST(GVLayerCommands, UngroupKeepsTheOrderAtTheGroupsPlaceAndNamesTheStep) {
    CommandFixture f;
    for (const char *name : {"L0", "L1", "L2"})
        f.add(QString::fromLatin1(name));
    auto group = f.addGroup(QStringLiteral("G"));
    f.add(QStringLiteral("A"), group);
    f.add(QStringLiteral("B"), group);
    f.add(QStringLiteral("Top"));
    // G sits at index 3. Its children take over indices 3 and 4 in their own order, and Top moves
    // from 4 to 5.
    f.document->selectLayer(group);
    f.endEvent();
    f.commands.ungroupSelectedLayers();
    EXPECT_EQ(f.names(), (QStringList{"L0", "L1", "L2", "A", "B", "Top"}));
    EXPECT_EQ(f.undoName(), QStringLiteral("Ungroup"));
}

TEST(GVLayerCommands, RasterizingAShapeLayerKeepsItsIdentityPlaceAndLooks) {
    CommandFixture f;
    f.add(QStringLiteral("Below"));
    auto shape = f.commands.addNewShapeLayerAtIndex(1, false);
    ASSERT_TRUE(shape);
    // The number has to survive the conversion, with only the leading words changing. With three
    // layers in the document, a freshly numbered name would have been Bitmap Layer 4, so the 2
    // expected below can only come from this name.
    shape->setLayerName(QStringLiteral("Shape Layer 2"));
    shape->setOpacity(0.5f);
    shape->setCompositingMode(3);
    shape->addMask();
    f.add(QStringLiteral("Above"));
    // Taken before the command because rasterizing puts a different layer object in the tree. The
    // new one must carry the same id, so anything that refers to the layer by id still finds it.
    const QString id = shape->layerId();
    f.document->selectLayer(shape);
    f.endEvent();
    f.commands.rasterizeShapeLayer();
    auto bitmap = f.document->baseGroup()->layers().at(1);
    EXPECT_TRUE(bitmap->isBitmap());
    EXPECT_EQ(bitmap->layerName(), QStringLiteral("Bitmap Layer 2"));
    EXPECT_EQ(bitmap->layerId(), id);
    EXPECT_FLOAT_EQ(bitmap->opacity(), 0.5f);
    EXPECT_EQ(bitmap->compositingMode(), 3);
    EXPECT_TRUE(bitmap->mask());
    EXPECT_EQ(f.undoName(), QStringLiteral("Rasterize Shape Layer"));
}

TEST(GVLayerCommands, ARasterizedShapeLayerHoldsTheShapeLayersPixels) {
    CommandFixture f;
    f.add(QStringLiteral("Below"));
    auto made = f.commands.addNewShapeLayerAtIndex(1, false);
    auto shape = std::dynamic_pointer_cast<GVShapeLayer>(made);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->className(), QStringLiteral("GVShapeLayer"));
    auto rectangle = std::make_shared<GVRectangle>();
    rectangle->setBounds(QRectF(4, 3, 20, 9));
    rectangle->setFillColor(cg::Color::rgb(0.9, 0.2, 0.1));
    shape->insertGraphic(rectangle, 0);
    auto oval = std::make_shared<GVCircle>();
    oval->setBounds(QRectF(10, 1, 14, 14));
    oval->setFillColor(cg::Color::rgb(0.1, 0.4, 0.8, 0.6));
    // Also inserted at index 0, which pushes the rectangle to index 1. The two shapes overlap and
    // the oval is translucent, so the comparison covers blending as well as plain fills.
    shape->insertGraphic(oval, 0);
    // The reference image is drawn from the shape layer before the command replaces it, over the
    // full 32 by 16 canvas so that its pixels line up with the bitmap's.
    const QImage expected =
        shape->newImageRefForGraphics(shape->graphics(), QRectF(0, 0, 32, 16), true)->toQImage();
    f.document->selectLayer(shape);
    f.endEvent();
    f.commands.rasterizeShapeLayer();
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(f.document->baseGroup()->layers().at(1));
    ASSERT_TRUE(bitmap);
    const cg::ImageRef pixels = bitmap->newCGImageRefWithOptions({});
    ASSERT_TRUE(pixels);
    const QImage got = pixels->toQImage();
    // Must hold before the loop, which uses one image's size to index both.
    ASSERT_EQ(got.size(), expected.size());
    // The covered count keeps two blank images from passing as equal. The rectangle alone fills 20
    // by 9, or 180 pixels, which is over the 150 required.
    int worst = 0, covered = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
            if (qAlpha(b) > 0) ++covered;
            // Compares blue, green, red and alpha separately. A difference of 1 out of 255 is
            // allowed for rounding between the two drawing paths.
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
        }
    EXPECT_GT(covered, 150);
    EXPECT_LE(worst, 1);
    // Undo brings the shape layer back with its graphics.
    f.document->undoManager()->undo();
    auto back = std::dynamic_pointer_cast<GVShapeLayer>(f.document->baseGroup()->layers().at(1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->graphicCount(), 2u);
}

TEST(GVLayerCommands, RasterizingAProcessedShapeLayerKeepsWhatItsProcessorsShowed) {
    // Has to come before the registry is asked for a processor by name further down.
    GVRegisterShapeProcessors();
    CommandFixture f;
    f.add(QStringLiteral("Below"));
    auto shape = std::dynamic_pointer_cast<GVShapeLayer>(f.commands.addNewShapeLayerAtIndex(1, false));
    ASSERT_TRUE(shape);
    auto rectangle = std::make_shared<GVRectangle>();
    // The square spans x from 2 to 10, and the offset of 18 moves it to 20 to 28. Its edges lie on
    // whole pixels, so 8 by 8 gives exactly 64 opaque pixels.
    rectangle->setBounds(QRectF(2, 4, 8, 8));
    rectangle->setFillColor(cg::Color::rgb(0.9, 0.2, 0.1));
    shape->insertGraphic(rectangle, 0);
    auto translate = GVShapeProcessorRegistry::shared().make(QStringLiteral("GVShapeTranslateProcessor"));
    translate->setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(18, 0)),
                              QStringLiteral("inputOffset"));
    shape->addProcessor(translate);
    f.document->selectLayer(shape);
    f.endEvent();
    f.commands.rasterizeShapeLayer();
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(f.document->baseGroup()->layers().at(1));
    ASSERT_TRUE(bitmap);
    const cg::ImageRef pixels = bitmap->newCGImageRefWithOptions({});
    ASSERT_TRUE(pixels);
    const QImage got = pixels->toQImage();
    int atTheOriginal = 0, atTheProcessed = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (qAlpha(got.pixel(x, y)) > 128) ++(x < 12 ? atTheOriginal : atTheProcessed);
    EXPECT_EQ(atTheOriginal, 0) << "the unprocessed square was rasterized";
    EXPECT_EQ(atTheProcessed, 64);
    // Undo brings the shape layer back with its processor and its own graphic.
    f.document->undoManager()->undo();
    auto back = std::dynamic_pointer_cast<GVShapeLayer>(f.document->baseGroup()->layers().at(1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->processors().size(), 1u);
    ASSERT_EQ(back->graphicCount(), 1u);
    // Still 2 and not 20: the processor changes what is drawn, while the graphic keeps its own
    // bounds.
    EXPECT_DOUBLE_EQ(back->graphics().front()->bounds().x(), 2);
}

TEST(GVLayerCommands, TheMaskToggleFollowsTheFirstTarget) {
    CommandFixture f;
    auto a = f.add(QStringLiteral("A"));
    auto b = f.add(QStringLiteral("B"));
    a->addMask();
    a->setMaskIsSelected(false);
    // A has a mask and B has none. A decides for both, so the command deletes; toggling each layer
    // by itself would have given B a mask.
    f.document->selectLayers({a, b});
    f.endEvent();
    f.commands.toggleLayerMaskAction();
    EXPECT_FALSE(a->mask());
    EXPECT_FALSE(b->mask());
    EXPECT_EQ(f.undoName(), QStringLiteral("Delete Layer Mask"));
}

TEST(GVLayerCommands, DeletingTheOnlyLayerLeavesBitmapLayerOneAndTwoRowsNameTheStepPlural) {
    CommandFixture f;
    auto only = f.add(QStringLiteral("Only"));
    f.document->selectLayer(only);
    f.endEvent();
    f.commands.removeSelectedLayers();
    // A document is not left empty: removing the last layer puts a fresh bitmap layer in its
    // place. The replacement belongs to the same step, which keeps the singular delete name.
    EXPECT_EQ(f.names(), QStringList{"Bitmap Layer 1"});
    EXPECT_EQ(f.undoName(), QStringLiteral("Delete Layer"));

    auto b = f.add(QStringLiteral("B"));
    auto c = f.add(QStringLiteral("C"));
    // The rows in the list and the document's own selection are set to the same two layers, so the
    // command sees one consistent selection.
    f.list->selectLayers({b, c});
    f.document->selectLayers({b, c});
    f.endEvent();
    f.commands.removeSelectedLayers();
    EXPECT_EQ(f.names(), QStringList{"Bitmap Layer 1"});
    EXPECT_EQ(f.undoName(), QStringLiteral("Delete Layers"));
}

TEST(GVLayerCommands, ARightClickedUnselectedRowDeletesOnlyItself) {
    CommandFixture f;
    auto a = f.add(QStringLiteral("A"));
    auto b = f.add(QStringLiteral("B"));
    f.list->selectLayer(a);
    f.document->selectLayer(a);
    // Rows count from the top while layers() counts from the bottom, so row 0 is the layer added
    // last. The clicked row lies outside the selection and replaces it as the target, leaving A
    // both present and selected.
    f.outline.setClickedRow(0); // B, the top row
    f.commands.removeSelectedLayers();
    EXPECT_EQ(f.names(), QStringList{"A"});
    EXPECT_EQ(f.document->selectedLayerIDs(), QStringList{a->layerId()});
}

TEST(GVLayerCommands, DeletingWhileAMaskIsSelectedRemovesOnlyTheMask) {
    CommandFixture f;
    auto a = f.add(QStringLiteral("A"));
    a->addMask();
    // With the mask as the selected part of the layer, delete applies to the mask and the layer
    // stays.
    a->setMaskIsSelected(true);
    f.document->selectLayer(a);
    f.endEvent();
    f.commands.removeSelectedLayers();
    EXPECT_EQ(f.names(), QStringList{"A"});
    EXPECT_FALSE(a->mask());
    EXPECT_EQ(f.undoName(), QStringLiteral("Delete Layer Mask"));
}

TEST(GVLayerCommands, ALayerOrMaskDroppedOnTheDeleteButtonHonoursLocksAndNamesTheStep) {
    CommandFixture f;
    // Keeps the refused drop on the locked layer from raising its warning during the test.
    ScopedPreference quiet(QStringLiteral("suppressLockedWarning"), true);
    auto a = f.add(QStringLiteral("A"));
    auto b = f.add(QStringLiteral("B"));
    b->addMask();
    f.endEvent();
    // The mask is passed as the dropped item itself. Nothing is selected in this test, so what
    // gets removed depends on the argument alone.
    f.commands.removeDroppedLayer(b->mask());
    EXPECT_FALSE(b->mask());
    EXPECT_EQ(f.undoName(), QStringLiteral("Delete Layer Mask"));
    a->setLocked(true);
    // The lock makes this drop a no-op, and both layers remain.
    f.commands.removeDroppedLayer(a);
    EXPECT_EQ(f.names(), (QStringList{"A", "B"}));
    f.commands.removeDroppedLayer(b);
    EXPECT_EQ(f.undoName(), QStringLiteral("Delete Layer"));
    a->setLocked(false);
    // Once unlocked, A can go. It is the last layer by now, so a drop also leaves a replacement
    // behind, just as deleting the selection does.
    f.commands.removeDroppedLayer(a);
    EXPECT_EQ(f.names(), QStringList{"Bitmap Layer 1"});
}

} // namespace
