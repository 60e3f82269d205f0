#include "GroupTestSupport.h"
#include "layers/GVDrawingContext.h"

using namespace group_test;

namespace {

// Standard separable screen of straight components.
float screen(float b, float s) {
    return b + s - b * s;
}

} // namespace

TEST(GVGroupLayerCompositing, PassThroughGroupLetsAMultiplyChildDarkenTheLayerBelow) {
    GroupFixture f;
    f.addBitmap(f.base(), 0.6, 0.6, 0.6);
    auto group = f.addGroup(f.base());
    f.addBitmap(*group, 0.5, 1.0, 0.2, 1, 1);
    ASSERT_FALSE(group->needsSubComposite());
    const Pixel expected{0.3f, 0.6f, 0.12f, 1};
    EXPECT_TRUE(near(render(f.composite(), 2, 2), expected));
    EXPECT_TRUE(near(render(f.screenComposite(), 2, 2), expected));

    // The same child straight in the base group gives the same picture.
    GroupFixture plain;
    plain.addBitmap(plain.base(), 0.6, 0.6, 0.6);
    plain.addBitmap(plain.base(), 0.5, 1.0, 0.2, 1, 1);
    EXPECT_TRUE(near(render(plain.composite(), 2, 2), expected));
}

TEST(GVGroupLayerCompositing, NormalModeGroupIsolatesItsChildrenFromTheLayersBelow) {
    GroupFixture f;
    f.addBitmap(f.base(), 0.6, 0.6, 0.6);
    auto group = f.addGroup(f.base(), 0);
    f.addBitmap(*group, 0.5, 1.0, 0.2, 1, 1);
    ASSERT_TRUE(group->needsSubComposite());
    // The multiply acts on nothing inside the group; the group then covers the layer below.
    EXPECT_TRUE(near(render(f.composite(), 1, 1), {0.5f, 1.0f, 0.2f, 1}));
    // Half transparent, the group shows half of the layer below.
    group->setOpacity(0.5f);
    EXPECT_TRUE(near(render(f.composite(), 1, 1), {0.55f, 0.8f, 0.4f, 1}));
}

TEST(GVGroupLayerCompositing, GroupOfHiddenChildrenAnswersTheBackground) {
    for (float opacity : {1.0f, 0.5f}) {
        GroupFixture f;
        auto group = f.addGroup(f.base(), -1, opacity);
        auto child = f.addBitmap(*group, 1, 0, 0);
        child->setVisible(false);
        EXPECT_EQ(group->needsSubComposite(), opacity < 1);
        const ci::CIImagePtr background = ci::CIImage::imageWithColor(ci::CIColor(0, 0, 1, 1));
        EXPECT_EQ(group->CIImageByBlendingOntoImage(background, 1.0), background) << opacity;
        EXPECT_EQ(group->CIImageForScreenByBlendingOntoImage(background, 1.0), background) << opacity;
        EXPECT_EQ(group->CIImageByBlendingOntoImage(nullptr, 1.0), nullptr) << opacity;
    }
    GroupFixture empty;
    auto group = empty.addGroup(empty.base(), 0);
    const ci::CIImagePtr background = ci::CIImage::imageWithColor(ci::CIColor(0, 1, 0, 1));
    EXPECT_EQ(group->CIImageByBlendingOntoImage(background, 1.0), background);
}

TEST(GVGroupLayerCompositing, NestedGroupsApplyTheirOpacityAndBlendModes) {
    const float g = 0.4f;
    const float c[3] = {0.2f, 0.5f, 0.9f};
    struct Case {
        const char *name;
        int outerMode;
        float outerOpacity;
        int innerMode;
        float innerOpacity;
        Pixel expected;
    } cases[] = {
        // A pass-through group passes the inner group's screen blend through to the grey below.
        {"pass-through holds screen", -1, 1, 2, 1, {screen(g, c[0]), screen(g, c[1]), screen(g, c[2]), 1}},
        // Half transparent screen: half the grey, half the screened colour.
        {"pass-through holds half screen",
         -1,
         1,
         2,
         0.5f,
         {0.5f * g + 0.5f * screen(g, c[0]), 0.5f * g + 0.5f * screen(g, c[1]),
          0.5f * g + 0.5f * screen(g, c[2]), 1}},
        // Inside a normal half-transparent group the screen acts on nothing: the colour at half over grey.
        {"normal half holds screen",
         0,
         0.5f,
         2,
         1,
         {0.5f * c[0] + 0.5f * g, 0.5f * c[1] + 0.5f * g, 0.5f * c[2] + 0.5f * g, 1}},
        // Opacities of nested groups multiply: a quarter of the colour over the grey.
        {"normal half holds normal half",
         0,
         0.5f,
         0,
         0.5f,
         {0.25f * c[0] + 0.75f * g, 0.25f * c[1] + 0.75f * g, 0.25f * c[2] + 0.75f * g, 1}},
        // A multiply group multiplies the composite of its children with what is below.
        {"multiply holds pass-through", 1, 1, -1, 1, {g * c[0], g * c[1], g * c[2], 1}},
    };
    for (const Case &test : cases) {
        GroupFixture f;
        f.addBitmap(f.base(), g, g, g);
        auto outer = f.addGroup(f.base(), test.outerMode, test.outerOpacity);
        auto inner = f.addGroup(*outer, test.innerMode, test.innerOpacity);
        f.addBitmap(*inner, c[0], c[1], c[2]);
        EXPECT_TRUE(near(render(f.composite(), 3, 2), test.expected)) << test.name;
        EXPECT_TRUE(near(render(f.screenComposite(), 3, 2), test.expected)) << test.name;
    }
}

TEST(GVGroupLayerCompositing, SubCompositeRule) {
    GroupFixture f;
    auto group = f.addGroup(f.base());
    EXPECT_FALSE(group->needsSubComposite());
    EXPECT_EQ(group->compositingMode(), -1);
    group->setOpacity(0.5f);
    EXPECT_TRUE(group->needsSubComposite());
    group->setOpacity(1.0f);
    group->setHasPreviewFilter(true);
    EXPECT_TRUE(group->needsSubComposite());
    group->setHasPreviewFilter(false);
    group->setCompositingMode(0);
    EXPECT_TRUE(group->needsSubComposite());
    // The base group's own blend mode never makes it composite separately.
    f.base().setCompositingMode(0);
    EXPECT_FALSE(f.base().needsSubComposite());
    // A mask counts only while it exists and is enabled.
    group->setCompositingMode(-1);
    group->setMaskIsEnabled(true);
    EXPECT_FALSE(group->needsSubComposite());
    group->setMask(GVBitmapLayer::layerWithSize(f.document->size, f.document));
    EXPECT_TRUE(group->needsSubComposite());
}

TEST(GVGroupLayerCompositing, StopLayerActsOnlyAmongTheGroupsOwnChildren) {
    GroupFixture f;
    const ci::CIImagePtr background = ci::CIImage::imageWithColor(ci::CIColor(0, 0, 1, 1));
    auto bottom = f.addBitmap(f.base(), 1, 0, 0);
    auto group = f.addGroup(f.base());
    auto inner = f.addBitmap(*group, 0, 1, 0);
    EXPECT_EQ(f.base().CIImageByBlendingOntoImage(background, bottom.get(), 1.0), background);
    // Stopping at the group leaves the red layer only.
    EXPECT_TRUE(
        near(render(f.base().CIImageByBlendingOntoImage(background, group.get(), 1.0), 0, 0), {1, 0, 0, 1}));
    // A stop layer inside a child group stops nothing.
    EXPECT_TRUE(
        near(render(f.base().CIImageByBlendingOntoImage(background, inner.get(), 1.0), 0, 0), {0, 1, 0, 1}));
}

TEST(GVGroupLayerCompositing, OtherDrawingModesCompositeTheChildrenOnly) {
    GroupFixture f;
    auto group = f.addGroup(f.base(), 10, 0.5f);
    f.addBitmap(*group, 0.2, 0.4, 0.6);
    const ci::CIImagePtr background = ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1));
    for (int mode : {2, 3}) {
        auto context = GVDrawingContext::push();
        context->setDrawingMode(mode);
        const ci::CIImagePtr image = group->CIImageByBlendingOntoImage(background, 1.0);
        GVDrawingContext::pop();
        // Neither faded nor blended onto the white: the children's composite alone. (The bitmap layer
        // answers the background in these modes for the screen, so the file variant is used.)
        EXPECT_TRUE(near(render(image, 0, 0), {0.2f, 0.4f, 0.6f, 1})) << mode;
    }
    // In the normal mode the group fades and blends: difference of half the colour with white.
    EXPECT_TRUE(
        near(render(group->CIImageByBlendingOntoImage(background, 1.0), 0, 0), {0.9f, 0.8f, 0.7f, 1}));
}

TEST(GVGroupLayerCompositing, CanDrawDirectToScreenLooksAtNonGroupLayersOnly) {
    GroupFixture f;
    auto group = f.addGroup(f.base(), 10);
    auto inner = f.addGroup(*group, 1);
    auto layer = f.addBitmap(*inner, 1, 1, 1);
    f.addBitmap(f.base(), 1, 1, 1);
    EXPECT_TRUE(f.base().canDrawDirectToScreen());
    layer->setCompositingMode(2);
    EXPECT_FALSE(f.base().canDrawDirectToScreen());
    EXPECT_FALSE(group->canDrawDirectToScreen());
}

TEST(GVGroupLayerCompositing, FlattenedImagesCoverTheCanvasOrTheSelection) {
    GroupFixture f(QSizeF(8, 6));
    auto group = f.addGroup(f.base(), 0);
    f.addBitmap(*group, 0, 0, 1);
    cg::ImageRef image = group->newCGImageRefWithOptions({});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 8u);
    EXPECT_EQ(image->height(), 6u);
    EXPECT_TRUE(near(render(ci::CIImage::imageWithCGImage(
                                image, {{ci::kCIImageColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}}),
                            4, 3),
                     {0, 0, 1, 1}));
    // The group's composite is a recipe over the canvas; its CIImage is blended onto the empty base.
    EXPECT_TRUE(near(render(group->CIImage(), 7, 5), {0, 0, 1, 1}));
    cg::ImageRef whole = group->newCGImageRefFromSelection();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width(), 8u);
}
