/*
 * Tests the zooming and scrolling image canvas inside a real scroll view, without a visible
 * window. Most tests bring the viewport to an exact size, give the canvas an image size through a
 * delegate, let it lay out its frame and then compare positions worked out by hand. Coordinates in
 * the view run upwards while widgets and scroll bars run downwards, and several tests pin that
 * conversion. The animation clock is switched to manual wherever a canvas is built, so that no
 * result depends on elapsed time. The rest covers the step table, the slider's mapping, the linked
 * controls and the collecting of rectangles to redraw.
 */
#include "canvas/KLCICanvas.h"
#include "canvas/KLPopMessageWindow.h"
#include "ci/CIContext.h"
#include "ns/Button.h"
#include "ns/Clock.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// The switch is global to the process, so the destructor sets it back even when a failed ASSERT
// leaves a test early. Declare it before the canvas: it is then destroyed last, and the canvas
// lives wholly under the manual clock.
struct ManualClock {
    ManualClock() { ns::AnimationClock::setManual(true); }
    ~ManualClock() { ns::AnimationClock::setManual(false); }
};

class Bounds : public KLCICanvasDelegate {
public:
    QRectF bounds{0, 0, 200, 100};
    std::optional<QRectF> pixelBoundsForCICanvas(KLCICanvas *) override { return bounds; }
};

// A scroll view whose viewport (the visible area) has the size.
void sizeViewport(KLScrollView &scroll, QSize viewport) {
    // Adds room for both scroll bars and for the frame on each side, so that what remains is the
    // wanted viewport. This counts on both bars taking up space, which the last line verifies.
    scroll.resize(viewport +
                  QSize(scroll.verticalScrollBar()->sizeHint().width() + 2 * scroll.frameWidth(),
                        scroll.horizontalScrollBar()->sizeHint().height() + 2 * scroll.frameWidth()));
    QApplication::processEvents();
    // A failed ASSERT returns from this helper alone; the calling test carries on and will
    // probably report wrong positions as well.
    ASSERT_EQ(scroll.viewport()->size(), viewport);
}

// A canvas in a scroll view whose viewport is 400 × 300, over an image of the bounds, its frame laid
// out; the animation clock stands still.
struct ScrolledCanvas {
    // The delegate and the viewport size must be in place before updateFrame, since the frame is
    // worked out from both.
    explicit ScrolledCanvas(QRectF imageBounds = QRectF(0, 0, 200, 100)) {
        bounds.bounds = imageBounds;
        canvas.setDelegate(&bounds);
        sizeViewport(scroll, QSize(400, 300));
        canvas.updateFrame();
    }
    // The order of these members matters. The canvas takes the address of the scroll view and
    // points to the delegate, so it comes last and is destroyed first; the clock outlives them
    // all.
    ManualClock clock;
    KLScrollView scroll;
    Bounds bounds;
    KLCICanvas canvas{&scroll};
};

} // namespace

TEST(KLCICanvas, ClampsTheScaleAndLabelsIt) {
    ManualClock clock;
    KLScrollView scroll;
    KLCICanvas canvas(&scroll);
    EXPECT_DOUBLE_EQ(canvas.scale(), 1);
    EXPECT_EQ(canvas.scaleFactor(), "100%");
    EXPECT_TRUE(canvas.drawsBorder());
    // Scales are held between 0.01 and 1000, so 0 becomes the minimum instead of making the image
    // vanish.
    canvas.setScale(0);
    EXPECT_DOUBLE_EQ(canvas.scale(), 0.01);
    EXPECT_EQ(canvas.scaleFactor(), "1%");
    canvas.setScale(5000);
    EXPECT_DOUBLE_EQ(canvas.scale(), 1000);
    // The label rounds up: 33.3 % reads 34 %, and below 0.5 % still reads 1 %, so a small scale
    // never shows as 0 %.
    canvas.setScale(0.333);
    EXPECT_EQ(canvas.scaleFactor(), "34%");
    EXPECT_EQ(KLCanvasScaleLabel(0.005), "1%");
    // A request equal to the scale changes nothing (no label change either).
    int changes = 0;
    QObject::connect(&canvas, &KLCICanvas::scaleFactorChanged, [&] { ++changes; });
    // The difference of 1e-8 lies within the tolerance for equal scales, so no signal is sent.
    canvas.setScale(0.333 + 1e-8);
    EXPECT_EQ(changes, 0);
}

TEST(KLCICanvas, StepsThroughTheTable) {
    // Feeds each result into the next call, as repeated presses of a zoom button would.
    const auto walk = [](double from, bool up, int count) {
        std::vector<double> out;
        double c = from;
        for (int i = 0; i < count; ++i) {
            c = up ? KLNextCanvasScaleUp(nullptr, c, 0.001) : KLNextCanvasScaleDown(nullptr, c, 0.001);
            out.push_back(c);
        }
        return out;
    };
    EXPECT_EQ(walk(1, true, 12), (std::vector<double>{1.5, 2, 3, 4, 6, 8, 10, 15, 20, 30, 40, 50}));
    // The way down does not retrace the way up: going up passes 30, 40 and 50, while going down
    // from 45 gives 35, 25 and 20.
    EXPECT_EQ(walk(45, false, 3), (std::vector<double>{35, 25, 20}));
    // The step function goes below the 0.01 that setScale allows; holding the limit is left to the
    // canvas.
    EXPECT_DOUBLE_EQ(KLNextCanvasScaleDown(nullptr, 0.01, 0.001), 0.005);
    bool flag = false;
    // The last argument is an extra stop between the table's steps. From 0.6 the step up halts at
    // 0.7 and raises the flag; starting at 0.7 itself, it goes on to 0.75 and leaves the flag
    // alone.
    EXPECT_DOUBLE_EQ(KLNextCanvasScaleUp(&flag, 0.6, 0.7), 0.7);
    EXPECT_TRUE(flag);
    flag = false;
    EXPECT_DOUBLE_EQ(KLNextCanvasScaleUp(&flag, 0.7, 0.7), 0.75);
    EXPECT_FALSE(flag);
}

TEST(KLCICanvas, TagsToggleBetweenTwoScales) {
    ManualClock clock;
    KLScrollView scroll;
    KLCICanvas canvas(&scroll);
    // Asking for the same tag again switches to a second scale: 8 goes to 35, and 50, taken as a
    // percentage, goes from 0.5 to 0.25. Tag 0 changes nothing.
    canvas.scaleToTag(8);
    EXPECT_DOUBLE_EQ(canvas.scale(), 8);
    canvas.scaleToTag(8);
    EXPECT_DOUBLE_EQ(canvas.scale(), 35);
    canvas.scaleToTag(50);
    EXPECT_DOUBLE_EQ(canvas.scale(), 0.5);
    canvas.scaleToTag(50);
    EXPECT_DOUBLE_EQ(canvas.scale(), 0.25);
    canvas.scaleToTag(0);
    EXPECT_DOUBLE_EQ(canvas.scale(), 0.25);
    canvas.scaleToTag(3);
    EXPECT_DOUBLE_EQ(canvas.scale(), 3);
}

TEST(KLCICanvas, SliderTransformer) {
    KLCanvasSliderScaleTransformer t;
    // Left of zero the scale is 1 plus the position, so -0.5 gives 0.5. Right of zero it is not
    // linear: the middle gives about 25.6 instead of 128.5, which leaves more of the travel for
    // the smaller scales.
    EXPECT_DOUBLE_EQ(t.reverseTransformedValue(-0.5).toDouble(), 0.5);
    EXPECT_NEAR(t.reverseTransformedValue(0.5).toDouble(), 25.6, 0.05);
    EXPECT_DOUBLE_EQ(t.reverseTransformedValue(1).toDouble(), 256);
    // The values lie on both sides of 1, at the joint between the two halves and at the right end,
    // so each branch is checked against its inverse.
    for (const double k : {0.25, 1.0, 3.0, 256.0})
        EXPECT_NEAR(t.reverseTransformedValue(t.transformedValue(k)).toDouble(), k, 1e-9);
    KLRegisterCanvasSliderScaleTransformers();
    EXPECT_TRUE(ns::ValueTransformer::valueTransformerForName("GVCanvasSliderScaleTransformer"));
}

TEST(KLCICanvas, FrameCentresASmallImageAndOverscrollLeavesRoom) {
    ScrolledCanvas scrolled;
    KLScrollView &scroll = scrolled.scroll;
    KLCICanvas &canvas = scrolled.canvas;
    // The frame grows to the viewport when the image is smaller. The image sits in its middle:
    // (400 - 200) / 2 = 100 and (300 - 100) / 2 = 100.
    EXPECT_EQ(canvas.frameRect(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(canvas.centerImageOffsetInPx(), QPointF(100, 100));
    EXPECT_EQ(canvas.translateCanvasPointToView(QPointF(0, 0)), QPointF(100, 100));
    EXPECT_EQ(canvas.translateViewPointToCanvas(QPointF(150, 120)), QPointF(50, 20));

    // Now the outer size is 400 × 300, not the viewport. The expected margins are 100 less than
    // that on each side: 200 + 2 × 300 = 800 wide and 100 + 2 × 200 = 500 high.
    scroll.resize(400, 300);
    canvas.setHasOverscroll(true);
    EXPECT_EQ(canvas.frameRect().size(), QSizeF(800, 500));
    EXPECT_EQ(canvas.centerImageOffsetInPx(), QPointF(300, 200));
}

TEST(KLCICanvas, WithoutADelegateTheImageIs740Points) {
    ManualClock clock;
    KLScrollView scroll;
    KLCICanvas canvas(&scroll);
    sizeViewport(scroll, QSize(400, 300));
    canvas.updateFrame();
    EXPECT_EQ(canvas.canvasBoundsPX(), QRectF(0, 0, 740, 740));
    // The default image is larger than the viewport in both directions, so the frame equals the
    // image and there is no centring offset.
    EXPECT_EQ(canvas.frameRect().size(), QSizeF(740, 740));
    EXPECT_EQ(canvas.translateCanvasRectToView(QRectF(0, 0, 740, 740)), QRectF(0, 0, 740, 740));
}

TEST(KLCICanvas, OptionWheelStopsAtOneHundredPercent) {
    ManualClock clock;
    KLScrollView scroll;
    KLCICanvas canvas(&scroll);
    sizeViewport(scroll, QSize(400, 300));
    canvas.setScale(2);
    canvas.setScale(1);
    canvas.zoomWithWheelDelta(0.4, QPointF(100, 100)); // 1 + 1 × 0.05 × 0.4 = 1.02
    // The step would end at 1.02, close enough to 100 % to be held there.
    EXPECT_DOUBLE_EQ(canvas.scale(), 1);
    canvas.zoomWithWheelDelta(2, QPointF(100, 100));
    // 1 + 1 × 0.05 × 2 = 1.1, far enough away to leave 100 %. The sum starts from 1, so the small
    // step before it has left nothing behind.
    EXPECT_NEAR(canvas.scale(), 1.1, 1e-6);
}

TEST(KLCICanvas, ZoomKeepsTheCentreAndFitsTheView) {
    ScrolledCanvas scrolled(QRectF(0, 0, 1000, 800));
    KLScrollView &scroll = scrolled.scroll;
    KLCICanvas &canvas = scrolled.canvas;
    // This point is more than half a viewport away from every edge, so the scroll is not cut short
    // by the document's bounds.
    canvas.scrollCanvasToCenterPoint(QPointF(300, 500));
    const QPointF centre = canvas.translateViewPointToCanvas(scroll.documentVisibleRect().center());
    EXPECT_NEAR(centre.x(), 300, 1);
    EXPECT_NEAR(centre.y(), 500, 1);
    canvas.setScale(2);
    const QPointF after = canvas.translateViewPointToCanvas(scroll.documentVisibleRect().center());
    EXPECT_NEAR(after.x(), 300, 1);
    EXPECT_NEAR(after.y(), 500, 1);
    const double fit = canvas.zoomToFitScale();
    // The fit uses the scroll view's outer size and is cut down to a thousandth, never rounded up,
    // so the scaled image cannot exceed that size.
    EXPECT_NEAR(fit, std::floor(std::min(scroll.width() / 1000.0, scroll.height() / 800.0) * 1000) / 1000,
                1e-6);
    canvas.scaleToFit();
    EXPECT_DOUBLE_EQ(canvas.scale(), fit);
}

TEST(KLCICanvas, FramesShowTheImageSharplyOverTheBackdropWithABorder) {
    ManualClock clock;
    KLScrollView scroll;
    Bounds bounds;
    bounds.bounds = QRectF(0, 0, 4, 2);
    KLCICanvas canvas(&scroll);
    canvas.setDelegate(&bounds);
    sizeViewport(scroll, QSize(100, 60));
    // A 4 × 2 image: red on the left half, blue on the right.
    QByteArray px;
    // i % 4 is the column, so both rows get two red pixels and then two blue ones, four bytes
    // each. That makes the 16 bytes per row passed below.
    for (int i = 0; i < 8; ++i) {
        const bool left = (i % 4) < 2;
        px.append(char(left ? 255 : 0)).append(char(0)).append(char(left ? 0 : 255)).append(char(255));
    }
    canvas.drawImage(ci::CIImage::imageWithData(px, 16, 4, 2, ci::CIFormat::RGBA8, true, nullptr));
    canvas.setScale(10);
    canvas.updateFrame();
    canvas.centerImage();
    QImage frame(100, 60, QImage::Format_RGBA8888_Premultiplied);
    frame.fill(Qt::transparent);
    {
        QPainter painter(&frame);
        canvas.drawInKLMetalCIView(canvas.metalView(), QRectF(0, 0, 100, 60), painter);
    }
    // The 40 × 20 image centred in 100 × 60: x 30 … 70, y 20 … 40 (rows from the top).
    EXPECT_EQ(frame.pixelColor(35, 30), QColor(255, 0, 0));
    EXPECT_EQ(frame.pixelColor(49, 30), QColor(255, 0, 0)); // sharp up to the pixel edge
    // The colours meet at x = 30 + 2 × 10 = 50. Smoothing between pixels would mix red and blue
    // around this column.
    EXPECT_EQ(frame.pixelColor(50, 30), QColor(0, 0, 255));
    EXPECT_EQ(frame.pixelColor(29, 30), QColor(0, 0, 0)); // the border, one pixel outside
    const QColor gutter = frame.pixelColor(5, 5);
    EXPECT_EQ(gutter.red(), gutter.blue());
    EXPECT_GT(gutter.red(), 200); // the light backdrop
    // The second drawing goes over the same frame without clearing it, so the backdrop itself has
    // to cover the old border pixel.
    canvas.setDrawsBorder(false);
    {
        QPainter painter(&frame);
        canvas.drawInKLMetalCIView(canvas.metalView(), QRectF(0, 0, 100, 60), painter);
    }
    EXPECT_EQ(frame.pixelColor(29, 30), gutter);
}

TEST(KLCICanvas, ControlsFollowTheScaleAndZoomShowsItsLabel) {
    ManualClock clock;
    KLScrollView scroll;
    KLCICanvas canvas(&scroll);
    sizeViewport(scroll, QSize(400, 300));
    KLDoubleActionSlider slider;
    QLabel label;
    ns::Button zoomOut, zoomIn;
    canvas.connectToZoomSlider(&slider, &label, &zoomOut, &zoomIn);
    EXPECT_EQ(zoomIn.target(), &canvas);
    EXPECT_EQ(zoomIn.action(), "scaleUpAStep:");
    EXPECT_EQ(zoomOut.action(), "scaleDownAStep:");
    EXPECT_EQ(slider.mouseDownDelegate(), &canvas);
    EXPECT_DOUBLE_EQ(slider.minValue(), -1);
    // The slider shows the scale through the transformer: 0.5 - 1 = -0.5.
    canvas.setScale(0.5);
    EXPECT_DOUBLE_EQ(slider.doubleValue(), -0.5);
    EXPECT_EQ(label.text(), "50%");
    // Checks the other direction: a value set on the slider drives the canvas.
    slider.setDoubleValue(1); // the slider's right end
    EXPECT_DOUBLE_EQ(canvas.scale(), 256);
    // Starts the button's step from a known scale; the next step up from 0.5 is 0.75.
    canvas.setScale(0.5);
    EXPECT_TRUE(ns::sendAction(zoomIn.action(), zoomIn.target(), &zoomIn));
    EXPECT_DOUBLE_EQ(canvas.scale(), 0.75);
    // Each zoom shows its label over the view; only the newest message stays.
    const auto messages = scroll.findChildren<KLPopMessageWindow *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front()->messageView()->message, "75%");
    EXPECT_TRUE(scroll.viewport()->isVisibleTo(&scroll)); // other children of the window are left alone
}

TEST(KLCICanvas, ScrollBarsFollowTheClipOriginWithYUp) {
    ScrolledCanvas scrolled(QRectF(0, 0, 1000, 800));
    KLScrollView &scroll = scrolled.scroll;
    KLCICanvas &canvas = scrolled.canvas;
    // Each range is the document less the viewport: 1000 - 400 = 600 and 800 - 300 = 500.
    EXPECT_EQ(scroll.horizontalScrollBar()->maximum(), 600);
    EXPECT_EQ(scroll.verticalScrollBar()->maximum(), 500);
    // The clip origin at the bottom-left of the document is the vertical bar at its end.
    scroll.scrollClipViewToPoint(QPointF(0, 0));
    EXPECT_EQ(scroll.verticalScrollBar()->value(), 500);
    scroll.verticalScrollBar()->setValue(0);
    // The vertical bar counts down from the top, so the clip's y is 500 minus the bar's value.
    EXPECT_EQ(scroll.clipOrigin(), QPointF(0, 500));
    // Out-of-range requests stay inside the document.
    scroll.scrollClipViewToPoint(QPointF(-50, 9000));
    EXPECT_EQ(scroll.clipOrigin(), QPointF(0, 500));
    // A widget point maps through the visible rectangle (y down in the widget, up in the view).
    EXPECT_EQ(canvas.viewPointFromWidget(QPointF(10, 0)), QPointF(10, 800));
    // With the clip at y = 500, the widget's top edge is 500 + 300 = 800 and its bottom edge is
    // 500. Scale 1 and no centring offset make the canvas point equal to the view point.
    EXPECT_EQ(canvas.canvasLocationFromWidgetPoint(QPointF(10, 300)), QPointF(10, 500));
}

TEST(KLCICanvas, HandScrollMovesTheImageWithThePointer) {
    ScrolledCanvas scrolled(QRectF(0, 0, 1000, 800));
    KLScrollView &scroll = scrolled.scroll;
    KLCICanvas &canvas = scrolled.canvas;
    scroll.scrollClipViewToPoint(QPointF(300, 200));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &press);
    QMouseEvent drag(QEvent::MouseMove, QPointF(130, 120), QPointF(130, 120), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&canvas, &drag);
    // Dragging right and down shows what lies left and above: the clip moves left and up (y up).
    EXPECT_EQ(scroll.clipOrigin(), QPointF(270, 220));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(130, 120), QPointF(130, 120), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &release);
    // The release must remove any cursor set for the drag, or it would stay in force for the whole
    // application.
    EXPECT_FALSE(QApplication::overrideCursor());
    // With the image hidden a press does not scroll.
    canvas.setHideImage(true);
    EXPECT_FALSE(canvas.mouseDownInCanvas(&press));
}

TEST(KLMetalCIView, MarkedRectanglesAreIntegralAndCollect) {
    KLMetalCIView view;
    view.resize(100, 100);
    // A negative width means that nothing is marked, which an empty rectangle at the origin could
    // not express clearly.
    EXPECT_LT(view.currentUpdateRect().width(), 0);
    view.setNeedsDisplayInRect(QRectF(1.5, 2.25, 3, 3));
    // The edges move outwards to whole numbers: 1.5 … 4.5 becomes 1 … 5 and 2.25 … 5.25 becomes 2
    // … 6. Rounding inwards would leave partly covered pixels stale.
    EXPECT_EQ(view.currentUpdateRect(), QRectF(1, 2, 4, 4));
    view.setNeedsDisplayInRect(QRectF(10, 10, 1, 1));
    // Marks join into one bounding rectangle: from (1, 2) to (11, 11) is 10 × 9, including the
    // area between them.
    EXPECT_EQ(view.currentUpdateRect(), QRectF(1, 2, 10, 9));
    view.resetDisplayRect();
    EXPECT_LT(view.currentUpdateRect().width(), 0);
    EXPECT_TRUE(view.acceptsFirstMouse());
}
