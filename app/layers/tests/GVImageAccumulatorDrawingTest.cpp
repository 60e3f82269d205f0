/*
 * Checks what an image accumulator's pixels are after each kind of write, and that reads never
 * return stale results. The first group of tests runs over the depths and storage kinds from
 * `depthCases()`; the second turns on the double buffer, where a read of the image swaps two
 * buffers and both must end up with all writes. Tests write through images, graphics blocks,
 * parallel bands or raw memory, then read single pixels, the trimmed extent or a cached image.
 * Process-wide switches are set back before a test ends, since later tests share them.
 */
#include "AccumulatorTestSupport.h"

#include "ns/UserDefaults.h"

#include <QThread>
#include <chrono>
#include <future>
#include <thread>

using namespace accumulator_test;

// Adds no state: each test makes its own accumulator from the parameter, so writes cannot leak
// from one format into the next.
class AccumulatorDrawing : public ::testing::TestWithParam<FormatCase> {};

INSTANTIATE_TEST_SUITE_P(Formats, AccumulatorDrawing, ::testing::ValuesIn(depthCases()),
                         [](const auto &info) { return formatName(info.param); });

// A fractional dirty rectangle lands on the whole pixels that cover it.
TEST_P(AccumulatorDrawing, FractionalRectanglesLandOnWholePixels) {
    struct Case {
        QRectF dirty;
        QRect written;
    };
    // The rectangle grows outwards to whole pixels: 10.5 to 11.5 touches pixels 10 and 11. From
    // -2.5 to 1.5 it would start at -3, and clipping to the extent leaves 0 and 1.
    const std::vector<Case> cases{
        {QRectF(10.5, 10.5, 1, 1), QRect(10, 10, 2, 2)},
        {QRectF(3.2, 4.9, 0.3, 0.05), QRect(3, 4, 1, 1)},
        {QRectF(-2.5, 30.5, 4, 9), QRect(0, 30, 2, 2)}, // clipped to the extent
        {QRectF(7, 8, 2, 3), QRect(7, 8, 2, 3)},
    };
    for (const Case &c : cases) {
        // A new accumulator for each case, as the scan below expects all pixels outside the
        // written area to be clear.
        auto acc = make(GetParam());
        acc->setImage(solid(1, 0, 0, 1), c.dirty);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_TRUE(near(pixelAt(*acc, x, y), c.written.contains(x, y) ? kRed : kClear))
                    << x << ", " << y << " for dirty " << c.dirty.x() << ", " << c.dirty.y();
    }
    // Outside the extent, or empty: nothing is written.
    auto acc = make(GetParam());
    acc->setImage(solid(1, 0, 0, 1), QRectF(40, 40, 5, 5));
    acc->setImage(solid(1, 0, 0, 1), QRectF(5, 5, 0, 3));
    // A null trimmed extent means that no pixel has any coverage, which checks the whole area in
    // one call.
    EXPECT_TRUE(acc->trimExtent().isNull());
}

TEST_P(AccumulatorDrawing, ReplaceCompositeAndErasePerPixel) {
    // Pixels are premultiplied: red at half coverage is stored as 0.5 red with 0.5 alpha.
    const Pixel halfRed{0.5f, 0, 0, 0.5f};
    auto acc = make(GetParam(), 8, 8);
    acc->setImage(solid(0, 0, 1, 1));

    // Replacement keeps the half-transparent pixels as they are.
    acc->setImage(solid(1, 0, 0, 0.5), QRectF(0, 0, 2, 2));
    EXPECT_TRUE(near(pixelAt(*acc, 1, 1), halfRed));
    // Compositing blends them over what is there, in linear light: half of each, sRGB-encoded.
    acc->compositeOverImage(solid(1, 0, 0, 0.5), QRectF(2, 0, 2, 2));
    // Half of full intensity is 0.5 in linear light, which encodes to 0.7354 in sRGB. Blending the
    // encoded values directly would give 0.5 here. Alpha is 1 because the blue below is opaque.
    EXPECT_TRUE(near(pixelAt(*acc, 2, 0), Pixel{0.7354f, 0, 0.7354f, 1}));
    EXPECT_TRUE(near(pixelAt(*acc, 4, 0), kBlue)) << "outside the dirty rectangle";
    // fastCopyImage replaces as setImage does.
    acc->fastCopyImage(solid(1, 0, 0, 0.5), QRectF(4, 0, 1, 1));
    EXPECT_TRUE(near(pixelAt(*acc, 4, 0), halfRed));

    // Erasing: an opaque image takes the covered pixels away, a half-transparent one half of them.
    acc->setRenderDestinationErasing();
    EXPECT_TRUE(acc->renderDestinationErasing());
    // The green of the eraser never shows; its alpha alone decides how much is taken away.
    acc->compositeOverImage(solid(0, 1, 0, 1), QRectF(0, 4, 2, 2));
    EXPECT_TRUE(near(pixelAt(*acc, 1, 5), kClear));
    acc->compositeOverImage(solid(0, 1, 0, 0.5), QRectF(2, 4, 2, 2));
    // Half of the premultiplied blue (0, 0, 1, 1) remains, so color and alpha both drop to 0.5.
    EXPECT_TRUE(near(pixelAt(*acc, 2, 4), Pixel{0, 0, 0.5f, 0.5f}));
    EXPECT_TRUE(near(pixelAt(*acc, 5, 5), kBlue));
    // The erasing composite filter alone also erases.
    acc->setRenderDestinationNormal();
    // Going back to the normal destination leaves the composite filter that erasing installed. The
    // next write therefore still erases, and it takes `clearMask()` to bring back source-over.
    EXPECT_FALSE(acc->renderDestinationErasing());
    acc->compositeOverImage(solid(0, 1, 0, 1), QRectF(6, 6, 1, 1));
    EXPECT_TRUE(near(pixelAt(*acc, 6, 6), kClear));
    acc->clearMask();
    acc->compositeOverImage(solid(0, 1, 0, 1), QRectF(7, 7, 1, 1));
    EXPECT_TRUE(near(pixelAt(*acc, 7, 7), kGreen)) << "source-over again after clearMask";
}

TEST_P(AccumulatorDrawing, MasksLimitWhatLands) {
    auto acc = make(GetParam(), 8, 8);
    acc->setImage(solid(0, 0, 1, 1));
    // Black on the left half, white on the right.
    const ci::CIImagePtr mask = solid(1, 1, 1, 1)
                                    ->imageByCroppingToRect(QRectF(4, 0, 4, 8))
                                    ->imageByCompositingOverImage(solid(0, 0, 0, 1));
    // The mask stays in force for later writes too, which the copy below depends on.
    acc->setMask(mask);
    acc->drawOverImage(solid(1, 0, 0, 1), QRectF(0, 0, 8, 8));
    EXPECT_TRUE(near(pixelAt(*acc, 1, 3), kBlue));
    EXPECT_TRUE(near(pixelAt(*acc, 6, 3), kRed));

    // copyOverImage keeps the pixels under the black part.
    acc->copyOverImage(solid(0, 1, 0, 1), QRectF(0, 0, 8, 4));
    // A copy replaces pixels, yet under black the old blue must stay and must not turn clear.
    EXPECT_TRUE(near(pixelAt(*acc, 1, 1), kBlue));
    EXPECT_TRUE(near(pixelAt(*acc, 6, 1), kGreen));
    // The copy covered rows 0 to 3, so row 6 still shows the earlier red.
    EXPECT_TRUE(near(pixelAt(*acc, 6, 6), kRed));
}

TEST_P(AccumulatorDrawing, EveryWriteDropsTheCaches) {
    auto acc = make(GetParam(), 16, 16);
    // Asking for the extent now fills the cache with "empty". The write below has to drop it, or
    // the next read would return the old answer.
    EXPECT_TRUE(acc->trimExtent().isNull());
    // Held until the comparison below, so the first image is still alive when the second one is
    // made and the two cannot share an address.
    const cg::ImageRef before = acc->CGImage();
    ASSERT_TRUE(before);

    acc->fastCopyImage(solid(1, 0, 0, 1), QRectF(5, 5, 2, 2));
    EXPECT_EQ(acc->trimExtent(), QRectF(5, 5, 2, 2));
    const cg::ImageRef after = acc->CGImage();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before) << "a new image after the write";
    EXPECT_TRUE(near(pixelAt(*acc, 5, 5), kRed));
    const ci::CIImagePtr image = acc->image();
    EXPECT_EQ(acc->image(), image) << "cached until the next write";

    acc->drawCGInContextWithBlock([](const cg::BitmapContextRef &ctx) {
        ctx->setFillColor(cg::Color::rgb(0, 1, 0, 1));
        ctx->fillRect(QRectF(0, 0, 1, 1));
    });
    // The smallest rectangle around pixel (0, 0) and the square from 5 to 7 runs from 0 to 7 both
    // ways.
    EXPECT_EQ(acc->trimExtent(), QRectF(0, 0, 7, 7));
    EXPECT_NE(acc->image(), image);

    acc->clearRect(QRectF(0, 0, 16, 16));
    EXPECT_TRUE(acc->trimExtent().isNull());
    // The copied area has just been cleared, so this writes transparent pixels, and the extent
    // computed afterwards has to be null again.
    acc->setCGImage(acc->CGImageFullCopyFromRect(QRectF(0, 0, 2, 2)));
    EXPECT_TRUE(acc->trimExtent().isNull());
}

TEST_P(AccumulatorDrawing, ClearingThroughEitherPath) {
    // Clearing can go through the image renderer or the graphics context. The switch chooses the
    // path, and both must give the same pixels.
    for (bool graphics : {false, true}) {
        GVImageAccumulatorSetSurfaceUseCGToClear(graphics);
        auto acc = make(GetParam(), 8, 8);
        acc->setImage(solid(1, 0, 0, 1));
        acc->clearRect(QRectF(2, 2, 3, 3));
        EXPECT_TRUE(near(pixelAt(*acc, 2, 2), kClear));
        EXPECT_TRUE(near(pixelAt(*acc, 4, 4), kClear));
        // The cleared rectangle covers pixels 2 to 4, so pixel 5 is the first one that must keep
        // its red.
        EXPECT_TRUE(near(pixelAt(*acc, 5, 5), kRed));
        acc->clear();
        EXPECT_TRUE(acc->trimExtent().isNull());
    }
    // The switch is global and would change how later tests clear, so it returns to false.
    GVImageAccumulatorSetSurfaceUseCGToClear(false);
}

TEST_P(AccumulatorDrawing, ParallelBandsOfOneHundredRows) {
    auto acc = make(GetParam(), 30, 250);
    // Bands are drawn on several threads at once, so the shared list needs a lock.
    std::mutex mutex;
    std::vector<QRectF> bands;
    EXPECT_TRUE(
        acc->drawCGParallelInContextWithBlock([&](const cg::BitmapContextRef &ctx, const QRectF &band) {
            {
                std::lock_guard guard(mutex);
                bands.push_back(band);
            }
            // Fills everything: the clip keeps each band to its rows.
            ctx->setFillColor(band.y() == 100 ? cg::Color::rgb(0, 1, 0, 1) : cg::Color::rgb(1, 0, 0, 1));
            ctx->fillRect(QRectF(0, 0, 30, 250));
        }));
    // Bands finish in no fixed order and are sorted by their top before comparing.
    std::sort(bands.begin(), bands.end(), [](const QRectF &a, const QRectF &b) { return a.y() < b.y(); });
    // 250 rows need three bands. The last is passed at its full height of 100 although only 50
    // rows are left, so a block must not take the band's height as the number of rows it can draw.
    EXPECT_EQ(bands,
              (std::vector<QRectF>{QRectF(0, 0, 30, 100), QRectF(0, 100, 30, 100), QRectF(0, 200, 30, 100)}));
    // Rows 99 and 100, and row 199, lie at the seams. Each block fills the entire area, so a wrong
    // clip would show up there first.
    EXPECT_TRUE(near(pixelAt(*acc, 0, 99), kRed));
    EXPECT_TRUE(near(pixelAt(*acc, 29, 100), kGreen));
    EXPECT_TRUE(near(pixelAt(*acc, 29, 199), kGreen));
    EXPECT_TRUE(near(pixelAt(*acc, 3, 249), kRed));
}

TEST_P(AccumulatorDrawing, ParallelBandsMeetingAnAreaOnly) {
    auto acc = make(GetParam(), 30, 450);
    // Bands start at multiples of 100. An area from y 150 to 250 meets those at 100 and 200; one
    // from 430 to 930 is cut at the bottom and keeps just the one at 400.
    const struct {
        QRectF area;
        std::vector<double> bandTops;
    } cases[] = {
        {QRectF(5, 120, 10, 30), {100}},                 // inside one band
        {QRectF(5, 150, 10, 100), {100, 200}},           // across a boundary
        {QRectF(5, 199.5, 10, 1), {100, 200}},           // on it, with the row of margin
        {QRectF(5, 430, 10, 500), {400}},                // beyond the bottom
        {QRectF(5, -80, 10, 50), {0}},                   // above the top
        {QRectF(0, 0, 30, 450), {0, 100, 200, 300, 400}} // all of it
    };
    for (const auto &c : cases) {
        std::mutex mutex;
        std::vector<double> tops;
        // An area lying wholly above the top still visits the first band, so a call of the block
        // does not prove that the area has visible rows.
        EXPECT_TRUE(acc->drawCGParallelInContextWithBlock(
            [&](const cg::BitmapContextRef &, const QRectF &band) {
                std::lock_guard guard(mutex);
                tops.push_back(band.y());
            },
            c.area));
        std::sort(tops.begin(), tops.end());
        EXPECT_EQ(tops, c.bandTops) << c.area.y() << " " << c.area.height();
    }
    int calls = 0;
    // An empty area counts as success without a call. It does not fall back to drawing everything,
    // as leaving the argument out does.
    EXPECT_TRUE(acc->drawCGParallelInContextWithBlock(
        [&](const cg::BitmapContextRef &, const QRectF &) { ++calls; }, QRectF()));
    EXPECT_EQ(calls, 0) << "an empty area draws no band";
}

TEST_P(AccumulatorDrawing, SnapshotsAndBlocksDrawInContextCoordinates) {
    auto acc = make(GetParam(), 8, 8);
    auto source = make(GetParam(), 3, 2);
    source->setImage(solid(0, 1, 0, 1));
    // The snapshot is passed in both its forms, and either may be used for the draw. The target
    // rectangle covers x 4 to 6 and y 5 to 6.
    EXPECT_TRUE(acc->setTSImage(source->image(), source->CGImage(), QRectF(4, 5, 3, 2)));
    EXPECT_TRUE(near(pixelAt(*acc, 4, 5), kGreen));
    EXPECT_TRUE(near(pixelAt(*acc, 6, 6), kGreen));
    EXPECT_TRUE(near(pixelAt(*acc, 3, 5), kClear));

    // The source is 3 × 2, but the rectangle lets a single pixel through, so it clips the image
    // and does not scale it.
    EXPECT_TRUE(acc->setCGImage(source->CGImage(), QRectF(0, 0, 1, 1)));
    EXPECT_TRUE(near(pixelAt(*acc, 0, 0), kGreen));
    EXPECT_TRUE(near(pixelAt(*acc, 1, 0), kClear)) << "clipped";

    // The flipped variant leaves the transform to the block: it sets its own flip to draw y-down.
    acc->drawNSInFlippedContextWithBlock([](const cg::BitmapContextRef &ctx) {
        // Moving up by the height of 8 and mirroring y sends the unit square at the origin to y 7
        // to 8, the top row. The block below draws without the flip and lands on row 0.
        ctx->translateCTM(0, double(ctx->height()));
        ctx->scaleCTM(1, -1);
        ctx->setFillColor(cg::Color::rgb(0, 0, 1, 1));
        ctx->fillRect(QRectF(0, 0, 1, 1));
    });
    EXPECT_TRUE(near(pixelAt(*acc, 0, 7), kBlue));
    acc->drawNSInContextWithBlock([](const cg::BitmapContextRef &ctx) {
        ctx->setFillColor(cg::Color::rgb(0, 0, 1, 1));
        ctx->fillRect(QRectF(7, 0, 1, 1));
    });
    EXPECT_TRUE(near(pixelAt(*acc, 7, 0), kBlue));
    // The transform set by the flipped block must not reach the next one, which would draw upside
    // down.
    EXPECT_EQ(acc->drawableContext()->getCTM(), QTransform()) << "each block's state is restored";
    bool read = false;
    EXPECT_TRUE(
        acc->readCGContextWithBlock([&](const cg::BitmapContextRef &ctx) { read = ctx->width() == 8; }));
    EXPECT_TRUE(read);
}

// The raw buffer stays locked while its handle lives, and what was written through it is read back.
TEST_P(AccumulatorDrawing, RawBufferHoldsTheLockUntilReleased) {
    auto acc = make(GetParam(), 4, 4);
    // Stores an empty extent in the cache, so the check after release can tell whether it was
    // dropped.
    EXPECT_TRUE(acc->trimExtent().isNull());
    GVImageAccumulator::ScopedBuffer buffer = acc->getvImageBuffer();
    ASSERT_TRUE(buffer.isValid());
    EXPECT_EQ(buffer.width, 4u);
    EXPECT_EQ(buffer.height, 4u);
    const size_t bpp = ci::CIFormatBytesPerPixel(acc->format());
    std::vector<uint8_t> opaque(bpp);
    // A pixel of the first row (the top) made opaque white, in any of the three depths.
    auto white = make(GetParam(), 1, 1);
    white->setImage(solid(1, 1, 1, 1));
    // The source pixel has the same format, so its bytes can go in unchanged. The first address of
    // the buffer is the top row, which is y 3 in image coordinates.
    std::memcpy(buffer.data, white->CGImageFullCopyFromRect(QRectF(0, 0, 1, 1))->constData(), bpp);

    std::atomic<bool> locked{false};
    // A second thread is needed: it tries to take the lock while this one still holds it through
    // the handle.
    auto other = std::async(std::launch::async, [&] {
        EXPECT_TRUE(acc->lock());
        locked = true;
        acc->unlock();
    });
    // The handle excludes other threads when the storage is a surface. The wait gives the other
    // thread time to reach the lock, so a false flag means that it is blocked.
    if (acc->useSurface()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(locked) << "the handle holds the write lock";
    }
    // The lock moves with the handle. The old one becomes invalid, so its destructor does not
    // unlock a second time.
    GVImageAccumulator::ScopedBuffer moved = std::move(buffer);
    EXPECT_FALSE(buffer.isValid());
    moved.release();
    // Waiting has to come after the release; the other way round, this thread would wait for one
    // that waits for its lock.
    other.get();
    EXPECT_TRUE(locked);
    EXPECT_EQ(acc->trimExtent(), QRectF(0, 3, 1, 1)) << "the caches were dropped on release";
    EXPECT_TRUE(near(pixelAt(*acc, 0, 3), Pixel{1, 1, 1, 1}));
}

TEST_P(AccumulatorDrawing, AsynchronousRendersAreReadInOrder) {
    auto acc = make(GetParam(), 64, 64);
    acc->beginAsyncRendering();
    // With plain memory the request has no effect and writes stay synchronous.
    EXPECT_EQ(acc->asynchronousRendering(), acc->useSurface());
    for (int i = 0; i < 64; ++i)
        acc->setImage(solid(1, 0, 0, 1), QRectF(i, i, 1, 1));
    // The 64 writes put one pixel each on the diagonal, so the extent is the full square only if
    // the read waited for the last of them.
    EXPECT_EQ(acc->trimExtent(), QRectF(0, 0, 64, 64));
    EXPECT_TRUE(near(pixelAt(*acc, 63, 63), kRed));
    acc->stopAsyncRendering();
    EXPECT_FALSE(acc->asynchronousRendering());
}

// ---- double buffer

class AccumulatorDuo : public ::testing::TestWithParam<ci::CIFormat> {};

// Formats alone vary here, since the tests always ask for a surface and the double buffer needs
// one.
INSTANTIATE_TEST_SUITE_P(Formats, AccumulatorDuo,
                         ::testing::Values(ci::CIFormat::RGBA8, ci::CIFormat::RGBAh, ci::CIFormat::RGBAf),
                         [](const auto &info) { return std::string(ci::CIFormatName(info.param)); });

// What the main buffer holds once the double buffer is off.
static Pixel mainPixel(GVImageAccumulator &acc, int x, int y) {
    // With the double buffer still on, the read could come from the other buffer and would say
    // nothing about the main one.
    EXPECT_FALSE(acc.duo());
    return pixelAt(acc, x, y);
}

TEST_P(AccumulatorDuo, BothWritesAreKept) {
    auto acc = make({GetParam(), true}, 16, 16);
    acc->enableDuo();
    ASSERT_TRUE(acc->duo());
    acc->setImage(solid(1, 0, 0, 1), QRectF(0, 0, 4, 4));
    // After this read the next write goes to the other buffer, which has not yet seen the red
    // square. That buffer has to catch up, or the red would vanish from the image shown next.
    const ci::CIImagePtr shown = acc->image();
    EXPECT_NE(acc->currentSurface(), acc->surface()) << "the read swapped the buffers";
    acc->setImage(solid(0, 0, 1, 1), QRectF(8, 8, 4, 4));
    const ci::CIImagePtr next = acc->image();
    EXPECT_EQ(next, acc->duoCurrentImage());
    // Turning it off must leave the newest pixels in the main buffer, whichever of the two was
    // written last.
    acc->disableDuo();
    EXPECT_TRUE(near(mainPixel(*acc, 1, 1), kRed));
    EXPECT_TRUE(near(mainPixel(*acc, 9, 9), kBlue));
    EXPECT_TRUE(near(mainPixel(*acc, 6, 6), kClear));
    EXPECT_EQ(acc->currentSurface(), acc->surface());
}

TEST_P(AccumulatorDuo, EveryOrderOfWritesAndReadsKeepsEveryWrite) {
    // w = write the next rectangle, r = read the image; the main buffer ends up with every rectangle.
    for (const char *script : {"w", "wr", "wrw", "wrwr", "wwrrw", "rwwr", "wrwrwr"}) {
        SCOPED_TRACE(script);
        auto acc = make({GetParam(), true}, 16, 16);
        // This pixel is in the main buffer before the second one exists. It shows that switching
        // on starts from the present contents and not from an empty buffer.
        acc->setImage(solid(0, 1, 0, 1), QRectF(15, 15, 1, 1)); // before the double buffer
        acc->enableDuo();
        int written = 0;
        for (const char *c = script; *c; ++c) {
            if (*c == 'w') {
                // Writes land on even columns, 0, 2 and 4 for three of them, so column 1 must stay
                // clear. A copy that is shifted or too wide would show there.
                acc->setImage(solid(1, 0, 0, 1), QRectF(2 * written, 0, 1, 1));
                ++written;
            } else {
                (void)acc->image();
            }
        }
        // Some scripts end with a write that no read has followed, so leaving the mode has to
        // bring over pixels that were never shown.
        acc->disableDuo();
        for (int i = 0; i < written; ++i)
            EXPECT_TRUE(near(mainPixel(*acc, 2 * i, 0), kRed)) << i;
        EXPECT_TRUE(near(mainPixel(*acc, 15, 15), kGreen));
        EXPECT_TRUE(near(mainPixel(*acc, 1, 0), kClear));
    }
}

TEST_P(AccumulatorDuo, GraphicsDrawingIsNotLostToTheOtherBuffer) {
    auto acc = make({GetParam(), true}, 16, 16);
    acc->enableDuo();
    // A write, then drawing over the same pixels: the drawing is newer and must win.
    acc->setImage(solid(1, 0, 0, 1), QRectF(0, 0, 4, 4));
    // Graphics drawing reports no dirty rectangle. If the earlier red write were replayed into the
    // other buffer afterwards, it would cover this green.
    acc->drawCGInContextWithBlock([](const cg::BitmapContextRef &ctx) {
        ctx->setFillColor(cg::Color::rgb(0, 1, 0, 1));
        ctx->fillRect(QRectF(0, 0, 2, 2));
    });
    // Reads see the drawing from now on, across later writes and swaps.
    for (int i = 0; i < 3; ++i) {
        const ci::CIImagePtr shown = acc->image();
        EXPECT_TRUE(near(pixelAt(*acc, 1, 1), kGreen)) << i;
        // Each pass writes one pixel, at x 10, 11 and 12, so the next read swaps again and both
        // buffers are looked at.
        acc->setImage(solid(0, 0, 1, 1), QRectF(10 + i, 10, 1, 1));
    }
    acc->drawCGParallelInContextWithBlock([](const cg::BitmapContextRef &ctx, const QRectF &) {
        ctx->setFillColor(cg::Color::rgb(0, 0, 1, 1));
        ctx->fillRect(QRectF(15, 15, 1, 1));
    });
    (void)acc->image();
    acc->disableDuo();
    EXPECT_TRUE(near(mainPixel(*acc, 1, 1), kGreen));
    // Pixel (3, 3) is inside the first red square but outside the green one, so it proves that the
    // drawing was added to the write and did not replace it.
    EXPECT_TRUE(near(mainPixel(*acc, 3, 3), kRed));
    EXPECT_TRUE(near(mainPixel(*acc, 12, 10), kBlue));
    EXPECT_TRUE(near(mainPixel(*acc, 15, 15), kBlue));
}

TEST_P(AccumulatorDuo, CoveringEmptyWriteClearsWithoutCopying) {
    auto acc = make({GetParam(), true}, 8, 8);
    // Red fills the main buffer before the double buffer is on, so old pixels are there to come
    // back if the empty write is lost.
    acc->setImage(solid(1, 0, 0, 1));
    acc->enableDuo();
    // The write covers the full 8 × 8 extent, so nothing of the earlier contents needs carrying
    // over; the result is clear in both buffers.
    acc->setImage(ci::CIImage::emptyImage(), QRectF(0, 0, 8, 8));
    EXPECT_TRUE(near(pixelAt(*acc, 3, 3), kClear)) << "read before the swap: the newest pixels";
    (void)acc->image();
    acc->disableDuo();
    EXPECT_TRUE(near(mainPixel(*acc, 3, 3), kClear));
    // One pixel was read above; the null extent shows that no other pixel kept its red.
    EXPECT_TRUE(acc->trimExtent().isNull());
}

TEST(AccumulatorDuoOff, MemoryAndPreferenceKeepItOff) {
    auto memory = make({ci::CIFormat::RGBA8, false}, 8, 8);
    // Asking for the double buffer without a surface is no error. It is ignored and writes go on
    // as before.
    memory->enableDuo();
    EXPECT_FALSE(memory->duo());
    memory->setImage(solid(1, 0, 0, 1), QRectF(1, 1, 1, 1));
    EXPECT_TRUE(near(pixelAt(*memory, 1, 1), kRed));

    // Set before the accumulator is made, so the preference is in place whenever it is looked up.
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("disableDuoSurface"));
    auto surface = make({ci::CIFormat::RGBA8, true}, 8, 8);
    surface->enableDuo();
    EXPECT_FALSE(surface->duo());
    surface->setImage(solid(1, 0, 0, 1), QRectF(1, 1, 1, 1));
    EXPECT_TRUE(near(pixelAt(*surface, 1, 1), kRed));
    // With the mode refused there is one buffer, so the current surface and the main one must be
    // the same object.
    EXPECT_EQ(surface->currentSurface(), surface->surface());
    // The defaults are shared by the process; left in place, the value would switch off the double
    // buffer for tests that run later.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("disableDuoSurface"));
}
