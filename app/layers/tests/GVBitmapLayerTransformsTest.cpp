/*
 * Checks scaling, cropping, rotating and flipping of a bitmap layer by painting a few known
 * pixels, applying one transform and working out where they must land. Coordinates count from the
 * bottom left: committedPixel takes them within the layer, canvasPixel on the canvas. Where undo
 * matters, stepsOf runs the action and gives the number of steps it added, so a whole transform
 * can be held to one step. The set-up clears the undo history first, to keep painting out of that
 * count.
 */
#include "BitmapEditingTestSupport.h"
#include "ci/CIFilter.h"
#include "ns/UserDefaults.h"

using namespace accumulator_test;

namespace {

// Sets the preference for the scope of a test.
struct ResizePreference {
    // Matters for calls that pass 0 as the algorithm to scaleXBy, which leaves the choice to this
    // preference. The destructor removes the key, so later calls get the default again.
    explicit ResizePreference(int value) {
        ns::UserDefaults::standardUserDefaults().setInteger(value, QStringLiteral("resizeAlgorithm"));
    }
    ~ResizePreference() {
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("resizeAlgorithm"));
    }
};

// A 4 × 3 checker of red and blue at the canvas origin.
void paintChecker(EditingFixture &f) {
    // Squares with an odd x + y are red and the others blue, so (0, 0) is blue. All are painted
    // into the live buffer and committed together.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            paint(*f.layer, QRectF(x, y, 1, 1), (x + y) % 2, 0, (x + y + 1) % 2);
    f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
    f.undo().removeAllActions();
}

} // namespace

TEST(GVBitmapLayerTransforms, NearestNeighbourScalingMakesExactBlocksAndTheDefaultIsLanczos) {
    EditingFixture nearest(QSizeF(4, 3));
    paintChecker(nearest);
    {
        // The scope ends before the second half of the test, which makes the same call with no
        // preference set and so gets the default.
        ResizePreference preference(3);
        EXPECT_EQ(stepsOf(nearest.undo(), [&] { nearest.layer->scaleXBy(2, 2, QSizeF(), 0); }), 1);
    }
    ASSERT_EQ(nearest.layer->size(), QSizeF(8, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Integer division maps each result pixel to its source: (5, 3) comes from (2, 1),
            // whose sum 3 is odd, so it is red. The tolerance of 0 allows no blending between
            // blocks.
            const int sx = x / 2, sy = y / 2;
            EXPECT_TRUE(near(committedPixel(*nearest.layer, x, y),
                             Pixel{float((sx + sy) % 2), 0, float((sx + sy + 1) % 2), 1}, 0))
                << x << ", " << y;
        }

    EditingFixture lanczos(QSizeF(4, 3));
    paintChecker(lanczos);
    lanczos.layer->scaleXBy(2, 2, QSizeF(), 0);
    ASSERT_EQ(lanczos.layer->size(), QSizeF(8, 6));
    // Resampled, not repeated: the pixel at a block's inner corner mixes its neighbours.
    const Pixel p = committedPixel(*lanczos.layer, 3, 3);
    // The pixel (3, 3) belongs to source pixel (1, 1), which is pure blue. Red in it can have come
    // only from the neighbours.
    EXPECT_GT(p[0], 0.02f);
    EXPECT_GT(p[2], 0.02f);
}

TEST(GVBitmapLayerTransforms, NonProportionalResamplingKeepsTheWholePicture) {
    for (int algorithm : {2, 4}) {
        SCOPED_TRACE(algorithm);
        EditingFixture f(QSizeF(10, 10));
        f.fill(QRectF(0, 0, 10, 10), 0, 0, 1);
        f.fill(QRectF(6, 6, 4, 4), 1, 0, 0);
        // Doubles the width and leaves the height, so the red square moves from x 6–10 to x 12–20
        // and stays at y 6–10.
        f.layer->scaleXBy(2, 1, QSizeF(), algorithm);
        EXPECT_EQ(f.layer->frame(), QRectF(0, 0, 20, 10));
        // The top-right square is twice as wide and as high as before: nothing was cut.
        EXPECT_GT(committedPixel(*f.layer, 17, 8)[0], 0.9f);
        // (17, 4) is below the square and (4, 8) to its left; both must still show the blue
        // ground.
        EXPECT_LT(committedPixel(*f.layer, 17, 4)[0], 0.1f);
        EXPECT_GT(committedPixel(*f.layer, 4, 8)[2], 0.9f);
    }
}

// The image comes from the document's prepared result and not from the layer's pixels, so the
// unpainted layer turns green. The image itself starts at (0, 0); its place comes from the layer's
// origin, (5, 5) doubled to (10, 10).
TEST(GVBitmapLayerTransforms, SuperResolutionUsesTheJobsImageAtTheScaledPosition) {
    EditingFixture f(QSizeF(10, 10));
    f.layer->setDrawDelta(QPointF(5, 5));
    f.document->superResolution = solidImage(QRectF(0, 0, 20, 20), 0, 1, 0);
    f.layer->scaleXBy(2, 2, QSizeF(), 5);
    EXPECT_EQ(f.layer->frame(), QRectF(10, 10, 20, 20));
    EXPECT_TRUE(near(committedPixel(*f.layer, 0, 0), kGreen));
}

TEST(GVBitmapLayerTransforms, CropsMoveContainedLayersAndCutOthers) {
    EditingFixture f(QSizeF(10, 10));
    f.fill(QRectF(0, 0, 10, 10), 1, 0, 0);
    f.layer->setDrawDelta(QPointF(20, 20));
    // The document's crop containing the layer only moves it.
    f.layer->cropToRect(QRectF(10, 10, 50, 50));
    // The layer at (20, 20) lies inside the crop, whose origin (10, 10) is subtracted from its
    // position; the size stays 10 × 10.
    EXPECT_EQ(f.layer->frame(), QRectF(10, 10, 10, 10));
    // A crop that cuts it replaces its pixels.
    f.layer->cropToRect(QRectF(15, 0, 50, 50));
    // The layer covers x 10–20 and the crop starts at 15, so 5 columns remain. Relative to the
    // crop's origin they begin at x 0, and y stays 10.
    EXPECT_EQ(f.layer->frame(), QRectF(0, 10, 5, 10));
    EXPECT_TRUE(near(committedPixel(*f.layer, 4, 9), kRed));
    // A layer-only crop containing the layer changes nothing.
    QCoreApplication::processEvents();
    // Cleared after the pending events have run, so that the two crops above cannot add to the
    // count below.
    f.undo().removeAllActions();
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->cropLayerToRect(QRectF(-5, -5, 100, 100)); }), 0);
    EXPECT_EQ(f.layer->frame(), QRectF(0, 10, 5, 10));
}

TEST(GVBitmapLayerTransforms, FreeRotationRoundsItsCentre) {
    EditingFixture f(QSizeF(40, 40), QSizeF(40, 40));
    f.fill(QRectF(5, 7, 1, 1), 1, 0, 0);
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->rotate(90, QPointF(10.5, 20), {}); }), 1);
    // The pixel centre (5.5, 7.5): translate (−11, −20), a quarter turn, translate (11, 19).
    const QPointF expected(-(7.5 - 20) + 11, (5.5 - 11) + 19);
    // The sum above gives (23.5, 13.5), the centre of a pixel, so the sample does not sit on an
    // edge between two. The result is optional and has to be checked before it is read.
    const std::optional<QColor> color = f.layer->colorAtCanvasPoint(expected);
    ASSERT_TRUE(color);
    EXPECT_EQ(color->red(), 255);
    EXPECT_EQ(color->alpha(), 255);
}

TEST(GVBitmapLayerTransforms, RotatingASelectionLeavesAHoleAndFloatingPixels) {
    EditingFixture f(QSizeF(40, 40), QSizeF(40, 40));
    f.fill(QRectF(0, 0, 40, 40), 1, 0, 0);
    f.select(QRectF(10, 10, 10, 10));
    // Clearing the selected area and creating the floating pixels must together make a single undo
    // step.
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->rotate(45, QPointF(), {}); }), 1);
    EXPECT_TRUE(near(committedPixel(*f.layer, 15, 15), kClear));
    EXPECT_TRUE(near(committedPixel(*f.layer, 5, 5), kRed));
    ASSERT_TRUE(f.layer->floatImage());
    // A 10 × 10 square turned by 45° spans about 14.1, so the floating frame has to grow beyond
    // the selection's width.
    EXPECT_GT(f.layer->floatImageFrame().width(), 10);
    EXPECT_EQ(f.layer->floatImage()->undoIdentifier(), "nowritefloat");
}

TEST(GVBitmapLayerTransforms, FlipsMirrorWithinTheOpaqueFrameOrTheCanvas) {
    EditingFixture f(QSizeF(100, 80));
    f.fill(QRectF(10, 20, 10, 5), 0, 0, 1);
    f.fill(QRectF(10, 20, 1, 1), 1, 0, 0);
    // Mirrors about the middle of the opaque frame, x 10–20, so the frame stays in place while the
    // red marker goes from x 10 to x 19.
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->flipHorizontal(); }), 1);
    EXPECT_EQ(f.layer->opaqueFrame(), QRectF(10, 20, 10, 5));
    EXPECT_TRUE(near(canvasPixel(*f.layer, 19, 20), kRed));
    EXPECT_EQ(f.document->lastActionName, "Flip Layer Horizontal");
    // This flip mirrors about the canvas, 80 high: the frame's y 20–25 becomes 55–60, and the
    // marker's row 20 becomes 79 − 20 = 59.
    f.layer->flipCanvasVertical();
    EXPECT_EQ(f.layer->opaqueFrame(), QRectF(10, 80 - 25, 10, 5));
    EXPECT_TRUE(near(canvasPixel(*f.layer, 19, 79 - 20), kRed));
}

TEST(GVBitmapLayerTransforms, FlippingASelectionMirrorsOnlyTheSelectedPixels) {
    EditingFixture f(QSizeF(20, 20), QSizeF(20, 20));
    f.fill(QRectF(0, 0, 20, 20), 0, 0, 1);
    f.fill(QRectF(4, 4, 1, 1), 1, 0, 0);
    f.select(QRectF(4, 4, 4, 4));
    // Within the selection, x 4–8, column 4 changes places with column 7. The old marker position
    // therefore turns blue, and a pixel outside the selection keeps its colour.
    f.layer->flipHorizontal();
    EXPECT_TRUE(near(committedPixel(*f.layer, 7, 4), kRed));
    EXPECT_TRUE(near(committedPixel(*f.layer, 4, 4), kBlue));
    EXPECT_TRUE(near(committedPixel(*f.layer, 12, 12), kBlue));
}

TEST(GVBitmapLayerTransforms, AQuarterTurnLandsTheLayerOnTheTurnedCanvas) {
    EditingFixture f(QSizeF(200, 100), QSizeF(200, 100));
    f.fill(QRectF(0, 0, 200, 100), 0, 0, 1);
    f.fill(QRectF(0, 0, 1, 1), 1, 0, 0);
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->canvasRotate(1); }), 1);
    // canvasRotate turns the layer and leaves the canvas size alone, so the test resizes the
    // document to the turned 100 × 200 itself. The marker's centre (0.5, 0.5) goes to (100 − 0.5,
    // 0.5), which is pixel (99, 0).
    f.document->resize(QSizeF(100, 200));
    EXPECT_EQ(f.layer->frame(), QRectF(0, 0, 100, 200));
    // A quarter turn anticlockwise takes the bottom-left corner to the bottom-right.
    EXPECT_TRUE(near(canvasPixel(*f.layer, 99, 0), kRed));
}

TEST(GVBitmapLayerTransforms, CropLayerUsesTheCropBoxOrDeletesOutsideTheSelection) {
    EditingFixture f(QSizeF(40, 40), QSizeF(40, 40));
    f.fill(QRectF(0, 0, 40, 40), 1, 0, 0);
    f.canvas().crop = QRectF(5, 5, 10, 10);
    f.layer->cropBitmapLayer();
    EXPECT_EQ(f.layer->frame(), QRectF(5, 5, 10, 10));
    // The crop box is used up by the command; otherwise the second call below would crop again
    // instead of using the selection.
    EXPECT_TRUE(f.canvas().crop.isNull());

    // Without a crop box the canvas inverts its selection and that is deleted; here the double keeps
    // the mask it was given, standing for the inverted selection.
    f.select(QRectF(5, 5, 5, 5));
    f.layer->cropBitmapLayer();
    // Counts the calls for an inversion, since the double does not change its mask. That is why
    // the pixels inside the given selection are cleared here and those outside stay.
    EXPECT_EQ(f.canvas().inversions, 1);
    EXPECT_TRUE(near(canvasPixel(*f.layer, 6, 6), kClear));
    EXPECT_TRUE(near(canvasPixel(*f.layer, 12, 12), kRed));
}

TEST(GVBitmapLayerTransforms, BicubicScalingUsesTheSharpCubic) {
    EditingFixture f(QSizeF(4, 3));
    paintChecker(f);
    // Taken before scaling, which replaces the layer's pixels. Clamping repeats the edge pixels
    // outwards, so the filter does not mix transparency in at the border.
    const ci::CIImagePtr source = f.layer->CIImage()->imageByClampingToExtent();
    f.layer->scaleXBy(2, 2, QSizeF(), 4);
    // Builds a reference picture with the same filter at chosen cubic parameters B and C, for
    // comparison with what the layer produced.
    auto bicubic = [&](double b, double c) {
        return ci::CIFilter::filterWithName(QStringLiteral("CIBicubicScaleTransform"),
                                            {{ci::kCIInputImageKey, QVariant::fromValue(source)},
                                             {ci::kCIInputScaleKey, 2.0},
                                             {"inputB", b},
                                             {"inputC", c}})
            ->outputImage();
    };
    // Rendered as the layer renders (the document's buffer options).
    auto pixel = [&](const ci::CIImagePtr &image) {
        GVImageAccumulator::Ptr buffer = f.layer->emptyAccumulatorWithExtent(QRectF(0, 0, 8, 6), false);
        // The clamped source has no finite extent, so the picture is cut to the 8 × 6 buffer, the
        // size of the scaled layer.
        buffer->setImage(image->imageByCroppingToRect(buffer->extent()));
        return pixelAt(*buffer, 3, 3);
    };
    const Pixel sharp = pixel(bicubic(0, 0.75));
    const Pixel soft = pixel(bicubic(1.0 / 3, 1.0 / 3));
    // Makes sure the comparison can tell the two cubics apart at this pixel. They must differ by
    // more than 0.01, while the check below allows 1.5 / 255, about 0.006, so a result equal to
    // the soft one could not pass.
    ASSERT_FALSE(near(sharp, soft, 0.01f));
    EXPECT_TRUE(near(committedPixel(*f.layer, 3, 3), sharp, 1.5f / 255));
}
