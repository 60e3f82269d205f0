// The processor model and the chain on a shape layer: archives of one processor and of lists, copies,
// slider rules, the undoable chain edits with their notifications, running, flattening, the pasteboard
// and the chain saved with a document.

#include "ShapeLayerTestSupport.h"
#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "database/KLDatabase.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "graphics/GVProcessorPrototypeShape.h"
#include "graphics/GVShapeDistributeProcessor.h"
#include "graphics/GVShapeGeometryProcessors.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "ns/Log.h"
#include "ns/ObjectRuntime.h"
#include "ns/Pasteboard.h"
#include "ns/PropertyList.h"
#include "ns/UndoManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ci;

namespace {

// A processor with a radius and three scalars whose slider limits test the editors' rules.
class RadiusProcessor : public GVShapeProcessor {
public:
    // The same string is the key under which the class is registered below, so the two must stay
    // equal for an archive to find its class again.
    QString className() const override { return QStringLiteral("TestRadiusProcessor"); }
    // The slots fix which keys the processor takes and the type of each. An input added to
    // attributes() alone would have no slot.
    std::vector<InputSlot> inputSlots() const override {
        return {{QStringLiteral("inputRadius"), InputType::Number},
                {QStringLiteral("inputWide"), InputType::Number},
                {QStringLiteral("inputNarrow"), InputType::Number},
                {QStringLiteral("inputNoFloor"), InputType::Number},
                {QStringLiteral("inputFree"), InputType::Number}};
    }
    QVariantMap attributes() const override {
        QVariantMap a = filterLevelAttributes(QStringLiteral("Radius Test"), QString());
        // The default of 40 is what setDefaultsForCanvas brings back, and the display name ends up
        // in the undo title "Process Radius change".
        a.insert(QStringLiteral("inputRadius"),
                 QVariantMap{{kCIAttributeDisplayName, QStringLiteral("Radius")}, {kCIAttributeDefault, 40}});
        a.insert(QStringLiteral("inputWide"),
                 QVariantMap{{kCIAttributeSliderMin, 1}, {kCIAttributeSliderMax, 100}});
        // The limits span just 2 units, where whole steps would leave hardly any choice, so this
        // slider is expected not to floor.
        a.insert(QStringLiteral("inputNarrow"),
                 QVariantMap{{kCIAttributeSliderMin, 0}, {kCIAttributeSliderMax, 2}});
        // The limits equal those of inputWide, so a different answer for this key can come from
        // the explicit flag alone. inputFree has no entry here and stands for an input without
        // limits.
        a.insert(QStringLiteral("inputNoFloor"), QVariantMap{{kCIAttributeSliderMin, 1},
                                                             {kCIAttributeSliderMax, 100},
                                                             {GVShouldFloorSliderKey, false}});
        return a;
    }
    // Adds the radius to what the base class writes. The other four inputs are not archived, so
    // they would be lost in a round trip.
    QVariantMap propertyListRepresentation() const override {
        QVariantMap d = GVShapeProcessor::propertyListRepresentation();
        // An unset radius is an invalid QVariant, which has no place in a property list, so its
        // key is left out.
        if (valueForKey(QStringLiteral("inputRadius")).isValid())
            d.insert(QStringLiteral("inputRadius"), valueForKey(QStringLiteral("inputRadius")));
        return d;
    }
    // The base class reads its own entries first. A missing radius key reaches setValueForKey as
    // an invalid QVariant.
    bool loadPropertyListRepresentation(const QVariantMap &d) override {
        GVShapeProcessor::loadPropertyListRepresentation(d);
        setValueForKey(d.value(QStringLiteral("inputRadius")), QStringLiteral("inputRadius"));
        return true;
    }
};

// Appends a moved copy of every shape: two graphics in, four out.
class DuplicatingProcessor : public GVShapeProcessor {
public:
    QString className() const override { return QStringLiteral("TestDuplicatingProcessor"); }
    // The originals stay in front and the copies follow in the same order, so shapes a and b come
    // back as a, b, a moved, b moved.
    GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &) override {
        // The count is taken before the loop because each pass appends a shape. Testing against
        // the growing size would never end.
        const size_t count = shapes.size();
        for (size_t i = 0; i < count; ++i) {
            // The copy is the one that moves, so the shape already in the set keeps its place.
            GVGraphicPtr copy = shapes[i].copy();
            copy->moveBy(QPointF(5, 0), true);
            shapes.append(copy);
        }
        return shapes;
    }
    // Stores the size of the latest call and does not add up calls, so a test can tell how many
    // shapes the hook was given.
    void cleanUpShapes(const std::vector<GVGraphicPtr> &shapes) override { cleanedUp = shapes.size(); }
    size_t cleanedUp = 0;
};

void registerTestProcessors() {
    // A function-local static is initialised once per process, so the classes are registered on
    // the first call and later SetUp calls do nothing.
    static const bool done = [] {
        GVShapeProcessorRegistry::shared().registerProcessor(
            QStringLiteral("TestRadiusProcessor"), [] { return std::make_shared<RadiusProcessor>(); });
        GVShapeProcessorRegistry::shared().registerProcessor(QStringLiteral("TestDuplicatingProcessor"), [] {
            return std::make_shared<DuplicatingProcessor>();
        });
        return true;
    }();
    (void)done;
}

// Records the chain's notifications posted for one layer, in order.
struct NotificationLog {
    // The three observers are filtered by the layer, so posts for other layers are not recorded.
    // They append to one list, which keeps the order across different names. The callbacks capture
    // this, so the log must stay where it was built.
    explicit NotificationLog(const GVShapeLayer *layer) {
        for (const QString &name :
             {GVLayerProcessDidChangeNotification, GVLayerProcessEnableDidChangeNotification,
              GVLayerProcessCountDidChangeNotification})
            tokens.push_back(ns::NotificationCenter::defaultCenter().addObserverForName(
                name, layer, [this](const ns::Notification &n) { names.append(n.name()); }));
    }
    // The observers must go before the object does, or a later post would append to a destroyed
    // list.
    ~NotificationLog() {
        for (const auto &token : tokens)
            ns::NotificationCenter::defaultCenter().removeObserver(token);
    }
    QStringList names;
    std::vector<ns::ObserverToken> tokens;
};

GVShapeProcessorPtr make(const QString &name) {
    return GVShapeProcessorRegistry::shared().make(name);
}

// Captures the log lines written while it lives.
struct LogCapture {
    // The new sink keeps the lines and does not pass them on. The sink it replaces is remembered,
    // so captures that overlap must end in reverse order to put the right one back.
    LogCapture() {
        previous = ns::setLogSink([this](const QString &line) { lines.append(line); });
    }
    ~LogCapture() { ns::setLogSink(previous); }
    ns::LogSink previous;
    QStringList lines;
};

struct ShapeProcessorTest : ::testing::Test {
    // The fixture member f is built with the test object, before SetUp runs, so its layer exists
    // before the test classes are registered. That works because the registry is asked by name
    // later, in the test body.
    void SetUp() override { registerTestProcessors(); }
    ShapeLayerFixture f;
    ns::UndoManager &undo() { return *f.document->undoManager(); }
};

} // namespace

// ---- One processor and lists --------------------------------------------------------------------------

TEST_F(ShapeProcessorTest, AProcessorWithoutInputsArchivesToExactlyClassAndEnabled) {
    for (const QString &name : {QStringLiteral("GVShapeOrderFlipProcessor"),
                                QStringLiteral("GVShapeHorizontileDistributeProcessor"),
                                QStringLiteral("GVShapeVerticalDistributeProcessor")}) {
        const QVariantMap archive = make(name)->propertyListRepresentation();
        // The whole map is compared and not just two keys, so an extra entry in the archive would
        // fail too.
        EXPECT_EQ(archive, (QVariantMap{{QStringLiteral("class"), name}, {QStringLiteral("enabled"), true}}))
            << name.toStdString();
    }
}

TEST_F(ShapeProcessorTest, AnArchiveWithoutEnabledLoadsADisabledProcessor) {
    auto processor = make(QStringLiteral("GVShapeOrderFlipProcessor"));
    // A new processor starts out enabled, which shows that the value checked at the end comes from
    // loading.
    ASSERT_TRUE(processor->isEnabled());
    EXPECT_TRUE(
        processor->loadPropertyListRepresentation({{QStringLiteral("class"), processor->className()}}));
    // A missing "enabled" key counts as false. It does not leave the present state alone.
    EXPECT_FALSE(processor->isEnabled());
}

TEST_F(ShapeProcessorTest, AnEmptyListArchivesToNothingAndNothingReadsAsAnEmptyList) {
    // isNull is stricter than isEmpty: the result must be a null byte array, not one that merely
    // has no bytes.
    EXPECT_TRUE(GVShapeProcessor::serializedDataFromProcessList({}).isNull());
    EXPECT_TRUE(GVShapeProcessor::processListFromData(QByteArray(), f.layer).empty());
    // This array is empty but not null, unlike the default-constructed one above, so it is a case
    // of its own.
    EXPECT_TRUE(GVShapeProcessor::processListFromData(QByteArray(""), f.layer).empty());
    EXPECT_TRUE(GVShapeProcessor::processListFromData(QByteArray("not a property list"), f.layer).empty());
    // A dictionary at the top is no list.
    const QByteArray dictionary = ns::PropertyList::dataWithPropertyList(
        QVariantMap{{QStringLiteral("class"), QStringLiteral("x")}}, ns::PropertyList::Format::XML);
    // These bytes parse correctly, and the load must still give an empty list because the
    // top-level type is wrong.
    EXPECT_TRUE(GVShapeProcessor::processListFromData(dictionary, f.layer).empty());
}

TEST_F(ShapeProcessorTest, AnUnknownClassInTheMiddleIsLoggedAndTheOthersLoadInOrder) {
    // Of the four entries, the second names a class that is no processor and the fourth is no
    // dictionary. The first and third must survive, in that order.
    const QVariantList list{
        QVariantMap{{QStringLiteral("class"), QStringLiteral("GVShapeOrderFlipProcessor")},
                    {QStringLiteral("enabled"), true}},
        QVariantMap{{QStringLiteral("class"), QStringLiteral("NSFileManager")},
                    {QStringLiteral("enabled"), true}},
        QVariantMap{{QStringLiteral("class"), QStringLiteral("GVShapeFlipProcessor")},
                    {QStringLiteral("enabled"), false}},
        QStringLiteral("not a dictionary")};
    // The capture starts before the load, since the messages are written while the list is being
    // read.
    LogCapture log;
    const auto loaded = GVShapeProcessor::processListFromData(
        ns::PropertyList::dataWithPropertyList(list, ns::PropertyList::Format::XML), f.layer);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->className(), QStringLiteral("GVShapeOrderFlipProcessor"));
    EXPECT_EQ(loaded[1]->className(), QStringLiteral("GVShapeFlipProcessor"));
    EXPECT_FALSE(loaded[1]->isEnabled());
    // Loaded processors are already linked to the layer that was passed in.
    EXPECT_EQ(loaded[0]->layer(), f.layer);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Could not find class for NSFileManager")));
    // The entry that is no dictionary yields no class name. Just the start of its message is
    // compared, so the wording after the colon may vary.
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const QString &line) {
        return line.startsWith(QStringLiteral("Missing class name in process dictionary:"));
    }));
}

TEST_F(ShapeProcessorTest, AListArchiveIsAnXMLPropertyListArrayInChainOrder) {
    auto translate = make(QStringLiteral("GVShapeTranslateProcessor"));
    translate->setValueForKey(QVariant::fromValue(CIVector::vectorWithX(3.5, -2)),
                              QStringLiteral("inputOffset"));
    const QByteArray data = GVShapeProcessor::serializedDataFromProcessList(
        {translate, make(QStringLiteral("GVShapeFlipProcessor"))});
    ASSERT_TRUE(data.startsWith("<?xml"));
    const QVariantList parsed = ns::PropertyList::propertyListWithData(data).toList();
    ASSERT_EQ(parsed.size(), 2);
    EXPECT_EQ(parsed[0].toMap().value(QStringLiteral("class")), QStringLiteral("GVShapeTranslateProcessor"));
    // The archive stores the vector as point text with braces and a comma. Read through the object
    // runtime, the same input has the form "[3.5 -2]", so the two texts must not be mixed up.
    EXPECT_EQ(parsed[0].toMap().value(QStringLiteral("inputOffset")), QStringLiteral("{3.5, -2}"));
    EXPECT_EQ(parsed[1].toMap().value(QStringLiteral("class")), QStringLiteral("GVShapeFlipProcessor"));
}

TEST_F(ShapeProcessorTest, ACopyHasClassFlagAndInputsAndNoLayer) {
    auto rotate = make(QStringLiteral("GVShapeAttributeProcessor"));
    // The original joins the layer first. Otherwise the missing layer of its copies would prove
    // nothing.
    f.layer->addProcessor(rotate);
    rotate->setValueForKey(33.0, QStringLiteral("inputRotateAngle"));
    rotate->setValueForKey(false, QStringLiteral("inputCumulative"));
    rotate->setEnabled(false);
    // copy() and clone() are held to the same rules: a separate object with equal class, flag and
    // inputs, and no link to the layer.
    for (const GVShapeProcessorPtr &copy : {rotate->copy(), rotate->clone()}) {
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, rotate);
        EXPECT_EQ(copy->className(), rotate->className());
        EXPECT_FALSE(copy->isEnabled());
        EXPECT_EQ(copy->propertyListRepresentation(), rotate->propertyListRepresentation());
        EXPECT_EQ(copy->layer(), nullptr);
    }
    // Copying must not take the link away from the original.
    EXPECT_EQ(rotate->layer(), f.layer);
}

TEST_F(ShapeProcessorTest, SliderRulesFollowTheLimitsUnlessStatedOtherwise) {
    RadiusProcessor p;
    struct Case {
        const char *key;
        bool floors, rounds;
    };
    // Limits of 1 to 100 floor and limits of 0 to 2 do not. With the flag set to false, the wide
    // range stops flooring and rounds instead. Without limits, neither applies.
    for (const Case &c : {Case{"inputWide", true, false}, Case{"inputNarrow", false, false},
                          Case{"inputNoFloor", false, true}, Case{"inputFree", false, false}}) {
        EXPECT_EQ(p.shouldFloorSlider(QString::fromUtf8(c.key)), c.floors) << c.key;
        EXPECT_EQ(p.shouldRoundInput(QString::fromUtf8(c.key)), c.rounds) << c.key;
    }
}

TEST_F(ShapeProcessorTest, InputsAreTypedAndUnknownKeysAreRefused) {
    auto translate = make(QStringLiteral("GVShapeTranslateProcessor"));
    // The translate processor has no slot of this name, so the value is refused and the call
    // returns false.
    EXPECT_FALSE(translate->setValueForKey(1.0, QStringLiteral("inputRadius")));
    // A vector input also accepts its text form, which is parsed into the point (4, 5).
    EXPECT_TRUE(translate->setValueForKey(QStringLiteral("[4 5]"), QStringLiteral("inputOffset")));
    EXPECT_EQ(translate->pointForKey(QStringLiteral("inputOffset")), QPointF(4, 5));
    // A list cannot become a truth value and is refused, while the number 1 below is accepted.
    EXPECT_FALSE(translate->setValueForKey(QVariantList{1, 2}, QStringLiteral("inputCumulative")));
    EXPECT_TRUE(translate->setValueForKey(1, QStringLiteral("inputCumulative")));
    // The value is converted when it is stored: the 1 that went in comes back as a bool and not as
    // an integer.
    EXPECT_EQ(translate->valueForKey(QStringLiteral("inputCumulative")).typeId(), QMetaType::Bool);
    // Through the object runtime, as scripts reach it.
    ns::Id id = ns::Id::fromObject(std::static_pointer_cast<GVShapeTranslateProcessor>(translate));
    ASSERT_FALSE(id.isNil());
    ns::Id value;
    ASSERT_TRUE(ns::ObjectRuntime::valueForKey(id, QStringLiteral("inputOffset"), &value));
    // Reading through the runtime gives the vector as text in the same form that setting accepts.
    EXPECT_EQ(value.value().toString(), QStringLiteral("[4 5]"));
    ASSERT_TRUE(ns::ObjectRuntime::setValueForKey(id, ns::Id::fromValue(QStringLiteral("[7 8]")),
                                                  QStringLiteral("inputOffset")));
    // The change made through the runtime is visible on the processor itself, so both routes work
    // on one object.
    EXPECT_EQ(translate->pointForKey(QStringLiteral("inputOffset")), QPointF(7, 8));
}

TEST_F(ShapeProcessorTest, WithoutALayerSetProcessValueKeepsTheValueAndDefaultsAreSetDirectly) {
    auto p = std::make_shared<RadiusProcessor>();
    p->setValueForKey(12.0, QStringLiteral("inputRadius"));
    // setProcessValue is the undoable route and needs a layer. Without one, the 20 is dropped and
    // the 12 set directly above stays.
    p->setProcessValue(20.0, QStringLiteral("inputRadius"));
    EXPECT_EQ(p->numberForKey(QStringLiteral("inputRadius")), 12.0);
    // Resetting does not go through the undoable route, so it works without a layer and accepts a
    // null canvas here: the 12 becomes the declared 40.
    p->setDefaultsForCanvas(nullptr);
    EXPECT_EQ(p->numberForKey(QStringLiteral("inputRadius")), 40.0);
    // A key without a default keeps its value on reset.
    p->setValueForKey(7.0, QStringLiteral("inputWide"));
    // With no default declared, defaultValueForKey answers with the present value, so a reset
    // writes 7 over 7.
    EXPECT_EQ(p->defaultValueForKey(QStringLiteral("inputWide")).toDouble(), 7.0);
}

// ---- The chain on a layer -------------------------------------------------------------------------------

TEST_F(ShapeProcessorTest, WithProcessingOffTheGraphicsThemselvesComeBackAndWithItOnNeverThem) {
    f.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(0, 0, 10, 10), cg::Color::rgb(1, 0, 0)),
                                      rectangleAt(QRectF(20, 0, 10, 10), cg::Color::rgb(0, 1, 0))});
    f.layer->addProcessor(make(QStringLiteral("GVShapeOrderFlipProcessor")));
    const auto on = f.layer->processShapes(f.layer->graphics());
    ASSERT_EQ(on.size(), 2u);
    // Each result is compared with each own graphic by pointer. The chain must work on copies, or
    // running it would alter the layer's own graphics.
    for (const auto &shape : on)
        for (const auto &own : f.layer->graphics())
            EXPECT_NE(shape, own);
    f.layer->setEnableProcessingChain(false);
    // Comparing the vectors compares the pointers, so this demands the same objects and not just
    // equal shapes.
    EXPECT_EQ(f.layer->processShapes(f.layer->graphics()), f.layer->graphics());
}

TEST_F(ShapeProcessorTest, ADisabledProcessorInTheMiddleIsSkippedAndRunsAgainInItsPlaceOnceEnabled) {
    f.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(0, 0, 10, 10), cg::Color::rgb(1, 0, 0))});
    auto first = make(QStringLiteral("GVShapeTranslateProcessor"));
    first->setValueForKey(QVariant::fromValue(CIVector::vectorWithX(10, 0)), QStringLiteral("inputOffset"));
    auto middle = make(QStringLiteral("GVShapeScaleProcessor"));
    middle->setValueForKey(2.0, QStringLiteral("inputScaleAmount"));
    auto last = make(QStringLiteral("GVShapeTranslateProcessor"));
    last->setValueForKey(QVariant::fromValue(CIVector::vectorWithX(0, 5)), QStringLiteral("inputOffset"));
    // The chain moves right by 10, doubles the size and then adds 5 to y, so each processor leaves
    // its own mark on the bounds.
    f.layer->setProcessingChain({first, middle, last});
    f.layer->setProcessorEnabled(false, middle);
    // With the scale skipped, the square at (0, 0) goes to (10, 0) and then to (10, 5), still 10
    // by 10.
    EXPECT_EQ(f.layer->processShapes(f.layer->graphics()).front()->bounds(), QRectF(10, 5, 10, 10));
    // Scaled about its centre (15, 5) to 20 × 20, then moved up by 5.
    f.layer->setProcessorEnabled(true, middle);
    // The first move gives (10, 0) at 10 by 10, the scale gives (5, -5) at 20 by 20, and adding 5
    // to y gives (5, 0). The processor keeps its place in the chain while it is disabled.
    EXPECT_EQ(f.layer->processShapes(f.layer->graphics()).front()->bounds(), QRectF(5, 0, 20, 20));
}

TEST_F(ShapeProcessorTest, InsertingAtZeroAndUndoingPostsTheNotificationsEachTime) {
    auto a = make(QStringLiteral("GVShapeFlipProcessor"));
    f.layer->addProcessor(a);
    // The log starts after the first processor was added, so the posts of that call are not
    // counted.
    NotificationLog log(f.layer.get());
    auto b = make(QStringLiteral("GVShapeOrderFlipProcessor"));
    ASSERT_TRUE(recordsStep(undo(), [&] { f.layer->insertProcessor(b, 0); }));
    EXPECT_EQ(f.layer->processors(), (std::vector<GVShapeProcessorPtr>{b, a}));
    // The undo step is titled after the processor that was inserted, in words and not by its class
    // name.
    EXPECT_EQ(f.document->lastActionName, QStringLiteral("Reverse Order of Shapes"));
    undo().undo();
    EXPECT_EQ(f.layer->processors(), (std::vector<GVShapeProcessorPtr>{a}));
    // Undoing the insertion also cuts the link to the layer, and the redo below puts the same
    // object back and links it again.
    EXPECT_EQ(b->layer(), nullptr);
    undo().redo();
    EXPECT_EQ(f.layer->processors(), (std::vector<GVShapeProcessorPtr>{b, a}));
    EXPECT_EQ(b->layer(), f.layer);
    const QStringList pair{GVLayerProcessDidChangeNotification, GVLayerProcessCountDidChangeNotification};
    // Insert, undo and redo each post the change first and the count second, which makes six
    // names. The enable notification does not belong to this edit.
    EXPECT_EQ(log.names, pair + pair + pair);
}

TEST_F(ShapeProcessorTest, AnInputChangeWithinTheToleranceRegistersNothingAndALargerOneOneNamedStep) {
    auto p = std::make_shared<RadiusProcessor>();
    f.layer->addProcessor(p);
    // The direct setter fixes the starting value before the log begins, so the checks below see
    // just the calls to setProcessValue.
    p->setValueForKey(40.0, QStringLiteral("inputRadius"));
    NotificationLog log(f.layer.get());
    // The difference of 0.0000001 falls within the tolerance, so it makes neither an undo step nor
    // a notification. The step from 40 to 41 below makes one of each.
    EXPECT_FALSE(recordsStep(undo(), [&] { p->setProcessValue(40.0000001, QStringLiteral("inputRadius")); }));
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_TRUE(recordsStep(undo(), [&] { p->setProcessValue(41.0, QStringLiteral("inputRadius")); }));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Process Radius change"));
    EXPECT_EQ(log.names, QStringList{GVLayerProcessDidChangeNotification});
    undo().undo();
    EXPECT_EQ(p->numberForKey(QStringLiteral("inputRadius")), 40.0);
}

TEST_F(ShapeProcessorTest, SwitchingProcessingOffPostsTheThreeNotificationsInOrderAndUndoes) {
    f.layer->addProcessor(make(QStringLiteral("GVShapeFlipProcessor")));
    NotificationLog log(f.layer.get());
    ASSERT_TRUE(recordsStep(undo(), [&] { f.layer->setEnableProcessingChain(false); }));
    // An insertion posts two names, but the switch posts all three, the count among them although
    // the number of processors is the same.
    EXPECT_EQ(log.names,
              (QStringList{GVLayerProcessDidChangeNotification, GVLayerProcessEnableDidChangeNotification,
                           GVLayerProcessCountDidChangeNotification}));
    EXPECT_FALSE(f.layer->shapesAreBeingProcessed());
    undo().undo();
    EXPECT_TRUE(f.layer->enableProcessingChain());
}

TEST_F(ShapeProcessorTest, ReplacingTheChainLinksTheNewProcessorsAndUnlinksTheRemovedOnes) {
    auto a = make(QStringLiteral("GVShapeFlipProcessor"));
    auto b = make(QStringLiteral("GVShapeOrderProcessor"));
    f.layer->setProcessingChain({a});
    EXPECT_EQ(a->layer(), f.layer);
    ASSERT_TRUE(recordsStep(undo(), [&] { f.layer->setProcessingChain({b}); }));
    // The replaced processor loses its link at once, even though the undo step can still bring it
    // back.
    EXPECT_EQ(a->layer(), nullptr);
    EXPECT_EQ(b->layer(), f.layer);
    undo().undo();
    EXPECT_EQ(f.layer->processors(), (std::vector<GVShapeProcessorPtr>{a}));
    // Restored by undo, the processor takes edits again.
    EXPECT_EQ(a->layer(), f.layer);
    // This depends on the restored link, because setProcessValue leaves the value alone on a
    // processor without a layer.
    EXPECT_TRUE(recordsStep(undo(), [&] { a->setProcessValue(false, QStringLiteral("inputFlipVertical")); }));
}

TEST_F(ShapeProcessorTest, FlatteningUnderADuplicatingChainLeavesOnlyTheProcessedShapesAndNoProcessors) {
    auto left = rectangleAt(QRectF(0, 0, 10, 10), cg::Color::rgb(1, 0, 0));
    auto right = rectangleAt(QRectF(30, 0, 10, 10), cg::Color::rgb(0, 1, 0));
    f.layer->setGraphicsIgnoringUndo({left, right});
    // One of the graphics about to be replaced is selected, so flattening has to cope with a
    // selection that leaves the layer.
    f.layer->selectGraphic(right);
    auto duplicating = std::make_shared<DuplicatingProcessor>();
    f.layer->addProcessor(duplicating);
    // The expected shapes are worked out beforehand, since flattening removes the chain that makes
    // them.
    const auto expected = f.layer->processShapes(f.layer->graphics());
    ASSERT_TRUE(recordsStep(undo(), [&] { f.layer->commitProcess(); }));
    EXPECT_TRUE(f.layer->processors().empty());
    // Flattening hands the processed shapes to the processor's clean-up hook: two originals and
    // two copies.
    EXPECT_EQ(duplicating->cleanedUp, 4u);
    ASSERT_EQ(f.layer->graphics().size(), 4u);
    // Bounds are compared and not pointers, because flattening may run the chain again and get new
    // objects. The x positions in order are 0, 30, 5 and 35.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(f.layer->graphics()[i]->bounds(), expected[i]->bounds()) << i;
    // Even the two shapes at the old positions are copies, so neither original graphic is still in
    // the layer.
    EXPECT_EQ(f.layer->indexOfGraphic(left.get()), -1);
    EXPECT_EQ(f.layer->indexOfGraphic(right.get()), -1);
    // One undo step brings the graphics and the chain back.
    undo().undo();
    // Undo brings back the very same objects in their old order, not equal copies.
    EXPECT_EQ(f.layer->graphics(), (std::vector<GVGraphicPtr>{left, right}));
    EXPECT_EQ(f.layer->processors(), (std::vector<GVShapeProcessorPtr>{duplicating}));
}

TEST_F(ShapeProcessorTest, FlatteningWithProcessingOffKeepsBothGraphics) {
    auto left = rectangleAt(QRectF(0, 0, 10, 10), cg::Color::rgb(1, 0, 0));
    auto right = rectangleAt(QRectF(30, 0, 10, 10), cg::Color::rgb(0, 1, 0));
    f.layer->setGraphicsIgnoringUndo({left, right});
    f.layer->addProcessor(std::make_shared<DuplicatingProcessor>());
    f.layer->setEnableProcessingChain(false);
    // With processing off, the chain has no effect on the drawing, so flattening drops it without
    // applying it. The layer keeps its two graphics and does not gain the duplicates.
    f.layer->commitProcess();
    EXPECT_EQ(f.layer->graphics(), (std::vector<GVGraphicPtr>{left, right}));
    EXPECT_TRUE(f.layer->processors().empty());
}

TEST_F(ShapeProcessorTest, FlatteningAnEmptyChainChangesNothing) {
    f.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(0, 0, 10, 10), cg::Color::rgb(1, 0, 0))});
    // With no processor there is nothing to flatten, so not even an empty undo step may appear.
    EXPECT_FALSE(recordsStep(undo(), [&] { f.layer->commitProcess(); }));
    EXPECT_EQ(f.layer->graphics().size(), 1u);
}

TEST_F(ShapeProcessorTest, TheChainTravelsThroughThePasteboard) {
    auto translate = make(QStringLiteral("GVShapeTranslateProcessor"));
    translate->setValueForKey(QVariant::fromValue(CIVector::vectorWithX(6, 1)),
                              QStringLiteral("inputOffset"));
    f.layer->setProcessingChain({translate, make(QStringLiteral("GVShapeOrderFlipProcessor"))});
    // A pasteboard with a unique name keeps the test away from the user's general pasteboard and
    // from other tests.
    auto shared = ns::Pasteboard::pasteboardWithUniqueName();
    ns::Pasteboard &pasteboard = *shared;
    ASSERT_TRUE(f.layer->copyShapeProcessorsToPasteboard(pasteboard));
    ShapeLayerFixture other;
    ASSERT_TRUE(other.layer->readShapeProccessorsFromPasteboard(pasteboard));
    ASSERT_EQ(other.layer->processors().size(), 2u);
    // The inputs travel with the class names, so the offset (6, 1) arrives in the second layer.
    EXPECT_EQ(other.layer->processors()[0]->pointForKey(QStringLiteral("inputOffset")), QPointF(6, 1));
    // The processors read from the pasteboard belong to the layer that read them, not to the one
    // that wrote them.
    EXPECT_EQ(other.layer->processors()[1]->layer(), other.layer);
    // An empty chain writes nothing.
    ShapeLayerFixture empty;
    EXPECT_FALSE(empty.layer->copyShapeProcessorsToPasteboard(pasteboard));
}

TEST_F(ShapeProcessorTest, ThePrototypeIsAPolygonTypedGraphicMadeAtTheFirstProcessing) {
    EXPECT_FALSE(f.layer->processPrototypeGraphic());
    f.layer->addProcessor(make(QStringLiteral("GVShapeOrderFlipProcessor")));
    // Even an empty list of shapes counts as processing and is enough to create the prototype.
    f.layer->processShapes({});
    const auto prototype = f.layer->processPrototypeGraphic();
    ASSERT_TRUE(prototype);
    EXPECT_EQ(prototype->graphicType(), 9);
    // The prototype is rebuilt from its own archive to show that its class name survives, and that
    // it does not come back as some other graphic.
    const GVGraphicPtr made = GVGraphic::graphicWithPropertyListRepresentation(
        prototype->propertyListRepresentation(), nullptr, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->className(), QStringLiteral("ProcessorPrototypeShape"));
}

TEST_F(ShapeProcessorTest, ACopyOfTheLayerCopiesItsGraphicsChainPrototypeAndSwitch) {
    f.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(0, 0, 10, 10), cg::Color::rgb(1, 0, 0))});
    auto translate = make(QStringLiteral("GVShapeTranslateProcessor"));
    translate->setValueForKey(QVariant::fromValue(CIVector::vectorWithX(2, 3)),
                              QStringLiteral("inputOffset"));
    f.layer->addProcessor(translate);
    f.layer->addProcessor(make(QStringLiteral("GVShapeOrderFlipProcessor")));
    // This run creates the prototype, so that there is one for the copy to duplicate.
    f.layer->processShapes({});
    f.layer->setEnableProcessingChain(false);
    const auto copy = std::dynamic_pointer_cast<GVShapeLayer>(f.layer->copy());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->graphics().size(), 1u);
    // The graphic must be a new object with equal bounds. A shared one would let an edit in one
    // layer show up in the other.
    EXPECT_NE(copy->graphics()[0], f.layer->graphics()[0]);
    EXPECT_EQ(copy->graphics()[0]->bounds(), QRectF(0, 0, 10, 10));
    ASSERT_EQ(copy->processors().size(), 2u);
    EXPECT_NE(copy->processors()[0], translate);
    EXPECT_EQ(copy->processors()[0]->pointForKey(QStringLiteral("inputOffset")), QPointF(2, 3));
    // Each layer owns its processors: the copied one points to the new layer and the original
    // still points to the old one.
    EXPECT_EQ(copy->processors()[0]->layer(), copy);
    EXPECT_EQ(translate->layer(), f.layer);
    ASSERT_TRUE(copy->processPrototypeGraphic());
    EXPECT_NE(copy->processPrototypeGraphic(), f.layer->processPrototypeGraphic());
    EXPECT_FALSE(copy->enableProcessingChain());
}

// ---- Saved with a document ----------------------------------------------------------------------------

namespace {

// Saves documents to a temporary folder and reads them back. TearDown runs before the members are
// destroyed, so the documents are closed while the folder with their files still exists.
struct ProcessorDocumentTest : ::testing::Test {
    QTemporaryDir folder;
    std::vector<std::shared_ptr<GVDocument>> documents;
    // The graphic and layer classes are registered before a document is made or read.
    void SetUp() override {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
    }
    void TearDown() override {
        for (const auto &document : documents)
            document->close();
    }
    // Builds a document with one shape layer holding one rectangle, lets the caller change the
    // layer and saves the result. The layer joins the document before configure runs, so the
    // caller's edits act on a layer in place.
    std::shared_ptr<GVDocument> saved(const QString &file,
                                      const std::function<void(GVShapeLayer &layer)> &configure) {
        auto document = GVDocument::create();
        document->setCanvasSize(QSizeF(80, 60));
        document->makeWindowControllers();
        documents.push_back(document);
        auto layer = GVShapeLayer::layerWithSize(document->canvasSize(), document->sharedDocument());
        layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(4, 6, 20, 20), cg::Color::rgb(0.9, 0.2, 0.1))});
        document->baseGroup()->addLayer(layer);
        configure(*layer);
        // The steps left by the setup are dropped before saving.
        document->removeAllUndoActions();
        EXPECT_TRUE(
            document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
        return document;
    }
    // Reads the file into a new document, so what a test sees comes from disk and not from the
    // objects that were saved. A failed load is reported and gives null, as does a front layer of
    // another kind, so callers must check the result before using it.
    std::shared_ptr<GVShapeLayer> reopenedLayer(const QString &file,
                                                std::shared_ptr<GVDocument> *out = nullptr) {
        auto document = GVDocument::create();
        ns::Error error;
        if (!document->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error)) {
            ADD_FAILURE() << error.description().toStdString();
            return nullptr;
        }
        document->makeWindowControllers();
        // The list keeps the document alive after this function returns and lets TearDown close
        // it.
        documents.push_back(document);
        if (out) *out = document;
        return std::dynamic_pointer_cast<GVShapeLayer>(document->baseGroup()->layers().front());
    }
    // Reads a stored value straight from the database, without going through the document loader.
    // The query filters by name and not by layer, which suits files with a single shape layer.
    QByteArray attribute(const QString &file, const QString &name) {
        auto db = KLDatabase::databaseWithPath(file);
        EXPECT_TRUE(db->open());
        const QByteArray data =
            db->dataForQuery(QStringLiteral("select value from layer_attributes where name = ?"), name);
        db->close();
        return data;
    }
};

} // namespace

TEST_F(ProcessorDocumentTest, ALayerSavedWithATranslateAndAFlipReopensWithBothAndNoUndoStep) {
    const QString file = folder.filePath(QStringLiteral("chain.orvia"));
    saved(file, [](GVShapeLayer &layer) {
        auto translate = GVShapeProcessorRegistry::shared().make(QStringLiteral("GVShapeTranslateProcessor"));
        translate->setValueForKey(QVariant::fromValue(CIVector::vectorWithX(12, -3)),
                                  QStringLiteral("inputOffset"));
        layer.addProcessor(translate);
        auto flip = GVShapeProcessorRegistry::shared().make(QStringLiteral("GVShapeFlipProcessor"));
        // The flip's defaults are set explicitly, which turns inputFlipVertical on. The check
        // after reopening relies on that.
        flip->setDefaultsForCanvas(nullptr);
        layer.addProcessor(flip);
        // Processing once creates the prototype, so that there is one to save. The test looks for
        // its attribute in the file.
        layer.processShapes(layer.graphics());
    });
    const QVariantList stored =
        ns::PropertyList::propertyListWithData(attribute(file, GVLayerProcessListTag)).toList();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(attribute(file, GVLayerProcessListTag).startsWith("<?xml"));
    EXPECT_EQ(stored[0].toMap().value(QStringLiteral("class")), QStringLiteral("GVShapeTranslateProcessor"));
    EXPECT_EQ(stored[1].toMap().value(QStringLiteral("class")), QStringLiteral("GVShapeFlipProcessor"));
    EXPECT_FALSE(attribute(file, GVLayerProcessPrototypeTag).isEmpty());

    std::shared_ptr<GVDocument> document;
    auto layer = reopenedLayer(file, &document);
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->processors().size(), 2u);
    EXPECT_EQ(layer->processors()[0]->pointForKey(QStringLiteral("inputOffset")), QPointF(12, -3));
    EXPECT_TRUE(layer->processors()[1]->boolForKey(QStringLiteral("inputFlipVertical")));
    EXPECT_EQ(layer->processors()[0]->layer(), layer);
    ASSERT_TRUE(layer->processPrototypeGraphic());
    // Loading the chain must bypass the undoable edits. Otherwise a document just opened would
    // offer an undo and count as edited.
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(ProcessorDocumentTest, AnEmptyChainSavesNoListAndKeepsTheSwitch) {
    const QString file = folder.filePath(QStringLiteral("empty.orvia"));
    saved(file, [](GVShapeLayer &layer) { layer.setEnableProcessingChain(false); });
    // An empty chain archives to null data, so no bytes are found under the list's name. The
    // switch is stored apart from the list and still comes back as off.
    EXPECT_TRUE(attribute(file, GVLayerProcessListTag).isEmpty());
    auto layer = reopenedLayer(file);
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->processors().empty());
    EXPECT_FALSE(layer->enableProcessingChain());
}

TEST_F(ShapeProcessorTest, TheTranslateAtTheEndIsAppendedOnceAndAClassThatIsNoProcessorOnlyLogs) {
    GVShapeLayer &layer = *f.layer;
    GVRegisterGeometryShapeProcessors();
    ASSERT_TRUE(GVShapeProcessorRegistry::shared().hasClass(QStringLiteral("GVShapeTranslateProcessor")));
    // The first call finds no translate at the end of the chain and appends one. The second finds
    // it there and returns the same object.
    const GVShapeProcessorPtr first = layer.lastShapeProcessorAsTranslate();
    ASSERT_TRUE(first);
    const GVShapeProcessorPtr second = layer.lastShapeProcessorAsTranslate();
    EXPECT_EQ(first, second);
    ASSERT_EQ(layer.processors().size(), 1u) << "twice appends exactly one";
    EXPECT_EQ(layer.processors().back()->className(), QStringLiteral("GVShapeTranslateProcessor"));

    LogCapture log;
    // The name belongs to a graphic class and not to a processor, so the call returns false and
    // leaves the chain at one entry.
    EXPECT_FALSE(layer.callProcessFilter(QStringLiteral("GVRectangle")));
    EXPECT_EQ(layer.processors().size(), 1u);
    EXPECT_TRUE(log.lines.contains(QStringLiteral(
        "Class 'GVRectangle' somehow got hooked up to callProcessFilter:.  Ignoring so we don't crash")))
        << log.lines.join('\n').toStdString();
}

TEST_F(ShapeProcessorTest, CopyingOneGraphicOfALayerWithAProcessorCopiesTheProcessedShapesOfTheWholeLayer) {
    auto first = rectangleAt(QRectF(0, 0, 10, 10), cg::Color::rgb(1, 0, 0));
    auto second = rectangleAt(QRectF(20, 0, 10, 10), cg::Color::rgb(0, 0, 1));
    f.layer->setGraphicsIgnoringUndo({first, second});
    f.layer->addProcessor(make(QStringLiteral("TestDuplicatingProcessor")));
    // Just one of the two graphics is selected, yet the whole layer is copied, since the chain
    // runs on the layer's graphics together.
    f.layer->selectGraphic(first);
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    ASSERT_TRUE(f.layer->copyGraphicsToPasteboard(*pasteboard));
    const QVariantList copied = pasteboard->propertyListForType(QStringLiteral("GVShapeLayer"))
                                    .toMap()
                                    .value(GVGraphicsListKey)
                                    .toList();
    // Two graphics go into the processor and each gains a moved copy, which makes four. Copying
    // the selected graphic alone would give one, or two after processing.
    EXPECT_EQ(copied.size(), 4) << "both graphics, each duplicated by the processor";
    // A uniquely named pasteboard is not reused by others, so the test releases it when it is
    // done.
    pasteboard->releaseGlobally();
}
