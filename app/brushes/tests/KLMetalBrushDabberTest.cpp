// The dabber: its record and parameter layouts, the kernel table, the queue and its rectangles, the
// batches, and the pixels its passes write in each accepted format.

#include "brushes/KLMetalBrushDabber.h"
#include "brushes/GVBrushState.h"
#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "layers/GVIOSurfaceHelpers.h"
#include "ns/Dispatch.h"
#include "ns/Log.h"

#include <QFloat16>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr uint32_t kRGBA = GVFourCC("RGBA");
constexpr uint32_t kRGhA = GVFourCC("RGhA");
constexpr uint32_t kRGfA = GVFourCC("RGfA");

// Four channels of 1, 2 or 4 bytes each. Any other format counts as 4, so a test that uses one has
// to create its surface itself.
size_t bytesPerElement(uint32_t format) {
    return format == kRGfA ? 16 : format == kRGhA ? 8 : 4;
}

GVIOSurfaceRef surface(size_t width, size_t height, uint32_t format = kRGBA) {
    return GVIOSurface::create(width, height, bytesPerElement(format), format);
}

// Answers null if the surface's format is refused. No queue is handed over, and tests that need
// one of their own call create() directly.
std::unique_ptr<KLMetalBrushDabber> dabberOn(const GVIOSurfaceRef &s) {
    return KLMetalBrushDabber::create(KLBrushComputeDevice::systemDefaultDevice(), nullptr, s);
}

// Premultiplied RGBA of the texture pixel (x, row) as floats 0 … 1.
std::array<float, 4> pixel(const GVIOSurfaceRef &s, int x, int row) {
    // Rows are counted from the top, while dabs are placed with y up. Dab y 20 on a surface 80
    // high is therefore found at row 60.
    const uint8_t *p = s->baseAddress() + size_t(row) * s->bytesPerRow() + size_t(x) * s->bytesPerElement();
    std::array<float, 4> out{};
    for (int c = 0; c < 4; ++c) {
        if (s->pixelFormat() == kRGBA)
            out[c] = p[c] / 255.0f;
        else if (s->pixelFormat() == kRGhA)
            out[c] = float(reinterpret_cast<const qfloat16 *>(p)[c]);
        else
            out[c] = reinterpret_cast<const float *>(p)[c];
    }
    return out;
}

// The values are premultiplied and stored as they are. In bytes 0.5 becomes 127.5 and is rounded
// to 128, so byte surfaces hold a value slightly off the one asked for.
void fill(const GVIOSurfaceRef &s, std::array<float, 4> value) {
    for (size_t row = 0; row < s->height(); ++row)
        for (size_t x = 0; x < s->width(); ++x) {
            uint8_t *p = s->baseAddress() + row * s->bytesPerRow() + x * s->bytesPerElement();
            for (int c = 0; c < 4; ++c) {
                if (s->pixelFormat() == kRGBA)
                    p[c] = uint8_t(std::lround(value[c] * 255));
                else if (s->pixelFormat() == kRGhA)
                    reinterpret_cast<qfloat16 *>(p)[c] = qfloat16(value[c]);
                else
                    reinterpret_cast<float *>(p)[c] = value[c];
            }
        }
}

cg::ImageRef defaultMask() {
    return GVBrushState::brush()->brushMask();
}

cg::Color red() {
    return cg::Color::rgb(1, 0, 0, 1);
}

} // namespace

TEST(KLMetalBrushDabber, RecordsAndParametersHaveTheKernelsLayout) {
    // Ten fields of 4 bytes make the 40. The kernels read the records as raw memory, so a field
    // added or moved here has to be changed there too.
    EXPECT_EQ(sizeof(KLMetalBrushDabRecord), 40u);
    EXPECT_EQ(sizeof(KLMetalBrushParams), 48u);
    auto s = surface(100, 80);
    auto dabber = dabberOn(s);
    ASSERT_TRUE(dabber);
    ASSERT_TRUE(dabber->beginBatchWithMask(defaultMask(), nullptr));
    // Only the stored record matters here, and nothing is flushed. The surface is 80 high, so y 20
    // becomes 60. The same flip turns the offset's 4 into −4 and the turn of 90° into −90°, whose
    // sine is −1.
    dabber->addSmudgeDabAtPoint(QPointF(10, 20), QSizeF(30, 40), 90, 0.5, QPointF(3, 4));
    ASSERT_EQ(dabber->pendingDabs().size(), 1u);
    const KLMetalBrushDabRecord &r = dabber->pendingDabs()[0];
    EXPECT_FLOAT_EQ(r.x, 10);
    EXPECT_FLOAT_EQ(r.y, 60); // top-down
    EXPECT_FLOAT_EQ(r.width, 30);
    EXPECT_FLOAT_EQ(r.height, 40);
    EXPECT_NEAR(r.sine, -1, 1e-6); // the angle negated
    EXPECT_NEAR(r.cosine, 0, 1e-6);
    EXPECT_FLOAT_EQ(r.opacity, 0.5);
    EXPECT_EQ(r.reserved, 0u);
    EXPECT_FLOAT_EQ(r.offsetX, 3);
    EXPECT_FLOAT_EQ(r.offsetY, -4);
}

TEST(KLMetalBrushDabber, EveryModeHasItsKernelAndOthersPaintNormally) {
    EXPECT_EQ(KLMetalBrushKernelNameForBlendMode(1), "KLMetalBrushMultiplyBlendKernel");
    EXPECT_EQ(KLMetalBrushKernelNameForBlendMode(23), "KLMetalBrushDestinationOutBlendKernel");
    EXPECT_EQ(KLMetalBrushKernelNameForBlendMode(25), "KLMetalBrushXORBlendKernel");
    EXPECT_EQ(KLMetalBrushKernelNameForBlendMode(512), "KLMetalBrushCopyOpaqueOnlyBlendKernel");
    // Numbers that have no kernel of their own, including negative ones and gaps such as 502, fall
    // back to normal painting and are not refused.
    for (int mode : {0, 502, 503, 28, 9999, -1})
        EXPECT_EQ(KLMetalBrushKernelNameForBlendMode(mode), "KLMetalBrushNormalBlendKernel") << mode;
    // Every kernel of the table can be built and paints.
    auto s = surface(32, 32);
    auto dabber = dabberOn(s);
    ASSERT_TRUE(dabber);
    for (int mode : {1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12,  13,  14,  15,  16,  17,  18, 19,
                     20, 21, 22, 23, 24, 25, 26, 27, 501, 504, 505, 506, 507, 508, 509, 510, 511, 512}) {
        // Filled anew for each mode, so that no mode paints on what the one before it left behind.
        fill(s, {0.5f, 0.5f, 0.5f, 1});
        dabber->setBlendMode(mode);
        const cg::Color colour = cg::Color::rgb(0.2, 0.6, 0.9, 1);
        ASSERT_TRUE(dabber->beginBatchWithMask(defaultMask(), &colour));
        dabber->addDabAtPoint(QPointF(16, 16), QSizeF(20, 20), 0, 1);
        EXPECT_FALSE(dabber->flushAndWait().isEmpty()) << "mode " << mode;
    }
}

TEST(KLMetalBrushDabber, IgnoredAndOutsideDabsKeepTheDirtyRectangle) {
    auto s = surface(100, 100);
    auto dabber = dabberOn(s);
    ASSERT_TRUE(dabber);
    ASSERT_TRUE(dabber->beginBatchWithMask(defaultMask(), nullptr));
    EXPECT_TRUE(dabber->flush().isEmpty()) << "an empty flush answers the zero rectangle";
    // A dab without width or without opacity is dropped before it reaches the queue, so it doesn't
    // count as pending.
    dabber->addDabAtPoint(QPointF(50, 50), QSizeF(0, 10), 0, 1);
    dabber->addDabAtPoint(QPointF(50, 50), QSizeF(10, 10), 0, 0);
    EXPECT_EQ(dabber->pendingDabCount(), 0u);
    // A dab wholly outside is queued and counted, yet it adds nothing to the dirty rectangle. The
    // flush takes it off the queue and answers an empty rectangle.
    dabber->addDabAtPoint(QPointF(500, 500), QSizeF(10, 10), 0, 1);
    EXPECT_EQ(dabber->pendingDabCount(), 1u);
    EXPECT_TRUE(dabber->pendingDirtyRect().isEmpty());
    EXPECT_TRUE(dabber->flush().isEmpty());
    EXPECT_EQ(dabber->pendingDabCount(), 0u);
}

TEST(KLMetalBrushDabber, ARotatedDabTakesTheHypotSquare) {
    auto s = surface(200, 200);
    auto dabber = dabberOn(s);
    ASSERT_TRUE(dabber->beginBatchWithMask(defaultMask(), nullptr));
    // An angle this small counts as unturned for the rectangle, which stays 30 × 40 around the
    // centre. At 1° the rectangle is a square of side hypot(30, 40) = 50, so it runs from 75 to
    // 125 and would hold the dab at any angle.
    dabber->addDabAtPoint(QPointF(100, 100), QSizeF(30, 40), 0.00005, 1);
    EXPECT_EQ(dabber->pendingDirtyRect(), QRectF(85, 80, 30, 40));
    dabber->resetBatch();
    dabber->addDabAtPoint(QPointF(100, 100), QSizeF(30, 40), 1, 1);
    EXPECT_EQ(dabber->pendingDirtyRect(), QRectF(75, 75, 50, 50));
}

TEST(KLMetalBrushDabber, BatchesClampTheirSettingsAndDefaultToBlack) {
    auto s = surface(20, 20);
    auto dabber = dabberOn(s);
    // The exposure of 1.5 is cut to 1 and the range of 7 to 2, so values that are too large still
    // begin a batch.
    ASSERT_TRUE(dabber->beginDodgeBatchWithMask(defaultMask(), 1.5, 7));
    EXPECT_TRUE(dabber->isDodging());
    EXPECT_DOUBLE_EQ(dabber->dodgeExposure(), 1);
    EXPECT_EQ(dabber->dodgeRange(), 2u);
    EXPECT_EQ(dabber->currentKernelName(), "KLMetalBrushDodgeKernel");
    // Beginning a paint batch ends the dodging, and a null colour stands for opaque black.
    ASSERT_TRUE(dabber->beginBatchWithMask(defaultMask(), nullptr));
    EXPECT_FALSE(dabber->isDodging());
    EXPECT_EQ(dabber->color()[0], 0);
    EXPECT_EQ(dabber->color()[3], 1);
}

TEST(KLMetalBrushDabber, TheSameMaskObjectIsUploadedOnce) {
    auto s = surface(20, 20);
    auto dabber = dabberOn(s);
    // Kept in a variable because the dabber recognises a mask by its object and not by its pixels.
    // The upload is also shared between kinds of batch, since the smudge batch uses the one made
    // for painting.
    const cg::ImageRef mask = defaultMask();
    ASSERT_TRUE(dabber->beginBatchWithMask(mask, nullptr));
    ASSERT_TRUE(dabber->beginSmudgeBatchWithMask(mask));
    EXPECT_EQ(dabber->maskUploadCount(), 1);
    // A different image with the same pixels is uploaded again.
    ASSERT_TRUE(dabber->beginBatchWithMask(GVBrushState::brush()->brushMask(), nullptr));
    EXPECT_EQ(dabber->maskUploadCount(), 2);
}

TEST(KLMetalBrushDabber, SixteenBitIntegerSurfacesAreRefused) {
    const uint32_t b64a = GVFourCC("b64a");
    auto s = GVIOSurface::create(10, 10, 8, b64a);
    ASSERT_TRUE(s);
    ns::Error error;
    // Swallows the line logged on refusal. The sink is global, so it is taken out again right
    // after create(), before any expectation runs.
    ns::setLogSink([](const QString &) {});
    auto dabber = KLMetalBrushDabber::create(nullptr, nullptr, s, &error);
    ns::setLogSink({});
    EXPECT_FALSE(dabber);
    EXPECT_EQ(error.domain(), "KLMetalBrushDabberErrorDomain");
    EXPECT_EQ(error.code(), 1);
    EXPECT_EQ(error.description(), "Unsupported IOSurface pixel format 'b64a'.");
}

TEST(KLMetalBrushDabber, OneRedDabFollowsTheRadialFalloffInEveryFormat) {
    for (uint32_t format : {kRGBA, kRGhA, kRGfA}) {
        auto s = surface(60, 60, format);
        auto dabber = dabberOn(s);
        ASSERT_TRUE(dabber);
        const cg::Color colour = red();
        ASSERT_TRUE(dabber->beginBatchWithMask(defaultMask(), &colour));
        // The default brush: 40 px, opaque to radius 15, transparent from radius 20.
        dabber->addDabAtPoint(QPointF(30, 30), QSizeF(40, 40), 0, 1);
        dabber->flushAndWait();
        for (int r = 0; r <= 24; ++r) {
            // At r = 17 the distance is 17.5 and the expected coverage (20 − 17.5) / 5 = 0.5. Row
            // 29 has its centre half a pixel off the dab's middle, which makes the true distance
            // 17.507 and changes the coverage by only 0.0014, well within the tolerance.
            const double d = r + 0.5; // pixel centre distance along the row through the centre
            const double expected = d <= 15 ? 1 : d >= 20 ? 0 : (20 - d) / 5;
            const auto p = pixel(s, 30 + r, 29);
            EXPECT_NEAR(p[3], expected, 1.5 / 255) << "format " << format << " radius " << d;
            // The colours are premultiplied, so the red channel follows the alpha exactly.
            EXPECT_NEAR(p[0], expected, 1.5 / 255);
            EXPECT_NEAR(p[1], 0, 1e-6);
        }
    }
}

TEST(KLMetalBrushDabber, EraseAndMultiplyUseTheBlendTable) {
    auto s = surface(40, 40);
    auto dabber = dabberOn(s);
    fill(s, {1, 0, 0, 1});
    // Mode 23 removes coverage in proportion to the dab's own: at the centre 1 × (1 − 0.5) = 0.5
    // remains. The colour has no effect on that, so none is given.
    dabber->setBlendMode(23);
    ASSERT_TRUE(dabber->beginBatchWithMask(defaultMask(), nullptr));
    dabber->addDabAtPoint(QPointF(20, 20), QSizeF(40, 40), 0, 0.5);
    dabber->flushAndWait();
    EXPECT_NEAR(pixel(s, 20, 20)[3], 0.5, 1.0 / 255);

    // Restores an opaque background after the erasing. The product rule used below holds only
    // where both layers are opaque.
    fill(s, {0.5f, 0.5f, 0.5f, 1});
    dabber->setBlendMode(1);
    const cg::Color grey = cg::Color::rgb(0.4, 0.4, 0.4, 1);
    ASSERT_TRUE(dabber->beginBatchWithMask(defaultMask(), &grey));
    dabber->addDabAtPoint(QPointF(20, 20), QSizeF(40, 40), 0, 1);
    dabber->flushAndWait();
    const float expected = 0.5f * 0.4f; // opaque over opaque: the product
    EXPECT_NEAR(pixel(s, 20, 20)[0], expected, 1.0 / 255);
    EXPECT_NEAR(pixel(s, 20, 20)[3], 1, 1.0 / 255);
}

TEST(KLMetalBrushDabber, ASelectionKeepsEveryPixelOutsideIt) {
    auto s = surface(40, 40);
    fill(s, {1, 1, 1, 1});
    auto dabber = dabberOn(s);
    // The left half selected (rows top-down).
    QImage selection(40, 40, QImage::Format_Grayscale8);
    // Cleared first because a new QImage holds undefined pixels. Then 255 marks the selected
    // columns 0 to 19, and 0 protects the columns from 20 on.
    selection.fill(0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            selection.scanLine(y)[x] = 255;
    dabber->setSelectionMask(cg::Image::createFromQImage(selection));
    ASSERT_TRUE(dabber->selectionMaskTexture());
    ASSERT_TRUE(dabber->beginBatchWithMask(defaultMask(), nullptr));
    dabber->addDabAtPoint(QPointF(20, 20), QSizeF(40, 40), 0, 1);
    dabber->flushAndWait();
    EXPECT_NEAR(pixel(s, 15, 20)[0], 0, 1.0 / 255);
    // Compares exactly and not nearly, because a pixel outside the selection must not be written
    // at all. Column 20 is the first protected one.
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            ASSERT_EQ(pixel(s, x, y)[0], 1) << x << "," << y;
}

TEST(KLMetalBrushDabber, ASmudgeWithSourcePartlyOutsideCopiesOnlyTheInside) {
    auto s = surface(40, 40);
    fill(s, {0, 0, 1, 1});
    auto dabber = dabberOn(s);
    ASSERT_TRUE(dabber->beginSmudgeBatchWithMask(defaultMask()));
    // A dab at the left edge whose source lies 30 px further left, outside the surface.
    dabber->addSmudgeDabAtPoint(QPointF(5, 20), QSizeF(20, 20), 0, 1, QPointF(10, 0));
    dabber->flushAndWait();
    // The dab covers x −5 to 15, and its source is shifted by 10 to −15 to 5. Pixels whose source
    // lies off the surface must keep their blue and not turn clear or black.
    for (int x = 0; x < 15; ++x)
        EXPECT_EQ(pixel(s, x, 20)[2], 1) << x;
    // A zero offset leaves the pixels unchanged.
    ASSERT_TRUE(dabber->beginSmudgeBatchWithMask(defaultMask()));
    dabber->addSmudgeDabAtPoint(QPointF(20, 20), QSizeF(20, 20), 0, 1, QPointF());
    dabber->flushAndWait();
    EXPECT_EQ(pixel(s, 20, 20)[2], 1);
}

TEST(KLMetalBrushDabber, AFlushWithoutMemoryKeepsItsDabsForTheNextFlush) {
    auto s = surface(40, 40);
    auto dabber = dabberOn(s);
    ASSERT_TRUE(dabber->beginBatchWithMask(defaultMask(), nullptr));
    dabber->addDabAtPoint(QPointF(20, 20), QSizeF(20, 20), 0, 1);
    // Makes just the next pass fail for want of memory. flush() then answers an empty rectangle
    // and keeps the dab, and the flushAndWait() below paints it without its being added again.
    dabber->failNextPassAllocations(1);
    EXPECT_TRUE(dabber->flush().isEmpty());
    EXPECT_EQ(dabber->pendingDabCount(), 1u);
    EXPECT_FALSE(dabber->flushAndWait().isEmpty());
    EXPECT_NEAR(pixel(s, 20, 20)[3], 1, 1.0 / 255);
    // Failing again at the last flush drops them with a log line.
    QStringList lines;
    // Captures a local by reference, so the sink has to be taken out before this test ends.
    ns::setLogSink([&lines](const QString &line) { lines << line; });
    dabber->addDabAtPoint(QPointF(20, 20), QSizeF(20, 20), 0, 1);
    dabber->failNextPassAllocations(1);
    EXPECT_TRUE(dabber->flushAndWait().isEmpty());
    ns::setLogSink({});
    // flushAndWait() gives up dabs it can't paint, unlike flush() above, and logs exactly one line
    // about it.
    EXPECT_EQ(dabber->pendingDabCount(), 0u);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("KLMetalBrushDabber: "));
}

// The passes' fast paths (coverage read straight along the mask or gathered, rows narrowed to the
// pixels a dab can reach, one dab painted on the bytes, several mixed in floats) against the plain
// per-pixel sampling a dab turned by a hair's breadth takes, for each batch split and format.
TEST(KLMetalBrushDabber, UnturnedDabsPaintAsTheGeneralSamplerDoes) {
    struct Dab {
        QPointF at;
        double size, opacity;
    };
    // The centres lie between pixels, and the sizes both match the mask's 40 px and differ from
    // it. The dab at (4, 62) spans x −7.5 to 15.5 and y 50.5 to 73.5, so it is cut by the left and
    // top edges of the 80 × 70 surface.
    const std::vector<Dab> dabs = {
        {{30.3, 28.7}, 40, 1}, {{47.9, 35.2}, 57.3, 0.6}, {{4, 62}, 23, 0.8}, {{52.5, 30.5}, 40, 0.3}};
    for (uint32_t format : {kRGBA, kRGfA})
        for (int mode : {0, 23})
            for (bool together : {false, true}) {
                // Paints all the dabs on a fresh surface, with the angle as the only difference
                // between two calls. It returns after flushAndWait(), so the pixels are final.
                auto paint = [&](double angle) {
                    auto s = surface(80, 70, format);
                    // Normal painting puts red on white, while erasing starts from opaque blue, so
                    // that there is coverage to take away.
                    fill(s, mode == 0 ? std::array<float, 4>{1, 1, 1, 1} : std::array<float, 4>{0, 0, 1, 1});
                    auto dabber = dabberOn(s);
                    dabber->setBlendMode(mode);
                    const cg::Color colour = red();
                    EXPECT_TRUE(dabber->beginBatchWithMask(defaultMask(), &colour));
                    for (const Dab &d : dabs) {
                        dabber->addDabAtPoint(d.at, QSizeF(d.size, d.size), angle, d.opacity);
                        // Flushing after each dab gives passes of a single dab. Otherwise all four
                        // go into one pass.
                        if (!together) dabber->flush();
                    }
                    dabber->flushAndWait();
                    return s;
                };
                // The tiny angle moves the rim of the largest dab by about 0.00003 px, far too
                // little to show, yet it is enough to leave the fast path.
                const auto fast = paint(0), general = paint(0.00005);
                for (int y = 0; y < 70; ++y)
                    for (int x = 0; x < 80; ++x) {
                        const auto a = pixel(fast, x, y), b = pixel(general, x, y);
                        // One byte step, with a little room for rounding in the division by 255.
                        for (int c = 0; c < 4; ++c)
                            ASSERT_NEAR(a[c], b[c], 1.01 / 255)
                                << "format " << format << " mode " << mode << " together " << together
                                << " at " << x << "," << y << " channel " << c;
                    }
            }
}

// Passes left to run on the queue while the caller goes on paint exactly what flushing each in turn
// paints: in every format, for the byte road of one dab, the float road of several, a blend mode and
// dodge, whether the queue runs them one by one or many together; and a pass without memory keeps its
// dabs for the next flush behind the passes already queued.
TEST(KLMetalBrushDabber, QueuedPassesPaintAsFlushingEachInTurn) {
    struct Batch {
        int mode; // 0 normal, 23 erase, 3 multiply, -1 dodge
        const char *name;
    };
    const Batch batches[] = {{0, "normal"}, {23, "erase"}, {3, "multiply"}, {-1, "dodge"}};
    for (uint32_t format : {kRGBA, kRGhA, kRGfA})
        for (const Batch &batch : batches)
            for (int perFlush : {1, 3}) {
                // Runs the same stroke either queued or pass by pass, and answers the surface's
                // bytes. The number of passes that ran behind the caller comes back through the
                // pointer.
                auto paint = [&](bool queued, quint64 *behind) {
                    auto s = surface(90, 70, format);
                    fill(s, {0.6f, 0.5f, 0.4f, 0.9f});
                    // A new queue for each run, so no pass of another run can be waiting on it.
                    auto queue = std::make_shared<ns::SerialQueue>();
                    auto dabber =
                        KLMetalBrushDabber::create(KLBrushComputeDevice::systemDefaultDevice(), queue, s);
                    const cg::Color colour = cg::Color::rgb(0.1, 0.3, 0.8, 1);
                    if (batch.mode >= 0) {
                        dabber->setBlendMode(batch.mode);
                        EXPECT_TRUE(dabber->beginBatchWithMask(defaultMask(), &colour));
                    } else {
                        EXPECT_TRUE(dabber->beginDodgeBatchWithMask(defaultMask(), 0.4, 1));
                    }
                    int flushes = 0;
                    for (int i = 0; i < 60; ++i) {
                        // The path swings between y −5 and 45, so some dabs are cut by the lower
                        // edge. Every third dab is turned by 20°, which mixes turned and unturned
                        // dabs within one pass of three.
                        const QPointF at(10 + 1.15 * i, 20 + 25 * std::sin(i * 0.2));
                        dabber->addDabAtPoint(at, QSizeF(24 + i % 7, 24 + i % 7), i % 3 ? 0 : 20, 0.35);
                        // Flushes after each dab, or after the third, sixth and so on. As 60 is
                        // divisible by both 1 and 3, the last dab is flushed inside the loop.
                        if (i % perFlush != perFlush - 1) continue;
                        if (++flushes == 8) {
                            // No memory for this pass: its dabs go with the next one.
                            dabber->failNextPassAllocations(1);
                            // The pass that fails answers an empty rectangle at once, even when
                            // earlier passes are still queued. Its dabs stay pending and are
                            // painted before the later ones, which keeps the order of the stroke.
                            EXPECT_TRUE((queued ? dabber->flushWithoutWaiting() : dabber->flush()).isEmpty());
                            EXPECT_GT(dabber->pendingDabCount(), 0u);
                            continue;
                        }
                        const QRectF changed = queued ? dabber->flushWithoutWaiting() : dabber->flush();
                        EXPECT_FALSE(changed.isEmpty());
                    }
                    // The queued passes write to the surface until this returns, so the counter
                    // and the bytes are read only afterwards.
                    dabber->flushAndWait();
                    *behind = dabber->passesRunBehindCaller();
                    QByteArray bytes;
                    // Copies only the pixels of each row, because the padding at the end of a row
                    // is not part of the picture.
                    for (size_t row = 0; row < s->height(); ++row)
                        bytes.append(
                            reinterpret_cast<const char *>(s->baseAddress() + row * s->bytesPerRow()),
                            qsizetype(s->width() * s->bytesPerElement()));
                    return bytes;
                };
                quint64 slowBehind = 0, fastBehind = 0;
                const QByteArray slow = paint(false, &slowBehind), fast = paint(true, &fastBehind);
                // Confirms that the two runs really took different roads: with flush() no pass may
                // outlast its call, while the queued run must have left at least one behind.
                EXPECT_EQ(slowBehind, 0u);
                EXPECT_GT(fastBehind, 0u) << "no pass ran behind its caller";
                // Compares inside EXPECT_TRUE, so a mismatch prints the case and not the 25,200 or
                // more bytes of each surface.
                EXPECT_TRUE(slow == fast)
                    << batch.name << " format " << format << " dabs a flush " << perFlush;
            }
}

// A selection image is uploaded as the grey bytes that drawing it into a grey context gives, whether
// it is converted straight (opaque images) or drawn (images with alpha): device grey, grey of another
// gamma, opaque colour and translucent colour.
TEST(KLMetalBrushDabber, SelectionImagesUploadAsDrawingThemGives) {
    // A width of 67 is no multiple of 4, so the grey QImage pads its rows to 68 bytes. Code that
    // takes the rows to be 67 bytes apart would shift the picture.
    constexpr int w = 67, h = 41;
    QImage grey(w, h, QImage::Format_Grayscale8), colour(w, h, QImage::Format_RGB32),
        translucent(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            grey.scanLine(y)[x] = uchar((x * 7 + y * 13) % 256);
            colour.setPixel(x, y, qRgb((x * 11) % 256, (y * 17) % 256, (x * y) % 256));
            translucent.setPixel(x, y,
                                 qRgba((x * 11) % 256, (y * 17) % 256, (x * y) % 256, (x * 5 + y) % 256));
        }
    const cg::ColorSpaceRef gamma22 = cg::ColorSpace::createWithName("kCGColorSpaceGenericGrayGamma2_2");
    const cg::ColorSpaceRef linear = cg::ColorSpace::createWithName("kCGColorSpaceLinearGray");
    const std::pair<const char *, cg::ImageRef> images[] = {
        {"device grey", cg::Image::createFromQImage(grey)},
        {"gamma 2.2 grey", cg::Image::createFromQImage(grey, gamma22)},
        {"linear grey", cg::Image::createFromQImage(grey, linear)},
        {"opaque colour", cg::Image::createFromQImage(colour)},
        {"translucent colour", cg::Image::createFromQImage(translucent)},
    };
    auto s = surface(w, h);
    auto dabber = dabberOn(s);
    for (const auto &[name, image] : images) {
        ASSERT_TRUE(image) << name;
        // Zeroed first because the context draws onto this memory, and translucent pixels are
        // mixed with what is already there. Rows are w bytes apart without padding, as in the
        // texture compared below.
        std::vector<uint8_t> drawn(size_t(w) * h, 0);
        auto context =
            cg::BitmapContext::create(drawn.data(), w, h, 8, w, gamma22, cg::BitmapInfo(cg::AlphaInfo::None));
        context->drawImage(QRectF(0, 0, w, h), image);
        // Released before the bytes are compared, so nothing is drawn into the vector any more.
        context.reset();
        // The same dabber takes all the images in turn, so each selection has to replace the one
        // before it. The surface has the images' size, so no scaling is involved.
        dabber->setSelectionMask(image);
        const KLBrushTexturePtr texture = dabber->selectionMaskTexture();
        ASSERT_TRUE(texture) << name;
        ASSERT_EQ(texture->bytes.size(), drawn.size());
        int worst = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            worst = std::max(worst, std::abs(int(texture->bytes[i]) - int(drawn[i])));
        // Demands equality to the byte, so the straight conversion has to round just as drawing
        // does. Only the largest difference is reported, not each pixel that differs.
        EXPECT_EQ(worst, 0) << name;
    }
}
