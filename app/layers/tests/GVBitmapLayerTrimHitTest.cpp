/*
 * Paints bitmap layers and checks how they trim themselves, count their pixels and answer hits at
 * canvas points. The trim tests pair the resulting frame with the number of undo steps, so a trim
 * that changes nothing must also record nothing. The hit tests start with one layer's own pixels,
 * then add a mask, then floating pixels, and end with the base group choosing between stacked
 * layers.
 */
#include "BitmapEditingTestSupport.h"
#include "layers/GVMaskLayer.h"

using namespace accumulator_test;

TEST(GVBitmapLayerTrim, TrimmableFrameIsWhatDiffersFromTheBorderWithinTheCanvas) {
    // The layer reaches beyond the canvas's right and top edges, where a second square is ignored.
    EditingFixture f(QSizeF(120, 100), QSizeF(100, 80));
    // White over the whole layer becomes the border colour, so the red squares are what differs
    // from it.
    f.fill(QRectF(0, 0, 120, 100), 1, 1, 1);
    f.fill(QRectF(10, 12, 5, 6), 1, 0, 0);
    // If this square counted, the frame would be the union of both squares, QRectF(10, 12, 103,
    // 81).
    f.fill(QRectF(110, 90, 3, 3), 1, 0, 0);
    EXPECT_EQ(f.layer->trimableFrame(), QRectF(10, 12, 5, 6));
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->trim(); }), 1);
    EXPECT_EQ(f.layer->frame(), QRectF(10, 12, 5, 6));
    EXPECT_EQ(f.document->lastActionName, "Trim");
}

TEST(GVBitmapLayerTrim, ASolidLayerHasNothingToTrimAndStaysAsItIs) {
    EditingFixture f(QSizeF(30, 20));
    f.fill(QRectF(0, 0, 30, 20), 0, 0, 1);
    f.layer->setDrawDelta(QPointF(3, 4));
    // Events run before the stack is emptied, so work queued by the setup cannot add a step later.
    QCoreApplication::processEvents();
    f.undo().removeAllActions();
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->trim(); }), 0);
    EXPECT_EQ(f.layer->frame(), QRectF(3, 4, 30, 20));
    // (29, 19) is the last pixel in the layer's own coordinates, which shows that no edge was cut
    // off.
    EXPECT_TRUE(near(committedPixel(*f.layer, 29, 19), kBlue));
}

TEST(GVBitmapLayerTrim, OpaqueTrimOfALayerAlreadyAtItsOpaqueFrameRecordsNothing) {
    EditingFixture f(QSizeF(30, 20));
    f.fill(QRectF(0, 0, 30, 20), 0, 1, 0);
    // The name is cleared first so that the check below can tell whether the trim set one.
    f.document->lastActionName.clear();
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->trimToOpaqueFrame(); }), 0);
    EXPECT_TRUE(f.document->lastActionName.isEmpty());
    // Zero alpha has to replace the green, not blend over it; otherwise the opaque frame would
    // still be the whole layer.
    f.fill(QRectF(0, 0, 30, 20), 0, 0, 0, 0);
    f.fill(QRectF(4, 5, 6, 7), 0, 1, 0);
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->trimToOpaqueFrame(); }), 1);
    EXPECT_EQ(f.layer->frame(), QRectF(4, 5, 6, 7));
}

TEST(GVBitmapLayerTrim, CountOfPixelsAddsTheMask) {
    EditingFixture f(QSizeF(100, 50));
    EXPECT_EQ(f.layer->countOfPixels(), 5000u);
    f.layer->setMask(GVMaskLayer::layerWithSize(QSizeF(100, 50), f.document));
    // The mask's 100 x 50 pixels are added to the layer's own 5000.
    EXPECT_EQ(f.layer->countOfPixels(), 10000u);
}

TEST(GVBitmapLayerHitTest, VisiblePixelsAreHit) {
    struct Case {
        const char *name;
        int mode;
        Pixel colour;
        bool hit;
    };
    // With mode 0 the smallest 8-bit alpha is enough for a hit. With mode 508 the three colours
    // are equally opaque, so the colour decides, and white is the one that misses.
    const Case cases[] = {
        {"transparent", 0, {0, 0, 0, 0}, false},
        {"alpha 1/255", 0, {1, 0, 0, 1 / 255.f}, true},
        {"mask mode over grey", 508, {0.5f, 0.5f, 0.5f, 1}, true},
        {"mask mode over black", 508, {0, 0, 0, 1}, true},
        {"mask mode over white", 508, {1, 1, 1, 1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditingFixture f(QSizeF(10, 10));
        f.layer->setDrawDelta(QPointF(20, 20));
        f.fill(QRectF(0, 0, 10, 10), c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
        f.layer->setCompositingMode(c.mode);
        // The layer covers 20 to 30 on both axes, so this canvas point falls on layer point (5.5,
        // 5.5).
        EXPECT_EQ(f.layer->hitTestCanvasPoint(QPointF(25.5, 25.5)), c.hit);
        // (5, 5) would lie inside the layer if its draw delta were ignored.
        EXPECT_FALSE(f.layer->hitTestCanvasPoint(QPointF(5, 5)));
    }
}

TEST(GVBitmapLayerHitTest, AMaskThatHidesThePixelsMakesNoHit) {
    EditingFixture f(QSizeF(10, 10));
    f.fill(QRectF(0, 0, 10, 10), 1, 0, 0);
    auto mask = GVMaskLayer::layerWithSize(QSizeF(10, 10), f.document);
    f.layer->setMask(mask);
    paint(*mask, QRectF(0, 0, 5, 10), 0, 0, 0);
    paint(*mask, QRectF(5, 0, 5, 10), 1, 1, 1);
    // One commit after both fills covers the black half, which hides, and the white half, which
    // shows.
    mask->commitFrameOfDrawableAccumulator(mask->bounds());
    f.layer->setMaskIsEnabled(true);
    EXPECT_FALSE(f.layer->hitTestCanvasPoint(QPointF(2.5, 2.5)));
    EXPECT_TRUE(f.layer->hitTestCanvasPoint(QPointF(7.5, 2.5)));
}

TEST(GVBitmapLayerHitTest, FloatingPixelsDecideAloneAndColoursOutsideAreClear) {
    EditingFixture f(QSizeF(10, 10));
    f.fill(QRectF(0, 0, 10, 10), 1, 0, 0);
    cg::BitmapContextRef pixels = f.layer->newContextOfSize(QSizeF(4, 4));
    pixels->setFillColor(cg::Color::rgb(0, 0, 1));
    // Just the left two columns are painted; the right two stay transparent for the miss below.
    pixels->fillRect(QRectF(0, 0, 2, 4));
    f.layer->setFloatImage(GVBitmapSnapshot::inMemory(pixels->createImage(), QRectF(0, 0, 4, 4)));
    f.layer->setFloatImageFrame(QRectF(50, 50, 4, 4));
    // With the image placed at (50, 50), this point reads image point (0.5, 1.5), which is blue,
    // while x = 53.5 reads 3.5, in the clear half.
    EXPECT_TRUE(f.layer->hitTestCanvasPoint(QPointF(50.5, 51.5)));
    EXPECT_FALSE(f.layer->hitTestCanvasPoint(QPointF(53.5, 51.5)));
    EXPECT_EQ(f.layer->colorAtCanvasPoint(QPointF(50.5, 51.5))->blue(), 255);
    EXPECT_EQ(f.layer->colorAtCanvasPoint(QPointF(30, 30))->alpha(), 0);
    // Colour lookup still finds the layer's own red while pixels float. At (30, 30), outside both
    // frames, it gives a clear colour and not null.
    EXPECT_EQ(f.layer->colorAtCanvasPoint(QPointF(5, 5))->red(), 255);
}

TEST(GVBitmapLayerHitTest, TheBaseGroupFindsTheTopVisibleUnlockedLayer) {
    EditingFixture f(QSizeF(10, 10));
    f.fill(QRectF(0, 0, 10, 10), 1, 0, 0);
    auto top = GVBitmapLayer::layerWithSize(QSizeF(10, 10), f.document);
    f.document->base->addLayer(top);
    paint(*top, top->bounds(), 0, 0, 1);
    top->commitFrameOfDrawableAccumulator(top->bounds());
    const QPointF p(5, 5);
    EXPECT_EQ(f.document->base->firstVisibleAndUnlockedLayerUnderCanvasPoint(p), top);
    top->setLocked(true);
    EXPECT_EQ(f.document->base->firstVisibleAndUnlockedLayerUnderCanvasPoint(p), f.layer);
    // Unlocking before hiding tests each reason for skipping the layer by itself.
    top->setLocked(false);
    top->setVisible(false);
    EXPECT_EQ(f.document->base->firstVisibleAndUnlockedLayerUnderCanvasPoint(p), f.layer);
    EXPECT_EQ(f.document->base->firstVisibleAndUnlockedLayerUnderCanvasPoint(QPointF(-5, 5)), nullptr);
    EXPECT_TRUE(f.document->base->hitTestCanvasPoint(p));
    EXPECT_FALSE(f.document->base->hitTestCanvasPoint(QPointF(50, 50)));
}
