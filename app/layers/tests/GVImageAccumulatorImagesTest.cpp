/*
 * Checks what an accumulator hands out as images, CG contexts and masks: their size, placement and
 * pixels, and whether later drawing shows through them. The tests paint solid rectangles with
 * setImage, extract a result, then inspect its metadata or bytes, or draw it into a second
 * accumulator and sample that with pixelAt. The TEST_P cases run once for each entry of
 * depthCases(), while the mask tests pick their own formats and read mask bytes directly.
 * Coordinates count from the bottom-left, but bitmap rows are stored top first.
 */
#include "AccumulatorTestSupport.h"

#include "ci/CIRect.h"

using namespace accumulator_test;

class AccumulatorImages : public ::testing::TestWithParam<FormatCase> {};

// GoogleTest needs the generated names to be unique, so formatName must give a different string
// for each case.
INSTANTIATE_TEST_SUITE_P(Formats, AccumulatorImages, ::testing::ValuesIn(depthCases()),
                         [](const auto &info) { return formatName(info.param); });

TEST_P(AccumulatorImages, ImageShowsThePixelsAndIsCached) {
    auto acc = make(GetParam(), 8, 6);
    acc->setImage(solid(1, 0, 0, 1), QRectF(2, 1, 3, 2));
    const ci::CIImagePtr image = acc->image();
    EXPECT_EQ(image->extent(), QRectF(0, 0, 8, 6));
    // Nothing is drawn between the two calls, so the same image object has to come back.
    EXPECT_EQ(acc->image(), image);
    // Rendered back through a fresh accumulator: the same pixels.
    auto copy = make(GetParam(), 8, 6);
    copy->setImage(image);
    EXPECT_TRUE(near(pixelAt(*copy, 2, 1), kRed));
    // The rectangle covers x 2 to 4 and y 1 to 2, so (4, 2) is its last pixel and (5, 2) the first
    // one outside.
    EXPECT_TRUE(near(pixelAt(*copy, 4, 2), kRed));
    EXPECT_TRUE(near(pixelAt(*copy, 5, 2), kClear));

    const cg::ImageRef cgImage = acc->CGImage();
    ASSERT_TRUE(cgImage);
    EXPECT_EQ(cgImage->width(), 8u);
    EXPECT_EQ(acc->CGImage(), cgImage);
}

TEST_P(AccumulatorImages, CopiesKeepTheirPixelsAndSharedImagesFollow) {
    auto acc = make(GetParam(), 8, 8);
    acc->setImage(solid(1, 0, 0, 1), QRectF(0, 0, 8, 8));
    const cg::ImageRef full = acc->CGImageFullCopyFromRect(QRectF(2, 2, 3, 3));
    const ci::CIImagePtr snapshot = acc->imageWithExtent(QRectF(2, 2, 3, 3));
    const cg::ImageRef shared = acc->createCGImageWithNoFaults();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width(), 3u);
    EXPECT_EQ(snapshot->extent(), QRectF(2, 2, 3, 3));
    EXPECT_EQ(bool(shared), !acc->useSurface()) << "only CG memory has shared images";

    // Overpainting red with blue separates the two kinds of result: a copy still reads red, an
    // image sharing the memory reads blue.
    acc->setImage(solid(0, 0, 1, 1), QRectF(0, 0, 8, 8));
    auto check = make(GetParam(), 8, 8);
    check->setImage(snapshot, QRectF(2, 2, 3, 3));
    EXPECT_TRUE(near(pixelAt(*check, 3, 3), kRed)) << "the snapshot kept its pixels";
    // The snapshot kept its origin and is sampled at (3, 3), but a CG image has no origin, so the
    // 3 × 3 copy is sampled at (0, 0).
    check->setCGImage(full);
    EXPECT_TRUE(near(pixelAt(*check, 0, 0), kRed)) << "the full copy kept its pixels";
    if (shared) {
        check->setCGImage(shared);
        EXPECT_TRUE(near(pixelAt(*check, 7, 7), kBlue)) << "the shared image shows the new pixels";
    }
}

TEST_P(AccumulatorImages, RectanglesOutsideOrUnderAPixel) {
    auto acc = make(GetParam(), 8, 8);
    // Half a pixel of width gives an empty image here, although initWithExtent widens a 0.4 extent
    // to one pixel.
    EXPECT_TRUE(ci::CIRectIsEmpty(acc->imageWithExtent(QRectF(2, 2, 0.5, 4))->extent()));
    EXPECT_TRUE(ci::CIRectIsEmpty(acc->imageWithExtent(QRectF(20, 20, 4, 4))->extent()));
    // Where imageWithExtent returns an empty image, the CG copy returns null, so callers must test
    // it.
    EXPECT_FALSE(acc->CGImageFullCopyFromRect(QRectF(20, 20, 4, 4)));
    // Partly outside: clipped to the extent.
    EXPECT_EQ(acc->imageWithExtent(QRectF(6, -2, 5, 4))->extent(), QRectF(6, 0, 2, 2));
    // x runs from -3 to 2 and y from 6 to 11; inside the 8 × 8 extent that leaves 0 to 2 and 6 to
    // 8, hence 2 × 2.
    const cg::ImageRef clipped = acc->CGImageFullCopyFromRect(QRectF(-3, 6, 5, 5));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->width(), 2u);
    EXPECT_EQ(clipped->height(), 2u);
}

TEST_P(AccumulatorImages, RenderedRectanglesArePlacedAtTheirOrigin) {
    auto acc = make(GetParam(), 8, 8);
    acc->setImage(solid(0, 1, 0, 1), QRectF(4, 4, 2, 2));
    const ci::CIImagePtr part = acc->CIImageWithExtent(QRectF(4, 4, 4, 4));
    EXPECT_EQ(part->extent(), QRectF(4, 4, 4, 4));
    auto check = make(GetParam(), 8, 8);
    check->setImage(part);
    EXPECT_TRUE(near(pixelAt(*check, 5, 5), kGreen));
    EXPECT_TRUE(near(pixelAt(*check, 6, 6), kClear));
    const cg::ImageRef rect = acc->CGImageFromRect(QRectF(4, 4, 2, 1));
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->width(), 2u);
    EXPECT_EQ(rect->height(), 1u);
}

TEST_P(AccumulatorImages, TrimmedBoundsAndCopies) {
    auto acc = make(GetParam(), 16, 16);
    EXPECT_TRUE(acc->trimExtent().isNull());
    const cg::ImageRef empty = acc->createCGImageFullCopyTrimmed();
    ASSERT_TRUE(empty) << "a fully transparent accumulator still gives an image";
    EXPECT_GE(empty->width(), 1u);
    EXPECT_GE(empty->height(), 1u);

    // A quarter alpha shows that faint pixels count as content; only fully transparent borders are
    // trimmed.
    acc->setImage(solid(1, 0, 0, 0.25), QRectF(3, 4, 5, 2));
    EXPECT_EQ(acc->trimExtent(), QRectF(3, 4, 5, 2));
    const cg::ImageRef trimmed = acc->createCGImageFullCopyTrimmed();
    EXPECT_EQ(trimmed->width(), 5u);
    EXPECT_EQ(trimmed->height(), 2u);

    acc->setIgnoreTrimOpts(true);
    EXPECT_EQ(acc->trimExtent(), QRectF(0, 0, 16, 16));
}

TEST_P(AccumulatorImages, SafeContextCopies) {
    auto acc = make(GetParam(), 4, 4);
    acc->setImage(solid(1, 0, 0, 1), QRectF(0, 0, 1, 1));
    const cg::BitmapContextRef context = acc->CGContextSafeCopied();
    ASSERT_TRUE(context);
    if (!acc->useSurface()) {
        // For CG memory this is the live context and no copy, so the test returns before clear()
        // would wipe the pixel.
        EXPECT_EQ(context, acc->drawableContext());
        return;
    }
    EXPECT_NE(context, acc->drawableContext());
    acc->clear();
    // The copy keeps the red pixel in its bottom-left corner (its last row).
    const uint8_t *corner = context->constData() + 3 * context->bytesPerRow();
    // Which byte holds red or alpha depends on the format, so one non-zero byte anywhere in the
    // pixel is enough.
    bool anyNonZero = false;
    for (size_t i = 0; i < context->format().bytesPerPixel(); ++i)
        anyNonZero |= corner[i] != 0;
    EXPECT_TRUE(anyNonZero);
}

TEST(AccumulatorMasks, EightBitMaskTakesTheAlphaByteOfEachLayout) {
    for (ci::CIFormat format :
         {ci::CIFormat::RGBA8, ci::CIFormat::BGRA8, ci::CIFormat::ARGB8, ci::CIFormat::ABGR8}) {
        for (bool surface : {true, false}) {
            SCOPED_TRACE(formatName({format, surface}));
            auto acc = make({format, surface}, 4, 2);
            acc->setImage(solid(1, 1, 1, 0.5), QRectF(0, 0, 2, 2)); // left half
            acc->setImage(solid(0, 0, 1, 1), QRectF(2, 0, 2, 2));   // right half: blue, opaque
            const cg::ImageRef mask = acc->new8BPPCGMask();
            ASSERT_TRUE(mask);
            EXPECT_TRUE(mask->isMask());
            EXPECT_EQ(mask->decode(), (std::vector<double>{1, 0}));
            ASSERT_EQ(mask->bytesPerRow(), 4u);
            // 0.5 × 255 is 127.5, so either rounding is accepted. The blue pixel has red and green
            // at 0, so a mask built from one of those bytes would miss the 255 below.
            EXPECT_NEAR(mask->constData()[0], 128, 1);
            EXPECT_EQ(mask->constData()[3], 255);
            EXPECT_NEAR(mask->constData()[4 + 1], 128, 1);
        }
    }
}

TEST(AccumulatorMasks, TrimmedBoundsInEveryEightBitOrder) {
    for (ci::CIFormat format :
         {ci::CIFormat::RGBA8, ci::CIFormat::BGRA8, ci::CIFormat::ARGB8, ci::CIFormat::ABGR8}) {
        SCOPED_TRACE(ci::CIFormatName(format));
        auto acc = make({format, true}, 9, 7);
        // The margins all differ (left 2, right 4, bottom 1, top 2), so a flipped axis would
        // change the result.
        acc->setImage(solid(0, 1, 0, 1), QRectF(2, 1, 3, 4)); // green: red and blue bytes are 0
        EXPECT_EQ(acc->trimExtent(), QRectF(2, 1, 3, 4));
    }
}

TEST(AccumulatorMasks, DeeperPixelsGiveTheMeanOfTheFirstThreeBytes) {
    auto acc = make({ci::CIFormat::RGBAf, false}, 2, 1);
    acc->setImage(solid(1, 1, 1, 1));
    const cg::ImageRef mask = acc->new8BPPCGMask();
    ASSERT_TRUE(mask);
    // 1.0f is 00 00 80 3F in memory: the first three bytes average to 42.
    EXPECT_EQ(mask->constData()[0], (0 + 0 + 0x80) / 3);
}

TEST(AccumulatorMasks, FirstComponentMask) {
    for (const FormatCase &c : depthCases()) {
        SCOPED_TRACE(formatName(c));
        auto acc = make(c, 3, 1);
        acc->setImage(solid(1, 0, 0, 1), QRectF(0, 0, 1, 1));
        acc->setImage(solid(0, 1, 0, 1), QRectF(1, 0, 1, 1));
        const cg::ImageRef mask = acc->newCGMask();
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->constData()[0], 255);
        // This pixel is opaque green: a 0 here shows that the mask follows the red component and
        // not alpha.
        EXPECT_EQ(mask->constData()[1], 0);
        EXPECT_EQ(mask->constData()[2], 0);
    }
}
