/*
 * Checks the SVG text written from small documents, and the graphics that come back when such text
 * is read again. Most tests fill a one-layer document through a holder, ask it for the SVG, and
 * then either search that text for exact attributes or pass its bytes to ImportedSVG and compare
 * the graphics. The canvas has its origin at the bottom with y going up, while SVG has y going
 * down, so many expected numbers are the canvas height minus a canvas coordinate. Because the text
 * is matched literally, attribute order, six-decimal numbers and id numbering are part of what is
 * checked. The last test goes one way only, from SVG source to a converted path.
 */
#include "SVGLayersTestSupport.h"

#include "cg/ColorSpace.h"
#include "ci/CIVector.h"
#include "document/GVPasteTextReader.h"
#include "filters/GVGradientConfig.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVBitmapLayer.h"
#include "ns/Pasteboard.h"
#include "svg/GVSVGPath.h"
#include "svglayers/GVSVGWriter.h"
#include "text/GVBezierText.h"
#include "text/GVCircleText.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// A document of one canvas size holding one shape layer, closed when the holder goes.
struct WrittenDocument {
    std::shared_ptr<GVDocument> document = GVDocument::create();
    std::shared_ptr<GVShapeLayer> layer;
    // The document already exists when this body runs, because its member initialiser comes first;
    // registration therefore follows its creation but precedes the first layer. The default name
    // matters to the round-trip test, which gives an imported layer the same name before comparing
    // text.
    explicit WrittenDocument(QSizeF size, const QString &layerName = QStringLiteral("Shapes")) {
        registerSVGLayersOnce();
        document->setCanvasSize(size);
        layer = GVShapeLayer::layerWithSize(size, document->sharedDocument());
        layer->setLayerName(layerName);
        document->baseGroup()->addLayer(layer);
    }
    ~WrittenDocument() { document->close(); }
    // Index 0 is the front of the list, so a later call puts its graphic in front of earlier ones.
    // Writing goes from the back of the list, so graphics appear in the file in the order they
    // were added here.
    void add(const GVGraphicPtr &graphic) { layer->insertGraphic(graphic, 0); }
    // A new writer is made for each call, so no writer state is carried from one SVG string to the
    // next and the numbered ids can be expected to start at 0.
    QString svg() { return GVSVGWriter(document).SVGString(); }
};

// A stroke of 0 turns stroke drawing off as well as setting the width to 0, so callers choose
// between stroked and unstroked with this one number. Fill is opaque red and the stroke black.
std::shared_ptr<GVRectangle> rectangle(const QRectF &bounds, double stroke) {
    auto r = std::make_shared<GVRectangle>();
    r->setBounds(bounds);
    r->setFillColor(cg::Color::rgb(1, 0, 0));
    r->setDrawsStroke(stroke > 0);
    r->setStrokeWidth(stroke);
    r->setStrokeColor(cg::Color::rgb(0, 0, 0));
    return r;
}

// The same points, radius and colours are set for whichever type is passed, so a caller varies the
// type alone. The second colour is half transparent, which gives the stops different alpha values
// as well as different hues.
GVGradientConfigPtr twoColourGradient(int type) {
    auto gradient = GVGradientConfig::gradientConfig();
    gradient->setGradientType(type);
    gradient->setStartPoint(QPointF(0, 0));
    gradient->setEndPoint(QPointF(100, 0));
    gradient->setRadius(50);
    gradient->setColors({cg::Color::rgb(1, 0, 0), cg::Color::rgb(0, 0, 1, 0.5)});
    gradient->setLocations({0, 1});
    return gradient;
}

// The reader also counts as at its end once it meets an error, so the loop stops on malformed
// input too. The problem string is written only on failure and must not be null; on success it
// keeps what the caller had in it.
bool wellFormed(const QString &text, QString *problem) {
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError()) *problem = reader.errorString();
    return !reader.hasError();
}

std::shared_ptr<GVTextArea> textArea(const QString &string, const QRectF &bounds) {
    auto text = std::make_shared<GVTextArea>();
    text->setBounds(bounds);
    text->setContents(ns::AttributedString(
        string, {{ns::FontAttributeName, QVariant::fromValue(ns::testing::dejaVuSans(12))},
                 {ns::ForegroundColorAttributeName, QColor(0, 0, 0)}}));
    // Fill and stroke of the area itself are turned off, leaving the text as what these tests look
    // at.
    text->setDrawsFill(false);
    text->setDrawsStroke(false);
    return text;
}

} // namespace

TEST(GVSVGWriter, ADocumentWithoutVisibleLayersGivesTheRootLineAndTheEnd) {
    // The fractional width shows that the root line gives whole pixels: 40.4 is written as 40px.
    WrittenDocument d(QSizeF(40.4, 30));
    // The comparison below is against the complete text, so a hidden layer must leave nothing
    // behind, not even an empty group element.
    d.layer->setVisible(false);
    EXPECT_EQ(d.svg(),
              QStringLiteral("<svg width=\"40px\" height=\"30px\" xmlns=\"http://www.w3.org/2000/svg\" "
                             "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n</svg>\n"));
}

TEST(GVSVGWriter, AHiddenGroupHidesEverythingUnderIt) {
    WrittenDocument d(QSizeF(100, 100));
    auto group = GVGroupLayer::layerWithSize(QSizeF(100, 100), d.document->sharedDocument());
    auto inner = GVShapeLayer::layerWithSize(QSizeF(100, 100), d.document->sharedDocument());
    inner->setLayerName(QStringLiteral("Inner"));
    group->addLayer(inner);
    d.document->baseGroup()->addLayer(group);
    // The group's opacity must not leak into the layer inside it: the inner element is expected
    // with an empty style. This first check also proves that the inner layer is written while its
    // group is visible, which gives the later absence its meaning.
    group->setOpacity(0.5);
    EXPECT_TRUE(d.svg().contains(QStringLiteral("<g id=\"Inner\" style=\"\">")));
    group->setVisible(false);
    EXPECT_FALSE(d.svg().contains(QStringLiteral("Inner")));
}

// The bounds (10, 20, 100, 50) on a canvas 400 high give a flipped y of 400 - 20 - 50 = 330. With
// the odd stroke of 3 the outline grows by half a pixel on each side: x 10 becomes 9.5, y 330
// becomes 329.5, and the size becomes 101 by 51. The even stroke and the missing stroke leave the
// rectangle as it is.
TEST(GVSVGWriter, RectanglesAreFlippedAndAnOddStrokeMovesThemHalfAPixel) {
    struct Case {
        double stroke;
        const char *expected;
    };
    for (const Case &c :
         {Case{3, "<rect x=\"9.500000\" y=\"329.500000\" width=\"101.000000\" height=\"51.000000\" "},
          Case{2, "<rect x=\"10.000000\" y=\"330.000000\" width=\"100.000000\" height=\"50.000000\" "},
          Case{0, "<rect x=\"10.000000\" y=\"330.000000\" width=\"100.000000\" height=\"50.000000\" "}}) {
        // Each case has its own document, so only one rectangle is present and the search can't
        // match one left from an earlier case.
        WrittenDocument d(QSizeF(200, 400));
        d.add(rectangle(QRectF(10, 20, 100, 50), c.stroke));
        EXPECT_TRUE(d.svg().contains(QString::fromLatin1(c.expected))) << c.stroke << "\n"
                                                                       << d.svg().toStdString();
    }
}

// The centre of the rectangle is (10 + 50, 20 + 25) = (60, 45), which flips to (60, 400 - 45) =
// (60, 355). Flipping the y axis also reverses the sense of a turn, so an angle of 30 is written
// as -30.
TEST(GVSVGWriter, RotationAndItsGradientTurnAboutTheFlippedCentre) {
    WrittenDocument d(QSizeF(200, 400));
    auto r = rectangle(QRectF(10, 20, 100, 50), 0);
    r->setAngle(30);
    r->setGradientConfig(twoColourGradient(0));
    d.add(r);
    const QString svg = d.svg();
    EXPECT_TRUE(svg.contains(QStringLiteral("transform=\"rotate(-30.000000 60.000000 355.000000)\"")))
        << svg.toStdString();
    // The gradient carries the opposite angle about the same centre as the shape.
    EXPECT_TRUE(svg.contains(QStringLiteral("gradientTransform=\"rotate(30.000000 60.000000 355.000000)\"")));
}

TEST(GVSVGWriter, GradientAndShadowIdsCountUpInOrder) {
    WrittenDocument d(QSizeF(200, 200));
    // The two squares do not overlap, at x 10 and x 60. The first one added lies at the back and
    // is written first, so it takes gradient0 and shadow0 before the second takes gradient1 and
    // shadow1. The two kinds of id count separately, each from 0.
    for (int i = 0; i < 2; ++i) {
        auto r = rectangle(QRectF(10 + 50 * i, 10, 40, 40), 0);
        r->setGradientConfig(twoColourGradient(1));
        r->setHasShadow(true);
        d.add(r);
    }
    const QString svg = d.svg();
    const qsizetype g0 = svg.indexOf(QStringLiteral("id=\"gradient0\"")),
                    s0 = svg.indexOf(QStringLiteral("id=\"shadow0\""));
    const qsizetype g1 = svg.indexOf(QStringLiteral("id=\"gradient1\"")),
                    s1 = svg.indexOf(QStringLiteral("id=\"shadow1\""));
    // A missing id gives an index of -1, which could satisfy some of the order checks below by
    // accident; so all four must be found before their order is compared.
    ASSERT_TRUE(g0 > 0 && s0 > 0 && g1 > 0 && s1 > 0) << svg.toStdString();
    EXPECT_LT(g0, s0);
    EXPECT_LT(s0, g1);
    EXPECT_LT(g1, s1);
    // The shadow is the chain every renderer draws, not feDropShadow.
    EXPECT_FALSE(svg.contains(QStringLiteral("feDropShadow")));
    EXPECT_TRUE(svg.contains(QStringLiteral("<feGaussianBlur in=\"SourceAlpha\"")));
}

TEST(GVSVGWriter, AttributeValuesAndTextAreEscaped) {
    // The layer name ends up in an id attribute, where quotes need escaping along with the
    // ampersand and angle brackets.
    WrittenDocument d(QSizeF(200, 100), QStringLiteral("A&B \"quoted\" <x>"));
    d.add(textArea(QStringLiteral("a<b&c"), QRectF(10, 10, 150, 40)));
    const QString svg = d.svg();
    EXPECT_TRUE(svg.contains(QStringLiteral("id=\"A&amp;B &quot;quoted&quot; &lt;x&gt;\"")))
        << svg.toStdString();
    // In a text area each character has its own tspan, so an escaped character stands alone just
    // before the closing tag.
    EXPECT_TRUE(svg.contains(QStringLiteral(">&lt;</tspan>")));
    EXPECT_TRUE(svg.contains(QStringLiteral(">&amp;</tspan>")));
    QString problem;
    EXPECT_TRUE(wellFormed(svg, &problem)) << problem.toStdString();
}

// Clips and text paths draw their numbers from one counter. Written from the back of the list, the
// area with "x" takes 0, the area with two lines takes 1, and the text on the path takes 2.
// Changing the list order or adding another text graphic shifts the ids expected below.
TEST(GVSVGWriter, TextAreasGetClipsAndATextPathFollowsOnTheSameCounter) {
    WrittenDocument d(QSizeF(300, 300));
    auto path = std::make_shared<GVBezierShape>();
    cg::Path line;
    line.moveTo(QPointF(10, 150));
    line.lineTo(QPointF(290, 150));
    path->setBezierPath(line);
    auto along = std::make_shared<GVBezierText>();
    along->setContents(ns::AttributedString(
        QStringLiteral("ab"), {{ns::FontAttributeName, QVariant::fromValue(ns::testing::dejaVuSans(12))}}));
    along->setPathShape(path);
    along->setDrawsFill(false);
    along->setDrawsStroke(false);
    // The list is front first: written last to first, so the text areas come before the text path.
    d.layer->setGraphicsIgnoringUndo({along, textArea(QStringLiteral("one\ntwo"), QRectF(10, 10, 200, 60)),
                                      textArea(QStringLiteral("x"), QRectF(10, 100, 50, 30))});
    const QString svg = d.svg();
    EXPECT_TRUE(svg.contains(QStringLiteral("<clipPath id=\"textclip0\""))) << svg.toStdString();
    EXPECT_TRUE(svg.contains(QStringLiteral("<clipPath id=\"textclip1\"")));
    EXPECT_TRUE(svg.contains(QStringLiteral("<path id=\"textpath2\"")));
    EXPECT_TRUE(svg.contains(QStringLiteral("<textPath xlink:href=\"#textpath2\"")));
    // Two lines of three characters: six tspans, the line break skipped.
    const qsizetype first = svg.indexOf(QStringLiteral("clip-path=\"url(#textclip1)\""));
    // The slice ends at the first closing text tag after the clip reference, so the tspans of the
    // other text graphics stay out of the count.
    const qsizetype end = svg.indexOf(QStringLiteral("</text>"), first);
    EXPECT_EQ(svg.mid(first, end - first).count(QStringLiteral("<tspan ")), 6);
    // One font: the font goes on the textPath, no tspan.
    const qsizetype onPath = svg.indexOf(QStringLiteral("<textPath"));
    // The text is cut at the textPath element so that the font attribute must follow the reference
    // directly, on that element and not on a child.
    EXPECT_TRUE(
        svg.mid(onPath).startsWith(QStringLiteral("<textPath xlink:href=\"#textpath2\" font-family=")));
    EXPECT_TRUE(svg.mid(onPath).contains(QStringLiteral(">ab</textPath>")));
    QString problem;
    EXPECT_TRUE(wellFormed(svg, &problem)) << problem.toStdString();
}

// The location (100, 100) is the circle's centre, which flips to (100, 300 - 100) = (100, 200).
// With radius 50 the top in the file is y 150 and the bottom y 250. The path runs from top to
// bottom and back in two arcs, since one SVG arc whose start and end coincide draws nothing. The
// sweep flag of 1 makes the text run clockwise from the top.
TEST(GVSVGWriter, TextOnACircleStartsAtTheTopOfItsCircle) {
    WrittenDocument d(QSizeF(300, 300));
    auto circle = std::make_shared<GVCircleText>();
    circle->setContents(
        ns::AttributedString(QStringLiteral("round"),
                             {{ns::FontAttributeName, QVariant::fromValue(ns::testing::dejaVuSans(12))}}));
    circle->setLocation(QPointF(100, 100));
    circle->setRadius(50);
    circle->setAngle(0);
    circle->setDrawsFill(false);
    circle->setDrawsStroke(false);
    d.add(circle);
    const QString svg = d.svg();
    EXPECT_TRUE(svg.contains(QStringLiteral("d=\"M 100.000000 150.000000 A 50.000000 50.000000 0 1 1 "
                                            "100.000000 250.000000 A 50.000000 50.000000 0 1 1 "
                                            "100.000000 150.000000\"")))
        << svg.toStdString();
}

TEST(GVSVGWriter, WritingReplacesTheFileWholeOrNotAtAll) {
    WrittenDocument d(QSizeF(50, 50));
    d.add(rectangle(QRectF(5, 5, 10, 10), 1));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.svg"));
    ASSERT_TRUE(d.document->writeSVGToURL(path));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file must hold the same UTF-8 bytes as a fresh SVG string, so two writes of an unchanged
    // document have to agree exactly.
    EXPECT_EQ(written.readAll(), d.svg().toUtf8());
    ns::Error error;
    // The folder "missing" is never created, so the target cannot be opened. The call must then
    // return false and also fill in the error, which the successful call above left out.
    EXPECT_FALSE(d.document->writeSVGToURL(folder.filePath(QStringLiteral("missing/out.svg")), &error));
    EXPECT_FALSE(error.isNull());
    // The encoder's SVG type has data now.
    EXPECT_EQ(d.document->dataForImageEncoder(QStringLiteral("public.svg-image"), {}), d.svg().toUtf8());
}

// The layer has the size of the canvas, so the image sits at the origin with the full 40 by 30.
// The match stops where the base64 data begins, which keeps it independent of how the PNG was
// encoded.
TEST(GVSVGWriter, ABitmapLayerIsAnEmbeddedPNGOfItsPixels) {
    WrittenDocument d(QSizeF(40, 30));
    auto bitmap = GVBitmapLayer::layerWithSize(QSizeF(40, 30), d.document->sharedDocument());
    bitmap->setLayerName(QStringLiteral("Pixels"));
    bitmap->fillWithColor(QColor(0, 128, 255), false);
    d.document->baseGroup()->addLayer(bitmap, 0);
    const QString svg = d.svg();
    EXPECT_TRUE(svg.contains(QStringLiteral("<image x=\"0.000000\" y=\"0.000000\" width=\"40.000000\" "
                                            "height=\"30.000000\" xlink:href=\"data:image/png;base64,")))
        << svg.left(400).toStdString();
}

// Four graphics cover a plain stroked fill, a half-transparent shadow, a gradient and a free path.
// They are compared index by index, so the import must also restore the front-to-back order,
// although the file lists them from the back.
TEST(GVSVGWriter, WhatIsWrittenReadsBackAsTheSameGraphics) {
    WrittenDocument d(QSizeF(200, 150));
    auto plain = rectangle(QRectF(10, 20, 60, 30), 2);
    plain->setMetadataIdentifier(QStringLiteral("ignored"));
    auto shadowed = std::make_shared<GVCircle>();
    shadowed->setBounds(QRectF(100, 40, 50, 30));
    shadowed->setFillColor(cg::Color::rgb(0, 0.5, 0, 0.75));
    shadowed->setHasShadow(true);
    // The two parts differ in size and sign, so swapped axes or a sign lost in the y flip would
    // show up when the offset is compared.
    shadowed->setShadowOffset(QSizeF(3, -4));
    shadowed->setShadowBlurRadius(6);
    shadowed->setShadowColor(cg::Color::rgb(0, 0, 1, 0.5));
    auto graded = rectangle(QRectF(20, 80, 80, 40), 0);
    graded->setGradientConfig(twoColourGradient(0));
    auto bezier = std::make_shared<GVBezierShape>();
    cg::Path triangle;
    triangle.moveTo(QPointF(120, 100));
    triangle.lineTo(QPointF(180, 100));
    triangle.lineTo(QPointF(150, 140));
    triangle.closePath();
    bezier->setBezierPath(triangle);
    bezier->setFillColor(cg::Color::rgb(1, 1, 0));
    d.layer->setGraphicsIgnoringUndo({bezier, graded, shadowed, plain});
    const QString svg = d.svg();
    QString problem;
    // Checking the XML first means a syntax error is reported as such, not as a null layer from
    // the import.
    ASSERT_TRUE(wellFormed(svg, &problem)) << problem.toStdString();

    ImportedSVG back(svg.toUtf8());
    ASSERT_NE(back.layer, nullptr);
    EXPECT_EQ(back.document->canvasSize(), QSizeF(200, 150));
    const auto &read = back.layer->graphics();
    const auto &original = d.layer->graphics();
    // The loop indexes both lists by the size of the one read back, so unequal sizes have to stop
    // the test here.
    ASSERT_EQ(read.size(), original.size());
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(original[i]->className().toStdString());
        EXPECT_EQ(read[i]->className(), original[i]->className());
        expectRectNear(read[i]->bounds(), original[i]->bounds(), 1e-3);
        // A gradient fill takes the place of the colour.
        if (!original[i]->gradientConfig()) {
            const cg::Color a = read[i]->fillColor().convertedTo(cg::ColorSpace::sRGB());
            const cg::Color b = original[i]->fillColor().convertedTo(cg::ColorSpace::sRGB());
            // The count is asserted first because the loop reads exactly four components by
            // position. The tolerance below is one step of an 8-bit channel.
            ASSERT_EQ(a.numberOfComponents(), 4u);
            for (size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(a.components().at(c), b.components().at(c), 1.0 / 255) << c;
        }
        EXPECT_EQ(read[i]->hasShadow(), original[i]->hasShadow());
        if (original[i]->hasShadow()) {
            EXPECT_EQ(read[i]->shadowOffset(), original[i]->shadowOffset());
            EXPECT_DOUBLE_EQ(read[i]->shadowBlurRadius(), original[i]->shadowBlurRadius());
            EXPECT_NEAR(read[i]->shadowColor()->alpha(), 0.5, 1e-6);
        }
        // Both sides are turned into booleans, so this compares whether a gradient is present, not
        // whether the two configs are the same object.
        EXPECT_EQ(read[i]->gradientConfig() != nullptr, original[i]->gradientConfig() != nullptr);
        if (auto g = read[i]->gradientConfig()) {
            EXPECT_EQ(g->startPoint(), original[i]->gradientConfig()->startPoint());
            EXPECT_EQ(g->endPoint(), original[i]->gradientConfig()->endPoint());
            EXPECT_EQ(g->colors().size(), 2u);
        }
    }
}

TEST(GVSVGWriter, TheShapeLayersSVGHoldsItsSelectedGraphicsAndPastesBackAsThem) {
    WrittenDocument d(QSizeF(100, 100));
    auto r = rectangle(QRectF(10, 10, 30, 20), 0);
    d.add(r);
    d.add(rectangle(QRectF(50, 50, 10, 10), 0));
    // The layer holds two rectangles but only the first is passed in, so exactly one must come
    // back below. This form ends without the line breaks that the whole document's SVG has around
    // its closing tag.
    const QString svg = GVSVGWriter(d.document).SVGRepresentationGraphics({r}, *d.layer);
    EXPECT_TRUE(svg.endsWith(QStringLiteral("</g></svg>")));
    QTemporaryDir folder;
    ns::Error error;
    ASSERT_TRUE(
        d.layer->exportSVGToURL(QUrl::fromLocalFile(folder.filePath(QStringLiteral("l.svg"))), &error))
        << error.description().toStdString();
    ImportedSVG back(svg.toUtf8());
    ASSERT_NE(back.layer, nullptr);
    ASSERT_EQ(back.layer->graphics().size(), 1u);
    expectRectNear(back.layer->graphics().front()->bounds(), r->bounds());
}

TEST(GVSVGWriter, CopiedGraphicsCarryTheirSVGOnTheClipboard) {
    WrittenDocument d(QSizeF(100, 100));
    auto r = rectangle(QRectF(10, 10, 30, 20), 0);
    d.add(r);
    d.add(rectangle(QRectF(50, 50, 10, 10), 0));
    // The selection decides what is copied: the second rectangle stays unselected and must be
    // absent from the clipboard's SVG.
    d.layer->selectGraphic(r);
    // A uniquely named pasteboard keeps this test from reading or replacing what another one
    // holds.
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    ASSERT_TRUE(d.layer->copyGraphicsToPasteboard(*pasteboard));
    const QByteArray svg = pasteboard->dataForType(GVShapeLayer::svgPasteboardType());
    EXPECT_EQ(QString::fromUtf8(svg), GVSVGWriter(d.document).SVGRepresentationGraphics({r}, *d.layer));
    // Pasted into another document, the SVG gives the same graphic.
    WrittenDocument other(QSizeF(100, 100));
    // The first call fetches the installed reader and the second runs it on the target document
    // and the raw SVG bytes. The cast that follows gives null both for no layer and for a layer of
    // another kind, so one check covers both.
    auto layer = GVInstalledPasteSVGReader()(*other.document, svg);
    auto shapes = std::dynamic_pointer_cast<GVShapeLayer>(layer);
    ASSERT_NE(shapes, nullptr);
    ASSERT_EQ(shapes->graphics().size(), 1u);
    EXPECT_EQ(shapes->graphics().front()->className(), QStringLiteral("Rectangle"));
    expectRectNear(shapes->graphics().front()->bounds(), r->bounds());
}

// The first case has an open guide, two runs with equal attributes and no baseline offset. The
// second changes all three at once: a closed guide, a bold second word and an offset of 3.
TEST(GVSVGWriter, TextOnAPathWritesRunsWrapsAndBaselineOffsets) {
    struct Case {
        const char *name;
        bool closed;
        bool boldWord;
        double baseline;
    };
    for (const Case &c :
         {Case{"open, one font", false, false, 0}, Case{"closed, a bold word", true, true, 3}}) {
        SCOPED_TRACE(c.name);
        WrittenDocument d(QSizeF(300, 300));
        auto guide = std::make_shared<GVBezierShape>();
        cg::Path path;
        path.moveTo(QPointF(20, 20));
        path.lineTo(QPointF(280, 20));
        path.lineTo(QPointF(280, 280));
        if (c.closed) path.closePath();
        guide->setBezierPath(path);
        ns::MutableAttributedString text;
        ns::AttributeDictionary plain{
            {ns::FontAttributeName, QVariant::fromValue(ns::testing::dejaVuSans(12))}};
        // The attribute is left out completely when the offset is 0, so the open case tests text
        // without it. The bold dictionary is copied from this one afterwards, so both runs share
        // the same offset.
        if (c.baseline != 0) plain.insert(ns::BaselineOffsetAttributeName, c.baseline);
        text.appendAttributedString(ns::AttributedString(QStringLiteral("plain "), plain));
        ns::AttributeDictionary bold = plain;
        if (c.boldWord)
            bold.insert(ns::FontAttributeName, QVariant::fromValue(ns::testing::dejaVuSansBold(12)));
        text.appendAttributedString(ns::AttributedString(QStringLiteral("word"), bold));
        auto along = std::make_shared<GVBezierText>();
        along->setContents(text);
        along->setPathShape(guide);
        along->setDrawsFill(false);
        along->setDrawsStroke(false);
        d.add(along);
        const QString svg = d.svg();
        const QString data = QRegularExpression(QStringLiteral("<path id=\"textpath0\" d=\"([^\"]*)\""))
                                 .match(svg)
                                 .captured(1);
        // A pattern that does not match yields an empty capture, so this stops the case when
        // textpath0 is missing, before the data is compared.
        ASSERT_FALSE(data.isEmpty()) << svg.toStdString();
        // A closed guide that the text can wrap round holds its data twice.
        const QString once = GVSVGPath::flippedSVGDataForPath(*guide->klPath(), QRectF(0, 0, 300, 300));
        EXPECT_EQ(data, c.closed ? once + QStringLiteral(" ") + once : once);
        // Different fonts give one tspan for each of the two runs, "plain " and "word". When both
        // runs share a font, the font goes on the textPath and no tspan is written.
        EXPECT_EQ(svg.count(QStringLiteral("<tspan")), c.boldWord ? 2 : 0);
        // A positive baseline offset raises the text, and up is negative in SVG, so 3 becomes a dy
        // of -3.
        EXPECT_EQ(svg.contains(QStringLiteral("dy=\"-3.000000\"")), c.baseline == 3);
        EXPECT_EQ(svg.contains(QStringLiteral(" dy=")), c.baseline != 0);
    }
}

// The stroke width is 3 throughout, so dotted gives 3 on and 3 off, and dashed gives 6 on and 3
// off. Style 3 takes its own dash and gap, unscaled by the width; if either is 0, no pattern is
// written.
TEST(GVSVGWriter, DashPatternsAreWrittenAsTheGraphicStrokesThemAndReadBack) {
    struct Case {
        int style;
        double dash, gap;
        const char *written; // the dash array, empty for none
    };
    const Case cases[] = {
        {0, 0, 0, ""},
        {1, 0, 0, "3.000000 3.000000"}, // dotted: one stroke width on, one off
        {2, 0, 0, "6.000000 3.000000"}, // dashed: two on, one off
        {3, 4, 2, "4.000000 2.000000"},
        {3, 0, 2, ""},
        {3, 5, 0, ""},
        {3, 1.5, 4, "1.500000 4.000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        WrittenDocument d(QSizeF(100, 100));
        auto r = rectangle(QRectF(10, 10, 40, 20), 3);
        r->setStrokeStyle(c.style);
        r->setCustomStrokeStyleDash(c.dash);
        r->setCustomStrokeStyleGap(c.gap);
        d.add(r);
        const QString svg = d.svg();
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("stroke-dasharray=\"([^\"]*)\"")).match(svg);
        // A null string equals an empty one in Qt, so a case without a dash array matches its
        // empty expectation.
        EXPECT_EQ(match.hasMatch() ? match.captured(1) : QString(), QString::fromLatin1(c.written));
        if (!*c.written) continue;
        // Read back as the same pattern of dash and gap.
        ImportedSVG back(svg.toUtf8());
        ASSERT_NE(back.layer, nullptr);
        ASSERT_EQ(back.layer->graphics().size(), 1u);
        const GVGraphicPtr read = back.layer->graphics().front();
        // The file holds only lengths, not the style they came from, so dotted and dashed strokes
        // also come back as the custom style 3. For example, dashed at width 3 returns as style 3
        // with dash 6 and gap 3.
        EXPECT_EQ(read->strokeStyle(), 3);
        const QStringList pattern = QString::fromLatin1(c.written).split(QLatin1Char(' '));
        EXPECT_DOUBLE_EQ(read->customStrokeStyleDash(), pattern.at(0).toDouble());
        EXPECT_DOUBLE_EQ(read->customStrokeStyleGap(), pattern.at(1).toDouble());
    }
    // A stroke turned off writes no pattern.
    WrittenDocument d(QSizeF(100, 100));
    // Width 0 makes the helper turn the stroke off, while style 1 would otherwise ask for a dotted
    // pattern.
    auto r = rectangle(QRectF(10, 10, 40, 20), 0);
    r->setStrokeStyle(1);
    d.add(r);
    EXPECT_FALSE(d.svg().contains(QStringLiteral("stroke-dasharray")));
}

TEST(GVSVGWriter, AProcessedLayerIsWrittenAsItsProcessedShapes) {
    // The processor is made by name from the shared registry, so registration has to come before
    // the lookup below.
    GVRegisterShapeProcessors();
    WrittenDocument d(QSizeF(200, 100));
    d.add(rectangle(QRectF(10, 10, 20, 20), 0));
    auto translate = GVShapeProcessorRegistry::shared().make(QStringLiteral("GVShapeTranslateProcessor"));
    ASSERT_TRUE(translate);
    translate->setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(100, 0)),
                              QStringLiteral("inputOffset"));
    d.layer->addProcessor(translate);
    // Reads the text back and returns the bounds of its single graphic. With no layer, or any
    // other number of graphics, it returns an empty rectangle, which then fails the caller's
    // comparison. It uses EXPECT because ASSERT needs a function that returns nothing.
    auto written = [](const QString &svg) {
        ImportedSVG back(svg.toUtf8());
        EXPECT_NE(back.layer, nullptr);
        return back.layer && back.layer->graphics().size() == 1 ? back.layer->graphics().front()->bounds()
                                                                : QRectF();
    };
    // The document's SVG and the layer's own SVG export alike.
    expectRectNear(written(d.svg()), QRectF(110, 10, 20, 20));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("processed.svg"));
    ns::Error error;
    ASSERT_TRUE(d.layer->exportSVGToURL(QUrl::fromLocalFile(path), &error))
        << error.description().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    expectRectNear(written(QString::fromUtf8(file.readAll())), QRectF(110, 10, 20, 20));
    // With processing off, the graphics themselves.
    d.layer->setEnableProcessingChain(false);
    // The offset moved x from 10 to 110 in both exports above; once the chain is off, the unmoved
    // 10 must be written again. The processor stays attached, so this tests the switch alone.
    expectRectNear(written(d.svg()), QRectF(10, 10, 20, 20));
    EXPECT_DOUBLE_EQ(d.layer->graphics().front()->bounds().x(), 10) << "the layer's graphic stays";
}

TEST(GVSVGWriter, RoundedCornersGoOutAndComeBackAsTheSameRadius) {
    WrittenDocument d(QSizeF(100, 100));
    auto r = rectangle(QRectF(10, 10, 40, 20), 0);
    r->setHasCornerRadius(true);
    // A radius of 6 is below half the shorter side, 20 / 2 = 10, so it fits the rectangle without
    // being limited.
    r->setCornerRadius(6);
    d.add(r);
    ImportedSVG back(d.svg().toUtf8());
    ASSERT_NE(back.layer, nullptr);
    ASSERT_EQ(back.layer->graphics().size(), 1u);
    auto read = std::dynamic_pointer_cast<GVRectangle>(back.layer->graphics().front());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->hasCornerRadius());
    EXPECT_NEAR(read->cornerRadius(), 6, 1e-6);
}

// A stroked oval and a rectangle with an odd stroke draw their outline half a pixel outside their
// bounds; the file holds that outline and reading it gives the same bounds again (they grew by a pixel
// at every round trip, and the imported strokes sat half a pixel out).
TEST(GVSVGWriter, StrokedOvalsAndOddStrokedRectanglesComeBackWithTheirBounds) {
    // The even-stroked rectangle and the unstroked oval are the cases whose outline equals their
    // bounds, so a reader that always shrank shapes by half a pixel would fail on them. For the
    // rectangle with stroke 3, the bounds (20, 30, 60, 40) are written as x 19.5, y 29.5 and size
    // 61 by 41.
    const struct {
        bool oval;
        double stroke;
    } cases[] = {{true, 2}, {true, 3}, {false, 3}, {false, 2}, {true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.oval ? "oval" : "rectangle") + " " + std::to_string(c.stroke));
        WrittenDocument d(QSizeF(200, 100));
        // The rectangle starts empty and unstroked because the lines below set bounds and stroke
        // for both kinds alike.
        GVGraphicPtr shape = c.oval ? GVGraphicPtr(std::make_shared<GVCircle>()) : rectangle(QRectF(), 0);
        shape->setBounds(QRectF(20, 30, 60, 40));
        shape->setDrawsStroke(c.stroke > 0);
        shape->setStrokeWidth(c.stroke);
        d.add(shape);
        const QString first = d.svg();
        ImportedSVG back(first.toUtf8());
        ASSERT_NE(back.layer, nullptr);
        ASSERT_EQ(back.layer->graphics().size(), 1u);
        expectRectNear(back.layer->graphics().front()->bounds(), QRectF(20, 30, 60, 40));
        // The layer name is written as an id, so it is set to the holder's default; otherwise the
        // two texts could differ in the name alone.
        back.layer->setLayerName(QStringLiteral("Shapes"));
        EXPECT_EQ(GVSVGWriter(back.document).SVGString().toStdString(), first.toStdString())
            << "a second round writes the same file";
    }
}

// An even-odd path fills as the file says: the middle of a five-pointed star stays empty, its points
// filled, and the outline fills alike under either rule.
TEST(GVSVGLayerConversion, AnEvenOddPathLeavesTheStarsMiddleEmpty) {
    // The star is one self-crossing line that winds twice round its middle. Non-zero filling would
    // therefore fill the middle of the raw outline, while even-odd leaves it empty.
    ImportedSVG svg(QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                               R"(<path id="star" d="M50 5 L79 95 L2 39 L98 39 L21 95 Z" fill="black")"
                               R"( fill-rule="evenodd"/></svg>)"));
    auto star = svg.graphicAs<GVBezierShape>(QStringLiteral("star"));
    ASSERT_NE(star, nullptr);
    const auto path = star->bezierPath();
    ASSERT_TRUE(path);
    // y-up canvas: the file's (50, 55) is the canvas's (50, 45).
    EXPECT_FALSE(path->contains(QPointF(50, 45), cg::FillRule::NonZero)) << "the middle";
    // The checks use the non-zero rule although the file asks for even-odd, so the converted
    // outline itself must carry the hole. The canvas point (50, 85) is the file's (50, 15), just
    // below the tip at (50, 5), and (10, 60) is the file's (10, 40), just inside the tip at (2,
    // 39).
    EXPECT_TRUE(path->contains(QPointF(50, 85), cg::FillRule::NonZero)) << "the top point";
    EXPECT_TRUE(path->contains(QPointF(10, 60), cg::FillRule::NonZero)) << "the left point";
}
