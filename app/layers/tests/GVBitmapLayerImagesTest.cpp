/*
 * Covers the images a bitmap layer hands out: its own image, the blended screen and plain forms,
 * the preview, the scratch pad, the selection's bitmap and a copy. The tests turn on the
 * difference between drawn and committed pixels: painting changes the live state, and
 * commitFrameOfDrawableAccumulator makes it the committed one. Results are read by drawing them
 * into a separate accumulator and sampling a pixel. Further tests cover resize handles and the
 * scale at which the filter chain runs.
 */
#include "GVBitmapLayerTestSupport.h"
#include "ci/CIRect.h"
#include "layers/GVDrawingContext.h"

using namespace accumulator_test;

TEST(GVBitmapLayerImages, LayerWithoutPixelsAnswersTheEmptyImageAtTheOrigin) {
    BitmapFixture f;
    f.layer->setDrawDelta(QPointF(12, 7));
    EXPECT_FALSE(f.layer->hasAccumulator());
    // The layer's position of (12, 7) is ignored: without pixels the answer is a 1 by 1 image at
    // the origin.
    EXPECT_EQ(f.layer->CIImage()->extent(), QRectF(0, 0, 1, 1));
}

TEST(GVBitmapLayerImages, LivePositionsBelowAMillionthAreNotTranslated) {
    BitmapFixture f(QSizeF(10, 10));
    paint(*f.layer, QRectF(0, 0, 10, 10), 1, 0, 0);
    f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
    // Inside the transaction the position may be fractional and shows in the image at once; the
    // commit turns it into whole pixels, so 0.5 becomes 0.
    f.layer->beginChangeTransaction();
    f.layer->moveByDirectDelta(QPointF(0.0000005, 0));
    EXPECT_EQ(f.layer->CIImage()->extent().topLeft(), QPointF(0, 0));
    f.layer->moveByDirectDelta(QPointF(0.5, 0));
    EXPECT_EQ(f.layer->CIImage()->extent().topLeft(), QPointF(0.5, 0));
    f.layer->commitChangeTransaction();
    EXPECT_EQ(f.layer->drawDelta(), QPointF(0, 0)); // the committed move is floored
}

TEST(GVBitmapLayerImages, ScreenImageShowsLiveWorkAndThePlainImageTheCommittedState) {
    BitmapFixture f(QSizeF(10, 10));
    f.layer->setDrawDelta(QPointF(5, 5));
    paint(*f.layer, QRectF(0, 0, 10, 10), 0, 0, 1);
    f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
    paint(*f.layer, QRectF(0, 0, 10, 10), 1, 0, 0); // drawn, not committed

    auto render = [](const ci::CIImagePtr &image) {
        // The image is drawn into a 20 by 20 target of its own, so the layer's accumulator is not
        // touched. Sampling (7, 7) hits layer pixel (2, 2), as the layer sits at (5, 5).
        auto target = GVImageAccumulator::initWithExtent(QRectF(0, 0, 20, 20), ci::CIFormat::RGBA8,
                                                         cg::ColorSpace::sRGB());
        target->setImage(image, QRectF(0, 0, 20, 20));
        return pixelAt(*target, 7, 7);
    };
    const ci::CIImagePtr white = solid(1, 1, 1, 1)->imageByCroppingToRect(QRectF(0, 0, 20, 20));
    // Red was painted after the last commit, so only the screen form may show it; the plain form
    // still gives the committed blue. Both are opaque and hide the white.
    EXPECT_TRUE(near(render(f.layer->CIImageForScreenByBlendingOntoImage(white, 1.0)), kRed));
    EXPECT_TRUE(near(render(f.layer->CIImageByBlendingOntoImage(white, 1.0)), kBlue));

    // Off-screen drawing modes leave the background as it is.
    GVDrawingContext::push()->setDrawingMode(3);
    // The comparison is of pointers: the very background object comes back, not an equal picture.
    EXPECT_EQ(f.layer->CIImageForScreenByBlendingOntoImage(white, 1.0), white);
    // Each push needs its pop, or the drawing mode would stay in force for later tests. EXPECT
    // checks do not return early, so this line is reached even when one fails.
    GVDrawingContext::pop();
}

TEST(GVBitmapLayerImages, InfinitePreviewIsCroppedToTheCanvasAndRedrawsIt) {
    BitmapFixture f(QSizeF(10, 10), QSizeF(100, 80));
    // Earlier redraw requests are dropped, so the rectangle found below comes from setting the
    // preview.
    f.document->canvasView->rects.clear();
    f.layer->setPreviewCIImage(solid(0, 1, 0, 1));
    ASSERT_TRUE(f.layer->previewCIImage());
    // The crop follows the 100 by 80 canvas, not the 10 by 10 layer.
    EXPECT_EQ(f.layer->previewCIImage()->extent(), QRectF(0, 0, 100, 80));
    ASSERT_FALSE(f.document->canvasView->rects.empty());
    EXPECT_TRUE(f.document->canvasView->rects.back().contains(QRectF(0, 0, 100, 80)));
    f.layer->setPreviewCIImage(nullptr);
    EXPECT_FALSE(f.layer->previewCIImage());
}

TEST(GVBitmapLayerScratchPad, LayerOutsideTheCanvasGetsItsOwnPadPlacedAtTheUnion) {
    BitmapFixture f(QSizeF(100, 80), QSizeF(100, 80));
    f.layer->setDrawDelta(QPointF(-10, 0));
    auto pad = f.layer->scratchAccumulator();
    ASSERT_TRUE(pad);
    // The layer spans x -10 to 90 and the canvas 0 to 100, so their union is 110 wide. The pad
    // itself is based at 0; the union's offset of -10 appears only in the blended image.
    EXPECT_EQ(pad->extent(), QRectF(0, 0, 110, 80));
    EXPECT_EQ(f.layer->scratchAccumulator(), pad); // kept while the size matches

    const ci::CIImagePtr layerImage = f.layer->CIImage();
    // With nothing to blend the same image object is returned, so callers get no needless extra
    // image. An opacity of 0.5 is enough to make a new one.
    EXPECT_EQ(f.layer->applyScratchPadBlendings(layerImage), layerImage); // opacity 1, pad off
    f.layer->setScrachPadOpactiy(0.5);
    const ci::CIImagePtr blended = f.layer->applyScratchPadBlendings(layerImage);
    EXPECT_NE(blended, layerImage);
    EXPECT_EQ(blended->extent().x(), -10);
}

TEST(GVBitmapLayerSelection, WithoutSelectionTheWholeCommittedLayerIgnoringOptions) {
    BitmapFixture f(QSizeF(6, 4));
    paint(*f.layer, QRectF(0, 0, 6, 4), 1, 0, 0);
    f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
    paint(*f.layer, QRectF(0, 0, 6, 4), 0, 0, 1); // not committed
    auto context =
        f.layer->newContextRefFromSelectionWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}});
    ASSERT_TRUE(context);
    EXPECT_EQ(context->width(), 6u);
    EXPECT_EQ(context->height(), 4u);
    auto copy =
        GVImageAccumulator::initWithExtent(QRectF(0, 0, 6, 4), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    copy->setCGImage(context->createImage());
    // Blue was painted but never committed, so red proves that the bitmap comes from the committed
    // state.
    EXPECT_TRUE(near(pixelAt(*copy, 2, 2), kRed));
}

TEST(GVBitmapLayerSelection, SoftSelectionGivesPartlyTransparentPixelsOfTheBoundsSize) {
    BitmapFixture f(QSizeF(20, 20));
    paint(*f.layer, QRectF(0, 0, 20, 20), 1, 0, 0);
    f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
    f.document->selectionBounds = QRectF(4, 4, 8, 6);
    // A uniform grey mask selects every pixel in part, so the red comes out with an alpha between
    // 0 and 1. The bitmap is 8 by 6, the size of the selection bounds and not of the layer.
    f.document->selectionMask = solid(0.5, 0.5, 0.5, 1)->imageByCroppingToRect(f.document->selectionBounds);
    auto context = f.layer->newContextRefFromSelectionWithOptions({});
    ASSERT_TRUE(context);
    EXPECT_EQ(context->width(), 8u);
    EXPECT_EQ(context->height(), 6u);
    auto copy =
        GVImageAccumulator::initWithExtent(QRectF(0, 0, 8, 6), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    copy->setCGImage(context->createImage());
    const Pixel p = pixelAt(*copy, 3, 3);
    EXPECT_GT(p[3], 0.1f);
    EXPECT_LT(p[3], 0.9f);
    // The layer sits at the origin, so canvas and layer coordinates agree here.
    EXPECT_EQ(f.layer->translatedCanvasSelectionRectForLayer(), QRectF(4, 4, 8, 6));
    EXPECT_FALSE(f.layer->CIImageWithSelectionCutOut() == nullptr);
    f.document->selectionMask = nullptr;
    // Without a mask there is nothing to cut out, and the answer is null, which a caller has to
    // check for.
    EXPECT_EQ(f.layer->CIImageWithSelectionCutOut(), nullptr);
}

TEST(GVBitmapLayerCopy, CopyOwnsItsPixelsAndKeepsThePosition) {
    BitmapFixture f(QSizeF(6, 6));
    f.layer->setDrawDelta(QPointF(4, 9));
    paint(*f.layer, QRectF(0, 0, 6, 6), 0, 1, 0);
    f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
    auto copy = std::dynamic_pointer_cast<GVBitmapLayer>(f.layer->copy());
    // This also fails if the copy is not a bitmap layer, because the cast then gives null.
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->layerId(), f.layer->layerId());
    EXPECT_EQ(copy->drawDelta(), QPointF(4, 9));
    // Repainting and committing the original would turn the copy red if the two shared one
    // accumulator.
    paint(*f.layer, QRectF(0, 0, 6, 6), 1, 0, 0);
    f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
    EXPECT_TRUE(near(pixelAt(*copy->drawableAccumulator(), 3, 3), kGreen));
}

TEST(GVBitmapLayerPosition, ResizeHandlesOnlyWithTheMoveToolAndNoSelection) {
    BitmapFixture f;
    f.document->toolTag = 16;
    EXPECT_TRUE(f.layer->shouldDrawResizeRects());
    // Each condition is broken on its own: first a mask with the right tool, then another tool
    // without a mask.
    f.document->selectionMask = solid(1, 1, 1, 1);
    EXPECT_FALSE(f.layer->shouldDrawResizeRects());
    f.document->selectionMask = nullptr;
    f.document->toolTag = 26;
    EXPECT_FALSE(f.layer->shouldDrawResizeRects());
}

namespace {

// A filter-chain entry that records the image and scale it ran on and answers its input unchanged.
class ScaleRecordingFilter : public GVLayerFilterInterface {
public:
    explicit ScaleRecordingFilter(QString name) : filterName(std::move(name)) {}
    bool isEnabled() const override { return true; }
    void setIsEnabled(bool) override {}
    bool isPositionIndependent() const override { return false; }
    bool shouldUpdateWholeLayer() const override { return false; }
    QRectF expandRectForUpdate(const QRectF &rect, const GVLayer &) const override { return rect; }
    std::shared_ptr<GVLayerFilterInterface> copy() const override {
        return std::make_shared<ScaleRecordingFilter>(*this);
    }
    // The scale is ignored, since this entry has no parameter that depends on it.
    std::shared_ptr<GVLayerFilterInterface> copyWithScale(double) const override { return copy(); }
    QString name() const override { return filterName; }
    QString localizedName() const override { return filterName; }
    QStringList categories() const override { return {}; }
    QStringList inputKeys() const override { return {}; }
    QVariant valueForKey(const QString &) const override { return {}; }
    void setValue(const QVariant &, const QString &) override {}
    void setInputImage(const ci::CIImagePtr &image) override { input = image; }
    ci::CIImagePtr outputImageAtScale(double scale) override {
        // Tests read these values from the object they put into the chain, so they see them only
        // if the layer runs that object and not a copy.
        lastScale = scale;
        return input;
    }

    QString filterName;
    ci::CIImagePtr input;
    double lastScale = 0;
};

} // namespace

// The layer's own filter chain runs on the masked layer in both the screen and the plain forms; a
// filter that must see the layer at full size gets it so on the screen, and only its result is
// reduced (never enlarged).
TEST(GVBitmapLayerImages, FilterChainRunsOnTheScreenAndPlainImagesAtTheScaleItAllows) {
    BitmapFixture f(QSizeF(10, 10), QSizeF(20, 20));
    paint(*f.layer, QRectF(0, 0, 10, 10), 1, 0, 0);
    f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
    auto plain = std::make_shared<ScaleRecordingFilter>(QStringLiteral("CIGaussianBlur"));
    f.layer->setStyleChain({plain});
    f.layer->setShowStyleChain(true);

    for (const bool screen : {true, false}) {
        SCOPED_TRACE(screen ? "screen" : "plain");
        // Cleared on each pass; otherwise the image left from the screen pass would satisfy the
        // check in the plain pass.
        plain->input.reset();
        const ci::CIImagePtr image = screen ? f.layer->CIImageForScreenByBlendingOntoImage(nullptr, 0.5)
                                            : f.layer->CIImageByBlendingOntoImage(nullptr, 0.5);
        ASSERT_TRUE(plain->input);
        EXPECT_DOUBLE_EQ(plain->lastScale, 0.5);
        // This filter accepts a reduced layer: at scale 0.5 the 10 by 10 layer is shrunk to 5 by 5
        // before the filter sees it.
        EXPECT_EQ(plain->input->extent(), QRectF(0, 0, 5, 5));
        EXPECT_EQ(image->extent(), QRectF(0, 0, 5, 5));
    }

    // The two entries differ only in name, so it is the name that decides whether the filter must
    // have the layer at full size.
    auto fullSize = std::make_shared<ScaleRecordingFilter>(QStringLiteral("CIEdges"));
    f.layer->setStyleChain({fullSize});
    ci::CIImagePtr image = f.layer->CIImageForScreenByBlendingOntoImage(nullptr, 0.5);
    EXPECT_DOUBLE_EQ(fullSize->lastScale, 1.0);
    EXPECT_EQ(fullSize->input->extent(), QRectF(0, 0, 10, 10));
    EXPECT_EQ(image->extent(), QRectF(0, 0, 5, 5));
    image = f.layer->CIImageForScreenByBlendingOntoImage(nullptr, 2.0);
    // At scale 2 the result keeps its 10 by 10 size, whereas at 0.5 it was reduced to 5 by 5 after
    // the filter had run.
    EXPECT_EQ(image->extent(), QRectF(0, 0, 10, 10));
}
