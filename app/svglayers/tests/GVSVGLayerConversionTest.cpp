#include "SVGLayersTestSupport.h"

#include "filters/GVGradientConfig.h"
#include "foundation/GVLog.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeImage.h"
#include "ns/LayoutManager.h"
#include "ns/ParagraphStyle.h"
#include "svg/GVSVGText.h"
#include "svglayers/GVSVGWriter.h"
#include "text/GVBezierText.h"

#include <QDir>
#include <QPainterPath>
#include <cmath>

namespace {

double normalisedAngle(double angle) {
    double a = std::fmod(angle, 360.0);
    return a < 0 ? a + 360 : a;
}

} // namespace

TEST(GVSVGLayerConversion, ShapesBecomeGraphicsOfOneLayerInPaintingOrderWithHiddenOnesSkipped) {
    auto svg = ImportedSVG::fixture(QStringLiteral("shapes.svg"));
    ASSERT_NE(svg.layer, nullptr);
    // The element painted last comes first; the hidden rectangle is not imported.
    EXPECT_EQ(svg.identifiers(), QStringList({"over", "circle", "rounded"}));
    EXPECT_EQ(svg.document->canvasSize(), QSizeF(100, 100));
    auto rounded = svg.graphicAs<GVRectangle>(QStringLiteral("rounded"));
    ASSERT_NE(rounded, nullptr);
    // Its rx of 10 (ry taking it) rounds its corners.
    EXPECT_TRUE(rounded->hasCornerRadius());
    EXPECT_DOUBLE_EQ(rounded->cornerRadius(), 10);
    EXPECT_TRUE(rounded->snapToPixels());
    // (10, 10, 20, 20) mirrored in a canvas 100 high.
    expectRectNear(rounded->bounds(), QRectF(10, 70, 20, 20));
    auto circle = svg.graphicAs<GVCircle>(QStringLiteral("circle"));
    ASSERT_NE(circle, nullptr);
    // (40, 20, 20, 20) before the flip.
    expectRectNear(circle->bounds(), QRectF(40, 60, 20, 20));
    EXPECT_EQ(circle->fillColor(), cg::Color::rgb(0, 0, 1));
    // y 60, height 20 on 100 gives 20.
    expectRectNear(svg.graphic(QStringLiteral("over"))->bounds(), QRectF(60, 20, 10, 20));
}

TEST(GVSVGLayerConversion, ARectanglesRoundedCornersAreKeptAsSVGResolvesTheirRadii) {
    struct Case {
        const char *corners; // the rect's rx and ry attributes
        double radius;       // the rectangle's corner radius; 0 for square corners, -1 for a bezier shape
    };
    const Case cases[] = {
        {"", 0},
        {"rx=\"0\"", 0},
        {"rx=\"6\"", 6},
        {"ry=\"6\"", 6},
        {"rx=\"5\" ry=\"5\"", 5},
        {"rx=\"-3\" ry=\"4\"", 4},   // a negative radius takes the other one
        {"rx=\"50\"", 40},           // 40 and 20, half of each side: one radius of 40 clamps alike
        {"rx=\"30\" ry=\"25\"", 30}, // 30 and 20 (half the height): one radius of 30 gives both
        {"rx=\"12\" ry=\"4\"", -1},  // elliptical corners: the outline as a bezier shape
    };
    for (const Case &c : cases) {
        const QByteArray svg = QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" "
                                                 "height=\"100\"><rect id=\"r\" x=\"10\" y=\"10\" "
                                                 "width=\"80\" height=\"40\" ") +
                               c.corners + QByteArrayLiteral(" fill=\"red\"/></svg>");
        ImportedSVG imported(svg);
        const GVGraphicPtr graphic = imported.graphic(QStringLiteral("r"));
        ASSERT_NE(graphic, nullptr) << c.corners;
        // (10, 10, 80, 40) mirrored in a canvas 100 high, whatever the kind.
        expectRectNear(graphic->bounds(), QRectF(10, 50, 80, 40));
        if (c.radius < 0) {
            ASSERT_NE(std::dynamic_pointer_cast<GVBezierShape>(graphic), nullptr) << c.corners;
            // The corner is cut: the box's corner point lies outside the outline, a point 3 in along
            // the edges too (radii 12 and 4 reach further), the middle of the top edge on it.
            const QPainterPath outline = graphic->bezierPath()->toQPainterPath();
            EXPECT_FALSE(outline.contains(QPointF(10.5, 89.5))) << c.corners;
            EXPECT_TRUE(outline.contains(QPointF(50, 89.5))) << c.corners;
            EXPECT_TRUE(outline.contains(QPointF(50, 70))) << c.corners;
            continue;
        }
        auto rectangle = std::dynamic_pointer_cast<GVRectangle>(graphic);
        ASSERT_NE(rectangle, nullptr) << c.corners;
        EXPECT_EQ(rectangle->hasCornerRadius(), c.radius > 0) << c.corners;
        if (c.radius > 0) {
            EXPECT_NEAR(rectangle->cornerRadius(), c.radius, 1e-9) << c.corners;
        }
    }
}

TEST(GVSVGLayerConversion, ARotatedGroupsRectangleBecomesABezierShapeAndATranslatedOneStaysARectangle) {
    auto svg = ImportedSVG::fixture(QStringLiteral("transforms.svg"));
    auto turned = svg.graphicAs<GVBezierShape>(QStringLiteral("turned"));
    ASSERT_NE(turned, nullptr);
    // The outline's corners are the rectangle's turned by 30° about the origin, then mirrored.
    const QTransform rotation = QTransform().rotate(30);
    const QRectF expected = rotation.map(QPolygonF(QRectF(10, 10, 40, 20))).boundingRect();
    expectRectNear(turned->bounds(),
                   QRectF(expected.x(), 200 - expected.bottom(), expected.width(), expected.height()));
    auto moved = svg.graphicAs<GVRectangle>(QStringLiteral("moved"));
    ASSERT_NE(moved, nullptr);
    expectRectNear(moved->bounds(), QRectF(20, 200 - 35, 40, 20));
}

TEST(GVSVGLayerConversion, StylesTakeOpacitiesDashesCapsAndJoins) {
    auto svg = ImportedSVG::fixture(QStringLiteral("styles.svg"));
    auto faded = svg.graphic(QStringLiteral("faded"));
    ASSERT_NE(faded, nullptr);
    // The colour's own 0.5 is kept, times fill opacity × opacity, as SVG renderers draw it (replacing
    // it drew every rgba() fill opaque).
    EXPECT_NEAR(faded->fillColor().alpha(), 0.2, 1e-6);
    auto one = svg.graphic(QStringLiteral("dash1"));
    auto three = svg.graphic(QStringLiteral("dash3"));
    ASSERT_TRUE(one && three);
    struct Case {
        GVGraphicPtr graphic;
        double dash, gap;
        int cap, join;
        double width;
    };
    for (const Case &c : {Case{one, 4, 4, 1, 0, 1}, Case{three, 4, 2, 0, 2, 3}}) {
        EXPECT_EQ(c.graphic->strokeStyle(), 3);
        EXPECT_DOUBLE_EQ(c.graphic->customStrokeStyleDash(), c.dash);
        EXPECT_DOUBLE_EQ(c.graphic->customStrokeStyleGap(), c.gap);
        EXPECT_EQ(c.graphic->lineCapStyle(), c.cap);
        EXPECT_EQ(c.graphic->lineJoinStyle(), c.join);
        EXPECT_TRUE(c.graphic->drawsStroke());
        EXPECT_DOUBLE_EQ(c.graphic->strokeWidth(), c.width);
    }
}

TEST(GVSVGLayerConversion, TheViewBoxWidensTheCanvasWithoutRescalingAndTheFinalScaleScalesEverything) {
    struct Case {
        double scale;
        QSizeF canvas;
        QRectF box;
        double stroke;
    };
    // Width 100, height 100, view box 200 × 50: the canvas is 200 × 100 before the scale. With the odd
    // stroke of 3 the bounds lie half a pixel inside the file's rectangle, where the outline is drawn.
    for (const Case &c : {Case{1, QSizeF(200, 100), QRectF(10, 80, 20, 10), 2},
                          Case{2, QSizeF(400, 200), QRectF(20, 160, 40, 20), 4},
                          Case{1.5, QSizeF(300, 150), QRectF(15.5, 120.5, 29, 14), 3}}) {
        auto svg = ImportedSVG::fixture(QStringLiteral("viewbox.svg"), c.scale);
        EXPECT_EQ(svg.document->canvasSize(), c.canvas) << c.scale;
        auto box = svg.graphic(QStringLiteral("box"));
        ASSERT_NE(box, nullptr);
        expectRectNear(box->bounds(), c.box);
        EXPECT_NEAR(box->strokeWidth(), c.stroke, 1e-6);
    }
}

TEST(GVSVGLayerConversion, FiltersGiveShadowsWithTheBlurTwiceTheDeviationAndLogWhatTheyCannotUse) {
    QStringList lines;
    auto previous = GVSetLogConsoleHandler([&](const QString &text, bool) { lines << text; });
    auto svg = ImportedSVG::fixture(QStringLiteral("filters.svg"));
    GVSetLogConsoleHandler(previous);
    auto dropped = svg.graphic(QStringLiteral("dropped"));
    ASSERT_NE(dropped, nullptr);
    EXPECT_TRUE(dropped->hasShadow());
    EXPECT_EQ(dropped->shadowOffset(), QSizeF(2, -3));
    EXPECT_DOUBLE_EQ(dropped->shadowBlurRadius(), 8);
    ASSERT_TRUE(dropped->shadowColor());
    EXPECT_EQ(*dropped->shadowColor(), cg::Color::rgb(1, 0, 0, 0.5));
    auto black = svg.graphic(QStringLiteral("black"));
    ASSERT_TRUE(black && black->shadowColor());
    EXPECT_EQ(*black->shadowColor(), cg::Color::rgb(0, 0, 0, 0.25));
    // Offset, blur and merge are no shadow: three lines, codes 0, 1 and 5.
    EXPECT_FALSE(svg.graphic(QStringLiteral("unknown"))->hasShadow());
    EXPECT_EQ(lines.filter(QStringLiteral("fitler primative")),
              QStringList({GVSVGLayerConversion::unhandledPrimitiveMessage(0),
                           GVSVGLayerConversion::unhandledPrimitiveMessage(1),
                           GVSVGLayerConversion::unhandledPrimitiveMessage(5)}));
    // The chain that renderers draw in place of feDropShadow is read as one.
    auto chained = svg.graphic(QStringLiteral("chained"));
    ASSERT_NE(chained, nullptr);
    EXPECT_TRUE(chained->hasShadow());
    EXPECT_EQ(chained->shadowOffset(), QSizeF(4, -5));
    EXPECT_DOUBLE_EQ(chained->shadowBlurRadius(), 6);
    ASSERT_TRUE(chained->shadowColor());
    EXPECT_EQ(*chained->shadowColor(), cg::Color::rgb(0, 0, 1, 0.5));
}

TEST(GVSVGLayerConversion, GradientsArePlacedInTheGraphicAfterTheFlip) {
    auto svg = ImportedSVG::fixture(QStringLiteral("gradients.svg"));
    auto linear = svg.graphic(QStringLiteral("linear"));
    ASSERT_TRUE(linear && linear->gradientConfig());
    // Bounds (10, 20, 100, 50) on a canvas 200 high: flipped to (10, 130, 100, 50).
    EXPECT_EQ(linear->gradientConfig()->gradientType(), 0);
    EXPECT_EQ(linear->gradientConfig()->startPoint(), QPointF(0, 50));
    EXPECT_EQ(linear->gradientConfig()->endPoint(), QPointF(100, 50));

    // The configuration the element gives before the flip.
    const GVSVGElementRef radialElement = svg.tree->elementWithIdentifier(QStringLiteral("radial"));
    ASSERT_NE(radialElement, nullptr);
    auto radial = GVSVGLayerConversion::gradientConfigForElement(*radialElement, QRectF(0, 0, 100, 200));
    ASSERT_NE(radial, nullptr);
    EXPECT_EQ(radial->gradientType(), 1);
    EXPECT_EQ(radial->startPoint(), QPointF(50, 100));
    EXPECT_EQ(radial->endPoint(), QPointF(100, 100));
    EXPECT_DOUBLE_EQ(radial->radius(), 50);
    EXPECT_EQ(radial->locations(), std::vector<double>({0.5, 0.5, 1}));
    // The colour's alpha 1 × stop opacity 0.5 × fill opacity 0.5 × opacity 1.
    EXPECT_NEAR(radial->colors().at(0).alpha(), 0.25, 1e-9);
}

TEST(GVSVGLayerConversion, AFinalScaleOfTwoDoublesGradientPointsAndRadius) {
    auto svg = ImportedSVG::fixture(QStringLiteral("gradients.svg"), 2);
    auto radial = svg.graphic(QStringLiteral("radial"));
    ASSERT_TRUE(radial && radial->gradientConfig());
    // Bounds (0, 0, 200, 400) on a canvas 400 high: the centre (100, 200) is (100, 200) in the graphic.
    EXPECT_EQ(radial->gradientConfig()->startPoint(), QPointF(100, 200));
    EXPECT_EQ(radial->gradientConfig()->endPoint(), QPointF(200, 200));
    EXPECT_DOUBLE_EQ(radial->gradientConfig()->radius(), 100);
}

TEST(GVSVGLayerConversion, TextBecomesTextAreasUprightAtTheirPlaces) {
    auto svg = ImportedSVG::fixture(QStringLiteral("text.svg"));
    auto plain = svg.graphicAs<GVTextArea>(QStringLiteral("plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->plainText(), QStringLiteral("Plain"));
    const ns::Font font = ns::testing::dejaVuSans(20);
    // The box's lower edge lies at the descenders' bottom, the baseline at y 40: after the flip the
    // lower edge is at 100 − (40 − descender).
    EXPECT_NEAR(plain->bounds().y(), 100 - (40 - font.descender()), 1.0);
    EXPECT_NEAR(plain->bounds().x(), 20, 1e-6);
    EXPECT_NEAR(plain->angle(), 0, 1e-9);

    // Under a group turned by 45° about (100, 100) the box keeps its size, its centre is mapped and the
    // angle grows by 45 (360 − 45 after the mirror).
    auto turned = svg.graphicAs<GVTextArea>(QStringLiteral("turned"));
    ASSERT_NE(turned, nullptr);
    EXPECT_NEAR(normalisedAngle(turned->angle()), 315, 1e-6);

    // Lines at y 10, 30 and 70: baselines 20 and 40 apart whatever the font's line height.
    auto lines = svg.graphicAs<GVTextArea>(QStringLiteral("lines"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->plainText(), QStringLiteral("one\ntwo\nthree"));
    ns::LayoutManager layout;
    auto container = std::make_shared<ns::TextContainer>(QSizeF(lines->bounds().width(), 1e9));
    container->setLineFragmentPadding(0);
    layout.addTextContainer(container);
    layout.setAttributedString(lines->contents());
    auto baseline = [&](qsizetype character) {
        return layout.lineFragmentRectForGlyphAtIndex(character).y() +
               layout.locationForGlyphAtIndex(character).y();
    };
    EXPECT_NEAR(baseline(4) - baseline(0), 20, 1e-3);
    EXPECT_NEAR(baseline(8) - baseline(4), 40, 1e-3);

    // A fragment moved to x 40 on the same line: the first fragment's last character is kerned by the gap.
    auto kerned = svg.graphicAs<GVTextArea>(QStringLiteral("kerned"));
    ASSERT_NE(kerned, nullptr);
    EXPECT_EQ(kerned->plainText(), QStringLiteral("ab"));
    const double kern = kerned->contents().attribute(ns::KernAttributeName, 0).toDouble();
    const double aWidth = [&] {
        ns::LayoutManager one;
        auto c = std::make_shared<ns::TextContainer>(QSizeF(1e9, 1e9));
        c->setLineFragmentPadding(0);
        one.addTextContainer(c);
        one.setAttributedString(ns::AttributedString(
            QStringLiteral("a"), {{ns::FontAttributeName, QVariant::fromValue(ns::testing::dejaVuSans(8))}}));
        return one.usedRectForTextContainer(c.get()).width();
    }();
    EXPECT_NEAR(kern, 40 - aWidth, 1e-3);

    // All spans empty: an empty area with a new area's bounds.
    const auto emptyElement = svg.tree->elementWithIdentifier(QStringLiteral("empty"));
    ASSERT_NE(emptyElement, nullptr);
    auto empty =
        GVSVGLayerConversion::textAreaForPositionedText(static_cast<const GVSVGText &>(*emptyElement));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->plainText().isEmpty());
    EXPECT_EQ(empty->bounds(), GVTextArea().bounds());
}

TEST(GVSVGLayerConversion, ATextPathBecomesBezierTextStartingAtItsOffsetWithItsDecorations) {
    auto svg = ImportedSVG::fixture(QStringLiteral("text.svg"));
    auto along = svg.graphicAs<GVBezierText>(QStringLiteral("along"));
    ASSERT_NE(along, nullptr);
    EXPECT_EQ(along->plainText(), QStringLiteral("Path"));
    // 50% of the 280 long guide.
    EXPECT_NEAR(along->startOffset(), 140, 0.5);
    EXPECT_EQ(along->contents().attribute(ns::UnderlineStyleAttributeName, 0).toInt(), 1);
    EXPECT_EQ(along->contents().attribute(ns::StrikethroughStyleAttributeName, 0).toInt(), 1);
}

TEST(GVSVGLayerConversion, ImagesKeepTheirPictureWhenRotatedOrSkewed) {
    auto svg = ImportedSVG::fixture(QStringLiteral("images.svg"));
    auto upright = svg.graphicAs<GVShapeImage>(QStringLiteral("upright"));
    ASSERT_TRUE(upright && upright->image());
    expectRectNear(upright->bounds(), QRectF(10, 70, 40, 20));
    // A rotation about the box's centre keeps the box and turns it by −30° as seen on the y-up canvas.
    auto turned = svg.graphicAs<GVShapeImage>(QStringLiteral("turned"));
    ASSERT_TRUE(turned && turned->image());
    expectRectNear(turned->bounds(), QRectF(10, 30, 40, 20));
    EXPECT_NEAR(normalisedAngle(turned->angle()), 330, 1e-6);
    // A skew draws the transformed picture into a new image over the transformed bounds.
    auto skewed = svg.graphicAs<GVShapeImage>(QStringLiteral("skewed"));
    ASSERT_TRUE(skewed && skewed->image());
    const double shift = std::tan(20 * M_PI / 180);
    EXPECT_NEAR(skewed->bounds().width(), std::ceil(20 + 20 * shift), 1e-6);
    EXPECT_NEAR(skewed->bounds().x(), 60 + 10 * shift, 1e-6);
}

TEST(GVSVGLayerConversion, MakeLayersForDocumentKeepsTheCanvasAndLeavesTheLayerOut) {
    registerSVGLayersOnce();
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(50, 40));
    auto tree = GVSVGParser::parseData(svgFixture(QStringLiteral("shapes.svg")));
    ASSERT_NE(tree, nullptr);
    const auto layers = GVSVGLayerConversion(tree).makeLayersForDocument(*document);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(document->canvasSize(), QSizeF(50, 40));
    EXPECT_TRUE(document->baseGroup()->layers().empty());
    EXPECT_EQ(layers.front()->graphics().size(), 3u);
    // Mirrored in the 40 high canvas: y 10, height 20 gives 10.
    for (const auto &g : layers.front()->graphics())
        if (g->metadataIdentifier() == QLatin1String("rounded"))
            expectRectNear(g->bounds(), QRectF(10, 10, 20, 20));
    document->close();
}

TEST(GVSVGText, FontsFollowTheWeightStyleAndFamilyRules) {
    registerSVGLayersOnce();
    struct Case {
        const char *weight;
        const char *style;
        bool bold, italic;
    };
    for (const Case &c : {Case{"600", "normal", false, false}, Case{"700", "normal", true, false},
                          Case{"bold", "italic", true, true}, Case{"bolder", "oblique", false, true}}) {
        const ns::Font font = GVSVGText::fontForFamily(
            QStringLiteral("DejaVu Sans"), 12, QString::fromLatin1(c.weight), QString::fromLatin1(c.style));
        ASSERT_FALSE(font.isNull());
        EXPECT_EQ((font.traits() & ns::BoldFontMask) != 0, c.bold) << c.weight;
        EXPECT_EQ((font.traits() & ns::ItalicFontMask) != 0, c.italic) << c.style;
    }
    // A text path of "sans-serif" at size 0 without a parent: Helvetica's substitute at 16.
    GVSVGTextPath path;
    path.textContent = QStringLiteral("x");
    path.fontFamily = QStringLiteral("sans-serif");
    const auto text = path.attributedTextContent();
    const ns::Font font = text.attribute(ns::FontAttributeName, 0).value<ns::Font>();
    ASSERT_FALSE(font.isNull());
    EXPECT_EQ(font.pointSize(), 16);
    EXPECT_EQ(font.face(), ns::Font::fontWithName(QStringLiteral("Helvetica"), 16).face());
}

TEST(GVSVGLayerConversion, EveryReaderFixtureImportsIntoOneLayerAndWritesBackReadably) {
    registerSVGLayersOnce();
    const QDir folder(QStringLiteral(ORVIA_TEST_DATA_DIR "/../../../svg/tests/data"));
    const QStringList names = folder.entryList({QStringLiteral("*.svg")}, QDir::Files);
    ASSERT_GT(names.size(), 20);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        if (!GVSVGParser::parseData(data)) continue; // the reader's refusals are its own tests' matter
        ImportedSVG svg(data);
        ASSERT_NE(svg.layer, nullptr);
        EXPECT_EQ(svg.document->baseGroup()->layers().size(), 1u);
        // What the writer makes of it is SVG the reader takes again, with as many graphics.
        const QString written = GVSVGWriter(svg.document).SVGString();
        ImportedSVG again(written.toUtf8());
        ASSERT_NE(again.layer, nullptr) << written.left(300).toStdString();
        // Text graphics without text write nothing.
        const auto drawn = std::count_if(
            svg.layer->graphics().begin(), svg.layer->graphics().end(),
            [](const GVGraphicPtr &g) { return !g->isTextArea() || !g->textString().isEmpty(); });
        EXPECT_EQ(qsizetype(again.layer->graphics().size()), qsizetype(drawn));
    }
}
