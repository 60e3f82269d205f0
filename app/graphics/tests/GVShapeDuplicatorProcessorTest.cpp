// The duplicating processor on real graphics: rounds of copies stepped by the offset and handed on in
// reverse, a count below two, its defaults and its archive.

#include "graphics/GVShapeDuplicatorProcessor.h"
#include "ShapeLayerTestSupport.h"
#include "ci/CIVector.h"
#include "graphics/GVShapeProcessorRegistry.h"

#include <gtest/gtest.h>

namespace {

// Both rectangles are members, so they are built before SetUp runs; SetUp then registers the
// classes and processors that the tests look up by name. Each test gets a fresh pair, so a shape
// moved in one test can't affect another.
struct Duplicator : ::testing::Test {
    void SetUp() override {
        registerGraphicClassesOnce();
        GVRegisterShapeProcessors();
    }
    GVGraphicPtr a = rectangleAt(QRectF(0, 0, 5, 5), cg::Color::rgb(1, 0, 0));
    GVGraphicPtr b = rectangleAt(QRectF(20, 0, 5, 5), cg::Color::rgb(0, 1, 0));
};

const QString count = QStringLiteral("inputCount");
const QString offset = QStringLiteral("inputOffset");

} // namespace

// Three rounds mean the given pair plus two rounds of copies, moved by one and by two offsets. The
// whole list is then reversed, so b's last copy leads and a itself closes it.
TEST_F(Duplicator, RoundsOfCopiesStepByTheOffsetAndComeOutLastCopyFirst) {
    GVShapeDuplicatorProcessor duplicator;
    duplicator.setValueForKey(3, count);
    duplicator.setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(10, -10)), offset);
    const auto out = duplicator.processShapes(std::vector<GVGraphicPtr>{a, b}, {}).handles();
    // B+20, A+20, B+10, A+10, B, A.
    ASSERT_EQ(out.size(), 6u);
    // The first entry is b's second copy: x is 20 + 2 × 10 = 40 and y is 0 + 2 × −10 = −20.
    const std::vector<QPointF> origins{{40, -20}, {20, -20}, {30, -10}, {10, -10}, {20, 0}, {0, 0}};
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i]->bounds().topLeft(), origins[i]) << i;
    EXPECT_EQ(out[4], b) << "the incoming shapes themselves come last";
    EXPECT_EQ(out[5], a);
    EXPECT_NE(out[0], b) << "the others are copies";
    EXPECT_EQ(a->bounds().topLeft(), QPointF(0, 0)) << "copies are moved, not the shapes given";
}

TEST_F(Duplicator, ACountBelowTwoOnlyReversesAndAnUnsetOffsetStacksTheCopies) {
    // An invalid QVariant stands for an unset count, and size is the number of shapes expected
    // from the two given.
    struct Case {
        const char *name;
        QVariant countValue;
        bool withOffset;
        size_t size;
    };
    for (const Case &c : {Case{"count 1", 1, true, 2}, Case{"count unset", QVariant(), true, 2},
                          Case{"count 2 without an offset", 2, false, 4}}) {
        GVShapeDuplicatorProcessor duplicator;
        duplicator.setValueForKey(c.countValue, count);
        if (c.withOffset)
            duplicator.setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(5, 5)), offset);
        const auto out = duplicator.processShapes(std::vector<GVGraphicPtr>{a, b}, {}).handles();
        ASSERT_EQ(out.size(), c.size) << c.name;
        EXPECT_EQ(out.back(), a) << c.name;
        // Only the two-round case holds copies. With no offset set they keep their originals'
        // positions, and the reversal puts b's copy ahead of a's.
        if (c.size == 4) {
            EXPECT_EQ(out[0]->bounds(), b->bounds()) << c.name;
            EXPECT_EQ(out[1]->bounds(), a->bounds()) << c.name;
        }
    }
}

TEST_F(Duplicator, DefaultsArchiveAndTheRegistry) {
    const auto made = GVShapeProcessorRegistry::shared().make(QStringLiteral("GVShapeDuplicatorProcessor"));
    ASSERT_TRUE(made);
    EXPECT_EQ(GVShapeProcessorRegistry::shared().localizedNameForFilterName(made->className()),
              QStringLiteral("Duplicate Shapes"));
    // These defaults need no canvas: a null one still gives 10 rounds and an offset of (10, -10).
    made->setDefaultsForCanvas(nullptr);
    EXPECT_EQ(made->numberForKey(count), 10);
    EXPECT_EQ(made->pointForKey(offset), QPointF(10, -10));
    const QVariantMap archive = made->propertyListRepresentation();
    EXPECT_EQ(archive.value(offset).toString(), QStringLiteral("{10, -10}"));
    // The copy has to carry the inputs over, not just the class.
    const auto copy = made->copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->pointForKey(offset), QPointF(10, -10));
    EXPECT_EQ(copy->numberForKey(count), 10);
    // Without the point text the offset is (0, 0), and an unset count archives as 1.
    GVShapeDuplicatorProcessor bare;
    // The defaults apply only when asked for, so a newly built processor archives a count of 1 and
    // not 10.
    EXPECT_EQ(bare.propertyListRepresentation().value(count).toInt(), 1);
    QVariantMap withoutOffset = archive;
    withoutOffset.remove(offset);
    GVShapeDuplicatorProcessor loaded;
    ASSERT_TRUE(loaded.loadPropertyListRepresentation(withoutOffset));
    EXPECT_EQ(loaded.pointForKey(offset), QPointF(0, 0));
}

TEST_F(Duplicator, TheProcessMenuItemAppendsItWithItsCanvasDefaultsAndTheLayerShowsTheCopies) {
    GVRegisterShapeLayer();
    auto document = FakeDocument::make(QSizeF(200, 150));
    auto layer = GVShapeLayer::layerWithSize(QSizeF(200, 150), document);
    document->base->addLayer(layer);
    layer->setGraphicsIgnoringUndo({a, b});
    // One call makes the processor by its class name, gives it its defaults and appends it to the
    // layer's chain.
    const GVShapeProcessorPtr added = layer->callProcessFilter(QStringLiteral("GVShapeDuplicatorProcessor"));
    ASSERT_TRUE(added);
    ASSERT_EQ(layer->processors().size(), 1u);
    EXPECT_EQ(layer->processors().front(), added);
    EXPECT_EQ(added->numberForKey(count), 10);
    EXPECT_EQ(added->pointForKey(offset), QPointF(10, -10));
    // The chain's output is kept apart from the layer's own list: 10 × 2 shapes are shown while
    // the layer still holds 2.
    EXPECT_EQ(layer->shownGraphics().size(), 20u) << "ten rounds of the two rectangles";
    EXPECT_EQ(layer->graphics().size(), 2u);
    document->close();
}
