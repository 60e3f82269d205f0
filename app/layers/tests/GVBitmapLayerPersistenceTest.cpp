/*
 * Saves bitmap layers into a temporary database file, reads them back and checks pixels, frame,
 * type and damage state. NativeFile owns the file and its two tables; a test fills them either
 * through the layer's own writeToDatabase or with raw inserts that describe a row no healthy save
 * would give. readLayer then builds a layer from the row, in that order: identifier, type and name
 * first, pixels last. The legacy tests at the end use no database and feed a property-list
 * dictionary to a layer instead.
 */
#include "GVBitmapLayerTestSupport.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "foundation/KLNSDataAdditions.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"
#include "ns/UserDefaults.h"

#include <QDir>
#include <QUuid>
#include <cstring>

using namespace accumulator_test;

namespace {

// A native file on disk with the two tables the bitmap rows live in.
class NativeFile {
public:
    // The random name gives each instance its own file. The checks are EXPECT rather than ASSERT
    // because a fatal gtest assertion returns from the function, which a constructor does not
    // allow.
    NativeFile() {
        path = QDir::temp().filePath(
            QStringLiteral("bitmap-%1.orvia").arg(QUuid::createUuid().toString(QUuid::Id128)));
        database = KLDatabase::databaseWithPath(path);
        EXPECT_TRUE(database->open());
        EXPECT_TRUE(
            database->executeUpdate(QStringLiteral("create table layers (id text, parent_id text, sequence "
                                                   "integer, uti text, name text, data blob)")));
        EXPECT_TRUE(database->executeUpdate(
            QStringLiteral("create table layer_attributes (id text, name text, value blob)")));
    }
    // Closes before removing, so the file is no longer held open by this connection when it is
    // deleted.
    ~NativeFile() {
        database->close();
        QFile::remove(path);
    }
    // Closes and opens the file again, so that what is read comes from the disk.
    void reopen() {
        // Replaces the shared pointer with a new connection on the same path. A copy of the old
        // pointer taken earlier would still refer to the closed database, so callers go through
        // the member each time.
        database->close();
        database = KLDatabase::databaseWithPath(path);
        EXPECT_TRUE(database->open());
    }
    // Gives a null string both when the query fails and when no row matches, so a comparison with
    // an expected text fails in either case. The result set is closed before returning, since an
    // open one would still be using the connection.
    QString attribute(const QString &id, const QString &name) {
        auto rows = database->executeQuery(
            QStringLiteral("select value from layer_attributes where id = ? and name = ?"), id, name);
        QString value = rows && rows->next() ? rows->stringForColumnIndex(0) : QString();
        if (rows) rows->close();
        return value;
    }
    // Returns type, name and data in that order, or an empty list when the identifier has no row.
    // Callers that have not checked for emptiness use value(i), which yields an invalid variant
    // where operator[] would be out of range.
    QVariantList row(const QString &id) {
        auto rows =
            database->executeQuery(QStringLiteral("select uti, name, data from layers where id = ?"), id);
        QVariantList values;
        if (rows && rows->next())
            values = {rows->stringForColumnIndex(0), rows->stringForColumnIndex(1),
                      rows->dataForColumnIndex(2)};
        if (rows) rows->close();
        return values;
    }

    // Fixed by the constructor; reopen and the destructor both rely on it naming the same file.
    QString path;
    std::shared_ptr<KLDatabase> database;
};

// Reads a layer the way the group reading its children does: made at the canvas size, with the row's
// identifier, type and name.
std::shared_ptr<GVBitmapLayer>
readLayer(NativeFile &file, const std::shared_ptr<BitmapTestDocument> &document, const QString &id) {
    // The canvas size is a starting value. It stays the layer's size when the stored frame is
    // refused, which the oversized-frame test relies on.
    auto layer = GVBitmapLayer::layerWithSize(document->canvasBounds().size(), document);
    // readFromDatabase is handed nothing but the database, so the identifier has to be on the
    // layer before that call.
    layer->setLayerId(id);
    const QVariantList row = file.row(id);
    // With no row the layer keeps the type and name it was made with. The name matters beyond
    // display: the messages logged while reading contain it.
    if (!row.isEmpty()) {
        layer->setUti(row[0].toString());
        layer->setLayerName(row[1].toString());
    }
    document->base->addLayer(layer);
    layer->readFromDatabase(*file.database);
    // Leaves the layer looking unmodified after loading; a test that wants to save it again sets
    // the flag itself.
    layer->setDirty(false);
    return layer;
}

// Sets a user default for the length of a scope. The defaults object is shared by the whole
// process, so the key must be gone before the next test. The destructor removes the key instead of
// putting an earlier value back, so scopes for one key should not be nested.
struct PreferenceScope {
    PreferenceScope(const QString &key, const QVariant &value) : key(key) {
        ns::UserDefaults::standardUserDefaults().setObject(value, key);
    }
    ~PreferenceScope() { ns::UserDefaults::standardUserDefaults().removeObjectForKey(key); }
    QString key;
};

// Paints a small pattern of four colours, partly transparent, into the layer and commits it.
void paintPattern(GVBitmapLayer &layer) {
    // Splits the layer into quarters, y counting up: red bottom left, green bottom right, blue top
    // left, and a half-transparent colour top right. For a 100 × 50 layer each quarter is 50 × 25.
    const QSizeF s = layer.size();
    paint(layer, QRectF(0, 0, s.width() / 2, s.height() / 2), 1, 0, 0);
    paint(layer, QRectF(s.width() / 2, 0, s.width() / 2, s.height() / 2), 0, 1, 0);
    paint(layer, QRectF(0, s.height() / 2, s.width() / 2, s.height() / 2), 0, 0, 1);
    paint(layer, QRectF(s.width() / 2, s.height() / 2, s.width() / 2, s.height() / 2), 0.5, 0.25, 0, 0.5);
    // paint writes to the drawable buffer, while committedPixel reads the read-only one; without
    // this commit the tests would not see the pattern there.
    layer.commitFrameOfDrawableAccumulator(layer.bounds());
}

} // namespace

// The parameter is the document's bit depth mode, passed on unchanged to BitmapTestDocument.
class GVBitmapLayerPersistenceTest : public ::testing::TestWithParam<int> {};

TEST_P(GVBitmapLayerPersistenceTest, RowsOnDiskReadBackIdentical) {
    const int mode = GetParam();
    NativeFile file;
    QString id;
    std::vector<Pixel> written;
    {
        // The fixture lives in an inner block, so its document is closed before the file is
        // reopened and the layer read later shares nothing with the one that was saved.
        BitmapFixture f(QSizeF(100, 50), QSizeF(200, 150), mode);
        f.layer->setLayerName("Painted");
        f.layer->setDrawDelta(QPointF(-20, 35));
        f.layer->setShouldApplyStyleChainToSelection(true);
        f.layer->setDirty(true);
        paintPattern(*f.layer);
        id = f.layer->layerId();
        // One point in each quarter of the pattern: x 10 and 60 lie on either side of 50, y 10 and
        // 40 on either side of 25.
        for (QPoint p : {QPoint(10, 10), QPoint(60, 10), QPoint(10, 40), QPoint(60, 40)})
            written.push_back(committedPixel(*f.layer, p.x(), p.y()));
        // Capturing starts right before the save, so the count below covers that save and not the
        // painting.
        LogCapture log;
        f.layer->writeToDatabase(*file.database);
        // Mode 2 switches to TIFF by itself, with no preference set, and logs that once; the other
        // two modes save PNG without the message.
        EXPECT_EQ(log.count("Force saving layer data as tiff"), mode == 2 ? 1 : 0);
    }
    file.reopen();
    // The stored frame joins the draw delta as origin with the layer's size.
    EXPECT_EQ(file.attribute(id, "frame"), QString("{{-20, 35}, {100, 50}}"));
    EXPECT_EQ(file.row(id).value(0).toString(), mode == 2 ? io::kTypeTIFF : io::kTypePNG);

    // The reading document has the same depth mode as the writing one, so a difference in pixels
    // cannot come from a change of depth.
    auto document = BitmapTestDocument::make(QSizeF(200, 150), mode);
    auto layer = readLayer(file, document, id);
    EXPECT_FALSE(layer->isDamaged());
    EXPECT_EQ(layer->frame(), QRectF(-20, 35, 100, 50));
    EXPECT_TRUE(layer->shouldApplyStyleChainToSelection());
    EXPECT_EQ(layer->layerName(), QString("Painted"));
    size_t i = 0;
    // The points come in the same order as when they were recorded, since i walks through written
    // in step with them. Mode 0 must match exactly; the deeper modes may differ by 0.002.
    for (QPoint p : {QPoint(10, 10), QPoint(60, 10), QPoint(10, 40), QPoint(60, 40)})
        EXPECT_TRUE(near(committedPixel(*layer, p.x(), p.y()), written[i++], mode == 0 ? 0.0f : 0.002f));
    document->close();
}

INSTANTIATE_TEST_SUITE_P(Depths, GVBitmapLayerPersistenceTest, ::testing::Values(0, 1, 2));

// A layer whose every pixel is opaque stores its row as RGB (a quarter fewer bytes), and a layer reading
// that row itself, not through the document's reading ahead, has every pixel back; one translucent
// pixel keeps the row RGBA.
TEST(GVBitmapLayerPersistence, AnOpaqueLayersRowIsStoredAsRGBAndReadsBackIdentical) {
    // The two passes differ in a single byte, the alpha of the last pixel, so a different colour
    // type in the stored row can come from nothing else.
    for (const uint8_t lastAlpha : {uint8_t(255), uint8_t(128)}) {
        SCOPED_TRACE(int(lastAlpha));
        NativeFile file;
        const cg::BitmapFormat format =
            cg::BitmapFormat::make(64, 40, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
                                   cg::ColorSpace::sRGB(), 64 * 4);
        std::vector<uint8_t> pixels(format.byteCount());
        // A fixed seed makes the noise the same in each run. The arithmetic wraps modulo 2^32,
        // which is defined for unsigned integers, and the top byte is used because the low bits of
        // such a generator repeat quickly.
        uint32_t state = 7;
        for (size_t i = 0; i < pixels.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            // Each fourth byte is alpha and stays 255, so before the last pixel is changed the
            // whole picture is opaque.
            pixels[i] = i % 4 == 3 ? 255 : uint8_t(state >> 24);
        }
        // Premultiplied: the translucent pixel's colour within its alpha.
        uint8_t *last = pixels.data() + pixels.size() - 4;
        // 100 is within both alphas, 255 and 128, so the same colour is valid premultiplied data
        // in both passes.
        last[0] = last[1] = last[2] = 100;
        last[3] = lastAlpha;
        QString id;
        std::vector<uint8_t> written;
        {
            auto document = BitmapTestDocument::make(QSizeF(64, 40), 0);
            auto layer = GVBitmapLayer::layerWithImage(cg::Image::create(format, pixels.data()),
                                                       QPointF(0, 0), document);
            document->base->addLayer(layer);
            layer->setDirty(true);
            written.resize(format.byteCount());
            // The reference is what the layer itself would save, not the pixels array, so a
            // conversion made when the layer took in the image does not count as a loss in the
            // file.
            ASSERT_TRUE(layer->newSavableImageRef()->copyPixels(format, written.data()));
            layer->writeToDatabase(*file.database);
            id = layer->layerId();
            document->close();
        }
        file.reopen();
        const QByteArray row = file.row(id).value(2).toByteArray();
        // Guards the index below: the colour type sits at byte 25, after the 8-byte signature, 8
        // bytes of chunk length and type, 4 each of width and height, and 1 of bit depth. In PNG,
        // 2 is RGB and 6 is RGBA.
        ASSERT_GT(row.size(), 25);
        EXPECT_EQ(int(uint8_t(row[25])), lastAlpha == 255 ? 2 : 6); // the PNG's colour type

        auto document = BitmapTestDocument::make(QSizeF(64, 40), 0);
        auto layer = readLayer(file, document, id);
        EXPECT_FALSE(layer->isDamaged());
        std::vector<uint8_t> read(format.byteCount());
        ASSERT_TRUE(layer->newSavableImageRef()->copyPixels(format, read.data()));
        // Compares whole buffers byte for byte, with no tolerance. For the opaque pass this also
        // shows that the dropped alpha comes back as 255.
        EXPECT_TRUE(read == written);
        document->close();
    }
}

// Mode 1 saves PNG when nothing is set, as the parameterised test shows, so the TIFF type here
// comes from the preference.
TEST(GVBitmapLayerPersistence, SixteenBitWritesTiffWhenThePreferenceAsks) {
    NativeFile file;
    // Has to outlive the writeToDatabase call below, which is where the preference takes effect.
    PreferenceScope tiff(QStringLiteral("bitmapLayerSaveUTI"), io::kTypeTIFF);
    BitmapFixture f(QSizeF(8, 8), QSizeF(100, 80), 1);
    paintPattern(*f.layer);
    f.layer->writeToDatabase(*file.database);
    EXPECT_EQ(file.row(f.layer->layerId()).value(0).toString(), io::kTypeTIFF);
}

// A type that is not accepted for saving must not reach the row. The save still goes through, with
// PNG as the type and one message naming the refused value. The layer is never painted, so this
// also covers saving an empty one.
TEST(GVBitmapLayerPersistence, InvalidSaveTypePreferenceFallsBackToPng) {
    NativeFile file;
    PreferenceScope odd(QStringLiteral("bitmapLayerSaveUTI"), QStringLiteral("public.jpeg"));
    BitmapFixture f(QSizeF(8, 8));
    LogCapture log;
    f.layer->writeToDatabase(*file.database);
    EXPECT_EQ(file.row(f.layer->layerId()).value(0).toString(), io::kTypePNG);
    EXPECT_EQ(log.count("Invalid UTI (public.jpeg) for bitmapLayerSaveUTI pref. Switching to PNG."), 1);
}

// A stored frame text and the frame the layer should have after reading it.
struct FrameCase {
    QString text;
    QRectF expected;
};

// In the first case the origin goes down from (10.5, 3.2) to (10, 3) while the size stays 100 ×
// 50; the right edge at 110.5 does not widen the frame to 101. In the second a frame without area
// becomes the zero rectangle, its origin (12, 7) dropped as well, and that is not damage.
TEST(GVBitmapLayerPersistence, FrameTextsRoundOutToWholePixels) {
    const FrameCase cases[] = {
        {"{{10.5, 3.2}, {100, 50}}", QRectF(10, 3, 100, 50)},
        {"{{12, 7}, {0, 0}}", QRectF(0, 0, 0, 0)},
    };
    for (const FrameCase &c : cases) {
        NativeFile file;
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // A PNG of the frame's size, with the TIFF type in the row: the type is only a hint.
        QByteArray png;
        // The zero-sized case has no picture to encode, so its row is stored with empty data.
        if (c.expected.width() >= 1) {
            BitmapFixture source(c.expected.size());
            paintPattern(*source.layer);
            auto destination = io::ImageDestination::createWithData(&png, io::kTypePNG, 1);
            destination->addImage(source.layer->newSavableImageRef());
            // Finishing the destination completes the PNG in the byte array, so this has to come
            // before the insert that stores it.
            ASSERT_TRUE(destination->finalize());
        }
        file.database->executeUpdate(
            QStringLiteral("insert into layers (id, uti, name, data) values (?,?,?,?)"), id, io::kTypeTIFF,
            QStringLiteral("Framed"), png);
        file.database->executeUpdate(
            QStringLiteral("insert into layer_attributes (id, name, value) values (?,?,?)"), id,
            GVBitmapLayerFrameTag, c.text);
        auto document = BitmapTestDocument::make();
        LogCapture log;
        auto layer = readLayer(file, document, id);
        EXPECT_EQ(layer->frame(), c.expected) << c.text.toStdString();
        EXPECT_FALSE(layer->isDamaged()) << c.text.toStdString();
        if (c.expected.width() >= 1) {
            // (0, 0) is in the red bottom-left quarter, so the PNG was decoded although the row
            // calls it TIFF.
            EXPECT_TRUE(near(committedPixel(*layer, 0, 0), kRed));
        }
        document->close();
    }
}

TEST(GVBitmapLayerPersistence, UndecodableRowOpensDamagedAndIsKeptOnSave) {
    NativeFile file;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Begins with the first four bytes of a PNG signature but goes on as plain text, so decoding
    // fails. The explicit length of 24 is the number the log message below reports.
    const QByteArray garbage("\x89PNG not really an image", 24);
    file.database->executeUpdate(QStringLiteral("insert into layers (id, uti, name, data) values (?,?,?,?)"),
                                 id, io::kTypePNG, QStringLiteral("Broken"), garbage);
    file.database->executeUpdate(
        QStringLiteral("insert into layer_attributes (id, name, value) values (?,?,?)"), id,
        GVBitmapLayerFrameTag, QStringLiteral("{{5, 6}, {30, 20}}"));
    auto document = BitmapTestDocument::make();
    LogCapture log;
    auto layer = readLayer(file, document, id);
    EXPECT_TRUE(layer->isDamaged());
    EXPECT_EQ(document->damageReports.size(), 1);
    // The messages are matched as literal text, so a change in their wording or spelling has to be
    // made here too.
    EXPECT_EQ(log.count("Invalid image data for Broken - lenght of 24"), 1);
    EXPECT_GE(log.count("The layer \"Broken\" could not be read"), 1);

    // readLayer cleared the flag. Marking the layer changed makes this a real save, and one that
    // has no decoded pixels to write: the row must keep the original bytes, type and frame instead
    // of being replaced by an empty picture.
    layer->setDirty(true);
    layer->writeToDatabase(*file.database);
    const QVariantList row = file.row(id);
    EXPECT_EQ(row.value(2).toByteArray(), garbage);
    EXPECT_EQ(row.value(0).toString(), io::kTypePNG);
    EXPECT_EQ(file.attribute(id, "frame"), QString("{{5, 6}, {30, 20}}"));
    document->close();
}

// A frame of 1e9 × 1e9 would mean 1e18 pixels, so the size has to be judged from the text before a
// buffer is made. The layer ends up damaged, without an accumulator, and with the size it had
// before reading.
TEST(GVBitmapLayerPersistence, OversizedFrameIsRefusedBeforeAllocating) {
    NativeFile file;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    file.database->executeUpdate(QStringLiteral("insert into layers (id, uti, name, data) values (?,?,?,?)"),
                                 id, io::kTypePNG, QStringLiteral("Huge"), QByteArray("x"));
    file.database->executeUpdate(
        QStringLiteral("insert into layer_attributes (id, name, value) values (?,?,?)"), id,
        GVBitmapLayerFrameTag, QStringLiteral("{{0, 0}, {1e9, 1e9}}"));
    auto document = BitmapTestDocument::make();
    LogCapture log;
    auto layer = readLayer(file, document, id);
    EXPECT_TRUE(layer->isDamaged());
    EXPECT_EQ(layer->size(), QSizeF(100, 80)); // the size it was made with
    EXPECT_FALSE(layer->hasAccumulator());
    document->close();
}

// The layers row exists but there is no frame attribute for it. Reading marks the layer damaged
// and logs one message with the layer's name.
TEST(GVBitmapLayerPersistence, MissingFrameOrDataLeavesTheLayerEmptyAndDamaged) {
    NativeFile file;
    const QString noFrame = QUuid::createUuid().toString(QUuid::WithoutBraces);
    file.database->executeUpdate(QStringLiteral("insert into layers (id, uti, name, data) values (?,?,?,?)"),
                                 noFrame, io::kTypePNG, QStringLiteral("NoFrame"), QByteArray("x"));
    auto document = BitmapTestDocument::make();
    LogCapture log;
    auto layer = readLayer(file, document, noFrame);
    EXPECT_TRUE(layer->isDamaged());
    EXPECT_EQ(log.count("no frame in the orvia database when reading NoFrame!"), 1);
    document->close();
}

// ---- Legacy property-list form ---------------------------------------------------------------------------

namespace {

// Legacy bytes: premultiplied ARGB, top row first, rows padded to 16 bytes.
QByteArray legacyBytes(int width, int height, int rows, uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    // Rounds the row length up to a multiple of 16: a width of 6 gives 24 + 15 = 39, masked to 32,
    // and a width of 4 stays at 16. The padding keeps its zero bytes. The rows argument sets how
    // many rows exist, so passing fewer than the picture's height produces short data.
    const int rowBytes = (4 * width + 15) & ~15;
    QByteArray bytes(rowBytes * rows, '\0');
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            // Alpha comes first in memory, unlike the RGBA order of the PNG test above.
            char *p = bytes.data() + y * rowBytes + 4 * x;
            p[0] = char(a), p[1] = char(r), p[2] = char(g), p[3] = char(b);
        }
    return bytes;
}

} // namespace

// The layer starts as 1 × 1, so its final frame has to come from the dictionary: the draw delta
// {3, -2} becomes the origin and {6, 4} the size. The pixel data is zlib-compressed under its own
// key. Two opposite corners are checked.
TEST(GVBitmapLayerLegacy, PropertyListLayerLoads) {
    BitmapFixture f(QSizeF(1, 1), QSizeF(100, 80));
    const QVariantMap dictionary{
        {"layerName", "Old"},
        {"visible", true},
        {"opacity", 0.5},
        {GVBitmapLayerCompressedImageDataKey, zlibCompress(legacyBytes(6, 4, 4, 255, 255, 0, 0)).value()},
        {GVBitmapLayerSizeKey, "{6, 4}"},
        {GVBitmapLayerDrawDeltaKey, "{3, -2}"},
    };
    EXPECT_TRUE(f.layer->loadPropertyListRepresentation(dictionary));
    EXPECT_EQ(f.layer->frame(), QRectF(3, -2, 6, 4));
    EXPECT_EQ(f.layer->layerName(), QString("Old"));
    EXPECT_FLOAT_EQ(f.layer->opacity(), 0.5f);
    EXPECT_TRUE(near(committedPixel(*f.layer, 0, 0), kRed));
    EXPECT_TRUE(near(committedPixel(*f.layer, 5, 3), kRed));
    EXPECT_TRUE(f.document->shortLayers.isEmpty()); // complete data is no damage
}

// Two rows of 16 bytes are present where a 4 × 4 picture needs 64 bytes. Rows are stored from the
// top while pixels count from the bottom, so y 3 is the first stored row and y 0 is one of those
// not there.
TEST(GVBitmapLayerLegacy, ShortDataLeavesTheMissingRowsTransparent) {
    BitmapFixture f(QSizeF(1, 1));
    const QVariantMap dictionary{
        {GVBitmapLayerImageDataKey, legacyBytes(4, 4, 2, 255, 0, 0, 255)}, // the top two rows only
        {GVBitmapLayerSizeKey, "{4, 4}"},
        {GVBitmapLayerDrawDeltaKey, "{0, 0}"},
    };
    f.layer->setLayerName(QStringLiteral("Short"));
    f.layer->loadPropertyListRepresentation(dictionary);
    EXPECT_TRUE(near(committedPixel(*f.layer, 1, 3), kBlue));  // top row
    EXPECT_TRUE(near(committedPixel(*f.layer, 1, 0), kClear)); // bottom row
    // The document hears of it (and tells the user); the layer is not damaged: its pixels are saved.
    EXPECT_EQ(f.document->shortLayers, QStringList{QStringLiteral("Short")});
    EXPECT_FALSE(f.layer->isDamaged());
}

// 200000 × 200000 pixels at 4 bytes each would take 160 GB, against 16 bytes of data. The layer is
// marked damaged and keeps its 1 × 1 size.
TEST(GVBitmapLayerLegacy, OversizedLegacySizeIsRefused) {
    BitmapFixture f(QSizeF(1, 1));
    LogCapture log;
    f.layer->loadPropertyListRepresentation(
        {{GVBitmapLayerSizeKey, "{200000, 200000}"}, {GVBitmapLayerImageDataKey, QByteArray(16, '\xff')}});
    EXPECT_TRUE(f.layer->isDamaged());
    EXPECT_EQ(f.layer->size(), QSizeF(1, 1));
}
