/*
 * Checks how the canvas tracks what must be redrawn and what pixels a redraw leaves, for both the
 * picture and the overlay drawn on top of it. A change is marked in canvas coordinates, gathers in
 * the dirty rectangles, is drawn into the blit buffer (at canvas resolution from zoom 1 up,
 * reduced below), and from there reaches the view's frame image. The overlay keeps its own update
 * area and its own surface. Tests usually draw one frame first, since a new canvas has everything
 * pending, and then mark a change and look at the state or the pixels. Where correctness can't be
 * given as a number, a partial redraw is compared with a complete one.
 */
#include "CanvasTestSupport.h"

#include "canvas/GVCISWView.h"
#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCanvasSurfaceDrawing.h"
#include "ci/CIBlendKernel.h"
#include "document/GVCanvasGuide.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayerFilterInterface.h"

#include <gtest/gtest.h>

namespace {

// The view's own coordinates, so the rectangle grows with the window and not with the zoom or the
// document.
QRectF wholeView(GVCanvas &canvas) {
    return QRectF(0, 0, canvas.width(), canvas.height());
}

// Draws straight into the rendering view's frame image without waiting for a paint event. A test
// can therefore read the dirty state and the pixels right after the call.
void drawFrame(GVCanvas &canvas) {
    canvas.drawFrame(wholeView(canvas), canvas.swView()->frameImage());
}

// The overlay surface's pixel at a surface point (y up).
QRgb surfacePixel(GVCanvas &canvas, int x, int y) {
    // Image rows run from the top, so y is turned round: in an image 300 rows high, y = 0 is row
    // 299.
    const QImage image = canvas.HUDSurface().qImage();
    return image.pixel(x, image.height() - 1 - y);
}

} // namespace

// Two things are followed apart here: the pending rectangle, where a negative width means that
// nothing is pending, and the cached screen image, which a picture change drops even when it adds
// nothing to the pending area.
TEST(GVCanvasScreenImage, SubPixelAndContainedRectanglesAddNothingPendingButDropTheCache) {
    CanvasWindow w;
    w.addLayer([](int, int) { return QColor(10, 20, 30); });
    drawFrame(*w.canvas);
    // Asking for the screen image fills the cache. The later calls do this again so that the next
    // expectation sees the cache dropped by the mark under test and not by an earlier one.
    w.canvas->CIImageForScreen();
    ASSERT_TRUE(w.canvas->screenImageCache());
    ASSERT_LT(w.canvas->canvasDirtyRect().width(), 0);

    // Half a unit wide is below the smallest size recorded, so nothing becomes pending. The 1 by 1
    // rectangle after it is just large enough.
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(2, 2, 0.5, 10));
    EXPECT_LT(w.canvas->canvasDirtyRect().width(), 0);
    EXPECT_FALSE(w.canvas->screenImageCache());

    w.canvas->setCanvasNeedsDisplayInRect(QRectF(2, 2, 1, 1));
    EXPECT_EQ(w.canvas->canvasDirtyRect(), QRectF(2, 2, 1, 1));
    // The union with the first mark runs from (2, 2) to (15, 15), hence 13 by 13.
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(5, 5, 10, 10));
    EXPECT_EQ(w.canvas->canvasDirtyRect(), QRectF(2, 2, 13, 13));
    w.canvas->CIImageForScreen();
    // Lies inside the 10 by 10 rectangle already marked, so the pending area stays as it is, but
    // the contents did change and the cached image has to go.
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(6, 6, 3, 3));
    EXPECT_EQ(w.canvas->canvasDirtyRect(), QRectF(2, 2, 13, 13));
    EXPECT_FALSE(w.canvas->screenImageCache());
    // An overlay-only change keeps the screen image.
    w.canvas->CIImageForScreen();
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(20, 20, 3, 3), false);
    EXPECT_TRUE(w.canvas->screenImageCache());
    // A width that is not a number, an empty rectangle and a negative width must each leave the
    // pending area untouched. A NaN that got into the union would spoil later comparisons with it.
    for (const QRectF &bad : {QRectF(0, 0, qQNaN(), 5), QRectF(), QRectF(0, 0, -3, 4)}) {
        const QRectF before = w.canvas->canvasDirtyRect();
        w.canvas->setCanvasNeedsDisplayInRect(bad);
        EXPECT_EQ(w.canvas->canvasDirtyRect(), before);
    }
}

// With the preference off, a change is recorded only where the view shows it. At zoom 4 a view of
// 300 by 200 shows at most 75 by 50 canvas units around (50, 50), so the mark at (350, 250) is
// dropped and the one at (50, 50) is kept whole.
TEST(GVCanvasScreenImage, WithoutPreBlitAnInvisibleAreaDrawsNothing) {
    ScopedPreference noPreBlit(QStringLiteral("preCanvasBlit"), false);
    CanvasWindow w(QSizeF(400, 300), QSize(300, 200));
    w.canvas->setScale(4, true);
    w.canvas->scrollCanvasPointToCenterOfView(QPointF(50, 50));
    drawFrame(*w.canvas);
    ASSERT_LT(w.canvas->canvasDirtyRect().width(), 0);
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(350, 250, 20, 20));
    EXPECT_LT(w.canvas->canvasDirtyRect().width(), 0);
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(50, 50, 2, 2));
    EXPECT_EQ(w.canvas->canvasDirtyRect(), QRectF(50, 50, 2, 2));
}

// Marks are made in canvas units while the last blit rectangle is in buffer pixels, here half as
// many: the document of 40 by 30 has a buffer of 20 by 15.
TEST(GVCanvasScreenImage, BelowZoomOneTheBlitCopyCoversTheWholeDirtyArea) {
    CanvasWindow w(QSizeF(40, 30));
    w.addLayer([](int x, int y) { return QColor(x * 5, y * 5, 0); });
    w.canvas->setScale(0.5, true);
    drawFrame(*w.canvas);
    ASSERT_EQ(w.canvas->localBlitAccumulator()->extent(), QRectF(0, 0, 20, 15));
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(3, 3, 5, 5));
    drawFrame(*w.canvas);
    // (1.5, 1.5)…(4, 4) at half size, origin floored and far edge raised, then grown by the reach of the
    // reduction filter (3 buffer pixels), within the buffer.
    EXPECT_EQ(w.canvas->lastBlitRect(), QRectF(0, 0, 7, 7));
    // Scaled to (10, 8)…(12, 9) and grown by 3 on every side this gives (7, 5)…(15, 12). It
    // touches no edge of the buffer, so unlike the first change nothing is cut off.
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(20, 16, 4, 2));
    drawFrame(*w.canvas);
    EXPECT_EQ(w.canvas->lastBlitRect(), QRectF(7, 5, 8, 7));
}

// One-pixel black and white stripes reduced below 100 %: every screen pixel averages the stripes it
// covers (grey), where sampling a few image pixels would give black, white or a beat pattern.
TEST(GVCanvasScreenImage, BelowZoomOneFineDetailIsAveragedNotSampled) {
    // The buffer goes from 200 by 100 pixels down to 40 by 20. Even the smallest leaves 34 by 14
    // pixels inside the margin below; with none left, the starting values of darkest and lightest
    // would pass the checks unseen.
    for (const double zoom : {0.5, 0.25, 0.16, 0.1}) {
        CanvasWindow w(QSizeF(400, 200), QSize(300, 200));
        w.addLayer([](int x, int) { return x % 2 ? QColor(255, 255, 255) : QColor(0, 0, 0); });
        w.canvas->setScale(zoom, true);
        drawFrame(*w.canvas);
        auto accumulator = w.canvas->localBlitAccumulator();
        ASSERT_TRUE(accumulator);
        const cg::BitmapContextRef context = accumulator->drawableContext();
        ASSERT_TRUE(context && context->constData());
        const int width = int(context->width()), height = int(context->height());
        int darkest = 255, lightest = 0;
        // Away from the edges, where the filter meets the transparent outside.
        for (int y = 3; y < height - 3; ++y) {
            const uint8_t *row = context->constData() + size_t(y) * context->bytesPerRow();
            for (int x = 3; x < width - 3; ++x) {
                // One channel is enough because the stripes are grey; byte 1 of the four is green.
                darkest = std::min(darkest, int(row[x * 4 + 1]));
                lightest = std::max(lightest, int(row[x * 4 + 1]));
            }
        }
        // Half the light in linear light is about 188 in sRGB; a sampled reduction gives 0 or 255.
        EXPECT_GE(darkest, 170) << "zoom " << zoom;
        EXPECT_LE(lightest, 205) << "zoom " << zoom;
        // The two bounds alone would allow a slow wave between 170 and 205. The narrow spread also
        // demands that neighbouring pixels agree.
        EXPECT_LE(lightest - darkest, 12) << "zoom " << zoom << ": no beat pattern";
    }
}

// The depth of the document and that of the display buffer are separate: layers may hold float
// pixels while the buffer stays at eight bits a channel. Code that reads the buffer's bytes, as
// the tests here do, relies on four bytes a pixel.
TEST(GVCanvasScreenImage, AFloatDocumentUsesAnEightBitBlitBuffer) {
    CanvasWindow w(QSizeF(40, 30));
    w.document->setBitDepthMode(2);
    w.addLayer([](int, int) { return QColor(200, 100, 50); });
    drawFrame(*w.canvas);
    ASSERT_TRUE(w.canvas->localBlitAccumulator());
    EXPECT_EQ(w.canvas->localBlitAccumulator()->format(), ci::CIFormat::RGBA8);
}

// Enlarging happens after the buffer. At zoom 3 the buffer keeps the document's 40 by 30 pixels,
// and only the image made from it for the screen measures 120 by 90.
TEST(GVCanvasScreenImage, AboveZoomOneTheBlitBufferKeepsCanvasResolution) {
    CanvasWindow w(QSizeF(40, 30));
    w.addLayer([](int, int) { return QColor(200, 100, 50); });
    w.canvas->setScale(3, true);
    drawFrame(*w.canvas);
    EXPECT_EQ(w.canvas->localBlitAccumulator()->extent(), QRectF(0, 0, 40, 30));
    EXPECT_EQ(w.canvas->screenImageCache()->extent(), QRectF(0, 0, 120, 90));
}

// The guide at canvas position 10 lands 40 points from the canvas edge at zoom 4. Its thickness is
// in screen pixels and does not grow with the zoom: 40 and 41 are painted, 39 and 42 stay clear.
TEST(GVCanvasOverlay, AGuideIsATwoPixelBarAtItsZoomedLocation) {
    CanvasWindow w(QSizeF(40, 30), QSize(400, 300));
    w.document->addGuideAtLocation(10, true);
    w.canvas->setScale(4, true);
    drawFrame(*w.canvas);
    // The canvas origin as seen on the overlay: the gutter pushes it in, scrolling moves it back.
    // The extra 20 in y only picks a row well inside the canvas, whose 30 units cover 120 points.
    const QPointF t = w.canvas->canvasGutterMarginInPts() - w.canvas->visibleRect().topLeft();
    const int x = int(t.x()), y = int(t.y()) + 20;
    EXPECT_EQ(qAlpha(surfacePixel(*w.canvas, x + 39, y)), 0);
    EXPECT_GT(qAlpha(surfacePixel(*w.canvas, x + 40, y)), 0);
    EXPECT_GT(qAlpha(surfacePixel(*w.canvas, x + 41, y)), 0);
    EXPECT_EQ(qAlpha(surfacePixel(*w.canvas, x + 42, y)), 0);
}

// Six screen pixels are 6 / 0.25 = 24 canvas units, so (10, 10, 5, 5) starts at 10 - 24 = -14 and
// is 5 + 48 = 53 wide. At zoom 2 nothing is added, and two requests simply give their union.
TEST(GVCanvasOverlay, RequestsBelowZoomOneGrowBySixScreenPixels) {
    CanvasWindow w;
    w.canvas->setScale(0.25, true);
    // Starts from an empty update area, since the exact rectangle expected below would otherwise
    // include whatever was requested before.
    w.canvas->resetSurfaceDisplay();
    w.canvas->appendSurfaceNeedsDisplayInCanvasRect(QRectF(10, 10, 5, 5));
    EXPECT_EQ(w.canvas->surfaceUpdateRectInCanvasCoord(), QRectF(-14, -14, 53, 53));
    w.canvas->setScale(2, true);
    w.canvas->resetSurfaceDisplay();
    w.canvas->appendSurfaceNeedsDisplayInCanvasRect(QRectF(10, 10, 5, 5));
    w.canvas->appendSurfaceNeedsDisplayInCanvasRect(QRectF(1, 2, 1, 1));
    EXPECT_EQ(w.canvas->surfaceUpdateRectInCanvasCoord(), QRectF(1, 2, 14, 13));
    EXPECT_TRUE(w.canvas->surfaceNeedsDisplay());
}

// Each side keeps the largest size it has had, so shrinking the window and enlarging it again
// needs no new bitmap. Code that uses the surface must therefore not take its size for that of the
// view.
TEST(GVCanvasOverlay, TheSurfaceGrowsWithTheWindowAndNeverShrinks) {
    CanvasWindow w(QSizeF(40, 30), QSize(400, 300));
    const QSizeF first = w.canvas->HUDSurface().size();
    EXPECT_EQ(first, QSizeF(400, 300));
    w.scrollView->resize(500, 350);
    EXPECT_EQ(w.canvas->HUDSurface().size(), QSizeF(500, 350));
    w.scrollView->resize(200, 100);
    EXPECT_EQ(w.canvas->HUDSurface().size(), QSizeF(500, 350));
}

TEST(GVCanvasOverlay, OrnamentsMarkTheirAreaWhenAddedAndRemoved) {
    CanvasWindow w;
    w.canvas->setScale(1, true);
    w.canvas->resetSurfaceDisplay();
    // An ornament without an update rectangle has no area to mark, so neither adding nor removing
    // it asks for a redraw.
    auto empty = GVCanvasSurfaceOrnament::ornamentWithDrawingHandler(nullptr);
    w.canvas->addSurfaceOrnament(empty);
    EXPECT_FALSE(w.canvas->surfaceNeedsDisplay());
    w.canvas->removeSurfaceOrnament(empty);
    EXPECT_FALSE(w.canvas->surfaceNeedsDisplay());
    EXPECT_TRUE(w.canvas->ornaments().empty());

    // Counts how often the ornament is asked to draw: one frame must call the handler once, not
    // once for each rectangle redrawn.
    int calls = 0;
    auto marker = GVCanvasSurfaceOrnament::ornamentWithDrawingHandler(
        [&](const QRectF &, GVCanvas *, GVCanvasSurface &surface, GVCanvasSurfaceOrnament &) {
            ++calls;
            surface.CGContext().setFillColor(cg::Color::rgb(1, 0, 0, 1));
            surface.CGContext().fillRect(QRectF(2, 2, 3, 3));
            return true;
        });
    // Set before the ornament is added, because adding it is what requests this area on the
    // overlay.
    marker->setCanvasUpdateRect(QRectF(2, 2, 3, 3));
    w.canvas->addSurfaceOrnament(marker);
    EXPECT_EQ(w.canvas->surfaceUpdateRectInCanvasCoord(), QRectF(2, 2, 3, 3));
    w.canvas->commitSurfaceNeedsDisplay();
    drawFrame(*w.canvas);
    EXPECT_EQ(calls, 1);
    // An ornament that drew has its area marked again after the frame.
    EXPECT_EQ(w.canvas->surfaceUpdateRectInCanvasCoord(), QRectF(2, 2, 3, 3));
    w.canvas->removeSurfaceOrnament(marker);
    EXPECT_TRUE(w.canvas->ornaments().empty());
}

// The offset is compared with zero within a tolerance: 1e-8 must give exactly the frame without an
// offset, while half a pixel has to show.
TEST(GVCanvasOverlay, AnOffsetBelowFloatEpsilonDoesNotShiftTheOverlay) {
    CanvasWindow w;
    w.addLayer([](int, int) { return QColor(0, 0, 0); });
    auto marker = GVCanvasSurfaceOrnament::ornamentWithDrawingHandler(
        [](const QRectF &, GVCanvas *, GVCanvasSurface &surface, GVCanvasSurfaceOrnament &) {
            surface.CGContext().setFillColor(cg::Color::rgb(1, 1, 1, 1));
            // A white bar one pixel wide on black makes a shift of half a pixel visible, as it
            // would spread the bar over two columns.
            surface.CGContext().fillRect(QRectF(4, 4, 1, 6));
            return true;
        });
    marker->setCanvasUpdateRect(QRectF(0, 0, 20, 20));
    w.canvas->addSurfaceOrnament(marker);
    // Marks both the picture and the ornament's area, so that each frame is drawn anew with the
    // new offset. Were either left out, two frames could be equal only because nothing was
    // redrawn. The copy keeps the pixels from being overwritten by the next frame, which goes into
    // the same view.
    auto frameWithOffset = [&](double offset) {
        w.canvas->setSurfaceXOffset(offset);
        w.canvas->setCanvasNeedsDisplay();
        w.canvas->setSurfaceNeedsDisplayInCanvasRect(QRectF(0, 0, 20, 20));
        drawFrame(*w.canvas);
        return w.canvas->swView()->frameImage().copy();
    };
    const QImage plain = frameWithOffset(0);
    EXPECT_EQ(frameWithOffset(1e-8), plain);
    EXPECT_NE(frameWithOffset(0.5), plain);
}

TEST(GVCanvasOverlay, HandlesAndCropFrames) {
    CanvasWindow w;
    w.canvas->setScale(1, true);
    GVCanvasSurface &surface = w.canvas->HUDSurface();
    bool drew = false;
    // Handles are drawn inside a pass of the surface, and the block hands on whether anything was
    // drawn. An unknown kind (3) or a NaN in the position or the size is refused with false.
    surface.drawSCTMRect(QRectF(0, 0, 100, 100), [&](cg::BitmapContext &) {
        EXPECT_FALSE(GVDrawHandle(w.canvas, false, 3, 20, 20, 0, 1, 1));
        EXPECT_FALSE(GVDrawHandle(w.canvas, false, 0, qQNaN(), 20, 0, 1, 1));
        EXPECT_FALSE(GVDrawHandle(w.canvas, false, 0, 20, 20, 0, qQNaN(), 1));
        drew = GVDrawHandle(w.canvas, true, 1, 20, 20, 45, 1, 1);
        return drew;
    });
    EXPECT_TRUE(drew);
    EXPECT_FALSE(surface.isClear());
    // A frame of 100 by 100 gets corners of 12.5, an eighth of its side. An eighth of 7 would be
    // 0.875, too short to see, and the small frame gets 8 instead, which is longer than its own
    // side.
    EXPECT_EQ(GVCropCornerLength(GVCropFrameForCanvasRect(QRectF(0, 0, 7, 7), 1)), 8);
    EXPECT_EQ(GVCropCornerLength(GVCropFrameForCanvasRect(QRectF(0, 0, 100, 100), 1)), 12.5);
    EXPECT_TRUE(GVDrawCropRectInSurfaceForCanvas(surface, w.canvas, true, 1, 0.5, QRectF(5, 5, 20, 20)));
    const cg::Path tv = GVRoundedTVRectAroundPoint(50, 40, 10);
    EXPECT_NEAR(tv.bounds().center().x(), 50, 1e-9);
    EXPECT_NEAR(tv.bounds().center().y(), 40, 1e-9);
}

// The surface keeps track of whether it is clear: a drawing pass ends that state, and only
// clearing a rectangle that covers the whole surface brings it back.
TEST(GVCanvasOverlay, ClearingASurfaceRectangle) {
    auto surface = GVCanvasSurface::surfaceWithSize(QSizeF(20, 10), cg::ColorSpace::sRGB());
    EXPECT_TRUE(surface->isClear());
    surface->drawSCTMRect(QRectF(0, 0, 20, 10), [](cg::BitmapContext &context) {
        context.setFillColor(cg::Color::rgb(0, 1, 0, 1));
        context.fillRect(QRectF(0, 0, 20, 10));
        return true;
    });
    EXPECT_FALSE(surface->isClear());
    // Narrower than a pixel, so the call does nothing and the green stays fully opaque instead of
    // being half erased.
    surface->clearRect(QRectF(0, 0, 0.5, 10));
    EXPECT_EQ(qAlpha(surface->qImage().pixel(0, 5)), 255);
    surface->clearRect(QRectF(0, 0, 5, 10));
    EXPECT_EQ(qAlpha(surface->qImage().pixel(0, 5)), 0);
    // The left 5 columns are gone but the other 15 are still painted.
    EXPECT_FALSE(surface->isClear());
    surface->clearRect(QRectF(-5, -5, 40, 40));
    EXPECT_TRUE(surface->isClear());
    // The size asked for is a minimum for each side. 10 by 5 fits in the present 20 by 10 and
    // changes nothing; 30 by 5 widens the surface but keeps its height of 10.
    EXPECT_FALSE(surface->reshapeToSize(QSizeF(10, 5)));
    EXPECT_TRUE(surface->reshapeToSize(QSizeF(30, 5)));
    EXPECT_EQ(surface->size(), QSizeF(30, 10));
}

// The overlay's image is cut to the pixels drawn on it: the painted part of a pass's rectangle (found
// in its pixels, also when the block answers that it drew nothing), rendered rectangles, all of it
// after drawing outside a pass; its render equals that of the whole bitmap everywhere.
TEST(GVCanvasOverlay, TheOverlayImageKeepsOnlyTheDrawnPixels) {
    auto surface = GVCanvasSurface::surfaceWithSize(QSizeF(60, 40), cg::ColorSpace::sRGB());
    auto render = [&] {
        // The filler 0xEE shows up bytes that a render leaves unwritten. Outside the cut image the
        // render still has to write clear pixels, as it does for the whole bitmap, or the two
        // buffers differ.
        std::vector<uint8_t> out(60 * 40 * 4, 0xEE);
        ci::CIContext::context()->render(surface->CIImage(), out.data(), 60 * 4, QRectF(0, 0, 60, 40),
                                         ci::CIFormat::BGRA8, cg::ColorSpace::sRGB());
        return out;
    };
    // The whole bitmap's image, as the overlay was composited before it was cut.
    auto bitmap = [&] {
        std::vector<uint8_t> out(60 * 40 * 4, 0xEE);
        ci::CIContext::context()->render(ci::CIImage::imageWithCGBitmapContext(surface->context()),
                                         out.data(), 60 * 4, QRectF(0, 0, 60, 40), ci::CIFormat::BGRA8,
                                         cg::ColorSpace::sRGB());
        return out;
    };
    EXPECT_TRUE(surface->drawnBounds().isEmpty());
    surface->drawSCTMRect(QRectF(0, 0, 60, 40), [](cg::BitmapContext &context) {
        context.setFillColor(cg::Color::rgb(0.2, 0.6, 1, 0.5));
        // The ellipse spans x 10.5 to 22.5 and y 5.25 to 13.25, so the pixels it can touch are
        // (10, 5, 13, 9). The checks leave a pixel of play, since an edge pixel may be covered too
        // thinly to leave a trace.
        context.fillEllipseInRect(QRectF(10.5, 5.25, 12, 8));
        return false;
    });
    const QRectF painted = surface->drawnBounds();
    EXPECT_TRUE(painted.contains(QRectF(11, 6, 11, 6))) << "found although the block said it drew nothing";
    EXPECT_TRUE(QRectF(10, 5, 13, 9).contains(painted));
    EXPECT_EQ(surface->CIImage()->extent(), painted);
    EXPECT_EQ(render(), bitmap());

    // A colour image has no bounds of its own and is cropped before it is rendered. Rendering adds
    // its rectangle to the drawn bounds; the ellipse painted earlier must stay inside them.
    surface->setImageIgnoringTranslation(
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(QRectF(40, 30, 5, 5)),
        QRectF(40, 30, 5, 5));
    EXPECT_TRUE(surface->drawnBounds().contains(QRectF(40, 30, 5, 5)));
    EXPECT_TRUE(surface->drawnBounds().contains(painted));
    EXPECT_EQ(render(), bitmap());

    // A pass over everything drawn before starts the bounds afresh.
    surface->drawSCTMRect(QRectF(0, 0, 60, 40), [](cg::BitmapContext &context) {
        context.setFillColor(cg::Color::rgb(0, 0, 0, 1));
        context.fillRect(QRectF(50, 2, 3, 4));
        return true;
    });
    EXPECT_EQ(surface->drawnBounds(), QRectF(50, 2, 3, 4));
    // Equality with the whole bitmap shows that the pass also erased the ellipse and the red
    // square. Had only the bounds been reset, the bitmap would still hold them and the renders
    // would differ.
    EXPECT_EQ(render(), bitmap());

    // Taking the context directly tells the surface nothing about where the drawing goes, so it
    // must assume the whole extent. Keeping the old bounds would cut the new square out of the
    // overlay.
    surface->CGContext().fillRect(QRectF(1, 1, 2, 2));
    EXPECT_EQ(surface->drawnBounds(), surface->extent()) << "drawing outside a pass may reach anywhere";
    EXPECT_EQ(render(), bitmap());
    surface->clear();
    EXPECT_TRUE(surface->drawnBounds().isEmpty());
}

TEST(GVCanvasScreenImage, ALayerChangeRedrawsItsRectangleOnly) {
    CanvasWindow w(QSizeF(40, 30));
    auto layer = w.addLayer([](int, int) { return QColor(10, 20, 30); });
    drawFrame(*w.canvas);
    ASSERT_LT(w.canvas->canvasDirtyRect().width(), 0);
    const QRectF area(4, 5, 6, 7);
    // The pixels are written first and the commit then announces the rectangle to the canvas. The
    // dirty area may be somewhat larger than the change but must stay narrower than the document's
    // 40 units.
    layer->drawableAccumulator()->setImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(area), area);
    layer->commitFrameOfDrawableAccumulator(area);
    EXPECT_TRUE(w.canvas->canvasDirtyRect().contains(area));
    EXPECT_LT(w.canvas->canvasDirtyRect().width(), 40);
    // Changes of another document's layers are not this canvas's business.
    CanvasWindow other(QSizeF(40, 30));
    // Empties the pending area, so that anything found afterwards could only have come from the
    // other document's new layer.
    drawFrame(*w.canvas);
    other.addLayer([](int, int) { return QColor(1, 1, 1); });
    EXPECT_LT(w.canvas->canvasDirtyRect().width(), 0);
}

namespace {

// The blit buffer's bytes over a rectangle (buffer coordinates, y up), rows top first.
QByteArray blitBytes(GVCanvas &canvas, const QRect &r) {
    // Reads without a bounds check, so the rectangle has to lie inside the buffer; shownBlitPixels
    // makes sure of that by intersecting with the extent.
    const cg::BitmapContextRef c = canvas.localBlitAccumulator()->drawableContext();
    QByteArray bytes;
    const int h = int(c->height());
    // QRect::bottom() is the last row itself and not the one after it. For rows 2 to 4 of a buffer
    // 15 high, y runs 4, 3, 2 and reads the memory rows 10, 11, 12.
    for (int y = r.bottom(); y >= r.top(); --y)
        bytes.append(reinterpret_cast<const char *>(c->constData() + size_t(h - 1 - y) * c->bytesPerRow() +
                                                    size_t(r.x()) * 4),
                     qsizetype(r.width()) * 4);
    return bytes;
}

// The blit buffer's pixels the view shows, a few pixels in from its edges.
QRect shownBlitPixels(GVCanvas &canvas) {
    const QRectF v = canvas.translateViewRectToCanvas(canvas.visibleRect());
    // Buffer pixels per canvas unit. At zoom 0.5 a visible area 100 units wide covers 50 buffer
    // pixels; at zoom 3 it covers 100, since the buffer does not grow beyond the canvas
    // resolution.
    const double k = std::min(1.0, canvas.scale());
    return QRectF(v.x() * k, v.y() * k, v.width() * k, v.height() * k)
        .toAlignedRect()
        .adjusted(4, 4, -4, -4)
        .intersected(canvas.localBlitAccumulator()->extent().toAlignedRect());
}

} // namespace

// A change over a picture larger than the view is drawn into the blit buffer only where the view shows
// it; the rest is drawn as it scrolls into view, and then shows what a buffer drawn whole shows.
TEST(GVCanvasScreenImage, AChangeBeyondTheViewIsDrawnAsItScrollsIntoView) {
    const QSizeF size(400, 300);
    const auto before = [](int, int) { return QColor(200, 30, 30); };
    // The colour and the opacity change from pixel to pixel, so a piece drawn at the wrong place
    // or left from the red picture cannot pass for the right one.
    const auto after = [](int x, int y) {
        return QColor(x % 256, y % 256, (x * y) % 256, 100 + (x + y) % 156);
    };
    for (const double zoom : {1.0, 3.0, 0.5}) {
        CanvasWindow w(size, QSize(150, 100));
        auto layer = w.addLayer(before);
        w.canvas->setScale(zoom, true);
        w.canvas->scrollCanvasPointToCenterOfView(QPointF(60, 60));
        drawFrame(*w.canvas);
        EXPECT_FALSE(w.canvas->staleBlitPixels().isEmpty())
            << zoom << " a new buffer is drawn where shown too";

        fillLayer(layer, size, after);
        drawFrame(*w.canvas);
        // At zoom 1 the view shows at most 150 by 100 = 15000 of the buffer's 120000 pixels, far
        // below the half allowed here.
        const QRectF buffer = w.canvas->localBlitAccumulator()->extent();
        EXPECT_LT(w.canvas->lastBlitRect().width() * w.canvas->lastBlitRect().height(),
                  buffer.width() * buffer.height() / 2)
            << zoom;
        EXPECT_FALSE(w.canvas->staleBlitPixels().isEmpty()) << zoom;

        // Large enough to show the document entirely at the highest zoom, 1200 by 900, so its
        // buffer has no stale part and serves as the reference for every scroll position.
        CanvasWindow whole(size, QSize(1400, 1000));
        whole.addLayer(after);
        whole.canvas->setScale(zoom, true);
        drawFrame(*whole.canvas);
        // The same rectangle is read from both buffers below, which makes sense only if they have
        // the same coordinates.
        ASSERT_EQ(whole.canvas->localBlitAccumulator()->extent(), buffer);

        EXPECT_EQ(blitBytes(*w.canvas, shownBlitPixels(*w.canvas)),
                  blitBytes(*whole.canvas, shownBlitPixels(*w.canvas)))
            << zoom;
        for (const QPointF at : {QPointF(340, 240), QPointF(200, 150), QPointF(40, 260)}) {
            w.canvas->scrollCanvasPointToCenterOfView(at);
            // Scrolling alone must make the stale pixels that come into view pending, without any
            // new change to the layer.
            EXPECT_GE(w.canvas->canvasDirtyRect().width(), 1) << zoom << " the stale part is due";
            drawFrame(*w.canvas);
            const QRect shown = shownBlitPixels(*w.canvas);
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_EQ(blitBytes(*w.canvas, shown), blitBytes(*whole.canvas, shown))
                << zoom << " at " << at.x() << ", " << at.y();
            // What was drawn leaves the stale region. If it stayed, each scroll back would draw it
            // again.
            EXPECT_FALSE(w.canvas->staleBlitPixels().intersects(shown));
        }
    }
}

// The dirty area is kept as the few rectangles it was marked in: a rectangle inside another adds
// nothing, overlapping ones merge, and beyond the limit everything becomes one union.
TEST(GVCanvasScreenImage, TheDirtyAreaKeepsSeparateRectanglesApart) {
    CanvasWindow w(QSizeF(400, 300));
    w.addLayer([](int x, int y) { return QColor(x % 256, y % 256, 90); });
    drawFrame(*w.canvas);
    ASSERT_TRUE(w.canvas->canvasDirtyRects().empty());
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(10, 10, 20, 20));
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(300, 200, 30, 10));
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(12, 12, 5, 5));
    EXPECT_EQ(w.canvas->canvasDirtyRects(),
              (std::vector<QRectF>{QRectF(10, 10, 20, 20), QRectF(300, 200, 30, 10)}));
    // The single rectangle is the union of the list: x 10 to 330 and y 10 to 210, although most of
    // that area is not pending.
    EXPECT_EQ(w.canvas->canvasDirtyRect(), QRectF(10, 10, 320, 200));
    // Overlapping the first so much that their union is no larger than both: merged.
    w.canvas->setCanvasNeedsDisplayInRect(QRectF(20, 10, 20, 20));
    // The union (10, 10, 30, 20) has an area of 600 against 400 + 400 for the two apart, so
    // merging costs nothing. The merged rectangle moves to the end of the list.
    EXPECT_EQ(w.canvas->canvasDirtyRects(),
              (std::vector<QRectF>{QRectF(300, 200, 30, 10), QRectF(10, 10, 30, 20)}));
    // Gaps of 15 keep these from merging in pairs: two neighbours cover 200 together and their
    // union 350. With the two already pending the limit is passed, whatever its value, and the
    // list falls back to one union.
    for (int i = 0; i < int(GVCanvas::MaxDirtyRects); ++i)
        w.canvas->setCanvasNeedsDisplayInRect(QRectF(60 + 25 * i, 100, 10, 10));
    ASSERT_EQ(w.canvas->canvasDirtyRects().size(), size_t(1));
    EXPECT_EQ(w.canvas->canvasDirtyRects().front(), w.canvas->canvasDirtyRect());
    drawFrame(*w.canvas);
    EXPECT_TRUE(w.canvas->canvasDirtyRects().empty());

    // A rectangle dragged out from its anchor marks the column and the row it gained, not its inside.
    w.canvas->setCanvasNeedsDisplayInChangeOfRect(QRectF(50, 50, 200, 150), QRectF(50, 50, 201, 151), 2);
    ASSERT_GE(w.canvas->canvasDirtyRects().size(), size_t(2));
    for (const QRectF &r : w.canvas->canvasDirtyRects())
        EXPECT_FALSE(r.contains(QPointF(150, 125)))
            << r.x() << "," << r.y() << " " << r.width() << "×" << r.height();
    // The gained column ends at x = 251 and the gained row at y = 201. Grown by the margin of 2
    // they reach 253 and 203, and along their length they start at 48, so the corner is covered as
    // well.
    const QRectF all = w.canvas->canvasDirtyRect();
    EXPECT_TRUE(all.contains(QRectF(249, 48, 4, 155)) && all.contains(QRectF(48, 199, 205, 4)));
}

// Two changes far apart are drawn again as two rectangles (of the buffer and of the view) and give
// the pixels of drawing the whole frame again, below, at and above 100 %.
TEST(GVCanvasScreenImage, ChangesInTwoPlacesDrawTheWholeFramesPixels) {
    for (const double zoom : {0.37, 1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        CanvasWindow w(QSizeF(300, 220), QSize(420, 320));
        auto layer = w.addLayer([](int x, int y) { return QColor(x % 256, y % 256, 40); });
        w.canvas->setScale(zoom, true);
        w.canvas->centerImageInScrollView();
        GVCISWView *view = w.canvas->swView();
        drawFrame(*w.canvas);
        // Works off what the view itself still has pending. Without it the region read after the
        // changes would hold more than the two patches.
        view->drawNow(view->pendingRegion());
        const QImage before = view->frameImage().copy();
        const std::vector<QRectF> changes = {QRectF(20, 30, 25, 15), QRectF(180, 150, 30, 40)};
        for (const QRectF &change : changes) {
            const int cw = int(change.width()), ch = int(change.height());
            QByteArray pixels(cw * ch * 4, char(0));
            // Opaque red with a green that runs along the pixels, so a patch that is shifted or
            // cut shows in the comparison.
            for (int i = 0; i < cw * ch; ++i) {
                pixels[i * 4] = char(250);
                pixels[i * 4 + 1] = char(i % 200);
                pixels[i * 4 + 3] = char(255);
            }
            const ci::CIImagePtr patch =
                ci::CIImage::imageWithData(pixels, size_t(cw) * 4, cw, ch, ci::CIFormat::RGBA8, true,
                                           cg::ColorSpace::sRGB())
                    ->imageByTranslating(change.x(), change.y());
            // Writes into the layer without a commit, hence the explicit mark on the next line;
            // the canvas would not learn of the change otherwise.
            layer->drawableAccumulator()->setImage(patch, change);
            w.canvas->setCanvasNeedsDisplayInRect(change);
        }
        EXPECT_EQ(w.canvas->canvasDirtyRects().size(), size_t(2));
        EXPECT_GE(view->pendingRegion().rectCount(), 2);
        const QRegion pending = view->pendingRegion();
        // Draws only the pending region. The picture kept from it must equal the one made after
        // everything is marked, so a region that is too small, or a seam at its edges, makes the
        // comparison fail.
        ASSERT_TRUE(view->drawNow(pending));
        const QImage parts = view->frameImage().copy();
        w.canvas->setCanvasNeedsDisplay();
        drawFrame(*w.canvas);
        EXPECT_EQ(parts, view->frameImage());
        // The patches show.
        EXPECT_NE(parts, before);
    }
}

// A layer whose filter chain leaves soft, translucent edges over the checkerboard (a blurred disc with a
// drop shadow, over a translucent band): at 100 % and below, the blit buffer holds, byte for byte, what
// the chain's picture over the checkerboard gives when a plain source over computes the checkerboard
// under every pixel (the compositing may skip it under the opaque ones).
TEST(GVCanvasScreenImage, AChainsSoftEdgesOverTheCheckerboardShowAsAPlainSourceOverShowsThem) {
    ScopedPreference scaledAtLayers(QStringLiteral("scaleAtLayersForDisplay"), true);
    for (const double zoom : {1.0, 0.5}) {
        CanvasWindow w(QSizeF(300, 200), QSize(500, 400));
        // An opaque disc over a wide translucent band, the rest clear.
        auto layer = w.addLayer([](int x, int y) {
            // Gives the three cases the compositing has to handle: opaque inside the disc, 204 of
            // 255 in the band, and nothing at the right. The blur adds the soft steps between
            // them.
            if (std::hypot(x - 150, y - 100) < 60) return QColor(200, 120, 40);
            return x < 140 ? QColor(40, 90, 200, 204) : QColor(0, 0, 0, 0);
        });
        const GVLayerFilterChainCoders &coders = GVLayer::installedFilterChainCoders();
        auto blur = coders.imageFilterWithName(QStringLiteral("CIGaussianBlur"));
        auto shadow = coders.imageFilterWithName(QStringLiteral("GVShadowFilter"));
        ASSERT_TRUE(blur && shadow);
        blur->setValue(3.0, QStringLiteral("inputRadius"));
        shadow->setValue(5.0, QStringLiteral("inputShadowRadius"));
        shadow->setValue(3.0, QStringLiteral("inputShadowOffsetX"));
        shadow->setValue(-8.0, QStringLiteral("inputShadowOffsetY"));
        shadow->setValue(0.5, QStringLiteral("inputOpacity"));
        layer->setStyleChain({shadow, blur});
        layer->setShowStyleChain(true);
        w.canvas->setScale(zoom, true);
        drawFrame(*w.canvas);
        auto shown = w.canvas->localBlitAccumulator();
        ASSERT_TRUE(shown);

        // The chain's picture as the canvas asks for it, plainly composited over the checkerboard.
        auto drawing = GVDrawingContext::push();
        // The layers look at the current drawing context, so it must say that the canvas is being
        // drawn, or the picture may not be the one the canvas used. Each push needs its pop before
        // other drawing goes on.
        drawing->setDrawingInCanvas(true);
        drawing->setCurrentDocument(w.document);
        // Neither call is given the checkerboard, so the picture keeps its own transparency and
        // the checkerboard goes under it in a separate step below.
        const ci::CIImagePtr picture =
            zoom < 1 ? w.document->baseGroup()->CIImageForScreenByBlendingOntoImage(ci::CIImage::emptyImage(),
                                                                                    zoom)
                     : w.document->baseGroup()->CIImageForScreenByBlendingOntoImage(nullptr, 1);
        GVDrawingContext::pop();
        auto expected =
            GVImageAccumulator::initWithExtent(shown->extent(), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
        // The function is that of the ordinary source over, but in a kernel of its own, so each
        // pixel is computed from both images.
        const auto plainOver = ci::CIBlendKernel::kernelWithFunction(
            QStringLiteral("plainSourceOver"), ci::CIBlendKernel::sourceOver()->function());
        expected->setImage(plainOver->applyWithForeground(picture, w.canvas->checkerboardImage()),
                           shown->extent());

        const cg::BitmapContextRef a = shown->drawableContext(), b = expected->drawableContext();
        ASSERT_TRUE(a && b && a->height() == b->height() && a->width() == b->width());
        int translucent = 0, differing = 0;
        for (size_t y = 0; y < a->height(); ++y)
            for (size_t x = 0; x < a->width(); ++x) {
                const uint8_t *p = a->constData() + y * a->bytesPerRow() + x * 4;
                const uint8_t *q = b->constData() + y * b->bytesPerRow() + x * 4;
                // Compares all four bytes of the pixel and adds 1 for a difference of any size; no
                // tolerance is allowed.
                differing += std::memcmp(p, q, 4) != 0;
            }
        // The picture does let the checkerboard through somewhere, and its soft edges cover part of it.
        const ci::CIImagePtr alone = picture->imageByCroppingToRect(shown->extent());
        auto coverage =
            GVImageAccumulator::initWithExtent(shown->extent(), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
        coverage->setImage(alone, shown->extent());
        const cg::BitmapContextRef c = coverage->drawableContext();
        for (size_t y = 0; y < c->height(); ++y)
            for (size_t x = 0; x < c->width(); ++x) {
                // Counts only pixels that are partly covered: the band counts, while the opaque
                // inside of the disc and the clear part do not. Without enough of them the
                // equality would say nothing about soft edges.
                const uint8_t alpha = c->constData()[y * c->bytesPerRow() + x * 4 + 3];
                translucent += alpha > 0 && alpha < 255;
            }
        EXPECT_GT(translucent, 100) << "zoom " << zoom;
        EXPECT_EQ(differing, 0) << "zoom " << zoom;
    }
}
