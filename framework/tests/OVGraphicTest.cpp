/*
 * Checks how legacy graphics dictionaries are loaded and drawn, mostly by rendering a
 * property-list file made in memory and sampling its pixels. The helpers nest: a colour archive
 * goes into a rectangle, graphics go into a shape layer, and render() wraps that layer in a
 * one-layer file for OVImage. Some tests also load a graphic directly, to see state that pixels
 * cannot show, such as a line's end point or a kept picture.
 */
#include "OVGraphic.h"
#include "NativeFileFixtures.h"
#include "OVImage.h"
#include "OVLine.h"
#include "OVRect.h"
#include "OVShapeImage.h"
#include "OVText.h"
#include "cg/BitmapContext.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"
#include "ns/KeyedArchive.h"
#include "ns/tests/TextTestSupport.h"
#include "ns/tests/TypedStreamTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Components run from 0 to 1, and the last one makes the colour opaque.
QByteArray archivedColor(double r, double g, double b) {
    return ns::KeyedArchive::archivedDataWithRootObject(
        QVariant::fromValue(ns::ArchivedColor{ns::ArchivedColor::Model::RGB, false, {r, g, b, 1}}));
}

// The layer gives its class under "class" in lower case, while the graphics inside it use "Class".
QVariantMap shapeLayer(const QVariantList &graphics) {
    return {{QStringLiteral("class"), QStringLiteral("GVShapeLayer")},
            {QStringLiteral("visible"), true},
            {QStringLiteral("opacity"), 1.0},
            {QStringLiteral("GraphicsList"), graphics}};
}

// A filled rectangle graphic (top-down bounds).
QVariantMap filledRectangle(const QString &bounds, const QByteArray &color) {
    // DrawsFill has to be the text YES; the number 1 in its place leaves the rectangle unfilled.
    return {{QStringLiteral("Class"), QStringLiteral("Rectangle")},
            {QStringLiteral("Bounds"), bounds},
            {QStringLiteral("FillColor"), color},
            {QStringLiteral("DrawsFill"), QStringLiteral("YES")}};
}

// The graphics are written to a binary property list and read back, so the tests see values as a
// file delivers them, not the variants passed in.
cg::ImageRef render(QSize canvas, const QVariantList &graphics) {
    return OVImage::imageWithData(legacyFile(canvas, {shapeLayer(graphics)}))->createCGImage();
}

} // namespace

TEST(OVGraphic, AShapeLayerDrawsItsFirstGraphicOnTopInTopDownCoordinates) {
    // A rectangle's path lies half a unit left of and above its stored bounds, so 0.5 here puts
    // the edges on whole pixels and the colours compare exactly. Blue covers x 0 to 20 and y 0 to
    // 10 from the top; with bottom-up coordinates it would cover y 30 to 40 and the pixel at (5,
    // 5) would be red.
    const cg::ImageRef image = render(
        QSize(40, 40), {filledRectangle(QStringLiteral("{{0.5, 0.5}, {20, 10}}"), archivedColor(0, 0, 1)),
                        filledRectangle(QStringLiteral("{{0.5, 0.5}, {40, 40}}"), archivedColor(1, 0, 0))});
    ASSERT_TRUE(image);
    // The top-left corner of the canvas is the first graphic's, over the second.
    EXPECT_EQ(pixelAt(image, 5, 5), QColor(Qt::blue));
    // This pixel is outside the blue 20 by 10, so the second graphic shows.
    EXPECT_EQ(pixelAt(image, 30, 30), QColor(Qt::red));
}

TEST(OVGraphic, OnlyTheTextYESDrawsAFillWhileACornerRadiusTakesAnyTrueValue) {
    QVariantMap numberFill =
        filledRectangle(QStringLiteral("{{0.5, 0.5}, {20, 20}}"), archivedColor(1, 0, 0));
    // Only the type of the value differs from the helper's dictionary, so an empty centre pixel
    // shows that the number was not taken as YES.
    numberFill[QStringLiteral("DrawsFill")] = 1;
    EXPECT_EQ(pixelAt(render(QSize(20, 20), {numberFill}), 10, 10).alpha(), 0);

    QVariantMap rounded = filledRectangle(QStringLiteral("{{0.5, 0.5}, {20, 20}}"), archivedColor(1, 0, 0));
    rounded[QStringLiteral("HasCornerRadius")] = 1;
    rounded[QStringLiteral("CornerRadius")] = 8.0;
    const cg::ImageRef image = render(QSize(20, 20), {rounded});
    // The corner's arc has its centre at (8, 8) and radius 8. Even the pixel's nearest point, (1,
    // 1), is about 9.9 away from it, so the pixel gets no partial cover and its alpha is exactly
    // 0.
    EXPECT_EQ(pixelAt(image, 0, 0).alpha(), 0);
    EXPECT_EQ(pixelAt(image, 10, 10), QColor(Qt::red));

    OVRect plain;
    plain.loadPropertyListRepresentation({{QStringLiteral("Bounds"), QStringLiteral("{{10, 10}, {4, 4}}")}});
    // The half-unit shift seen directly: the origin goes from 10 to 9.5 and the size stays 4 by 4.
    EXPECT_EQ(plain.bezierPath()->path.boundingRect(), QRectF(9.5, 9.5, 4, 4));
    // The dictionary has no FillColor, which leaves the colour unset instead of giving a default.
    EXPECT_FALSE(plain.fillColor());
}

TEST(OVGraphic, ALineEndsAtTheCornerOppositeItsStart) {
    // The bounds used below span x 10 to 110 and y 10 to 60. With lowerLeft the line joins (10,
    // 60) and (110, 10), otherwise (10, 10) and (110, 60), and the end is the corner the start is
    // not. The last case starts at (50, 50), which is no corner, and ends at the top left.
    struct Case {
        bool lowerLeft;
        QPointF start, end;
    } cases[] = {{true, QPointF(10, 60), QPointF(110, 10)},
                 {true, QPointF(110, 10), QPointF(10, 60)},
                 {false, QPointF(10, 10), QPointF(110, 60)},
                 {false, QPointF(50, 50), QPointF(10, 10)}};
    for (const Case &c : cases) {
        OVLine line;
        line.setBounds(QRectF(10, 10, 100, 50));
        line.setStartsAtLowerLeft(c.lowerLeft);
        line.setStartPoint(c.start);
        EXPECT_EQ(line.endPoint(), c.end) << c.start.x() << "," << c.start.y();
    }
}

TEST(OVGraphic, AFlippedImageGraphicIsMirroredInsideItsBounds) {
    QByteArray png;
    auto destination = io::ImageDestination::createWithData(&png, io::kTypePNG, 1);
    // The halves differ only from left to right, so the samples below reveal a horizontal flip but
    // would not reveal a vertical one.
    destination->addImage(solidImage(40, 30, Qt::red, Qt::blue));
    ASSERT_TRUE(destination->finalize());
    QVariantMap graphic{{QStringLiteral("Class"), QStringLiteral("ShapeImage")},
                        {QStringLiteral("Bounds"), QStringLiteral("{{0, 0}, {40, 30}}")},
                        {QStringLiteral("Image"), png}};
    const cg::ImageRef upright = render(QSize(40, 30), {graphic});
    ASSERT_TRUE(upright);
    EXPECT_EQ(pixelAt(upright, 5, 5), QColor(Qt::blue));
    EXPECT_EQ(pixelAt(upright, 35, 25), QColor(Qt::red));
    graphic[QStringLiteral("FlippedHorizontally")] = QStringLiteral("YES");
    const cg::ImageRef mirrored = render(QSize(40, 30), {graphic});
    // Mirrored over 40 pixels, column x shows source column 39 - x: column 5 shows 34, from the
    // red half, and column 35 shows 4, from the blue half.
    EXPECT_EQ(pixelAt(mirrored, 5, 5), QColor(Qt::red));
    EXPECT_EQ(pixelAt(mirrored, 35, 25), QColor(Qt::blue));

    OVShapeImage image;
    image.loadPropertyListRepresentation(graphic);
    const cg::ImageRef cached = image.transformedImage();
    ASSERT_TRUE(cached);
    // The same reference coming back shows that the picture was kept and not made again.
    EXPECT_EQ(image.transformedImage(), cached);
    // The graphic moves but stays 40 by 30, and the kept picture does not depend on the position.
    image.setBounds(QRectF(5, 5, 40, 30));
    EXPECT_EQ(image.transformedImage(), cached);
    // The width drops to 20, so the kept picture no longer fits and a new one is made.
    image.setBounds(QRectF(5, 5, 20, 30));
    EXPECT_NE(image.transformedImage(), cached);
    EXPECT_FALSE(image.drawsStroke());
}

TEST(OVGraphic, UnknownGraphicsAndArchivesOfOtherClassesAreSkipped) {
    EXPECT_FALSE(OVGraphic::graphicForClass(QStringLiteral("Polygon")));
    // Two different failures: these bytes are no archive at all, while the next are a readable
    // archive whose root is a string and not a colour.
    EXPECT_FALSE(OVGraphic::colorFromArchivedData(QByteArray("plain bytes")));
    EXPECT_FALSE(OVGraphic::colorFromArchivedData(
        ns::KeyedArchive::archivedDataWithRootObject(QStringLiteral("red"))));
    // The list holds a graphic of an unknown class and a bare number. Both are passed over without
    // failing the layer, so an image still results and stays transparent.
    const cg::ImageRef image =
        render(QSize(10, 10), {QVariantMap{{QStringLiteral("Class"), QStringLiteral("Polygon")}}, 5});
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(image, 5, 5).alpha(), 0);
}

namespace {

// A text graphic over the whole canvas whose text storage is archived in the old typed-stream form.
QVariantMap oldArchiveText(QSize canvas, const QByteArray &stream) {
    return {{QStringLiteral("Class"), QStringLiteral("TextArea")},
            {QStringLiteral("Bounds"),
             QStringLiteral("{{0, 0}, {%1, %2}}").arg(canvas.width()).arg(canvas.height())},
            {QStringLiteral("Text"), stream}};
}

} // namespace

TEST(OVGraphic, TextOfTheOldArchiveFormDrawsInItsFontAndColour) {
    ns::testing::dejaVuSans(12); // the font the text names, registered from its file
    const QSize canvas(160, 60);
    StreamBuilder red;
    red.text("@").attributedString("Hello", "DejaVuSans", 36, 1, 0, 0);
    // Loading the graphic directly tests the decoding apart from the drawing, so a failure tells
    // which of the two broke.
    OVText text;
    text.loadPropertyListRepresentation(oldArchiveText(canvas, red.data()));
    ASSERT_TRUE(text.contents());
    EXPECT_EQ(text.contents()->string(), QStringLiteral("Hello"));

    const cg::ImageRef image = render(canvas, {oldArchiveText(canvas, red.data())});
    ASSERT_TRUE(image);
    const QImage pixels = image->toQImage(QImage::Format_RGBA8888);
    // The glyphs lie in the top-left part of the bounds (the first line), all red; the lower part
    // of the canvas, under the one line of 36-point text, stays empty.
    int inked = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor c = pixels.pixelColor(x, y);
            // Pixels less than half covered are glyph edges, where rounding makes the colour too
            // coarse to compare.
            if (c.alpha() < 128) continue;
            ++inked;
            EXPECT_GT(c.red(), 200) << x << "," << y;
            EXPECT_LT(c.blue(), 60) << x << "," << y;
            EXPECT_LT(y, 50) << x;
        }
    // Without this count an empty image would pass, as the checks in the loop would never run.
    EXPECT_GT(inked, 100);

    // A text whose attributes name a class the reader does not know draws nothing.
    StreamBuilder unknown;
    // The characters themselves are readable and only the attribute is not, so this shows that the
    // text is refused as a whole and not drawn without the attribute.
    unknown.text("@").object("NSAttributedString").text("@").string("Hello").text("iI").integer(5).integer(0);
    unknown.text("@").object("NSDictionary").text("i").integer(1).text("@").string("NSShadow");
    unknown.text("@").object("NSShadow").text("ff").real(1).real(2).end().end().end();
    // The same object is loaded again, so the "Hello" it held must go as well.
    text.loadPropertyListRepresentation(oldArchiveText(canvas, unknown.data()));
    EXPECT_FALSE(text.contents());
    const QImage empty =
        render(canvas, {oldArchiveText(canvas, unknown.data())})->toQImage(QImage::Format_RGBA8888);
    // The assertion stops at the first inked pixel, where an expectation could report up to 160 ×
    // 60 = 9600 of them.
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            ASSERT_EQ(empty.pixelColor(x, y).alpha(), 0) << x << "," << y;
}

TEST(OVGraphic, APictureOfTheOldArchiveFormDraws) {
    QByteArray png;
    auto destination = io::ImageDestination::createWithData(&png, io::kTypePNG, 1);
    destination->addImage(solidImage(40, 30, Qt::red, Qt::blue));
    ASSERT_TRUE(destination->finalize());
    // The picture: its size, its background colour, one bitmap representation holding the encoded bytes.
    StreamBuilder b;
    // Green occurs nowhere in the bitmap, so a background painted over it would show in the
    // samples.
    b.text("@").object("NSImage").text("{_NSSize=ff}").real(40).real(30).text("@").rgbColor(0, 1, 0);
    b.text("@").object("NSArray");
    // The three ends close the bitmap representation, the array and the image, in that order.
    b.text("i").integer(1).text("@").object("NSBitmapImageRep").text("@").bytesObject(png).end().end().end();
    const QVariantMap graphic{{QStringLiteral("Class"), QStringLiteral("ShapeImage")},
                              {QStringLiteral("Bounds"), QStringLiteral("{{0, 0}, {40, 30}}")},
                              {QStringLiteral("Image"), b.data()}};
    // The dictionary is like that of the PNG test and only the bytes under "Image" differ, so the
    // same colours are expected at the same places.
    const cg::ImageRef image = render(QSize(40, 30), {graphic});
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(image, 5, 5), QColor(Qt::blue));
    EXPECT_EQ(pixelAt(image, 35, 25), QColor(Qt::red));
}
