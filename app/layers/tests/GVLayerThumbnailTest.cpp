/*
 * These tests pin down how a layer's thumbnail is sized, drawn, rebuilt and announced, and how
 * linked and unknown layers are written to the layers table. The thumbnail tests share a 20 by 10
 * document holding one red layer; a rebuild finishes later through the main loop, so they wait on
 * the layer's pending flag before they count notifications or close the document. The row tests
 * open a database, create the tables themselves, let a layer write itself and read the row back
 * with plain SQL.
 */
#include "LayerExtrasTestSupport.h"

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "layers/GVLinkedLayer.h"
#include "layers/GVMaskLayer.h"
#include "layers/GVUnknownLayer.h"
#include "ns/NotificationCenter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Runs the main loop until the condition holds (generous limit: background work under sanitizers).
template <class F> bool waitFor(F &&condition) {
    // Returns the condition's value from one last call after the loop, so a condition that comes
    // true right at the limit still counts and a timeout gives false. The condition may run many
    // times and must not have side effects. It has to be called on the main thread, because the
    // processing of events here is what lets queued results arrive; the short sleep keeps the loop
    // from spinning.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return condition();
}

// The longer side is held to 32 points and the other follows in proportion, cut down to whole
// points: 100x80 gives 32 and 25.6, so 32x25, and 40x100 gives 12.8, so 12x32. Canvases that fit
// already are not enlarged, and no side falls below 2: 1000x10 would give a height of 0.32 and
// gets 2, and 1x1 becomes 2x2.
TEST(GVLayerThumbnailSize, PointSizes) {
    struct Case {
        QSizeF canvas, thumbnail;
    };
    const Case cases[] = {
        {QSizeF(20, 10), QSizeF(20, 10)},  {QSizeF(1, 1), QSizeF(2, 2)},
        {QSizeF(1000, 10), QSizeF(32, 2)}, {QSizeF(100, 80), QSizeF(32, 25)},
        {QSizeF(40, 100), QSizeF(12, 32)}, {QSizeF(32, 32), QSizeF(32, 32)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.canvas.width()).arg(c.canvas.height()).toStdString());
        EXPECT_EQ(GVLayer::thumbnailPointSizeForCanvasSize(c.canvas), c.thumbnail);
    }
}

class GVLayerThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The canvas fits within 32 points, so thumbnails keep its size and the expected pixel
        // counts follow directly from 20 by 10.
        document = BitmapFakeDocument::makeBitmap(QSizeF(20, 10));
        layer = std::make_shared<ImageLayer>();
        layer->image = solidImage(QRectF(0, 0, 20, 10), 1, 0, 0);
        document->base->addLayer(layer);
    }
    void TearDown() override {
        // A rebuild may still be pending when a test ends, so it gets time to finish before the
        // document it belongs to is closed. The result is ignored: a timeout here does not fail
        // the test.
        waitFor([&] { return !layer->waitingToRebuildThumbnail(); });
        document->close();
    }
    std::shared_ptr<BitmapFakeDocument> document;
    std::shared_ptr<ImageLayer> layer;
};

TEST_F(GVLayerThumbnailTest, BuiltAtTheRightSizeOnStandardAndHighDensityScreens) {
    cg::ImageRef image = layer->newThumbnailImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 20u);
    EXPECT_EQ(image->height(), 10u);
    EXPECT_EQ(image->toQImage(QImage::Format_RGBA8888).pixelColor(10, 5), QColor(255, 0, 0));

    // The size in points stays 20 by 10; a screen factor of 2 doubles the pixels in each
    // direction, to 40 by 20.
    document->servicesCanvas->factor = 2;
    image = layer->newThumbnailImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 40u);
    EXPECT_EQ(image->height(), 20u);
}

TEST_F(GVLayerThumbnailTest, EmptyLayerShowsTheCheckerboardAndMaskShowsWhite) {
    layer->image = ci::CIImage::emptyImage();
    cg::ImageRef image = layer->newThumbnailImage();
    ASSERT_TRUE(image);
    const QImage picture = image->toQImage(QImage::Format_RGBA8888);
    // The layer has no content, yet the corner is opaque, which shows that a background was drawn
    // and the thumbnail was not left transparent.
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 255);
    bool grey = false;
    // One pixel that is not white anywhere in the top row is enough, so the test does not depend
    // on the size or the phase of the squares.
    for (int x = 0; x < picture.width(); ++x)
        grey = grey || picture.pixelColor(x, 0) != QColor(255, 255, 255);
    EXPECT_TRUE(grey);

    // The mask is new and nothing has been painted on it, so its thumbnail is plain white instead
    // of the checkerboard an empty layer gets.
    auto mask = GVMaskLayer::layerWithSize(QSizeF(20, 10), document);
    layer->setMask(mask);
    cg::ImageRef maskImage = mask->newThumbnailImage();
    ASSERT_TRUE(maskImage);
    EXPECT_EQ(maskImage->toQImage(QImage::Format_RGBA8888).pixelColor(3, 3), QColor(255, 255, 255));
}

TEST_F(GVLayerThumbnailTest, RebuildsAreCoalescedAndPublishedOnTheMainThread) {
    // Adding the layer in SetUp may already have started a rebuild. Letting it finish first keeps
    // its notification out of the count below.
    waitFor([&] { return !layer->waitingToRebuildThumbnail(); });
    int posted = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVLayerThumbnailChangeNotification, layer.get(), [&](const ns::Notification &) {
            EXPECT_TRUE(ns::isMainThread());
            ++posted;
        });
    // No events are processed between the ten requests, so they have to merge into a single
    // pending rebuild, and the observer may run once, not ten times.
    for (int i = 0; i < 10; ++i)
        layer->setThumbnail(nullptr);
    EXPECT_TRUE(layer->waitingToRebuildThumbnail());
    ASSERT_TRUE(waitFor([&] { return !layer->waitingToRebuildThumbnail(); }));
    EXPECT_EQ(posted, 1);
    // Read through a const reference to the base class, so that the const form of the getter is
    // called. After the rebuild it must have a picture to return.
    ASSERT_TRUE(static_cast<const GVLayer &>(*layer).thumbnail());
    ns::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(GVLayerThumbnailTest, NotificationWaitsForTheMouseUp) {
    waitFor([&] { return !layer->waitingToRebuildThumbnail(); });
    int posted = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVLayerThumbnailChangeNotification, layer.get(), [&](const ns::Notification &) { ++posted; });
    document->servicesCanvas->mouseDown = true;
    // The rebuild is requested while the button is held. One pass of the event loop must not
    // deliver the notification, and it has to arrive after the mouse goes up, still exactly once.
    layer->setThumbnail(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 0);
    document->servicesCanvas->mouseUp();
    EXPECT_TRUE(waitFor([&] { return posted == 1; }));
    // The block refers to the local counter, so the observer must be gone before that counter goes
    // out of scope.
    ns::NotificationCenter::defaultCenter().removeObserver(token);
}

// ---- Linked and unknown layers in the native file ----

class GVLayerRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        document = BitmapFakeDocument::makeBitmap(QSizeF(40, 20));
        database = KLDatabase::database();
        // A failed assertion in SetUp makes the test framework skip the test body, so the tests
        // can rely on an open database with both tables in place.
        ASSERT_TRUE(database->open());
        ASSERT_TRUE(database->executeUpdate(QStringLiteral(
            "create table layers (id text, parent_id text, sequence integer, uti text, name text, "
            "data blob)")));
        ASSERT_TRUE(database->executeUpdate(
            QStringLiteral("create table layer_attributes ( id text, name text, value blob)")));
    }
    void TearDown() override {
        database->close();
        document->close();
    }
    // The tests read columns by position, so the order of this select matters: 0 is the parent, 1
    // the uti, 2 the name and 3 the data. The result set comes back already standing on its first
    // row; a failed query or a missing row gives null.
    std::shared_ptr<KLResultSet> row(const QString &id) {
        auto rows = database->executeQuery(
            QStringLiteral("select parent_id, uti, name, data from layers where id = ?"), id);
        return rows && rows->next() ? rows : nullptr;
    }
    std::shared_ptr<BitmapFakeDocument> document;
    std::shared_ptr<KLDatabase> database;
};

TEST_F(GVLayerRowTest, UnknownLayerKeepsItsRowDataAndTakesNameAndParent) {
    auto unknown = std::make_shared<GVUnknownLayer>();
    unknown->setLayerId(QStringLiteral("u-1"));
    // The row exists before the layer writes itself, as it would in a file made by a program that
    // knows this kind of layer. The write may change the name and the parent but has to leave the
    // uti and the data as they were.
    ASSERT_TRUE(database->executeUpdate(
        QStringLiteral("insert into layers (id, parent_id, uti, name, data) values (?,?,?,?,?)"),
        QStringLiteral("u-1"), KLNullValue(), QStringLiteral("com.example.future"), QStringLiteral("Old"),
        QByteArray("payload")));
    unknown->setLayerName(QStringLiteral("New"));
    unknown->setParentLayerId(QStringLiteral("group-7"));
    unknown->setDirty(true);
    unknown->writeToDatabase(*database);
    auto stored = row(QStringLiteral("u-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->stringForColumnIndex(0), QStringLiteral("group-7"));
    EXPECT_EQ(stored->stringForColumnIndex(1), QStringLiteral("com.example.future"));
    EXPECT_EQ(stored->stringForColumnIndex(2), QStringLiteral("New"));
    EXPECT_EQ(stored->dataForColumnIndex(3), QByteArray("payload"));
}

TEST_F(GVLayerRowTest, LinkedLayerAddedWhileOpenGetsItsRow) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("picture.png"));
    QImage picture(8, 4, QImage::Format_RGBA8888);
    picture.fill(QColor(0, 255, 0));
    ASSERT_TRUE(picture.save(path));

    // The uti and the layer name both come from the file: a PNG file gives public.png, and the
    // file name becomes the name with its extension kept.
    auto linked = GVLinkedLayer::linkedLayerWithFileURL(QUrl::fromLocalFile(path), document);
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->uti(), QStringLiteral("public.png"));
    EXPECT_EQ(linked->layerName(), QStringLiteral("picture.png"));
    EXPECT_EQ(linked->layerType(), 4);
    ASSERT_TRUE(linked->layerImage());
    EXPECT_EQ(pixelOf(linked->CIImage(), 1, 1), QColor(0, 255, 0));
    document->base->addLayer(linked);

    // No row exists for this layer yet, so the first write must insert one, with the picture in
    // the data column in a form that can be decoded again.
    linked->writeToDatabase(*database);
    auto stored = row(linked->layerId());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->stringForColumnIndex(1), QStringLiteral("public.png"));
    EXPECT_EQ(stored->stringForColumnIndex(2), QStringLiteral("picture.png"));
    EXPECT_FALSE(QImage::fromData(stored->dataForColumnIndex(3)).isNull());

    // Later saves only follow the name.
    linked->setLayerName(QStringLiteral("Renamed"));
    linked->writeToDatabase(*database);
    // Counting the rows tells an update from a second insert: a duplicate would also carry the new
    // name but would make the count 2.
    auto count =
        database->executeQuery(QStringLiteral("select count(*) from layers where id = ?"), linked->layerId());
    ASSERT_TRUE(count && count->next());
    EXPECT_EQ(count->intForColumnIndex(0), 1);
    EXPECT_EQ(row(linked->layerId())->stringForColumnIndex(2), QStringLiteral("Renamed"));

    // A file that does not exist gives a null layer instead of one without a picture.
    EXPECT_FALSE(
        GVLinkedLayer::linkedLayerWithFileURL(QUrl::fromLocalFile(folder.filePath("missing.png")), document));
}

TEST_F(GVLayerRowTest, LinkedLayerThumbnailWithoutAPictureIsOnePixel) {
    // No file and no document are set, so there is nothing to draw from; the thumbnail still has
    // to be a real image, one pixel wide, and not null.
    auto linked = std::make_shared<GVLinkedLayer>();
    cg::ImageRef thumbnail = linked->thumbnail();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), 1u);
}

} // namespace
