/*
 * Checks a small navigator view that mirrors a canvas: how its miniature is scaled and placed, the
 * box around the visible part, scrolling with the mouse, and when the miniature is rendered again.
 * Most tests attach a 200 by 200 view to a canvas in a test window, then either draw a frame at
 * once and read its pixels, or send mouse events and read where the canvas is centred. Miniature
 * and frame positions count y upwards while Qt events count it downwards, so the helpers and a few
 * tests convert between the two.
 */
#include "window/GVMicroCanvasPaletteView.h"

#include "canvas/tests/CanvasTestSupport.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayer.h"
#include "ns/Cursor.h"
#include "ns/View.h"

#include <QApplication>
#include <QMouseEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Joins a view to the canvas it mirrors. Tests declare it after the canvas window, so it is
// destroyed first and the canvas outlives the view that points to it.
struct Navigator {
    explicit Navigator(GVCanvas *canvas, QSize size = QSize(200, 200)) {
        view.resize(size);
        view.setMirrorCanvas(canvas);
    }
    // Draws one frame now and answers it.
    const QImage &draw() {
        // The view is marked as needing display before the draw is forced. The result is a
        // reference to a frame that the view owns, so it must not be used after the Navigator is
        // gone.
        view.setNeedsDisplay();
        view.metalView()->drawNow();
        return view.lastFrame();
    }
    GVMicroCanvasPaletteView view;
};

// A pixel of the frame in y-up backing coordinates.
QRgb at(const QImage &frame, int x, int yUp) {
    // QImage counts rows from the top, so the row is mirrored: in a frame 200 high, a yUp of 0
    // reads row 199.
    return frame.pixel(x, frame.height() - 1 - yUp);
}

// Delivers the event directly, so its effects can be checked on the next line. "button" is the one
// that changed and "buttons" those held afterwards: a drag move has no changed button but the left
// one held, and a release is the reverse.
void send(QWidget *target, QEvent::Type type, QPointF local, Qt::MouseButtons buttons,
          Qt::MouseButton button) {
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

TEST(GVMicroCanvasPaletteView, AWideImageFitsTheViewCentredVertically) {
    CanvasWindow w(QSizeF(4000, 1000));
    Navigator nav(w.canvas);
    // The width decides: 200 / 4000 = 0.05. The height becomes 1000 × 0.05 = 50, which leaves (200
    // - 50) / 2 = 75 above and below.
    EXPECT_DOUBLE_EQ(nav.view.scale(), 0.05);
    EXPECT_EQ(nav.view.miniatureRect(), QRectF(0, 75, 200, 50));
}

TEST(GVMicroCanvasPaletteView, ASmallImageIsEnlargedWithSharpPixels) {
    CanvasWindow w(QSizeF(50, 50));
    // Neighbouring pixels get different colours, so blending between them would show. The factor 5
    // keeps the highest value at 49 × 5 = 245, within the range of a channel.
    w.addLayer([](int x, int y) { return QColor(x * 5, y * 5, (x * 7 + y * 3) % 256); });
    Navigator nav(w.canvas);
    EXPECT_DOUBLE_EQ(nav.view.scale(), 4);
    const QImage &frame = nav.draw();
    for (int sx : {3, 17, 30})
        for (int sy : {5, 22, 41}) {
            // At a scale of 4 a source pixel covers a block of 4 by 4, and the whole block must
            // have one colour. Smooth scaling would blend colours near its edges.
            const QRgb first = at(frame, sx * 4, sy * 4);
            for (int dx = 0; dx < 4; ++dx)
                for (int dy = 0; dy < 4; ++dy)
                    ASSERT_EQ(at(frame, sx * 4 + dx, sy * 4 + dy), first)
                        << "source pixel (" << sx << ", " << sy << ") offset (" << dx << ", " << dy << ")";
        }
    // Without this check a frame of one flat colour would pass the loop above.
    EXPECT_NE(at(frame, 3 * 4, 5 * 4), at(frame, 4 * 4, 5 * 4));
}

TEST(GVMicroCanvasPaletteView, TheFrameIsDrawnOnlyWhenPartOfTheImageIsHidden) {
    {
        CanvasWindow whole(QSizeF(100, 100));
        whole.addLayer([](int, int) { return QColor(255, 0, 0); });
        whole.canvas->setScale(1, true);
        // As the document window does when it shows the image: with the program's defaults the
        // canvas scrolls beyond the image, and a new canvas starts at the corner of that area.
        whole.canvas->centerImageInScrollView();
        Navigator nav(whole.canvas);
        // The whole image is visible, so the port spans the entire view. The pixels near the left
        // edge must then be plain red, with no box drawn over them.
        EXPECT_EQ(nav.view.currentPortFrame(), QRectF(0, 0, 200, 200));
        const QImage &frame = nav.draw();
        EXPECT_EQ(qRed(at(frame, 3, 100)), 255);
        EXPECT_EQ(qGreen(at(frame, 3, 100)), 0);
    }
    CanvasWindow part(QSizeF(4000, 1000));
    part.addLayer([](int, int) { return QColor(255, 0, 0); });
    part.canvas->setScale(1, true);
    Navigator nav(part.canvas);
    const QRectF port = nav.view.currentPortFrame();
    // A visible part narrower than half the miniature makes sure that there is a box to look for.
    ASSERT_LT(port.width(), 100);
    const QImage &frame = nav.draw();
    // The left edge may fall between two pixels; rounding down gives the column of the black line,
    // and the white one is next to it.
    const int left = int(std::floor(port.x())), midY = int(port.center().y());
    EXPECT_EQ(at(frame, left, midY), qRgb(0, 0, 0)) << "the outer black box";
    EXPECT_EQ(at(frame, left + 1, midY), qRgb(255, 255, 255)) << "the white box inside it";
}

TEST(GVMicroCanvasPaletteView, AClickOutsideTheFrameRecentresAndADragScrolls) {
    CanvasWindow w(QSizeF(4000, 1000));
    w.canvas->setScale(1, true);
    Navigator nav(w.canvas);
    nav.view.show();
    // Qt (20, 100) is y-up (20, 100): canvas ((20 - 0) / 0.05, (100 - 75) / 0.05).
    send(&nav.view, QEvent::MouseButtonPress, QPointF(20, 100), Qt::LeftButton, Qt::LeftButton);
    const QPointF centre = w.canvas->canvasLocationInCenterOfScrollView();
    EXPECT_NEAR(centre.x(), 400, 2);
    EXPECT_NEAR(centre.y(), 500, 2);
    // The state is 1 from the press until the drag ends, and 0 otherwise.
    EXPECT_EQ(nav.view.changeState(), 1u);
    // Ten view pixels are 10 / 0.05 = 200 canvas units. The absolute value leaves the direction of
    // the scroll open.
    send(&nav.view, QEvent::MouseMove, QPointF(30, 100), Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(std::abs(w.canvas->canvasLocationInCenterOfScrollView().x() - centre.x()), 200, 2);
    // A key release ends the drag as a mouse release would.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(&nav.view, &release);
    EXPECT_EQ(nav.view.changeState(), 0u);
    const QPointF after = w.canvas->canvasLocationInCenterOfScrollView();
    // The left button is still reported as held, yet nothing may scroll, so the ended drag counts
    // and not the button.
    send(&nav.view, QEvent::MouseMove, QPointF(60, 100), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.canvas->canvasLocationInCenterOfScrollView(), after);
}

TEST(GVMicroCanvasPaletteView, AClickInsideTheFrameDragsWithoutRecentring) {
    CanvasWindow w(QSizeF(4000, 1000));
    w.canvas->setScale(1, true);
    Navigator nav(w.canvas);
    nav.view.show();
    const QRectF port = nav.view.currentPortFrame();
    // The point lies 1.5 off the centre, which is 1.5 / 0.05 = 30 canvas units, so a recentring by
    // mistake would be seen as a move.
    const QPointF inside = ns::convertPointToQt(&nav.view, port.center() + QPointF(1.5, 0));
    const QPointF before = w.canvas->canvasLocationInCenterOfScrollView();
    // The cursor stack is shared, so the test compares with the depth it found. The release must
    // pop what the press pushed, or the closed hand would stay.
    const int depth = ns::Cursor::stackDepth();
    send(&nav.view, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(w.canvas->canvasLocationInCenterOfScrollView(), before);
    EXPECT_EQ(ns::Cursor::stackDepth(), depth + 1) << "the closed hand is pushed";
    send(&nav.view, QEvent::MouseButtonRelease, inside, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(nav.view.changeState(), 0u);
    EXPECT_EQ(ns::Cursor::stackDepth(), depth);
}

TEST(GVMicroCanvasPaletteView, ScrollingReusesTheMiniatureAndALayerChangeRendersItAgain) {
    CanvasWindow w(QSizeF(400, 300));
    auto layer = w.addLayer([](int, int) { return QColor(0, 0, 255); });
    w.canvas->setScale(2, true);
    Navigator nav(w.canvas);
    nav.draw();
    EXPECT_EQ(nav.view.renderCount(), 1u);
    ASSERT_TRUE(nav.view.blitAccumulator());
    // Scrolling moves just the box over the miniature, so the image already rendered is used again
    // and the count stays at 1.
    w.canvas->scrollCanvasByDelta(QPointF(30, 20));
    nav.draw();
    EXPECT_EQ(nav.view.renderCount(), 1u);
    // A change in another document drops the miniature too.
    CanvasWindow other(QSizeF(20, 20));
    other.addLayer([](int, int) { return QColor(0, 255, 0); });
    // Checked before the next draw, to show that the change itself drops the image and the draw
    // then makes a new one.
    EXPECT_FALSE(nav.view.blitImageForHistogram());
    nav.draw();
    EXPECT_EQ(nav.view.renderCount(), 2u);
}

TEST(GVMicroCanvasPaletteView, WithoutADocumentFloatingPalettesShowThePlaceholder) {
    GVMicroCanvasPaletteView view;
    view.resize(200, 200);
    view.setNeedsDisplay();
    // The draw itself succeeds, but it renders no content, which is why the count stays at 0.
    EXPECT_TRUE(view.metalView()->drawNow());
    EXPECT_EQ(view.renderCount(), 0u) << "nothing is drawn with floating palettes off";
    ScopedPreference floating(QStringLiteral("floatInspectors"), true);
    view.setNeedsDisplay();
    view.metalView()->drawNow();
    EXPECT_EQ(view.renderCount(), 1u);
    // The placeholder (120 × 80, 10 pixels below the top) differs from the plain background.
    const QImage &frame = view.lastFrame();
    bool marked = false;
    // The placeholder is centred, so it spans x from (200 - 120) / 2 = 40 to 160, and y from 200 -
    // 10 - 80 = 110 to 190. One pixel in there that differs from the background is enough.
    for (int x = 40; x < 160 && !marked; ++x)
        for (int y = 110; y < 190 && !marked; ++y)
            marked = at(frame, x, y) != at(frame, 100, 20);
    EXPECT_TRUE(marked);
}

} // namespace
