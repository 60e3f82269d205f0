/*
 * Checks what an encoded image reports beside its pixels: orientation, size, depth, colour model,
 * resolution, metadata groups and text entries, and how a type is recognised from bytes, extension
 * or hint. Most tests encode a small gradient in memory with the properties under test, open the
 * bytes as an image source and compare the property map of index 0 with what was put in. Writer
 * and reader are thus tested as a pair, and a failure may lie on either side. The tests share no
 * state and can run in any order.
 */
#include "ExifTestSupport.h"
#include "IOTestSupport.h"

#include "io/ImageMetadata.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

using namespace iotest;

namespace {

TEST(Properties, exifOrientationIsReportedAndTheThumbnailTurnsUpright) {
    // Exif orientation 6 means the stored pixels need a quarter turn to stand upright. The sides
    // differ, 40 by 20, so that the turn can be seen in the size alone.
    const QByteArray jpeg = withExifOrientation(encode(image(gradient(40, 20, 3)), io::kTypeJPEG), 6);
    auto source = io::ImageSource::createWithData(jpeg);
    ASSERT_TRUE(source);
    const QVariantMap properties = source->copyPropertiesAtIndex(0);
    // The value must appear both at the top level and in the TIFF group, since a caller may read
    // either.
    EXPECT_EQ(properties.value(io::kPropertyOrientation).toInt(), 6);
    EXPECT_EQ(properties.value(io::kPropertyTIFFDictionary).toMap().value("Orientation").toInt(), 6);
    // The image itself keeps the stored pixels; turning it is the caller's choice.
    EXPECT_EQ(source->createImageAtIndex(0)->width(), 40u);
    const cg::ImageRef upright =
        source->createThumbnailAtIndex(0, {{io::kSourceCreateThumbnailWithTransform, true}});
    ASSERT_TRUE(upright);
    // The quarter turn swaps the sides: 40 by 20 as stored becomes 20 by 40.
    EXPECT_EQ(upright->width(), 20u);
    EXPECT_EQ(upright->height(), 40u);
    // Without the transform option the thumbnail keeps the stored orientation. The limit applies
    // to the longer side: 40 shrinks to 10, a factor of 4, so 20 becomes 5.
    const cg::ImageRef small = source->createThumbnailAtIndex(0, {{io::kSourceThumbnailMaxPixelSize, 10}});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 10u);
    EXPECT_EQ(small->height(), 5u);
}

TEST(Properties, describeTheImage) {
    // One encoded picture and what its properties must say. The depth is in bits per channel, not
    // per pixel, so 16-bit RGBA expects 16 and not 64.
    struct Expect {
        QString type;
        int channels;
        io::SampleFormat format;
        QString model;
        int depth;
    };
    const Expect cases[] = {{io::kTypePNG, 2, io::SampleFormat::UInt8, io::kColorModelGray, 8},
                            {io::kTypeTIFF, 4, io::SampleFormat::UInt16, io::kColorModelRGB, 16},
                            {io::kTypeJPEG, 3, io::SampleFormat::UInt8, io::kColorModelRGB, 8}};
    for (const Expect &e : cases) {
        auto source =
            io::ImageSource::createWithData(encode(image(gradient(9, 7, e.channels, e.format)), e.type));
        const QVariantMap p = source->copyPropertiesAtIndex(0);
        // Width and height differ, so swapped values would fail.
        EXPECT_EQ(p.value(io::kPropertyPixelWidth).toInt(), 9) << e.type.toStdString();
        EXPECT_EQ(p.value(io::kPropertyPixelHeight).toInt(), 7) << e.type.toStdString();
        EXPECT_EQ(p.value(io::kPropertyColorModel).toString(), e.model) << e.type.toStdString();
        EXPECT_EQ(p.value(io::kPropertyDepth).toInt(), e.depth) << e.type.toStdString();
        // An even channel count means that the last channel is alpha: 2 is grey with alpha and 4
        // is RGBA, while 3 has none. PNG and TIFF expect true here, JPEG false.
        EXPECT_EQ(p.value(io::kPropertyHasAlpha).toBool(), e.channels % 2 == 0) << e.type.toStdString();
        // Written from an image with a colour space, the file carries its profile.
        EXPECT_FALSE(p.value(io::kPropertyProfileName).toString().isEmpty()) << e.type.toStdString();
        EXPECT_FALSE(p.value(io::kPropertyICCProfile).toByteArray().isEmpty()) << e.type.toStdString();
    }
}

TEST(Properties, untaggedFilesHaveNoProfileName) {
    // A BMP carries no profile.
    auto source = io::ImageSource::createWithData(encode(image(gradient(9, 7, 3)), io::kTypeBMP));
    // The key itself must be absent; an empty string stored under it would fail too.
    EXPECT_FALSE(source->copyPropertiesAtIndex(0).contains(io::kPropertyProfileName));
}

TEST(Properties, resolutionRoundTrips) {
    // The two directions differ so that a swap, or one value reported for both, is noticed.
    const QVariantMap dpi{{io::kPropertyDPIWidth, 300.0}, {io::kPropertyDPIHeight, 150.0}};
    for (const QString &type :
         {io::kTypePNG, io::kTypeJPEG, io::kTypeTIFF, io::kTypeBMP, io::kTypeJPEG2000}) {
        auto source = io::ImageSource::createWithData(encode(image(gradient(9, 7, 3)), type, dpi));
        const QVariantMap p = source->copyPropertiesAtIndex(0);
        // The tolerance is needed because PNG and BMP store whole pixels per metre. 150 dpi is
        // 5905.5 per metre; rounded to 5906 it reads back as 150.012.
        EXPECT_NEAR(p.value(io::kPropertyDPIWidth).toDouble(), 300, 0.1) << type.toStdString();
        EXPECT_NEAR(p.value(io::kPropertyDPIHeight).toDouble(), 150, 0.1) << type.toStdString();
    }
}

TEST(Properties, metadataGroupsAreWrittenAndRead) {
    // Orientation sits at the top level and the other entries in a nested map per group. Byline
    // and keywords are lists, and must come back as lists even with a single entry.
    const QVariantMap properties{
        {io::kPropertyOrientation, 3},
        {io::kPropertyTIFFDictionary, QVariantMap{{"Make", "Kestrel"}, {"Model", "K1"}}},
        {io::kPropertyExifDictionary,
         QVariantMap{{"DateTimeOriginal", "2026:12:17 10:11:12"}, {"FNumber", 2.8}, {"ExposureTime", 0.01}}},
        {io::kPropertyGPSDictionary,
         QVariantMap{
             {"Latitude", 48.8583}, {"LatitudeRef", "N"}, {"Longitude", 2.2945}, {"LongitudeRef", "E"}}},
        {io::kPropertyIPTCDictionary, QVariantMap{{io::kPropertyIPTCByline, QStringList{"A. Painter"}},
                                                  {"Keywords", QStringList{"one", "two"}}}},
    };
    for (const QString &type : {io::kTypeJPEG, io::kTypePNG, io::kTypeWebP, io::kTypeTIFF}) {
        auto source = io::ImageSource::createWithData(encode(image(gradient(9, 7, 3)), type, properties));
        const QVariantMap p = source->copyPropertiesAtIndex(0);
        const std::string t = type.toStdString();
        // Writing the metadata keeps the pixels readable.
        const cg::ImageRef decoded = source->createImageAtIndex(0);
        // This must stop the test on failure, because the next line uses the image.
        ASSERT_TRUE(decoded) << t;
        EXPECT_EQ(decoded->width(), 9u) << t;
        EXPECT_EQ(p.value(io::kPropertyOrientation).toInt(), 3) << t;
        EXPECT_EQ(p.value(io::kPropertyTIFFDictionary).toMap().value("Make").toString(), "Kestrel") << t;
        const QVariantMap exif = p.value(io::kPropertyExifDictionary).toMap();
        EXPECT_EQ(exif.value("DateTimeOriginal").toString(), "2026:12:17 10:11:12") << t;
        // Exif stores these numbers as ratios of integers, so they are compared with a tolerance
        // instead of exactly.
        EXPECT_NEAR(exif.value("FNumber").toDouble(), 2.8, 1e-6) << t;
        EXPECT_NEAR(exif.value("ExposureTime").toDouble(), 0.01, 1e-6) << t;
        const QVariantMap gps = p.value(io::kPropertyGPSDictionary).toMap();
        // Exif holds a coordinate as degrees, minutes and seconds: 48.8583 is 48° 51' 29.88". The
        // tolerance of 0.0001 degree is 0.36 of a second. The hemisphere is a separate entry,
        // checked next.
        EXPECT_NEAR(gps.value("Latitude").toDouble(), 48.8583, 1e-4) << t;
        EXPECT_EQ(gps.value("LatitudeRef").toString(), "N") << t;
        EXPECT_NEAR(gps.value("Longitude").toDouble(), 2.2945, 1e-4) << t;
        // WebP alone is skipped; JPEG, PNG and TIFF must all return both lists.
        if (type != io::kTypeWebP) { // IPTC lives in JPEG and PNG files only
            const QVariantMap iptc = p.value(io::kPropertyIPTCDictionary).toMap();
            EXPECT_EQ(iptc.value(io::kPropertyIPTCByline).toStringList(), QStringList{"A. Painter"}) << t;
            EXPECT_EQ(iptc.value("Keywords").toStringList(), (QStringList{"one", "two"})) << t;
        }
    }
}

TEST(Types, recognisedByContentWithHintsForSignaturelessFormats) {
    // This walks the types the library says it can read, and the encoder makes the sample for
    // each. A type added to that list therefore needs a writer too, or the check for empty data
    // fails.
    for (const QString &type : io::sourceTypeIdentifiers()) {
        const QByteArray data = encode(image(gradient(8, 8, 3)), type);
        ASSERT_FALSE(data.isEmpty()) << type.toStdString();
        // TGA has no leading signature: the bytes alone must give an empty type, and the hint then
        // decides.
        if (type == io::kTypeTGA) {
            EXPECT_TRUE(io::typeForData(data).isEmpty());
            EXPECT_EQ(io::typeForData(data, type), type);
        } else {
            // The content wins over a wrong hint.
            EXPECT_EQ(io::typeForData(data, io::kTypeTGA), type);
        }
    }
    // Extensions are matched without regard to case, and the short spelling "tif" counts as well.
    EXPECT_EQ(io::typeForExtension("JPG"), io::kTypeJPEG);
    EXPECT_EQ(io::typeForExtension("tif"), io::kTypeTIFF);
    EXPECT_EQ(io::preferredExtension(io::kTypeJPEGXL), "jxl");
    EXPECT_EQ(io::canonicalType("public.webp"), io::kTypeWebP);
    // A bare prefix is enough for this function; the nine bytes here are no complete document.
    EXPECT_EQ(io::typeFromSignature("%PDF-1.4\n"), io::kTypePDF);
}

} // namespace

TEST(Properties, pngTextEntriesAreWrittenAndRead) {
    // The author's name has letters outside ASCII, so a wrong text encoding on either side would
    // show. The last key is there to be dropped.
    const QVariantMap text{
        {"Title", "Harbour"},      {"Author", "Åsa Öberg"}, {"Description", "Boats at dawn"},
        {"Copyright", "(c) 2026"}, {"Software", "Orvia"},   {"Comment", "not a text entry of the group"}};
    // Alone, and beside metadata that the metadata library writes into the same file.
    const QVariantMap withIPTC{{io::kPropertyIPTCDictionary, QVariantMap{{"ObjectName", "Harbour"}}}};
    // The loop variable is a copy because the text group is added to it on each pass.
    for (QVariantMap properties : {QVariantMap(), withIPTC}) {
        properties.insert(io::kPropertyPNGDictionary, text);
        auto source =
            io::ImageSource::createWithData(encode(image(gradient(9, 7, 3)), io::kTypePNG, properties));
        ASSERT_TRUE(source);
        const QVariantMap png = source->copyPropertiesAtIndex(0).value(io::kPropertyPNGDictionary).toMap();
        for (const char *key : {"Title", "Author", "Description", "Copyright", "Software"})
            EXPECT_EQ(png.value(key).toString(), text.value(key).toString()) << key;
        // The key was handed to the writer but is none of the five the group carries, so it must
        // not come back.
        EXPECT_FALSE(png.contains("Comment"));
        EXPECT_TRUE(source->createImageAtIndex(0));
    }
}

TEST(Properties, damagedPngTextChunksAreSkipped) {
    // The intact title shows that a broken chunk costs its own entry and nothing else.
    QByteArray png = encode(image(gradient(4, 3, 3)), io::kTypePNG,
                            {{io::kPropertyPNGDictionary, QVariantMap{{"Title", "Kept"}}}});
    // A zTXt chunk whose stream is not zlib, inserted before the end (its CRC is not checked here).
    const QByteArray body = QByteArray("Author\0\0garbage", 15);
    // The body is the keyword, a zero that ends it, a zero for the compression method and seven
    // bytes in place of the stream: 6 + 1 + 1 + 7 = 15. The length is passed explicitly because
    // the literal contains zeros.
    QByteArray chunk;
    // A chunk's length counts its body alone, without type and CRC, and is written with the high
    // byte first: 0, 0, 0, 15.
    const quint32 length = quint32(body.size());
    chunk.append(char(length >> 24))
        .append(char(length >> 16))
        .append(char(length >> 8))
        .append(char(length));
    chunk.append("zTXt").append(body).append(QByteArray(4, '\0'));
    // The closing IEND chunk has no body, so it takes 4 bytes each for length, type and CRC.
    // Twelve bytes from the end is therefore just before it.
    png.insert(png.size() - 12, chunk);
    auto source = io::ImageSource::createWithData(png);
    ASSERT_TRUE(source);
    const QVariantMap group = source->copyPropertiesAtIndex(0).value(io::kPropertyPNGDictionary).toMap();
    EXPECT_EQ(group.value("Title").toString(), "Kept");
    EXPECT_FALSE(group.contains("Author"));
}

TEST(Properties, theCreatorsContactDetailsAreWrittenAndRead) {
    // The contact details are a map inside the IPTC map, so this covers one more level of nesting
    // than the groups above.
    const QVariantMap contact{
        {"CiAdrCity", "Marseille"}, {"CiAdrCtry", "France"}, {"CiEmailWork", "ann@example.org"}};
    const QVariantMap properties{
        {io::kPropertyIPTCDictionary, QVariantMap{{io::kPropertyIPTCCreatorContactInfo, contact}}}};
    for (const QString &type : {io::kTypeJPEG, io::kTypePNG, io::kTypeTIFF}) {
        auto source = io::ImageSource::createWithData(encode(image(gradient(9, 7, 3)), type, properties));
        ASSERT_TRUE(source) << type.toStdString();
        const QVariantMap read = source->copyPropertiesAtIndex(0)
                                     .value(io::kPropertyIPTCDictionary)
                                     .toMap()
                                     .value(io::kPropertyIPTCCreatorContactInfo)
                                     .toMap();
        // Comparing whole maps also catches a key that was added or lost, not just a changed
        // value.
        EXPECT_EQ(read, contact) << type.toStdString();
    }
}
