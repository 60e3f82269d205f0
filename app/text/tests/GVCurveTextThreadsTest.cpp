#include "../../../platform/ns/tests/TextTestSupport.h"

#include "graphics/tests/CairoReference.h"
#include "graphics/tests/ShapeLayerTestSupport.h"
#include "layers/GVImageAccumulator.h"
#include "text/GVCircleText.h"

#include <gtest/gtest.h>

using ns::testing::dejaVuSans;

// A circle text taller than several bands of the layer image is drawn by those bands at once, each from
// a copy of its own whose text holds the same font values, with every glyph turned by an angle of its
// own. Between the passes the main thread edits it as typing and the radius and rotation handles do:
// a letter more in a font of a new size, a new radius, a new angle. The bands once shared the font's
// engine and its caches of turned glyphs, and the heap broke ("double free or corruption"); now every
// pass finishes and draws what one pass over the whole layer draws. Runs under ThreadSanitizer too.
TEST(GVCurveTextThreads, EditingACircleTextBetweenBandedPassesDrawsItAsOnePassDoes) {
    ShapeLayerFixture f;
    GVTextRegister();
    f.document->size = QSizeF(400, 450);
    auto circle = std::make_shared<GVCircleText>();
    circle->setLocation(QPointF(200, 225));
    circle->setRadius(160);
    circle->setAngle(0);
    const QString letters = QStringLiteral("Hello round the plaza ÀÉÎÕÜ 0123456789 ");
    QString typed = QStringLiteral("Round");
    const ns::Font base = dejaVuSans(16);
    auto setText = [&](double size) {
        circle->setContents(ns::AttributedString(
            typed, {{ns::FontAttributeName, QVariant::fromValue(base.fontWithSize(size))}}));
    };
    setText(16);
    f.layer->setGraphicsIgnoringUndo({circle});
    ASSERT_TRUE(f.layer->CIImage());
    for (int round = 0; round < 100; ++round) {
        typed += letters.at(round % letters.size());
        setText(14 + (round % 9) * 0.7);
        circle->setRadius(120 + (round * 13) % 70);
        circle->setAngle((round * 37) % 360);
        ASSERT_TRUE(f.layer->CIImage()) << "round " << round;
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
    EXPECT_GT(d.coveredPixels, 2000);
    EXPECT_LE(d.meanAbsolute, 1.0);
    EXPECT_LT(d.fractionOver32, 0.01);
}
