#include "OVGraphic.h"
#include "NativeFileFixtures.h"
#include "OVImage.h"
#include "OVLine.h"
#include "OVRect.h"
#include "OVShapeImage.h"
#include "cg/BitmapContext.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"
#include "ns/KeyedArchive.h"

#include <gtest/gtest.h>

namespace {

QByteArray archivedColor(double r, double g, double b) {
    return ns::KeyedArchive::archivedDataWithRootObject(
        QVariant::fromValue(ns::ArchivedColor{ns::ArchivedColor::Model::RGB, false, {r, g, b, 1}}));
}

QVariantMap shapeLayer(const QVariantList &graphics) {
    return {{QStringLiteral("class"), QStringLiteral("GVShapeLayer")},
            {QStringLiteral("visible"), true},
            {QStringLiteral("opacity"), 1.0},
            {QStringLiteral("GraphicsList"), graphics}};
}

// A filled rectangle graphic (top-down bounds).
QVariantMap filledRectangle(const QString &bounds, const QByteArray &color) {
    return {{QStringLiteral("Class"), QStringLiteral("Rectangle")},
            {QStringLiteral("Bounds"), bounds},
            {QStringLiteral("FillColor"), color},
            {QStringLiteral("DrawsFill"), QStringLiteral("YES")}};
}

cg::ImageRef render(QSize canvas, const QVariantList &graphics) {
    return OVImage::imageWithData(legacyFile(canvas, {shapeLayer(graphics)}))->createCGImage();
}

} // namespace

TEST(OVGraphic, AShapeLayerDrawsItsFirstGraphicOnTopInTopDownCoordinates) {
    const cg::ImageRef image = render(
        QSize(40, 40), {filledRectangle(QStringLiteral("{{0.5, 0.5}, {20, 10}}"), archivedColor(0, 0, 1)),
                        filledRectangle(QStringLiteral("{{0.5, 0.5}, {40, 40}}"), archivedColor(1, 0, 0))});
    ASSERT_TRUE(image);
    // The top-left corner of the canvas is the first graphic's, over the second.
    EXPECT_EQ(pixelAt(image, 5, 5), QColor(Qt::blue));
    EXPECT_EQ(pixelAt(image, 30, 30), QColor(Qt::red));
}

TEST(OVGraphic, OnlyTheTextYESDrawsAFillWhileACornerRadiusTakesAnyTrueValue) {
    QVariantMap numberFill =
        filledRectangle(QStringLiteral("{{0.5, 0.5}, {20, 20}}"), archivedColor(1, 0, 0));
    numberFill[QStringLiteral("DrawsFill")] = 1;
    EXPECT_EQ(pixelAt(render(QSize(20, 20), {numberFill}), 10, 10).alpha(), 0);

    QVariantMap rounded = filledRectangle(QStringLiteral("{{0.5, 0.5}, {20, 20}}"), archivedColor(1, 0, 0));
    rounded[QStringLiteral("HasCornerRadius")] = 1;
    rounded[QStringLiteral("CornerRadius")] = 8.0;
    const cg::ImageRef image = render(QSize(20, 20), {rounded});
    EXPECT_EQ(pixelAt(image, 0, 0).alpha(), 0);
    EXPECT_EQ(pixelAt(image, 10, 10), QColor(Qt::red));

    OVRect plain;
    plain.loadPropertyListRepresentation({{QStringLiteral("Bounds"), QStringLiteral("{{10, 10}, {4, 4}}")}});
    EXPECT_EQ(plain.bezierPath()->path.boundingRect(), QRectF(9.5, 9.5, 4, 4));
    EXPECT_FALSE(plain.fillColor());
}

TEST(OVGraphic, ALineEndsAtTheCornerOppositeItsStart) {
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
    EXPECT_EQ(pixelAt(mirrored, 5, 5), QColor(Qt::red));
    EXPECT_EQ(pixelAt(mirrored, 35, 25), QColor(Qt::blue));

    OVShapeImage image;
    image.loadPropertyListRepresentation(graphic);
    const cg::ImageRef cached = image.transformedImage();
    ASSERT_TRUE(cached);
    EXPECT_EQ(image.transformedImage(), cached);
    image.setBounds(QRectF(5, 5, 40, 30));
    EXPECT_EQ(image.transformedImage(), cached);
    image.setBounds(QRectF(5, 5, 20, 30));
    EXPECT_NE(image.transformedImage(), cached);
    EXPECT_FALSE(image.drawsStroke());
}

TEST(OVGraphic, UnknownGraphicsAndArchivesOfOtherClassesAreSkipped) {
    EXPECT_FALSE(OVGraphic::graphicForClass(QStringLiteral("Polygon")));
    EXPECT_FALSE(OVGraphic::colorFromArchivedData(QByteArray("plain bytes")));
    EXPECT_FALSE(OVGraphic::colorFromArchivedData(
        ns::KeyedArchive::archivedDataWithRootObject(QStringLiteral("red"))));
    const cg::ImageRef image =
        render(QSize(10, 10), {QVariantMap{{QStringLiteral("Class"), QStringLiteral("Polygon")}}, 5});
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(image, 5, 5).alpha(), 0);
}
