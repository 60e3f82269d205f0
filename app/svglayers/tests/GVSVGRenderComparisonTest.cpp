// SVG import compared with an outside renderer: each small file of tests/data/rendered is imported as
// the import window imports it, and the new document's composite is compared with the picture
// rsvg-convert made of the same file once (committed beside it; tools/svg-render-fixtures.sh makes
// them again). The tests never run the outside program.
#include "SVGLayersTestSupport.h"

#include "../../document/tests/DocumentTestSupport.h"

#include "filters/GVGradientConfig.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "layers/GVBitmapLayer.h"
#include "svglayers/GVSVGReaderOptionsController.h"
#include "svglayers/GVSVGWriter.h"
#include "text/GVBezierText.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <functional>

namespace {

QString renderedFolder() {
    return QStringLiteral(ORVIA_TEST_DATA_DIR "/rendered");
}

// How two pictures of one size differ, channel by channel on premultiplied RGBA.
struct PictureDifference {
    int pixels = 0;
    int pixelsOver = 0; // with a channel off by more than the tolerance
    int worst = 0;
    QPoint worstAt;
    int worstChannel = 0;
    double fractionWithin() const { return pixels ? 1.0 - double(pixelsOver) / pixels : 1.0; }
};

PictureDifference comparePictures(const QImage &ours, const QImage &theirs, int tolerance) {
    PictureDifference d;
    const QImage a = ours.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage b = theirs.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y), *q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            ++d.pixels;
            int pixelWorst = 0;
            for (int c = 0; c < 4; ++c) {
                const int delta = std::abs(int(p[x * 4 + c]) - int(q[x * 4 + c]));
                if (delta > pixelWorst) pixelWorst = delta;
                if (delta > d.worst) d.worst = delta, d.worstAt = QPoint(x, y), d.worstChannel = c;
            }
            if (pixelWorst > tolerance) ++d.pixelsOver;
        }
    }
    return d;
}

// The pixels over the tolerance in red (orange when off by less than 64 levels), covered ones in grey.
QImage differenceMap(const QImage &ours, const QImage &theirs, int tolerance) {
    const QImage a = ours.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage b = theirs.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage map(a.size(), QImage::Format_RGB32);
    map.fill(Qt::white);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const uchar *p = a.constScanLine(y) + x * 4, *q = b.constScanLine(y) + x * 4;
            int worst = 0;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
            if (worst > tolerance)
                map.setPixelColor(x, y, worst > 64 ? QColor(255, 0, 0) : QColor(255, 160, 0));
            else if (p[3] || q[3])
                map.setPixelColor(x, y, QColor(200, 200, 200));
        }
    return map.scaled(map.size() * 4);
}

// The composite of the document the import makes of the file at scale 1 and 72 dpi, top row first.
QImage importedComposite(const QByteArray &data, ns::Error *error) {
    registerSVGLayersOnce();
    auto document =
        GVSVGReaderOptionsController::makeDocumentFromSVGData(data, QString(), 1, 72, QColor(), error);
    if (!document) return {};
    const cg::ImageRef image = document->newCGImage();
    QImage composite = image ? image->toQImage(QImage::Format_RGBA8888_Premultiplied) : QImage();
    document->close();
    return composite;
}

std::string describe(const PictureDifference &d) {
    static const char *channels[] = {"red", "green", "blue", "alpha"};
    return QStringLiteral("%1 of %2 pixels off by more than 8 levels; worst %3 levels of %4 at (%5, %6)")
        .arg(d.pixelsOver)
        .arg(d.pixels)
        .arg(d.worst)
        .arg(QString::fromLatin1(channels[d.worstChannel]))
        .arg(d.worstAt.x())
        .arg(d.worstAt.y())
        .toStdString();
}

} // namespace

// 99 %, except where the two rasterisers' anti-aliasing alone differs by more: measured with librsvg
// 2.54.7, shapes.svg's sloped and curved edges (a 3-wide diagonal line, the pentagon, the circle's
// ring) differ by up to 34 levels on 1.15 % of its pixels, every inner pixel being equal.
double leastFractionWithinEightLevels(const QString &name) {
    return name == QLatin1String("shapes.svg") ? 0.985 : 0.99;
}

// Every picture rsvg-convert made is matched by our import within 8 levels on 99 % of the pixels:
// shapes, paths (even-odd fills too), transforms, gradients, strokes with caps, joins and dashes,
// rounded rectangles, opacities, hidden elements, an equal view box and drop shadows.
// Left out, as the graphic model cannot hold them (measured gaps, not faults of the conversion): dash
// arrays of more than two numbers and dash offsets (a graphic has one dash and one gap), miter limits
// (graphics miter up to 160, SVG bevels past 4 by default), and an opacity below 1 on an element that
// both fills and strokes (a graphic has no opacity of its own, so fill and stroke take it apart and
// the fill shows through the inner half of the stroke).
TEST(GVSVGRenderComparison, ImportedFilesLookAsTheOutsideRendererDrewThem) {
    const QDir folder(renderedFolder());
    const QStringList names = folder.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 9);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QImage reference(folder.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".png")));
        ASSERT_FALSE(reference.isNull()) << "no committed picture beside the file";
        ns::Error error;
        const QImage ours = importedComposite(file.readAll(), &error);
        ASSERT_FALSE(ours.isNull()) << error.description().toStdString();
        ASSERT_EQ(ours.size(), reference.size());
        const PictureDifference d = comparePictures(ours, reference, 8);
        EXPECT_GE(d.fractionWithin(), leastFractionWithinEightLevels(name)) << describe(d);
        // A developer looking into a difference names a folder for our pictures.
        if (const QString out = qEnvironmentVariable("ORVIA_SVG_COMPARISON_OUT"); !out.isEmpty()) {
            const QString base = QDir(out).filePath(QFileInfo(name).completeBaseName());
            ours.save(base + QStringLiteral(".png"));
            differenceMap(ours, reference, 8).save(base + QStringLiteral("-difference.png"));
        }
    }
}

// The comparison sees real faults: a picture one shape short, or shifted by two pixels, fails it.
TEST(GVSVGRenderComparison, TheComparisonCatchesAMissingShapeAndAShift) {
    QFile file(renderedFolder() + QStringLiteral("/shapes.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    const QImage reference(renderedFolder() + QStringLiteral("/shapes.png"));
    ASSERT_FALSE(reference.isNull());
    ns::Error error;
    QByteArray missing = data;
    missing.replace(R"(<ellipse cx="100" cy="62" rx="16" ry="10" fill="#20a040"/>)", "");
    ASSERT_NE(missing, data);
    EXPECT_LT(comparePictures(importedComposite(missing, &error), reference, 8).fractionWithin(), 0.99);
    QByteArray shifted = data;
    shifted.replace("<rect ", R"x(<g transform="translate(2 0)"><rect )x");
    shifted.replace(R"(fill="#e0a000"/>)", R"(fill="#e0a000"/></g>)");
    EXPECT_LT(comparePictures(importedComposite(shifted, &error), reference, 8).fractionWithin(), 0.99);
}

// ---- What we write, drawn by the outside renderer ----
//
// Each document of the table is written as SVG; tests/data/written holds what the writer wrote when
// rsvg-convert drew it (tools/svg-render-fixtures.sh writes them again through this test with
// ORVIA_WRITE_SVG_FIXTURES set, checks them with xmllint --noout and renders them). The test checks
// that the writer still writes exactly that file, and that the document's own composite equals the
// outside picture of it within 8 levels on 99 % of the pixels.

namespace {

struct WrittenCase {
    const char *name;
    std::function<void(GVDocument &, GVShapeLayer &)> fill;
    // Least share of the pixels within 8 levels: 99 %, looser for text (font rasterisers differ).
    double fractionWithin = 0.99;
};

GVGraphicPtr filledBox(GVGraphicPtr graphic, const QRectF &bounds, const cg::Color &fill, double stroke = 0) {
    graphic->setBounds(bounds);
    graphic->setFillColor(fill);
    graphic->setDrawsStroke(stroke > 0);
    graphic->setStrokeWidth(stroke);
    graphic->setStrokeColor(cg::Color::rgb(0.05, 0.05, 0.05));
    return graphic;
}

GVGradientConfigPtr gradientOf(int type, QPointF start, QPointF end, double radius) {
    auto gradient = GVGradientConfig::gradientConfig();
    gradient->setGradientType(type);
    gradient->setStartPoint(start);
    gradient->setEndPoint(end);
    gradient->setRadius(radius);
    gradient->setColorSpace(cg::ColorSpace::sRGB());
    gradient->setColorInterpolation(1);
    gradient->setColors({cg::Color::rgb(1, 0.8, 0), cg::Color::rgb(0, 0.2, 0.8)});
    gradient->setLocations({0, 1});
    return gradient;
}

const std::vector<WrittenCase> &writtenCases() {
    static const std::vector<WrittenCase> cases = {
        {"shapes",
         [](GVDocument &, GVShapeLayer &layer) {
             auto bezier = std::make_shared<GVBezierShape>();
             cg::Path triangle;
             triangle.moveTo(QPointF(100, 20));
             triangle.lineTo(QPointF(150, 20));
             triangle.lineTo(QPointF(125, 60));
             triangle.closePath();
             bezier->setBezierPath(triangle);
             bezier->setFillColor(cg::Color::rgb(0.9, 0.7, 0));
             layer.setGraphicsIgnoringUndo({filledBox(std::make_shared<GVRectangle>(), QRectF(10, 60, 60, 40),
                                                      cg::Color::rgb(0.8, 0.1, 0.1), 3),
                                            filledBox(std::make_shared<GVCircle>(), QRectF(90, 70, 50, 36),
                                                      cg::Color::rgb(0.1, 0.3, 0.8), 2),
                                            bezier,
                                            filledBox(std::make_shared<GVRectangle>(), QRectF(10, 10, 50, 30),
                                                      cg::Color::rgb(0.1, 0.6, 0.2), 4)});
         }},
        {"gradients",
         [](GVDocument &, GVShapeLayer &layer) {
             auto linear =
                 filledBox(std::make_shared<GVRectangle>(), QRectF(10, 20, 70, 80), cg::Color::rgb(0, 0, 0));
             linear->setGradientConfig(gradientOf(0, QPointF(0, 0), QPointF(70, 80), 0));
             auto radial =
                 filledBox(std::make_shared<GVCircle>(), QRectF(90, 30, 60, 60), cg::Color::rgb(0, 0, 0));
             radial->setGradientConfig(gradientOf(1, QPointF(30, 30), QPointF(60, 30), 30));
             layer.setGraphicsIgnoringUndo({linear, radial});
         }},
        {"rotation-opacity-blend",
         [](GVDocument &, GVShapeLayer &layer) {
             auto turned = filledBox(std::make_shared<GVRectangle>(), QRectF(20, 30, 60, 40),
                                     cg::Color::rgb(0.1, 0.6, 0.2, 0.6));
             turned->setAngle(30);
             auto under = filledBox(std::make_shared<GVRectangle>(), QRectF(90, 20, 50, 70),
                                    cg::Color::rgb(1, 0.9, 0.2));
             auto multiplied = filledBox(std::make_shared<GVCircle>(), QRectF(100, 40, 50, 50),
                                         cg::Color::rgb(0.2, 0.6, 1));
             multiplied->setBlendMode(int(cg::BlendMode::Multiply));
             layer.setGraphicsIgnoringUndo({multiplied, under, turned});
         }},
        {"shadow",
         [](GVDocument &, GVShapeLayer &layer) {
             auto shadowed = filledBox(std::make_shared<GVRectangle>(), QRectF(30, 40, 70, 50),
                                       cg::Color::rgb(0.8, 0.2, 0.1));
             shadowed->setHasShadow(true);
             shadowed->setShadowOffset(QSizeF(6, -6));
             shadowed->setShadowBlurRadius(8);
             shadowed->setShadowColor(cg::Color::rgb(0, 0, 0, 0.5));
             layer.setGraphicsIgnoringUndo({shadowed});
         }},
        {"bitmap-under-shapes",
         [](GVDocument &document, GVShapeLayer &layer) {
             const cg::ImageRef block = seededImage(80, 60, 3, [](uint8_t *p, size_t i, std::mt19937 &) {
                 const bool left = i % 80 < 40;
                 p[0] = left ? 200 : 20, p[1] = left ? 40 : 160, p[2] = left ? 40 : 90, p[3] = 255;
             });
             auto bitmap = GVBitmapLayer::layerWithImage(block, QPointF(20, 30), document.sharedDocument());
             // Added before the shape layer, so below it.
             document.baseGroup()->addLayer(bitmap);
             // Opaque where it covers the bitmap: layers are composited in linear light here, in sRGB
             // by SVG renderers (measured: a 0.7 blue over the bitmap differs by up to 20 levels).
             layer.setGraphicsIgnoringUndo({filledBox(std::make_shared<GVCircle>(), QRectF(70, 40, 60, 50),
                                                      cg::Color::rgb(0.1, 0.3, 0.8))});
         }},
        // Drawn by Inkscape: librsvg 2.54 draws no textPath at all (its name starts with "inkscape-",
        // which the fixture script renders with inkscape --export-type=png). Measured with Inkscape
        // 1.2.2: 96.2 % of the pixels within 8 levels; the glyphs' edges differ (hinting and
        // anti-aliasing of the two rasterisers) and Inkscape turns each glyph on the curve a little
        // differently; colours, places and sizes agree.
        {"inkscape-text",
         [](GVDocument &, GVShapeLayer &layer) {
             const ns::AttributeDictionary attributes{
                 {ns::FontAttributeName, QVariant::fromValue(ns::testing::dejaVuSans(16))},
                 {ns::ForegroundColorAttributeName, QColor(20, 20, 120)}};
             auto area = std::make_shared<GVTextArea>();
             area->setBounds(QRectF(10, 80, 140, 30));
             area->setContents(ns::AttributedString(QStringLiteral("Hello"), attributes));
             area->setDrawsFill(false);
             area->setDrawsStroke(false);
             auto guide = std::make_shared<GVBezierShape>();
             cg::Path path;
             path.moveTo(QPointF(10, 20));
             path.curveTo(QPointF(50, 70), QPointF(110, 70), QPointF(150, 20));
             guide->setBezierPath(path);
             auto along = std::make_shared<GVBezierText>();
             along->setContents(ns::AttributedString(QStringLiteral("along a curve"), attributes));
             along->setPathShape(guide);
             along->setDrawsFill(false);
             along->setDrawsStroke(false);
             layer.setGraphicsIgnoringUndo({along, area});
         },
         0.95},
    };
    return cases;
}

std::shared_ptr<GVDocument> writtenCaseDocument(const WrittenCase &c) {
    registerSVGLayersOnce();
    auto document = GVDocument::create();
    document->setColorSpace(cg::ColorSpace::sRGB());
    document->setCanvasSize(QSizeF(160, 120));
    auto layer = GVShapeLayer::layerWithSize(QSizeF(160, 120), document->sharedDocument());
    layer->setLayerName(QStringLiteral("Shapes"));
    c.fill(*document, *layer);
    document->baseGroup()->addLayer(layer);
    return document;
}

QString writtenFolder() {
    return QStringLiteral(ORVIA_TEST_DATA_DIR "/written");
}

} // namespace

TEST(GVSVGRenderComparison, WhatWeWriteTheOutsideRendererDrawsAsWeDo) {
    const QString fixtures = qEnvironmentVariable("ORVIA_WRITE_SVG_FIXTURES");
    for (const WrittenCase &c : writtenCases()) {
        SCOPED_TRACE(c.name);
        auto document = writtenCaseDocument(c);
        const QString written = GVSVGWriter(document).SVGString();
        const QString base = QString::fromLatin1(c.name);
        if (!fixtures.isEmpty()) {
            QFile out(QDir(fixtures).filePath(base + QStringLiteral(".svg")));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(written.toUtf8());
            document->close();
            continue;
        }
        QFile committed(QDir(writtenFolder()).filePath(base + QStringLiteral(".svg")));
        ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.toStdString(), committed.readAll().toStdString())
            << "the writer writes another file than the one rendered: run tools/svg-render-fixtures.sh";
        const QImage reference(QDir(writtenFolder()).filePath(base + QStringLiteral(".png")));
        ASSERT_FALSE(reference.isNull());
        const QImage ours = document->newCGImage()->toQImage(QImage::Format_RGBA8888_Premultiplied);
        document->close();
        ASSERT_EQ(ours.size(), reference.size());
        const PictureDifference d = comparePictures(ours, reference, 8);
        EXPECT_GE(d.fractionWithin(), c.fractionWithin) << describe(d);
        // Inkscape's drawing of the same file, where there is one.
        const QImage inkscape(QDir(writtenFolder()).filePath(base + QStringLiteral(".inkscape.png")));
        if (!inkscape.isNull()) {
            SCOPED_TRACE("drawn by Inkscape");
            ASSERT_EQ(inkscape.size(), ours.size());
            const PictureDifference e = comparePictures(ours, inkscape, 8);
            EXPECT_GE(e.fractionWithin(), c.fractionWithin) << describe(e);
        }
        if (const QString out = qEnvironmentVariable("ORVIA_SVG_COMPARISON_OUT"); !out.isEmpty()) {
            ours.save(QDir(out).filePath(QStringLiteral("written-") + base + QStringLiteral(".png")));
            differenceMap(ours, reference, 8)
                .save(QDir(out).filePath(QStringLiteral("written-") + base +
                                         QStringLiteral("-difference.png")));
        }
    }
}
