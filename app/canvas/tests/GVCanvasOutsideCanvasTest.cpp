// What the canvas shows outside the image: the outline of a layer reaching past the canvas edge, and
// the quick mask while a gradient is dragged on it.
#include "InteractionTestSupport.h"

#include "layers/GVSelectionMask.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Frame {
    QImage image;
    QPointF t; // frame pixel of canvas-origin pixel (0, 0)

    // The frame's pixel at a canvas-origin pixel (zoomed canvas, y up).
    QRgb at(int sx, int sy) const {
        const int x = sx + int(t.x()), y = sy + int(t.y());
        return image.pixel(x, image.height() - 1 - y);
    }
    bool contains(int sx, int sy) const {
        const int x = sx + int(t.x()), y = sy + int(t.y());
        return x >= 0 && y >= 0 && x < image.width() && y < image.height();
    }
};

Frame drawWholeFrame(GVCanvas &canvas) {
    canvas.setCanvasNeedsDisplay();
    canvas.setSurfaceNeedsDisplay();
    QImage &target = canvas.swView()->frameImage();
    target.fill(Qt::magenta);
    const QRectF u(0, 0, canvas.width(), canvas.height());
    EXPECT_TRUE(canvas.drawFrame(u, target));
    const double r = canvas.retinaScale();
    return Frame{target.copy(), canvas.canvasGutterMarginInPts() * r - canvas.visibleRect().topLeft() * r};
}

bool isOutlineGrey(QRgb c) {
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 90 && qRed(c) < 200;
}

std::string describe(QRgb c) {
    return "(" + std::to_string(qRed(c)) + ", " + std::to_string(qGreen(c)) + ", " +
           std::to_string(qBlue(c)) + ")";
}

// The frame pixels that are outline grey, as canvas-origin points.
std::vector<QPoint> greyPixels(const Frame &frame, const QRect &area) {
    std::vector<QPoint> found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (frame.contains(x, y) && isOutlineGrey(frame.at(x, y))) found.push_back(QPoint(x, y));
    return found;
}

// A 40 × 30 image with a red 60 × 10 layer at (30, 10): 50 pixels of it lie past the right edge.
struct OutsideWindow : RoadCanvas {
    std::shared_ptr<GVBitmapLayer> layer;
    OutsideWindow() {
        host->resize(QSize(500, 300));
        scrollView->setGeometry(QRect(0, 0, 500, 300));
        QCoreApplication::processEvents();
        scrollView->endLiveResizeNow();
        addLayer([](int, int) { return QColor(255, 255, 255); });
        layer = GVBitmapLayer::layerWithSize(QSizeF(60, 10), document);
        document->baseGroup()->addLayer(layer);
        fillLayer(layer, QSizeF(60, 10), [](int, int) { return QColor(220, 0, 0); });
        layer->moveByOffset(QPointF(30, 10));
        document->selectLayer(layer);
        spinFor(20);
    }
};

// An accessory that stands for the on-canvas operation drawing the layer.
struct DrawingAccessory : GVLayerAccessoryDrawHandler {};

} // namespace

class GVCanvasOutsideOutline : public ::testing::TestWithParam<double> {};

TEST_P(GVCanvasOutsideOutline, ALayerPastTheEdgeShowsItsFrameOnlyOutsideTheCanvas) {
    const double zoom = GetParam();
    ScopedPreference outline("drawBitmapFrame", true);
    OutsideWindow w;
    w.canvas->setScale(zoom, true);
    ASSERT_EQ(w.layer->frame(), QRectF(30, 10, 60, 10));
    const Frame frame = drawWholeFrame(*w.canvas);
    // The frame at the zoom: x 30…90, y 10…20 scaled; its outline runs along the inside.
    const int left = int(30 * zoom), right = int(90 * zoom) - 1, bottom = int(10 * zoom),
              top = int(20 * zoom) - 1;
    const int canvasRight = int(40 * zoom); // the border line is at canvasRight
    for (int x = canvasRight + 1; x <= right; ++x) {
        EXPECT_TRUE(isOutlineGrey(frame.at(x, bottom)))
            << "bottom edge at " << x << ": " << describe(frame.at(x, bottom));
        EXPECT_TRUE(isOutlineGrey(frame.at(x, top)))
            << "top edge at " << x << ": " << describe(frame.at(x, top));
    }
    for (int y = bottom; y <= top; ++y)
        EXPECT_TRUE(isOutlineGrey(frame.at(right, y)))
            << "right edge at " << y << ": " << describe(frame.at(right, y));
    // One pixel wide: nothing grey just inside or outside the line.
    EXPECT_FALSE(isOutlineGrey(frame.at(right - 1, (bottom + top) / 2)));
    EXPECT_FALSE(isOutlineGrey(frame.at(right + 1, (bottom + top) / 2)));
    EXPECT_FALSE(isOutlineGrey(frame.at(canvasRight + 5, bottom - 1)));
    // Nothing of it inside the canvas (and its border).
    EXPECT_TRUE(
        greyPixels(frame, QRect(left - 1, bottom - 1, canvasRight - left + 2, top - bottom + 3)).empty());
}

INSTANTIATE_TEST_SUITE_P(Zooms, GVCanvasOutsideOutline, ::testing::Values(1.0, 2.0));

TEST(GVCanvasOutsideOutlineCases, NoOutlineWithoutThePreferenceInsideTheCanvasOrWhileAnAccessoryDraws) {
    struct Case {
        const char *name;
        bool preference;
        bool inside;
        bool accessory;
    };
    const Case cases[] = {
        {"preference off", false, false, false},
        {"layer inside the canvas", true, true, false},
        {"an accessory draws the layer", true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPreference outline("drawBitmapFrame", c.preference);
        OutsideWindow w;
        if (c.inside) {
            // A 20 × 10 layer well inside the 40 × 30 image is the current layer instead.
            w.layer = GVBitmapLayer::layerWithSize(QSizeF(20, 10), w.document);
            w.document->baseGroup()->addLayer(w.layer);
            fillLayer(w.layer, QSizeF(20, 10), [](int, int) { return QColor(0, 0, 220); });
            w.layer->moveByOffset(QPointF(10, 10));
            w.document->selectLayer(w.layer);
            spinFor(20);
        }
        auto accessory = std::make_shared<DrawingAccessory>();
        if (c.accessory) w.layer->setAccessoryDrawHandler(accessory);
        const Frame frame = drawWholeFrame(*w.canvas);
        EXPECT_TRUE(greyPixels(frame, QRect(-20, -20, 140, 70)).empty());
        // The handler is held weakly: when the operation ends, the outline comes back.
        if (c.accessory) {
            accessory.reset();
            EXPECT_FALSE(greyPixels(drawWholeFrame(*w.canvas), QRect(41, 0, 60, 30)).empty());
        }
    }
}

TEST(GVCanvasOutsideOutlineCases, AGroupDrawsItsVisibleChildrenAndSkipsAHiddenOne) {
    ScopedPreference outline("drawBitmapFrame", true);
    OutsideWindow w;
    auto group = GVGroupLayer::layerWithSize(QSizeF(), w.document);
    w.document->baseGroup()->addLayer(group);
    auto below = GVBitmapLayer::layerWithSize(QSizeF(20, 4), w.document);
    fillLayer(below, QSizeF(20, 4), [](int, int) { return QColor(0, 0, 220); });
    below->moveByOffset(QPointF(50, 24)); // wholly right of the canvas
    auto hidden = GVBitmapLayer::layerWithSize(QSizeF(20, 4), w.document);
    fillLayer(hidden, QSizeF(20, 4), [](int, int) { return QColor(0, 220, 0); });
    hidden->moveByOffset(QPointF(50, 2));
    hidden->setVisible(false);
    group->addLayer(below);
    group->addLayer(hidden);
    w.document->selectLayer(group);
    spinFor(20);
    const Frame frame = drawWholeFrame(*w.canvas);
    EXPECT_FALSE(greyPixels(frame, QRect(50, 24, 20, 4)).empty()) << "the visible child's outline";
    EXPECT_TRUE(greyPixels(frame, QRect(50, 2, 20, 4)).empty()) << "the hidden child's outline";
    // The layer outside the group is not the current layer: it draws nothing now.
    EXPECT_TRUE(greyPixels(frame, QRect(41, 10, 48, 10)).empty());
}

TEST(GVCanvasOutsideOutlineCases, SelectingAndUnselectingTheLayerRedrawsItsFrame) {
    ScopedPreference outline("drawBitmapFrame", true);
    OutsideWindow w;
    struct PaintSpy : QObject {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } spy;
    w.canvas->swView()->installEventFilter(&spy);
    // The outline's area in the rendering view's widget coordinates (y down).
    const QPointF t = w.canvas->canvasGutterMarginInPts() - w.canvas->visibleRect().topLeft();
    const int viewHeight = w.canvas->swView()->height();
    const QRect outlineArea(int(t.x()) + 50, viewHeight - int(t.y()) - 20, 30, 10);
    for (const bool select : {false, true}) {
        SCOPED_TRACE(select ? "selected" : "unselected");
        spinFor(30);
        spy.painted = QRegion();
        if (select)
            w.document->selectLayer(w.layer);
        else
            w.document->selectLayer(w.document->baseGroup()->layers().front()); // the background
        spinFor(60);
        EXPECT_TRUE(spy.painted.contains(outlineArea))
            << "painted " << spy.painted.boundingRect().x() << "," << spy.painted.boundingRect().y() << " "
            << spy.painted.boundingRect().width() << "x" << spy.painted.boundingRect().height()
            << "; outline " << outlineArea.x() << "," << outlineArea.y() << "; view height " << viewHeight;
    }
    w.canvas->swView()->removeEventFilter(&spy);
}

TEST(GVCanvasQuickMask, ADraggedGradientShowsOnTheMaskAndTheReleaseCommitsWhatWasShown) {
    RoadCanvas w;
    w.road.toolTag = 14; // gradient
    w.road.fill = QColor(0, 0, 0);
    w.addLayer([](int, int) { return QColor(255, 255, 255); });
    w.document->selectLayer(w.document->baseGroup()->layers().front());
    w.canvas->toggleQuickMask();
    ASSERT_TRUE(w.canvas->inQuickMask());
    spinFor(20);
    const Frame before = drawWholeFrame(*w.canvas);

    // Press at the left edge, drag to the right edge, grab while the button is still down, release.
    w.canvas->queEventOfType(ns::Event::LeftMouseDragged)->setCanvasLocation(QPointF(20, 15));
    w.canvas->queEventOfType(ns::Event::LeftMouseDragged)->setCanvasLocation(QPointF(40, 15));
    Frame during;
    bool grabbed = false;
    QTimer::singleShot(60, [&] {
        during = drawWholeFrame(*w.canvas);
        grabbed = true;
        const QPointF at(200, 150);
        QCoreApplication::postEvent(w.canvas, new QMouseEvent(QEvent::MouseButtonRelease, at, at,
                                                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });
    w.canvas->mouseDown(w.press(QPointF(0, 15)));
    ASSERT_TRUE(grabbed);
    spinFor(20);
    const Frame after = drawWholeFrame(*w.canvas);

    // The tint ramp across the row while dragging: the two ends differ, and the row changes steadily.
    const QRgb leftEnd = during.at(1, 15), rightEnd = during.at(38, 15);
    EXPECT_GT(std::abs(qRed(leftEnd) - qRed(rightEnd)) + std::abs(qGreen(leftEnd) - qGreen(rightEnd)) +
                  std::abs(qBlue(leftEnd) - qBlue(rightEnd)),
              40)
        << describe(leftEnd) << " " << describe(rightEnd);
    EXPECT_EQ(before.at(1, 15), before.at(38, 15)) << "an even mask before the drag";
    // The committed mask shows as the drag did, within one level.
    for (int x = 0; x < 40; ++x)
        for (int y : {2, 15, 28}) {
            const QRgb a = during.at(x, y), b = after.at(x, y);
            EXPECT_LE(std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))}),
                      1)
                << "at " << x << "," << y << ": during " << describe(a) << ", after " << describe(b);
        }
}
