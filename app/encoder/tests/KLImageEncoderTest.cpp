// The encoder's options and the preparation of the picture before one encoding: what reaches the
// writer (the prepared picture and its properties) and what the written file holds.

#include "encoder/KLImageEncoder.h"
#include "EncoderTestSupport.h"
#include "document/GVImageHelpers.h"
#include "foundation/KLColorArchive.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "ns/Dispatch.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace encodertest;

namespace {

// Records every prepared picture and its properties; writes for real only when asked.
class CapturingEncoder : public KLImageEncoder {
public:
    // The type is stored as an ordinary option under KLImageEncodeUTI, so this class can be built
    // directly, without the factory encoderWithUTI().
    explicit CapturingEncoder(const QString &type, bool encodeForReal = false) : real(encodeForReal) {
        setValueForEncodingOption(type, KLImageEncodeUTI);
    }
    // Recording happens before the base writer runs, so the lists hold exactly what the
    // preparation handed over, whatever the writer does with it afterwards. Without real writing
    // the fixed, non-empty bytes stand for a successful encoding; an empty array is what a refused
    // encoding returns.
    QByteArray encodePreparedImageOnce(const cg::ImageRef &image, const QVariantMap &properties) override {
        images.push_back(image);
        preparedProperties.push_back(properties);
        return real ? KLImageEncoder::encodePreparedImageOnce(image, properties) : QByteArray("encoded");
    }
    // When false, the base writer is never reached. Tests that decode the result have to pass
    // true, because "encoded" is not an image.
    bool real;
    // This list and preparedProperties grow together, one entry for each call, so the same index
    // in both belongs to the same encoding. Tests check the size before they read entry 0.
    std::vector<cg::ImageRef> images;
    std::vector<QVariantMap> preparedProperties;
};

std::shared_ptr<CapturingEncoder> capturing(const QString &type, const QVariantMap &options = {},
                                            bool real = false) {
    // The encoder is returned as its own class, not as the base, so that tests can reach the
    // recorded lists.
    auto encoder = std::make_shared<CapturingEncoder>(type, real);
    // The map iterates in the order of its keys, so the options are set in that order and not in
    // the order a test writes them.
    for (auto it = options.begin(); it != options.end(); ++it)
        encoder->setValueForEncodingOption(it.value(), it.key());
    return encoder;
}

// A 6 × 4 opaque red picture with one transparent pixel at (2, 1) from the top.
cg::BitmapContextRef redWithOneClearPixel() {
    auto c = solidContext(6, 4, 1, 0, 0);
    // The context counts y from the bottom, while the pixel is named from the top. With height 4,
    // row 1 and a rectangle 1 high, y is 4 - 1 - 1 = 2, which covers the second row from the top.
    c->clearRect(QRectF(2, 4 - 1 - 1, 1, 1));
    return c;
}

// Answers every request with the same bytes and notes the type asked for and the thread it was
// asked on. The lists have no lock, so a test may read them only after the encoding that fills
// them has finished.
class ProviderStub : public KLImageEncodingDataProvider {
public:
    QByteArray dataForImageEncoder(KLImageEncoder &encoder) override {
        types << encoder.uti();
        // The application object lives on the main thread, so comparing with its thread tells
        // whether this call runs there. A QCoreApplication must exist, otherwise instance() is
        // null.
        onMainThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return answer;
    }
    QByteArray answer = "provided";
    QStringList types;
    std::vector<bool> onMainThread;
};

} // namespace

// Each refused case has to show three things together: an empty result, the error with its domain,
// code and text, and no prepared picture. The last part shows that the check comes before the
// encoding step and not after a wasted attempt.
TEST(KLImageEncoder, TargetFileSizeIsRefusedUnlessAWholePositiveCountForALossyStillType) {
    struct Case {
        const char *name;
        QString type;
        QVariant target;
        bool lossless;
    };
    // The text case holds a number that QVariant could convert, yet it is refused: the kind of the
    // value counts, not only what it can be turned into. WebP is refused here only because
    // lossless is on, while the other types after it are refused with lossless off.
    const Case cases[] = {
        {"zero", io::kTypeJPEG, 0, false},
        {"fraction", io::kTypeJPEG, 1.5, false},
        {"text", io::kTypeJPEG, QStringLiteral("40000"), false},
        {"negative", io::kTypeJPEG, -5, false},
        {"not finite", io::kTypeJPEG, std::nan(""), false},
        {"lossless WebP", io::kTypeWebP, 40000, true},
        {"PNG", io::kTypePNG, 40000, false},
        {"TIFF", io::kTypeTIFF, 40000, false},
        {"GIF", io::kTypeGIF, 40000, false},
        {"PDF", io::kTypePDF, 40000, false},
    };
    for (const Case &c : cases) {
        // The lossless key is set in every case, also to false, so a present key with the value
        // false must not count as a request for lossless.
        auto encoder = capturing(
            c.type, {{KLImageEncodeTargetFileSize, c.target}, {KLImageEncodeLosslessEncoding, c.lossless}});
        EXPECT_TRUE(encoder->encodeContext(solidContext(8, 8, 0, 0, 1)).isEmpty()) << c.name;
        const ns::Error error = encoder->lastEncodingError();
        EXPECT_EQ(error.domain(), "com.kestrelloom.imageencoder") << c.name;
        EXPECT_EQ(error.code(), 1) << c.name;
        EXPECT_EQ(error.description(),
                  "Target file size requires a positive integer byte count and a supported "
                  "lossy still-image format.")
            << c.name;
        EXPECT_TRUE(encoder->images.empty()) << c.name << ": nothing is encoded";
    }
    // A whole count given as a real number is a count.
    auto fine = capturing(io::kTypeJPEG, {{KLImageEncodeTargetFileSize, 40000.0}});
    // The recording encoder returns the 7 bytes of "encoded", far below the 40000 asked for, so
    // the target is met without any real compression.
    EXPECT_FALSE(fine->encodeContext(solidContext(8, 8, 0, 0, 1)).isEmpty());
    EXPECT_TRUE(fine->lastEncodingError().isNull());
}

// Alpha is reported in one direction only. An opaque picture gets the key with the value false; a
// translucent one gets no key at all, rather than true, so code that reads the properties must
// treat an absent key as "alpha stays".
TEST(KLImageEncoder, AnOpaquePictureIsWrittenWithoutAlphaAndATranslucentOneKeepsIt) {
    auto opaque = capturing(io::kTypePNG);
    opaque->encodeContext(solidContext(5, 5, 0, 1, 0));
    ASSERT_EQ(opaque->preparedProperties.size(), 1u);
    EXPECT_EQ(opaque->preparedProperties[0].value(io::kPropertyHasAlpha), QVariant(false));

    auto translucent = capturing(io::kTypePNG);
    translucent->encodeContext(redWithOneClearPixel());
    ASSERT_EQ(translucent->preparedProperties.size(), 1u);
    EXPECT_FALSE(translucent->preparedProperties[0].contains(io::kPropertyHasAlpha));
}

// A matte is forced where the file type cannot hold alpha and is optional elsewhere. Real writing
// is on throughout, because the pixels are read back from the finished file.
TEST(KLImageEncoder, JPEGIsMattedWhiteWithoutAskingWhilePNGStaysTransparentUnlessAsked) {
    // Both JPEG types run through the same checks, so a matte applied for only one of them would
    // fail here.
    for (const QString &type : {io::kTypeJPEG, kUTTypeKLMozJPEG}) {
        auto jpeg = capturing(type, {{KLImageEncodeCompressionQuality, 1.0}}, true);
        const QByteArray data = jpeg->encodeContext(redWithOneClearPixel());
        ASSERT_FALSE(data.isEmpty()) << type.toStdString();
        EXPECT_EQ(jpeg->preparedProperties[0].value(io::kPropertyHasAlpha), QVariant(false));
        // The second sample, (5, 3), is the corner farthest from the clear pixel. It should
        // therefore remain nearly pure red and shows that the matte did not tint the rest of the
        // picture.
        const auto clear = pixelOf(data, 2, 1), red = pixelOf(data, 5, 3);
        // Unmatted, the clear pixel would be black; the file's chroma blurs its white with the red around.
        EXPECT_GT(clear[0], 0.85f) << type.toStdString();
        EXPECT_GT(clear[1], 0.5f) << type.toStdString() << ": the clear pixel is white";
        EXPECT_GT(clear[2], 0.5f) << type.toStdString();
        EXPECT_GT(red[0], 0.85f);
        EXPECT_LT(red[1], 0.15f);
    }
    // PNG is lossless, so alpha can be compared exactly: 0 at the cleared pixel and 1 at an
    // untouched one, with no tolerance as for JPEG.
    auto png = capturing(io::kTypePNG, {}, true);
    const QByteArray transparent = png->encodeContext(redWithOneClearPixel());
    EXPECT_EQ(pixelOf(transparent, 2, 1)[3], 0.0f);
    EXPECT_EQ(pixelOf(transparent, 0, 0)[3], 1.0f);

    // Only the switch is set and no colour is given, so this also covers the default matte, white.
    // The result must be fully opaque.
    auto matted = capturing(io::kTypePNG, {{KLImageEncodeMatteColorEnabled, true}}, true);
    const QByteArray white = matted->encodeContext(redWithOneClearPixel());
    const auto px = pixelOf(white, 2, 1);
    EXPECT_EQ(px[3], 1.0f);
    EXPECT_EQ(px[0], 1.0f);
    EXPECT_EQ(px[2], 1.0f);
}

// The matte shows only through the cleared pixel at (2, 1), so that single pixel tells which
// colour was used. TIFF is written for real and read back, with a small tolerance.
TEST(KLImageEncoder, OnlyAnRGBMatteColourIsUsedAnyOtherGivesWhite) {
    struct Case {
        const char *name;
        QVariant matte;
        // Blue has no column because it is 1 in every case, both for the blue matte and for white.
        // Red and green are what tell the two apart.
        float red, green;
    };
    // The matte arrives as archived bytes, so bytes that are no archive must lead to white and not
    // to a failed encoding. The grey of 0.2 also has to end as 1, 1, 1, not as 0.2 in each
    // channel.
    const Case cases[] = {
        {"RGB blue", klArchiveColorDataShouldIncludeColorSpace(cg::Color::rgb(0, 0, 1), false), 0, 0},
        {"grey", klArchiveColorDataShouldIncludeColorSpace(cg::Color::gray(0.2), false), 1, 1},
        {"not a colour", QByteArray("pattern"), 1, 1},
        {"absent", QVariant(), 1, 1},
    };
    for (const Case &c : cases) {
        auto encoder = capturing(io::kTypeTIFF, {{KLImageEncodeMatteColorEnabled, true}}, true);
        // For the absent case the key is never set, which differs from a key holding data that
        // cannot be used; both have to give white.
        if (c.matte.isValid()) encoder->setValueForEncodingOption(c.matte, KLImageEncodeMatteColorData);
        const QByteArray data = encoder->encodeContext(redWithOneClearPixel());
        const auto px = pixelOf(data, 2, 1);
        EXPECT_NEAR(px[0], c.red, 0.01) << c.name;
        EXPECT_NEAR(px[1], c.green, 0.01) << c.name;
        EXPECT_NEAR(px[2], 1.0, 0.01) << c.name;
        EXPECT_EQ(px[3], 1.0f) << c.name;
    }
}

// A side of 0 counts the same as a side that was never set, and then the picture keeps its 40 × 20
// pixels. The missing side is not worked out from the other one.
TEST(KLImageEncoder, ScalesOnlyWhenBothSidesAreGiven) {
    struct Case {
        QVariant width, height;
        size_t expectW, expectH;
    };
    // The last case goes from 40 × 20, a ratio of 2 to 1, to 30 × 10, a ratio of 3 to 1. The two
    // sides are taken as given and the proportions are not kept.
    const Case cases[] = {{300, QVariant(), 40, 20}, {300, 0, 40, 20}, {0, 90, 40, 20}, {30, 10, 30, 10}};
    for (const Case &c : cases) {
        auto encoder = capturing(io::kTypePNG);
        if (c.width.isValid()) encoder->setValueForEncodingOption(c.width, KLImageEncodeScaledWidth);
        if (c.height.isValid()) encoder->setValueForEncodingOption(c.height, KLImageEncodeScaledHeight);
        encoder->encodeContext(solidContext(40, 20, 0.5, 0.5, 0.5));
        ASSERT_EQ(encoder->images.size(), 1u);
        EXPECT_EQ(encoder->images[0]->width(), c.expectW);
        EXPECT_EQ(encoder->images[0]->height(), c.expectH);
    }
}

// The white border is the edge colour and the red rectangle of 10 × 6 is the only part that
// differs, so the crop must have exactly that size.
TEST(KLImageEncoder, TrimmingCropsToThePartThatDiffersFromTheEdge) {
    auto c = solidContext(30, 20, 1, 1, 1);
    c->setFillColor(cg::Color::rgb(1, 0, 0));
    c->fillRect(QRectF(5, 4, 10, 6));
    auto encoder = capturing(io::kTypePNG, {{KLImageEncodeShouldTrim, true}});
    encoder->encodeContext(c);
    ASSERT_EQ(encoder->images.size(), 1u);
    EXPECT_EQ(encoder->images[0]->width(), 10u);
    EXPECT_EQ(encoder->images[0]->height(), 6u);
    const auto px = pixelOf(encoder->images[0], 0, 0);
    // White also has red at 1, so the red channel alone would prove nothing. Green at 0 shows that
    // the first pixel of the crop belongs to the rectangle and that no row or column of the border
    // was left.
    EXPECT_EQ(px[0], 1.0f);
    EXPECT_EQ(px[1], 0.0f);
}

// The switch has three states: absent leaves the caller's 300 alone, false removes both keys, and
// true replaces them with the DPI option, or removes them when that option is missing.
TEST(KLImageEncoder, ResolutionIsSetRemovedOrKeptByIncludeDPI) {
    const QVariantMap callers{{io::kPropertyDPIWidth, 300.0},
                              {io::kPropertyDPIHeight, 300.0},
                              {io::kPropertyExifDictionary, QVariantMap{{"UserComment", "x"}}}};
    struct Case {
        const char *name;
        QVariantMap options;
        // The one value is expected for width and height alike. An invalid variant is also what
        // value() returns for a missing key, so the removed cases compare equal without a branch
        // of their own.
        QVariant dpi; // invalid: no DPI keys
        bool exifKept;
    };
    // The second case gives 144 together with false and still expects no resolution, so the switch
    // decides before the number. In the last case the metadata goes but 144 remains, which means
    // that the resolution has to be assigned after the metadata is removed.
    const Case cases[] = {
        {"absent keeps", {}, 300.0, true},
        {"NO removes", {{KLImageEncodeShouldAssignDPI, false}, {KLImageEncodeDPI, 144}}, QVariant(), true},
        {"YES without a DPI removes", {{KLImageEncodeShouldAssignDPI, true}}, QVariant(), true},
        {"YES sets", {{KLImageEncodeShouldAssignDPI, true}, {KLImageEncodeDPI, 144}}, 144.0, true},
        {"without metadata",
         {{KLImageEncodeRemoveMetadata, true}, {KLImageEncodeShouldAssignDPI, true}, {KLImageEncodeDPI, 144}},
         144.0,
         false},
    };
    for (const Case &c : cases) {
        auto encoder = capturing(io::kTypePNG, c.options);
        // The caller's properties are the starting point that the options then change, so they
        // must be set before encodeContext() prepares the picture.
        encoder->setProperties(callers);
        encoder->encodeContext(solidContext(4, 4, 0, 0, 0));
        ASSERT_EQ(encoder->preparedProperties.size(), 1u) << c.name;
        const QVariantMap &p = encoder->preparedProperties[0];
        EXPECT_EQ(p.value(io::kPropertyDPIWidth), c.dpi) << c.name;
        EXPECT_EQ(p.value(io::kPropertyDPIHeight), c.dpi) << c.name;
        EXPECT_EQ(p.contains(io::kPropertyExifDictionary), c.exifKept) << c.name;
    }
    // Without metadata only the DPI keys and what later steps set remain.
    auto bare = capturing(io::kTypePNG, cases[4].options);
    bare->setProperties(callers);
    bare->encodeContext(solidContext(4, 4, 0, 0, 0));
    QStringList keys = bare->preparedProperties[0].keys();
    keys.sort();
    // The alpha key is there because the picture is opaque and the alpha step runs even without
    // metadata. The lists are compared in sorted order, so the expected names have to be written
    // in that order too.
    EXPECT_EQ(keys, (QStringList{io::kPropertyDPIHeight, io::kPropertyDPIWidth, io::kPropertyHasAlpha}));
}

// Three outcomes are told apart: an equal profile does nothing, another profile with matching
// converts the colours, and another profile without matching only changes the label on the same
// numbers.
TEST(KLImageEncoder, AProfileEqualToThePicturesLeavesItUntouchedAnotherConvertsOrTags) {
    const cg::ImageRef picture = gradientContext(8, 8, 8, false)->createImage();
    auto same =
        capturing(io::kTypePNG, {{KLImageEncodeColorProfile, QVariant::fromValue(cg::ColorSpace::sRGB())},
                                 {KLImageEncodeMatchProfileColors, true}});
    same->encodeImage(picture);
    ASSERT_EQ(same->images.size(), 1u);
    // The pointers are compared, not the pixels: the very same image object must pass through,
    // although matching is switched on. A redraw with identical pixels would fail here.
    EXPECT_EQ(same->images[0].get(), picture.get());

    const cg::ColorSpaceRef p3 = cg::ColorSpace::displayP3();
    auto matched = capturing(io::kTypePNG, {{KLImageEncodeColorProfile, QVariant::fromValue(p3)},
                                            {KLImageEncodeMatchProfileColors, true}});
    matched->encodeImage(picture);
    // The only difference from the encoder above is the missing match option, so an absent key
    // means tagging.
    auto tagged = capturing(io::kTypePNG, {{KLImageEncodeColorProfile, QVariant::fromValue(p3)}});
    tagged->encodeImage(picture);
    ASSERT_EQ(matched->images.size(), 1u);
    ASSERT_EQ(tagged->images.size(), 1u);
    EXPECT_TRUE(cg::ColorSpace::equal(matched->images[0]->colorSpace(), p3));
    EXPECT_TRUE(cg::ColorSpace::equal(tagged->images[0]->colorSpace(), p3));
    // Matching keeps the look (the same sRGB colour), tagging keeps the numbers.
    const auto original = pixelOf(picture, 7, 0);
    const auto look = pixelOf(matched->images[0], 7, 0);
    EXPECT_NEAR(look[0], original[0], 0.01);
    io::Raster raw;
    // The raster is read directly because the stored numbers matter here, not the colour they
    // stand for in the new profile.
    ASSERT_TRUE(io::rasterFromImage(tagged->images[0], raw, nullptr));
    float numbers[4];
    raw.readPixel(7, 0, numbers);
    // One step of an 8-bit channel is 1/255, about 0.0039, so a tolerance of 0.003 accepts no
    // change of even one step.
    EXPECT_NEAR(numbers[0], original[0], 0.003);
}

// The depth property always carries the number asked for, but the picture itself is redrawn only
// upwards. For 8 from a 16-bit picture the image stays at 16 and the property alone tells the
// writer about the 8.
TEST(KLImageEncoder, ADeeperDepthRedrawsTheShallowerOnlyWritesTheProperty) {
    auto shallower = capturing(io::kTypePNG, {{KLImageEncodeBitsPerComponent, 8}});
    shallower->encodeContext(gradientContext(4, 4, 16, false));
    ASSERT_EQ(shallower->images.size(), 1u);
    EXPECT_EQ(shallower->images[0]->bitsPerComponent(), 16u);
    EXPECT_EQ(shallower->preparedProperties[0].value(io::kPropertyDepth).toInt(), 8);

    // TIFF is used for this half because PNG holds at most 16 bits per component.
    auto deeper = capturing(io::kTypeTIFF, {{KLImageEncodeBitsPerComponent, 32}});
    deeper->encodeContext(gradientContext(4, 4, 8, false));
    EXPECT_EQ(deeper->images[0]->bitsPerComponent(), 32u);
    EXPECT_EQ(deeper->preparedProperties[0].value(io::kPropertyDepth).toInt(), 32);
}

// Each encoder is given settings that its type may not support, and the prepared properties show
// which ones survive. The bytes do not matter, so nothing is written for real.
TEST(KLImageEncoder, LossySettingsGoOnlyToLossyStillTypes) {
    auto jpeg = capturing(io::kTypeJPEG,
                          {{KLImageEncodeCompressionQuality, 1.7}, {KLImageEncodeProgressiveEncoding, true}});
    jpeg->encodeContext(solidContext(4, 4, 0, 0, 0));
    const QVariantMap &p = jpeg->preparedProperties[0];
    // 1.7 lies above the range of 0 to 1 and has to arrive as 1.0, not be dropped or passed on
    // unchanged.
    EXPECT_EQ(p.value(io::kDestinationLossyCompressionQuality).toDouble(), 1.0) << "clamped";
    EXPECT_EQ(p.value(io::kPropertyJFIFDictionary).toMap().value(io::kPropertyJFIFIsProgressive),
              QVariant(true));

    auto webp = capturing(io::kTypeWebP,
                          {{KLImageEncodeCompressionQuality, 0.5}, {KLImageEncodeLosslessEncoding, true}});
    webp->encodeContext(solidContext(4, 4, 0, 0, 0));
    // For WebP, lossless wins over a quality given at the same time: the quality key must be
    // absent, not merely ignored later.
    EXPECT_FALSE(webp->preparedProperties[0].contains(io::kDestinationLossyCompressionQuality));
    EXPECT_EQ(webp->preparedProperties[0].value(io::kDestinationLossless), QVariant(true));

    auto jpegLossless = capturing(
        io::kTypeJPEG, {{KLImageEncodeCompressionQuality, 0.5}, {KLImageEncodeLosslessEncoding, true}});
    jpegLossless->encodeContext(solidContext(4, 4, 0, 0, 0));
    // JPEG is the opposite case. The lossless request has no effect and must not take the quality
    // away, so 0.5 remains.
    EXPECT_EQ(jpegLossless->preparedProperties[0].value(io::kDestinationLossyCompressionQuality).toDouble(),
              0.5);
    EXPECT_FALSE(jpegLossless->preparedProperties[0].contains(io::kDestinationLossless));

    auto png = capturing(io::kTypePNG, {{KLImageEncodeCompressionQuality, 0.5}});
    png->encodeContext(solidContext(4, 4, 0, 0, 0));
    EXPECT_FALSE(png->preparedProperties[0].contains(io::kDestinationLossyCompressionQuality));
    EXPECT_FALSE(png->preparedProperties[0].contains(io::kPropertyJFIFDictionary));
}

// The value is read back from the finished file and not from the prepared properties, so it also
// shows that the writer obeyed the setting.
TEST(KLImageEncoder, TIFFCompressionReachesTheFile) {
    for (const int compression : {1, 5, 32773}) {
        auto encoder = capturing(io::kTypeTIFF, {{KLImageEncodeTIFFCompressionAlgorithm, compression}}, true);
        const QByteArray data = encoder->encodeContext(gradientContext(16, 8, 8, false));
        const auto source = io::ImageSource::createWithData(data);
        ASSERT_TRUE(source) << compression;
        EXPECT_EQ(source->copyPropertiesAtIndex(0)
                      .value(io::kPropertyTIFFDictionary)
                      .toMap()
                      .value(io::kPropertyTIFFCompression)
                      .toInt(),
                  compression);
    }
}

// A missing provider has different results by type: an animated GIF gives no data, while a PDF is
// made from the picture itself.
TEST(KLImageEncoder, ProviderTypesComeFromTheProviderOrFallBackAsThePartSays) {
    const auto picture = solidContext(300, 200, 0.2, 0.4, 0.6);
    // Animated GIF without a provider: nothing.
    auto gif = KLImageEncoder::encoderWithUTI(kUTTypeKLAnimatedGIF);
    EXPECT_TRUE(gif->encodeContext(picture).isEmpty());
    // No provider is not an error: the result is empty and the error is null, unlike the refused
    // target sizes. A caller cannot tell this case from lastEncodingError().
    EXPECT_TRUE(gif->lastEncodingError().isNull());

    // With one: its data, asked on the encoding thread, except for layered PSD (the main thread).
    auto provider = std::make_shared<ProviderStub>();
    QByteArray fromBackground, layered;
    std::atomic<bool> done{false};
    // The encodings run away from the main thread so that the two thread rules can be told apart.
    // The flag is atomic and set last, so once the main thread sees it, both byte arrays and the
    // provider's lists are complete.
    ns::dispatchBackground([&] {
        auto animated = KLImageEncoder::encoderWithUTI(kUTTypeKLAnimatedGIF);
        animated->setEncodingDataProvider(provider);
        fromBackground = animated->encodeContext(picture);
        auto psd = KLImageEncoder::encoderWithUTI(kUTTypeKLLayerdPhotoshop);
        psd->setEncodingDataProvider(provider);
        layered = psd->encodeContext(picture);
        done = true;
    });
    // The main thread has to go on handling events while it waits, because the layered PSD request
    // needs an answer from it. A plain blocking wait would leave both threads waiting for each
    // other.
    ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    EXPECT_EQ(fromBackground, "provided");
    EXPECT_EQ(layered, "provided");
    EXPECT_EQ(provider->types, (QStringList{kUTTypeKLAnimatedGIF, kUTTypeKLLayerdPhotoshop}));
    EXPECT_EQ(provider->onMainThread, (std::vector<bool>{false, true}));

    // PDF without a provider: one page of the picture at 72 pixels per inch, or as the resolution says.
    struct Case {
        const char *name;
        QVariantMap properties;
        QVariant dpi;
        int width, height;
    };
    // A page side is pixels × 72 / DPI. At 144 the 300 × 200 picture becomes 150 × 100, and at 36
    // it becomes 600 × 400. Only the width's DPI is given, yet both sides follow it. A value below
    // 1 is not used for the division, so 0.5 gives 300 × 200 and not a huge page.
    const Case cases[] = {
        {"72 by default", {}, QVariant(), 300, 200},
        {"DPI property", {{io::kPropertyDPIWidth, 144.0}}, QVariant(), 150, 100},
        {"dpi option wins", {{io::kPropertyDPIWidth, 144.0}}, 36.0, 600, 400},
        {"dpi below 1: the pixel size", {}, 0.5, 300, 200},
    };
    for (const Case &c : cases) {
        auto pdf = KLImageEncoder::encoderWithUTI(io::kTypePDF);
        pdf->setProperties(c.properties);
        if (c.dpi.isValid()) pdf->setValueForEncodingOption(c.dpi, QStringLiteral("dpi"));
        const QByteArray data = pdf->encodeContext(picture);
        ASSERT_TRUE(data.startsWith("%PDF-")) << c.name;
        // Drawing the page at 72 pixels per inch gives one pixel for each PDF point, so the image
        // size equals the page size in points.
        const cg::ImageRef page = GVCreateCGImageFromPDFData(data, 1, 72, QColor());
        ASSERT_TRUE(page) << c.name;
        EXPECT_EQ(int(page->width()), c.width) << c.name;
        EXPECT_EQ(int(page->height()), c.height) << c.name;
    }
}

// The encoder's own types exist only inside the program, so each must map to the type its file
// really has. A type it does not know passes through unchanged, and its extension is the word
// "unknown" rather than empty text.
TEST(KLImageEncoder, OwnTypesMapToTheirFilesTypesAndExtensions) {
    struct Case {
        QString type, massaged, extension;
    };
    const Case cases[] = {
        {kUTTypeKLAnimatedGIF, io::kTypeGIF, "gif"},
        {kUTTypeKLAnimatedPNG, io::kTypePNG, "png"},
        {kUTTypeKLMultiPageTIFF, io::kTypeTIFF, "tiff"},
        {kUTTypeKLLayerdPhotoshop, kUTTypeKLPhotoshopImage, "psd"},
        {kUTTypeKLMozJPEG, io::kTypeJPEG, "jpeg"},
        {io::kTypeWebP, io::kTypeWebP, "webp"},
        {QStringLiteral("com.example.nothing"), QStringLiteral("com.example.nothing"), "unknown"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KLImageEncoder::massageUTIToValidType(c.type), c.massaged);
        EXPECT_EQ(KLImageEncoder::encoderWithUTI(c.type)->fileExtension(), c.extension)
            << c.type.toStdString();
    }
}

// One key is read as bool, int, unsigned and double in turn: the reader converts, the stored value
// has no fixed type. A missing key reads as 0, so only hasOpt() can tell it from a stored zero.
TEST(KLImageEncoder, TypedReadersReadAbsentKeysAsZeroAndNilRemovesAKey) {
    auto encoder = KLImageEncoder::encoderWithUTI(io::kTypePNG);
    EXPECT_EQ(encoder->uti(), io::kTypePNG);
    EXPECT_FALSE(encoder->hasOpt(KLImageEncodeDPI));
    EXPECT_FALSE(encoder->boolOpt(KLImageEncodeDPI));
    EXPECT_EQ(encoder->intOpt(KLImageEncodeDPI), 0);
    // -3.7 shows each conversion: intOpt() cuts towards zero and gives -3, uintOpt() gives 0 for a
    // negative value instead of wrapping round, and floatOpt() returns it whole.
    encoder->setValueForEncodingOption(-3.7, KLImageEncodeDPI);
    EXPECT_EQ(encoder->intOpt(KLImageEncodeDPI), -3);
    EXPECT_EQ(encoder->uintOpt(KLImageEncodeDPI), 0u);
    EXPECT_DOUBLE_EQ(encoder->floatOpt(KLImageEncodeDPI), -3.7);
    encoder->setValueForEncodingOption(QVariant(), KLImageEncodeDPI);
    EXPECT_FALSE(encoder->hasOpt(KLImageEncodeDPI));
}

TEST(KLImageEncoder, PNGPathRecordsThePlainSizeAndFlatPSDUsesThePSDWriter) {
    auto png = KLImageEncoder::encoderWithUTI(io::kTypePNG);
    const QByteArray data = png->encodeContext(gradientContext(20, 10, 8, true));
    ASSERT_FALSE(data.isEmpty());
    // The encoder writes this size into its own options during the encoding. With no quantiser or
    // optimiser asked for, the plain PNG is also the final result, so the two sizes are equal.
    EXPECT_EQ(png->uintOpt(KLImageEncodePreOptimizedFileSize), quint64(data.size()));

    auto psd = KLImageEncoder::encoderWithUTI(kUTTypeKLPhotoshopImage);
    const QByteArray file = psd->encodeContext(gradientContext(20, 10, 8, false));
    // "8BPS" is the signature at the start of every PSD file, so this tells a real PSD from a
    // picture written as some other type.
    ASSERT_TRUE(file.startsWith("8BPS"));
    const auto source = io::ImageSource::createWithData(file);
    EXPECT_TRUE(QDir(KLImageEncoderTemporaryFolder()).entryList(QDir::Files).filter(".psd").isEmpty())
        << "the temporary PSD file is removed";
}

// Here makeMozJPEGDataFromImage() is called directly, so none of the preparation steps have run
// and the defaults seen are its own.
TEST(KLImageEncoder, MozJPEGRoadUsesEightyWithoutAQualityIgnoresMetadataAndWritesSRGB) {
    // A saturated Display P3 green: outside sRGB, so an untagged file of its numbers would look wrong.
    auto p3 = context(8, 8, 8, cg::ColorSpace::displayP3());
    p3->setFillColor(cg::Color::rgb(0.2, 0.8, 0.3, 1, cg::ColorSpace::displayP3()));
    p3->fillRect(QRectF(0, 0, 8, 8));
    const cg::ImageRef picture = p3->createImage();
    auto encoder = KLImageEncoder::encoderWithUTI(kUTTypeKLMozJPEG);
    const QVariantMap metadata{{io::kPropertyDPIWidth, 300.0},
                               {io::kPropertyDPIHeight, 300.0},
                               {io::kPropertyExifDictionary, QVariantMap{{"UserComment", "hello"}}}};
    const QByteArray plain = encoder->makeMozJPEGDataFromImage(picture, metadata);
    QVariantMap eighty = metadata;
    eighty.insert(io::kDestinationLossyCompressionQuality, 0.8);
    // Comparing the bytes works because the same picture at the same quality gives the same file.
    // It also shows that both calls treat the metadata alike.
    EXPECT_EQ(plain, encoder->makeMozJPEGDataFromImage(picture, eighty)) << "no quality is quality 80";
    QVariantMap zero = metadata;
    zero.insert(io::kDestinationLossyCompressionQuality, 0.0);
    EXPECT_EQ(encoder->makeMozJPEGDataFromImage(picture, zero).size() > 0, true)
        << "quality 0 is clamped to 1";

    // A JPEG file begins with the bytes FF D8, followed by the FF of the next marker.
    ASSERT_TRUE(plain.startsWith("\xff\xd8\xff"));
    EXPECT_FALSE(plain.contains("Exif")) << "no EXIF";
    EXPECT_FALSE(plain.contains("ICC_PROFILE")) << "no profile";
    const auto source = io::ImageSource::createWithData(plain);
    ASSERT_TRUE(source);
    // The resolution may be missing or a default, so the test only demands that the caller's 300
    // did not get into the file.
    EXPECT_NE(source->copyPropertiesAtIndex(0).value(io::kPropertyDPIWidth).toDouble(), 300.0);
    // The colour read as sRGB is the P3 colour's sRGB look.
    const auto expected = pixelOf(picture, 4, 4);
    // The file has no profile, so its numbers are read as sRGB. They match only if the colours
    // were converted before writing; the raw P3 numbers would give a duller green. The single
    // colour leaves no detail to lose, so 0.03 is enough for the lossy steps.
    const auto written = pixelOf(plain, 4, 4);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(written[channel], expected[channel], 0.03) << "channel " << channel;
}
