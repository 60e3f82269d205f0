/*
 * Checks the helpers that carry, convert, scale and encode images, using small solid pictures
 * whose pixels can be worked out by hand. Tests build an image from a QImage or a bitmap context,
 * pass it through one helper, then read back sizes, bytes or colour models. Bitmap contexts store
 * the top row first while drawing coordinates run upwards, which matters wherever raw bytes are
 * indexed. Ownership is tested too: the carrier must hold its image but not its user info, and
 * copied pixels must survive later drawing.
 */
#include "ci/CIContext.h"
#include "foundation/GVCGImage.h"
#include "foundation/GVImageConversions.h"
#include "foundation/KLNSImageAdditions.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

cg::ImageRef solidImage(int w, int h, QColor color) {
    QImage q(w, h, QImage::Format_RGBA8888_Premultiplied);
    q.fill(color);
    return cg::Image::createFromQImage(q);
}

// The bounding box of the opaque pixels of a Qt image (top-left origin).
QRect opaqueBounds(const QImage &image) {
    // A default QRect is null and uniting with it returns the other rectangle, so the first opaque
    // pixel starts the box. If no pixel qualifies, the result stays null.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

TEST(GVCGImage, CarrierKeepsImageExtentAndAWeakUserInfo) {
    cg::ImageRef image = solidImage(30, 20, Qt::red);
    GVCGImagePtr carrier = GVCGImage::imageWithCGImage(image);
    EXPECT_EQ(carrier->extent(), QRectF(0, 0, 30, 20));
    // Passing the carrier its own image must not drop the last reference before the new one is
    // taken.
    carrier->setImage(carrier->image()); // the same image again stays alive
    EXPECT_EQ(carrier->image().get(), image.get());
    carrier->setExtent(QRectF(5, 6, 7, 8));
    EXPECT_EQ(carrier->extent(), QRectF(5, 6, 7, 8));
    EXPECT_EQ(GVCGImage::imageWithCGImage(image, QRectF(1, 2, 3, 4))->extent(), QRectF(1, 2, 3, 4));
    {
        auto info = std::make_shared<int>(42);
        carrier->setUserInfo(info);
        EXPECT_EQ(carrier->userInfo().get(), info.get());
    }
    // The block above held the only owning pointer, so a weak reference now yields null; a strong
    // one would still return 42.
    EXPECT_EQ(carrier->userInfo(), nullptr);
    EXPECT_EQ(carrier->debugQuickLookObject().size(), QSize(30, 20));
    carrier->setImage(nullptr);
    EXPECT_EQ(carrier->image(), nullptr);
}

// The square's side is the requested side or the longer source edge, whichever is smaller, so
// small images are not enlarged. For example, 32 by 64 at 48 scales by 0.75 to 24 by 48 and is
// centred at x (48 - 24) / 2 = 12.
TEST(KLNSImageAdditions, SquareThumbnails) {
    struct Case {
        QSize source;
        double side;
        QSize square;
        QRect drawn; // top-left origin
    } cases[] = {
        {{64, 32}, 128, {64, 64}, {0, 16, 64, 32}},
        {{256, 128}, 128, {128, 128}, {0, 32, 128, 64}},
        {{32, 64}, 48, {48, 48}, {12, 0, 24, 48}},
    };
    for (const auto &c : cases) {
        QImage source(c.source, QImage::Format_RGBA8888_Premultiplied);
        source.fill(Qt::blue);
        QImage thumb = scaledCenteredImageWithMaxWidthHeight(source, c.side, QImage(), Qt::black);
        EXPECT_EQ(thumb.size(), c.square);
        EXPECT_EQ(opaqueBounds(thumb), c.drawn) << c.source.width() << "x" << c.source.height();
    }
}

TEST(KLNSImageAdditions, ConversionsAndRepresentations) {
    QImage q = imageWithCGImage(solidImage(3, 2, QColor(255, 0, 0)));
    EXPECT_EQ(q.size(), QSize(3, 2));
    QImage inverted = invertedImage(q);
    ASSERT_FALSE(inverted.isNull());
    EXPECT_EQ(QColor(inverted.pixel(0, 0)), QColor(0, 255, 255));
    EXPECT_EQ(CIImage(q)->extent(), QRectF(0, 0, 3, 2));

    QIcon one;
    one.addPixmap(QPixmap::fromImage(q));
    // A single size has to come through unchanged, while the two-size icon below keeps only 12 by
    // 8.
    EXPECT_EQ(removeAllButLargestRepresentation(one).availableSizes(), one.availableSizes());
    QIcon many;
    many.addPixmap(QPixmap::fromImage(q));
    many.addPixmap(QPixmap::fromImage(q.scaled(12, 8)));
    EXPECT_EQ(removeAllButLargestRepresentation(many).availableSizes(), QList<QSize>{QSize(12, 8)});

    EXPECT_TRUE(klImageContentTypes().contains(io::kTypePNG));

    auto ctx = cg::BitmapContext::create(nullptr, 4, 4, 8, 0, cg::ColorSpace::sRGB(),
                                         cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big);
    drawAtPoint(q, *ctx, QPointF(1, 0));
    // y-up: the image covers rows 0 and 1 from the bottom, columns 1 to 3.
    const uint8_t *bottomRow = ctx->constData() + 3 * ctx->bytesPerRow();
    // Byte offsets are column × 4 plus channel, with red at 0 and alpha at 3. Column 0 stays clear
    // because the image was drawn from x 1.
    EXPECT_EQ(bottomRow[0 * 4 + 3], 0);
    EXPECT_EQ(bottomRow[1 * 4 + 0], 255);
    EXPECT_EQ(ctx->constData()[1 * 4 + 3], 0); // the top row stays clear
}

TEST(GVImageConversions, CopiesScalingAndColourSpaces) {
    auto ctx = cg::BitmapContext::create(nullptr, 2, 2, 8, 0, cg::ColorSpace::sRGB(),
                                         cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big);
    ctx->setFillColor(cg::Color::rgb(0, 1, 0));
    ctx->fillAll();
    // Both images are taken while the context is green. The later red fill then shows whether
    // either still shares the context's pixels: red must stay 0 and green 255.
    cg::ImageRef shared = ci::CIContext::context()->createCGImage(ci::CIImage::imageWithCGBitmapContext(ctx),
                                                                  QRectF(0, 0, 2, 2));
    cg::ImageRef copy = GVCGImageCreateRealCopy(ctx->createImage());
    ASSERT_TRUE(copy);
    ctx->setFillColor(cg::Color::rgb(1, 0, 0));
    ctx->fillAll();
    EXPECT_EQ(copy->constData()[0], 0);
    EXPECT_EQ(copy->constData()[1], 255);
    EXPECT_EQ(copy->width(), 2u);
    EXPECT_EQ(shared->constData()[1], 255);

    // Width and height scale separately, so the square source becomes 6 by 4 without keeping its
    // proportions.
    cg::ImageRef scaled = GVCreateScaledCGImageToSize(copy, 6, 4);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width(), 6u);
    EXPECT_EQ(scaled->height(), 4u);
    EXPECT_EQ(scaled->bitsPerComponent(), 8u);

    cg::ImageRef grey = GVCreateCGImageWithTaggedColorSpace(copy, cg::ColorSpace::genericGrayGamma22());
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->colorSpace()->model(), cg::ColorSpaceModel::Monochrome); // converted, not re-tagged
    cg::ImageRef p3 = GVCreateCGImageWithMatchToColorSpace(copy, cg::ColorSpace::displayP3());
    ASSERT_TRUE(p3);
    EXPECT_LT(p3->constData()[1], 255); // sRGB green is inside P3
}

TEST(GVImageConversions, EncodingIntoFileData) {
    cg::ImageRef image = solidImage(5, 4, Qt::green);
    const QByteArray png = KLImageDataFromImageRefWithType(image, io::kTypePNG, {});
    ASSERT_FALSE(png.isEmpty());
    // The type is detected from the encoded bytes, so data in another format would fail here even
    // if the call reported success.
    EXPECT_EQ(io::typeFromSignature(png), io::kTypePNG);
    auto source = io::ImageSource::createWithData(png);
    ASSERT_TRUE(source);
    // An unknown type gives empty data rather than falling back to another format, so callers can
    // test for failure with isEmpty.
    EXPECT_TRUE(KLImageDataFromImageRefWithType(image, QStringLiteral("public.unknown"), {}).isEmpty());
}
