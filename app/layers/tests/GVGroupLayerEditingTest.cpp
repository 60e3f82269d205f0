/*
 * Edits a small layer tree through its groups: merging, flattening filters, nudging, remembering
 * visibility and validating menu items. The merge tests render the composite before and after, so
 * they hold the picture fixed while the tree changes. Where undo steps matter, the event loop runs
 * between setup and edit to keep the two apart.
 */
#include "BitmapEditingTestSupport.h"
#include "GroupTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace group_test;

TEST(GVGroupLayerEditing, MergingAPassThroughGroupGivesOneCanvasSizedBitmapUndoneInOneStep) {
    GroupFixture f;
    f.addBitmap(f.base(), 1, 1, 1, 1, 0, "below");
    auto group = f.addGroup(f.base(), -1, 1, "group");
    f.addBitmap(*group, 1, 0, 0, 1, 0, "a");
    f.addBitmap(*group, 0.5, 0.5, 1, 1, 1, "b");
    // Zero alpha keeps this layer out of the picture; it is here to show that the merged bitmap
    // takes the group's place in the order.
    f.addBitmap(f.base(), 0, 1, 0, 0, 0, "above");
    QCoreApplication::processEvents();
    // Red covers the white, then the multiply child gives (0.5, 0, 0).
    const Pixel before = render(f.composite(), 3, 3);

    auto merged = group->mergeLayers();
    ASSERT_TRUE(merged);
    EXPECT_EQ(names(f.base().layers()), (QStringList{"below", "group", "above"}));
    EXPECT_EQ(f.base().layers().at(1), merged);
    EXPECT_EQ(merged->frame(), QRectF(0, 0, 8, 6));
    EXPECT_TRUE(near(render(f.composite(), 3, 3), before));
    EXPECT_EQ(f.document->lastActionName, "Add Layer");

    // Running events here and before the merge separates their undo steps, so the single undo
    // takes back the merge and leaves the setup.
    QCoreApplication::processEvents();
    f.document->undoManager()->undo();
    ASSERT_EQ(names(f.base().layers()), (QStringList{"below", "group", "above"}));
    // Undo puts back the same group object with its children, not a rebuilt copy.
    EXPECT_EQ(f.base().layers().at(1), group);
    EXPECT_EQ(names(group->layers()), (QStringList{"a", "b"}));
}

TEST(GVGroupLayerEditing, MergingAGroupWithItsOwnBlendModeKeepsThePicture) {
    struct Case {
        const char *name;
        int mode;
        float opacity;
    };
    // Over white, multiply at half opacity turns the content's red of 0.8 into 0.5 + 0.5 * 0.8 =
    // 0.9, and normal at 0.4 gives 0.6 + 0.4 * 0.8 = 0.92.
    const Case cases[] = {
        {"multiply", 1, 1}, {"multiply at half opacity", 1, 0.5f}, {"normal at 0.4", 0, 0.4f}};
    for (const Case &c : cases) {
        GroupFixture f;
        f.addBitmap(f.base(), 1, 1, 1, 1, 0, "white");
        auto group = f.addGroup(f.base(), c.mode, c.opacity, "group");
        f.addBitmap(*group, 0.8, 0.2, 0.4, 1, 0, "content");
        const Pixel before = render(f.composite(), 2, 2);
        auto merged = group->mergeLayers();
        ASSERT_TRUE(merged) << c.name;
        // The merged layer carries the group's mode and opacity, so its pixels must not be faded
        // as well. Half opacity applied twice would give a red of 0.95 where 0.9 is expected.
        EXPECT_EQ(merged->compositingMode(), c.mode) << c.name;
        EXPECT_FLOAT_EQ(merged->opacity(), c.opacity) << c.name;
        EXPECT_TRUE(near(render(f.composite(), 2, 2), before)) << c.name;
    }
}

TEST(GVGroupLayerEditing, MergingAnEmptyGroupDoesNothing) {
    GroupFixture f;
    auto group = f.addGroup(f.base(), -1, 1, "empty");
    QCoreApplication::processEvents();
    const int steps = f.document->undoManager()->undoCount();
    EXPECT_EQ(group->mergeLayers(), nullptr);
    EXPECT_EQ(f.base().layers().front(), group);
    // Events run again before counting, so a step that is recorded late would still show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.document->undoManager()->undoCount(), steps);
}

TEST(GVGroupLayerEditing, FlatteningAllFiltersEmptiesBitmapChainsAtEveryDepthAndKeepsGroupChains) {
    GroupFixture f;
    auto outer = f.addGroup(f.base(), -1, 1, "outer");
    auto inner = f.addGroup(*outer, -1, 1, "inner");
    auto top = f.addBitmap(f.base(), 1, 0, 0);
    auto nested = f.addBitmap(*inner, 0, 1, 0);
    // The bitmaps sit directly in the base group and two groups down, so flattening has to descend
    // through groups whose own chains it leaves alone.
    for (const auto &layer : std::vector<std::shared_ptr<GVLayer>>{top, nested, outer, inner})
        layer->setStyleChain({std::make_shared<RecordingFilter>("f", nullptr)});
    f.base().flattenAllLayerFilters();
    EXPECT_TRUE(top->styleChain().empty());
    EXPECT_TRUE(nested->styleChain().empty());
    EXPECT_EQ(outer->styleChain().size(), 1u);
    EXPECT_EQ(inner->styleChain().size(), 1u);
}

TEST(GVGroupLayerEditing, NudgesMoveEveryChildByOneOrTenWithShift) {
    EditingFixture f(QSizeF(10, 10), QSizeF(100, 80));
    auto group = GVGroupLayer::layerWithSize(QSizeF(), f.document);
    f.document->base->addLayer(group);
    auto child = GVBitmapLayer::layerWithSize(QSizeF(10, 10), f.document);
    group->addLayer(child);
    group->moveUp();
    EXPECT_EQ(child->drawDelta(), QPointF(0, 1));
    // The modifier stays set for the remaining nudges: right gives (10, 1), down (10, -9) and left
    // (0, -9).
    f.canvas().modifiers = Qt::ShiftModifier;
    group->moveRight();
    EXPECT_EQ(child->drawDelta(), QPointF(10, 1));
    group->moveDown();
    group->moveLeft();
    EXPECT_EQ(child->drawDelta(), QPointF(0, -9));
}

TEST(GVGroupLayerEditing, VisibilityMemoryRestoresKeptLayersAndLeavesNewOnesAlone) {
    GroupFixture f;
    auto a = f.addBitmap(f.base(), 1, 0, 0);
    auto hidden = f.addBitmap(f.base(), 1, 0, 0);
    hidden->setVisible(false);
    auto group = f.addGroup(f.base(), -1, 1, "group");
    auto inside = f.addBitmap(*group, 1, 0, 0);

    // Saving has to come before the hiding, or the hidden state would be what is remembered.
    f.base().saveVisibiltiyToggleState();
    f.base().setVisibilityForSelfAndChildren(false);
    EXPECT_FALSE(a->visible());
    EXPECT_FALSE(inside->visible());
    EXPECT_FALSE(group->visible());
    // This layer has no remembered state, so the restore must leave it hidden.
    auto added = f.addBitmap(f.base(), 0, 0, 1);
    added->setVisible(false);

    f.base().restoreVisibiltiyToggleState();
    EXPECT_TRUE(a->visible());
    // Restoring returns each kept layer to its saved state; it does not simply show everything.
    EXPECT_FALSE(hidden->visible());
    EXPECT_TRUE(group->visible());
    EXPECT_TRUE(inside->visible());
    EXPECT_FALSE(added->visible()) << "added after the keeping, it keeps its own visibility";

    // Once the memory is deleted a restore changes nothing, so a stays hidden although it was
    // saved as visible.
    f.base().deleteVisibiltiyToggleState();
    a->setVisible(false);
    f.base().restoreVisibiltiyToggleState();
    EXPECT_FALSE(a->visible());
}

TEST(GVGroupLayerEditing, MenuValidationRefusesFillAndClearSelection) {
    GroupFixture f;
    auto group = f.addGroup(f.base());
    EXPECT_FALSE(group->validateMenuItem("fillSelection:"));
    EXPECT_FALSE(group->validateMenuItem("clearSelection:"));
    // An accepted item shows that the group refuses particular actions and not the whole menu.
    EXPECT_TRUE(group->validateMenuItem("copy:"));
}
