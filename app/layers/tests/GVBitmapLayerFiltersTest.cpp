/*
 * Checks how a bitmap layer's pixels and frame change when filters, opacity, inversion, profile
 * previews and its filter chain are applied. A test sets up its own fixture, paints or selects
 * through it, runs a layer operation and then reads back committed pixels, the frame or the
 * preview. No state passes between tests, since the fixtures are locals.
 */
#include "BitmapEditingTestSupport.h"
#include "ci/CIContext.h"

#include <cmath>

using namespace accumulator_test;

TEST(GVBitmapLayerFilters, AGeneratorByNameFillsTheLayerAndTheCanvas) {
    EditingFixture f(QSizeF(10, 10), QSizeF(40, 30));
    // The layer spans x 35 to 45 and y 25 to 35, partly past the 40 by 30 canvas. The generator
    // grows it to the union of both, which gives 45 by 35 from the origin.
    f.layer->setDrawDelta(QPointF(35, 25));
    EXPECT_TRUE(f.layer->applyCIFilterNamed("CICheckerboardGenerator"));
    EXPECT_EQ(f.layer->frame(), QRectF(0, 0, 45, 35));
    EXPECT_FALSE(f.layer->applyCIFilterNamed("CINoSuchFilter"));
    EXPECT_FALSE(f.layer->applyCIFilterNamed(QString()));
}

TEST(GVBitmapLayerFilters, ABlurCalledWithASelectionChangesOnlyTheSelectedPixels) {
    EditingFixture f(QSizeF(40, 40), QSizeF(40, 40));
    f.fill(QRectF(0, 0, 40, 40), 1, 0, 0);
    // The second fill covers the left half, so blue meets red at x 20, inside the selected columns
    // 15 to 24.
    f.fill(QRectF(0, 0, 20, 40), 0, 0, 1);
    f.select(QRectF(15, 10, 10, 10));
    EXPECT_TRUE(f.layer->callCIFilterWithName("CIGaussianBlur", {{"inputRadius", 4.0}}));
    // Inside the selection at the colour edge the blur mixes; outside it nothing changed.
    const Pixel inside = committedPixel(*f.layer, 19, 15);
    EXPECT_GT(inside[0], 0.05f);
    EXPECT_GT(inside[2], 0.05f);
    // Both pixels touch the colour edge but lie outside the selected rows 10 to 19, so a blur that
    // ignored the selection would mix them. Tolerance 0 demands unchanged values.
    EXPECT_TRUE(near(committedPixel(*f.layer, 19, 25), kBlue, 0));
    EXPECT_TRUE(near(committedPixel(*f.layer, 20, 5), kRed, 0));
}

TEST(GVBitmapLayerFilters, CommittingTheOpacityKeepsTheLook) {
    EditingFixture f(QSizeF(10, 10));
    f.fill(QRectF(0, 0, 10, 10), 1, 0, 0);
    // Opacity this close to 1 counts as opaque and records no step. The 0.5 below moves into the
    // pixels' alpha, and the layer's opacity must return to 1 or it would apply twice.
    f.layer->setOpacity(0.999999f);
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->commitLayerOpacity(); }), 0);
    f.layer->setOpacity(0.5f);
    f.layer->commitLayerOpacity();
    EXPECT_FLOAT_EQ(f.layer->opacity(), 1.0f);
    EXPECT_NEAR(committedPixel(*f.layer, 5, 5)[3], 0.5, 0.01);
}

TEST(GVBitmapLayerFilters, InvertingWithAFeatheredSelectionFadesAtTheEdge) {
    EditingFixture f(QSizeF(40, 40), QSizeF(40, 40));
    f.fill(QRectF(0, 0, 40, 40), 1, 0, 0);
    // The mask is full for x 10 to 19, half at x 20 and zero from x 21. Red inverts to cyan, so
    // the half column mixes 1, 0, 0 with 0, 1, 1 into 0.5 per channel.
    f.selectWith(QRectF(10, 10, 12, 10), [](int x, int y) {
        if (y < 10 || y >= 20 || x < 10) return 0.0;
        return x < 20 ? 1.0 : (x == 20 ? 0.5 : 0.0);
    });
    f.layer->invertImage();
    EXPECT_TRUE(near(committedPixel(*f.layer, 15, 15), Pixel{0, 1, 1, 1}));
    const Pixel edge = committedPixel(*f.layer, 20, 15);
    EXPECT_NEAR(edge[0], 0.5, 0.03);
    EXPECT_NEAR(edge[1], 0.5, 0.03);
    EXPECT_TRUE(near(committedPixel(*f.layer, 30, 15), kRed));
}

TEST(GVBitmapLayerFilters, AProfilePreviewTowardsTheDocumentsSpaceShowsNoPreview) {
    EditingFixture f(QSizeF(10, 10));
    f.fill(QRectF(0, 0, 10, 10), 1, 0, 0);
    f.layer->setPreviewColorProfileChanges(
        {{ci::kCIContextOutputColorSpace,
          QVariant::fromValue(cg::ColorSpace::createWithName(cg::ColorSpaceName::DisplayP3))}});
    EXPECT_TRUE(f.layer->previewCIImage());
    // This second request must also drop the P3 preview that the first one left.
    f.layer->setPreviewColorProfileChanges(
        {{ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpace::sRGB())}});
    EXPECT_FALSE(f.layer->previewCIImage());
}

namespace {

// A filter entry that blurs its input, growing its extent.
class BlurEntry : public RecordingFilter {
public:
    BlurEntry() : RecordingFilter("blur", nullptr, QStringLiteral("CIGaussianBlur")) {}
    ci::CIImagePtr outputImageAtScale(double) override {
        return input ? input->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{"inputRadius", 3.0}})
                     : nullptr;
    }
};

} // namespace

TEST(GVBitmapLayerFilters, FlatteningFiltersCropsAtTheCanvasOnlyForALayerInsideIt) {
    struct Case {
        const char *name;
        QPointF delta;
        bool cropped;
    };
    // The first layer spans 10 to 30 on both axes, so blur growth past 30 is cut. The second
    // starts at x -5 and keeps its growth, more than the 3 px radius on each side.
    const Case cases[] = {{"inside the canvas", {10, 10}, true}, {"reaching beyond", {-5, 10}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditingFixture f(QSizeF(20, 20), QSizeF(30, 30));
        f.fill(QRectF(0, 0, 20, 20), 1, 0, 0);
        f.layer->setDrawDelta(c.delta);
        f.layer->setStyleChain({std::make_shared<BlurEntry>()});
        f.layer->setShowStyleChain(true);
        f.layer->commitLayerStyleAction();
        EXPECT_TRUE(f.layer->styleChain().empty());
        EXPECT_EQ(f.document->lastActionName, "Flatten Layer Filters");
        const QRectF frame = f.layer->frame();
        if (c.cropped)
            EXPECT_TRUE(QRectF(0, 0, 30, 30).contains(frame))
                << frame.x() << ", " << frame.y() << " " << frame.width();
        else
            EXPECT_GT(frame.width(), 20 + 6);
    }
}
