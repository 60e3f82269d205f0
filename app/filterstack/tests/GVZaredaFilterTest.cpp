/*
 * Checks the filter entries of a layer's style chain from creation to storage. Entries are made by
 * filter name or around an existing filter, get an input image and canvas bounds, and are drawn at
 * a scale, where a smaller scale works on a copy. Chains are turned into property lists and back,
 * also through XML and a layer's database attributes, with older forms and unusable entries among
 * them. Further tests cover the area to redraw after a change and which inputs shrink in a scaled
 * copy. The filters are looked up in a registry, so they must be registered before a test creates
 * one.
 */
#include "FilterStackTestSupport.h"

#include "ci/CIColor.h"
#include "ci/CIVector.h"
#include "database/KLDatabase.h"
#include "filters/GVLUTFilter.h"
#include "filterstack/GVCIFilterAdditions.h"
#include "filterstack/GVMRecompositeLayerFilter.h"
#include "foundation/KLFileUtilities.h"
#include "layers/GVLayer.h"
#include "ns/PropertyList.h"
#include "shell/GVApplication.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace filterstacktest;

namespace {

struct ZaredaFilterTest : ::testing::Test {
    // Entries are created by name, so the names have to be registered before a test body runs.
    void SetUp() override { registerTestFilters(); }
};

// A missing filter is recorded as a failure with its name and returned as null. An ASSERT cannot
// be used here, since it needs a function that returns nothing.
std::shared_ptr<GVZaredaFilter> made(const char *name) {
    auto filter = GVZaredaFilter::imageFilterWithName(QString::fromLatin1(name));
    EXPECT_TRUE(filter) << name;
    return filter;
}

// A variant that cannot be converted to a vector gives a default-constructed one, so a wrong type
// shows up as a wrong value in the comparison.
ci::CIVector vec(const QVariant &value) {
    return value.value<ci::CIVector>();
}

// ---- Creation and output ----

TEST_F(ZaredaFilterTest, CreationByNameChoosesTheEntryClass) {
    struct Case {
        const char *name;
        bool blendable;
    };
    // The generator and the redraw filter get the blendable entry. Filters that only change their
    // input get the base entry.
    for (const Case &c : {Case{"GVGridGenerator", true}, Case{"GVMRecompositeLayerFilter", true},
                          Case{"GVLevelsZaredaFilter", false}, Case{"CIColorInvert", false}}) {
        auto filter = made(c.name);
        ASSERT_TRUE(filter);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<GVBlendableZaredaFilter>(filter)), c.blendable) << c.name;
        EXPECT_TRUE(filter->isEnabled());
        EXPECT_EQ(filter->name(), QString::fromLatin1(c.name));
    }
    EXPECT_EQ(GVZaredaFilter::imageFilterWithName(QStringLiteral("NoSuchFilter")), nullptr);
    // Made around a filter: unchanged, a base entry even for a generator.
    auto grid = ci::CIFilter::filterWithName(QStringLiteral("GVGridGenerator"));
    auto wrapped = GVZaredaFilter::imageFilterFromCIFilter(grid);
    EXPECT_FALSE(std::dynamic_pointer_cast<GVBlendableZaredaFilter>(wrapped));
    // The entry holds the same filter object and not a copy, so changes to grid would show through
    // the entry.
    EXPECT_EQ(wrapped->cifilter(), grid);
    EXPECT_TRUE(GVZaredaFilter::isLayerStyle());
    EXPECT_EQ(made("GVMTranslateFilter")->localizedName(), QStringLiteral("Offset"));
    EXPECT_EQ(made("GVMRecompositeLayerFilter")->localizedName(), QStringLiteral("Redraw Layer"));
    EXPECT_EQ(made("GVMTranslateFilter")->localizedNameForAttributeKey(QStringLiteral("inputOffset")),
              QStringLiteral("Offset"));
    EXPECT_TRUE(made("CIColorInvert")->description().endsWith(QStringLiteral(" CIColorInvert")));
}

TEST_F(ZaredaFilterTest, AFilterWithoutANameAttributeIsNamedByItsClass) {
    class Nameless : public GVImageFilter {
    public:
        // The attribute map is empty, so there is no filter name to report and the entry has to
        // fall back on the class.
        Nameless() : GVImageFilter(QVariantMap{}, {ci::kCIInputImageKey}) {}
        ci::CIImagePtr outputImage() const override { return nullptr; }
    };
    auto entry = GVZaredaFilter::imageFilterFromCIFilter(std::make_shared<Nameless>());
    EXPECT_TRUE(entry->name().endsWith(QStringLiteral(" (Missing kCIAttributeFilterName)")));
}

TEST_F(ZaredaFilterTest, OutputAtAScaleRendersACopyOnlyBelowOne) {
    auto blur = made("CIGaussianBlur");
    blur->setValue(8.0, QStringLiteral("inputRadius"));
    blur->setCanvasBounds(QRectF(0, 0, 256, 256));
    auto editor = std::make_shared<EditorFake>();
    blur->setZaredaViewController(editor);
    // The editor hears of a new input at once, before any output is asked for.
    blur->setInputImage(solid({1, 0, 0, 1}, 256, 256));
    EXPECT_EQ(editor->inputChanges, 1);

    const ci::CIImagePtr full = blur->outputImageAtScale(1);
    ASSERT_TRUE(full);
    EXPECT_EQ(editor->outputChanges, 1);
    // The editor gets the output cropped to the canvas bounds, while the caller gets the whole
    // blurred image, which reaches past the 256 pixels of the input.
    EXPECT_EQ(editor->lastOutput->extent(), QRectF(0, 0, 256, 256));
    EXPECT_GT(full->extent().width(), 256); // uncropped

    // An odd canvas size makes the half a fraction, 127.5, so the rounding can be seen.
    blur->setCanvasBounds(QRectF(0, 0, 255, 255));
    // The caller supplies the input already reduced. Only the filter's own lengths and bounds are
    // scaled by outputImageAtScale().
    blur->setInputImage(solid({1, 0, 0, 1}, 128, 128));
    const ci::CIImagePtr half = blur->outputImageAtScale(0.5);
    ASSERT_TRUE(half);
    // The copy's canvas bounds are half the size, floored: 127.5 → 127.
    EXPECT_EQ(editor->lastOutput->extent(), QRectF(0, 0, 127, 127));
    EXPECT_DOUBLE_EQ(editor->lastScale, 0.5);
    // The radius shrinks for the drawing only.
    EXPECT_LT(half->extent().width(), full->extent().width());
    // The reduced radius belongs to the copy used for drawing. If it were set on the live filter,
    // each drawing at half size would halve the stored radius again.
    EXPECT_DOUBLE_EQ(blur->valueForKey(QStringLiteral("inputRadius")).toDouble(), 8.0);
    blur->setNeedsToUpdateImage();
    EXPECT_EQ(editor->filterChanges, 1);

    // A copy starts without canvas bounds and without an editor.
    auto copy = std::dynamic_pointer_cast<GVZaredaFilter>(blur->copy());
    EXPECT_EQ(copy->canvasBounds(), QRectF());
    EXPECT_FALSE(copy->zaredaViewController());
}

TEST_F(ZaredaFilterTest, AThrowingFilterGivesTheEmptyImage) {
    auto broken = made("GVTestThrowingFilter");
    broken->setInputImage(solid({1, 1, 1, 1}, 4, 4));
    const ci::CIImagePtr output = broken->outputImageAtScale(1);
    // The result is an image with an empty extent and not null, so the filters after a broken one
    // still get an input.
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->extent().isEmpty());
    // The blendable entry catches a throwing blend or generator the same way.
    auto blendable = std::make_shared<GVBlendableZaredaFilter>(
        ci::CIFilter::filterWithName(QStringLiteral("GVTestThrowingFilter")));
    blendable->setInputImage(solid({1, 1, 1, 1}, 4, 4));
    EXPECT_TRUE(blendable->outputImageAtScale(1));
}

TEST_F(ZaredaFilterTest, AnInputImageReachesOnlyFiltersThatTakeOne) {
    // Wrapping the generator gives a base entry around a filter without an image input, which is
    // the case to test here. The image is dropped and the editor is not told.
    auto generator = GVZaredaFilter::imageFilterFromCIFilter(
        ci::CIFilter::filterWithName(QStringLiteral("GVGridGenerator")));
    auto editor = std::make_shared<EditorFake>();
    generator->setZaredaViewController(editor);
    generator->setInputImage(solid({1, 1, 1, 1}, 4, 4));
    EXPECT_EQ(editor->inputChanges, 0);
    // A blendable entry hands its input to the blend only and tells nobody.
    auto blendable = made("GVGridGenerator");
    blendable->setZaredaViewController(editor);
    blendable->setInputImage(solid({1, 1, 1, 1}, 4, 4));
    EXPECT_EQ(editor->inputChanges, 0);
}

TEST_F(ZaredaFilterTest, TheOffsetFilterMovesItsInput) {
    auto offset = made("GVMTranslateFilter");
    // The default offset is zero, so a new entry leaves the image where it is.
    EXPECT_EQ(vec(offset->valueForKey(QStringLiteral("inputOffset"))).pointValue(), QPointF(0, 0));
    offset->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(10, -5)), QStringLiteral("inputOffset"));
    offset->setInputImage(solid({1, 0, 0, 1}, 20, 20));
    // Only the origin moves, from (0, 0) to (10, -5). The size stays 20 × 20.
    EXPECT_EQ(offset->outputImageAtScale(1)->extent(), QRectF(10, -5, 20, 20));
}

TEST_F(ZaredaFilterTest, TheRedrawLayerFilterDrawsTheUnfilteredLayerOverTheFiltersBeforeIt) {
    // A red 5 × 10 strip at the left of a 20 × 10 layer; the chain (applied last entry first) moves it
    // 10 to the right and inverts it, then redraws the layer.
    auto layer = std::make_shared<GVLayer>();
    auto offset = made("GVMTranslateFilter");
    offset->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(10, 0)), QStringLiteral("inputOffset"));
    auto invert = made("CIColorInvert");
    auto redraw = made("GVMRecompositeLayerFilter");
    // The list is in chain order and is applied from the back: offset, then invert, then redraw.
    layer->setStyleChain({redraw, invert, offset});
    layer->setShowStyleChain(true);
    const ci::CIImagePtr strip = solid({1, 0, 0, 1}, 5, 10);
    const ci::CIImagePtr result = layer->CIImageWithLayerStylesAppliedFromCIImage(strip, nullptr, 1);
    // The red strip covers x 0 to 5. The offset moves it to 10 to 15 and the inversion turns red
    // (1, 0, 0) into cyan (0, 1, 1). The redraw then puts the original strip on top at 0 to 5. So
    // x = 2 is red, x = 12 is cyan, and x = 7 lies in the gap between them and stays clear.
    expectPixel(renderPixel(result, 2, 5), {1, 0, 0, 1});  // the layer itself
    expectPixel(renderPixel(result, 12, 5), {0, 1, 1, 1}); // the moved, inverted copy
    expectPixel(renderPixel(result, 7, 5), {0, 0, 0, 0});
    // Outside a chain the filter passes its input.
    auto alone = ci::CIFilter::filterWithName(QStringLiteral("GVMRecompositeLayerFilter"));
    alone->setValue(QVariant::fromValue(strip), ci::kCIInputImageKey);
    // The pointers are compared: the very same image comes back, not a new one with equal pixels.
    EXPECT_EQ(alone->outputImage(), strip);
}

TEST_F(ZaredaFilterTest, BlendableEntriesBlendAndOverlay) {
    auto generator = std::dynamic_pointer_cast<GVBlendableZaredaFilter>(made("CIConstantColorGenerator"));
    ASSERT_TRUE(generator);
    EXPECT_FALSE(generator->preserveTransparency());
    // No name is set, yet blendFilter() already answers with the default. The saved form keeps
    // this difference by leaving the name out.
    EXPECT_EQ(generator->blendFilterName(), QString());
    EXPECT_EQ(generator->blendFilter()->name(), GVDefaultBlendableFilterBlendFilterThingFilter);
    generator->setValue(QVariant::fromValue(ci::CIColor(0, 0, 1, 1)), QStringLiteral("inputColor"));
    // A constant colour has no edges of its own, so the canvas bounds are set to an area that
    // contains both sample points.
    generator->setCanvasBounds(QRectF(0, 0, 10, 10));
    // The input covers the left half only.
    generator->setInputImage(solid({1, 0, 0, 1}, 5, 10));
    ci::CIImagePtr out = generator->outputImageAtScale(1);
    // The blue generator covers the canvas, both over the red input at x = 2 and over the clear
    // part at x = 7.
    expectPixel(renderPixel(out, 2, 2), {0, 0, 1, 1});
    expectPixel(renderPixel(out, 7, 2), {0, 0, 1, 1});
    generator->setPreserveTransparency(true);
    out = generator->outputImageAtScale(1);
    expectPixel(renderPixel(out, 2, 2), {0, 0, 1, 1});
    // With transparency preserved, the blue shows only where the input has pixels, so x = 7, right
    // of the 5 pixel wide input, is clear again.
    expectPixel(renderPixel(out, 7, 2), {0, 0, 0, 0});
    // Names: nothing gives the default, an unknown name the default as well.
    generator->setBlendFilterName(QStringLiteral("CIMultiplyBlendMode"));
    EXPECT_EQ(generator->blendFilter()->name(), QStringLiteral("CIMultiplyBlendMode"));
    generator->setBlendFilterName(QString());
    EXPECT_EQ(generator->blendFilter()->name(), GVDefaultBlendableFilterBlendFilterThingFilter);
    // This filter exists but is not one for blending, so a registered name alone is not enough.
    generator->setBlendFilterName(QStringLiteral("GVLevelsZaredaFilter"));
    EXPECT_EQ(generator->blendFilter()->name(), GVDefaultBlendableFilterBlendFilterThingFilter);

    // A copy carries the name, the flag and the blend's inputs.
    generator->setBlendFilterName(QStringLiteral("CIMultiplyBlendMode"));
    // The blend filter has been replaced since the last input was set, so the image is given again
    // for the copy to have something to carry over.
    generator->setInputImage(solid({1, 0, 0, 1}, 5, 10));
    auto copy = std::dynamic_pointer_cast<GVBlendableZaredaFilter>(generator->copyWithScale(0.5));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->blendFilterName(), QStringLiteral("CIMultiplyBlendMode"));
    EXPECT_TRUE(copy->preserveTransparency());
    // The copy needs a blend filter object of its own, or setting an input on one entry would
    // change the other.
    EXPECT_NE(copy->blendFilter(), generator->blendFilter());
    // The background keeps its 5 × 10 extent although the copy is made at 0.5: images are carried
    // over as they are.
    EXPECT_EQ(
        copy->blendFilter()->valueForKey(ci::kCIInputBackgroundImageKey).value<ci::CIImagePtr>()->extent(),
        QRectF(0, 0, 5, 10));
}

// ---- Saved form ----

ci::CIImagePtr pictureWithColours() {
    // The three colour components differ, so swapped channels would show when the stored image is
    // compared.
    return solid({0.2f, 0.4f, 0.6f, 1}, 8, 8);
}

TEST_F(ZaredaFilterTest, AChainRoundTripsThroughTheXMLPropertyList) {
    auto controls = made("CIColorControls");
    controls->setValue(0.25, QStringLiteral("inputSaturation"));
    auto grid = made("GVGridGenerator");
    // One entry is switched off and the other is left on, so a flag that is lost or given to the
    // wrong entry is noticed.
    grid->setIsEnabled(false);
    grid->setValue(QVariant::fromValue(ci::CIColor(0.5, 0.25, 1, 1)), QStringLiteral("inputColor"));
    grid->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(3, 4)), QStringLiteral("inputCenter"));

    // The list has the same order as the chain. Turning the order round is done by the layer when
    // it stores its attributes, not here.
    const QVariantList list = GVZaredaFilter::filterParameterListFromFilterChain({controls, grid});
    ASSERT_EQ(list.size(), 2);
    const QVariantMap first = list[0].toMap(), second = list[1].toMap();
    // The map returns its keys sorted, so they can be compared with a sorted list. Any further key
    // would fail the test.
    EXPECT_EQ(QStringList(first.keys()), (QStringList{"class", "enabled", "name", "params"}));
    EXPECT_EQ(first.value("class").toString(), QStringLiteral("GVZaredaFilter"));
    EXPECT_EQ(second.value("class").toString(), QStringLiteral("GVBlendableZaredaFilter"));
    EXPECT_TRUE(first.value("enabled").toBool());
    EXPECT_FALSE(second.value("enabled").toBool());
    const QVariantMap params = second.value("params").toMap();
    EXPECT_EQ(params.value("CIAttributeFilterName").toString(), QStringLiteral("GVGridGenerator"));
    // A vector of two components is stored with X and Y only. Z and W appear when the vector has
    // four.
    EXPECT_EQ(params.value("inputCenter").toMap(), (QVariantMap{{"X", 3.0f}, {"Y", 4.0f}}));
    EXPECT_EQ(params.value("inputColor").toString(), ci::CIColor(0.5, 0.25, 1, 1).stringRepresentation());
    // The transparency flag is stored under the name "shouldOverlay", among the parameters and not
    // beside them.
    EXPECT_EQ(params.value("shouldOverlay").toBool(), false);
    // The default blend is stored by leaving the name out, and it reads back as an empty name
    // below.
    EXPECT_FALSE(params.contains("blendFilterName"));
    // The input image is handed to the filter when the chain is drawn, so it is no part of the
    // saved form.
    EXPECT_FALSE(first.value("params").toMap().contains("inputImage"));

    // Going through the XML bytes shows that the list holds nothing but property list types. A
    // direct hand-over of the variants would hide a value that cannot be written.
    const QByteArray data = ns::PropertyList::dataWithPropertyList(list, ns::PropertyList::Format::XML);
    ASSERT_FALSE(data.isEmpty());
    const GVLayerFilterChain back = GVZaredaFilter::filterChainFromFilterParameterList(
        ns::PropertyList::propertyListWithData(data).toList());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_FALSE(back[0]->isBlendable());
    EXPECT_TRUE(back[1]->isBlendable());
    EXPECT_TRUE(back[0]->isEnabled());
    EXPECT_FALSE(back[1]->isEnabled());
    // The value is compared with a small tolerance, while the colour below is compared exactly.
    // Its components 0.5, 0.25 and 1 have exact binary forms and lose nothing on the way through
    // text.
    EXPECT_NEAR(back[0]->valueForKey("inputSaturation").toDouble(), 0.25, 1e-6);
    EXPECT_EQ(vec(back[1]->valueForKey("inputCenter")), ci::CIVector::vectorWithX(3, 4));
    EXPECT_EQ(back[1]->valueForKey("inputColor").value<ci::CIColor>(), ci::CIColor(0.5, 0.25, 1, 1));
    EXPECT_FALSE(back[1]->preserveTransparency());
    EXPECT_EQ(back[1]->blendFilterName(), QString());
    // An empty chain and an empty list are valid and give an empty result in both directions.
    EXPECT_TRUE(GVZaredaFilter::filterParameterListFromFilterChain({}).isEmpty());
    EXPECT_TRUE(GVZaredaFilter::filterChainFromFilterParameterList({}).empty());
}

// Builds a stored entry whose "name" repeats the filter name in the parameters. Passing an invalid
// QVariant as enabled leaves that key out, which is different from storing false.
QVariantMap entry(const QString &className, const QVariantMap &params, const QVariant &enabled = true) {
    QVariantMap e{{"class", className}, {"name", params.value("CIAttributeFilterName")}, {"params", params}};
    if (enabled.isValid()) e.insert("enabled", enabled);
    return e;
}

// Reads one entry back. It returns null when the entry was dropped, so callers assert on the
// result before using it.
std::shared_ptr<GVLayerFilterInterface> readOne(const QVariantMap &e) {
    const GVLayerFilterChain chain = GVZaredaFilter::filterChainFromFilterParameterList({e});
    return chain.size() == 1 ? chain.front() : nullptr;
}

TEST_F(ZaredaFilterTest, StoredEntriesReadByTheRules) {
    // Legacy class names, and a missing "enabled".
    auto legacy = readOne(entry("GVFilterCIFilterWrapper", {{"CIAttributeFilterName", "CIColorInvert"}}));
    ASSERT_TRUE(legacy);
    // Each older class name has to lead to its own kind of entry: the plain one to a base entry,
    // the blendable one to a blendable entry.
    EXPECT_FALSE(legacy->isBlendable());
    auto legacyBlendable =
        readOne(entry("GVBlendableFilterCIFilterWrapper", {{"CIAttributeFilterName", "GVGridGenerator"}}));
    ASSERT_TRUE(legacyBlendable);
    EXPECT_TRUE(legacyBlendable->isBlendable());
    auto noFlag = readOne(entry("GVZaredaFilter", {{"CIAttributeFilterName", "CIColorInvert"}}, QVariant()));
    ASSERT_TRUE(noFlag);
    // An entry without the flag reads as switched off, not on.
    EXPECT_FALSE(noFlag->isEnabled());

    // Older key names of the cloud noise, an existing new key winning.
    const QVariantMap upgraded =
        GVZaredaFilter::fixInputValuesForInputPrefix({{"CIAttributeFilterName", "GVPerlinNoise"},
                                                      {"power", 0.3},
                                                      {"scale", 7},
                                                      {"seed", 9},
                                                      {"inputScale", 11}});
    // "power" and "seed" move to their names with the prefix. "scale" finds "inputScale" already
    // present, so 11 wins and the old key stays in the map with its 7.
    EXPECT_EQ(upgraded.value("inputPower").toDouble(), 0.3);
    EXPECT_EQ(upgraded.value("inputSeed").toInt(), 9);
    EXPECT_EQ(upgraded.value("inputScale").toInt(), 11);
    EXPECT_EQ(upgraded.value("scale").toInt(), 7);
    EXPECT_FALSE(upgraded.contains("power"));
    auto noise =
        readOne(entry("GVBlendableZaredaFilter", {{"CIAttributeFilterName", "GVPerlinNoise"}, {"seed", 9}}));
    ASSERT_TRUE(noise);
    // The same renaming has to happen when a whole entry is read, not only when the helper is
    // called directly.
    EXPECT_EQ(noise->valueForKey("inputSeed").toInt(), 9);

    // The renamed filter.
    auto renamed = readOne(entry("GVZaredaFilter", {{"CIAttributeFilterName", "GVColorOutFilter"}}));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->name(), QStringLiteral("GVTransparentomaticFilter"));

    // Four components keep Z and W; an absent vector keeps the default (no zero vector).
    auto rectangle =
        readOne(entry("GVBlendableZaredaFilter", {{"CIAttributeFilterName", "GVGridGenerator"}}));
    const ci::CIVector centreDefault = vec(rectangle->valueForKey("inputCenter"));
    EXPECT_EQ(vectorWithPropertyList({{"X", 1}, {"Y", 2}, {"Z", 3}, {"W", 4}}),
              ci::CIVector::vectorWithX(1, 2, 3, 4));
    EXPECT_EQ(propertyListRepresentation(ci::CIVector::vectorWithX(1, 2, 3, 4)),
              (QVariantMap{{"X", 1.0f}, {"Y", 2.0f}, {"Z", 3.0f}, {"W", 4.0f}}));
    // Three keys without a Z give a Z of zero. The 5 stored under the other key must not slip in
    // as the third component.
    EXPECT_EQ(vectorWithPropertyList({{"X", 1}, {"Y", 2}, {"other", 5}}), ci::CIVector::vectorWithX(1, 2, 0));
    auto grid = made("GVGridGenerator");
    // The stored entry names no centre, so the expected value is taken from a newly made filter
    // and not written out here.
    EXPECT_EQ(centreDefault, vec(grid->valueForKey("inputCenter")));

    // A stored source-atop blend reads as source-over with transparency preserved and writes back so.
    auto atop = readOne(entry("GVBlendableZaredaFilter", {{"CIAttributeFilterName", "GVGridGenerator"},
                                                          {"blendFilterName", "CISourceAtopCompositing"},
                                                          {"shouldOverlay", false}}));
    ASSERT_TRUE(atop);
    EXPECT_EQ(atop->blendFilterName(), QStringLiteral("CISourceOverCompositing"));
    // The stored flag says false, but source-atop draws only where the backdrop has pixels, so the
    // replacement by source-over has to switch the flag on to keep the same picture.
    EXPECT_TRUE(atop->preserveTransparency());
    const QVariantMap written =
        GVZaredaFilter::filterParameterListFromFilterChain({atop}).front().toMap().value("params").toMap();
    // Writing gives the new form, so after one round trip the older blend name is gone from the
    // parameters.
    EXPECT_EQ(written.value("blendFilterName").toString(), QStringLiteral("CISourceOverCompositing"));
    EXPECT_TRUE(written.value("shouldOverlay").toBool());

    // Only compositing filters of the blend table are made from a stored blend name.
    auto multiply = readOne(entry("GVBlendableZaredaFilter", {{"CIAttributeFilterName", "GVGridGenerator"},
                                                              {"blendFilterName", "CIMultiplyBlendMode"}}));
    EXPECT_EQ(multiply->blendFilterName(), QStringLiteral("CIMultiplyBlendMode"));
    auto refused = std::dynamic_pointer_cast<GVBlendableZaredaFilter>(
        readOne(entry("GVBlendableZaredaFilter", {{"CIAttributeFilterName", "GVGridGenerator"},
                                                  {"blendFilterName", "GVLevelsZaredaFilter"}})));
    ASSERT_TRUE(refused);
    // The entry itself is kept. Only its blend is replaced, by source-over, and the name it
    // reports matches the filter it uses.
    EXPECT_EQ(refused->blendFilterName(), QStringLiteral("CISourceOverCompositing"));
    EXPECT_EQ(refused->blendFilter()->name(), QStringLiteral("CISourceOverCompositing"));
}

TEST_F(ZaredaFilterTest, AnImageInputRoundTripsAsTIFFData) {
    auto blend = made("CIBlendWithMask");
    // A mask is an input the user chose, so it is stored with the entry, unlike the input image
    // that the chain supplies.
    blend->setValue(QVariant::fromValue(pictureWithColours()), ci::kCIInputMaskImageKey);
    const QVariantMap params =
        GVZaredaFilter::filterParameterListFromFilterChain({blend}).front().toMap().value("params").toMap();
    ASSERT_EQ(params.value("inputMaskImage").typeId(), QMetaType::QByteArray);
    // A TIFF file starts with "II*" in little-endian order or with "MM" in big-endian order.
    // Either is accepted.
    EXPECT_TRUE(params.value("inputMaskImage").toByteArray().startsWith("II*") ||
                params.value("inputMaskImage").toByteArray().startsWith("MM"));
    // The parameters are put into a new entry just as they were written, which makes this a full
    // round trip of the image.
    auto back = readOne(entry("GVZaredaFilter", params));
    ASSERT_TRUE(back);
    const ci::CIImagePtr image = back->valueForKey("inputMaskImage").value<ci::CIImagePtr>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->extent(), QRectF(0, 0, 8, 8));
    const Pixel p = renderPixelSRGB(ci::CIImagePtr(image), 3, 3);
    const Pixel q = renderPixelSRGB(pictureWithColours(), 3, 3);
    // The tolerance is one and a half steps of an 8-bit channel, enough for rounding in storage
    // but not for a change of colour space.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(p[size_t(c)], q[size_t(c)], 1.5 / 255) << c;
}

TEST_F(ZaredaFilterTest, EntriesThatCannotBeRebuiltAreDroppedWithOneAlertEach) {
    Registrations &r = Registrations::shared();
    const QVariantList list{
        entry("GVZaredaFilter", {{"CIAttributeFilterName", "CIColorInvert"}}),
        entry("GVZaredaFilter", {{"CIAttributeFilterName", "NoSuchFilter"}}),
        // A class of the program that is no entry class is never made.
        entry("QProcess", {{"CIAttributeFilterName", "CIGaussianBlur"}}),
        QStringLiteral("not a dictionary"),
        entry("GVZaredaFilter",
              {{"CIAttributeFilterName", "CIGaussianBlur"}, {"inputRadius", QVariantList{1, 2}}}),
    };
    // The alert count is shared by all tests in the process, so the difference is used and not the
    // count itself.
    const int before = r.alerts;
    const GVLayerFilterChain chain = GVZaredaFilter::filterChainFromFilterParameterList(list);
    // Of the five entries, the first and the last survive. The last has a readable filter and one
    // unusable value, and such a value does not cost the whole entry.
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->name(), QStringLiteral("CIColorInvert"));
    EXPECT_EQ(chain[1]->name(), QStringLiteral("CIGaussianBlur"));
    // A value of the wrong kind leaves the default.
    EXPECT_DOUBLE_EQ(chain[1]->valueForKey("inputRadius").toDouble(), 10.0);
    // The three alerts belong to the unknown filter, the class that is not an entry class and the
    // string in place of a dictionary. The wrong radius raises none.
    EXPECT_EQ(r.alerts - before, 3);
    EXPECT_TRUE(r.alertTexts.last().isEmpty() ||
                r.alertTexts.contains(QStringLiteral("This image contains a layer style “NoSuchFilter” that "
                                                     "is not available. It's possible it is around "
                                                     "in a newer version of Orvia")));

    // In automated-test mode no alert shows.
    GVApplication::beginAutomatedTest();
    // The same list is read again: the chain must come out the same while the count stands still,
    // so the mode silences the alerts and leaves the reading alone.
    const int during = r.alerts;
    EXPECT_EQ(GVZaredaFilter::filterChainFromFilterParameterList(list).size(), 2u);
    EXPECT_EQ(r.alerts, during);
    // The mode applies to the whole program and would silence the alerts of later tests.
    GVApplication::endAutomatedTest();
}

TEST_F(ZaredaFilterTest, ListsWrittenByEarlierBuildsReadWithTheSameValues) {
    // The form earlier builds wrote: the filter named by "name", vectors as text, the blendable
    // entry's name and flag beside "params".
    const QVariantList list{
        QVariantMap{{"class", "GVZaredaFilter"},
                    {"name", "CIGaussianBlur"},
                    {"params", QVariantMap{{"inputRadius", 7.0}}},
                    {"enabled", true}},
        QVariantMap{{"class", "GVBlendableZaredaFilter"},
                    {"name", "GVGridGenerator"},
                    {"params", QVariantMap{{"inputCenter", "[3 4]"}, {"inputColor", "0.5 0.25 1 1"}}},
                    {"enabled", false},
                    {"blendFilterName", "CIMultiplyBlendMode"},
                    {"preserveTransparency", true}},
    };
    const GVLayerFilterChain chain = GVZaredaFilter::filterChainFromFilterParameterList(list);
    ASSERT_EQ(chain.size(), 2u);
    // The radius 7 differs from the filter's default of 10, so a parameter that was not read
    // cannot go unnoticed.
    EXPECT_DOUBLE_EQ(chain[0]->valueForKey("inputRadius").toDouble(), 7.0);
    EXPECT_TRUE(chain[0]->isEnabled());
    EXPECT_TRUE(chain[1]->isBlendable());
    EXPECT_FALSE(chain[1]->isEnabled());
    // The text "[3 4]" has to give the same vector as the map with X and Y in the present form.
    EXPECT_EQ(vec(chain[1]->valueForKey("inputCenter")), ci::CIVector::vectorWithX(3, 4));
    EXPECT_EQ(chain[1]->valueForKey("inputColor").value<ci::CIColor>(), ci::CIColor(0.5, 0.25, 1, 1));
    EXPECT_EQ(chain[1]->blendFilterName(), QStringLiteral("CIMultiplyBlendMode"));
    EXPECT_TRUE(chain[1]->preserveTransparency());
}

TEST_F(ZaredaFilterTest, TransformsAndTheScriptCheck) {
    const QTransform good = testVokettTransform();
    // The check accepts exactly the transform its partner makes. The identity and a null pointer
    // are both answered with false.
    EXPECT_TRUE(testVokettTransformIsGood(&good));
    const QTransform identity;
    EXPECT_FALSE(testVokettTransformIsGood(&identity));
    EXPECT_FALSE(testVokettTransformIsGood(nullptr));
    EXPECT_EQ(attributeKeysForDefaultTextureImages().size(), 5);
    auto shaded = ci::CIFilter::filterWithName(QStringLiteral("CIColorInvert"));
    // The default picture is chosen by the input's key: one filter gets two different resources
    // here although it declares neither input.
    EXPECT_EQ(defaultInputImageResourceForAttributeKey(*shaded, "inputShadingImage"), "Default_Shading.tif");
    EXPECT_EQ(defaultInputImageResourceForAttributeKey(*shaded, "inputBackgroundImage"), "Orvia_512x512.png");
    EXPECT_FALSE(
        shouldScaleWithCanvas(*ci::CIFilter::filterWithName(QStringLiteral("GVLevelsZaredaFilter"))));
    EXPECT_TRUE(shouldScaleWithCanvas(*shaded));
}

// ---- Update areas and scaled copies ----

TEST_F(ZaredaFilterTest, UpdateRectanglesFollowTheOrderedRules) {
    GVLayer layer;
    const QRectF r(100, 100, 10, 10);
    auto shadow = made("GVShadowFilter");
    shadow->setValue(5.0, QStringLiteral("inputShadowRadius"));
    shadow->setValue(3.0, QStringLiteral("inputShadowOffsetX"));
    shadow->setValue(-8.0, QStringLiteral("inputShadowOffsetY"));
    // The growth is 18 on all four sides although the offsets are 3 and -8, so the area covers the
    // shadow whichever way it falls.
    EXPECT_EQ(shadow->expandRectForUpdate(r, layer), r.adjusted(-18, -18, 18, 18));
    auto clamp = made("GVGaussianBlurClampFilter");
    clamp->setValue(10.0, ci::kCIInputRadiusKey);
    // This filter grows the area by twice its radius: 2 × 10 = 20 on every side.
    EXPECT_EQ(clamp->expandRectForUpdate(r, layer), r.adjusted(-20, -20, 20, 20));
    // Levels change each pixel in place, so nothing outside the changed area has to be redrawn.
    EXPECT_EQ(made("GVLevelsZaredaFilter")->expandRectForUpdate(r, layer), r);
    EXPECT_EQ(made("GVGridGenerator")->expandRectForUpdate(r, layer), r);

    // The probe: a blur spreads a clear pixel by its reach.
    auto blur = made("CIGaussianBlur");
    blur->setValue(4.0, QStringLiteral("inputRadius"));
    const QRectF grown = blur->expandRectForUpdate(r, layer);
    // Only the direction is checked. The exact reach depends on how the blur is computed.
    EXPECT_TRUE(grown.contains(r));
    EXPECT_GT(grown.width(), r.width());
    // ... on a copy: the live filter's input image is untouched.
    const ci::CIImagePtr live = solid({1, 0, 0, 1}, 4, 4);
    blur->setInputImage(live);
    // Called for its side effect alone, since the question is whether it leaves the live input in
    // place.
    blur->expandRectForUpdate(r, layer);
    // The same image object must still be there. If the probe ran on the live filter, its clear
    // test image would replace the layer's picture.
    EXPECT_EQ(blur->cifilter()->valueForKey(ci::kCIInputImageKey).value<ci::CIImagePtr>(), live);
    // The inversion changes no position, but it goes through the probe and gets a margin of one
    // pixel, unlike the levels filter above, whose area is returned unchanged.
    EXPECT_EQ(made("CIColorInvert")->expandRectForUpdate(r, layer), r.adjusted(-1, -1, 1, 1));
    // A distortion answers the extent of its output for a clear input covering R, again on a copy.
    auto pinch = made("CIPinchDistortion");
    pinch->setInputImage(live);
    EXPECT_EQ(pinch->expandRectForUpdate(r, layer), r.adjusted(-5, -5, 5, 5));
    EXPECT_EQ(pinch->cifilter()->valueForKey(ci::kCIInputImageKey).value<ci::CIImagePtr>(), live);

    // Whole-layer updates.
    auto generator = made("GVGridGenerator");
    // A blended generator also paints where the layer is clear, so a change can show anywhere.
    // Once transparency is preserved, it shows only where the layer has pixels and the changed
    // area is enough.
    EXPECT_TRUE(generator->shouldUpdateWholeLayer());
    generator->setPreserveTransparency(true);
    EXPECT_FALSE(generator->shouldUpdateWholeLayer());
    // A kaleidoscope repeats one part of the picture in many places, so a small change can appear
    // far away. An inversion changes only the pixel itself.
    EXPECT_TRUE(made("CIKaleidoscope")->shouldUpdateWholeLayer());
    EXPECT_FALSE(made("CIColorInvert")->shouldUpdateWholeLayer());
}

TEST_F(ZaredaFilterTest, ScaledCopiesScaleOnlyMeasuresOfLength) {
    auto grid = made("GVGridGenerator");
    grid->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(10, 20)), QStringLiteral("inputCenter"));
    grid->setValue(QVariant::fromValue(ci::CIColor(0.1, 0.2, 0.3, 1)), QStringLiteral("inputColor"));
    auto half = std::dynamic_pointer_cast<GVZaredaFilter>(grid->copyWithScale(0.5));
    // The centre is a position and halves from (10, 20) to (5, 10). The colour beside it must not
    // be halved, or reduced drawings would come out darker.
    EXPECT_EQ(vec(half->valueForKey("inputCenter")), ci::CIVector::vectorWithX(5, 10, 0, 0));
    EXPECT_EQ(half->valueForKey("inputColor").value<ci::CIColor>(), ci::CIColor(0.1, 0.2, 0.3, 1));
    // The source entry keeps its own centre, so making a copy has no effect on it.
    EXPECT_EQ(vec(grid->valueForKey("inputCenter")), ci::CIVector::vectorWithX(10, 20));

    auto hue = made("GVAffineRotateFilter");
    hue->setValue(1.2, QStringLiteral("inputAngle"));
    // An angle is the same at every size, so it does not scale.
    EXPECT_NEAR(hue->copyWithScale(0.5)->valueForKey("inputAngle").toDouble(), 1.2, 1e-9);

    // The levels filter keeps every input; only its canvas bounds halve.
    auto levels = made("GVLevelsZaredaFilter");
    levels->setCanvasBounds(QRectF(0, 0, 100, 60));
    auto levelsCopy = std::dynamic_pointer_cast<GVZaredaFilter>(levels->copyWithScale(0.5));
    // The bounds go from 100 × 60 to 50 × 30.
    EXPECT_EQ(levelsCopy->canvasBounds(), QRectF(0, 0, 50, 30));
    // All inputs are compared, so a key added to the filter later is covered without a change
    // here.
    for (const QString &key : levels->inputKeys())
        EXPECT_EQ(levelsCopy->valueForKey(key), levels->valueForKey(key)) << key.toStdString();

    // The tilt-shift scales everything but its width and the inputs no filter scales.
    auto tilt = made("GVTiltShiftFilter");
    auto tiltCopy = tilt->copyWithScale(0.5);
    for (const QString &key : tilt->inputKeys()) {
        // No input image has been set, and images are not numbers to be halved, so this key is
        // skipped.
        if (key == ci::kCIInputImageKey) continue;
        const QVariant before = tilt->valueForKey(key), after = tiltCopy->valueForKey(key);
        // These two keep their value exactly. The other inputs fall into the branches below and
        // must be halved, vectors checked by their X.
        if (key == QLatin1String("inputWidth") || key == QLatin1String("inputIntensity")) {
            EXPECT_EQ(after.toDouble(), before.toDouble());
        } else if (before.typeId() == qMetaTypeId<ci::CIVector>()) {
            EXPECT_DOUBLE_EQ(vec(after).X(), vec(before).X() * 0.5) << key.toStdString();
        } else {
            EXPECT_NEAR(after.toDouble(), before.toDouble() * 0.5, 1e-5) << key.toStdString();
        }
    }

    // Seeds, blend codes and the colour matrix's vectors survive.
    for (const char *name : {"GVRandomNoise", "GVPerlinNoise", "GVSimpleFilmGrainFilter"}) {
        auto noise = made(name);
        // Halving the seed 37 would give 18.5 and another noise pattern, so a reduced drawing
        // would no longer look like the full one.
        noise->setValue(37, QStringLiteral("inputSeed"));
        EXPECT_EQ(noise->copyWithScale(0.5)->valueForKey("inputSeed").toDouble(), 37.0) << name;
    }
    auto overlay = made("GVColorOverlayFilter");
    // The code picks a blend and is no length: a halved 12 would be 6, which is another code.
    overlay->setValue(12, QStringLiteral("inputBlendFilterCode"));
    EXPECT_EQ(overlay->copyWithScale(0.5)->valueForKey("inputBlendFilterCode").toDouble(), 12.0);
    auto matrix = made("CIColorMatrix");
    // The vectors are colour factors. They have the same type as a position but must come through
    // unchanged, or the copy would change the colours.
    auto matrixCopy = matrix->copyWithScale(0.5);
    for (const char *key :
         {"inputRVector", "inputGVector", "inputBVector", "inputAVector", "inputBiasVector"})
        EXPECT_EQ(vec(matrixCopy->valueForKey(key)), vec(matrix->valueForKey(key))) << key;

    // A blur's radius scales; a boolean stays.
    auto blur = made("CIGaussianBlur");
    blur->setValue(8.0, QStringLiteral("inputRadius"));
    // The radius is a length: 8 at half size is 4.
    EXPECT_DOUBLE_EQ(blur->copyWithScale(0.5)->valueForKey("inputRadius").toDouble(), 4.0);
}

TEST_F(ZaredaFilterTest, ABooleanTypedNumberNeverScales) {
    // A filter with two plain numbers that differ only in their declared attribute type, boolean
    // and distance, so the type alone decides which one scales.
    class Switching : public GVImageFilter {
    public:
        Switching()
            : GVImageFilter(
                  classAttributes(QStringLiteral("GVTestSwitchingFilter"), QStringLiteral("Switching"), {},
                                  {},
                                  {imageInput(ci::kCIInputImageKey),
                                   numberInput(QStringLiteral("inputFlag"), ci::kCIAttributeTypeBoolean,
                                               QStringLiteral("Flag"), 1, 0, 1, 0, 1),
                                   numberInput(QStringLiteral("inputLength"), ci::kCIAttributeTypeDistance,
                                               QStringLiteral("Length"), 6, 0, 10, 0, 10)}),
                  {ci::kCIInputImageKey, QStringLiteral("inputFlag"), QStringLiteral("inputLength")}) {}
        ci::CIImagePtr outputImage() const override { return imageValue(ci::kCIInputImageKey); }
    };
    ci::CIFilter::registerFilterName(QStringLiteral("GVTestSwitchingFilter"),
                                     [] { return std::make_shared<Switching>(); });
    auto filter = made("GVTestSwitchingFilter");
    auto copy = filter->copyWithScale(0.5);
    // Halving the flag would give 0.5, which is neither on nor off. It stays 1, while the length
    // goes from 6 to 3.
    EXPECT_EQ(copy->valueForKey("inputFlag").toDouble(), 1.0);
    EXPECT_EQ(copy->valueForKey("inputLength").toDouble(), 3.0);
}

// The layer stores the chain last entry first and reads it back in chain order.
TEST_F(ZaredaFilterTest, LayerChainRoundTripsThroughTheNativeAttributes) {
    auto database = KLDatabase::database();
    ASSERT_TRUE(database->open());
    // The layer writes its attributes into this table, one named value for each layer id, so it
    // has to exist before the layer is written.
    ASSERT_TRUE(database->executeUpdate(
        QStringLiteral("create table layer_attributes ( id text, name text, value blob)")));
    auto layer = std::make_shared<GVLayer>();
    GVLayerFilterChain chain;
    // The radius marks the position in the chain, so the order can be read off the values after
    // storing.
    for (double radius : {1.0, 2.0, 3.0}) {
        auto blur = made("CIGaussianBlur");
        blur->setValue(radius, QStringLiteral("inputRadius"));
        chain.push_back(blur);
    }
    layer->setStyleChain(chain);
    layer->setShowStyleChain(true);
    layer->setDirty(true);
    layer->writeToDatabase(*database);

    const QVariantList stored =
        ns::PropertyList::propertyListWithData(
            layer->dataForAttribute(QStringLiteral("orvia.layerStylesList"), *database))
            .toList();
    ASSERT_EQ(stored.size(), 3);
    // The chain was 1, 2, 3, so the first stored entry has radius 3.
    EXPECT_DOUBLE_EQ(stored[0].toMap().value("params").toMap().value("inputRadius").toDouble(), 3.0);

    auto reader = std::make_shared<GVLayer>();
    // Attributes are found by layer id, so the reading layer takes over the id of the one that was
    // written.
    reader->setLayerId(layer->layerId());
    reader->readFromDatabase(*database);
    ASSERT_EQ(reader->styleChain().size(), 3u);
    // The reversed order is turned back on reading: index 0 has radius 1, index 1 has 2 and index
    // 2 has 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(
            reader->styleChain()[size_t(i)]->valueForKey(QStringLiteral("inputRadius")).toDouble(), i + 1.0);
    EXPECT_TRUE(reader->showStyleChain());
    database->close();
}

} // namespace

namespace {

TEST(GVCIFilterAdditions, TheDefaultImagesAreResourcesOfTheProgram) {
    // This test does not use the fixture, so it sees to the registration itself.
    registerOnce();
    auto material = ci::CIFilter::filterWithName(QStringLiteral("CIColorInvert"));
    for (const char *key : {"inputDisplacementImage", "inputMaskImage", "inputTexture", "inputGradientImage",
                            "inputShadingImage", "inputBackgroundImage"}) {
        // A resource that could not be loaded would show up as a null image, and one that loaded
        // without content as an empty extent. Both are checked for every key.
        const ci::CIImagePtr image = defaultInputImageForAttributeKey(*material, QString::fromLatin1(key));
        ASSERT_TRUE(image) << key;
        EXPECT_FALSE(image->extent().isEmpty()) << key;
    }
    EXPECT_EQ(defaultInputImageForAttributeKey(*material, "inputBackgroundImage")->extent(),
              QRectF(0, 0, 512, 512));
}

} // namespace

TEST_F(ZaredaFilterTest, ALookUpTableEntryKeepsItsFileAndHandsItsTableToScaledCopies) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("invert.cube"));
    {
        // The inner scope closes the file, so the whole text is on disk before anything refers to
        // the file or reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A table of size 2 has 2 × 2 × 2 = 8 rows, with red changing fastest. The first row is
        // for black and gives 1 1 1, and the last is for white and gives 0 0 0, so the table
        // inverts the colours.
        file.write("LUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n");
    }
    auto entry = made("GVLUTFilter");
    ASSERT_TRUE(entry);
    // The input holds a reference to the file and not the table, so the numbers themselves are not
    // in the stored form.
    const QByteArray bookmark = GVBookmarkDataFromURL(QUrl::fromLocalFile(path));
    entry->setValue(bookmark, QStringLiteral("inputLUTDataBookmarkURL"));
    entry->setValue(0.25, QStringLiteral("inputOpacity"));

    // The stored form keeps the file reference, the opacity and the blend code.
    const GVLayerFilterChain rebuilt = GVZaredaFilter::filterChainFromFilterParameterList(
        GVZaredaFilter::filterParameterListFromFilterChain({entry}));
    // The file still exists here, so the rebuilt entry can be checked under ordinary conditions.
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(rebuilt[0]->valueForKey(QStringLiteral("inputLUTDataBookmarkURL")).toByteArray(), bookmark);
    EXPECT_DOUBLE_EQ(rebuilt[0]->valueForKey(QStringLiteral("inputOpacity")).toDouble(), 0.25);

    // The scaled copy uses the source's table, so it still works once the file is gone.
    auto *source = dynamic_cast<GVLUTFilter *>(entry->cifilter().get());
    ASSERT_TRUE(source);
    // The table is fetched from the source while the file can still be read. After the file is
    // removed, it is the only place the copy can get it from.
    const GVLUTTableRef table = source->processingLUT();
    ASSERT_TRUE(table);
    ASSERT_TRUE(QFile::remove(path));
    const auto scaled = std::dynamic_pointer_cast<GVZaredaFilter>(entry->copyWithScale(0.5));
    ASSERT_TRUE(scaled);
    auto *copy = dynamic_cast<GVLUTFilter *>(scaled->cifilter().get());
    ASSERT_TRUE(copy);
    // The copy answers with the same table as the source, not one read again, which would fail
    // now.
    EXPECT_EQ(copy->processingLUT(), table);
}
