/*
 * Exercises an image graphic from setting its picture to drawing, editing, saving and loading it.
 * Small generated pictures go in through the setters, and the results are read back as pixels from
 * the cached transformed image or from a test canvas. Undo tests attach the graphic to a layer,
 * while the others use a free-standing one. Loading tests start from a property list, where the
 * picture sits under Image2 as a keyed archive.
 */
#include "CairoReference.h"
#include "GraphicsTestSupport.h"

#include "graphics/GVShapeImage.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"
#include "ns/KeyedArchive.h"
#include "ns/PropertyList.h"

#include <gtest/gtest.h>

namespace {

// A 4 × 3 picture whose pixels differ: red rises along x, green along y.
cg::ImageRef picture(int w = 4, int h = 3) {
    QImage q(w, h, QImage::Format_RGBA8888);
    // At the default 4 × 3 size the reds are 0, 85, 170, 255 and the greens 0, 127, 255. The
    // max(1, ...) keeps a side of one pixel from dividing by zero.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            q.setPixelColor(x, y,
                            QColor(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 77, 255));
    return cg::Image::createFromQImage(q);
}

// The image must not be null. One fixed format lets two results be compared with ==, since QImage
// equality also depends on size and format.
QImage qimage(const cg::ImageRef &image) {
    return image->toQImage(QImage::Format_RGBA8888);
}

// Registration comes first so that the Class entry can be resolved. Callers downcast the result
// with static_pointer_cast, which checks nothing, so the dictionary has to name ShapeImage.
GVGraphicPtr load(const QVariantMap &d, ns::Error *error = nullptr) {
    registerGraphicClassesOnce();
    return GVGraphic::graphicWithPropertyListRepresentation(d, nullptr, error);
}

} // namespace

TEST(GVShapeImage, SettingTheSameImageRegistersNothingAndKeepsTheCache) {
    AttachedGraphic<GVShapeImage> a;
    const cg::ImageRef p = picture();
    a.graphic->setImage(p);
    a.graphic->setBounds(QRectF(0, 0, 8, 6));
    a.graphic->transformedImage();
    // Runs pending events so that the setup edits stay out of the step measured next. The undo at
    // the end relies on this: it must return to p, not to the state before p was set.
    QCoreApplication::processEvents();
    EXPECT_FALSE(recordsStep(a.undo(), [&] { a.graphic->setImage(p); }));
    EXPECT_TRUE(a.graphic->hasCachedImage());
    // picture() makes a new image with the same pixels, and that still counts as a change:
    // identity decides, not content.
    EXPECT_TRUE(recordsStep(a.undo(), [&] { a.graphic->setImage(picture()); }));
    a.undo().undo();
    EXPECT_EQ(a.graphic->image(), p);
}

// The cached image depends on the size of the bounds but not on their origin, so dragging a
// graphic costs no rebuild.
TEST(GVShapeImage, AMoveKeepsTheCacheAndAResizeRebuildsItOnce) {
    auto g = std::make_shared<GVShapeImage>();
    g->setImage(picture());
    g->setBounds(QRectF(0, 0, 8, 6));
    g->transformedImage();
    const int built = g->transformedImageBuildCount();
    g->setBounds(QRectF(5, 5, 8, 6));
    g->transformedImage();
    EXPECT_EQ(g->transformedImageBuildCount(), built);
    // Only the width changes, 8 to 12. The two calls that follow must add one build between them:
    // the first rebuilds, the second reuses.
    g->setBounds(QRectF(5, 5, 12, 6));
    g->transformedImage();
    g->transformedImage();
    EXPECT_EQ(g->transformedImageBuildCount(), built + 1);
}

// The cache rounds the box up and the picture rounds it down: 100.7 × 50.2 gives a 101 × 51 cache
// holding a 100 × 50 picture. Anchored at the lower left, the picture covers columns 0 to 99 and
// rows 1 to 50, counting rows from the top.
TEST(GVShapeImage, AFractionalBoxHoldsThePictureInItsWholePixelsFromTheLowerLeft) {
    auto g = std::make_shared<GVShapeImage>();
    g->setImage(picture(10, 10));
    g->setBounds(QRectF(0, 0, 100.7, 50.2));
    const cg::ImageRef cached = g->transformedImage();
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->width(), 101u);
    EXPECT_EQ(cached->height(), 51u);
    const QImage q = qimage(cached);
    // The top row (row 0) and the rightmost column lie outside the 100 × 50 picture.
    EXPECT_EQ(q.pixelColor(50, 0).alpha(), 0);
    EXPECT_EQ(q.pixelColor(100, 25).alpha(), 0);
    // These are the picture's lower left and upper right corners, so together they pin both its
    // offset and its extent.
    EXPECT_EQ(q.pixelColor(0, 50).alpha(), 255);
    EXPECT_EQ(q.pixelColor(99, 1).alpha(), 255);
}

TEST(GVShapeImage, FlipsMirrorThePicture) {
    auto g = std::make_shared<GVShapeImage>();
    g->setImage(picture());
    g->setBounds(QRectF(0, 0, 8, 6));
    // The box is 8 × 6 pixels, so a mirrored column x comes from 7 - x and a mirrored row y from 5
    // - y. Each flip must also drop the cached image, or the next call would return the old one.
    const QImage plain = qimage(g->transformedImage());
    g->setFlippedHorizontally(true);
    const QImage mirrored = qimage(g->transformedImage());
    EXPECT_EQ(mirrored.pixelColor(0, 0), plain.pixelColor(7, 0));
    // Turned off again so that the vertical flip is compared with the plain picture on its own.
    g->setFlippedHorizontally(false);
    g->setFlippedVertically(true);
    const QImage upsideDown = qimage(g->transformedImage());
    EXPECT_EQ(upsideDown.pixelColor(0, 0), plain.pixelColor(0, 5));
}

TEST(GVShapeImage, MakeNaturalSizeClearsBothFlipsInOneStep) {
    AttachedGraphic<GVShapeImage> a;
    a.graphic->setImage(picture());
    a.graphic->setBounds(QRectF(2, 3, 40, 40));
    a.graphic->setFlippedHorizontally(true);
    a.graphic->setFlippedVertically(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recordsStep(a.undo(), [&] { a.graphic->makeNaturalSize(); }));
    // The origin stays at (2, 3) and the size becomes the picture's 4 × 3 pixels. A single undo
    // then has to bring back the old box and both flips.
    EXPECT_EQ(a.graphic->bounds(), QRectF(2, 3, 4, 3));
    EXPECT_FALSE(a.graphic->flippedHorizontally());
    EXPECT_FALSE(a.graphic->flippedVertically());
    a.undo().undo();
    EXPECT_TRUE(a.graphic->flippedHorizontally());
    EXPECT_TRUE(a.graphic->flippedVertically());
    EXPECT_EQ(a.graphic->bounds(), QRectF(2, 3, 40, 40));
    // With no image to measure, the size falls back to 10 × 10.
    auto empty = std::make_shared<GVShapeImage>();
    empty->makeNaturalSize();
    EXPECT_EQ(empty->bounds().size(), QSizeF(10, 10));
}

// The copy refers to the same image object and takes over the flip, but starts with the screenshot
// flag off and draws neither fill nor stroke.
TEST(GVShapeImage, ACopySharesTheImageButNotTheScreenshotFlag) {
    auto g = std::make_shared<GVShapeImage>();
    g->setImage(picture());
    g->setFlippedVertically(true);
    g->setIsScreenShot(true);
    auto c = std::static_pointer_cast<GVShapeImage>(g->copy());
    EXPECT_EQ(c->image(), g->image());
    EXPECT_TRUE(c->flippedVertically());
    EXPECT_FALSE(c->isScreenShot());
    EXPECT_FALSE(c->drawsFill());
    EXPECT_FALSE(c->drawsStroke());
}

// A flag is on only for the string YES in capitals. Lower-case yes and the number 1 both read as
// off.
TEST(GVShapeImage, FlagsReadOnlyAnExactYes) {
    const auto g = std::static_pointer_cast<GVShapeImage>(load({{"Class", "ShapeImage"},
                                                                {"FlippedHorizontally", "yes"},
                                                                {"FlippedVertically", "YES"},
                                                                {"IsScreenShot", 1}}));
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->flippedHorizontally());
    EXPECT_TRUE(g->flippedVertically());
    EXPECT_FALSE(g->isScreenShot());
}

TEST(GVShapeImage, PixelsRoundTripExactlyThroughImage2) {
    auto g = std::make_shared<GVShapeImage>();
    g->setImage(picture(5, 4));
    g->setBounds(QRectF(0, 0, 5, 4));
    // The saved dictionary is passed to load as it is, so it must also carry the class entry that
    // picks the graphic type.
    const QVariantMap d = g->propertyListRepresentation();
    ASSERT_TRUE(d.contains("Image2"));
    EXPECT_TRUE(ns::KeyedArchive::isKeyedArchive(d.value("Image2").toByteArray()));
    const auto back = std::static_pointer_cast<GVShapeImage>(load(d));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->image(), nullptr);
    EXPECT_EQ(qimage(back->image()), qimage(g->image()));
}

TEST(GVShapeImage, AnUndecodableImageIsKeptAndWrittenBackUnchanged) {
    // The length 11 is the escaped byte plus ten characters. This value is a valid archive whose
    // content is no readable image; the other two values fail earlier, as bytes that are no
    // archive and as a number.
    const QByteArray corrupt = ns::KeyedArchive::archivedDataWithRootObject(QByteArray("\x89PNG broken", 11));
    for (const QVariant &value : {QVariant(corrupt), QVariant(QByteArray("not an archive")), QVariant(5)}) {
        ns::Error error;
        const auto g = std::static_pointer_cast<GVShapeImage>(
            load({{"Class", "ShapeImage"}, {"Image2", value}}, &error));
        // A bad picture does not fail the load: the graphic is returned and the error is filled in
        // as well, so a caller can't take a set error to mean a null result.
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->image(), nullptr);
        EXPECT_EQ(error.domain(), GVShapeImage::ErrorDomain);
        // Saving returns the original value, so opening and saving a document does not destroy a
        // picture that could not be read.
        const QVariantMap saved = g->propertyListRepresentation();
        EXPECT_EQ(saved.value("Image2"), value);
        // Drawing draws nothing.
        const auto context = makeTestContext(8, 8);
        g->drawInCanvas(*context);
        const RGBAImage image = imageOfContext(*context);
        EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](uint8_t v) { return v == 0; }));
    }
}

TEST(GVShapeImage, DrawingPlacesThePictureInTheBox) {
    auto g = std::make_shared<GVShapeImage>();
    g->setImage(picture(2, 2));
    g->setBounds(QRectF(2, 2, 4, 4));
    const auto context = makeTestContext(8, 8);
    g->drawInCanvas(*context);
    const RGBAImage image = imageOfContext(*context);
    // Takes y upwards while the pixel rows run from the top, hence 7 - yUp. Point (3, 3) lies in
    // row 4, so its alpha is byte (4 * 8 + 3) * 4 + 3 = 143.
    const auto alphaAt = [&](int x, int yUp) {
        return image.pixels[(size_t(7 - yUp) * 8 + size_t(x)) * 4 + 3];
    };
    EXPECT_EQ(alphaAt(3, 3), 255);
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_EQ(alphaAt(7, 7), 0);
}

TEST(GVShapeImage, TheOldVersionUpgradeInvertsTheVerticalFlip) {
    AttachedGraphic<GVShapeImage> a;
    // The upgrade changes the graphic and also marks the layer it is given as dirty.
    a.graphic->ovv2to3Upgrade(&a.layer);
    EXPECT_TRUE(a.graphic->flippedVertically());
    EXPECT_TRUE(a.layer.dirty);
}

TEST(GVShapeImage, ThePlatformsImageArchiveWithTIFFDataLoadsItsPicture) {
    QByteArray tiff;
    {
        // The inner scope ends the destination's life before the finished bytes are copied into
        // the archive below.
        const io::ImageDestinationRef destination =
            io::ImageDestination::createWithData(&tiff, io::kTypeTIFF, 1);
        ASSERT_NE(destination, nullptr);
        destination->addImage(picture(3, 2));
        ASSERT_TRUE(destination->finalize());
    }
    // A UID is a position in the objects list, so the order of that list matters: 1 is the image,
    // 2 the outer array, 3 the inner pair, 4 and 5 its members, 6 to 8 the class entries.
    // Inserting an entry shifts every later reference.
    const auto uid = [](quint64 v) { return QVariant::fromValue(ns::PropertyListUID{v}); };
    const auto classEntry = [](const QString &name) {
        return QVariantMap{{"$classname", name}, {"$classes", QVariantList{name, "NSObject"}}};
    };
    // root: NSImage { NSReps: [[0, NSBitmapImageRep { NSTIFFRepresentation: data }]] }
    const QVariantList objects{"$null",
                               QVariantMap{{"NSReps", uid(2)}, {"$class", uid(6)}},
                               QVariantMap{{"NS.objects", QVariantList{uid(3)}}, {"$class", uid(7)}},
                               QVariantMap{{"NS.objects", QVariantList{uid(4), uid(5)}}, {"$class", uid(7)}},
                               qint64(0),
                               QVariantMap{{"NSTIFFRepresentation", tiff}, {"$class", uid(8)}},
                               classEntry("NSImage"),
                               classEntry("NSArray"),
                               classEntry("NSBitmapImageRep")};
    const QByteArray archive =
        ns::PropertyList::dataWithPropertyList(QVariantMap{{"$archiver", "NSKeyedArchiver"},
                                                           {"$version", qint64(100000)},
                                                           {"$objects", objects},
                                                           {"$top", QVariantMap{{"root", uid(1)}}}},
                                               ns::PropertyList::Format::Binary);
    const auto g =
        std::static_pointer_cast<GVShapeImage>(load({{"Class", "ShapeImage"}, {"Image2", archive}}));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->image(), nullptr);
    EXPECT_EQ(g->image()->width(), 3u);
    // Pixel (2, 1) is the last one of the 3 × 2 picture, with red and green both at 255, so a
    // flipped or cropped result would show.
    EXPECT_EQ(qimage(g->image()).pixelColor(2, 1), qimage(picture(3, 2)).pixelColor(2, 1));
    // The same archive naming any other class is refused.
    QVariantList other = objects;
    // Entry 8 is the class of the nested bitmap representation. The outer image and arrays stay
    // valid, so this shows that nested classes are checked too and that one refusal voids the
    // whole result.
    other[8] = classEntry("NSURL");
    const QByteArray refused =
        ns::PropertyList::dataWithPropertyList(QVariantMap{{"$archiver", "NSKeyedArchiver"},
                                                           {"$version", qint64(100000)},
                                                           {"$objects", other},
                                                           {"$top", QVariantMap{{"root", uid(1)}}}},
                                               ns::PropertyList::Format::Binary);
    EXPECT_EQ(GVShapeImage::imageFromArchivedData(refused), nullptr);
}
