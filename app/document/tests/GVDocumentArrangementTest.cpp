/*
 * Exercises the commands that merge, flatten, stamp, add and reorder layers, and checks the
 * resulting stack by name, by pixel or by layer identity. A test builds a small tree with
 * GeometryDocument, runs a command and reads the tree back; layer lists run from the lowest layer
 * to the highest. Tests that undo call endEvent() before the command's setup is left behind and
 * again after the command, so that one undo covers exactly that command. The fake canvas collects
 * notices and beeps, and the fake window supplies the rows that the reordering commands act on.
 */
#include "GeometryTestSupport.h"

#include "foundation/GVLog.h"
#include "foundation/tests/ConsoleTestSupport.h"
#include "layers/GVLinkedLayer.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

const ci::CIColor kRed(1, 0, 0, 1);
const ci::CIColor kBlue(0, 0, 1, 1);
const ci::CIColor kWhite(1, 1, 1, 1);

} // namespace

TEST(GVDocumentArrangement, MergeSelectedMakesOneCanvasSizedBitmapNamedAfterTheHighestAtItsPlace) {
    GeometryDocument d;
    d.addSolid("bottom", QRectF(0, 0, 100, 100), kWhite);
    // The band runs from x -30 to 170, past both sides of the canvas, so the merged frame shows
    // whether the overhang is cut off.
    auto bitmap = d.addSolid("bitmap", QRectF(-30, 10, 200, 20), kRed);
    auto group = d.addGroup("group");
    d.addSolid("inner", QRectF(10, 10, 5, 5), kBlue, group);
    d.addSolid("top", QRectF(0, 0, 10, 10), kWhite);
    // The group is the higher of the two, so it gives the name; the result takes one place between
    // "bottom" and "top".
    d->selectLayers({group, bitmap});
    d.endEvent();

    d->mergeSelectedLayers();
    EXPECT_EQ(d.topNames(), (QStringList{"bottom", "group", "top"}));
    auto merged = std::dynamic_pointer_cast<GVBitmapLayer>(d->baseGroup()->layers().at(1));
    ASSERT_TRUE(merged);
    // Content beyond the canvas is not kept: exactly the canvas at the origin.
    EXPECT_EQ(merged->frame(), QRectF(0, 0, 100, 100));
    // The selection must follow to the new layer, because the two layers it held have left the
    // tree.
    EXPECT_EQ(d->selectedLayerIDs(), QStringList{merged->layerId()});
    const cg::ImageRef pixels = merged->newCGImageRefWithOptions({});
    ASSERT_TRUE(pixels);
    // y-up canvas: canvas row 20 is image row 79; the group's blue square sits over the red band.
    EXPECT_EQ(pixelAt(pixels, 0, 79), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(pixels, 12, 87), (std::array<int, 4>{0, 0, 255, 255}));
    // A transparent pixel here proves that the unselected white "bottom" layer, which covers the
    // whole canvas, did not leak into the merge.
    EXPECT_EQ(pixelAt(pixels, 50, 50)[3], 0);

    d.endEvent();
    d.undo().undo();
    EXPECT_EQ(d.topNames(), (QStringList{"bottom", "bitmap", "group", "top"}));
}

// The two layers become one: "upper" survives as a name but sits at index 0, where "lower" was,
// and "top" keeps its place above.
TEST(GVDocumentArrangement, MergeDownKeepsTheUpperNameAtTheLowerPlaceAndUndoesInOneStep) {
    GeometryDocument d;
    d.addSolid("lower", QRectF(0, 0, 50, 50), kRed);
    auto upper = d.addSolid("upper", QRectF(25, 25, 50, 50), kBlue);
    d.addSolid("top", QRectF(0, 0, 10, 10), kWhite);
    d->selectLayer(upper);
    d.endEvent();

    d->mergeCurrentLayerDown();
    EXPECT_EQ(d.topNames(), (QStringList{"upper", "top"}));
    EXPECT_GE(d.canvas->accessoryCommits, 1);
    d.endEvent();
    // The name has to be read before undo(), which takes the step off the undo stack.
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Merge"));
    d.undo().undo();
    EXPECT_EQ(d.topNames(), (QStringList{"lower", "upper", "top"}));
}

// Each case builds a tree in which the current layer cannot be merged down, then checks that the
// tree is untouched and that the expected message appeared.
TEST(GVDocumentArrangement, MergeDownRefusalsChangeNothing) {
    struct Case {
        const char *name;
        std::function<std::shared_ptr<GVLayer>(GeometryDocument &)> build; // answers the current layer
        // An empty notice or logLine means that the message is not checked, not that none may
        // appear. The linked layer case leaves both empty and so checks the tree alone.
        QString notice;
        QString logLine;
    };
    const std::vector<Case> cases = {
        {"lowest layer of its group",
         [](GeometryDocument &d) {
             // The current layer is at index 0 of its group. A layer above it does not help, since
             // merging down needs a neighbour below in the same group.
             auto group = d.addGroup("group");
             auto lowest = d.addSolid("lowest", QRectF(0, 0, 5, 5), kRed, group);
             d.addSolid("second", QRectF(0, 0, 5, 5), kRed, group);
             return lowest;
         },
         {},
         QStringLiteral("I can't merge this layer down.")},
        {"a locked layer below",
         [](GeometryDocument &d) {
             // The lock is on the layer below, not on the current one, so the command has to look
             // at both.
             d.addSolid("below", QRectF(0, 0, 5, 5), kRed)->setLocked(true);
             return d.addSolid("upper", QRectF(0, 0, 5, 5), kRed);
         },
         QStringLiteral("One or more layers to be merged are locked."),
         {}},
        {"a linked layer below, which cannot take a bitmap",
         [](GeometryDocument &d) {
             auto linked = std::make_shared<GVLinkedLayer>();
             linked->setLayerName("linked");
             d->baseGroup()->addLayer(linked);
             return d.addSolid("upper", QRectF(0, 0, 5, 5), kRed);
         },
         {},
         {}},
    };
    for (const Case &c : cases) {
        GeometryDocument d;
        auto current = c.build(d);
        d->selectLayer(current);
        d.endEvent();
        // The lists hold pointers, so comparing them also catches a layer that was replaced by
        // another of the same name.
        const auto before = d->baseGroup()->allLayers();
        // The capture starts after the tree is built, so it covers what the merge logs and not the
        // setup.
        ConsoleCapture log;
        d->mergeCurrentLayerDown();
        EXPECT_EQ(d->baseGroup()->allLayers(), before) << c.name;
        if (!c.notice.isEmpty()) {
            EXPECT_EQ(d.canvas->notices, QStringList{c.notice}) << c.name;
            EXPECT_EQ(d.canvas->kinds, std::vector<int>{3}) << c.name;
        }
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(log.lines.contains(c.logLine)) << c.name;
        }
    }
}

// A group has its own contents merged instead of being joined with the layer below: "bottom"
// stays, and the group is replaced by a bitmap with the same name.
TEST(GVDocumentArrangement, MergeDownOfAGroupMakesItOneBitmap) {
    GeometryDocument d;
    d.addSolid("bottom", QRectF(0, 0, 5, 5), kRed);
    auto group = d.addGroup("group");
    d.addSolid("a", QRectF(0, 0, 5, 5), kRed, group);
    d.addSolid("b", QRectF(0, 0, 5, 5), kBlue, group);
    d->selectLayer(group);
    d.endEvent();
    d->mergeCurrentLayerDown();
    EXPECT_EQ(d.topNames(), (QStringList{"bottom", "group"}));
    EXPECT_TRUE(d->baseGroup()->layers().back()->isBitmap());
}

TEST(GVDocumentArrangement, MovesUpAndDownTheStackFollowGroupsAndTheirExpansion) {
    // base: [bottom, group{g1, g2}, top]; the layers list shows rows top first.
    struct Fixture {
        GeometryDocument d;
        std::shared_ptr<GVGroupLayer> group;
        std::shared_ptr<GVLayer> bottom, g1, g2, top;
        Fixture() {
            bottom = d.addSolid("bottom", QRectF(0, 0, 5, 5), kRed);
            group = d.addGroup("group");
            g1 = d.addSolid("g1", QRectF(0, 0, 5, 5), kRed, group);
            g2 = d.addSolid("g2", QRectF(0, 0, 5, 5), kRed, group);
            top = d.addSolid("top", QRectF(0, 0, 5, 5), kRed);
            // The rows are filled in by hand in display order: a group comes before its children,
            // and the higher child before the lower, the reverse of the order in layers().
            d.window->rows = {top, group, g2, g1, bottom};
            d.endEvent();
        }
        // Picks the row the next command acts on. The layer must be in rows: a missing one would
        // give an index one past the end.
        void select(const std::shared_ptr<GVLayer> &layer) {
            const auto &rows = d.window->rows;
            d.window->selectedRow = int(std::find(rows.begin(), rows.end(), layer) - rows.begin());
        }
    };
    {
        Fixture f;
        f.select(f.g2);
        // g2 is already the highest in its group, so forward takes it out to the parent, to the
        // place directly above the group rather than above "top".
        f.d->bringLayerForward();
        EXPECT_EQ(f.d.topNames(), (QStringList{"bottom", "group", "g2", "top"}))
            << "out of the group, above it";
        EXPECT_EQ(f.d.names(f.group), QStringList{"g1"});
        ASSERT_FALSE(f.d.canvas->paletteSelections.empty());
        // The moved layer must end up selected in the palette, since it now has another parent and
        // another row.
        EXPECT_EQ(f.d.canvas->paletteSelections.back(), f.g2);
        f.d.endEvent();
        f.d.undo().undo();
        EXPECT_EQ(f.d.names(f.group), (QStringList{"g1", "g2"}));
    }
    // The next thing below "top" is the group. When expanded, the group takes the layer in as its
    // highest child; when collapsed, it is passed over as one unit. The fixture's rows are the
    // same in both runs, so the flag alone decides.
    for (bool expanded : {true, false}) {
        Fixture f;
        f.group->setIsExpanded(expanded);
        f.select(f.top);
        f.d->sendLayerBackward();
        if (expanded) {
            EXPECT_EQ(f.d.names(f.group), (QStringList{"g1", "g2", "top"}));
        } else {
            EXPECT_EQ(f.d.topNames(), (QStringList{"bottom", "top", "group"}));
        }
    }
    {
        Fixture f;
        f.select(f.g1);
        // Front means the front of the whole document: g1 leaves its group and goes above "top",
        // not merely above g2.
        f.d->bringLayerToFront();
        EXPECT_EQ(f.d.topNames(), (QStringList{"bottom", "group", "top", "g1"}));
    }
    {
        Fixture f;
        f.select(f.g1);
        // Likewise back means index 0 of the base group, below "bottom", although g1 was already
        // the lowest in its own group.
        f.d->sendLayerToBack();
        EXPECT_EQ(f.d.topNames(), (QStringList{"g1", "bottom", "group", "top"}));
        f.d.endEvent();
        EXPECT_EQ(f.d.undo().undoActionName(), QStringLiteral("Send Layer to Back"));
    }
    {
        // The edges: the top row does not come forward, the bottom layer does not go back.
        Fixture f;
        f.select(f.top);
        f.d->bringLayerToFront();
        f.d->bringLayerForward();
        // The calls before this one must leave the tree alone, so the bottom layer is still in the
        // last row when it is selected.
        f.select(f.bottom);
        f.d->sendLayerBackward();
        f.d->sendLayerToBack();
        EXPECT_EQ(f.d.topNames(), (QStringList{"bottom", "group", "top"}));
    }
}

// A single group whose children are all visible can be merged into one bitmap, even though it is
// the one top-level layer. A group with a hidden child blocks the command.
TEST(GVDocumentArrangement, MergeVisibleOfOneFullyVisibleGroupAndRefusalOfAMixedOne) {
    {
        GeometryDocument d;
        auto group = d.addGroup("group");
        d.addSolid("a", QRectF(0, 0, 5, 5), kRed, group);
        d.addSolid("b", QRectF(0, 0, 5, 5), kBlue, group);
        ASSERT_TRUE(d->canMergeVisibleLayers());
        d->mergeVisibleLayers();
        ASSERT_EQ(d->baseGroup()->layers().size(), 1u);
        EXPECT_TRUE(d->baseGroup()->layers().front()->isBitmap());
    }
    {
        GeometryDocument d;
        auto group = d.addGroup("group");
        // The hidden child makes the group neither fully visible nor hidden. The command then
        // beeps once and changes nothing, although the visible "c" would leave it something to
        // merge.
        d.addSolid("a", QRectF(0, 0, 5, 5), kRed, group)->setVisible(false);
        d.addSolid("b", QRectF(0, 0, 5, 5), kBlue, group);
        d.addSolid("c", QRectF(0, 0, 5, 5), kBlue);
        const auto before = d->baseGroup()->allLayers();
        d->mergeVisibleLayers();
        EXPECT_EQ(d.canvas->beeps, 1);
        EXPECT_EQ(d->baseGroup()->allLayers(), before);
    }
}

TEST(GVDocumentArrangement, MergeVisibleKeepsHiddenTopLevelLayersAndNamesAfterTheCurrentLayer) {
    GeometryDocument d;
    d.addSolid("a", QRectF(0, 0, 5, 5), kRed);
    d.addSolid("hidden", QRectF(0, 0, 5, 5), kRed)->setVisible(false);
    auto current = d.addSolid("current", QRectF(0, 0, 5, 5), kBlue);
    d->selectLayer(current);
    // "a" and "current" become one layer named after the selected one. It lies above "hidden",
    // which is neither merged nor removed, unlike in a flatten.
    d->mergeVisibleLayers();
    EXPECT_EQ(d.topNames(), (QStringList{"hidden", "current"}));
}

TEST(GVDocumentArrangement, FlattenDiscardsHiddenLayersAndKeepsTheTopmostName) {
    GeometryDocument d;
    d.addSolid("red", QRectF(0, 0, 100, 100), kRed);
    // The hidden layer is the highest, so it still gives the flat image its name even though its
    // pixels are thrown away.
    d.addSolid("hidden top", QRectF(0, 0, 100, 100), kBlue)->setVisible(false);
    d.endEvent();
    d->flattenImage();
    ASSERT_EQ(d.topNames(), QStringList{"hidden top"});
    auto flat = std::dynamic_pointer_cast<GVBitmapLayer>(d->baseGroup()->layers().front());
    ASSERT_TRUE(flat);
    EXPECT_EQ(d->canvasSize(), QSizeF(100, 100));
    // Blue covers the whole canvas in the hidden layer, so a red pixel proves that hidden content
    // was left out.
    EXPECT_EQ(pixelAt(flat->newCGImageRefWithOptions({}), 50, 50), (std::array<int, 4>{255, 0, 0, 255}));
    d.endEvent();
    d.undo().undo();
    EXPECT_EQ(d.topNames(), (QStringList{"red", "hidden top"}));
}

TEST(GVDocumentArrangement, LockedLayersRefuseMergeVisibleAndFlattenWithTheirName) {
    GeometryDocument d;
    d.addSolid("a", QRectF(0, 0, 5, 5), kRed);
    d.addSolid("locked one", QRectF(0, 0, 5, 5), kRed)->setLocked(true);
    d->mergeVisibleLayers();
    d->flattenImage();
    // The first two commands work on the whole document, while the third needs a selection that
    // includes the locked layer. Its notice is the general one, without the layer's name.
    d->selectLayers(d->baseGroup()->layers());
    d->mergeSelectedLayers();
    EXPECT_EQ(
        d.canvas->notices,
        (QStringList{
            QStringLiteral("Sorry, but I can't merge layers because \u201clocked one\u201d is locked"),
            QStringLiteral("Sorry, but I can't flatten this image because \u201clocked one\u201d is locked"),
            QStringLiteral("One or more layers to be merged are locked.")}));
    EXPECT_EQ(d.canvas->kinds, (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(d.topNames(), (QStringList{"a", "locked one"}));
}

TEST(GVDocumentArrangement, StampLandsDirectlyAboveTheCurrentLayerInsideItsGroup) {
    GeometryDocument d;
    auto group = d.addGroup("group");
    auto current = d.addSolid("current", QRectF(0, 0, 5, 5), kRed, group);
    d.addSolid("above", QRectF(0, 0, 5, 5), kRed, group);
    d->selectLayer(current);
    // The stamp goes in at index 1 of the group, between "current" and "above", not at the top of
    // the document.
    d->stampVisibleLayers();
    EXPECT_EQ(d.names(group), (QStringList{"current", "Stamp", "above"}));
    // The stamp is as large as the canvas, though the layers it shows are 5 by 5.
    EXPECT_EQ(group->layers().at(1)->frame(), QRectF(0, 0, 100, 100));
}

TEST(GVDocumentArrangement, AddNewLayerWithImageSizesOnlyAnEmptyCanvas) {
    // With a canvas of 0 by 0 the first image sets the size to 30 by 20. The second, 50 by 50,
    // then leaves it as it is.
    GeometryDocument d(0, 0);
    d->addNewLayerWithImage(noiseImage(30, 20, 1));
    EXPECT_EQ(d->canvasSize(), QSizeF(30, 20));
    d->addNewLayerWithImage(noiseImage(50, 50, 2));
    EXPECT_EQ(d->canvasSize(), QSizeF(30, 20));
    ASSERT_EQ(d->baseGroup()->layers().size(), 2u);
    // front() is the lowest layer, so the second image was put in beneath the first. It keeps its
    // full size although it is larger than the canvas.
    EXPECT_EQ(d->baseGroup()->layers().front()->frame(), QRectF(0, 0, 50, 50));
}

TEST(GVDocumentArrangement, CompositeOfTheSelectedLayersGoesThroughTheSelectionUnlessIgnored) {
    GeometryDocument d(10, 10);
    auto layer = d.addSolid("red", QRectF(0, 0, 10, 10), kRed);
    d->selectLayer(layer);
    // Passing true leaves the selection out, so the red of the layer comes through unmasked.
    const cg::ImageRef image = d->newCGImageOfSelectedLayersIgnoreSelection(true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 10u);
    EXPECT_EQ(pixelAt(image, 3, 3), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST(GVDocumentArrangement, MergeDownActsOnTheLayersListsClickedRow) {
    GeometryDocument d;
    d.addSolid("lower", QRectF(0, 0, 5, 5), kRed);
    auto clicked = d.addSolid("clicked", QRectF(0, 0, 5, 5), kBlue);
    auto top = d.addSolid("top", QRectF(0, 0, 5, 5), kWhite);
    d->selectLayer(top);
    // "lower" is not among the rows but is still merged, so the partner below is found in the
    // layer tree and not in the list.
    d.window->rows = {top, clicked};
    // The clicked row wins over the selected layer. Had the command used "top", the result would
    // have been "lower" and "top".
    d.window->clickedRow = 1;
    d->mergeCurrentLayerDown();
    EXPECT_EQ(d.topNames(), (QStringList{"clicked", "top"}));
}

// A layer a command makes is named as part of its making: Undo takes it away and Redo brings it back
// with its name, whichever command made it.
TEST(GVDocumentArrangement, ANewLayerComesBackWithItsNameOnRedo) {
    struct Case {
        const char *command;
        std::function<void(GeometryDocument &)> run;
        QString name;
    };
    // The index 9 lies past the two layers present and still has to yield a layer. Both merges
    // produce "upper" for different reasons: merging the selection takes the highest layer's name,
    // merging the visible ones takes the current layer's.
    const Case cases[] = {
        {"new layer", [](GeometryDocument &d) { d->addNewLayerAtIndex(9, QSizeF(100, 100)); },
         "Bitmap Layer 1"},
        {"stamp", [](GeometryDocument &d) { d->stampVisibleLayers(); }, "Stamp"},
        {"merge selected",
         [](GeometryDocument &d) {
             d->selectLayers({d->baseGroup()->layers().at(1), d->baseGroup()->layers().at(0)});
             d->mergeSelectedLayers();
         },
         "upper"},
        {"merge visible", [](GeometryDocument &d) { d->mergeVisibleLayers(); }, "upper"},
    };
    for (const Case &c : cases) {
        GeometryDocument d;
        d.addSolid("lower", QRectF(0, 0, 50, 50), kRed);
        auto upper = d.addSolid("upper", QRectF(25, 25, 50, 50), kBlue);
        d->selectLayer(upper);
        d.endEvent();
        c.run(d);
        d.endEvent();
        // The whole list is kept, not just the new name, so redo must bring back the order and the
        // removals as well.
        const QStringList made = d.topNames();
        ASSERT_TRUE(made.contains(c.name)) << c.command << ": " << made.join(',').toStdString();
        d.undo().undo();
        // Undo has to return the layers that a merge consumed as well as take away the new one.
        EXPECT_EQ(d.topNames(), (QStringList{"lower", "upper"})) << c.command;
        d.undo().redo();
        EXPECT_EQ(d.topNames(), made) << c.command;
    }
}
