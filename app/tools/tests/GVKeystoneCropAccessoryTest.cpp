// The perspective crop on the real window: the menu's starting corners, the commit's canvas and the
// grid's line count.

#include "CropTestSupport.h"

#include "layers/GVLinkedLayer.h"
#include "tools/GVKeystoneCropAccessory.h"

#include <QTemporaryDir>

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
        // Committing changes the canvas and the layer, so each of the two runs needs its own
        // window.
        AccessoryWindow w(QSize(400, 300));
        w.document->perspectiveCropAction();
        auto crop = std::dynamic_pointer_cast<GVPerspectiveCropAccessory>(w.canvas->currentAccessory());
        ASSERT_TRUE(crop);
        crop->setShouldCrop(cropped);
        // An upright rectangle: the result is that part of the picture.
        const auto &points = crop->shape()->points();
        // The rectangle is 200 × 200 from (100, 50) to (300, 250). With upright sides the mapping
        // bends nothing, so every expected size and colour can be worked out from plain offsets.
        points[0]->setLocation({100, 50});
        points[1]->setLocation({100, 250});
        points[2]->setLocation({300, 250});
        points[3]->setLocation({300, 50});
        w.key(Qt::Key_Return);
        EXPECT_FALSE(w.canvas->currentAccessory());
        // Cropping leaves only the 200 × 200 rectangle, while the uncropped result has the size of
        // the whole picture.
        EXPECT_EQ(w.document->canvasBounds().size(), cropped ? QSizeF(200, 200) : QSizeF(400, 300));
        EXPECT_EQ(w.layer->frame().topLeft(), QPointF(0, 0)) << "the result starts at the canvas origin";
        // Both samples are the same spot of the picture. After cropping, (110, 60) lies at (110 -
        // 100, 60 - 50) = (10, 10); uncropped it hasn't moved.
        const QPointF sample = cropped ? QPointF(10, 10) : QPointF(110, 60);
        const auto px = w.pixel(sample);
        const QColor c = AccessoryWindow::colorAt(110, 60, QSize(400, 300));
        // The tolerance of 3 leaves room for small differences from resampling the picture.
        EXPECT_NEAR(px[0], c.red(), 3);
        EXPECT_NEAR(px[1], c.green(), 3);
    }
}

TEST(GVPerspectiveCropAccessory, ALeftEdgeOf200PointsAtBackingScale2Draws6Lines) {
    // The first two points are the ends of the left edge, 200 points long, which is 400 pixels at
    // scale 2. Only the first count of the pair is checked.
    EXPECT_EQ(GVPerspectiveCropAccessory::gridLineCounts({0, 0}, {0, 200}, {100, 200}, 2).first, 6);
}

TEST(GVPerspectiveCropAccessory, AnUncroppedKeystoneLandsOnTheCanvasThatTakesItsSize) {
    // A quadrilateral narrower at the top: the whole picture goes through the mapping and the
    // result reaches beyond the rectangle on every side, so its extent does not start at (0, 0).
    AccessoryWindow w(QSize(400, 300));
    w.document->perspectiveCropAction();
    auto crop = std::dynamic_pointer_cast<GVPerspectiveCropAccessory>(w.canvas->currentAccessory());
    ASSERT_TRUE(crop);
    crop->setShouldCrop(false);
    const auto &points = crop->shape()->points();
    points[0]->setLocation({80, 40});
    points[1]->setLocation({140, 260});
    points[2]->setLocation({260, 260});
    points[3]->setLocation({320, 40});
    w.key(Qt::Key_Return);
    ASSERT_FALSE(w.canvas->currentAccessory());
    const QSizeF canvas = w.document->canvasBounds().size();
    // The corners span x from 80 to 320, so a cropped result would be 240 wide. Anything wider
    // means that picture outside the quadrilateral was kept.
    EXPECT_GT(canvas.width(), 240) << "larger than the cropped rectangle";
    // The mapped extent begins outside the canvas, so the commit has to shift the layer to the
    // origin. Without that shift part of the picture would lie off a canvas that has exactly the
    // result's size.
    EXPECT_EQ(w.layer->frame().topLeft(), QPointF(0, 0)) << "the result starts at the canvas origin";
    EXPECT_EQ(w.layer->frame().size(), canvas) << "the canvas takes the result's size";
    // The picture is on the canvas: its middle is opaque.
    const auto middle = w.pixel(QPointF(canvas.width() / 2, canvas.height() / 2));
    EXPECT_EQ(middle[3], 255);
}

TEST(GVPerspectiveCropAccessory, ALinkedLayerKeepsItsContent) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("linked.png"));
    QImage picture(40, 30, QImage::Format_RGBA8888);
    picture.fill(QColor(0, 255, 0));
    ASSERT_TRUE(picture.save(path));
    AccessoryWindow w(QSize(400, 300));
    auto linked = GVLinkedLayer::linkedLayerWithFileURL(QUrl::fromLocalFile(path), w.document);
    ASSERT_TRUE(linked);
    w.document->baseGroup()->addLayer(linked);
    // Fetching the image before the crop makes sure the linked file can be read, so a missing
    // image afterwards would be due to the commit.
    const cg::ImageRef before = linked->layerImage();
    ASSERT_TRUE(before);
    const QString fileBefore = linked->fileRefURL().toLocalFile();

    w.document->perspectiveCropAction();
    auto crop = std::dynamic_pointer_cast<GVPerspectiveCropAccessory>(w.canvas->currentAccessory());
    ASSERT_TRUE(crop);
    const auto &points = crop->shape()->points();
    // A true keystone and not an upright rectangle, so ordinary layers really go through the
    // perspective mapping.
    points[0]->setLocation({80, 40});
    points[1]->setLocation({140, 260});
    points[2]->setLocation({260, 260});
    points[3]->setLocation({320, 40});
    // Commits through the method directly, without a key event and with no sender.
    crop->commitOperationWithSender(nullptr);
    ASSERT_FALSE(w.canvas->currentAccessory());
    EXPECT_EQ(linked->fileRefURL().toLocalFile(), fileBefore) << "still the same file";
    // The window's own layer and the linked one make two. A commit that replaced or merged the
    // linked layer would change its file or this count.
    EXPECT_EQ(w.document->baseGroup()->layers().size(), 2u) << "both layers stay";
    const cg::ImageRef after = linked->layerImage();
    ASSERT_TRUE(after);
    const QImage picked = after->toQImage(QImage::Format_RGBA8888);
    EXPECT_EQ(picked.pixelColor(picked.width() / 2, picked.height() / 2), QColor(0, 255, 0))
        << "the linked file's picture, not a rectified one";
}
