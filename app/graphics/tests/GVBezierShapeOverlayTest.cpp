// The bezier shape's overlay: the outline's width by zoom, the emphasis of selected anchors (none
// while the pen extends the shape), the handles shown with them, the close marker on the first anchor
// only while it is set, and the drawing bounds.

#include "ShapeMouseTestSupport.h"
#include "foundation/GVGeometry.h"
#include "graphics/GVBezierShape.h"

#include <gtest/gtest.h>

namespace {

struct OverlayFixture : MouseFixture {
    std::shared_ptr<GVBezierShape> shape = std::make_shared<GVBezierShape>();
    OverlayFixture() {
        KLBezierPathRef p = KLBezierPath::bezierPath();
        p->moveToPoint(QPointF(10, 20));
        p->curveToPoint(QPointF(50, 20), QPointF(20, 10), QPointF(40, 10));
        p->lineToPoint(QPointF(90, 20));
        shape->setKLPath(p);
        shape->setDrawsStroke(false);
        shape->setLineJoinStyle(1);
        layer->insertGraphic(shape, 0);
    }
    RGBAImage overlay(bool handles, int width = 400, int height = 200) {
        auto context = makeTestContext(width, height);
        canvas->handles.clear();
        canvas->handleHighlights.clear();
        canvas->handleTypes.clear();
        shape->drawSurfaceInCanvas(*context, true, handles, cg::Color::rgb(0, 0, 1));
        return imageOfContext(*context);
    }
};

// The alpha of a column of the image added up, in pixels of full coverage.
double columnCoverage(const RGBAImage &image, int x) {
    double sum = 0;
    for (int y = 0; y < image.height; ++y)
        sum += image.pixels[size_t(y * image.width + x) * 4 + 3] / 255.0;
    return sum;
}

bool hasGreen(const RGBAImage &image) {
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        if (image.pixels[i + 1] > 150 && image.pixels[i] < 80 && image.pixels[i + 3] > 100) return true;
    return false;
}

} // namespace

TEST(GVBezierShapeOverlay, TheOutlineIsThinUpToZoomThreeAndThickBeyond) {
    OverlayFixture f;
    f.canvas->zoom = 3;
    const double thin = columnCoverage(f.overlay(false), 210);
    f.canvas->zoom = 3.01;
    const double thick = columnCoverage(f.overlay(false), 210);
    EXPECT_NEAR(thin, 0.7, 0.15);
    EXPECT_NEAR(thick, 1.5, 0.15);
}

TEST(GVBezierShapeOverlay, SelectedAnchorsAreEmphasisedWithTheirHandlesExceptWhileExtending) {
    OverlayFixture f;
    f.shape->selectAnchorAtIndex(1);
    f.overlay(true);
    // Three anchors, anchor 1 emphasised, and its curve's left handle as a control handle.
    ASSERT_EQ(f.canvas->handles.size(), 4u);
    EXPECT_EQ(std::count(f.canvas->handleHighlights.begin(), f.canvas->handleHighlights.end(), true), 1);
    EXPECT_EQ(std::count(f.canvas->handleTypes.begin(), f.canvas->handleTypes.end(), 1), 1);

    f.shape->setExtending(true);
    f.shape->setNextSegment(KLBezierSegment{});
    f.overlay(true);
    EXPECT_EQ(f.canvas->handles.size(), 3u);
    EXPECT_EQ(std::count(f.canvas->handleHighlights.begin(), f.canvas->handleHighlights.end(), true), 0);
}

TEST(GVBezierShapeOverlay, TheCloseMarkerShowsOnTheFirstAnchorOnlyWhileSet) {
    OverlayFixture f;
    f.shape->setExtending(true);
    EXPECT_FALSE(hasGreen(f.overlay(true)));
    f.shape->setDrawClosePathMarker(true);
    const RGBAImage marked = f.overlay(true);
    EXPECT_TRUE(hasGreen(marked));
    // Only around (10, 20): nothing green beyond 8 units from it.
    for (int y = 0; y < marked.height; ++y)
        for (int x = 0; x < marked.width; ++x) {
            const uint8_t *px = &marked.pixels[size_t(y * marked.width + x) * 4];
            if (px[1] > 150 && px[0] < 80 && px[3] > 100) {
                EXPECT_LT(std::abs(x - 10), 9);
            }
        }
}

TEST(GVBezierShapeOverlay, WithoutMiterStrokeOrShadowTheDrawingBoundsAreTheControlPointBoundsGrownBy4) {
    OverlayFixture f;
    const QRectF controls = f.shape->committedPath()->boundsWithControlPoints();
    EXPECT_EQ(f.shape->drawingBounds(), GVIntegralRect(controls.adjusted(-4, -4, 4, 4)));
}
