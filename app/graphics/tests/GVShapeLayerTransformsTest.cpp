/*
 * Checks the area a shape layer reports for its graphics and what its flips, turns, scaling and
 * strip removal do to them. The tests place graphics without an undo step, apply transforms
 * through the layer, and compare bounds, angles or the layer's whole archive with values worked
 * out by hand. The expected numbers rest on a canvas of 120 by 90 unless a test sets another
 * document size. Undo is checked against an archive taken before the edit, and a linked mask is
 * checked by sampling its pixels.
 */
#include "ShapeLayerTestSupport.h"
#include "foundation/KLPixelValue.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVImageAccumulator.h"
#include "ns/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// The fixture holds the canvas through its own shared pointer as well as handing it to the
// document, so a test can read the notices that reach it.
struct TransformFixture : ShapeLayerFixture {
    std::shared_ptr<ServicesCanvas> canvas = std::make_shared<ServicesCanvas>();
    TransformFixture() {
        document->canvasView = canvas;
        // Events still pending from the setup run here, before the test body starts, so they do
        // not fall between its steps.
        QCoreApplication::processEvents();
    }
    ns::UndoManager &undo() { return *document->undoManager(); }
};

GVGraphicPtr strokedAt(const QRectF &bounds, double width) {
    auto rectangle = std::make_shared<GVRectangle>();
    rectangle->setBounds(bounds);
    rectangle->setDrawsStroke(true);
    rectangle->setStrokeWidth(width);
    return rectangle;
}

} // namespace

TEST(GVShapeLayerExtent, OpaqueBoundsGrowByStrokeAndShadowAndSkipGraphicsOffTheCanvas) {
    TransformFixture f;
    EXPECT_TRUE(f.layer->opaqueBoundsForGraphics({}).isNull());
    // A stroke straddles the outline, so a width of 10 adds 5 on each side: 20 by 20 at the origin
    // becomes 30 by 30 at (-5, -5). The part at negative coordinates stays in the result.
    EXPECT_EQ(f.layer->opaqueBoundsForGraphics({strokedAt(QRectF(0, 0, 20, 20), 10)}),
              QRectF(-5, -5, 30, 30));
    // The stroke reaches out by 1 to 299, still far beyond the canvas's right edge at 120 and
    // bottom edge at 90.
    EXPECT_TRUE(f.layer->opaqueBoundsForGraphics({strokedAt(QRectF(300, 300, 20, 20), 2)}).isNull())
        << "a graphic wholly outside the canvas does not count";

    struct Case {
        QSizeF offset;
        double blur;
        double growth;
    };
    // trunc(max(|dx|, |dy|)) + ceil(blur / 2), the sum cut: (3.7, 2) with 5 grows 6; a shadow cast up
    // and to the left grows by its magnitudes the same.
    for (const Case &each :
         {Case{QSizeF(3.7, 2), 5, 6}, Case{QSizeF(-3.7, -2), 5, 6}, Case{QSizeF(0, 0), 0.5, 1}}) {
        auto shadowed = rectangleAt(QRectF(40, 30, 10, 10), cg::Color::rgb(0, 0, 0));
        shadowed->setHasShadow(true);
        shadowed->setShadowOffset(each.offset);
        shadowed->setShadowBlurRadius(each.blur);
        // The growth goes to all four sides although the shadow falls to one. With a growth of 6,
        // the 10 by 10 rectangle at (40, 30) gives 22 by 22 at (34, 24). The last case has no
        // offset, and ceil(0.25) alone gives 1.
        EXPECT_EQ(f.layer->opaqueBoundsForGraphics({shadowed}),
                  QRectF(40 - each.growth, 30 - each.growth, 10 + 2 * each.growth, 10 + 2 * each.growth))
            << each.offset.width() << ", " << each.offset.height();
    }
    // The graphic spans x from -10 to 20, so the union with the canvas runs from -10 to 120, a
    // width of 130, while the height stays 90.
    f.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(-10, 20, 30, 30), cg::Color::rgb(0, 0, 0))});
    EXPECT_EQ(f.layer->frame(), QRectF(-10, 0, 130, 90)) << "the canvas united with the graphics";
}

TEST(GVShapeLayerTransforms, AFullHeightSelectionFlipsAboutTheCanvasAndASmallOneAboutItself) {
    TransformFixture f;
    // This graphic covers the full canvas height of 90, which makes the canvas the mirror frame
    // for the whole selection.
    auto tall = rectangleAt(QRectF(10, 0, 20, 90), cg::Color::rgb(0, 0, 0));
    auto low = rectangleAt(QRectF(50, 10, 20, 20), cg::Color::rgb(0, 0, 0));
    f.layer->setGraphicsIgnoringUndo({tall, low});
    f.layer->selectGraphic(tall);
    f.layer->selectGraphic(low);
    f.layer->flipVertical();
    EXPECT_EQ(tall->bounds(), QRectF(10, 0, 20, 90));
    // The low rectangle spans y from 10 to 30, and its mirrored top is 90 - 30 = 60. The tall one
    // maps onto itself.
    EXPECT_EQ(low->bounds(), QRectF(50, 60, 20, 20)) << "mirrored about the canvas's centre line y = 45";

    auto small = rectangleAt(QRectF(10, 10, 20, 10), cg::Color::rgb(0, 0, 0));
    auto next = rectangleAt(QRectF(10, 30, 20, 10), cg::Color::rgb(0, 0, 0));
    f.layer->setGraphicsIgnoringUndo({small, next});
    // The new selection starts from empty, so that just the two short graphics decide the mirror
    // axis.
    f.layer->clearSelectionLight();
    f.layer->selectGraphic(small);
    f.layer->selectGraphic(next);
    f.layer->flipVertical();
    // Together the two span y from 10 to 40, which puts the axis at 25. The upper one's bottom
    // edge at 20 becomes the new top edge at 30, so the two trade places.
    EXPECT_EQ(small->bounds(), QRectF(10, 30, 20, 10)) << "mirrored about their own centre line y = 25";
    EXPECT_EQ(next->bounds(), QRectF(10, 10, 20, 10));
}

TEST(GVShapeLayerTransforms, RotatedBoxedGraphicsTakeTheMirroredAngleInBothDirections) {
    for (const bool vertical : {true, false}) {
        TransformFixture f;
        auto rectangle = rectangleAt(QRectF(20, 20, 30, 10), cg::Color::rgb(0, 0, 0));
        rectangle->setAngle(30);
        auto text = std::make_shared<TestTextGraphic>();
        text->setBounds(QRectF(60, 20, 30, 10));
        text->setAngle(30);
        auto plain = rectangleAt(QRectF(20, 50, 10, 10), cg::Color::rgb(0, 0, 0));
        const std::vector<GVGraphicPtr> all{rectangle, text, plain};
        f.layer->setGraphicsIgnoringUndo(all);
        vertical ? f.layer->flipGraphicsVertical(all, QRectF(0, 0, 120, 90))
                 : f.layer->flipGraphicsHorizontal(all, QRectF(0, 0, 120, 90));
        // The rectangle takes 180 - 30 = 150 and the text takes 360 - 30 = 330. The two angles
        // differ by a half turn, which leaves a rectangle's outline as it is but would put text
        // upside down. An angle of 0 must stay 0 and not turn into 180 or 360.
        EXPECT_NEAR(rectangle->angle(), 150, 1e-9) << vertical;
        EXPECT_NEAR(text->angle(), 330, 1e-9) << vertical;
        EXPECT_NEAR(plain->angle(), 0, 1e-9) << vertical;
    }
}

TEST(GVShapeLayerTransforms, BothFlipsOfALockedLayerAskAndChangeNothing) {
    // Stored defaults can outlive a single test, so both settings are removed before the layer is
    // used. A leftover value could change whether the notice appears.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("suppressLockedWarning"));
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("showModalLockedNotifications"));
    TransformFixture f;
    auto graphic = rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(0, 0, 0));
    f.layer->setGraphicsIgnoringUndo({graphic});
    f.layer->setLocked(true);
    f.layer->flipHorizontal();
    // This must be an ASSERT, because the next check reads front(), which is undefined on an empty
    // container.
    ASSERT_EQ(f.canvas->notices.size(), 1u) << "the horizontal flip asks";
    EXPECT_EQ(f.canvas->notices.front().second, 4);
    f.layer->flipVertical();
    EXPECT_EQ(f.canvas->notices.size(), 2u) << "the vertical flip asks";
    EXPECT_EQ(graphic->bounds(), QRectF(10, 10, 20, 20));
}

TEST(GVShapeLayerTransforms, AQuarterTurnMovesEveryGraphicByHalfTheSizeDifference) {
    TransformFixture f;
    f.document->size = QSizeF(400, 300);
    auto graphic = rectangleAt(QRectF(100, 100, 50, 50), cg::Color::rgb(0, 0, 0));
    f.layer->setGraphicsIgnoringUndo({graphic});
    const QPointF centreBefore = graphic->bounds().center();
    // The turned canvas is 300 by 400, so the shift is (300 - 400) / 2 = -50 across and (400 -
    // 300) / 2 = 50 down.
    f.layer->canvasRotate(1);
    // Turned a quarter about the canvas centre (200, 150), then moved by (-50, 50).
    const QPointF turned(200 - (centreBefore.y() - 150), 150 + (centreBefore.x() - 200));
    // Either direction of the turn is accepted. The centre (125, 125) goes to (225, 75) one way
    // and (175, 225) the other, so after the shift it must lie at (175, 125) or (125, 275).
    const QPointF turnedOther(200 + (centreBefore.y() - 150), 150 - (centreBefore.x() - 200));
    const QPointF centre = graphic->rotatedBounds().center();
    const bool either = QLineF(centre, turned + QPointF(-50, 50)).length() < 1e-6 ||
                        QLineF(centre, turnedOther + QPointF(-50, 50)).length() < 1e-6;
    EXPECT_TRUE(either) << centre.x() << ", " << centre.y();
}

TEST(GVShapeLayerTransforms, ARowStripMovesOnlyTheGraphicsPastIt) {
    TransformFixture f;
    auto past = rectangleAt(QRectF(10, 130, 10, 10), cg::Color::rgb(0, 0, 0));
    auto inside = rectangleAt(QRectF(30, 110, 10, 10), cg::Color::rgb(0, 0, 0));
    f.document->size = QSizeF(200, 200);
    f.layer->setGraphicsIgnoringUndo({past, inside});
    // The strip spans the full width of 200 and y from 100 to 120. The graphic at y = 130 lies
    // below it and moves up by the strip's height of 20, while the one at y = 110 starts inside
    // the strip and stays.
    f.layer->trimOutFrame(QRectF(0, 100, 200, 20));
    EXPECT_EQ(past->bounds(), QRectF(10, 110, 10, 10));
    EXPECT_EQ(inside->bounds(), QRectF(30, 110, 10, 10));
    // A column strip (the canvas's full height) moves the graphics to its right.
    f.layer->trimOutFrame(QRectF(20, 0, 5, 200));
    // The strip covers x from 20 to 25. The graphic at x = 10 lies to its left and stays, and the
    // one at x = 30 moves left by the strip's width of 5.
    EXPECT_EQ(past->bounds(), QRectF(10, 110, 10, 10));
    EXPECT_EQ(inside->bounds(), QRectF(25, 110, 10, 10));
}

TEST(GVShapeLayerTransforms, EveryTransformIsOneStepThatUndoesExactly) {
    struct Case {
        const char *name;
        std::function<void(GVShapeLayer &)> apply;
    };
    const Case cases[] = {
        {"flip vertical", [](GVShapeLayer &l) { l.flipVertical(); }},
        {"flip horizontal", [](GVShapeLayer &l) { l.flipHorizontal(); }},
        {"flip canvas vertical", [](GVShapeLayer &l) { l.flipCanvasVertical(); }},
        {"flip canvas horizontal", [](GVShapeLayer &l) { l.flipCanvasHorizontal(); }},
        {"rotate", [](GVShapeLayer &l) { l.rotate(30.0); }},
        {"quarter turn", [](GVShapeLayer &l) { l.canvasRotate(1); }},
        {"scale", [](GVShapeLayer &l) { l.scaleXBy(2, 0.5, QSizeF(240, 45), 0); }},
        {"crop", [](GVShapeLayer &l) { l.cropToRect(QRectF(10, 20, 50, 50)); }},
        {"trim a row", [](GVShapeLayer &l) { l.trimOutFrame(QRectF(0, 2, 120, 3)); }},
    };
    for (const Case &each : cases) {
        TransformFixture f;
        auto a = rectangleAt(QRectF(10, 10, 30, 20), cg::Color::rgb(1, 0, 0));
        auto b = starAt(QPointF(70, 50), 15);
        f.layer->setGraphicsIgnoringUndo({a, b});
        // The archive serves as a snapshot of the layer. It is compared exactly, so an undo that
        // applied the inverse transform and left rounding errors behind would fail.
        const QVariantMap before = f.layer->propertyListRepresentation();
        EXPECT_TRUE(recordsStep(f.undo(), [&] { each.apply(*f.layer); })) << each.name;
        // Without this check, a transform that did nothing to the layer would pass the undo
        // comparison below.
        EXPECT_NE(f.layer->propertyListRepresentation(), before) << each.name;
        f.undo().undo();
        EXPECT_EQ(f.layer->propertyListRepresentation(), before) << each.name;
    }
}

TEST(GVShapeLayerTransforms, ALinkedMaskFlipsWithTheLayer) {
    TransformFixture f;
    f.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(0, 0, 120, 90), cg::Color::rgb(0, 0, 0))});
    f.layer->addMask();
    auto mask = std::dynamic_pointer_cast<GVBitmapLayer>(f.layer->mask());
    ASSERT_TRUE(mask);
    f.layer->setMaskIsLinked(true);
    // Black over the left third of the mask, white elsewhere.
    const QRectF canvas(0, 0, 120, 90);
    // Both colour images are cropped before they are combined: black to x from 0 to 40, white to
    // the whole canvas, with the black lying over the white.
    mask->setCIImage(
        ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1))
            ->imageByCroppingToRect(QRectF(0, 0, 40, 90))
            ->imageByCompositingOverImage(
                ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))->imageByCroppingToRect(canvas)));
    // Samples the mask halfway down, at y = 45, and counts a lightness below one half as black.
    // The pixel is read under the accumulator's read lock, and the result leaves the callback
    // through the captured flag.
    auto blackAt = [&](double x) {
        bool black = false;
        mask->drawableAccumulator()->readLock([&] {
            black = GVColorForPointInBitmapContext(mask->drawableAccumulator()->drawableContext(), x, 45)
                        .toQColor()
                        .lightnessF() < 0.5;
        });
        return black;
    };
    // Proves that the black band is in place before the flip, so the white found there afterwards
    // comes from the flip.
    ASSERT_TRUE(blackAt(10));
    f.layer->flipHorizontal();
    EXPECT_FALSE(blackAt(10));
    // Mirrored about x = 60, the band from 0 to 40 lands on 80 to 120, which contains x = 110.
    EXPECT_TRUE(blackAt(110));
}
