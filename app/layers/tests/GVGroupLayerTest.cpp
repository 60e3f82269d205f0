/*
 * Checks how a group layer walks, searches and edits its tree of children in memory. Children are
 * stored bottom to top, while the layers list numbers rows from the top, and many expectations
 * turn on converting between the two. `Tree` provides a fixed three-level tree for walks, lookups
 * and copying; the editing tests start from an empty `GroupFixture`. Tests of undo first run
 * pending events and empty the undo stack, so that one recorded step holds one edit.
 */
#include "GroupTestSupport.h"
#include "ns/NotificationCenter.h"

using namespace group_test;

namespace {

// A tree of plain layers for the lookups: base [a, g1 [b, g2 [c]], d].
struct Tree : GroupFixture {
    // Each group joins its parent before it gets children. Layers are added without an index, so
    // each lands on top of those before it and `d` ends up topmost in the base group.
    Tree() {
        a = plain("a");
        base().addLayer(a);
        g1 = addGroup(base(), -1, 1, QStringLiteral("g1"));
        b = plain("b");
        g1->addLayer(b);
        g2 = addGroup(*g1, -1, 1, QStringLiteral("g2"));
        c = plain("c");
        g2->addLayer(c);
        d = plain("d");
        base().addLayer(d);
    }
    // The layer is returned without a parent, so a test can place it, use it as a mask, or keep it
    // outside the tree as a layer that lookups must not find.
    std::shared_ptr<GVLayer> plain(const char *name) {
        auto layer = GVLayer::layerWithSize(QSizeF(), document);
        layer->setLayerName(QString::fromLatin1(name));
        return layer;
    }
    std::shared_ptr<GVLayer> a, b, c, d;
    std::shared_ptr<GVGroupLayer> g1, g2;
};

} // namespace

TEST(GVGroupLayer, NewGroupIsAPassThroughGroupNamedGroup) {
    GVGroupLayer group;
    EXPECT_EQ(group.compositingMode(), -1);
    EXPECT_EQ(group.layerName(), "Group");
    EXPECT_EQ(group.uti(), "com.orvia.group");
    EXPECT_EQ(group.layerType(), 3);
    EXPECT_TRUE(group.layers().empty());
}

TEST(GVGroupLayer, WalksAndCounts) {
    Tree t;
    // This walk lists a group before its descendants, unlike the walk for visible layers below.
    EXPECT_EQ(names(t.base().allLayers()), (QStringList{"a", "g1", "b", "g2", "c", "d"}));
    std::vector<std::shared_ptr<GVLayer>> visible;
    t.g2->setVisibleNoUndo(false);
    t.base().putAllVisibleLayersInThisHereArray(visible);
    // Descendants before their group; visible layers inside the hidden group are still listed.
    EXPECT_EQ(names(visible), (QStringList{"a", "b", "c", "g1", "d"}));
    // The base group does not count itself: a, g1, b, g2, c and d make 6, and taking away the two
    // groups leaves 4.
    EXPECT_EQ(t.base().countOfSubLayers(), 6u);
    EXPECT_EQ(t.base().countOfNonGroupSubLayers(), 4u);
    // Counting stops at a hidden group, while the listing above goes on into it. The two answers
    // differ by design of the calls, so one cannot replace the other.
    EXPECT_EQ(t.base().countOfVisibleLayers(), 4u); // a, g1, b, d: the hidden g2 hides c
    EXPECT_TRUE(t.base().hasMixOfVisibleAndNonVisibleLayers());
    t.g2->setVisibleNoUndo(true);
    EXPECT_FALSE(t.base().hasMixOfVisibleAndNonVisibleLayers());
    // g2 stays visible and has one child, now hidden. The result is true, so the mix is judged
    // with the group itself included, not just among its children.
    t.c->setVisibleNoUndo(false);
    EXPECT_TRUE(t.g2->hasMixOfVisibleAndNonVisibleLayers()); // its only child is hidden

    // A group holding a group holding a group and one layer.
    GroupFixture f;
    auto outer = f.addGroup(f.base());
    auto middle = f.addGroup(*outer);
    f.addGroup(*middle);
    middle->addLayer(GVLayer::layerWithSize(QSizeF(), f.document));
    EXPECT_EQ(outer->countOfNonGroupSubLayers(), 1u);
    EXPECT_EQ(outer->countOfSubLayers(), 3u);

    std::vector<size_t> seen;
    // The index is recorded before the stop flag is set, so the element that asks for the stop is
    // still in the list.
    t.base().enumerateLayersUsingBlock([&](const std::shared_ptr<GVLayer> &, size_t index, bool *stop) {
        seen.push_back(index);
        *stop = index == 2;
    });
    EXPECT_EQ(seen, (std::vector<size_t>{0, 1, 2}));
}

TEST(GVGroupLayer, Lookups) {
    Tree t;
    EXPECT_EQ(t.base().firstLayerNamed("c"), t.c);
    // The layer is named "g2", so the search ignores case.
    EXPECT_TRUE(t.base().containsLayerNamed("G2"));
    EXPECT_FALSE(t.base().containsLayerNamed("e"));
    // The search looks at the children of each enclosing group on its way up: `a` is not an
    // ancestor of g2 but a child of the base group.
    EXPECT_EQ(t.g2->firstAncestorLayerNamed("a"), t.a); // found two levels up
    EXPECT_EQ(t.g2->firstAncestorLayerNamed("zz"), nullptr);
    EXPECT_EQ(t.base().layerForLayerId(t.c->layerId()), t.c);
    // A null identifier finds nothing and does not match some layer by accident.
    EXPECT_EQ(t.base().layerForLayerId(QString()), nullptr);
    EXPECT_EQ(t.base().groupForLayer(t.c.get()), t.g2);
    // The chain runs from the innermost group outwards and ends with the group that was asked. A
    // layer outside the tree gives an empty chain.
    const auto groups = t.base().groupsForLayer(t.c.get());
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], t.g2);
    EXPECT_EQ(groups[1], t.g1);
    EXPECT_EQ(groups[2].get(), &t.base());
    EXPECT_TRUE(t.base().groupsForLayer(t.plain("x").get()).empty());
    // Flipped index i stands for child 3 - 1 - i: 0 gives child 2, the topmost, and 2 gives child
    // 0. Index 3 falls below zero and yields null.
    EXPECT_EQ(t.base().layerAtFlippedIndex(0), t.d);
    EXPECT_EQ(t.base().layerAtFlippedIndex(2), t.a);
    EXPECT_EQ(t.base().layerAtFlippedIndex(3), nullptr);

    // A mask is found by its session identifier, and is never found by its layer identifier.
    auto mask = t.plain("mask");
    t.b->setMask(mask);
    EXPECT_EQ(t.base().layerForSessionId(mask->sessionId()), mask);
    EXPECT_EQ(t.base().layerForSessionId(t.b->sessionId()), t.b);
    EXPECT_EQ(t.base().layerForLayerId(mask->layerId()), nullptr);

    // c lies two groups below g1, so both questions have to search the whole depth.
    t.c->setActive(true);
    EXPECT_EQ(t.base().activeLayer(), t.c);
    EXPECT_TRUE(t.g1->containsActiveLayer());
}

TEST(GVGroupLayer, IndexBeyondTheCountAppendsOnTop) {
    Tree t;
    auto top = t.plain("top");
    t.base().addLayer(top, 99);
    EXPECT_EQ(t.base().layers().back(), top);
    auto bottom = t.plain("bottom");
    t.base().addLayer(bottom, 0);
    EXPECT_EQ(t.base().layers().front(), bottom);
}

TEST(GVGroupLayer, UndoOfAnInsertionPutsTheIdentifiersBackOnTheDeleteList) {
    GroupFixture f;
    auto &undo = *f.document->undoManager();
    auto group = GVGroupLayer::layerWithSize(QSizeF(), f.document);
    auto child = GVLayer::layerWithSize(QSizeF(), f.document);
    // The child joins while the group is still outside the document, so the insertion tested later
    // brings in both layers at once.
    group->addLayer(child);
    QCoreApplication::processEvents();
    undo.removeAllActions();
    // Both identifiers are listed as if the layers had been deleted earlier. Inserting the group
    // must take both off, or a save could delete rows of layers that are back in use.
    f.document->toDelete = {group->layerId(), child->layerId()};

    ASSERT_TRUE(recordsStep(undo, [&] { f.base().addLayer(group); }));
    EXPECT_TRUE(f.document->toDelete.isEmpty());
    EXPECT_EQ(f.document->lastActionName, "Add Layer");
    undo.undo();
    EXPECT_TRUE(f.base().layers().empty());
    // Undo lists the group's identifier alone; the child's is not put back.
    EXPECT_EQ(f.document->toDelete, QStringList{group->layerId()});
    undo.redo();
    EXPECT_EQ(f.base().layers().size(), 1u);
    EXPECT_TRUE(f.document->toDelete.isEmpty());
}

TEST(GVGroupLayer, RemovingTheActiveLayerAndUndoingSelectsItAgain) {
    GroupFixture f;
    auto &undo = *f.document->undoManager();
    auto layer = GVLayer::layerWithSize(QSizeF(), f.document);
    f.base().addLayer(layer);
    layer->setActive(true);
    QCoreApplication::processEvents();
    undo.removeAllActions();
    // Taken just before the removal. The test asks for an increase and no exact number, since one
    // edit may ask for several redraws.
    const int surfaceRedraws = f.document->canvasView->surfaceRedraws;
    ASSERT_TRUE(recordsStep(undo, [&] { f.base().removeLayer(layer); }));
    // The removed layer itself remembers that it was active, which lets undo make it active again.
    EXPECT_TRUE(layer->wasActiveBeforeRemoval());
    EXPECT_GT(f.document->canvasView->surfaceRedraws, surfaceRedraws);
    undo.undo();
    ASSERT_EQ(f.base().layers().size(), 1u);
    EXPECT_TRUE(layer->active());
}

TEST(GVGroupLayer, MovingLayersFromTheLayersListKeepsThePositionTheUserSaw) {
    GroupFixture f;
    std::vector<std::shared_ptr<GVLayer>> l;
    for (const char *name : {"0", "1", "2", "3"}) {
        l.push_back(GVLayer::layerWithSize(QSizeF(), f.document));
        l.back()->setLayerName(QString::fromLatin1(name));
        f.base().addLayer(l.back());
    }
    // Rows top first: 3, 2, 1, 0. Dropping 0 and 1 (top first: 1, 0) at row 0 puts them on top.
    f.base().addLayers({l[1], l[0]}, 0);
    EXPECT_EQ(names(f.base().layers()), (QStringList{"2", "3", "0", "1"}));
    // Row 1 is between "1" (row 0) and "0": layer "2" (below that position) lands just under "1".
    f.base().addLayers({l[2]}, 1);
    // Row 1 of four layers is array index 4 - 1 = 3. Taking "2" out from below lowers that to 2,
    // giving 3, 0, 2, 1. Without the correction "2" would land above "1".
    EXPECT_EQ(names(f.base().layers()), (QStringList{"3", "0", "2", "1"}));

    // Into another group: each layer leaves its old group first.
    auto group = GVGroupLayer::layerWithSize(QSizeF(), f.document);
    f.base().addLayer(group);
    group->addLayers({l[3], l[0]}, 0);
    // The layers are handed over top first, so "3" is on top and comes last in the array.
    EXPECT_EQ(names(group->layers()), (QStringList{"0", "3"}));
    EXPECT_EQ(names(f.base().layers()), (QStringList{"2", "1", "Group"}));
}

TEST(GVGroupLayer, AddedLayersOfTheCanvasSize) {
    GroupFixture f;
    auto bitmap = f.base().addBitmapLayer();
    EXPECT_TRUE(bitmap->isBitmap());
    // Layers made by these two calls get a longer name than the class default, which for a group
    // is "Group".
    EXPECT_EQ(bitmap->layerName(), "Bitmap Layer");
    EXPECT_EQ(bitmap->size(), f.document->size);
    auto group = f.base().addGroupLayer();
    EXPECT_EQ(group->layerName(), "Group Layer");
    EXPECT_EQ(f.base().layers().size(), 2u);
}

TEST(GVGroupLayer, CopyIsDeepWithNewIdentifiersAndStartsClosed) {
    Tree t;
    // The original is opened first, so a closed copy shows a reset and not a copied value.
    t.g1->setIsExpanded(true);
    auto copy = std::dynamic_pointer_cast<GVGroupLayer>(t.g1->copy());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isExpanded());
    EXPECT_NE(copy->layerId(), t.g1->layerId());
    const auto original = t.g1->allLayers();
    const auto copied = copy->allLayers();
    // The loop below indexes both lists together, so a difference in length has to end the test
    // here.
    ASSERT_EQ(copied.size(), original.size());
    for (size_t i = 0; i < copied.size(); ++i) {
        EXPECT_NE(copied[i], original[i]);
        // Copies may be saved in the same document as their originals, where rows are found by
        // identifier, so each copied descendant needs a new one.
        EXPECT_NE(copied[i]->layerId(), original[i]->layerId());
        EXPECT_EQ(copied[i]->layerName(), original[i]->layerName());
    }
}
