/*
 * These tests check the layer as a model: undoable setters, change announcements, redraw
 * rectangles, copying, group membership and storage. The fixture places one layer under the base
 * group of a fake document and empties the undo stack, so each test sees only its own steps. A
 * change made on a layer climbs through its parent groups to the canvas view, whose counters and
 * recorded rectangles the tests read back. The database fixture builds on this one and adds an
 * attribute table, through which one layer writes and another with the same id reads. Notification
 * observers and filter coders are shared beyond a single layer, so the tests remove or reset what
 * they install.
 */
#include "LayerTestSupport.h"

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "ns/NotificationCenter.h"
#include "ns/PropertyList.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A filter that grows a rectangle by a fixed amount on every side.
class GrowingFilter : public GVLayerFilterInterface {
public:
    explicit GrowingFilter(double amount, bool enabled = true, bool positionIndependent = false,
                           bool whole = false)
        : amount(amount), enabled(enabled), positionIndependent(positionIndependent), whole(whole) {}
    bool isEnabled() const override { return enabled; }
    bool isPositionIndependent() const override { return positionIndependent; }
    bool shouldUpdateWholeLayer() const override { return whole; }
    // The growth is applied whatever the flags say. Skipping disabled or position-independent
    // filters is left to the layer, so a wrong choice there shows up as a wrong rectangle.
    QRectF expandRectForUpdate(const QRectF &rect, const GVLayer &) const override {
        return rect.adjusted(-amount, -amount, amount, amount);
    }
    // The copy is a separate object with equal values, so a test can tell a copied chain from a
    // shared one by comparing pointers.
    std::shared_ptr<GVLayerFilterInterface> copy() const override {
        return std::make_shared<GrowingFilter>(*this);
    }
    double amount;
    bool enabled, positionIndependent, whole;
};

// Counts the notifications of one name and remembers the last object.
struct NotificationCounter {
    // A null object listens to every sender of the name. The callback keeps a pointer to this
    // counter, so the counter must stay at the same address until its destructor removes the
    // observer.
    explicit NotificationCounter(const QString &name, const void *object = nullptr) {
        token = ns::NotificationCenter::defaultCenter().addObserverForName(name, object,
                                                                           [this](const ns::Notification &n) {
                                                                               ++count;
                                                                               objects.push_back(n.object());
                                                                           });
    }
    ~NotificationCounter() { ns::NotificationCenter::defaultCenter().removeObserver(token); }
    ns::ObserverToken token;
    int count = 0;
    // Senders are kept in posting order as bare addresses. They serve only for comparison and keep
    // nothing alive.
    std::vector<const void *> objects;
};

class GVLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        document = FakeDocument::make();
        layer = std::make_shared<GVLayer>();
        document->base->addLayer(layer);
        // Adding a layer registers an undo step of its own, which would otherwise be counted in
        // the tests below.
        document->undoManager()->removeAllActions();
    }
    void TearDown() override { document->close(); }

    ns::UndoManager &undo() { return *document->undoManager(); }

    // A leaf layer in a group in a group under the base group.
    struct Nested {
        std::shared_ptr<GVGroupLayer> outer, inner;
        std::shared_ptr<GVLayer> leaf;
    };
    // The groups are attached from the top down, so each parent already belongs to the document
    // when its child arrives. The fixture's own layer stays beside the outer group.
    Nested addNestedLayers() {
        Nested n{std::make_shared<GVGroupLayer>(), std::make_shared<GVGroupLayer>(),
                 std::make_shared<GVLayer>()};
        document->base->addLayer(n.outer);
        n.outer->addLayer(n.inner);
        n.inner->addLayer(n.leaf);
        return n;
    }

    std::shared_ptr<FakeDocument> document;
    std::shared_ptr<GVLayer> layer;
};

TEST(GVLayerBasics, FreshLayerHasTwoDistinctLowerCaseUUIDsAndDefaults) {
    GVLayer layer;
    const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuid.match(layer.layerId()).hasMatch());
    EXPECT_TRUE(uuid.match(layer.sessionId()).hasMatch());
    EXPECT_NE(layer.layerId(), layer.sessionId());
    EXPECT_TRUE(layer.visible());
    EXPECT_FALSE(layer.locked());
    EXPECT_FLOAT_EQ(layer.opacity(), 1.0f);
    EXPECT_TRUE(layer.maskIsLinked());
    EXPECT_FALSE(layer.maskIsEnabled());
    EXPECT_EQ(layer.layerName(), QString(""));
    EXPECT_EQ(layer.layerType(), 0);
    // A negative width means that no redraw is pending, which keeps this state apart from a real
    // rectangle, even an empty one.
    EXPECT_LT(layer.uncommitedCanvasUpdateRect().width(), 0);
}

TEST(GVLayerBasics, TypeCodesAndGroupCast) {
    auto group = std::make_shared<GVGroupLayer>();
    EXPECT_EQ(group->layerType(), 3);
    EXPECT_TRUE(group->isGroup());
    EXPECT_EQ(group->asGroup(), group);
    auto plain = std::make_shared<GVLayer>();
    EXPECT_EQ(plain->asGroup(), nullptr);
    // A layer that is not a mask is its own host, so callers need not test the kind first.
    EXPECT_EQ(plain->hostIfMask(), plain);
    EXPECT_EQ(group->uti(), QString("com.orvia.group"));
}

TEST(GVLayerBasics, DetachedLayerIgnoresAnnouncementsAndIndexIsZero) {
    auto layer = std::make_shared<GVLayer>();
    const QString session = layer->sessionId();
    NotificationCounter changes(GVLayerChangeNotification, layer.get());
    layer->didChange();
    layer->didChangeInRect(QRectF(0, 0, 5, 5));
    EXPECT_EQ(changes.count, 0);
    // The session id changes with an announced change, so an unchanged id shows that the call
    // stopped before doing any of its work.
    EXPECT_EQ(layer->sessionId(), session);
    EXPECT_FALSE(layer->dirty());
    // Zero is also the index of a first child, so the index alone cannot tell whether a layer has
    // a parent.
    EXPECT_EQ(layer->indexInGroup(), 0u);
    // Setters still store and post their own notifications.
    NotificationCounter names(GVLayerNameChangeNotification, layer.get());
    layer->setLayerName("Detached");
    EXPECT_EQ(layer->layerName(), QString("Detached"));
    EXPECT_EQ(names.count, 1);
}

TEST_F(GVLayerTest, OpacityRegistersUndoOnlyForRealChanges) {
    ASSERT_TRUE(recordsStep(undo(), [&] { layer->setOpacity(0.5f); }));
    // The step of 0.0000005 is too small to count as a change, while 0.001 further down is large
    // enough.
    EXPECT_FALSE(recordsStep(undo(), [&] { layer->setOpacity(0.5000005f); }));
    // The ignored value lies about 8 float steps from 0.5 and EXPECT_FLOAT_EQ allows 4, so this
    // also proves that it was not stored.
    EXPECT_FLOAT_EQ(layer->opacity(), 0.5f);
    ASSERT_TRUE(recordsStep(undo(), [&] { layer->setOpacity(0.501f); }));
    EXPECT_EQ(undo().undoActionName(), QString("Opacity Change"));
    undo().undo();
    EXPECT_FLOAT_EQ(layer->opacity(), 0.5f);
    undo().redo();
    EXPECT_FLOAT_EQ(layer->opacity(), 0.501f);
}

TEST_F(GVLayerTest, SettersWithTheSameValueRegisterNothing) {
    ASSERT_TRUE(recordsStep(undo(), [&] { layer->setCompositingMode(2); }));
    // The action name follows the chosen blend mode, here mode 2, and is not one fixed text for
    // all modes.
    EXPECT_EQ(undo().undoActionName(), QString("Screen Blend"));
    EXPECT_FALSE(recordsStep(undo(), [&] { layer->setCompositingMode(2); }));
    EXPECT_FALSE(recordsStep(undo(), [&] { layer->setVisible(true); }));
    EXPECT_FALSE(recordsStep(undo(), [&] { layer->setLocked(false); }));
    // A null name equals the empty default name, so it is no change.
    EXPECT_FALSE(recordsStep(undo(), [&] { layer->setLayerName(QString()); }));
    // The one remaining step is the change to mode 2 at the top.
    EXPECT_EQ(undo().undoCount(), 1);
}

TEST_F(GVLayerTest, VisibilityAndLockStepsUndo) {
    NotificationCounter visibility(GVLayerVisibilityDidChangeNotification, layer.get());
    NotificationCounter lock(GVLayerLockDidToggleNotification, layer.get());
    NotificationCounter attributes(GVLayerAttributeChangeNotification, layer.get());
    ASSERT_TRUE(recordsStep(undo(), [&] { layer->setVisible(false); }));
    EXPECT_EQ(undo().undoActionName(), QString("Layer Visibility"));
    EXPECT_EQ(visibility.count, 1);
    // Only a lower bound is checked for the canvas work, so further rebuilds or redraws do not
    // fail the test.
    EXPECT_GE(document->canvasView->rebuilds, 1);
    EXPECT_GE(document->canvasView->surfaceRedraws, 1);
    ASSERT_TRUE(recordsStep(undo(), [&] { layer->setLocked(true); }));
    EXPECT_EQ(lock.count, 1);
    EXPECT_EQ(attributes.count, 1);
    // Steps come back in reverse order: the lock first, then the visibility.
    undo().undo();
    EXPECT_FALSE(layer->locked());
    undo().undo();
    EXPECT_TRUE(layer->visible());
}

TEST_F(GVLayerTest, LayerNamesLoseTheirLineBreaksAndUndoRestoresTheOldName) {
    layer->setLayerName("Old");
    // The pair \r\n must become a single space, as must a lone \r or \n. Replacing the characters
    // one by one would leave two spaces between ab and cd.
    ASSERT_TRUE(recordsStep(undo(), [&] { layer->setLayerName("ab\r\ncd\ref\ngh"); }));
    EXPECT_EQ(layer->layerName(), QString("ab cd ef gh"));
    EXPECT_TRUE(layer->dirty());
    undo().undo();
    EXPECT_EQ(layer->layerName(), QString("Old"));
}

TEST_F(GVLayerTest, ChangesClimbToTheBaseGroupAndTheCanvas) {
    const Nested nested = addNestedLayers();
    const auto &outer = nested.outer, &inner = nested.inner;
    const auto &leaf = nested.leaf;
    // Building the tree can already have redrawn the canvas, so counting starts again here.
    document->canvasView->wholeRedraws = 0;

    // With no object given, the counter hears every layer, which is what lets it record the order
    // of the climb.
    NotificationCounter changes(GVLayerChangeNotification);
    const QString baseSession = document->base->sessionId();
    leaf->didChange();
    // The leaf, the inner group, the outer group and the base group, in that order.
    ASSERT_EQ(changes.count, 4);
    EXPECT_EQ(changes.objects[0], leaf.get());
    EXPECT_EQ(changes.objects[1], inner.get());
    EXPECT_EQ(changes.objects[2], outer.get());
    EXPECT_EQ(changes.objects[3], document->base.get());
    EXPECT_NE(document->base->sessionId(), baseSession);
    // Four layers announce the change, but the canvas is redrawn only once.
    EXPECT_EQ(document->canvasView->wholeRedraws, 1);
    EXPECT_TRUE(outer->dirty());

    // A rectangle change reaches the canvas as a rectangle, while observers can read changeRect.
    QRectF seen;
    // The rectangle has to be read inside the callback, because changeRect is empty again once
    // didChangeInRect returns.
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVLayerChangeNotification, leaf.get(), [&](const ns::Notification &) { seen = leaf->changeRect(); });
    document->canvasView->rects.clear();
    leaf->didChangeInRect(QRectF(1, 2, 3, 4));
    // The callback refers to local variables, so it is removed before anything else can post to
    // it.
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(seen, QRectF(1, 2, 3, 4));
    EXPECT_EQ(leaf->changeRect(), QRectF());
    ASSERT_EQ(document->canvasView->rects.size(), 1u);
    EXPECT_EQ(document->canvasView->rects[0], QRectF(1, 2, 3, 4));
    EXPECT_EQ(leaf->indexInGroup(), 0u);
    EXPECT_EQ(leaf->parentGroup(), inner);
}

TEST_F(GVLayerTest, ShowingALayerShowsItsHiddenAncestors) {
    const Nested nested = addNestedLayers();
    const auto &outer = nested.outer, &inner = nested.inner;
    const auto &leaf = nested.leaf;
    // All three layers must really be hidden first, since setting a visibility that already holds
    // is not a change.
    leaf->setVisible(false);
    inner->setVisible(false);
    outer->setVisible(false);
    // A shown leaf inside a hidden group would still not appear, so showing it switches on both
    // groups above it.
    leaf->setVisible(true);
    EXPECT_TRUE(inner->visible());
    EXPECT_TRUE(outer->visible());
}

TEST_F(GVLayerTest, FilterChainGrowsTheRectangleHandedUp) {
    auto group = std::make_shared<GVGroupLayer>();
    auto leaf = std::make_shared<GVLayer>();
    document->base->addLayer(group);
    group->addLayer(leaf);
    // The three amounts differ so that the result tells which filters were used: 10 counts, 50 is
    // disabled and 70 does not depend on position.
    leaf->setStyleChain({std::make_shared<GrowingFilter>(10), std::make_shared<GrowingFilter>(50, false),
                         std::make_shared<GrowingFilter>(70, true, true)});

    QRectF handed;
    // The observer sits on the parent group, because the grown rectangle is what the leaf passes
    // upwards.
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVLayerChangeNotification, group.get(),
        [&](const ns::Notification &) { handed = group->changeRect(); });
    // Switched off: unchanged, fractions and all.
    leaf->didChangeInRect(QRectF(20.25, 20.5, 5.5, 5));
    EXPECT_EQ(handed, QRectF(20.25, 20.5, 5.5, 5));
    // Switched on: grown by the one enabled, position-dependent filter, rounded out.
    leaf->setShowStyleChain(true);
    leaf->didChangeInRect(QRectF(20.25, 20.5, 5.5, 5));
    // The left edge is 20.25 - 10 = 10.25 and the right edge 25.75 + 10 = 35.75. Vertically the
    // edges are 10.5 and 35.5. Rounded outwards, both run from 10 to 36, which gives 26 × 26.
    EXPECT_EQ(handed, QRectF(10, 10, 26, 26));
    // A filter that redraws the whole layer gives the canvas bounds.
    leaf->setStyleChain({std::make_shared<GrowingFilter>(1, true, false, true)});
    leaf->didChangeInRect(QRectF(20, 20, 5, 5));
    // The filter's own growth of 1 is overridden: the group receives the full 100 × 80 canvas.
    EXPECT_EQ(handed, QRectF(0, 0, 100, 80));
    ns::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(GVLayerTest, AccumulatedRectanglesAreRoundedOutAndCommittedOnce) {
    auto &canvas = *document->canvasView;
    layer->appendToNeedsDisplayInCanvasRect(QRectF(0.5, 0.5, 1, 1));
    // The rectangle runs from 0.5 to 1.5, so rounding outwards gives 0 to 2. Rounding to the
    // nearest whole number could cut off partly covered pixels.
    EXPECT_EQ(layer->uncommitedCanvasUpdateRect(), QRectF(0, 0, 2, 2));
    layer->appendToNeedsDisplayInCanvasRect(QRectF(10, 10, 1, 1));
    // Pending rectangles are joined into one bounding box, so the area between them is redrawn as
    // well.
    EXPECT_EQ(layer->uncommitedCanvasUpdateRect(), QRectF(0, 0, 11, 11));
    canvas.rects.clear();
    layer->commitNeedsDisplayInCanvas();
    // The first commit clears the pending rectangle, so this one finds nothing to send. The last
    // rectangle sent stays readable.
    layer->commitNeedsDisplayInCanvas();
    ASSERT_EQ(canvas.rects.size(), 1u);
    EXPECT_EQ(canvas.rects[0], QRectF(0, 0, 11, 11));
    EXPECT_EQ(layer->lastCanvasUpdateRect(), QRectF(0, 0, 11, 11));

    // Zoomed out to 0.25 the rectangle grows by 4 pixels on every side, then is cut to the canvas.
    canvas.zoom = 0.25;
    canvas.rects.clear();
    layer->commitNeedsDisplayInCanvasWithRect(QRectF(10, 10, 10, 10));
    ASSERT_EQ(canvas.rects.size(), 1u);
    // The margin is 1 / 0.25 = 4, so the edges move from 10 and 20 to 6 and 24, a side of 18.
    EXPECT_EQ(canvas.rects[0], QRectF(6, 6, 18, 18));
    canvas.rects.clear();
    layer->commitNeedsDisplayInCanvasWithRect(QRectF(0, 0, 10, 10));
    // The same margin would start at -4. Cutting at the canvas edge leaves 0 to 14.
    EXPECT_EQ(canvas.rects[0], QRectF(0, 0, 14, 14));
}

TEST_F(GVLayerTest, TransactionsAndHaltsNest) {
    layer->beginChangeTransaction();
    layer->beginChangeTransaction();
    EXPECT_TRUE(layer->inChangeTransaction());
    layer->commitChangeTransaction();
    EXPECT_FALSE(layer->inChangeTransaction());
    layer->pushShouldHaltCanvasUpdates();
    layer->pushShouldHaltCanvasUpdates();
    layer->popShouldHaltCanvasUpdates();
    // Halts are counted: after two pushes the first pop leaves the layer halted, and the second
    // one releases it.
    EXPECT_TRUE(layer->shouldHaltCanvasUpdates());
    layer->popShouldHaltCanvasUpdates();
    EXPECT_FALSE(layer->shouldHaltCanvasUpdates());
}

TEST_F(GVLayerTest, CopyHasItsOwnIdentityAndNoDocument) {
    layer->setLayerName("Source");
    layer->setOpacity(0.25f);
    layer->setCompositingMode(3);
    layer->setLocked(true);
    layer->setParentLayerId("parent-id");
    layer->setStyleChain({std::make_shared<GrowingFilter>(2)});
    auto copy = layer->copy();
    EXPECT_NE(copy->layerId(), layer->layerId());
    EXPECT_NE(copy->sessionId(), layer->sessionId());
    // The parent's id is copied as a plain value, although the copy belongs to no document.
    EXPECT_EQ(copy->parentLayerId(), QString("parent-id"));
    EXPECT_EQ(copy->document(), nullptr);
    EXPECT_EQ(copy->layerName(), QString("Source"));
    EXPECT_FLOAT_EQ(copy->opacity(), 0.25f);
    EXPECT_EQ(copy->compositingMode(), 3);
    EXPECT_FALSE(copy->locked()); // the lock is not copied
    // A clean layer is skipped when writing, so the copy must start out dirty or it would not be
    // stored.
    EXPECT_TRUE(copy->dirty());
    ASSERT_EQ(copy->styleChain().size(), 1u);
    // The filters are copied too, so changing one in the copy leaves the source alone.
    EXPECT_NE(copy->styleChain()[0], layer->styleChain()[0]);
}

TEST_F(GVLayerTest, GroupRefusesItselfAndItsAncestorsAndUndoesInsertions) {
    auto group = std::make_shared<GVGroupLayer>();
    document->base->addLayer(group);
    // A group inside itself would form a loop, and a walk up the parents would never reach the
    // base group.
    EXPECT_FALSE(group->addLayer(group, 0));
    auto inner = std::make_shared<GVGroupLayer>();
    group->addLayer(inner);
    // The same loop would arise one level further down, so all ancestors have to be checked and
    // not just the group itself.
    EXPECT_FALSE(inner->addLayer(group, 0));

    undo().removeAllActions();
    auto added = std::make_shared<GVLayer>();
    ASSERT_TRUE(recordsStep(undo(), [&] { document->base->addLayer(added, 0); }));
    EXPECT_EQ(undo().undoActionName(), QString("Add Layer"));
    EXPECT_EQ(document->base->layers().front(), added);
    EXPECT_EQ(added->document(), document);
    undo().undo();
    EXPECT_EQ(document->base->layerForLayerId(added->layerId()), nullptr);
    EXPECT_EQ(added->document(), nullptr);
    // While the insertion is undone, the layer's id is listed for deletion. Redo must take it off
    // again, or a layer back in the tree would still be marked for removal.
    EXPECT_TRUE(document->toDelete.contains(added->layerId()));
    undo().redo();
    EXPECT_EQ(document->base->layers().front(), added);
    EXPECT_FALSE(document->toDelete.contains(added->layerId()));
    // The count includes nested layers: the fixture's layer, the group, the inner group inside it
    // and the added layer make 4.
    EXPECT_EQ(document->base->countOfSubLayers(), 4u);
}

// ---- Persistence ----------------------------------------------------------------------------------

class GVLayerDatabaseTest : public GVLayerTest {
protected:
    // The base fixture runs first because it creates the layer whose id keys the rows. Each
    // attribute is one row with the layer id, a name and a value.
    void SetUp() override {
        GVLayerTest::SetUp();
        database = KLDatabase::database();
        ASSERT_TRUE(database->open());
        ASSERT_TRUE(database->executeUpdate(
            QStringLiteral("create table layer_attributes ( id text, name text, value blob)")));
    }
    void TearDown() override {
        database->close();
        GVLayerTest::TearDown();
    }
    // Returns -1 when the query fails, so that a broken query cannot pass for a layer without
    // rows.
    int rowCount() {
        auto rows = database->executeQuery(
            QStringLiteral("select count(*) from layer_attributes where id = ?"), layer->layerId());
        return rows && rows->next() ? rows->intForColumnIndex(0) : -1;
    }
    std::shared_ptr<KLDatabase> database;
};

TEST_F(GVLayerDatabaseTest, CleanLayersWriteNothingAndDirtyOnesRoundTrip) {
    // Adding the layer to the document may have marked it dirty, so the flag is cleared to test
    // the skipped write.
    layer->setDirty(false);
    layer->writeToDatabase(*database);
    EXPECT_EQ(rowCount(), 0);

    layer->setVisible(false);
    layer->setLocked(true);
    layer->setOpacity(0.375f);
    layer->setCompositingMode(501);
    layer->setShowStyleChain(true);
    layer->setMaskIsLinked(false);
    // A mode the renderer treats like 0 is still stored and read back as 7, not corrected on the
    // way.
    layer->setStyleChainSelectionBlendMode(7);
    layer->setSmartLayerExportSettings({{"scale", 2.0}});
    ASSERT_TRUE(layer->dirty());
    layer->writeToDatabase(*database);
    // The blend mode is stored by name: 501 is written as divide and turned back into 501 on
    // reading.
    EXPECT_EQ(layer->stringForAttribute(GVLayerBlendModeTag, *database), QString("divide"));
    EXPECT_FALSE(layer->attributeExists(GVLayerStyleListTag, *database));
    EXPECT_FALSE(layer->attributeExists(GVLayerCompositeTag, *database));

    auto reader = std::make_shared<GVLayer>();
    // Rows are found by layer id, so the reader must take over the id before it reads.
    reader->setLayerId(layer->layerId());
    reader->readFromDatabase(*database);
    EXPECT_FALSE(reader->visible());
    EXPECT_TRUE(reader->locked());
    EXPECT_FLOAT_EQ(reader->opacity(), 0.375f);
    EXPECT_EQ(reader->compositingMode(), 501);
    EXPECT_TRUE(reader->showStyleChain());
    EXPECT_FALSE(reader->maskIsLinked());
    EXPECT_EQ(reader->styleChainSelectionBlendMode(), 7);
    EXPECT_EQ(reader->smartLayerExportSettings().value("scale").toDouble(), 2.0);

    // A nil value removes the attribute.
    layer->setAttribute(GVLayerOpacityTag, QVariant(), *database);
    EXPECT_FALSE(layer->attributeExists(GVLayerOpacityTag, *database));
}

TEST_F(GVLayerDatabaseTest, MissingAttributesKeepTheDefaultsAndUnknownBlendNamesReadByKind) {
    // This layer has a new id of its own and therefore no rows, so reading must leave each default
    // as it was.
    auto reader = std::make_shared<GVLayer>();
    reader->readFromDatabase(*database);
    EXPECT_TRUE(reader->visible());
    EXPECT_FALSE(reader->locked());
    EXPECT_FLOAT_EQ(reader->opacity(), 1.0f);
    EXPECT_EQ(reader->compositingMode(), 0);
    EXPECT_TRUE(reader->maskIsLinked());
    EXPECT_FALSE(reader->maskIsEnabledFlag());

    auto group = std::make_shared<GVGroupLayer>();
    group->setAttribute(GVLayerBlendModeTag, QString("unknown"), *database);
    group->readFromDatabase(*database);
    // The fallback for an unknown name depends on the kind of layer: -1 for a group and 0 for a
    // plain layer.
    EXPECT_EQ(group->compositingMode(), -1);
    reader->setAttribute(GVLayerBlendModeTag, QString("unknown"), *database);
    reader->readFromDatabase(*database);
    EXPECT_EQ(reader->compositingMode(), 0);
    reader->setAttribute(GVLayerBlendModeTag, QString("linearDodge"), *database);
    reader->readFromDatabase(*database);
    EXPECT_EQ(reader->compositingMode(), 27);
}

TEST_F(GVLayerDatabaseTest, FilterChainIsStoredLastFirstAndReadBackInChainOrder) {
    struct Named : GrowingFilter {
        explicit Named(QString name) : GrowingFilter(0), name(std::move(name)) {}
        // Without this override a copy would be a plain GrowingFilter with its name lost, and the
        // casts to Named below would be invalid.
        std::shared_ptr<GVLayerFilterInterface> copy() const override {
            return std::make_shared<Named>(*this);
        }
        QString name;
    };
    // The coders are set for the class and not for one layer, so they stay in force for every
    // layer until they are replaced further down.
    GVLayer::setFilterChainCoders(
        {[](const GVLayerFilterChain &chain) {
             QVariantList list;
             // The encoder keeps the order it is given, so the reversal checked below is done by
             // the layer.
             for (const auto &f : chain)
                 list.append(QVariantMap{{"name", static_cast<Named &>(*f).name}});
             return list;
         },
         [](const QVariantList &list) {
             GVLayerFilterChain chain;
             for (const auto &entry : list)
                 chain.push_back(std::make_shared<Named>(entry.toMap().value("name").toString()));
             return chain;
         },
         {},
         {}});
    layer->setStyleChain(
        {std::make_shared<Named>("A"), std::make_shared<Named>("B"), std::make_shared<Named>("C")});
    // The flag is set outright so that the write cannot be skipped.
    layer->setDirty(true);
    layer->writeToDatabase(*database);
    const QVariantList stored =
        ns::PropertyList::propertyListWithData(layer->dataForAttribute(GVLayerStyleListTag, *database))
            .toList();
    ASSERT_EQ(stored.size(), 3);
    // The chain A, B, C is stored as C, B, A. Reading has to reverse it again, or each save and
    // load would flip the order in which the filters run.
    EXPECT_EQ(stored[0].toMap().value("name").toString(), QString("C"));
    EXPECT_EQ(stored[2].toMap().value("name").toString(), QString("A"));

    auto reader = std::make_shared<GVLayer>();
    reader->setLayerId(layer->layerId());
    reader->readFromDatabase(*database);
    ASSERT_EQ(reader->styleChain().size(), 3u);
    EXPECT_EQ(static_cast<Named &>(*reader->styleChain()[0]).name, QString("A"));
    EXPECT_EQ(static_cast<Named &>(*reader->styleChain()[2]).name, QString("C"));

    // Without coders the stored list survives a read and a write unchanged.
    GVLayer::setFilterChainCoders({});
    auto keeper = std::make_shared<GVLayer>();
    keeper->setLayerId(layer->layerId());
    keeper->readFromDatabase(*database);
    keeper->setDirty(true);
    keeper->writeToDatabase(*database);
    EXPECT_EQ(ns::PropertyList::propertyListWithData(keeper->dataForAttribute(GVLayerStyleListTag, *database))
                  .toList(),
              stored);
}

TEST_F(GVLayerTest, PropertyListRoundTripAndLegacyDictionariesWithoutVisibilityOrOpacity) {
    layer->setLayerName("Kept");
    layer->setOpacity(0.5f);
    const QVariantMap plist = layer->propertyListRepresentation();
    EXPECT_EQ(plist.value("class").toString(), QString("GVLayer"));
    EXPECT_EQ(plist.value("layerName").toString(), QString("Kept"));

    auto loaded = std::make_shared<GVLayer>();
    EXPECT_TRUE(loaded->loadPropertyListRepresentation(plist));
    EXPECT_FLOAT_EQ(loaded->opacity(), 0.5f);

    // Old documents that leave the keys out show the layer, fully opaque, under its name.
    auto legacy = std::make_shared<GVLayer>();
    legacy->setLayerName("Name");
    // An empty dictionary still loads successfully, and a missing name keeps the one already set.
    EXPECT_TRUE(legacy->loadPropertyListRepresentation({}));
    EXPECT_TRUE(legacy->visible());
    EXPECT_FLOAT_EQ(legacy->opacity(), 1.0f);
    EXPECT_EQ(legacy->layerName(), QString("Name"));
    // Keys that are present count even when they hold false or zero. A missing opacity must
    // therefore be told apart from 0.0, or a transparent layer would load as opaque.
    EXPECT_TRUE(legacy->loadPropertyListRepresentation({{"visible", false}, {"opacity", 0.0}}));
    EXPECT_FALSE(legacy->visible());
    EXPECT_FLOAT_EQ(legacy->opacity(), 0.0f);
}

TEST_F(GVLayerTest, DocumentClosingDetachesTheWholeTree) {
    auto group = std::make_shared<GVGroupLayer>();
    auto leaf = std::make_shared<GVLayer>();
    document->base->addLayer(group);
    group->addLayer(leaf);
    // The leaf gets its document through the group it was added to, which makes the null checks
    // below meaningful.
    EXPECT_EQ(leaf->document(), document);
    // The call is made on the base group alone and must reach every level below it, including the
    // leaf inside the nested group.
    document->base->documentIsClosing();
    EXPECT_EQ(leaf->document(), nullptr);
    EXPECT_EQ(group->document(), nullptr);
    EXPECT_EQ(layer->document(), nullptr);
}

} // namespace
