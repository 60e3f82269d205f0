#include "filterstack/GVZaredaFilter.h"

#include "ci/CIVector.h"
#include "database/KLDatabase.h"
#include "layers/GVLayer.h"
#include "ns/PropertyList.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<GVZaredaFilter> blur(double radius) {
    auto filter = GVZaredaFilter::imageFilterWithName(QStringLiteral("CIGaussianBlur"));
    filter->setValue(radius, QStringLiteral("inputRadius"));
    return filter;
}

TEST(GVZaredaFilter, MadeByNameOnlyFromTheRegistry) {
    auto filter = GVZaredaFilter::imageFilterWithName(QStringLiteral("CIGaussianBlur"));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->name(), QStringLiteral("CIGaussianBlur"));
    EXPECT_TRUE(filter->isEnabled());
    EXPECT_FALSE(filter->localizedName().isEmpty());
    EXPECT_EQ(GVZaredaFilter::imageFilterWithName(QStringLiteral("NoSuchFilter")), nullptr);
}

TEST(GVZaredaFilter, SavedFormRoundTrips) {
    auto first = blur(7);
    auto second = GVZaredaFilter::imageFilterWithName(QStringLiteral("CIColorControls"));
    second->setValue(0.25, QStringLiteral("inputSaturation"));
    second->setIsEnabled(false);
    auto blendable = std::make_shared<GVBlendableZaredaFilter>(
        ci::CIFilter::filterWithName(QStringLiteral("CICheckerboardGenerator")));
    blendable->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(3, 4)), QStringLiteral("inputCenter"));
    blendable->setBlendFilterName(QStringLiteral("CIMultiplyBlendMode"));
    blendable->setPreserveTransparency(false);
    const GVLayerFilterChain chain{first, second, blendable};

    const QVariantList list = GVZaredaFilter::filterParameterListFromFilterChain(chain);
    ASSERT_EQ(list.size(), 3);
    const QVariantMap entry = list[1].toMap();
    EXPECT_EQ(entry.value(QStringLiteral("class")).toString(), QStringLiteral("GVZaredaFilter"));
    EXPECT_EQ(entry.value(QStringLiteral("name")).toString(), QStringLiteral("CIColorControls"));
    EXPECT_FALSE(entry.value(QStringLiteral("enabled")).toBool());
    EXPECT_TRUE(entry.value(QStringLiteral("params")).toMap().contains(QStringLiteral("inputSaturation")));

    // Through the stored bytes, as the native file keeps it.
    const QByteArray data = ns::PropertyList::dataWithPropertyList(list, ns::PropertyList::Format::XML);
    ASSERT_FALSE(data.isEmpty());
    const GVLayerFilterChain back = GVZaredaFilter::filterChainFromFilterParameterList(
        ns::PropertyList::propertyListWithData(data).toList());
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0]->name(), QStringLiteral("CIGaussianBlur"));
    EXPECT_DOUBLE_EQ(back[0]->valueForKey(QStringLiteral("inputRadius")).toDouble(), 7.0);
    EXPECT_FALSE(back[1]->isEnabled());
    EXPECT_NEAR(back[1]->valueForKey(QStringLiteral("inputSaturation")).toDouble(), 0.25, 1e-9);
    ASSERT_TRUE(back[2]->isBlendable());
    EXPECT_EQ(back[2]->blendFilterName(), QStringLiteral("CIMultiplyBlendMode"));
    EXPECT_FALSE(back[2]->preserveTransparency());
    EXPECT_EQ(back[2]->valueForKey(QStringLiteral("inputCenter")).value<ci::CIVector>().pointValue(),
              QPointF(3, 4));
}

TEST(GVZaredaFilter, StoredEntriesThatCannotBeMadeAreLeftOut) {
    QVariantList list{
        QVariantMap{{"class", "GVZaredaFilter"},
                    {"name", "NoSuchFilter"},
                    {"params", QVariantMap()},
                    {"enabled", true}},
        // A class name from the file never makes anything but the filter stack's own entries.
        QVariantMap{
            {"class", "QProcess"}, {"name", "CIGaussianBlur"}, {"params", QVariantMap()}, {"enabled", true}},
        QStringLiteral("not a dictionary"),
        // A value of the wrong kind is ignored; the filter keeps its default.
        QVariantMap{{"class", "GVZaredaFilter"},
                    {"name", "CIGaussianBlur"},
                    {"params", QVariantMap{{"inputRadius", QVariantList{1, 2}}}},
                    {"enabled", true}},
    };
    const GVLayerFilterChain chain = GVZaredaFilter::filterChainFromFilterParameterList(list);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0]->name(), QStringLiteral("CIGaussianBlur"));
}

// The layer stores the chain in application order (last entry first) and reads it back in chain order.
TEST(GVZaredaFilter, LayerChainRoundTripsThroughTheNativeAttributes) {
    GVZaredaFilter::installLayerCoders();
    auto database = KLDatabase::database();
    ASSERT_TRUE(database->open());
    ASSERT_TRUE(database->executeUpdate(
        QStringLiteral("create table layer_attributes ( id text, name text, value blob)")));
    auto layer = std::make_shared<GVLayer>();
    layer->setStyleChain({blur(1), blur(2), blur(3)});
    layer->setShowStyleChain(true);
    layer->setDirty(true);
    layer->writeToDatabase(*database);

    const QVariantList stored =
        ns::PropertyList::propertyListWithData(
            layer->dataForAttribute(QStringLiteral("orvia.layerStylesList"), *database))
            .toList();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_DOUBLE_EQ(stored[0].toMap().value("params").toMap().value("inputRadius").toDouble(), 3.0);

    auto reader = std::make_shared<GVLayer>();
    reader->setLayerId(layer->layerId());
    reader->readFromDatabase(*database);
    ASSERT_EQ(reader->styleChain().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(
            reader->styleChain()[size_t(i)]->valueForKey(QStringLiteral("inputRadius")).toDouble(), i + 1.0);
    EXPECT_TRUE(reader->showStyleChain());
    database->close();
}

TEST(GVZaredaFilter, CopiesScaleDistancesAndCanvasBounds) {
    auto filter = blur(4);
    filter->setCanvasBounds(QRectF(0, 0, 10, 20));
    auto copy = std::dynamic_pointer_cast<GVZaredaFilter>(filter->copyWithScale(3));
    ASSERT_TRUE(copy);
    EXPECT_DOUBLE_EQ(copy->valueForKey(QStringLiteral("inputRadius")).toDouble(), 12.0);
    EXPECT_EQ(copy->canvasBounds(), QRectF(0, 0, 30, 60));
    EXPECT_DOUBLE_EQ(filter->valueForKey(QStringLiteral("inputRadius")).toDouble(), 4.0);
    EXPECT_NE(copy->cifilter(), filter->cifilter());
}

TEST(GVZaredaFilter, UpdateRectanglesAndOutput) {
    GVLayer layer;
    auto filter = blur(5);
    EXPECT_EQ(filter->expandRectForUpdate(QRectF(10, 10, 1, 1), layer), QRectF(5, 5, 11, 11));
    auto invert = GVZaredaFilter::imageFilterWithName(QStringLiteral("CIColorInvert"));
    EXPECT_EQ(invert->expandRectForUpdate(QRectF(10, 10, 1, 1), layer), QRectF(10, 10, 1, 1));
    EXPECT_FALSE(invert->shouldUpdateWholeLayer());

    invert->setInputImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(QRectF(0, 0, 4, 4)));
    ci::CIImagePtr output = invert->outputImageAtScale(1);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->extent(), QRectF(0, 0, 4, 4));
}

} // namespace
