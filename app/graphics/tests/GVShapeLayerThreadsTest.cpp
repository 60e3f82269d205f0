#include "ShapeLayerTestSupport.h"
#include "ci/CIVector.h"
#include "filters/GVGradientConfig.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVImageAccumulator.h"

#include <gtest/gtest.h>
#include <random>
#include <thread>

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

// Runs under ThreadSanitizer too: passes run a snapshot of the chain on another thread while the main
// thread edits the live processors' inputs, switches them and inserts and removes processors. The
// snapshot holds clones, so the pass and the edits share nothing but the locked result; the pass
// reads the layer's graphics through its working set (the main thread writes none of them meanwhile)
// and writes only the copies it makes.
TEST(GVShapeLayerThreads, EditingTheChainWhilePassesRunSharesNothingWithThePasses) {
    ShapeLayerFixture f;
    f.document->size = QSizeF(300, 200);
    std::mt19937 random(76);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<GVGraphicPtr> graphics;
    for (int i = 0; i < 40; ++i) {
        if (i % 4 == 0) {
            graphics.push_back(
                starAt(QPointF(20 + 260 * unit(random), 20 + 160 * unit(random)), 8 + 20 * unit(random)));
        } else {
            graphics.push_back(rectangleAt(
                QRectF(280 * unit(random), 180 * unit(random), 5 + 20 * unit(random), 5 + 20 * unit(random)),
                cg::Color::rgb(unit(random), 0.5, 0.2)));
        }
    }
    f.layer->setGraphicsIgnoringUndo(graphics);
    auto make = [](const char *name) {
        return GVShapeProcessorRegistry::shared().make(QString::fromUtf8(name));
    };
    auto translate = make("GVShapeTranslateProcessor");
    auto rotate = make("GVShapeAttributeProcessor");
    auto scale = make("GVShapeScaleProcessor");
    auto flip = make("GVShapeFlipProcessor");
    for (const auto &processor : {translate, rotate, scale, flip}) {
        processor->setDefaultsForCanvas(nullptr);
        f.layer->addProcessor(processor);
    }
    f.layer->addProcessor(make("GVShapeHorizontileDistributeProcessor"));
    f.layer->addProcessor(make("GVShapeOrderProcessor"));
    const size_t baseCount = f.layer->processors().size();
    for (int round = 0; round < 60; ++round) {
        GVShapeLayer::ProcessSnapshot snapshot = f.layer->takeProcessSnapshot();
        GVShapeWorkingSet shapes = GVShapeWorkingSet::sharing(f.layer->graphics());
        size_t produced = 0;
        std::thread pass([&] {
            const auto out = GVShapeLayer::runProcessSnapshot(snapshot, std::move(shapes));
            produced = out.size();
            f.layer->setProcessedShapes(out.handles());
        });
        translate->setProcessValue(QVariant::fromValue(ci::CIVector::vectorWithX(round % 9, 2)),
                                   QStringLiteral("inputOffset"));
        rotate->setProcessValue(double(round * 7 % 360), QStringLiteral("inputRotateAngle"));
        scale->setProcessValue(0.5 + (round % 4) * 0.25, QStringLiteral("inputScaleAmount"));
        f.layer->setProcessorEnabled(round % 2 == 0, flip);
        if (round % 5 == 0) f.layer->insertProcessor(make("GVShapeOrderFlipProcessor"), 0);
        if (round % 7 == 0 && f.layer->processors().size() > baseCount) f.layer->removeProcessorAtIndex(0);
        (void)f.layer->processedShapes();
        pass.join();
        EXPECT_EQ(produced, graphics.size());
        ASSERT_TRUE(f.layer->CIImage());
    }
    // Same inputs, same result: two passes in a row draw the same shapes.
    f.layer->setProcessChainNeedsDisplay();
    f.layer->CIImage();
    const auto first = f.layer->processedShapes();
    f.layer->setProcessChainNeedsDisplay();
    f.layer->CIImage();
    const auto second = f.layer->processedShapes();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i]->bounds(), second[i]->bounds()) << i;
}
