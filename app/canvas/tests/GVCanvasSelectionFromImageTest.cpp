/*
 * Turns images into selections and follows the bounds through the four combining modes: 0
 * replaces, 1 adds, 2 subtracts and 3 intersects. The calls form a chain on one canvas, each
 * working on the selection left by the one before, so their order matters. The last call shows
 * that alpha decides, not colour.
 */
#include "CanvasTestSupport.h"
#include "ci/CIImage.h"
#include "layers/GVSelectionMask.h"

#include <gtest/gtest.h>

namespace {

// White over a rectangle of the canvas (rows 10 to 20, the middle third of its 30: the same from
// either edge).
ci::CIImagePtr block(double x, double width) {
    return ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))
        ->imageByCroppingToRect(QRectF(x, 10, width, 10));
}

} // namespace

TEST(GVCanvasSelectionFromImage, TheImagesAlphaBecomesTheSelectionInEveryMode) {
    CanvasWindow w(QSizeF(40, 30));
    w.addLayer([](int, int) { return QColor(255, 255, 255); });
    // Counts notifications. The check below asks for at least one, so a call may post several.
    int posts = 0;
    ns::ScopedObserver observer(
        ns::NotificationCenter::defaultCenter(),
        ns::NotificationCenter::defaultCenter().addObserverForName(
            GVCanvasSelectionDidChangeNotification, nullptr, [&](const ns::Notification &) { ++posts; }));
    w.canvas->setSelectionMaskWithImage(block(5, 10), 0);
    EXPECT_TRUE(w.canvas->hasSelection());
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(5, 10, 10, 10));
    EXPECT_GE(posts, 1);

    // 5 to 15 joined with 20 to 25 has bounds from 5 to 25, a width of 20, although the gap from
    // 15 to 20 stays unselected.
    w.canvas->setSelectionMaskWithImage(block(20, 5), 1);
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(5, 10, 20, 10)) << "add: the union";
    w.canvas->setSelectionMaskWithImage(block(5, 10), 2);
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(20, 10, 5, 10)) << "subtract";
    // 20 to 25 is what the subtraction left, and 0 to 22 cuts it to a width of 2.
    w.canvas->setSelectionMaskWithImage(block(0, 22), 3);
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(20, 10, 2, 10)) << "intersect";
    w.canvas->setSelectionMaskWithImage(block(30, 5), 0);
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(30, 10, 5, 10)) << "new replaces";

    // A layer with no pixels leaves no selection.
    w.canvas->setSelectionMaskWithImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 0))->imageByCroppingToRect(QRectF(0, 0, 40, 30)), 0);
    // The colour is white but its alpha is 0, so replacing with it ends the selection instead of
    // selecting the whole canvas.
    EXPECT_FALSE(w.canvas->hasSelection());
}
