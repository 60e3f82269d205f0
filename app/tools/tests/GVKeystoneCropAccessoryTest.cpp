// The perspective crop on the real window: the menu's starting corners, the commit's canvas and the
// grid's line count.

#include "CropTestSupport.h"

#include "tools/GVKeystoneCropAccessory.h"

TEST(GVPerspectiveCropAccessory, TheMenuActionPlacesTheCornersInsideTheCanvas) {
    AccessoryWindow w(QSize(1000, 800));
    w.document->perspectiveCropAction();
    auto crop = std::dynamic_pointer_cast<GVPerspectiveCropAccessory>(w.canvas->currentAccessory());
    ASSERT_TRUE(crop) << "the perspective crop is installed";
    const std::vector<QPointF> expected = {{165, 132}, {165, 668}, {835, 668}, {835, 132}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(crop->shape()->points()[i]->location(), expected[i]) << "corner " << i;
}

TEST(GVPerspectiveCropAccessory, CommitRectifiesAndTheUncroppedResultStartsAtTheCanvasOrigin) {
    for (bool cropped : {true, false}) {
        SCOPED_TRACE(cropped ? "cropped" : "uncropped");
        AccessoryWindow w(QSize(400, 300));
        w.document->perspectiveCropAction();
        auto crop = std::dynamic_pointer_cast<GVPerspectiveCropAccessory>(w.canvas->currentAccessory());
        ASSERT_TRUE(crop);
        crop->setShouldCrop(cropped);
        // An upright rectangle: the result is that part of the picture.
        const auto &points = crop->shape()->points();
        points[0]->setLocation({100, 50});
        points[1]->setLocation({100, 250});
        points[2]->setLocation({300, 250});
        points[3]->setLocation({300, 50});
        w.key(Qt::Key_Return);
        EXPECT_FALSE(w.canvas->currentAccessory());
        EXPECT_EQ(w.document->canvasBounds().size(), cropped ? QSizeF(200, 200) : QSizeF(400, 300));
        EXPECT_EQ(w.layer->frame().topLeft(), QPointF(0, 0)) << "the result starts at the canvas origin";
        const QPointF sample = cropped ? QPointF(10, 10) : QPointF(110, 60);
        const auto px = w.pixel(sample);
        const QColor c = AccessoryWindow::colorAt(110, 60, QSize(400, 300));
        EXPECT_NEAR(px[0], c.red(), 3);
        EXPECT_NEAR(px[1], c.green(), 3);
    }
}

TEST(GVPerspectiveCropAccessory, ALeftEdgeOf200PointsAtBackingScale2Draws6Lines) {
    EXPECT_EQ(GVPerspectiveCropAccessory::gridLineCounts({0, 0}, {0, 200}, {100, 200}, 2).first, 6);
}
