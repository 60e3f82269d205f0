/*
 * Exercises edits to a layer in a document: refusal while it or a parent is locked, undo steps and
 * notifications for filter chain changes, attaching and ejecting masks, and the arithmetic of
 * stored frames under flip, crop and scale. Each test starts from a new 100 by 100 document with
 * one image layer in the base group and an empty undo stack, so a step found later comes from the
 * test's own edit. Answers to alerts are scripted through a responder shared by the whole process,
 * and user defaults choose between alert, notice and silence. Both are put back after each test,
 * since the next one reads the same globals.
 */
#include "LayerExtrasTestSupport.h"

#include "foundation/KLAlert.h"
#include "layers/GVForwardMessageLayer.h"
#include "layers/GVMaskLayer.h"
#include "layers/GVMockLayer.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// Counts the posts of one notification name, from whichever sender, for as long as the object
// lives. The observer block captures this, so a Counter has to stay where it was built and must
// not be copied.
struct Counter {
    explicit Counter(const QString &name) {
        token = ns::NotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, [this](const ns::Notification &) { ++count; });
    }
    // Without this the centre would keep a block that writes into a dead Counter when a later test
    // posts the same name.
    ~Counter() { ns::NotificationCenter::defaultCenter().removeObserver(token); }
    ns::ObserverToken token;
    int count = 0;
};

class GVLayerEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        document = BitmapFakeDocument::makeBitmap(QSizeF(100, 100));
        layer = std::make_shared<ImageLayer>();
        document->base->addLayer(layer);
        // Drops whatever adding the layer registered, so that an undo in a test cannot reach back
        // into the setup.
        document->undoManager()->removeAllActions();
    }
    // The defaults and the responder outlive the fixture. Left in place, they would turn the next
    // test's plain refusal into an alert answered with "Unlock", or into a silent one.
    void TearDown() override {
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QStringLiteral("showModalLockedNotifications"));
        defaults.removeObjectForKey(QStringLiteral("suppressLockedWarning"));
        KLAlert::setAutomaticResponder({});
        document->close();
    }
    ns::UndoManager &undo() { return *document->undoManager(); }

    std::shared_ptr<BitmapFakeDocument> document;
    std::shared_ptr<ImageLayer> layer;
};

// ---- Lock checks ----

TEST_F(GVLayerEditingTest, OutermostLockedGroupIsNamedAndUnlocked) {
    auto outer = std::make_shared<GVGroupLayer>();
    auto inner = std::make_shared<GVGroupLayer>();
    outer->setLayerName(QStringLiteral("Outer"));
    inner->setLayerName(QStringLiteral("Inner"));
    document->base->addLayer(outer);
    outer->addLayer(inner);
    auto leaf = std::make_shared<GVLayer>();
    leaf->setLayerName(QStringLiteral("Leaf"));
    inner->addLayer(leaf);
    // Only the outer group carries the flag. isLocked() also looks at the parents, which is why
    // the leaf two levels down answers true, whereas locked() further down reads an object's own
    // flag.
    outer->setLocked(true);
    EXPECT_TRUE(leaf->isLocked());

    // Without the modal alert the refusal is only a notice.
    EXPECT_TRUE(leaf->checkIfLockedAndStopIfUnlockDeclined());
    // An ASSERT rather than an EXPECT, because the next lines index the first notice.
    ASSERT_EQ(document->servicesCanvas->notices.size(), 1u);
    EXPECT_TRUE(document->servicesCanvas->notices[0].contains(QStringLiteral("Outer")));
    EXPECT_EQ(document->servicesCanvas->kinds[0], 4);

    // The alert's "Unlock" unlocks the outer group and the edit goes on.
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showModalLockedNotifications"));
    // The responder below holds a reference to this list and stays installed until TearDown, so no
    // alert may be raised once the test body has returned.
    QStringList buttons;
    // Answers the alert without showing it. Buttons are numbered in the order of their titles, so
    // the second one is "Unlock" in the list OK, Unlock.
    KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        buttons = request.buttonTitles;
        return KLAlert::Response{KLAlert::SecondButtonReturn, false};
    });
    // True means stop and false means carry on, so the accepted unlock turns the earlier answer
    // around.
    EXPECT_FALSE(leaf->checkIfLockedAndStopIfUnlockDeclined());
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Unlock")}));
    EXPECT_FALSE(outer->locked());
    EXPECT_FALSE(leaf->isLocked());
}

// Both the leaf and its group carry the flag here, and the leaf's own comes first: the notice
// names the leaf and only its flag is cleared. The check still answers false with the group
// locked, so one accepted unlock is enough for the edit to proceed.
TEST_F(GVLayerEditingTest, LockedLayerInLockedGroupUnlocksOnlyItself) {
    auto group = std::make_shared<GVGroupLayer>();
    document->base->addLayer(group);
    auto leaf = std::make_shared<GVLayer>();
    leaf->setLayerName(QStringLiteral("Leaf"));
    group->addLayer(leaf);
    group->setLocked(true);
    leaf->setLocked(true);
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showModalLockedNotifications"));
    KLAlert::setAutomaticResponder([](const KLAlert::Request &) {
        return KLAlert::Response{KLAlert::SecondButtonReturn, false};
    });
    EXPECT_FALSE(leaf->checkIfLockedAndStopIfUnlockDeclined());
    // A notice is recorded on the alert path too, and back() reads the one this check left.
    EXPECT_TRUE(document->servicesCanvas->notices.back().contains(QStringLiteral("Leaf")));
    EXPECT_FALSE(leaf->locked());
    EXPECT_TRUE(group->locked());
}

// The mask has no lock of its own set. It answers for its host, so both the name in the notice and
// the flag that gets cleared belong to the layer that wears the mask.
TEST_F(GVLayerEditingTest, MaskOfALockedLayerNamesAndUnlocksTheHost) {
    layer->setLayerName(QStringLiteral("Host"));
    auto mask = GVMaskLayer::layerWithSize(QSizeF(100, 100), document);
    layer->setMask(mask);
    layer->setLocked(true);
    EXPECT_TRUE(mask->isLocked());
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showModalLockedNotifications"));
    KLAlert::setAutomaticResponder([](const KLAlert::Request &) {
        return KLAlert::Response{KLAlert::SecondButtonReturn, false};
    });
    EXPECT_FALSE(mask->checkIfLockedAndStopIfUnlockDeclined());
    EXPECT_TRUE(document->servicesCanvas->notices.back().contains(QStringLiteral("Host")));
    EXPECT_FALSE(layer->locked());
}

TEST_F(GVLayerEditingTest, SuppressedWarningRefusesSilently) {
    layer->setLocked(true);
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("suppressLockedWarning"));
    // Suppression changes what the user sees and not the answer: the edit is still refused. The
    // default does it for the plain check, and the last line asks for the same through the
    // argument.
    EXPECT_TRUE(layer->checkIfLockedAndStopIfUnlockDeclined());
    EXPECT_TRUE(document->servicesCanvas->notices.empty());
    EXPECT_TRUE(layer->checkIfLockedAndStopIfUnlockDeclinedShouldSuppress(true));
}

TEST_F(GVLayerEditingTest, LockedLayerRefusesChainAndMaskChanges) {
    std::vector<std::string> log;
    auto filter = std::make_shared<RecordingFilter>("a", &log);
    filter->values.insert(QStringLiteral("inputRadius"), 2.0);
    // The filter goes in before the lock is set, because the locked layer would turn the insertion
    // down and leave nothing to remove or change below.
    layer->insertStyleChainFilter(filter, 0);
    ASSERT_EQ(layer->styleChain().size(), 1u);
    layer->setLocked(true);

    layer->insertStyleChainFilter(std::make_shared<RecordingFilter>("b", &log), 0);
    layer->removeFilterFromStyleChain(filter);
    layer->removeFilterFromStyleChainAtIndex(0); // by position as well
    layer->setStyleChainValue(5.0, QStringLiteral("inputRadius"), filter);
    layer->addMask();
    EXPECT_EQ(layer->styleChain().size(), 1u);
    // Read from the filter object itself, since a value set through the layer is written into the
    // filter that was passed in.
    EXPECT_DOUBLE_EQ(filter->values.value(QStringLiteral("inputRadius")).toDouble(), 2.0);
    EXPECT_EQ(layer->mask(), nullptr);
}

// ---- Style chain ----

TEST_F(GVLayerEditingTest, ChainEditsAreUndoableAndAnnounced) {
    std::vector<std::string> log;
    auto a = std::make_shared<RecordingFilter>("a", &log, QStringLiteral("A"));
    auto b = std::make_shared<RecordingFilter>("b", &log, QStringLiteral("B"));
    // Both counters start at zero before the first edit, so the two insertions below must give
    // exactly two count changes.
    Counter count(GVLayerStyleFilterCountDidChangeNotification);
    Counter styles(GVLayerStyleDidChangeNotification);

    EXPECT_TRUE(recordsStep(undo(), [&] { layer->insertStyleChainFilter(a, 0); }));
    // Index 0 is the front of the chain, so b goes ahead of a and the order becomes b, a.
    EXPECT_TRUE(recordsStep(undo(), [&] { layer->insertStyleChainFilter(b, 0); }));
    ASSERT_EQ(layer->styleChain().size(), 2u);
    EXPECT_EQ(layer->styleChain()[0], b);
    EXPECT_EQ(count.count, 2);

    EXPECT_TRUE(recordsStep(undo(), [&] { layer->removeFilterFromStyleChainAtIndex(0); }));
    // The action name is built from the filter's own name, here "Remove " and "B".
    EXPECT_EQ(document->lastActionName, QStringLiteral("Remove B"));
    // Undo brings back the same object at its old index, not a copy; the comparison below is
    // between pointers.
    undo().undo();
    ASSERT_EQ(layer->styleChain().size(), 2u);
    EXPECT_EQ(layer->styleChain()[0], b);

    // Removing an object that is not in the chain does nothing.
    layer->removeFilterFromStyleChain(std::make_shared<RecordingFilter>("c", &log));
    EXPECT_EQ(layer->styleChain().size(), 2u);

    // Replacing with the same names posts no count change.
    const int before = count.count;
    // The copies are new objects, but their names still read B, A, and the count notification goes
    // by the names. The earlier count is saved first because the removal and its undo may have
    // posted as well.
    layer->setStyleChain({b->copy(), a->copy()});
    EXPECT_EQ(count.count, before);
    EXPECT_GT(styles.count, 0);
}

TEST_F(GVLayerEditingTest, InputValuesCompareNumbersWithinATolerance) {
    std::vector<std::string> log;
    auto filter = std::make_shared<RecordingFilter>("a", &log, QStringLiteral("Blur"));
    filter->values.insert(QStringLiteral("inputRadius"), 2.0);
    layer->insertStyleChainFilter(filter, 0);
    // 2.000001 differs from the stored 2.0 by a millionth, which counts as equal, so a value that
    // drifts by rounding leaves no empty undo step. 3.0 is a real change.
    EXPECT_FALSE(recordsStep(
        undo(), [&] { layer->setStyleChainValue(2.000001, QStringLiteral("inputRadius"), filter); }));
    EXPECT_TRUE(
        recordsStep(undo(), [&] { layer->setStyleChainValue(3.0, QStringLiteral("inputRadius"), filter); }));
    EXPECT_EQ(document->lastActionName, QStringLiteral("Blur change"));
    undo().undo();
    EXPECT_DOUBLE_EQ(filter->values.value(QStringLiteral("inputRadius")).toDouble(), 2.0);
    // Colours (like vectors, texts and data) compare by value: an equal one given as another value is
    // no change, another colour is.
    filter->values.insert(QStringLiteral("inputColor"), QVariant::fromValue(ci::CIColor(1, 0, 0, 1)));
    // This colour is built separately from the stored one but has the same components. Comparing
    // by identity would record a step here.
    EXPECT_FALSE(recordsStep(undo(), [&] {
        layer->setStyleChainValue(QVariant::fromValue(ci::CIColor(1, 0, 0, 1)), QStringLiteral("inputColor"),
                                  filter);
    }));
    EXPECT_TRUE(recordsStep(undo(), [&] {
        layer->setStyleChainValue(QVariant::fromValue(ci::CIColor(0, 1, 0, 1)), QStringLiteral("inputColor"),
                                  filter);
    }));
}

TEST_F(GVLayerEditingTest, FirstFilterWithASelectionOnABitmapLayerActsInsideIt) {
    auto bitmap = GVBitmapLayer::layerWithSize(QSizeF(100, 100), document);
    document->base->addLayer(bitmap);
    document->selection = solidImage(QRectF(0, 0, 10, 10), 1, 1, 1);
    std::vector<std::string> log;
    bitmap->insertStyleChainFilter(std::make_shared<RecordingFilter>("a", &log), 0);
    EXPECT_TRUE(bitmap->shouldApplyStyleChainToSelection());
    // Switches the flag off by hand while the selection is still there. The second filter must not
    // turn it on again: only a filter added to an empty chain picks up the selection.
    bitmap->setShouldApplyStyleChainToSelectionWithUndo(false);
    bitmap->insertStyleChainFilter(std::make_shared<RecordingFilter>("b", &log), 0);
    EXPECT_FALSE(bitmap->shouldApplyStyleChainToSelection());
}

TEST_F(GVLayerEditingTest, MovingTheLayerMovesCentreOrRectangleNeverBoth) {
    std::vector<std::string> log;
    auto centred = std::make_shared<RecordingFilter>("a", &log);
    centred->values.insert(QStringLiteral("inputCenter"),
                           QVariant::fromValue(ci::CIVector::vectorWithX(10, 20)));
    // This filter has both a centre and a rectangle, the case in which the centre wins. The four
    // numbers are x, y, width and height when read back as a rectangle.
    centred->values.insert(QStringLiteral("inputRectangle"),
                           QVariant::fromValue(ci::CIVector::vectorWithX(1, 2, 3, 4)));
    auto boxed = std::make_shared<RecordingFilter>("b", &log);
    boxed->values.insert(QStringLiteral("inputRectangle"),
                         QVariant::fromValue(ci::CIVector::vectorWithX(1, 2, 3, 4)));
    layer->setStyleChain({centred, boxed});
    // The crop starts at (30, 40), so content moves by (-30, -40). The centre goes from (10, 20)
    // to (-20, -20), and the rectangle of the filter without a centre from (1, 2) to (-29, -38)
    // with its size kept.
    layer->cropToRect(QRectF(30, 40, 10, 10));
    EXPECT_EQ(centred->values.value(QStringLiteral("inputCenter")).value<ci::CIVector>().pointValue(),
              QPointF(-20, -20));
    // Left as it was because the centre has already carried the move; shifting both would move the
    // effect twice.
    EXPECT_EQ(centred->values.value(QStringLiteral("inputRectangle")).value<ci::CIVector>().rectValue(),
              QRectF(1, 2, 3, 4));
    EXPECT_EQ(boxed->values.value(QStringLiteral("inputRectangle")).value<ci::CIVector>().rectValue(),
              QRectF(-29, -38, 3, 4));
}

TEST_F(GVLayerEditingTest, OverlayBlendPreviewOfTheSameNameDoesNothing) {
    // A filter that claims to be blendable and remembers its blend name, starting with the name
    // the test sets again.
    class Blendable : public RecordingFilter {
    public:
        using RecordingFilter::RecordingFilter;
        bool isBlendable() const override { return true; }
        QString blendFilterName() const override { return blend; }
        void setBlendFilterName(const QString &name) override { blend = name; }
        QString blend = QStringLiteral("CIMultiplyBlendMode");
    };
    auto filter = std::make_shared<Blendable>("a", nullptr);
    layer->setStyleChain({filter});
    EXPECT_FALSE(recordsStep(undo(), [&] {
        layer->setStyleChainOverlayBlendMode(QStringLiteral("CIMultiplyBlendMode"), filter, true);
    }));
    // With the last argument false the edit is final, and a step is recorded even though the name
    // is the same as before. With true it is a preview, which is dropped when nothing changes.
    EXPECT_TRUE(recordsStep(undo(), [&] {
        layer->setStyleChainOverlayBlendMode(QStringLiteral("CIMultiplyBlendMode"), filter, false);
    }));
}

// ---- Mask operations ----

TEST_F(GVLayerEditingTest, AddMaskFromASelectionAndRemoveWithUndo) {
    document->selection = solidImage(QRectF(10, 10, 20, 20), 1, 1, 1);
    // The new mask takes its pixels from the selection, which spans 10 to 30 on both axes: (15,
    // 15) lies inside and is white, (50, 50) lies outside and is black. The selection is used up,
    // hence the one clear.
    layer->addMask();
    auto mask = std::dynamic_pointer_cast<GVMaskLayer>(layer->mask());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->hostLayer(), layer);
    EXPECT_TRUE(layer->maskIsEnabled());
    EXPECT_TRUE(layer->maskIsSelected());
    EXPECT_EQ(document->servicesCanvas->selectionClears, 1);
    EXPECT_EQ(pixelOf(mask->CIImage(), 15, 15), QColor(255, 255, 255));
    EXPECT_EQ(pixelOf(mask->CIImage(), 50, 50), QColor(0, 0, 0));
    EXPECT_EQ(mask->parentGroup(), document->base);

    // Lets pending events run between adding and removing the mask. The single undo below is meant
    // to take back the removal alone, so the mask must be there again afterwards.
    QCoreApplication::processEvents();
    layer->setMask(nullptr);
    EXPECT_FALSE(layer->maskIsSelected());
    EXPECT_TRUE(document->toDelete.contains(mask->layerId()));
    undo().undo();
    EXPECT_EQ(layer->mask(), mask);
}

TEST_F(GVLayerEditingTest, AttachingTheStoredMaskIsNoChange) {
    auto mask = GVMaskLayer::layerWithSize(QSizeF(100, 100), document);
    // The parent id "mask-" plus the layer's id marks the mask as already belonging to this layer.
    // Attaching it then only restores the link between the two objects: no undo step, and the
    // layer stays unmodified.
    mask->setParentLayerId(QStringLiteral("mask-") + layer->layerId());
    // Both dirty flags are cleared first, because creating or adding a layer may have set them and
    // the last check would read that.
    mask->setDirty(false);
    layer->setDirty(false);
    EXPECT_FALSE(recordsStep(undo(), [&] { layer->setMask(mask); }));
    EXPECT_EQ(layer->mask(), mask);
    EXPECT_EQ(mask->hostLayer(), layer);
    EXPECT_FALSE(layer->dirty());
}

TEST_F(GVLayerEditingTest, LinkedMaskFollowsTheNudge) {
    class RecordingMask : public GVMaskLayer {
    public:
        void moveByOffset(QPointF offset, bool moveLinkedMask) override {
            moves.push_back(offset);
            // Keeps a true once it has been seen. If the layer asked its mask to move the linked
            // partner as well, the move would come back to the layer that started it.
            nudgesBack = nudgesBack || moveLinkedMask;
        }
        std::vector<QPointF> moves;
        bool nudgesBack = false;
    };
    auto mask = std::make_shared<RecordingMask>();
    layer->setMask(mask);
    // The link is on without being set here, so the first nudge reaches the mask. After unlinking,
    // the second one does not and the list keeps one entry.
    layer->nudgeMaskBy(QPointF(5, 0));
    EXPECT_EQ(mask->moves, (std::vector<QPointF>{QPointF(5, 0)}));
    EXPECT_FALSE(mask->nudgesBack);
    layer->setMaskIsLinked(false);
    layer->nudgeMaskBy(QPointF(5, 0));
    EXPECT_EQ(mask->moves.size(), 1u);
}

TEST_F(GVLayerEditingTest, EjectedMaskBecomesTheLayerAbove) {
    layer->setLayerName(QStringLiteral("Photo"));
    layer->addMask();
    layer->ejectLayerMaskToParentGroup();
    EXPECT_EQ(layer->mask(), nullptr);
    // Layers are listed from bottom to top, so the ejected mask, placed above its old host, is at
    // index 1. Its name is the host's name with " Mask" added.
    ASSERT_EQ(document->base->layers().size(), 2u);
    EXPECT_EQ(document->base->layers()[1]->layerName(), QStringLiteral("Photo Mask"));
    EXPECT_EQ(document->lastActionName, QStringLiteral("Eject Layer Mask"));
}

TEST_F(GVLayerEditingTest, WhiteMaskHasNothingToTrim) {
    // No selection is set, so the mask is white throughout and hides nothing; the bounds to trim
    // come back as the empty rectangle.
    layer->addMask();
    auto mask = std::dynamic_pointer_cast<GVMaskLayer>(layer->mask());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->trimableBounds(), QRectF());
}

// ---- Geometry, hooks and the small layers ----

TEST_F(GVLayerEditingTest, GeometryDefaults) {
    // Fractions are cut off, not rounded: 10.9 becomes 10, where rounding would give 11.
    layer->setSize(QSizeF(10.9, 3.2));
    EXPECT_EQ(layer->width(), 10);
    EXPECT_EQ(layer->height(), 3);
    EXPECT_FALSE(layer->hitTestCanvasPoint(QPointF(1, 1)));
    EXPECT_EQ(layer->unionWithCanvasFrame(), QRectF(0, 0, 100, 100));

    layer->setSmartExportFrame(QRectF(5, 10, 30, 20));
    // The frame is mirrored within the canvas height: 100 - 10 - 20 gives a new top of 70, while x
    // and the size stay.
    layer->flipCanvasVertical();
    EXPECT_EQ(layer->smartExportFrame(), QRectF(5, 70, 30, 20));
    // Only the crop's origin is subtracted, 5 - 5 = 0 and 70 - 10 = 60. The frame is not clipped,
    // though it now lies below the 50 by 50 crop.
    layer->cropToRect(QRectF(5, 10, 50, 50));
    EXPECT_EQ(layer->smartExportFrame(), QRectF(0, 60, 30, 20));

    Counter count(GVLayerStyleFilterCountDidChangeNotification);
    // Scaling multiplies origin and size, so (0, 60, 30, 20) becomes (0, 120, 60, 40). The chain
    // is still empty, and therefore no count change is posted.
    layer->scaleXBy(2, 2);
    EXPECT_EQ(count.count, 0);
    EXPECT_EQ(layer->smartExportFrame(), QRectF(0, 120, 60, 40));
    layer->setStyleChain({std::make_shared<RecordingFilter>("a", nullptr)});
    // A filter takes a single factor, and of the two given here, 2 and 3, it receives 3.
    layer->scaleXBy(2, 3);
    auto scaled = std::dynamic_pointer_cast<RecordingFilter>(layer->styleChain().at(0));
    ASSERT_TRUE(scaled);
    EXPECT_DOUBLE_EQ(scaled->scaledBy, 3);
    EXPECT_GE(count.count, 1);
}

TEST_F(GVLayerEditingTest, CutNamesTheStepEvenOnABaseLayer) {
    layer->cut();
    EXPECT_EQ(document->lastActionName, QStringLiteral("Cut"));
}

TEST_F(GVLayerEditingTest, ForwardingProxySendsInListOrder) {
    class Logging : public GVLayer {
    public:
        explicit Logging(std::vector<int> *log, int id) : log(log), id(id) {}
        void deleteAction() override { log->push_back(id); }
        std::vector<int> *log;
        int id;
    };
    // The layers below borrow this list by pointer. It is declared ahead of the proxy that holds
    // them and so is destroyed after it.
    std::vector<int> log;
    GVForwardMessageLayer proxy;
    proxy.forward([](GVLayer &layer) { layer.deleteAction(); }); // an empty list sends nothing
    proxy.setLayers({std::make_shared<Logging>(&log, 1), std::make_shared<Logging>(&log, 2)});
    proxy.forward([](GVLayer &layer) { layer.deleteAction(); });
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    // A callable with a result hands it back through forward(); for these plain layers that is 0.
    EXPECT_EQ(proxy.forward([](GVLayer &layer) { return layer.layerType(); }), 0);
}

TEST_F(GVLayerEditingTest, PlaceholderAnswersItsOpaqueRectangle) {
    GVMockLayer mock;
    // The rectangle comes back exactly as set, with its negative origin and without a document or
    // canvas to clip it.
    mock.setOpaqueBounds(QRectF(-10, -10, 20, 20));
    EXPECT_EQ(mock.opaqueFrame(), QRectF(-10, -10, 20, 20));
    EXPECT_EQ(mock.layerType(), 0);
}

TEST_F(GVLayerEditingTest, ChainOnTheClipboardAsListAndSourceText) {
    auto a = std::make_shared<RecordingFilter>("a", nullptr, QStringLiteral("CIGaussianBlur"));
    a->values.insert(QStringLiteral("inputRadius"), 3.0);
    a->values.insert(QStringLiteral("inputAngle"), 1.0);
    auto b = std::make_shared<RecordingFilter>("b", nullptr, QStringLiteral("CIColorInvert"));
    layer->setStyleChain({a, b});
    // The coders are shared by all layers, so the installed set is kept and only one entry of a
    // copy is replaced.
    GVLayerFilterChainCoders saved = GVLayer::installedFilterChainCoders();
    GVLayerFilterChainCoders coders = saved;
    coders.parameterListFromFilterChain = [](const GVLayerFilterChain &chain) {
        QVariantList list;
        for (const auto &f : chain)
            list.append(QVariantMap{{QStringLiteral("name"), f->name()}});
        return list;
    };
    GVLayer::setFilterChainCoders(coders);
    QMimeData data;
    EXPECT_TRUE(layer->copyLayerStyleToPasteboard(&data));
    // Put back before the checks below, because a failing ASSERT leaves the test at once and would
    // otherwise keep the replacement installed.
    GVLayer::setFilterChainCoders(saved);
    EXPECT_TRUE(data.hasFormat(QStringLiteral("orvia.layerStylesList")));
    const QStringList lines = data.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line creates each filter and one sets each value: blur, its two inputs, then invert,
    // which has none. Empty parts are skipped so that a final line break does not count as a
    // fifth.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("f = [CIFilter filterWithName:@\"CIGaussianBlur\"];"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[f setValue:@(")));
    EXPECT_EQ(lines[3], QStringLiteral("f = [CIFilter filterWithName:@\"CIColorInvert\"];"));
}

} // namespace
