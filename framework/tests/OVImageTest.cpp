/*
 * Reads database files, legacy property lists and damaged input through OVImage, and compares
 * sizes, resolutions and pixels with what the fixtures wrote. A database file gives db() and no
 * layers(); a legacy list gives layers() and no db(), and its picture is drawn from those layers.
 * Tests that need an odd stored value edit the file through KLDatabase and close it before OVImage
 * opens it. The last tests hand dictionaries straight to OVBitmapLayer and OVLayer, without a
 * file.
 */
#include "OVImage.h"
#include "NativeFileFixtures.h"
#include "OVBitmapLayer.h"
#include "OVShapeLayer.h"
#include "cg/BitmapContext.h"
#include "database/KLDatabase.h"
#include "io/ImageSource.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Compares channel by channel, alpha included. With the default tolerance of 2, a red of 253
// matches 255 and 252 does not. Pixels that went through scaling are compared with 8 instead.
bool near(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// GoogleTest builds a new fixture object for each test, so each starts with an empty folder. The
// checks that list the folder's files rely on this.
struct OVImageTest : ::testing::Test {
    QTemporaryDir folder;
    QString path(const QString &name) const { return folder.filePath(name); }
};

} // namespace

TEST_F(OVImageTest, ADatabaseFileGivesItsSizeResolutionAndCompositeAndIsLeftAsItWas) {
    const QString file = path(QStringLiteral("red.orvia"));
    ASSERT_TRUE(saveNativeFile(file, QSize(100, 50), Qt::red, QSizeF(144, 144), Qt::blue));
    const QByteArray before = fileContents(file);
    const QDateTime modified = QFileInfo(file).lastModified();
    {
        // The block ends the life of both images before the bytes and the time are compared, so a
        // write made on closing would be caught too.
        auto image = OVImage::imageWithFilePath(file);
        ASSERT_TRUE(image->db());
        EXPECT_FALSE(image->layers());
        EXPECT_EQ(image->canvasSize(), QSizeF(100, 50));
        EXPECT_EQ(image->dpi(), QSizeF(144, 144));
        // At 100 x 50 the saved file carries no thumbnail, and the three getters must agree on
        // that; the 600 x 300 file of the next test has one.
        EXPECT_FALSE(image->hasThumbnail());
        EXPECT_TRUE(image->thumbnailData().isNull());
        EXPECT_EQ(image->thumbnailSize(), QSizeF(0, 0));
        EXPECT_FALSE(image->compositeData().isEmpty());
        const cg::ImageRef rendered = image->createCGImage();
        ASSERT_TRUE(rendered);
        EXPECT_EQ(rendered->width(), 100u);
        EXPECT_EQ(rendered->height(), 50u);
        EXPECT_TRUE(near(pixelAt(rendered, 10, 10), Qt::blue));
        EXPECT_TRUE(near(pixelAt(rendered, 90, 40), Qt::red));
        // Without a thumbnail the thumbnail drawing takes the composite.
        auto other = OVImage::imageWithFilePath(file);
        // The drawing uses a second image, so nothing that createCGImage() left in the first one
        // can help it.
        auto context =
            cg::BitmapContext::create(nullptr, 10, 5, 8, 0, cg::ColorSpace::sRGB(),
                                      cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
        other->drawThumbnailInContext(*context, QSizeF(10, 5));
        // The canvas shrinks to a tenth, so pixel (8, 2) stands for the 10 x 10 block starting at
        // (80, 20), which is red. The wider tolerance leaves room for the resampling.
        EXPECT_TRUE(near(pixelAt(context->createImage(), 8, 2), Qt::red, 8));
        EXPECT_TRUE(other->cachedCGImage());
    }
    EXPECT_EQ(fileContents(file), before);
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);
    // The exact list also shows that no journal or other side file stays beside the image.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("red.orvia")});
}

TEST_F(OVImageTest, ALargeCanvasHasAThumbnailThatTheThumbnailDrawingTakes) {
    const QString file = path(QStringLiteral("wide.orvia"));
    ASSERT_TRUE(saveNativeFile(file, QSize(600, 300), Qt::green));
    auto image = OVImage::imageWithFilePath(file);
    EXPECT_TRUE(image->hasThumbnail());
    // The longer side comes down to 256 and the other follows: 300 * 256 / 600 = 128.
    EXPECT_EQ(image->thumbnailSize(), QSizeF(256, 128));
    auto context = cg::BitmapContext::create(nullptr, 256, 128, 8, 0, cg::ColorSpace::sRGB(),
                                             cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
    image->drawThumbnailInContext(*context, QSizeF(256, 128));
    ASSERT_TRUE(image->cachedCGImage());
    // A width of 256 and not 600 tells that the stored thumbnail was drawn, not the composite.
    EXPECT_EQ(image->cachedCGImage()->width(), 256u);
    EXPECT_TRUE(near(pixelAt(context->createImage(), 100, 60), Qt::green, 8));
}

TEST_F(OVImageTest, TheStoredResolutionIsTakenAsItsSizeTextSays) {
    struct Case {
        // An invalid QVariant stands for a file without a dpi row.
        QVariant stored;
        QSizeF dpi;
    } cases[] = {{QVariant(), QSizeF(72, 72)},
                 {QStringLiteral("{144, 144}"), QSizeF(144, 144)},
                 {QStringLiteral("{96}"), QSizeF(96, 0)},
                 {QStringLiteral("none"), QSizeF(0, 0)}};
    // Only the missing row falls back to 72. Text that is there is taken as it parses: "{96}"
    // leaves the height 0, and "none" gives 0 for both.
    for (const Case &c : cases) {
        const QString file = path(QStringLiteral("dpi.orvia"));
        // All cases share one file name, so the file of the case before has to go first.
        QFile::remove(file);
        ASSERT_TRUE(saveNativeFile(file, QSize(8, 8), Qt::red, QSizeF(0, 0)));
        {
            auto db = KLDatabase::databaseWithPath(file);
            ASSERT_TRUE(db->open());
            // Any row that the save wrote is deleted first, so the inserted value is the only one,
            // or there is none at all.
            db->executeUpdate(QStringLiteral("delete from image_attributes where name = 'dpi'"));
            if (c.stored.isValid())
                db->executeUpdate(
                    QStringLiteral("insert into image_attributes (name, value) values ('dpi', ?)"), c.stored);
            db->close();
        }
        EXPECT_EQ(OVImage::imageWithFilePath(file)->dpi(), c.dpi) << c.stored.toString().toStdString();
    }
}

TEST_F(OVImageTest, AMissingOrDamagedFileGivesAnEmptyImageAndWritesNothing) {
    // Stands before the first read, so that messages from the reads below can be looked up in it.
    LogLines log;
    const QString missing = path(QStringLiteral("missing.orvia"));
    auto none = OVImage::imageWithFilePath(missing);
    EXPECT_EQ(none->canvasSize(), QSizeF(0, 0));
    EXPECT_FALSE(none->createCGImage());
    // SQLite opened with its default flags creates a missing file, so this checks that merely
    // reading leaves no new file behind.
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString text = path(QStringLiteral("text.orvia"));
    ASSERT_TRUE(writeFile(text, "This is no image at all, only some words."));
    auto damaged = OVImage::imageWithFilePath(text);
    // By path, a file that is no binary property list goes the database way. The db() is therefore
    // there even for plain text, and the damage shows in the values: a zero canvas, the default 72
    // dpi and null composite data.
    ASSERT_TRUE(damaged->db());
    EXPECT_EQ(damaged->canvasSize(), QSizeF(0, 0));
    EXPECT_EQ(damaged->dpi(), QSizeF(72, 72));
    EXPECT_TRUE(damaged->compositeData().isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("No composite data")));
    EXPECT_EQ(fileContents(text), QByteArray("This is no image at all, only some words."));

    // A composite that is no picture draws nothing.
    const QString file = path(QStringLiteral("bad.orvia"));
    ASSERT_TRUE(saveNativeFile(file, QSize(20, 10), Qt::red));
    {
        auto db = KLDatabase::databaseWithPath(file);
        ASSERT_TRUE(db->open());
        db->executeUpdate(QStringLiteral("update image_attributes set value = ? where name = 'composite'"),
                          QByteArray("not a picture"));
        db->close();
    }
    auto bad = OVImage::imageWithFilePath(file);
    const cg::ImageRef rendered = bad->createCGImage();
    // The canvas size of 20 x 10 could still be read, so there is a picture, fully transparent.
    // The missing file above had no canvas size and gave none.
    ASSERT_TRUE(rendered);
    EXPECT_EQ(pixelAt(rendered, 5, 5).alpha(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not turn the data into an image")));
    // The two are text.orvia and bad.orvia: neither the missing file nor a side file was created.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(OVImageTest, DatabaseDataIsReadFromATemporaryFileThatGoesWithTheImage) {
    const QString file = path(QStringLiteral("data.orvia"));
    ASSERT_TRUE(saveNativeFile(file, QSize(30, 20), Qt::red));
    // Kept outside the block, because the path is needed after the image is gone to see that the
    // file went with it.
    QString temporary;
    {
        auto image = OVImage::imageWithData(fileContents(file));
        temporary = image->databasePathToDelete();
        EXPECT_TRUE(temporary.endsWith(QStringLiteral(".orvia")));
        EXPECT_TRUE(QFileInfo::exists(temporary));
        EXPECT_EQ(image->canvasSize(), QSizeF(30, 20));
    }
    EXPECT_FALSE(QFileInfo::exists(temporary));

    LogLines log;
    // The six opening bytes alone make no database: the image has neither a db() nor a temporary
    // path to delete, and the failure is logged.
    auto six = OVImage::imageWithData(QByteArray("SQLite"));
    EXPECT_FALSE(six->db());
    EXPECT_TRUE(six->databasePathToDelete().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("error: ")));
}

TEST_F(OVImageTest, ALegacyFileDrawsItsLayersBottomFirst) {
    // The list holds the topmost layer first, so drawing has to run from its end to its front.
    const QVariantList layers{legacyBitmapLayer(40, 20, Qt::blue, QPointF(60, 30), QStringLiteral("Top")),
                              legacyBitmapLayer(100, 50, Qt::red, QPointF(0, 0), QStringLiteral("Bottom"))};
    const QString file = path(QStringLiteral("legacy.orvia"));
    ASSERT_TRUE(writeFile(file, legacyFile(QSize(100, 50), layers)));
    auto image = OVImage::imageWithFilePath(file);
    EXPECT_FALSE(image->db());
    ASSERT_TRUE(image->layers());
    ASSERT_EQ(image->layers()->size(), 2u);
    EXPECT_EQ(image->layers()->front()->layerName(), QStringLiteral("Top"));
    EXPECT_EQ(image->canvasSize(), QSizeF(100, 50));
    // The legacy form's own resolution is not read.
    EXPECT_EQ(image->dpi(), QSizeF(72, 72));
    const cg::ImageRef rendered = image->createCGImage();
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->width(), 100u);
    EXPECT_EQ(rendered->height(), 50u);
    // The top layer lies at the upper right (its origin is its lower-left corner, y up).
    EXPECT_TRUE(near(pixelAt(rendered, 80, 10), Qt::blue));
    // The top layer covers x 60 to 100 and, with y up, 30 to 50, which are rows 0 to 19 counted
    // from the top; (80, 10) lies inside and (10, 40) outside. Bottom fills the whole canvas, so
    // drawing in list order would leave both points red.
    EXPECT_TRUE(near(pixelAt(rendered, 10, 40), Qt::red));
}

TEST_F(OVImageTest, HiddenLayersLeaveTheWhiteBackgroundOrNothing) {
    QVariantMap hidden = legacyBitmapLayer(10, 10, Qt::red);
    // Visibility is stored as the text "YES" or "NO" here, not as a boolean.
    hidden[QStringLiteral("visible")] = QStringLiteral("NO");
    const QByteArray data = legacyFile(QSize(10, 10), {hidden});
    auto transparent = OVImage::imageWithData(data);
    EXPECT_EQ(pixelAt(transparent->createCGImage(), 5, 5).alpha(), 0);
    // The same data gives another background depending on how the image is made: imageWithData()
    // leaves it transparent, while a plain OVImage filled by readData() is white.
    OVImage white;
    white.readData(data);
    EXPECT_EQ(pixelAt(white.createCGImage(), 5, 5), QColor(Qt::white));
}

TEST_F(OVImageTest, LegacyValuesOfTheWrongKindCountAsMissing) {
    // An XML property list is read as data, but not by path (it does not begin "bplist").
    const QByteArray xml =
        legacyFile(QSize(12, 8), {legacyBitmapLayer(12, 8, Qt::red)}, ns::PropertyList::Format::XML);
    // OVImageRep::canInitWithData refuses this XML form, but imageWithData() reads it.
    EXPECT_EQ(OVImage::imageWithData(xml)->canvasSize(), QSizeF(12, 8));
    const QString file = path(QStringLiteral("xml.orvia"));
    ASSERT_TRUE(writeFile(file, xml));
    auto byPath = OVImage::imageWithFilePath(file);
    // The same bytes by path are taken for a database, so db() is set and the canvas stays empty.
    EXPECT_TRUE(byPath->db());
    EXPECT_EQ(byPath->canvasSize(), QSizeF(0, 0));

    auto plist = [](const QVariantMap &root) {
        return OVImage::imageWithData(
            ns::PropertyList::dataWithPropertyList(root, ns::PropertyList::Format::Binary));
    };
    // Without a canvas size, or with a number in its place, layers() is null. With a readable size
    // and a LayersList of the wrong kind it is an empty list instead, so a caller has to tell null
    // from empty.
    EXPECT_FALSE(plist({{QStringLiteral("LayersList"), QVariantList{}}})->layers());
    EXPECT_FALSE(plist({{QStringLiteral("canvasSize"), 5}})->layers());
    auto notAList =
        plist({{QStringLiteral("canvasSize"), QStringLiteral("{4, 4}")}, {QStringLiteral("LayersList"), 3}});
    ASSERT_TRUE(notAList->layers());
    EXPECT_TRUE(notAList->layers()->empty());
    auto mixed =
        plist({{QStringLiteral("canvasSize"), QStringLiteral("{4, 4}")},
               {QStringLiteral("LayersList"),
                QVariantList{7, QVariantMap{{QStringLiteral("class"), QStringLiteral("GVTextLayer")}},
                             legacyBitmapLayer(4, 4, Qt::red)}}});
    ASSERT_TRUE(mixed->layers());
    // Of the three entries the number and the GVTextLayer dictionary are passed over, and the
    // bitmap layer behind them is still read: one bad entry does not cost the rest.
    EXPECT_EQ(mixed->layers()->size(), 1u);
}

TEST(OVBitmapLayer, RowsArePaddedToSixteenBytesOfTheSizeOrTheSaveFrame) {
    struct Case {
        QString size;
        QString saveFrame;
        // Four bytes a pixel, rounded up to a multiple of 16. A width of 10 needs 40 and takes 48,
        // and so does a frame 12 wide; a frame 13 wide needs 52 and takes 64. The save frame's
        // width, where given, wins over the size's.
        size_t bytesPerRow;
    } cases[] = {{QStringLiteral("{10, 2}"), {}, 48},
                 {QStringLiteral("{10, 2}"), QStringLiteral("{{0, 0}, {12, 2}}"), 48},
                 {QStringLiteral("{10, 2}"), QStringLiteral("{{0, 0}, {13, 2}}"), 64},
                 {QStringLiteral("{4, 1}"), {}, 16}};
    for (const Case &c : cases) {
        QVariantMap dictionary{{QStringLiteral("GVBitmapLayerSizeKey"), c.size}};
        // The key is left out altogether when the case has no frame, so that the row length comes
        // from the size.
        if (!c.saveFrame.isEmpty()) dictionary[QStringLiteral("GVBitmapLayerSaveFrame")] = c.saveFrame;
        OVBitmapLayer layer;
        layer.loadPropertyListRepresentation(dictionary);
        ASSERT_TRUE(layer.imageRef()) << c.saveFrame.toStdString();
        EXPECT_EQ(layer.imageRef()->bytesPerRow(), c.bytesPerRow) << c.saveFrame.toStdString();
        // Without pixel data the layer is transparent.
        EXPECT_EQ(pixelAt(layer.imageRef(), 0, 0).alpha(), 0);
    }
    // Rows shorter than the size, a zero size and a size far beyond the memory of a layer give none.
    for (const char *frame : {"{{0, 0}, {8, 2}}", "{{0, 0}, {10, 1}}"}) {
        // A frame 8 wide gives rows of 32 bytes where 10 pixels need 40, and a frame 1 high holds
        // one row of the two. Either would make the image read past its pixels, so no image is
        // made.
        OVBitmapLayer layer;
        layer.loadPropertyListRepresentation(
            {{QStringLiteral("GVBitmapLayerSizeKey"), QStringLiteral("{10, 2}")},
             {QStringLiteral("GVBitmapLayerSaveFrame"), QString::fromLatin1(frame)}});
        EXPECT_FALSE(layer.imageRef()) << frame;
    }
    // 100000 x 100000 pixels at four bytes each would take 40,000,000,000 bytes, so the size has
    // to be refused before anything is allocated for it.
    for (const char *size : {"{0, 0}", "{100000, 100000}", "{nan, 4}"}) {
        OVBitmapLayer layer;
        layer.loadPropertyListRepresentation(
            {{QStringLiteral("GVBitmapLayerSizeKey"), QString::fromLatin1(size)}});
        EXPECT_FALSE(layer.imageRef()) << size;
    }
}

TEST(OVBitmapLayer, CompressedPixelsInflateAndADamagedStreamLeavesTheLayerTransparent) {
    const QByteArray pixels = legacyPixels(8, 4, Qt::red);
    const QByteArray compressed = qCompress(pixels).mid(4); // Qt's form: a length, then the zlib stream
    EXPECT_EQ(OVBitmapLayer::zlibInflateData(compressed, 1 << 20), pixels);
    // A zlib stream ends in a four-byte checksum, so cutting six bytes takes that and the end of
    // the data. What had been inflated by then is not handed out; the result is null.
    EXPECT_TRUE(OVBitmapLayer::zlibInflateData(compressed.left(compressed.size() - 6), 1 << 20).isNull());
    EXPECT_TRUE(OVBitmapLayer::zlibInflateData(QByteArray("not zlib at all"), 1 << 20).isNull());
    EXPECT_TRUE(OVBitmapLayer::zlibInflateData(QByteArray(), 1 << 20).isEmpty());
    // A stream inflating beyond the bound is refused.
    EXPECT_TRUE(OVBitmapLayer::zlibInflateData(compressed, 16).isNull());

    for (const QByteArray &stored : {compressed, compressed.left(compressed.size() / 2)}) {
        QVariantMap dictionary = legacyBitmapLayer(8, 4, Qt::red);
        // With the plain pixels removed, the compressed ones are the only source, so a red pixel
        // proves that they were inflated.
        dictionary.remove(QStringLiteral("GVBitmapLayerImageDataKey"));
        dictionary[QStringLiteral("GVBitmapLayerCompressedImageDataKey")] = stored;
        OVBitmapLayer layer;
        layer.loadPropertyListRepresentation(dictionary);
        ASSERT_TRUE(layer.imageRef());
        // Half a stream still gives a layer with an image, but a wholly transparent one, not a
        // picture with its upper half filled.
        EXPECT_EQ(pixelAt(layer.imageRef(), 3, 2),
                  stored == compressed ? QColor(Qt::red) : QColor(0, 0, 0, 0));
    }
}

TEST(OVLayer, TheBaseKeysAreReadByTheirKinds) {
    OVLayer layer;
    layer.loadPropertyListRepresentation({{QStringLiteral("visible"), QStringLiteral("YES")},
                                          {QStringLiteral("opacity"), 0.5},
                                          {QStringLiteral("compositingMode"), 2},
                                          {QStringLiteral("layerName"), QStringLiteral("Name")}});
    EXPECT_TRUE(layer.visible());
    EXPECT_FLOAT_EQ(layer.opacity(), 0.5f);
    EXPECT_EQ(layer.compositingMode(), 2);
    EXPECT_EQ(layer.layerName(), QStringLiteral("Name"));
    // Values of the wrong kind: an opacity given as text counts as 0, not as the 1 it spells, and
    // a number gives no name.
    OVLayer empty;
    empty.loadPropertyListRepresentation({{QStringLiteral("opacity"), QStringLiteral("1")},
                                          {QStringLiteral("layerName"), 5},
                                          {QStringLiteral("visible"), 1}});
    EXPECT_TRUE(empty.visible());
    EXPECT_EQ(empty.opacity(), 0.f);
    EXPECT_TRUE(empty.layerName().isEmpty());
}

TEST(OVLayer, ALayerWithoutOpacityIsDrawnButLeavesNoMark) {
    QVariantMap dictionary = legacyBitmapLayer(6, 6, Qt::red);
    dictionary.remove(QStringLiteral("opacity"));
    // A missing opacity is read as 0, not as opaque, so the red layer adds nothing and the canvas
    // stays transparent although the layer is visible.
    auto image = OVImage::imageWithData(legacyFile(QSize(6, 6), {dictionary}));
    EXPECT_EQ(pixelAt(image->createCGImage(), 3, 3).alpha(), 0);
}
