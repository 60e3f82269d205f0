/*
 * Checks that the layers list mirrors the document's layer tree and that clicks in a row act on
 * the layer behind it. Changes to the tree reach the outline through the controller's model, and
 * tests compare the visible rows, top layer first, with what the tree holds. Row behaviour is
 * tested by calling the cell controller that belongs to a layer, with modifier keys set beforehand
 * on the fixture. Preferences, the cell factory and the notification centre are shared by all
 * tests, so changes to them are kept within a scope or undone at the end.
 */
#include "WindowTestSupport.h"

#include "cg/Image.h"

#include "layers/GVLayerCanvasServices.h"
#include "layers/tests/QuietCanvasTestSupport.h"

#include "layers/GVCanvasInterface.h"

#include "ci/CIContext.h"

#include "filterstack/GVZaredaFilter.h"
#include "foundation/tests/ControlsTestSupport.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVLayerListCellInterface.h"
#include "ns/Menu.h"
#include "shell/GVUI.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVLayersListController.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Adds an empty layer of the canvas size at the top of the given group, so the layer added last is
// the first row of that group. The canvas size must be set before this is called.
std::shared_ptr<GVLayer> addBitmap(const std::shared_ptr<GVDocument> &doc,
                                   const std::shared_ptr<GVGroupLayer> &group, const QString &name) {
    auto layer = GVBitmapLayer::layerWithSize(doc->canvasSize(), doc);
    layer->setLayerName(name);
    group->addLayer(layer);
    return layer;
}

// A document with layers A (bottom), B and C, listed by a standalone outline.
struct ListFixture {
    Modifiers modifiers;
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVLayer> a, b, c;
    GVLayersListOutlineView outline;
    GVLayersListController *controller = nullptr;

    // The cell factory is registered before any layer is made, and the controller comes last, so
    // it finds three layers already there. It gets a weak pointer to the document, and so does not
    // keep it alive after the fixture has gone.
    ListFixture() {
        resetWindowTestState();
        GVLayersListCellViewController::registerWithLayers();
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(64, 32));
        a = addBitmap(document, document->baseGroup(), QStringLiteral("A"));
        b = addBitmap(document, document->baseGroup(), QStringLiteral("B"));
        c = addBitmap(document, document->baseGroup(), QStringLiteral("C"));
        std::weak_ptr<GVDocument> weak = document;
        controller =
            GVLayersListController::layersListControllerWithOutline(&outline, [weak] { return weak.lock(); });
        outline.resize(240, 300);
    }
    // The document is closed while the outline and its controller still exist, because members are
    // destroyed after this body has run. The factory is then taken away so it does not reach the
    // next test.
    ~ListFixture() {
        document->close();
        GVSetLayerListCellFactory(nullptr);
    }
    // A row without a layer becomes a null string instead of a crash, so a gap in the list shows
    // up as a mismatch in the comparison.
    std::vector<QString> names() const {
        std::vector<QString> result;
        for (const auto &layer : GVLayersListRows(*controller))
            result.push_back(layer ? layer->layerName() : QString());
        return result;
    }
    // Returns null when the layer has no cell controller or one of another class. The tests use
    // the result directly, so they rely on the registration in the constructor.
    std::shared_ptr<GVLayersListCellViewController> cell(const std::shared_ptr<GVLayer> &layer) const {
        return std::dynamic_pointer_cast<GVLayersListCellViewController>(
            layer->layerListCellViewController());
    }
};

using Names = std::vector<QString>;

// Counts the model's signals as well as comparing the rows. A full reset would show the right
// names too, but would lose scroll position and open groups, so adding D and removing B must each
// be reported as one row change with no reset.
TEST(GVLayersList, TheTopLayerIsTheFirstRowAndANewLayerIsOneRowInsertion) {
    ListFixture f;
    EXPECT_EQ(f.names(), (Names{"C", "B", "A"}));
    QSignalSpy inserted(f.controller->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(f.controller->model(), &QAbstractItemModel::modelReset);
    addBitmap(f.document, f.document->baseGroup(), QStringLiteral("D"));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(f.names(), (Names{"D", "C", "B", "A"}));
    QSignalSpy removed(f.controller->model(), &QAbstractItemModel::rowsRemoved);
    f.document->baseGroup()->removeLayer(f.b);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(f.names(), (Names{"D", "C", "A"}));
}

TEST(GVLayersList, AGroupOpensWithItsTopLayerFirstIndentedAndRemembersThatItIsOpen) {
    ListFixture f;
    auto group = std::make_shared<GVGroupLayer>();
    group->setDocument(f.document);
    group->setLayerName(QStringLiteral("G"));
    f.document->baseGroup()->addLayer(group);
    // Both layers go into a group that is still closed, so G takes one row and they take none.
    // Opening it must list Y before X, since Y was added last and lies on top.
    auto x = addBitmap(f.document, group, QStringLiteral("X"));
    auto y = addBitmap(f.document, group, QStringLiteral("Y"));
    EXPECT_EQ(f.names(), (Names{"G", "C", "B", "A"}));
    f.outline.expand(f.controller->model()->indexForLayer(group.get()));
    EXPECT_TRUE(group->isExpanded());
    EXPECT_EQ(f.names(), (Names{"G", "Y", "X", "C", "B", "A"}));
    EXPECT_EQ(f.outline.indentation(), 10);
    // A reload opens the group again from its own flag.
    f.controller->reloadEverything();
    EXPECT_EQ(f.names(), (Names{"G", "Y", "X", "C", "B", "A"}));
    // Closing G while Y is selected selects G a moment later.
    f.controller->selectLayer(y);
    f.outline.collapse(f.controller->model()->indexForLayer(group.get()));
    EXPECT_FALSE(group->isExpanded());
    // The selection moves after collapse() has returned, so the event loop is run until it has
    // happened, for at most two seconds.
    ASSERT_TRUE(spinUntil([&] { return f.controller->selectedLayer() == group; }, 2000));
}

// The rows on screen, as the tree says they should be: every layer of the base group, top first,
// with the rows of open groups below their group.
void appendVisible(const std::shared_ptr<GVGroupLayer> &group, std::vector<const GVLayer *> &out) {
    const auto &layers = group->layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        out.push_back(it->get());
        // The group's own row has been added just before, so its contents follow directly below
        // it. A closed group ends the walk there, even if groups inside it are marked as open.
        if (auto child = (*it)->asGroup(); child && child->isExpanded()) appendVisible(child, out);
    }
}

// Makes 400 pseudo-random changes to the tree and compares all visible rows after each one, so an
// error is reported at the step that caused it and not at the end.
TEST(GVLayersList, TheRowsFollowInsertionsRemovalsMovesAndGroupsOpeningAndClosing) {
    ListFixture f;
    f.outline.resize(240, 200);
    std::vector<std::shared_ptr<GVGroupLayer>> groups{f.document->baseGroup()};
    std::vector<std::shared_ptr<GVLayer>> layers{f.a, f.b, f.c};
    // The seed is fixed, so each run makes the same changes and a failure at a given step can be
    // repeated.
    uint32_t seed = 12345;
    // A linear congruential generator in 32-bit unsigned arithmetic, where overflow simply wraps.
    // The low eight bits are dropped because they repeat after short periods in such a generator.
    // The bound must not be zero, as it is used as a divisor.
    auto next = [&](size_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return size_t(seed >> 8) % bound;
    };
    QSignalSpy reset(f.controller->model(), &QAbstractItemModel::modelReset);
    for (int step = 0; step < 400; ++step) {
        // Out of ten values, 0 to 2 add a layer, 3 and 4 add a group, 5 and 6 remove or move a
        // layer, and 7 to 9 open or close a group. With no layers left, 5 and 6 go on to the last
        // case as well.
        const size_t what = next(10);
        auto group = groups[next(groups.size())];
        if (what < 3) {
            auto layer = GVBitmapLayer::layerWithSize(f.document->canvasSize(), f.document);
            layer->setLayerName(QStringLiteral("L%1").arg(step));
            // The position runs from 0, the bottom, up to and including the present size, which is
            // the top. A group of two layers thus offers positions 0, 1 and 2.
            group->addLayer(layer, next(group->layers().size() + 1));
            layers.push_back(layer);
        } else if (what < 5) {
            auto added = std::make_shared<GVGroupLayer>();
            added->setDocument(f.document);
            // Set before the group joins the tree, so about half of the groups arrive already open
            // and the outline has to pick that up from the flag.
            added->setIsExpanded(next(2) == 0);
            group->addLayer(added, next(group->layers().size() + 1));
            groups.push_back(added);
            layers.push_back(added);
        } else if (what < 7 && !layers.empty()) {
            // A layer leaves its group, and half of the time comes back elsewhere (a move).
            auto layer = layers[next(layers.size())];
            // Finds the group that directly holds the layer. It must exist, because layers is
            // trimmed after each removal to those still in the tree.
            auto from = f.document->baseGroup()->groupForLayer(layer.get());
            ASSERT_TRUE(from);
            from->removeLayer(layer);
            auto inTree = [&](const GVLayer *l) { return f.document->baseGroup()->containsLayer(l); };
            // Taking out a group also takes out the groups inside it. They are dropped from the
            // candidates before a new place is chosen, so a group can never be put into itself or
            // into one of its own descendants.
            std::erase_if(groups, [&](const auto &g) { return !g->isBaseGroup() && !inTree(g.get()); });
            if (next(2) == 0) {
                auto to = groups[next(groups.size())];
                to->addLayer(layer, next(to->layers().size() + 1));
                // A moved group was dropped from the candidates above and is a valid target again
                // now that it is back in the tree.
                if (auto g = layer->asGroup()) groups.push_back(g);
            }
            // Runs after the possible return, so a moved layer stays listed. If a group was
            // removed for good, the layers inside it go as well.
            std::erase_if(layers, [&](const auto &l) { return !inTree(l.get()); });
        } else if (groups.size() > 1) {
            // Entry 0 is the base group, which has no row and cannot be opened. With three
            // entries, 1 + next(2) gives 1 or 2. Erasing keeps the order, so the base group stays
            // first.
            auto target = groups[1 + next(groups.size() - 1)];
            const QModelIndex index = f.controller->model()->indexForLayer(target.get());
            f.outline.setExpanded(index, !f.outline.isExpanded(index));
            // The outline and the layer each know whether the group is open. They must agree even
            // when the group lies inside a closed one and has no visible row.
            EXPECT_EQ(f.outline.isExpanded(index), target->isExpanded());
        }
        std::vector<const GVLayer *> expected;
        appendVisible(f.document->baseGroup(), expected);
        std::vector<const GVLayer *> shown;
        for (const auto &layer : GVLayersListRows(*f.controller))
            shown.push_back(layer.get());
        ASSERT_EQ(shown, expected) << "after step " << step << " (operation " << what << ")";
    }
    EXPECT_EQ(reset.count(), 0) << "every change went row by row";
    // Every row lies one row height below the previous one, indented by its depth.
    const int h = f.outline.rowHeight();
    // With no scrolling, row 3 starts at three row heights; scrolling shifts all rows up by the
    // scroll bar's value. Looking up the centre of each rectangle must lead back to the same row,
    // so drawing and hit testing agree.
    for (int row = 0; row < f.outline.numberOfRows(); ++row) {
        const QRect rect = f.outline.visualRect(f.outline.indexForRow(row));
        EXPECT_EQ(rect.top(), row * h - f.outline.verticalScrollBar()->value());
        EXPECT_EQ(f.outline.indexAt(QPoint(rect.center().x(), rect.center().y())),
                  f.outline.indexForRow(row));
    }
}

TEST(GVLayersList, TheTriangleOpensAGroupAndASelectedLayerDeepDownIsScrolledIntoView) {
    ListFixture f;
    f.outline.resize(240, 160);
    auto group = std::make_shared<GVGroupLayer>();
    group->setDocument(f.document);
    group->setLayerName(QStringLiteral("G"));
    // Position 0 is the bottom of the base group, so G becomes the last row. The twenty layers
    // added next go on top and push it well below the visible part: 24 rows in all, with G in row
    // 23.
    f.document->baseGroup()->addLayer(group, 0);
    auto deep = addBitmap(f.document, group, QStringLiteral("Deep"));
    for (int i = 0; i < 20; ++i)
        addBitmap(f.document, f.document->baseGroup(), QStringLiteral("T%1").arg(i));
    f.outline.show();
    const int groupRow = f.outline.rowForIndex(f.controller->model()->indexForLayer(group.get()));
    ASSERT_EQ(groupRow, f.outline.numberOfRows() - 1);
    // Scrolled down to the group, a click on its triangle opens it; a second one closes it.
    f.outline.scrollTo(f.outline.indexForRow(groupRow));
    // Read after scrolling, because the frame is in viewport coordinates and would otherwise lie
    // outside the visible area. Opening G adds its one child below it, so the triangle stays put
    // and the second click can use the same point.
    const QRect triangle = f.outline.frameOfOutlineCellAtRow(groupRow);
    QTest::mouseClick(f.outline.viewport(), Qt::LeftButton, {}, triangle.center());
    EXPECT_TRUE(group->isExpanded());
    EXPECT_EQ(f.outline.numberOfRows(), groupRow + 2);
    QTest::mouseClick(f.outline.viewport(), Qt::LeftButton, {}, triangle.center());
    EXPECT_FALSE(group->isExpanded());
    EXPECT_EQ(f.outline.numberOfRows(), groupRow + 1);
    // Selecting the layer inside from the document side opens the group and shows the row.
    f.outline.scrollTo(f.outline.indexForRow(0));
    // The list was scrolled back to the top and G is closed, so this call has to open the group as
    // well as scroll before the row can be seen.
    f.controller->selectLayer(deep);
    const QRect rect = f.outline.visualRect(f.controller->model()->indexForLayer(deep.get()));
    EXPECT_TRUE(f.outline.viewport()->rect().contains(rect)) << rect.top() << " " << rect.bottom();
}

// The file is made here and read back in place of the document's contents. Comparing the row count
// and checking each row against the base group shows that no row still refers to a layer from
// before the revert.
TEST(GVLayersList, ARevertListsTheRestoredLayers) {
    ListFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.png");
    QImage image(64, 32, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    ns::Error error;
    ASSERT_TRUE(f.document->revertToContentsOfFile(path, QStringLiteral("public.png"), &error));
    const auto rows = GVLayersListRows(*f.controller);
    ASSERT_EQ(rows.size(), f.document->baseGroup()->layers().size());
    for (const auto &row : rows) {
        ASSERT_TRUE(row);
        EXPECT_TRUE(f.document->baseGroup()->containsLayer(row.get()));
    }
}

TEST(GVLayersList, SelectingLayersFromTheDocumentSide) {
    ListFixture f;
    f.b->addMask();
    int posts = 0;
    ns::ScopedObserver observer(ns::NotificationCenter::defaultCenter(),
                                ns::NotificationCenter::defaultCenter().addObserverForName(
                                    GVDocumentActiveLayerChangedNotification, f.document.get(),
                                    [&](const ns::Notification &) { ++posts; }));
    f.b->setMaskIsSelected(true);
    // Selecting the mask during the set-up may post too, so the count starts again from zero just
    // before the call under test.
    posts = 0;
    // A mask has no row of its own, so asking for it selects its host B. The active layer still
    // counts as changed once, and asking again for the same thing must stay silent.
    f.controller->selectLayers({f.b->mask()});
    EXPECT_EQ(f.controller->selectedLayer(), f.b);
    EXPECT_EQ(posts, 1);
    f.controller->selectLayers({f.b->mask()});
    EXPECT_EQ(posts, 1) << "the same selection again posts nothing";
    // A layer of another document changes nothing.
    auto other = GVDocument::create();
    other->setCanvasSize(QSizeF(8, 8));
    auto stranger = addBitmap(other, other->baseGroup(), QStringLiteral("S"));
    f.controller->selectLayers({stranger});
    EXPECT_EQ(f.controller->selectedLayer(), f.b);
    other->close();
}

// Both groups start closed, so Deep has no visible row. Selecting it must open the inner and the
// outer group, since opening just one would still leave the row hidden.
TEST(GVLayersList, ALayerInsideClosedGroupsOpensThem) {
    ListFixture f;
    auto outer = std::make_shared<GVGroupLayer>();
    outer->setDocument(f.document);
    f.document->baseGroup()->addLayer(outer);
    auto inner = std::make_shared<GVGroupLayer>();
    inner->setDocument(f.document);
    outer->addLayer(inner);
    auto deep = addBitmap(f.document, inner, QStringLiteral("Deep"));
    f.controller->selectLayer(deep);
    EXPECT_TRUE(outer->isExpanded());
    EXPECT_TRUE(inner->isExpanded());
    EXPECT_EQ(f.controller->selectedLayer(), deep);
}

// With the inspectors floating, the list in the window shows nothing, and adding D must not slip a
// row into it. Once the same controller serves the palette and reloads, all four layers appear: D,
// C, B and A.
TEST(GVLayersList, FloatingInspectorsLeaveTheInWindowListEmpty) {
    ListFixture f;
    ScopedPreference floating(QStringLiteral("floatInspectors"), true);
    f.controller->reloadEverything();
    EXPECT_EQ(f.outline.numberOfRows(), 0);
    addBitmap(f.document, f.document->baseGroup(), QStringLiteral("D"));
    EXPECT_EQ(f.outline.numberOfRows(), 0);
    f.controller->setServesFloatingPalette(true);
    f.controller->reloadEverything();
    EXPECT_EQ(f.outline.numberOfRows(), 4);
}

// The second controller's callback returns a null document. It must still answer with a row height
// and an empty list.
TEST(GVLayersList, RowsAreFortyPointsWithADocumentAndThirtyWithout) {
    ListFixture f;
    EXPECT_EQ(f.controller->rowHeight(), 40);
    GVLayersListOutlineView empty;
    auto *none = GVLayersListController::layersListControllerWithOutline(&empty, [] { return nullptr; });
    EXPECT_EQ(none->rowHeight(), 30);
    EXPECT_EQ(empty.numberOfRows(), 0);
}

TEST(GVLayersListRows, TheEyeShowsTheStateAndAClickShowsTheLayer) {
    ListFixture f;
    f.c->setVisible(false);
    EXPECT_EQ(f.cell(f.c)->visibleImageName(), QStringLiteral("template.invisible"));
    int posts = 0;
    ns::ScopedObserver observer(
        ns::NotificationCenter::defaultCenter(),
        ns::NotificationCenter::defaultCenter().addObserverForName(
            GVLayerVisibilityDidChangeNotification, f.c.get(), [&](const ns::Notification &) { ++posts; }));
    f.cell(f.c)->toggleLayerVisiblityAction();
    EXPECT_TRUE(f.c->visible());
    // At least one post is asked for, not exactly one, so further notices for the same change are
    // allowed.
    EXPECT_GE(posts, 1);
    EXPECT_EQ(f.cell(f.c)->visibleImageName(), QStringLiteral("template.visible"));
}

// C is hidden from the start, which tells a true restore from simply showing everything: after the
// second Alt-click A and B are visible again and C is not. That click is on A's row, so ending a
// solo view does not depend on which row began it.
TEST(GVLayersListRows, AltClickShowsOneLayerAloneAndASecondAltClickPutsEverythingBack) {
    ListFixture f;
    f.c->setVisible(false);
    f.modifiers.set(KLEventAdditions::OptionKeyBit);
    f.cell(f.b)->toggleLayerVisiblityAction();
    EXPECT_FALSE(f.a->visible());
    EXPECT_TRUE(f.b->visible());
    EXPECT_FALSE(f.c->visible());
    EXPECT_TRUE(GVLayersListCellViewController::soloViewIsOn(f.document.get()));
    f.cell(f.a)->toggleLayerVisiblityAction();
    EXPECT_TRUE(f.a->visible());
    EXPECT_TRUE(f.b->visible());
    EXPECT_FALSE(f.c->visible());
    // A plain click during a solo view ends it and toggles one layer.
    f.cell(f.b)->toggleLayerVisiblityAction();
    EXPECT_FALSE(f.a->visible());
    f.modifiers.set(0);
    // This click works on what is visible during the solo view. A goes from hidden to shown, B
    // stays shown and C stays hidden, and the solo state is dropped.
    f.cell(f.a)->toggleLayerVisiblityAction();
    EXPECT_FALSE(GVLayersListCellViewController::soloViewIsOn(f.document.get()));
    EXPECT_TRUE(f.a->visible());
    EXPECT_TRUE(f.b->visible());
    EXPECT_FALSE(f.c->visible());
}

TEST(GVLayersListRows, ASoloViewIsForgottenWithItsDocument) {
    // Kept as a plain address and just compared, never followed, because the document it pointed
    // to is gone by the last check.
    const void *key = nullptr;
    {
        ListFixture f;
        f.modifiers.set(KLEventAdditions::OptionKeyBit);
        f.cell(f.b)->toggleLayerVisiblityAction();
        key = f.document.get();
        EXPECT_TRUE(GVLayersListCellViewController::soloViewIsOn(key));
    }
    // A document made later at the same address starts without one.
    EXPECT_FALSE(GVLayersListCellViewController::soloViewIsOn(key));
}

// Showing a group alone must keep its contents as they were: X stays visible and Y stays hidden,
// while layers outside the group are hidden. Without this the group would be shown alone but
// empty.
TEST(GVLayersListRows, AltClickOnAGroupsEyeShowsTheGroupWithItsVisibleLayers) {
    ListFixture f;
    auto group = std::make_shared<GVGroupLayer>();
    group->setDocument(f.document);
    f.document->baseGroup()->addLayer(group);
    auto x = addBitmap(f.document, group, QStringLiteral("X"));
    auto y = addBitmap(f.document, group, QStringLiteral("Y"));
    y->setVisible(false);
    f.modifiers.set(KLEventAdditions::OptionKeyBit);
    f.cell(group)->toggleLayerVisiblityAction();
    EXPECT_TRUE(group->visible());
    EXPECT_TRUE(x->visible());
    EXPECT_FALSE(y->visible());
    EXPECT_FALSE(f.a->visible());
    EXPECT_FALSE(f.c->visible());
}

TEST(GVLayersListRows, ALockedLayerShowsTheLockAtTheRightAndOnlyCtrlClickUnlocks) {
    ListFixture f;
    f.b->setLocked(true);
    auto cell = f.cell(f.b);
    const auto layout = cell->layoutElements(QSize(200, 40));
    ASSERT_TRUE(layout.showsLock);
    // QRect::right() is left + width - 1, so one is added to get the true edge. In a row 200 wide
    // the lock ends at 196, four points from the right side.
    EXPECT_EQ(layout.lock.right() + 1, 200 - 4);
    EXPECT_EQ(cell->lockImageName(false), QStringLiteral("locked-layer"));
    EXPECT_EQ(cell->lockImageName(true), QStringLiteral("locked-layer-highlight"));
    // A plain click on the lock is taken by the cell but changes nothing, so a layer is not
    // unlocked by accident. The same click with the modifier unlocks it and the lock then leaves
    // the layout.
    EXPECT_TRUE(cell->mouseDown(layout.lock.center(), QSize(200, 40), 1));
    EXPECT_TRUE(f.b->locked());
    f.modifiers.set(KLEventAdditions::CommandKeyBit);
    cell->mouseDown(layout.lock.center(), QSize(200, 40), 1);
    EXPECT_FALSE(f.b->locked());
    EXPECT_FALSE(cell->layoutElements(QSize(200, 40)).showsLock);
}

// The same rename is tried twice, locked and then unlocked, so the first refusal can be put down
// to the lock alone.
TEST(GVLayersListRows, ALockedLayerKeepsItsName) {
    ListFixture f;
    ScopedPreference quiet(QStringLiteral("suppressLockedWarning"), true);
    f.b->setLocked(true);
    f.cell(f.b)->layerNameDidChangeAction(QStringLiteral("New"));
    EXPECT_EQ(f.b->layerName(), QStringLiteral("B"));
    f.b->setLocked(false);
    f.cell(f.b)->layerNameDidChangeAction(QStringLiteral("New"));
    EXPECT_EQ(f.b->layerName(), QStringLiteral("New"));
}

// Renaming in the list is one named undo step for every kind of layer, the text layer made by the
// text tool (a shape layer) included.
TEST(GVLayersListRows, RenamingALayerIsANamedStepThatUndoes) {
    ListFixture f;
    f.document->makeWindowControllers(); // the document names its steps once it has its window
    auto text = GVShapeLayer::layerWithSize(f.document->canvasSize(), f.document);
    text->setLayerName(QStringLiteral("Text"));
    f.document->baseGroup()->addLayer(text);
    ns::UndoManager &undo = *f.document->undoManager();
    // The shape layer is converted to a plain layer pointer so both pairs have the same type;
    // otherwise the braced list has no single element type and does not compile.
    for (const auto &[layer, before] : {std::pair{std::shared_ptr<GVLayer>(text), QStringLiteral("Text")},
                                        std::pair{f.b, QStringLiteral("B")}}) {
        SCOPED_TRACE(before.toStdString());
        undo.removeAllActions();
        // Earlier actions are removed first, so the title read below belongs to the rename. The
        // explicit group closes the step at once, and undo() can follow without running the event
        // loop.
        undo.beginUndoGrouping();
        f.cell(layer)->layerNameDidChangeAction(QStringLiteral("Title"));
        undo.endUndoGrouping();
        EXPECT_EQ(layer->layerName(), QStringLiteral("Title"));
        EXPECT_EQ(undo.undoMenuItemTitle(), QStringLiteral("Undo Rename Layer"));
        undo.undo();
        EXPECT_EQ(layer->layerName(), before);
        EXPECT_EQ(undo.redoMenuItemTitle(), QStringLiteral("Redo Rename Layer"));
    }
}

// The mark is 1 for the layer's own thumbnail and 2 for the mask's. A first click on the mask
// moves it and posts once, while a repeated click posts nothing. Shift-click switches the mask off
// but leaves it marked, so it can still be edited.
TEST(GVLayersListRows, MaskThumbnailClicksMoveTheMarkAndShiftDisablesTheMask) {
    ListFixture f;
    f.b->addMask();
    f.b->setMaskIsSelected(false);
    auto cell = f.cell(f.b);
    EXPECT_EQ(cell->markedThumbnail(), 1);
    int posts = 0;
    ns::ScopedObserver observer(ns::NotificationCenter::defaultCenter(),
                                ns::NotificationCenter::defaultCenter().addObserverForName(
                                    GVDocumentActiveLayerChangedNotification, f.document.get(),
                                    [&](const ns::Notification &) { ++posts; }));
    cell->thumbnailMouseDown(true, 1);
    EXPECT_EQ(cell->markedThumbnail(), 2);
    EXPECT_EQ(posts, 1);
    cell->thumbnailMouseDown(true, 1);
    EXPECT_EQ(posts, 1) << "a second click on the selected mask posts nothing";
    f.modifiers.set(KLEventAdditions::ShiftKeyBit);
    cell->thumbnailMouseDown(true, 1);
    EXPECT_FALSE(f.b->maskIsEnabled());
    EXPECT_EQ(cell->markedThumbnail(), 2);
}

TEST(GVLayersListRows, CtrlClickOnAThumbnailMakesASelectionAndKeepsTheRows) {
    ListFixture f;
    std::shared_ptr<GVLayer> selectedFrom;
    // The handler is static and refers to a local variable, so it must be taken away again before
    // the test returns. Later clicks would otherwise write to a variable that no longer exists.
    GVLayersListCellViewController::setMakeSelectionFromLayerHandler(
        [&](const std::shared_ptr<GVLayer> &layer, bool) { selectedFrom = layer; });
    f.controller->selectLayer(f.a);
    f.modifiers.set(KLEventAdditions::CommandKeyBit);
    EXPECT_TRUE(f.cell(f.b)->thumbnailMouseDown(false, 1));
    EXPECT_EQ(selectedFrom, f.b);
    EXPECT_EQ(f.controller->selectedLayer(), f.a);
    GVLayersListCellViewController::setMakeSelectionFromLayerHandler(nullptr);
}

// A canvas that records the selections asked of it.
class SelectionCanvas : public QuietCanvas {
public:
    std::vector<std::pair<ci::CIImagePtr, int>> selections;
    // The answer given to hasSelection(). Recording a selection does not change it, so a test that
    // wants one to be present has to set it.
    bool selection = false;
    bool hasSelection() const override { return selection; }
    void setSelectionMaskWithImage(const ci::CIImagePtr &image, int mode) override {
        selections.emplace_back(image, mode);
    }
};

// The alpha of the image's pixel at the canvas point (lower-left origin, as the images are placed).
int alphaAt(const ci::CIImagePtr &image, QPoint point) {
    // Draws just the one pixel at the point, so the images may be of any size. When no image
    // results the answer is -1, which no real alpha from 0 to 255 can equal.
    const cg::ImageRef pixel = ci::CIContext::context()->createCGImage(image, QRectF(point, QSizeF(1, 1)));
    return pixel ? qAlpha(pixel->toQImage(QImage::Format_ARGB32).pixel(0, 0)) : -1;
}

TEST(GVLayersListRows, CtrlClickOnAThumbnailSelectsTheLayersPixelsThroughTheCanvas) {
    ListFixture f;
    auto canvas = std::make_shared<SelectionCanvas>();
    f.document->setCanvas(canvas);
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(f.b);
    ASSERT_TRUE(bitmap);
    // B covers a 10 x 6 block at (4, 2), half transparent.
    bitmap->setCIImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 0.5))->imageByCroppingToRect(QRectF(4, 2, 10, 6)));
    f.controller->selectLayer(f.a);
    f.modifiers.set(KLEventAdditions::CommandKeyBit);
    EXPECT_TRUE(f.cell(f.b)->thumbnailMouseDown(false, 1));
    ASSERT_EQ(canvas->selections.size(), 1u);
    const auto &[shape, mode] = canvas->selections.front();
    EXPECT_EQ(mode, 0);
    // The colour's alpha of 0.5 is 127.5 out of 255, so 128 is expected with a little room for
    // rounding. The point (5, 3) lies inside the block, which spans 4 to 14 across and 2 to 8
    // upwards; (20, 20) lies outside it but still on the canvas.
    EXPECT_NEAR(alphaAt(shape, QPoint(5, 3)), 128, 2) << "the layer's alpha";
    EXPECT_EQ(alphaAt(shape, QPoint(20, 20)), 0) << "nothing outside the layer's pixels";
    EXPECT_EQ(f.controller->selectedLayer(), f.a) << "the row selection stays";

    // Shift adds to a present selection.
    canvas->selection = true;
    f.modifiers.set(KLEventAdditions::CommandKeyBit | KLEventAdditions::ShiftKeyBit);
    EXPECT_TRUE(f.cell(f.b)->thumbnailMouseDown(false, 1));
    ASSERT_EQ(canvas->selections.size(), 2u);
    // The mode was 0 for the plain Ctrl-click and is 1 here, with Shift held and a selection
    // present.
    EXPECT_EQ(canvas->selections.back().second, 1);
    // The fixture was declared first and so outlives the local canvas; the document lets go of the
    // canvas before that.
    f.document->setCanvas(nullptr);
}

// The chain must not be empty first, or the button's image would say nothing about switching it
// off. The picture follows the layer's own flag, so both are checked after the click.
TEST(GVLayersListRows, AltClickOnTheFilterButtonSwitchesTheChainOff) {
    ListFixture f;
    GVZaredaFilter::installLayerCoders();
    f.b->appendFilterWithName(QStringLiteral("CIColorInvert"));
    ASSERT_FALSE(f.b->styleChain().empty());
    EXPECT_EQ(f.cell(f.b)->styleChainImageName(), QStringLiteral("template.fx"));
    f.modifiers.set(KLEventAdditions::OptionKeyBit);
    f.cell(f.b)->layerStylesButtonAction(true);
    EXPECT_FALSE(f.b->showStyleChain());
    EXPECT_EQ(f.cell(f.b)->styleChainImageName(), QStringLiteral("template.fxdisabled"));
}

TEST(GVLayersListRows, TheNameFontIsClampedBetweenElevenAndSixteenPoints) {
    ListFixture f;
    const QFont base(QStringLiteral("Sans"), 13);
    struct Case {
        int preference;
        double points;
    };
    // A preference of 20 is cut to 16, 9 is raised to 11, and 14 is within the range and stays.
    // Each preference lasts for one pass of the loop, so the check after it sees none and gets the
    // base font's own 13 points.
    for (const Case c : {Case{20, 16}, Case{9, 11}, Case{14, 14}}) {
        ScopedPreference size(QStringLiteral("layersListFontSize"), c.preference);
        EXPECT_EQ(f.cell(f.a)->nameFont(base).pointSizeF(), c.points) << c.preference;
    }
    EXPECT_EQ(f.cell(f.a)->nameFont(base).pointSizeF(), 13);
}

// The two flags after the rectangle tell whether the rows above and below are selected too, and so
// which corners are rounded. The image starts fully transparent: alpha 0 means nothing was drawn
// there and 255 means solid fill.
TEST(GVLayersListRows, ThreeSelectedRowsDrawOneBlockWithRoundedOuterCorners) {
    QImage image(100, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        GVLayerListTableRowViewDrawSelection(painter, QRect(0, 0, 100, 40), false, true, true);
        GVLayerListTableRowViewDrawSelection(painter, QRect(0, 40, 100, 40), true, true, true);
        GVLayerListTableRowViewDrawSelection(painter, QRect(0, 80, 100, 40), true, false, true);
    }
    auto alpha = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
    EXPECT_EQ(alpha(1, 1), 0) << "top outer corner rounded";
    EXPECT_EQ(alpha(1, 118), 0) << "bottom outer corner rounded";
    // Pixels 39 and 40 lie on either side of the first join. Both must be solid near the left
    // edge, where a rounded corner would leave a notch.
    EXPECT_EQ(alpha(1, 39), 255) << "square join between the first and second rows";
    EXPECT_EQ(alpha(1, 40), 255);
    EXPECT_EQ(alpha(1, 80), 255) << "square join between the second and third rows";
    EXPECT_EQ(alpha(50, 60), 255);
    EXPECT_EQ(alpha(0, 60), 0) << "one point of inset on the left";
}

// The selected row of a window that is not the key window stands apart from the list's own colour in
// the light and the dark appearance, as the key window's selection does.
TEST(GVLayersListRows, TheSelectionOfAnInactiveWindowStandsApartFromTheListInBothAppearances) {
    controlstest::AppearanceScope scope;
    ListFixture f;
    for (const bool dark : {false, true}) {
        scope.appearance->dark = dark;
        // Called directly so that the outline takes on the new appearance before its base colour
        // is read. Otherwise the dark pass would be measured against the light colour.
        f.outline.viewDidChangeEffectiveAppearance();
        const QColor list = f.outline.palette().color(QPalette::Base);
        for (const bool key : {true, false}) {
            QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(list);
            {
                QPainter painter(&image);
                GVLayerListTableRowViewDrawSelection(painter, image.rect(), false, false, key);
            }
            const QRgb fill = image.pixel(50, 20);
            // Adds the differences in grey level, red and blue, so a fill as bright as the list
            // but of another colour still counts. A grey of 235 on white gives 20 + 20 + 20 = 60,
            // which just passes.
            const int apart = std::abs(qGray(fill) - qGray(list.rgb())) + std::abs(qRed(fill) - list.red()) +
                              std::abs(qBlue(fill) - list.blue());
            EXPECT_GE(apart, 60) << (dark ? "dark" : "light") << (key ? " key" : " inactive")
                                 << " window: " << QColor(fill).name().toStdString() << " on "
                                 << list.name().toStdString();
        }
    }
}

// The ordinary Select All leaves the one selected row alone, because the command is meant for the
// canvas. The separate call selects all three rows.
TEST(GVLayersList, SelectAllGoesToTheCanvasAndTheSuperSelectAllSelectsEveryRow) {
    ListFixture f;
    f.controller->selectLayer(f.a);
    f.outline.selectAll();
    EXPECT_EQ(f.outline.selectedRowIndexes().size(), 1u);
    f.outline.klSuperSelectAll();
    EXPECT_EQ(f.outline.selectedRowIndexes().size(), 3u);
}

TEST(GVLayersList, TabMovesTheNameEditAroundWithoutTheDocumentWindowTakingTheKeys) {
    ListFixture f;
    f.outline.show();
    int keyed = 0;
    f.controller->makeDocumentWindowKey = [&] { ++keyed; };
    // Row 2 is A, the last one, so Tab wraps round to row 0 and Backtab from there wraps back to
    // row 2. The selection follows the row being edited.
    f.controller->editRow(2);
    EXPECT_TRUE(f.controller->doCommandBySelector(QStringLiteral("insertTab:")));
    EXPECT_EQ(f.outline.rowForIndex(f.outline.currentIndex()), 0);
    EXPECT_EQ(f.outline.selectedRowIndexes(), std::vector<int>{0});
    EXPECT_TRUE(f.controller->doCommandBySelector(QStringLiteral("insertBacktab:")));
    EXPECT_EQ(f.outline.rowForIndex(f.outline.currentIndex()), 2);
    // Gives delayed calls time to run, so that a count of zero means the window was never made key
    // and not just that it had not happened yet.
    spinFor(50);
    EXPECT_EQ(keyed, 0);
    // Return is not consumed, unlike Tab, so the editor can finish in its usual way. It also hands
    // the keys back to the document window exactly once.
    EXPECT_FALSE(f.controller->doCommandBySelector(QStringLiteral("insertNewline:")));
    EXPECT_EQ(keyed, 1);
}

TEST(GVLayersList, AThemeChangeRecoloursTheListAndRebuildsTheThumbnails) {
    ListFixture f;
    QImage image(4, 4, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::red);
    f.a->setThumbnail(cg::Image::createFromQImage(image));
    ASSERT_TRUE(f.a->thumbnail());
    QPalette before = f.outline.palette();
    // Magenta is an unlikely list colour, so finding it gone shows that the theme notice set the
    // palette afresh. The notice is posted without an object, as the theme does not belong to one
    // document.
    before.setColor(QPalette::Base, Qt::magenta);
    f.outline.setPalette(before);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVUIThemeDidChangeNotification);
    EXPECT_NE(f.outline.palette().color(QPalette::Base), QColor(Qt::magenta));
    const GVLayer &layer = *f.a;
    // Either outcome will do: the old thumbnail has been dropped, or it is still shown while a new
    // one is waiting to be made.
    EXPECT_TRUE(!layer.thumbnail() || f.a->waitingToRebuildThumbnail());
}

// The selected row is A but the clicked one is C, and the titles must name C. A menu that went by
// the selection would act on a layer the user did not point at.
TEST(GVLayersList, TheContextMenuIsTitledForTheClickedRow) {
    ListFixture f;
    f.controller->selectLayer(f.a);
    f.document->selectLayer(f.a);
    f.outline.setClickedRow(0); // C
    ns::Menu *menu = f.controller->layerTableMenu();
    QStringList titles;
    for (ns::MenuItem *item : menu->items())
        if (!item->isSeparatorItem()) titles.append(item->title());
    EXPECT_TRUE(titles.contains(QStringLiteral("Add Layer Mask to “C”")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Lock Layer “C”")));
    // C has no mask, so there is nothing to take off it. The item is found by its action name,
    // which does not change with the layer's name as the titles do.
    for (ns::MenuItem *item : menu->items())
        if (item->actionName() == QLatin1String("ejectLayerMaskAction:")) {
            EXPECT_FALSE(item->isEnabled());
        }
}

} // namespace
