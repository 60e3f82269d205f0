/*
 * Draws into bitmaps and reads the pixels back, which checks the draw context and the graphics
 * state helpers together. A draw context owns one bitmap for its whole life, and images taken from
 * it are snapshots. Drawing reaches the bitmap either through a block that receives it or by
 * making it the current context for a while. The tests therefore also check that the current
 * context and the drawing state are put back afterwards.
 */
#include "foundation/KLDrawContext.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/KLGraphicsState.h"
#include "ns/Log.h"

#include <QStringList>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace cg;

TEST(KLDrawContext, SizeAndScale) {
    // Ten units at scale 2 make a bitmap of 20 by 20 pixels; size() reports pixels, while
    // unscaledSize() and bounds() stay in units.
    const auto draw = KLDrawContext::drawContextWithSize(QSizeF(10, 10), 2);
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->size(), QSizeF(20, 20));
    EXPECT_EQ(draw->unscaledSize(), QSizeF(10, 10));
    EXPECT_EQ(draw->bounds(), QRectF(0, 0, 10, 10));
    EXPECT_EQ(draw->contextScale(), 2.0);
    EXPECT_EQ(draw->context()->bitmapInfo(), 0x2002u);
    draw->drawInContextWithBlock([](BitmapContext &ctx) {
        ctx.setFillColor(Color::rgb(0, 0, 1));
        // The rectangle is given in units, so it fills all 20 by 20 pixels only if the context
        // already carries the scale; the loop below confirms this for every pixel.
        ctx.fillRect(QRectF(0, 0, 10, 10));
    });
    const ImageRef image = draw->CGImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 20u);
    EXPECT_EQ(image->height(), 20u);
    const QImage q = draw->NSImage();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(qAlpha(q.pixel(x, y)), 255) << x << "," << y;
    EXPECT_EQ(draw->NSImage().size(), QSize(20, 20));
    // The retina image reports its size in units, 20 / 2 = 10, where the plain one reports 20
    // pixels.
    EXPECT_EQ(draw->NSRetinaImage().deviceIndependentSize(), QSizeF(10, 10));
    // The snapshot does not follow later drawing.
    draw->drawInContextWithBlock([](BitmapContext &ctx) { ctx.clearRect(QRectF(0, 0, 10, 10)); });
    EXPECT_EQ(image->constData()[3], 255);

    // An empty size gives no context at all.
    EXPECT_FALSE(KLDrawContext::drawContextWithSize(QSizeF(0, 0)));
}

TEST(KLDrawContext, OneShot) {
    const auto draw = KLDrawContext::drawContextWithSize(QSizeF(2, 2));
    const BitmapContextRef first = draw->context();
    try {
        draw->setContext(GVCGBitmapContextCreate(nullptr, 2, 2));
        FAIL() << "a second context is refused";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "There's already a draw context!  This guy is meant to be one-shot.");
    }
    // The refused call must leave the first bitmap in place.
    EXPECT_EQ(draw->context(), first);
    // lockFocus makes the bitmap current until unlockFocus.
    EXPECT_FALSE(GVCurrentCGContext());
    draw->lockFocus();
    EXPECT_EQ(GVCurrentCGContext(), first);
    draw->unlockFocus();
    EXPECT_FALSE(GVCurrentCGContext());
}

TEST(KLDrawContext, TIFFOfOnePixel) {
    const auto draw = KLDrawContext::drawContextWithSize(QSizeF(1, 1));
    draw->drawInContextWithBlock([](BitmapContext &ctx) {
        ctx.setFillColor(Color::rgb(1, 0, 0));
        ctx.fillRect(QRectF(0, 0, 1, 1));
    });
    const QByteArray tiff = draw->TIFFRepresentation();
    ASSERT_GE(tiff.size(), 8);
    // The length is passed explicitly because the fourth byte is zero and would otherwise end the
    // literal early. "II" marks little-endian data, which is why all later reads use that order.
    EXPECT_EQ(tiff.left(4), QByteArray("II*\0", 4));
    const auto *bytes = reinterpret_cast<const uchar *>(tiff.constData());
    // Bytes 4 to 7 of a TIFF header hold the offset of the first directory.
    const quint32 ifd = qFromLittleEndian<quint32>(bytes + 4);
    ASSERT_LT(ifd + 2, quint32(tiff.size()));
    const quint16 count = qFromLittleEndian<quint16>(bytes + ifd);
    quint32 width = 0, height = 0, offset = 0;
    for (quint16 i = 0; i < count; ++i) {
        // The directory starts with a two-byte count, followed by entries of 12 bytes, so entry 1
        // begins at ifd + 14. The tag is at the start of an entry and its value in the last four
        // bytes.
        const uchar *entry = bytes + ifd + 2 + 12 * i;
        const quint16 tag = qFromLittleEndian<quint16>(entry);
        const quint32 value = qFromLittleEndian<quint32>(entry + 8);
        if (tag == 256) width = value;
        if (tag == 257) height = value;
        if (tag == 273) offset = value;
    }
    EXPECT_EQ(width, 1u);
    EXPECT_EQ(height, 1u);
    // Four bytes are read from the pixel data, so the offset must leave room for them.
    ASSERT_LT(offset + 4, quint32(tiff.size()));
    EXPECT_EQ(bytes[offset], 255);
    EXPECT_EQ(bytes[offset + 3], 255);
    EXPECT_FALSE(draw->dataOfType("public.png").isEmpty());
    EXPECT_TRUE(draw->dataOfType("com.example.unknown").isEmpty());
}

TEST(KLGraphicsState, HoldGStateRestores) {
    const auto ctx = GVCGBitmapContextCreate(nullptr, 4, 4);
    KLCGContextHoldGState(ctx, [&] {
        ctx->setFillColor(Color::rgb(1, 0, 0));
        ctx->translateCTM(1, 1);
        ctx->clipToRect(QRectF(0, 0, 1, 1));
    });
    // All three changes made in the block are undone: the transform is the identity again, the
    // clip covers the whole bitmap and the fill is back to opaque black.
    EXPECT_EQ(ctx->getCTM(), QTransform());
    EXPECT_EQ(ctx->clipBoundingBox(), QRectF(0, 0, 4, 4));
    EXPECT_EQ(ctx->fillColor().components(), (std::vector<double>{0, 0, 0, 1}));
    QStringList lines;
    // The sink writes to a local list, so the old one is put back right after the single call
    // under test.
    const auto old = ns::setLogSink([&](const QString &l) { lines << l; });
    // A null context is answered with a log line instead of drawing.
    GVContextSetFillColor(nullptr, Color::rgb(1, 0, 0));
    ns::setLogSink(old);
    EXPECT_EQ(lines, QStringList{"No context passed in GVContextSetColor"});
    GVContextSetStrokeColor(ctx, Color::rgb(0, 1, 0));
    EXPECT_EQ(ctx->strokeColor(), Color::rgb(0, 1, 0));
}

TEST(KLGraphicsState, DrawingClippedToAMask) {
    // A mask opaque on its left half only.
    const auto maskContext = GVCGBitmapContextCreate(nullptr, 4, 4);
    maskContext->setFillColor(Color::rgb(0, 0, 0));
    maskContext->fillRect(QRectF(0, 0, 2, 4));
    const ImageRef mask = maskContext->createImage();
    const auto ctx = GVCGBitmapContextCreate(nullptr, 4, 4);
    KLDrawNSInContextAndClipToMaskUsingBounds(
        ctx, mask,
        [&] {
            // The block receives no context and has to find it as the current one, so the helper
            // must make it current before calling. This is undone afterwards, as the last check
            // shows.
            const cg::ContextRef current = GVCurrentCGContext();
            ASSERT_EQ(current, ctx);
            current->setFillColor(Color::rgb(1, 0, 0));
            current->fillRect(QRectF(0, 0, 4, 4));
        },
        QRectF(0, 0, 4, 4), QRectF(0, 0, 4, 4));
    EXPECT_EQ(GVPixelForPointInContext(ctx, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(GVPixelForPointInContext(ctx, 3, 3), 0u) << "the right half is untouched";
    EXPECT_FALSE(GVCurrentCGContext());
}
