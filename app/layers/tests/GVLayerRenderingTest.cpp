/*
 * These tests check how a layer's pixels come about: masking, the filter chain, styling limited to
 * a selection, opacity and blending, and visibility through parent groups. The fixture puts one
 * opaque red 40 × 20 image layer in a bitmap document, and the tests read single pixels or extents
 * back from the images the layer returns. Recording filters write their names into a log owned by
 * the test, which makes the order of the chain visible. The drawing context is a shared stack, so
 * a test that inspects it pushes an entry first and pops it afterwards.
 */
#include "LayerExtrasTestSupport.h"

#include "layers/GVMaskLayer.h"

#include <gtest/gtest.h>

namespace {

class GVLayerRenderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        document = BitmapFakeDocument::makeBitmap(QSizeF(40, 20));
        layer = std::make_shared<ImageLayer>();
        // The image fills the canvas exactly, so alpha 0 at a pixel means it was hidden, and any
        // colour but red means it was styled or blended.
        layer->image = solidImage(QRectF(0, 0, 40, 20), 1, 0, 0);
        document->base->addLayer(layer);
    }
    void TearDown() override { document->close(); }

    // The size belongs to the mask and may be smaller than the canvas. The flag set here has no
    // effect until setMask supplies a mask, so maskIsEnabled() turns true only after both calls.
    std::shared_ptr<GVMaskLayer> attachMask(const ci::CIImagePtr &pixels, QSizeF size) {
        auto mask = GVMaskLayer::layerWithSize(size, document);
        mask->setCIImage(pixels, false);
        layer->setMaskIsEnabled(true);
        layer->setMask(mask);
        return mask;
    }

    std::shared_ptr<BitmapFakeDocument> document;
    std::shared_ptr<ImageLayer> layer;
};

TEST_F(GVLayerRenderingTest, BaseLayerImageIsTheEmptyBaseImage) {
    auto plain = std::make_shared<GVLayer>();
    document->base->addLayer(plain);
    ci::CIImagePtr image = plain->CIImage();
    ASSERT_TRUE(image);
    // A layer without pixels of its own still returns an image, one transparent pixel in size, and
    // not null.
    EXPECT_EQ(image->extent(), QRectF(0, 0, 1, 1));
    EXPECT_EQ(pixelOf(image, 0, 0).alpha(), 0);
}

TEST_F(GVLayerRenderingTest, MaskHidesWhereBlackAndRevealsOutsideItsOwnPixels) {
    // The mask covers the left 20 × 20 only: black on its left half, white on its right half.
    ci::CIImagePtr pixels = solidImage(QRectF(0, 0, 10, 20), 0, 0, 0)
                                ->imageByCompositingOverImage(solidImage(QRectF(0, 0, 20, 20), 1, 1, 1));
    // Along x the mask is black from 0 to 10 and white from 10 to 20, and it has no pixels from 20
    // to 40. The samples at 5, 15 and 30 take one point from each part.
    attachMask(pixels, QSizeF(20, 20));
    ASSERT_TRUE(layer->maskIsEnabled());
    ci::CIImagePtr masked = layer->maskImage(layer->CIImage());
    EXPECT_EQ(pixelOf(masked, 5, 10).alpha(), 0);    // black: hidden
    EXPECT_EQ(pixelOf(masked, 15, 10).alpha(), 255); // white: shown
    EXPECT_EQ(pixelOf(masked, 30, 10).alpha(), 255); // beyond the mask: shown
    EXPECT_EQ(pixelOf(masked, 30, 10).red(), 255);

    // A disabled mask changes nothing.
    layer->setMaskIsEnabled(false);
    EXPECT_EQ(pixelOf(layer->maskImage(layer->CIImage()), 5, 10).alpha(), 255);
}

TEST_F(GVLayerRenderingTest, MaskIsAppliedOnTheScreenAndExportPaths) {
    // A fully black mask hides the whole layer, so each path must return alpha 0 without the test
    // calling maskImage itself.
    attachMask(solidImage(QRectF(0, 0, 40, 20), 0, 0, 0), QSizeF(40, 20));
    EXPECT_EQ(pixelOf(layer->CIImageByBlendingOntoImage(nullptr, 1), 10, 10).alpha(), 0);
    EXPECT_EQ(pixelOf(layer->CIImageForScreenByBlendingOntoImage(nullptr, 1), 10, 10).alpha(), 0);
    // The mask's own opacity weakens it.
    layer->mask()->setOpacity(0.0f);
    EXPECT_EQ(pixelOf(layer->CIImageByBlendingOntoImage(nullptr, 1), 10, 10).alpha(), 0);
}

TEST_F(GVLayerRenderingTest, MaskEnabledNeedsAMask) {
    layer->setMaskIsEnabled(true);
    // The stored flag and the effective answer differ: the flag stays set, but without a mask the
    // layer counts as unmasked.
    EXPECT_TRUE(layer->maskIsEnabledFlag());
    EXPECT_FALSE(layer->maskIsEnabled());
}

TEST_F(GVLayerRenderingTest, StyleChainRunsFromTheLastEntryToTheFirstThenThePreview) {
    std::vector<std::string> log;
    auto first = std::make_shared<RecordingFilter>("first", &log);
    auto second = std::make_shared<RecordingFilter>("second", &log);
    auto third = std::make_shared<RecordingFilter>("third", &log);
    // With the last entry disabled, the walk skips it and then meets second and first, so the
    // expected log has two names.
    third->enabled = false;
    auto preview = std::make_shared<RecordingFilter>("preview", &log);
    preview->enabled = false;
    layer->setStyleChain({first, second, third});

    // Switched off, the chain leaves the image alone.
    layer->CIImageWithLayerStylesAppliedFromCIImage(layer->CIImage(), nullptr, 1);
    EXPECT_TRUE(log.empty());

    layer->setShowStyleChain(true);
    GVDrawingContext::push();
    // The scale argument reaches the filters: 0.5 passed here is read back as lastScale, while the
    // context must show 1.0 again afterwards.
    layer->CIImageWithLayerStylesAppliedFromCIImage(layer->CIImage(), nullptr, 0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(first->sawLayer);
    EXPECT_DOUBLE_EQ(first->lastScale, 0.5);
    // The entries are reset after the walk.
    EXPECT_EQ(GVDrawingContext::currentContext()->currentCompositingLayer(), nullptr);
    EXPECT_DOUBLE_EQ(GVDrawingContext::currentContext()->currentCompositingScale(), 1.0);
    GVDrawingContext::pop();

    // A hidden chain with a preview filter runs the chain and then the preview, even disabled.
    log.clear();
    layer->setShowStyleChain(false);
    layer->setZaredaPreviewFilter(preview);
    layer->CIImageWithLayerStylesAppliedFromCIImage(layer->CIImage(), nullptr, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "preview"}));
}

TEST_F(GVLayerRenderingTest, ScalingBeforeTheChainAndGenerators) {
    std::vector<std::string> log;
    auto plain = std::make_shared<RecordingFilter>("a", &log);
    layer->setStyleChain({plain});
    EXPECT_TRUE(layer->canScaleBeforeStyleChainApplied());
    auto forbidding = std::make_shared<RecordingFilter>("b", &log, QStringLiteral("CIEdges"));
    // A filter with a null name makes the chain refuse early scaling, just like one whose name
    // forbids it.
    auto unnamed = std::make_shared<RecordingFilter>("c", &log, QString());
    layer->setStyleChain({plain, forbidding});
    EXPECT_FALSE(layer->canScaleBeforeStyleChainApplied());
    // Only enabled entries count, so disabling the forbidding filter allows scaling again although
    // it stays in the chain.
    forbidding->enabled = false;
    EXPECT_TRUE(layer->canScaleBeforeStyleChainApplied());
    layer->setStyleChain({unnamed});
    EXPECT_FALSE(layer->canScaleBeforeStyleChainApplied());

    // A generator on a layer smaller than the canvas gets the whole canvas to fill.
    auto generator = std::make_shared<RecordingFilter>("g", &log);
    generator->categoryList = QStringList{QStringLiteral("CICategoryGenerator")};
    // The layer now covers only 4 × 4 points of the 40 × 20 canvas. Had the generator been handed
    // that extent, it could not fill the rest.
    layer->image = solidImage(QRectF(5, 5, 4, 4), 1, 0, 0);
    layer->setStyleChain({generator});
    layer->setShowStyleChain(true);
    EXPECT_TRUE(layer->hasGeneratorInStyleChain());
    layer->CIImageWithLayerStylesAppliedFromCIImage(layer->CIImage(), nullptr, 1);
    ASSERT_TRUE(generator->input);
    EXPECT_TRUE(generator->input->extent().contains(QRectF(0, 0, 40, 20)));
}

TEST_F(GVLayerRenderingTest, CircularWrapEvenDisabledPreventsCropping) {
    std::vector<std::string> log;
    auto wrap = std::make_shared<RecordingFilter>("w", &log, QStringLiteral("CICircularWrap"));
    wrap->enabled = false;
    const QRectF rect(0, 0, 10, 10);
    EXPECT_EQ(layer->cropImage(layer->CIImage(), rect)->extent(), rect);
    // The chain is not switched on here, so the mere presence of the filter keeps the full 40 × 20
    // extent where the same call cropped to 10 × 10 before.
    layer->setStyleChain({wrap});
    EXPECT_EQ(layer->cropImage(layer->CIImage(), rect)->extent(), QRectF(0, 0, 40, 20));
}

// Inside a selection the chain paints blue; modes 0 and 1 keep the unstyled image outside, mode 2
// styles everything, and a mode no menu offers acts like 0 instead of drawing nothing.
TEST_F(GVLayerRenderingTest, SelectionOnlyStylesByMode) {
    // The selection spans x from 0 to 10, so the sample at 5 lies inside it and the one at 30
    // outside.
    document->selection = solidImage(QRectF(0, 0, 10, 20), 1, 1, 1);
    auto blue = std::make_shared<RecordingFilter>("blue", nullptr);
    blue->color = QColor(0, 0, 255);
    layer->setStyleChain({blue});
    layer->setShowStyleChain(true);
    layer->setShouldApplyStyleChainToSelection(true);

    struct Case {
        int mode;
        QColor inside, outside;
    };
    const Case cases[] = {
        {0, QColor(0, 0, 255), QColor(255, 0, 0)},  {1, QColor(0, 0, 255), QColor(255, 0, 0)},
        {2, QColor(0, 0, 255), QColor(0, 0, 255)},  {7, QColor(0, 0, 255), QColor(255, 0, 0)},
        {-3, QColor(0, 0, 255), QColor(255, 0, 0)},
    };
    for (const Case &c : cases) {
        // The trace adds the mode to a failure message, since all cases share the same two checks.
        SCOPED_TRACE(c.mode);
        layer->setStyleChainSelectionBlendMode(c.mode);
        ci::CIImagePtr image = layer->CIImageWithLayerStylesAppliedFromCIImage(layer->CIImage(), nullptr, 1);
        EXPECT_EQ(pixelOf(image, 5, 10), c.inside);
        EXPECT_EQ(pixelOf(image, 30, 10), c.outside);
    }
}

TEST_F(GVLayerRenderingTest, OpacityAndBlendAgainstTheImageBelow) {
    layer->setOpacity(0.5f);
    ci::CIImagePtr alone = layer->CIImageByBlendingOntoImage(nullptr, 1);
    // Half of 255 is 127.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(pixelOf(alone, 10, 10).alpha(), 128, 1);
    layer->setOpacity(1.0f);
    layer->setCompositingMode(1); // multiply
    ci::CIImagePtr below = solidImage(QRectF(0, 0, 40, 20), 0, 1, 0);
    const QColor blended = pixelOf(layer->CIImageByBlendingOntoImage(below, 1), 10, 10);
    // Multiplying red (1, 0, 0) by green (0, 1, 0) gives 0 in every channel, whereas normal
    // blending would leave red at 255.
    EXPECT_EQ(blended.red(), 0);
    EXPECT_EQ(blended.green(), 0);
}

TEST_F(GVLayerRenderingTest, ContextAtATinyScaleIsOnePixel) {
    auto context = layer->newCGContextRenderedAtScale(0.001);
    ASSERT_TRUE(context);
    // 40 × 0.001 is 0.04 and 20 × 0.001 is 0.02. Both would round to zero, so each side is held at
    // one pixel.
    EXPECT_EQ(context->width(), 1u);
    EXPECT_EQ(context->height(), 1u);
    auto accumulator = layer->imageAccumulatorWithOptions({});
    ASSERT_TRUE(accumulator);
    // The accumulator takes no scale and keeps the full canvas extent.
    EXPECT_EQ(accumulator->extent(), QRectF(0, 0, 40, 20));
}

TEST_F(GVLayerRenderingTest, VisibilityIncludesTheParentGroups) {
    auto outer = std::make_shared<GVGroupLayer>();
    document->base->addLayer(outer);
    auto inner = std::make_shared<GVLayer>();
    outer->addLayer(inner);
    EXPECT_TRUE(inner->isVisibleIncludingParentGroups());
    outer->setVisible(false);
    // Only the outer group was hidden, so the answer has to come from walking up the parents.
    EXPECT_FALSE(inner->isVisibleIncludingParentGroups());
}

} // namespace

namespace {

TEST_F(GVLayerRenderingTest, AMaskMadeFromASoftSelectionCoversAsTheSelectionDid) {
    // A selection as the selection mask hands it out: its coverage in the values (white of half
    // alpha over black), here 50 % over the left half of the canvas and full over the right half.
    document->selection = solidImage(QRectF(0, 0, 20, 20), 1, 1, 1, 0.5)
                              ->imageByCompositingOverImage(solidImage(QRectF(20, 0, 20, 20), 1, 1, 1))
                              ->imageByCompositingOverImage(solidImage(QRectF(0, 0, 40, 20), 0, 0, 0));
    // The mask is built from the document's current selection, which must be set before this call,
    // and it is enabled at once.
    layer->addMask();
    ASSERT_TRUE(layer->maskIsEnabled());
    const ci::CIImagePtr masked = layer->maskImage(layer->CIImage());
    EXPECT_NEAR(pixelOf(masked, 5, 10).alpha(), 128, 1);
    EXPECT_EQ(pixelOf(masked, 30, 10).alpha(), 255);
}

} // namespace
