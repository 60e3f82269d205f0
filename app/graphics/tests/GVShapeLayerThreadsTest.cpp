#include "ShapeLayerTestSupport.h"
#include "filters/GVGradientConfig.h"
#include "layers/GVImageAccumulator.h"

#include <gtest/gtest.h>
#include <random>

// Runs under ThreadSanitizer (`make tsan`): the main thread edits graphics between passes whose bands
// are drawn at once on the shared pool. Graphics taller than a band are drawn by several bands at the
// same time, each from a copy of its own, and gradients and dashes exercise the shared drawing state.
TEST(GVShapeLayerThreads, EditingGraphicsBetweenBandedPassesSharesNothingWithTheBands) {
    ShapeLayerFixture f;
    f.document->size = QSizeF(400, 450);
    std::mt19937 random(60);
    std::uniform_real_distribution<double> unit(0, 1);
    auto make = [&](int i) -> GVGraphicPtr {
        GVGraphicPtr graphic;
        if (i % 3 == 0) {
            graphic =
                starAt(QPointF(40 + 300 * unit(random), 40 + 360 * unit(random)), 20 + 80 * unit(random));
        } else {
            auto oval = std::make_shared<GVCircle>();
            oval->setBounds(QRectF(300 * unit(random), 300 * unit(random), 20 + 80 * unit(random),
                                   40 + 220 * unit(random)));
            graphic = oval;
        }
        graphic->setDrawsStroke(true);
        graphic->setStrokeWidth(1 + i % 6);
        if (i % 4 == 0) graphic->setStrokeStyle(1);
        if (i % 5 == 0) {
            auto gradient = GVGradientConfig::gradientConfig();
            gradient->addColor(cg::Color::rgb(1, 0, 0), 0);
            gradient->addColor(cg::Color::rgb(0, 0, 1, 0.5), 1);
            graphic->setGradientConfig(gradient);
        }
        return graphic;
    };
    std::vector<GVGraphicPtr> graphics;
    for (int i = 0; i < 60; ++i)
        graphics.push_back(make(i));
    f.layer->setGraphicsIgnoringUndo(graphics);
    ASSERT_TRUE(f.layer->CIImage());
    for (int round = 0; round < 120; ++round) {
        const auto &list = f.layer->graphics();
        const GVGraphicPtr edited = list[size_t(round * 7) % list.size()];
        edited->moveBy(QPointF(unit(random) * 20 - 10, unit(random) * 20 - 10), true);
        edited->setFillColor(cg::Color::rgb(unit(random), unit(random), unit(random)));
        if (round % 10 == 0) f.layer->insertGraphic(make(round), size_t(round) % list.size());
        if (round % 15 == 0) f.layer->removeGraphicAtIndex(0);
        ASSERT_TRUE(f.layer->CIImage());
    }
    // The banded passes drew what one pass over the whole layer draws.
    f.layer->appendToClearCacheRect(QRectF(0, 0, 400, 450));
    f.layer->CIImage();
    const cg::ImageRef banded = f.layer->drawContext()->CGImageFullCopyFromRect(QRectF(0, 0, 400, 450));
    ASSERT_TRUE(banded);
    auto whole = makeTestContext(400, 450);
    f.layer->drawRect(QRectF(0, 0, 400, 450), *whole);
    auto bandedContext = makeTestContext(400, 450);
    bandedContext->drawImage(QRectF(0, 0, 400, 450), banded);
    const ImageDifference d = compareImages(imageOfContext(*bandedContext), imageOfContext(*whole));
    EXPECT_GT(d.coveredPixels, 10000);
    EXPECT_LE(d.meanAbsolute, 1.0);
    EXPECT_LT(d.fractionOver32, 0.01);
}
