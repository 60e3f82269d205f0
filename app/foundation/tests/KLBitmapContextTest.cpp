/*
 * Checks the depth, bitmap info, colour space and pixel values of the contexts and images that the
 * KLCG and KLCreate functions return. A test usually draws a small known shape, passes it through
 * one conversion and reads back properties or single pixels. Failure paths are checked in pairs: a
 * null result, and the line that a LogCapture picked up while it was in scope. The tests share no
 * state, so they can run in any order.
 */
#include "foundation/KLBitmapContext.h"
#include "foundation/GVBitmapContext.h"
#include "ns/Log.h"
#include "ns/tests/LogTestSupport.h"

#include <QBuffer>
#include <QImageWriter>
#include <QStringList>
#include <gtest/gtest.h>

using namespace cg;

namespace {
// Paints only the left half: size 4 gives two red columns and two untouched ones. Callers rely on
// pixel (0, 0) being red, and since the fill spans the full height this holds whichever way the
// rows run.
ImageRef redSquare(size_t size) {
    const auto ctx = KLCGBitmapContextCreate8(KLSharedSRGBColorSpace(), double(size), double(size));
    ctx->setFillColor(Color::rgb(1, 0, 0));
    ctx->fillRect(QRectF(0, 0, double(size) / 2, double(size)));
    return ctx->createImage();
}
} // namespace

TEST(KLBitmapContext, CreatorsByBitsPerComponent) {
    struct Case {
        size_t bpcAsked;
        ColorSpaceRef space;
        size_t bpc;
        BitmapInfo info;
    };
    // An odd depth is not refused here: 12 is raised to 16, 24 to 32, and 64 falls back to 8. The
    // bitmap info depends on the space as well as on the depth, so depth 8 appears with three
    // different values.
    const Case cases[] = {
        {8, ColorSpace::sRGB(), 8, 0x4001},         {12, ColorSpace::sRGB(), 16, 0x1001},
        {24, ColorSpace::sRGB(), 32, 0x2101},       {64, ColorSpace::sRGB(), 8, 0x4001},
        {8, ColorSpace::deviceGray(), 8, 1},        {8, ColorSpace::genericCMYK(), 8, 0},
        {16, ColorSpace::deviceGray(), 16, 0},      {32, ColorSpace::deviceGray(), 32, 0x101},
        {32, ColorSpace::genericCMYK(), 32, 0x100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bpcAsked);
        const auto ctx = KLCGBitmapContextCreateWithBPC(c.space, c.bpcAsked, 4, 4);
        // ASSERT rather than EXPECT, because the next lines dereference the context.
        ASSERT_TRUE(ctx);
        EXPECT_EQ(ctx->bitsPerComponent(), c.bpc);
        EXPECT_EQ(ctx->bitmapInfo(), c.info);
    }
    const auto grey = KLCGBitmapContextCreate8(ColorSpace::deviceGray(), 2, 2);
    // Two components of 8 bits each make 16.
    EXPECT_EQ(grey->bitsPerPixel(), 16u) << "grey plus alpha";
    // A space that cannot be an output gives an sRGB context.
    const auto lab =
        KLCGBitmapContextCreateWithBPC(ColorSpace::createWithName(ColorSpaceName::GenericLab), 8, 2, 2);
    ASSERT_TRUE(lab);
    EXPECT_TRUE(ColorSpace::equal(lab->colorSpace(), KLSharedSRGBColorSpace()));
    EXPECT_FALSE(KLCGColorSpaceSupportsOutput(nullptr));

    // Compared with the sRGB rows of the table, only the last hex digit changes, for example
    // 0x4006 against 0x4001 at depth 8.
    EXPECT_EQ(KLCGBitmapContextCreateSkipAlpha(ColorSpace::sRGB(), 8, 2, 2)->bitmapInfo(), 0x4006u);
    EXPECT_EQ(KLCGBitmapContextCreateSkipAlpha(ColorSpace::sRGB(), 16, 2, 2)->bitmapInfo(), 0x1005u);
    EXPECT_EQ(KLCGBitmapContextCreateSkipAlpha(ColorSpace::sRGB(), 32, 2, 2)->bitmapInfo(), 0x2105u);
    // Capturing starts only now, so the single line expected below can come from no earlier call.
    // Unlike KLCGBitmapContextCreateWithBPC, this creator refuses 12 instead of raising it to 16.
    LogCapture log;
    EXPECT_FALSE(KLCGBitmapContextCreateSkipAlpha(ColorSpace::sRGB(), 12, 2, 2));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0], "KLCGBitmapContextCreateSkipAlpha invalid bits per component: 12");
}

TEST(KLBitmapContext, ImageConversions) {
    // A null image gives an empty rectangle, so callers may ask without a check of their own.
    EXPECT_EQ(KLCGImageGetCGRect(nullptr), QRectF(0, 0, 0, 0));
    const ImageRef image = redSquare(4);
    EXPECT_EQ(KLCGImageGetCGRect(image), QRectF(0, 0, 4, 4));
    EXPECT_EQ(KLCreateCGImageFromImageWithBitsPerComponent(image, 8), image) << "the same object";
    const ImageRef wide = KLCreateCGImageFromImageWithBitsPerComponent(image, 16);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->bitsPerComponent(), 16u);
    EXPECT_EQ(wide->bitmapInfo(), 0x1001u);
    EXPECT_EQ(KLCreateCGImageFromImageWithBitsPerComponent(image, 32)->bitsPerComponent(), 32u);
    LogCapture log;
    // A depth of 64 fails here, although KLCGBitmapContextCreateWithBPC answers the same number
    // with an 8-bit context.
    EXPECT_FALSE(KLCreateCGImageFromImageWithBitsPerComponent(image, 64));
    // value(0) gives an empty string when nothing was logged, so a missing line fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(log.lines.value(0),
              "KLCreateCGImageFromImageWithBitsPerComponent failed to create context with bpc of 64");

    // Going from 4 by 4 to 8 by 2 shows that both sides are taken as given and the proportions are
    // not kept.
    const ImageRef scaled = KLCreateScaledCGImageToSize(image, 8, 2);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width(), 8u);
    EXPECT_EQ(scaled->height(), 2u);
    const auto fromImage = KLCreateCGContextRefFromImage(wide);
    ASSERT_TRUE(fromImage);
    EXPECT_EQ(fromImage->bitsPerComponent(), 16u);
    // Full 16-bit red in the painted half proves that the pixels came along, not just the depth.
    EXPECT_EQ(KLPixelForPointInContext16(fromImage, 0, 0).r, 65535);

    const ImageRef p3 = KLCreateCGImageWithMatchToColorSpace(image, ColorSpace::displayP3());
    ASSERT_TRUE(p3);
    EXPECT_TRUE(ColorSpace::equal(p3->colorSpace(), ColorSpace::displayP3()));
    EXPECT_LT(p3->constData()[0], 255) << "sRGB red is not full red in Display P3";
    // Tagging changes the meaning of the numbers, not the numbers. The comparison is of data
    // addresses, so it also shows that the two images share one buffer.
    const ImageRef tagged = KLCreateCGImageWithTaggedColorSpace(image, ColorSpace::displayP3());
    EXPECT_EQ(tagged->constData(), image->constData()) << "pixels unchanged";
    const ImageRef greyTagged = KLCreateCGImageWithTaggedColorSpace(image, ColorSpace::deviceGray());
    ASSERT_TRUE(greyTagged) << "a refused tag falls back to matching";
    EXPECT_EQ(greyTagged->colorSpace()->model(), ColorSpaceModel::Monochrome);
}

TEST(KLBitmapContext, ContextCopies) {
    const auto ctx = KLCGBitmapContextCreate16(ColorSpace::displayP3(), 6, 6);
    // The fill colour is given in the context's own space, so it is stored without conversion as
    // full green.
    ctx->setFillColor(Color::rgb(0, 1, 0, 1, ColorSpace::displayP3()));
    ctx->fillRect(QRectF(3, 3, 3, 3));
    const auto srgb = KLCGBitmapContextCreateSRGBCopy(ctx);
    ASSERT_TRUE(srgb);
    EXPECT_EQ(srgb->bitsPerComponent(), 16u);
    EXPECT_TRUE(ColorSpace::equal(srgb->colorSpace(), KLSharedSRGBColorSpace()));
    // Full Display P3 green lies outside sRGB, so after conversion the green channel sits at the
    // 16-bit maximum.
    EXPECT_EQ(KLPixelForPointInContext16(srgb, 4, 4).g, 65535);
    // The frame is exactly the filled square, so pixel (0, 0) of the part must be opaque. A wrong
    // offset would pick up transparent pixels instead.
    const auto part = KLCGBitmapContextCreateContextFromFrame(ctx, QRectF(3, 3, 3, 3));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width(), 3u);
    EXPECT_EQ(KLPixelForPointInContext16(part, 0, 0).a, 65535);
    const auto sharing = KLCGBitmapContextCopySharingData(ctx);
    ASSERT_TRUE(sharing);
    // Equal addresses mean that both contexts use one pixel buffer, so drawing through either
    // changes what the other shows.
    EXPECT_EQ(sharing->constData(), ctx->constData());
    EXPECT_EQ(sharing->bitmapInfo(), ctx->bitmapInfo());
}

TEST(KLBitmapContext, OutOfGamutMask) {
    const auto ctx = KLCGBitmapContextCreate8(KLSharedSRGBColorSpace(), 4, 1);
    ctx->setFillColor(Color::rgb(0.2, 0.4, 0.6));
    // Fills the first two of four pixels. The colour is in the same space the mask is made for,
    // and such pixels get 255 while the untouched ones get 0.
    ctx->fillRect(QRectF(0, 0, 2, 1));
    const ImageRef mask = KLCreateCGImageWithOutOfGamutMaskFrom(ctx->createImage(), KLSharedSRGBColorSpace());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->bitsPerPixel(), 8u);
    EXPECT_EQ(mask->colorSpace()->model(), ColorSpaceModel::Monochrome);
    // At 8 bits per pixel and a single row, m[i] is pixel i and no row stride is needed.
    const uint8_t *m = mask->constData();
    EXPECT_EQ(m[0], 255);
    EXPECT_EQ(m[1], 255);
    EXPECT_EQ(m[2], 0) << "transparent";
    EXPECT_EQ(m[3], 0);
}

TEST(KLBitmapContext, DecodingData) {
    // The picture is encoded in memory, so the test needs no image on disk. Unequal sides, 3 by 2,
    // would reveal swapped width and height.
    QImage source(3, 2, QImage::Format_ARGB32);
    source.fill(QColor(10, 20, 30, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(source));
    QVariantMap properties;
    const ImageRef image = KLCreateImageFromDataWithHintGettingProperties(png, "public.png", &properties);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 3u);
    EXPECT_EQ(properties.value("PixelWidth").toULongLong(), 3u);
    EXPECT_EQ(properties.value("PixelHeight").toULongLong(), 2u);
    LogCapture log;
    EXPECT_FALSE(KLCreateImageFromData(QByteArray("definitely not an image")));
    EXPECT_EQ(log.lines.value(0), "Could not turn the file into an image");
}
