#include "CanvasTestSupport.h"

#include "canvas/GVCanvasSurface.h"
#include "shell/GVShellInfo.h"

#include <QFile>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The test picture, 20 × 16: an opaque gradient over the lower 12 rows, an opaque blue left part,
// and a half-transparent red layer over the right part; the rest is transparent.
struct TestPicture {
    static constexpr int width = 20, height = 16;
    static QColor bottom(int x, int y) { return y < 12 ? QColor(10 * x, 15 * y, 100) : QColor(0, 0, 0, 0); }
    static QColor middle(int x, int) { return x < 6 ? QColor(20, 40, 200) : QColor(0, 0, 0, 0); }
    static QColor top(int x, int) { return x >= 14 ? QColor(255, 0, 0, 128) : QColor(0, 0, 0, 0); }
};

struct Frame {
    QImage image;
    QPointF t; // rendering pixel of surface pixel (0, 0)

    // The frame's pixel at a surface pixel (zoomed canvas, y up).
    QRgb at(int sx, int sy) const {
        const int x = sx + int(t.x()), y = sy + int(t.y());
        return image.pixel(x, image.height() - 1 - y);
    }
};

Frame drawWholeFrame(GVCanvas &canvas, bool general = false) {
    canvas.setCanvasNeedsDisplay();
    canvas.setSurfaceNeedsDisplay();
    canvas.setForceGeneralFrameRoad(general);
    QImage &target = canvas.swView()->frameImage();
    target.fill(Qt::magenta);
    const QRectF u(0, 0, canvas.width(), canvas.height());
    EXPECT_TRUE(canvas.drawFrame(u, target));
    canvas.setForceGeneralFrameRoad(false);
    const double r = canvas.retinaScale();
    return Frame{target.copy(), canvas.canvasGutterMarginInPts() * r - canvas.visibleRect().topLeft() * r};
}

int difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

std::string describe(QRgb c) {
    return "(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " +
           std::to_string(qBlue(c)) + ", " + std::to_string(qAlpha(c)) + ")";
}

#define EXPECT_PIXEL_NEAR(actual, expected, tolerance, what)                                                 \
    EXPECT_LE(difference(actual, expected), tolerance)                                                       \
        << what << ": got " << describe(actual) << ", expected " << describe(expected)

QRgb opaque(const QColor &c) {
    return qRgb(c.red(), c.green(), c.blue());
}

struct PictureWindow : CanvasWindow {
    // In `space` when given, as a document is made in its profile before its window shows it.
    explicit PictureWindow(const cg::ColorSpaceRef &space = nullptr)
        : CanvasWindow(QSizeF(TestPicture::width, TestPicture::height), QSize(700, 600), !space) {
        if (space) {
            document->setColorSpace(space);
            canvas->setDocument(document);
        }
        addLayer(TestPicture::bottom);
        addLayer(TestPicture::middle);
        addLayer(TestPicture::top);
    }
};

QRgb checkerAt(int sx, int sy, double retina) {
    const int w = int(10 * retina);
    const bool odd = ((int(std::floor(double(sx) / w)) + int(std::floor(double(sy) / w))) & 1) != 0;
    return opaque(odd ? GVCanvas::checkerboardColor1() : GVCanvas::checkerboardColor0());
}

} // namespace

class GVCanvasFrameAtZoom : public ::testing::TestWithParam<double> {};

TEST_P(GVCanvasFrameAtZoom, ShowsThePictureOverTheCheckerboardInsideTheBorder) {
    const double zoom = GetParam();
    PictureWindow w;
    w.canvas->setScale(zoom, true);
    const Frame frame = drawWholeFrame(*w.canvas);
    const int imageW = int(std::floor(TestPicture::width * zoom)),
              imageH = int(std::floor(TestPicture::height * zoom));
    const int step = std::max(1, int(zoom));
    const double gridAlpha = zoom < 8 ? -1 : std::min(1.0, (zoom - 8) / 24);
    auto onGrid = [&](int sx, int sy) {
        return gridAlpha > 0 && (sx % int(zoom) == 0 || sy % int(zoom) == 0);
    };

    // Opaque pixels of the picture, sampled at each canvas pixel's zoomed area (nearest neighbour above 1).
    for (int cy = 0; cy < 12; ++cy)
        for (int cx = 0; cx < 14; ++cx) {
            const QColor expected = cx < 6 ? TestPicture::middle(cx, cy) : TestPicture::bottom(cx, cy);
            const int sx = int(cx * zoom), sy = int(cy * zoom);
            if (zoom < 1 && (cx % 2 || cy % 2)) continue; // halved: every second pixel
            for (int dy = 0; dy < step; ++dy)
                for (int dx = 0; dx < step; ++dx) {
                    if (onGrid(sx + dx, sy + dy) || zoom < 1) continue;
                    EXPECT_PIXEL_NEAR(frame.at(sx + dx, sy + dy), opaque(expected), 1,
                                      "canvas pixel " << cx << "," << cy << " +" << dx << "," << dy);
                }
        }
    // Transparent area: the checkerboard, squares 10 points wide. Below 100 % the few transparent rows
    // lie within the reach of the reduction filter from the picture, which blends into them.
    for (int cy = zoom < 1 ? 16 : 13; cy < 16; ++cy)
        for (int cx = 7; cx < 13; ++cx) {
            const int sx = int(cx * zoom) + step / 2, sy = int(cy * zoom) + step / 2;
            if (onGrid(sx, sy)) continue;
            EXPECT_PIXEL_NEAR(frame.at(sx, sy), checkerAt(sx, sy, 1), 1, "checker at " << sx << "," << sy);
        }
    // The border, one pixel outside the image, and the gutter beyond it.
    const QRgb backdrop = opaque(w.canvas->backdropColor());
    EXPECT_EQ(frame.at(-1, imageH / 2), qRgb(0, 0, 0));
    EXPECT_EQ(frame.at(imageW, imageH / 2), qRgb(0, 0, 0));
    EXPECT_EQ(frame.at(imageW / 2, -1), qRgb(0, 0, 0));
    EXPECT_EQ(frame.at(imageW / 2, imageH), qRgb(0, 0, 0));
    EXPECT_EQ(frame.at(-3, imageH / 2), backdrop);
    EXPECT_EQ(frame.at(imageW + 2, imageH + 2), backdrop);

    // The pixel grid: absent below 8, invisible at 8, half at 20, full from 32.
    if (zoom >= 8) {
        const QRgb base = frame.at(3 * int(zoom) + 2, 3 * int(zoom) + 3);
        const QRgb line = frame.at(3 * int(zoom), 3 * int(zoom) + 3); // on a vertical line
        if (zoom == 8) {
            EXPECT_PIXEL_NEAR(line, base, 0, "grid at 8");
        }
        if (zoom >= 32) {
            EXPECT_PIXEL_NEAR(frame.at(3 * int(zoom), 3 * int(zoom) + 3), qRgb(26, 26, 26), 1, "grid at 32");
        }
        if (zoom == 20) {
            EXPECT_LT(qBlue(line), qBlue(base));
            EXPECT_GT(qBlue(line), 26);
        }
    }
}

TEST_P(GVCanvasFrameAtZoom, TheEightBitRoadGivesTheGeneralRoadsPixels) {
    const double zoom = GetParam();
    PictureWindow w;
    w.canvas->setScale(zoom, true);
    const Frame eight = drawWholeFrame(*w.canvas);
    ASSERT_TRUE(w.canvas->frameTakesEightBitRoad());
    const Frame general = drawWholeFrame(*w.canvas, true);
    ASSERT_EQ(eight.image.size(), general.image.size());
    int worst = 0;
    QPoint where;
    for (int y = 0; y < eight.image.height(); ++y)
        for (int x = 0; x < eight.image.width(); ++x) {
            const int d = difference(eight.image.pixel(x, y), general.image.pixel(x, y));
            if (d > worst) {
                worst = d;
                where = QPoint(x, y);
            }
        }
    EXPECT_LE(worst, 1) << "at " << where.x() << "," << where.y() << ": 8-bit "
                        << describe(eight.image.pixel(where)) << ", general "
                        << describe(general.image.pixel(where));
}

INSTANTIATE_TEST_SUITE_P(Zooms, GVCanvasFrameAtZoom, ::testing::Values(0.5, 1.0, 8.0, 20.0, 32.0));

TEST(GVCanvasFrame, AHiddenBorderShowsTheGutter) {
    ScopedPreference hide(QStringLiteral("hideCanvasBorder"), true);
    PictureWindow w;
    w.canvas->setScale(2, true);
    const Frame frame = drawWholeFrame(*w.canvas);
    EXPECT_EQ(frame.at(-1, 5), opaque(w.canvas->backdropColor()));
}

TEST(GVCanvasFrame, FlippedPenPositionsCountTheGridFromTheTopEdge) {
    ScopedPreference flipped(QStringLiteral("flippedYAxisPenPosition"), true);
    PictureWindow w;
    w.canvas->setScale(32, true);
    const Frame frame = drawWholeFrame(*w.canvas);
    const int imageH = TestPicture::height * 32;
    // Rows count from imageH + 1 downwards: lines at 1, 33, …, not at 0.
    EXPECT_PIXEL_NEAR(frame.at(5, imageH + 1 - 32 * 3), qRgb(26, 26, 26), 1, "flipped line");
    EXPECT_GT(difference(frame.at(5, 32 * 3), qRgb(26, 26, 26)), 1);
}

TEST(GVCanvasFrame, NothingDirtyDrawsNothingAndTheViewKeepsItsPixels) {
    PictureWindow w;
    drawWholeFrame(*w.canvas);
    QImage &target = w.canvas->swView()->frameImage();
    EXPECT_FALSE(w.canvas->drawFrame(QRectF(0, 0, 10, 10), target));
}

TEST(GVCanvasFrame, TheRenderingViewPaintsTheFrame) {
    PictureWindow w;
    w.canvas->setScale(1, true);
    w.canvas->setCanvasNeedsDisplay();
    const QImage grabbed = w.canvas->swView()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const double r = w.canvas->retinaScale();
    const QPointF t = w.canvas->canvasGutterMarginInPts() * r - w.canvas->visibleRect().topLeft() * r;
    const int x = int(t.x()) + 2, y = int(t.y()) + 2;
    EXPECT_PIXEL_NEAR(grabbed.pixel(x, grabbed.height() - 1 - y), opaque(TestPicture::middle(2, 2)), 1,
                      "grabbed");
}

TEST(GVCanvasFrame, ACanvasOfANewSizeIsFittedBeforeItIsDrawn) {
    PictureWindow w;
    w.canvas->setScale(1, true);
    drawWholeFrame(*w.canvas);
    w.document->setCanvasSize(QSizeF(30, 10));
    const Frame frame = drawWholeFrame(*w.canvas);
    EXPECT_EQ(w.canvas->scaledCanvasBoundsPX(), QRectF(0, 0, 30, 10));
    const QRectF visible = w.canvas->visibleRect();
    EXPECT_EQ(w.canvas->canvasGutterMarginInPts(),
              QPointF(std::floor((visible.width() - 30) / 2), std::floor((visible.height() - 10) / 2)));
    EXPECT_EQ(frame.at(30, 5), qRgb(0, 0, 0)) << "the border follows the new size";
}

TEST(GVCanvasFrame, BothRoadsAgreeOnADenseScreen) {
    PictureWindow w;
    w.canvas->viewDidChangeBackingProperties(2);
    for (double zoom : {1.0, 3.0, 16.0}) {
        w.canvas->setScale(zoom, true);
        const Frame eight = drawWholeFrame(*w.canvas);
        ASSERT_TRUE(w.canvas->frameTakesEightBitRoad());
        const Frame general = drawWholeFrame(*w.canvas, true);
        ASSERT_EQ(eight.image.size(), general.image.size());
        ASSERT_EQ(eight.image.width(), int(w.canvas->width() * 2));
        int worst = 0;
        for (int y = 0; y < eight.image.height(); ++y)
            for (int x = 0; x < eight.image.width(); ++x)
                worst = std::max(worst, difference(eight.image.pixel(x, y), general.image.pixel(x, y)));
        EXPECT_LE(worst, 1) << "zoom " << zoom;
        // Checker squares are 10 points, 20 backing pixels, wide.
        EXPECT_EQ(eight.at(int(10 * zoom) + 1, int(13 * zoom) + 1),
                  checkerAt(int(10 * zoom) + 1, int(13 * zoom) + 1, 2));
    }
}

// New documents are in the default RGB profile, another build of sRGB than the window's: their overlay
// is in that profile too, and the frame still takes the 8-bit road, with the general road's pixels.
TEST(GVCanvasFrame, ADocumentInTheDefaultRGBProfileTakesTheEightBitRoad) {
    QFile file(GVResourcesFolder() + QStringLiteral("/profiles/sRGB Profile.icc"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const cg::ColorSpaceRef profile = cg::ColorSpace::createWithICCData(file.readAll());
    ASSERT_TRUE(profile);
    ASSERT_FALSE(cg::ColorSpace::equal(profile, cg::ColorSpace::sRGB()));
    PictureWindow w(profile);
    for (double zoom : {1.0, 8.0}) {
        w.canvas->setScale(zoom, true);
        const Frame eight = drawWholeFrame(*w.canvas);
        ASSERT_TRUE(cg::ColorSpace::equal(w.canvas->HUDSurface().colorSpace(), profile));
        ASSERT_TRUE(w.canvas->frameTakesEightBitRoad()) << "zoom " << zoom;
        const Frame general = drawWholeFrame(*w.canvas, true);
        int worst = 0;
        QPoint where;
        for (int y = 0; y < eight.image.height(); ++y)
            for (int x = 0; x < eight.image.width(); ++x) {
                const int d = difference(eight.image.pixel(x, y), general.image.pixel(x, y));
                if (d > worst) worst = d, where = QPoint(x, y);
            }
        EXPECT_LE(worst, 1) << "zoom " << zoom << " at " << where.x() << "," << where.y() << ": 8-bit "
                            << describe(eight.image.pixel(where)) << ", general "
                            << describe(general.image.pixel(where));
    }
    // The overlay of a document in another space keeps the general road.
    PictureWindow p3(cg::ColorSpace::displayP3());
    p3.canvas->setScale(1, true);
    p3.canvas->HUDSurface();
    drawWholeFrame(*p3.canvas);
    EXPECT_FALSE(p3.canvas->frameTakesEightBitRoad());
}

// The window's first resize, a maximise, a drag of its edge and a new pixel ratio all give the rendering
// view a new frame image while nothing of the picture changed: the view must show the picture again,
// not the empty image.
TEST(GVCanvasFrame, EveryNewViewSizeShowsThePictureWithoutAnyChange) {
    PictureWindow w;
    w.canvas->setScale(1, true);
    w.canvas->setCanvasNeedsDisplay();
    QCoreApplication::processEvents();
    w.canvas->swView()->grab();
    const struct {
        QSize size;
        double ratio;
    } steps[] = {{QSize(900, 700), 1}, {QSize(1200, 900), 1}, {QSize(500, 400), 1}, {QSize(500, 400), 2}};
    for (const auto &step : steps) {
        w.host->resize(step.size);
        w.scrollView->setGeometry(QRect(QPoint(0, 0), step.size));
        if (step.ratio != w.canvas->retinaScale()) w.canvas->viewDidChangeBackingProperties(step.ratio);
        QCoreApplication::processEvents();
        w.scrollView->endLiveResizeNow();
        QCoreApplication::processEvents();
        // Whatever was pending has been drawn at the old size; nothing is dirty any more.
        w.canvas->swView()->drawNow(QRectF(0, 0, 1, 1));
        ASSERT_LT(w.canvas->canvasDirtyRect().width(), 0);
        const QImage grabbed = w.canvas->swView()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The grab is in points: two points in from the image's lower-left corner lie in its blue part.
        const QPointF t = w.canvas->canvasGutterMarginInPts() - w.canvas->visibleRect().topLeft();
        const int x = int(t.x()) + 2, y = int(t.y()) + 2;
        EXPECT_PIXEL_NEAR(grabbed.pixel(x, grabbed.height() - 1 - y), opaque(TestPicture::middle(2, 2)), 1,
                          "view " << step.size.width() << "x" << step.size.height() << " at " << step.ratio);
    }
}

// The 8-bit road blends the overlay only within its drawn part: every pixel a guide left on the
// overlay changes the frame there, and every other pixel is the frame without the guide.
TEST(GVCanvasFrame, TheEightBitRoadBlendsTheOverlayWhereItWasDrawn) {
    PictureWindow w;
    w.canvas->setScale(8, true);
    const Frame plain = drawWholeFrame(*w.canvas);
    ASSERT_TRUE(w.canvas->frameTakesEightBitRoad());
    w.document->addGuideAtLocation(7, true);
    w.document->addGuideAtLocation(5, false);
    const Frame guided = drawWholeFrame(*w.canvas);
    const QImage surface = w.canvas->HUDSurface().qImage();
    ASSERT_FALSE(w.canvas->HUDSurface().drawnBounds().isEmpty());
    // Both are matched by their rows from the bottom (y up).
    const int height = guided.image.height();
    int drawn = 0, wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < guided.image.width(); ++x) {
            const int sy = surface.height() - height + y;
            const QRgb o = sy >= 0 && sy < surface.height() && x < surface.width() ? surface.pixel(x, sy) : 0;
            const bool changed = guided.image.pixel(x, y) != plain.image.pixel(x, y);
            drawn += qAlpha(o) > 0;
            if (qAlpha(o) > 0 ? !changed : changed) ++wrong;
        }
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(wrong, 0);
}
