#include "ci/CIOverUncovered.h"
#include "CITestSupport.h"
#include "ci/CIBuffer.h"
#include "ci/CIColorKernel.h"
#include "ci/CIFilter.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace ci;

namespace {

// A two-colour checkerboard of 10-pixel squares that counts the pixels it is asked for.
CIImagePtr countingCheckerboard(const std::shared_ptr<std::atomic<long>> &asked) {
    auto kernel =
        CIColorKernel::kernelWithFunction(QStringLiteral("countingCheckerboard"),
                                          [asked](const float *const *, float *out, int n, int x, int y) {
                                              *asked += n;
                                              for (int i = 0; i < n; ++i, out += 4) {
                                                  const float v = (((x + i) / 10 + y / 10) & 1) ? 0.9f : 0.3f;
                                                  out[0] = out[1] = out[2] = v;
                                                  out[3] = 1;
                                              }
                                          });
    return kernel->applyWithExtent(QRectF(0, 0, 1000, 1000), {});
}

CIImagePtr colour(double r, double g, double b, double a, const QRectF &rect) {
    return CIImage::imageWithColor(CIColor(r, g, b, a, nullptr))->imageByCroppingToRect(rect);
}

// An opaque rectangle with soft edges: translucent where the blur meets the transparent outside.
CIImagePtr softEdged(const QRectF &rect, double radius) {
    return colour(0.8, 0.3, 0.1, 1, rect)
        ->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{kCIInputRadiusKey, radius}});
}

std::vector<float> renderedToBuffer(const CIImagePtr &image, const QRect &r) {
    CIBuffer buffer(r);
    raw()->renderToBuffer(image, buffer);
    return std::vector<float>(buffer.data(), buffer.data() + buffer.stride() * size_t(r.height()));
}

} // namespace

// Over every background, rows and whole buffers alike, the image over its uncovered background holds
// the values of the plain source over: soft edges, translucent and opaque pictures, pictures smaller
// or larger than the background and the region, and regions wider than a strip of the background.
TEST(CIOverUncovered, GivesThePixelsOfSourceOverWhateverTheCoverage) {
    auto asked = std::make_shared<std::atomic<long>>(0);
    const std::pair<const char *, CIImagePtr> pictures[] = {
        {"soft-edged", softEdged(QRectF(20, 15, 90, 30), 4)},
        {"translucent", colour(0.1, 0.2, 0.3, 0.5, QRectF(5, 5, 50, 40))},
        {"opaque everywhere", colour(0.6, 0.5, 0.4, 1, QRectF(-100, -100, 400, 300))},
        {"opaque inside a part", colour(0.6, 0.5, 0.4, 1, QRectF(70, 10, 20, 12))},
        {"empty", CIImage::emptyImage()},
    };
    const std::pair<const char *, CIImagePtr> backgrounds[] = {
        {"checkerboard", countingCheckerboard(asked)},
        {"smaller checkerboard", countingCheckerboard(asked)->imageByCroppingToRect(QRectF(10, 0, 60, 25))},
        {"colour", CIImage::imageWithColor(CIColor(0.2, 0.7, 0.9, 1, nullptr))},
        {"empty", CIImage::emptyImage()},
    };
    const QRect regions[] = {QRect(0, 0, 64, 48), QRect(-5, -3, 150, 60), QRect(71, 11, 3, 2)};
    for (const auto &[pictureName, picture] : pictures)
        for (const auto &[backgroundName, background] : backgrounds)
            for (const QRect &r : regions) {
                const CIImagePtr plain = picture->imageByCompositingOverImage(background);
                const CIImagePtr shortcut = CIImageOverUncoveredBackground(picture, background);
                EXPECT_EQ(shortcut->extent(), plain->extent()) << pictureName << " over " << backgroundName;
                EXPECT_EQ(renderf(shortcut, r), renderf(plain, r))
                    << pictureName << " over " << backgroundName << " in rows of " << r.width();
                EXPECT_EQ(renderedToBuffer(shortcut, r), renderedToBuffer(plain, r))
                    << pictureName << " over " << backgroundName << " in a buffer of " << r.width();
                // Read by a kernel of a neighbourhood (its input is rendered as a whole region).
                const auto blurred = [&](const CIImagePtr &image) {
                    return image->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"),
                                                        {{kCIInputRadiusKey, 2.0}});
                };
                EXPECT_EQ(renderf(blurred(shortcut), r), renderf(blurred(plain), r))
                    << pictureName << " over " << backgroundName << " blurred";
            }
}

// The background is computed only under the pixels that let it through: never under an opaque
// picture, and under a soft edge only in the strips that the edge crosses.
TEST(CIOverUncovered, ComputesTheBackgroundOnlyWhereItShows) {
    auto asked = std::make_shared<std::atomic<long>>(0);
    const CIImagePtr checker = countingCheckerboard(asked);
    const QRect region(0, 0, 512, 40);

    renderf(CIImageOverUncoveredBackground(colour(0.6, 0.5, 0.4, 1, QRectF(-10, -10, 600, 80)), checker),
            region);
    EXPECT_EQ(asked->load(), 0);

    // Opaque but for a soft edge a few pixels wide near the left end: a strip or two of each row.
    const CIImagePtr edged = colour(0.6, 0.5, 0.4, 1, QRectF(36, -50, 600, 140))
                                 ->imageByCompositingOverImage(softEdged(QRectF(30, -50, 600, 140), 2));
    renderf(CIImageOverUncoveredBackground(edged, checker), region);
    EXPECT_GT(asked->load(), 0);
    EXPECT_LE(asked->load(), 2 * 64 * region.height());

    // The plain source over computes all of it.
    asked->store(0);
    renderf(edged->imageByCompositingOverImage(checker), region);
    EXPECT_EQ(asked->load(), qint64(region.width()) * region.height());
}
