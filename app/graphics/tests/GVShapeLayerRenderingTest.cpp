/*
 * Draws small sets of graphics through a shape layer and checks the result as pixels, stored
 * transforms or exported bytes. Bitmaps are read through toQImage, while PDF bytes are rasterised
 * by Poppler at one pixel per point, so both can be probed at the same coordinates or averaged
 * against one another. Exports go to uniquely named temporary files. The last test works on a
 * property list instead and swaps in an error reporter, which has to be reset before the test
 * ends.
 */
#include "ShapeLayerTestSupport.h"
#include "foundation/GVSimpleErrorReport.h"
#include "io/ImageTypes.h"
#include "ns/Error.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

namespace {

// A rectangle that records the information dictionaries of its transforms.
class RecordingRectangle : public GVRectangle {
public:
    // Keeps the dictionary and still forwards to the base class, so the scaling test can check
    // both what was passed and the bounds that came out of it.
    void applyTransform(const QTransform &transform, const QVariantMap &info) override {
        infos.push_back(info);
        GVRectangle::applyTransform(transform, info);
    }
    std::vector<QVariantMap> infos;
};

// The first page of the PDF on white paper at 72 dpi (one pixel per point), row 0 at the top.
QImage renderOnWhite(const QByteArray &pdf) {
    // Poppler reads straight from the given buffer without copying it, so the bytes of pdf must
    // outlive the document; as a parameter they do.
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(pdf.constData(), pdf.size()));
    // A null image has size 0 × 0, so callers that assert the page size stop there before reading
    // a pixel.
    if (!document || document->pages() < 1) return QImage();
    std::unique_ptr<poppler::page> page(document->create_page(0));
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_paper_color(0xffffffff);
    const poppler::image raster = renderer.render_page(page.get(), 72, 72);
    if (!raster.is_valid()) return QImage();
    // This QImage merely wraps the memory of raster, which is freed on return. The deep copy below
    // is what makes the result usable by the caller.
    QImage image(reinterpret_cast<const uchar *>(raster.const_data()), raster.width(), raster.height(),
                 raster.bytes_per_row(), QImage::Format_ARGB32);
    return image.copy();
}

// The image over white (row 0 at the top), as a page shows it.
QImage onWhite(const cg::ImageRef &image) {
    // Transparent areas become white and half-covered edges blend with it, which matches the
    // opaque paper colour used for the PDF page. Without this the two could not be compared by
    // colour alone.
    QImage flat(int(image->width()), int(image->height()), QImage::Format_ARGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image->toQImage());
    painter.end();
    return flat;
}

// Averages the absolute difference over the three colour channels, from 0 to 255, ignoring alpha.
// Both images must have the same size and not be empty, since b is read at the coordinates of a
// and the sum is divided by the area. At 120 × 90 a limit of 2.0 allows a sum of 64800, about 85
// pixels turned from white to black.
double meanDifference(const QImage &a, const QImage &b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// Only builds a name and creates nothing; the random identifier keeps concurrent runs apart.
// Removing the file is left to the caller.
QString tempPath(const QString &suffix) {
    return QDir::temp().filePath(
        QStringLiteral("shapes-%1.%2").arg(QUuid::createUuid().toString(QUuid::Id128), suffix));
}

} // namespace

TEST(GVShapeLayerRendering, TheFirstGraphicIsOnTopInTheImageAndOnThePage) {
    ShapeLayerFixture f;
    auto red = rectangleAt(QRectF(10, 10, 40, 40), cg::Color::rgb(1, 0, 0));
    auto blue = rectangleAt(QRectF(30, 30, 40, 40), cg::Color::rgb(0, 0, 1));
    const std::vector<GVGraphicPtr> both{red, blue};
    const QRectF area(0, 0, 120, 90);
    const cg::ImageRef image = f.layer->newImageRefForGraphics(both, area, true);
    ASSERT_TRUE(image);
    ASSERT_EQ(QSize(int(image->width()), int(image->height())), QSize(120, 90));
    // Row 45 of 90 covers y 45 to 46 counted from one edge and 44 to 45 from the other, so the
    // probe stays inside the overlap either way.
    const QImage pixels = image->toQImage();
    // The overlap (30…50 on both axes) is red wherever y runs.
    const QRgb overlap = pixels.pixel(40, 45);
    EXPECT_GT(qRed(overlap), 200);
    EXPECT_LT(qBlue(overlap), 50);

    const QImage page = renderOnWhite(f.layer->PDFRepresentationForGraphics(both, area));
    ASSERT_EQ(page.size(), QSize(120, 90));
    EXPECT_GT(qRed(page.pixel(40, 45)), 200);
    EXPECT_LT(qBlue(page.pixel(40, 45)), 50);
}

TEST(GVShapeLayerRendering, TheBackgroundIsWhiteUnlessTransparent) {
    ShapeLayerFixture f;
    const std::vector<GVGraphicPtr> one{rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(0, 1, 0))};
    const QImage white = f.layer->newImageRefForGraphics(one, QRectF(5, 5, 60, 40), false)->toQImage();
    const QImage clear = f.layer->newImageRefForGraphics(one, QRectF(5, 5, 60, 40), true)->toQImage();
    EXPECT_EQ(white.size(), QSize(60, 40));
    EXPECT_EQ(white.pixelColor(55, 35), QColor(255, 255, 255));
    EXPECT_EQ(clear.pixelColor(55, 35).alpha(), 0);
    // The rectangle moved with the rectangle's origin: (10, 10) lands at (5, 5) of the image.
    int covered = 0;
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 0; x < clear.width(); ++x)
            covered += clear.pixelColor(x, y).alpha() > 128;
    // The full area is 20 × 20 = 400 pixels. The tolerance leaves room for two edge rows of 20,
    // but a square shrunk by one pixel on all sides (324) fails. Counting instead of probing makes
    // the check independent of the row order.
    EXPECT_NEAR(covered, 400, 45);
}

TEST(GVShapeLayerRendering, ThePageIsTheIntegralRectangleOfTheCanvas) {
    ShapeLayerFixture f;
    // The box (100.3, 50.7, 40, 30) made integral is (100, 50, 41, 31): the page shows that part of
    // the canvas, so a rectangle at (101, 51) lies one point in from the page's bottom-left corner.
    const QImage page = renderOnWhite(f.layer->PDFRepresentationForGraphics(
        {rectangleAt(QRectF(101, 51, 10, 10), cg::Color::rgb(0, 0, 0))}, QRectF(100.3, 50.7, 40, 30)));
    ASSERT_EQ(page.size(), QSize(41, 31));
    // Image rows run down while the canvas runs up, hence 31 - 1 - y. In page coordinates the
    // rectangle spans 1 to 11 on both axes, so (5, 5) is inside and column 0 and row 0 are bare.
    // Shifting by the unrounded origin would start it at (0.7, 0.3) and darken both below 215.
    EXPECT_LT(qRed(page.pixel(5, 31 - 1 - 5)), 40) << "inside the rectangle";
    EXPECT_GT(qRed(page.pixel(0, 31 - 1 - 5)), 215) << "left of it";
    EXPECT_GT(qRed(page.pixel(5, 31 - 1 - 0)), 215) << "below it";
    EXPECT_GT(qRed(page.pixel(20, 5)), 215);
}

TEST(GVShapeLayerRendering, ScalingPassesTheFactorsToEveryGraphic) {
    ShapeLayerFixture f;
    auto one = std::make_shared<RecordingRectangle>();
    auto two = std::make_shared<RecordingRectangle>();
    one->setBounds(QRectF(10, 10, 10, 10));
    two->setBounds(QRectF(40, 20, 10, 10));
    f.layer->setGraphicsIgnoringUndo({one, two});
    // The size is the 120 × 90 canvas multiplied by the same factors.
    f.layer->scaleXBy(2, 0.5, QSizeF(240, 45), 0);
    for (const auto *graphic : {one.get(), two.get()}) {
        // Exactly one entry shows that both factors arrive in a single transform. The assertion
        // also guards front(), which is undefined on an empty vector.
        ASSERT_EQ(graphic->infos.size(), 1u);
        EXPECT_EQ(graphic->infos.front(),
                  (QVariantMap{{QStringLiteral("xScale"), 2.0}, {QStringLiteral("yScale"), 0.5}}));
    }
    EXPECT_EQ(one->bounds(), QRectF(20, 5, 20, 5));
}

TEST(GVShapeLayerRendering, PDFExportHoldsVectorsUnlessCMYKAndMatchesTheLayerImage) {
    ShapeLayerFixture f;
    auto oval = std::make_shared<GVCircle>();
    oval->setBounds(QRectF(20, 15, 60, 50));
    oval->setFillColor(cg::Color::rgb(0.2, 0.5, 0.9));
    oval->setDrawsStroke(true);
    oval->setStrokeWidth(3);
    oval->setStrokeColor(cg::Color::rgb(0.1, 0.1, 0.1));
    f.layer->setGraphicsIgnoringUndo(
        {rectangleAt(QRectF(5, 5, 50, 30), cg::Color::rgb(0.9, 0.3, 0.1)), oval});

    const QString vectors = tempPath(QStringLiteral("pdf"));
    ns::Error error;
    ASSERT_TRUE(f.layer->exportToURL(QUrl::fromLocalFile(vectors), io::kTypePDF, &error, {}))
        << error.description().toStdString();
    QFile file(vectors);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    file.close();
    // The bytes are already in memory, so the file is removed before the comparisons, where a
    // failed assertion would leave the test early.
    QFile::remove(vectors);
    EXPECT_FALSE(pdf.contains("/Image")) << "a layer without shadows is written without images";
    const QImage page = renderOnWhite(pdf);
    const QImage expected =
        onWhite(f.layer->newImageRefForGraphics(f.layer->graphics(), QRectF(0, 0, 120, 90), true));
    ASSERT_EQ(page.size(), expected.size());
    EXPECT_LE(meanDifference(page, expected), 2.0);

    const QString cmyk = tempPath(QStringLiteral("pdf"));
    f.layer->exportToURL(QUrl::fromLocalFile(cmyk), io::kTypePDF, &error, {{QStringLiteral("CMYK"), true}});
    QFile other(cmyk);
    if (other.open(QIODevice::ReadOnly)) {
        EXPECT_TRUE(other.readAll().contains("/Image")) << "CMYK goes through the picture of the layer";
        other.close();
    }
    QFile::remove(cmyk);
}

TEST(GVShapeLayerRendering, SVGExportFailsWithoutAWriterAndWritesNothing) {
    ShapeLayerFixture f;
    const QString path = tempPath(QStringLiteral("svg"));
    ns::Error error;
    EXPECT_FALSE(
        f.layer->exportToURL(QUrl::fromLocalFile(path), QStringLiteral("public.svg-image"), &error, {}));
    EXPECT_EQ(error.description(), QStringLiteral("Writing SVG files is not available."));
    // A refused export must not leave even an empty file behind.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(GVShapeLayerRendering, TheLayerPictureEqualsTheCachedLayerImage) {
    ShapeLayerFixture f;
    f.layer->setGraphicsIgnoringUndo(
        {starAt(QPointF(60, 45), 30), rectangleAt(QRectF(5, 5, 70, 40), cg::Color::rgb(0.9, 0.2, 0.1))});
    const RGBAImage cached = drawingOf(*f.layer, 120, 90);
    const cg::ImageRef picture = f.layer->newCGImageRefWithOptions({});
    ASSERT_TRUE(picture);
    // The picture is drawn into a context of its own so that both sides are read back from a
    // context in the same way before they are compared.
    auto context = makeTestContext(120, 90);
    context->drawImage(QRectF(0, 0, 120, 90), picture);
    const ImageDifference d = compareImages(imageOfContext(*context), cached);
    // Keeps two blank images from passing as equal: the rectangle alone spans 70 × 40 = 2800
    // pixels.
    EXPECT_GT(d.coveredPixels, 2000);
    EXPECT_LE(d.meanAbsolute, 1.0);
}

TEST(GVShapeLayerStorageReports, AnUnknownGraphicGoesToTheSimpleErrorReportAndTheRestLoads) {
    ShapeLayerFixture f;
    QStringList reports;
    // The lambda captures the local list by reference, so it must not stay installed once this
    // test returns.
    GVSetSimpleErrorReporter([&](const QString &text) { reports << text; });
    QVariantMap stored = f.layer->propertyListRepresentationForGraphics(
        {rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0))});
    QVariantList list = stored.value(GVGraphicsListKey).toList();
    // The unknown entry goes first, so a loader that gave up at the first failure would end with
    // no graphics instead of one. toList() returned a separate list, which is why it is stored
    // back below.
    list.prepend(QVariantMap{{QStringLiteral("Class"), QStringLiteral("NoSuchShape")}});
    stored.insert(GVGraphicsListKey, list);
    auto reopened = GVShapeLayer::layerWithSize(QSizeF(120, 90), f.document);
    reopened->loadPropertyListRepresentation(stored);
    // Reset ahead of the assertion on the report count, since a failing ASSERT returns at once and
    // would leave the reporter pointing at a destroyed list.
    GVSetSimpleErrorReporter({});
    EXPECT_EQ(reopened->graphicCount(), 1u);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().startsWith(
        QStringLiteral("Unable to create graphic from property list: (loadPropertyListRepresentation:) ")));
    EXPECT_TRUE(reports.front().contains(QStringLiteral("NoSuchShape")));
}
