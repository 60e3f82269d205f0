/*
 * Checks the automatic adjustments on small synthetic grey images whose right answer is known from
 * the formula that drew them. Each test asks for the filters an image needs, and where some are
 * expected it runs them over the image and measures the result, either by finding the horizon
 * again or by reading percentiles of the rendered pixels. The other cases expect an empty filter
 * list.
 */
#include "ci/CIAutoAdjust.h"
#include "ci/CIContext.h"

#include <QTransform>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace ci;

namespace {

// A w × h opaque image whose grey level at (x, y) (y up, pixel centres) the function gives.
CIImagePtr greyImage(int w, int h, const std::function<float(double x, double y)> &level) {
    std::vector<float> px(size_t(w) * size_t(h) * 4);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            // Rows are stored top first while y points up: with h = 300, row 0 is sampled at y =
            // 299.5 and row 299 at y = 0.5.
            const float v = level(x + 0.5, h - row - 0.5);
            float *p = &px[(size_t(row) * size_t(w) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 1;
        }
    QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size() * 4));
    return CIImage::imageWithData(data, size_t(w) * 16, w, h, CIFormat::RGBAf, true, nullptr);
}

// Bright sky over dark ground, the horizon through the centre rising at `degrees` (y up).
CIImagePtr horizon(double degrees) {
    const double slope = std::tan(degrees * M_PI / 180);
    return greyImage(400, 300,
                     [slope](double x, double y) { return y > 150 + (x - 200) * slope ? 0.8f : 0.15f; });
}

CIImagePtr chain(const std::vector<CIFilterPtr> &filters, CIImagePtr image) {
    for (const auto &filter : filters) {
        // Each filter's output becomes the next one's input, so the order of the list matters. The
        // filters themselves keep the image they were given.
        filter->setValue(QVariant::fromValue(image), kCIInputImageKey);
        image = filter->outputImage();
    }
    return image;
}

// The 1st and 99th percentile of the luminance of an image's pixels.
std::pair<float, float> spread(const CIImagePtr &image, const QRectF &rect) {
    std::vector<float> px(size_t(rect.width() * rect.height() * 4));
    CIContext::context()->render(image, px.data(), ptrdiff_t(rect.width() * 16), rect, CIFormat::RGBAf,
                                 nullptr);
    std::vector<float> l;
    // The green channel stands in for luminance, which holds only while the three channels are
    // equal, as in the grey images made here.
    for (size_t i = 0; i < px.size(); i += 4)
        l.push_back(px[i + 1]);
    std::sort(l.begin(), l.end());
    // For 128 × 96 pixels these are entries 122 and 12165 of 12288, so a few extreme pixels at
    // either end do not decide the result.
    return {l[l.size() / 100], l[l.size() * 99 / 100]};
}

} // namespace

TEST(CIAutoAdjust, LevelFindsATiltedHorizonAndItsRotationStraightensIt) {
    for (double tilt : {5.0, -5.0, 8.5}) {
        double found = 0;
        ASSERT_TRUE(dominantHorizonAngle(horizon(tilt), &found)) << tilt;
        EXPECT_NEAR(found, tilt, 0.3) << tilt;

        const auto filters = autoAdjustmentFilters(
            horizon(tilt), {{kCIImageAutoAdjustEnhance, false}, {kCIImageAutoAdjustLevel, true}});
        ASSERT_EQ(filters.size(), 1u) << tilt;
        EXPECT_EQ(filters.front()->name(), QStringLiteral("CIAffineTransform"));
        // The middle of the turned image (clear of its turned edges) shows a level horizon.
        const CIImagePtr straightened =
            chain(filters, horizon(tilt))->imageByCroppingToRect(QRectF(100, 90, 200, 120));
        // Starts far outside the tolerance, so a call that reports success without writing an
        // angle still fails the check below.
        double after = 99;
        ASSERT_TRUE(dominantHorizonAngle(straightened, &after)) << tilt;
        EXPECT_NEAR(after, 0, 0.5) << tilt;
    }
}

TEST(CIAutoAdjust, NoLevelWithoutANearHorizontalLine) {
    const CIImagePtr stripes =
        greyImage(300, 200, [](double x, double) { return int(x / 30) % 2 ? 0.9f : 0.1f; });
    // A slope of 0.5 is an edge at about 26.6 degrees, much steeper than the 8.5 degrees that the
    // test above expects to be levelled.
    const CIImagePtr steep =
        greyImage(300, 200, [](double x, double y) { return y > 100 + (x - 150) * 0.5 ? 0.9f : 0.1f; });
    const CIImagePtr flat = greyImage(64, 64, [](double, double) { return 0.5f; });
    for (const CIImagePtr &image : {stripes, steep, flat}) {
        const auto filters = autoAdjustmentFilters(
            image, {{kCIImageAutoAdjustEnhance, false}, {kCIImageAutoAdjustLevel, true}});
        EXPECT_TRUE(filters.empty());
    }
    EXPECT_TRUE(autoAdjustmentFilters(nullptr).empty());
    EXPECT_TRUE(autoAdjustmentFilters(CIImage::imageWithColor(CIColor(1, 0, 0, 1, nullptr))).empty())
        << "an infinite image";
}

TEST(CIAutoAdjust, EnhanceStretchesALowContrastImageAndLeavesAFullRangeOneAlone) {
    // The levels run from about 0.4 to 0.6, so reaching below 0.05 and above 0.95 takes a real
    // stretch.
    const CIImagePtr dull =
        greyImage(128, 96, [](double x, double y) { return float(0.4 + 0.2 * (x + y) / 224); });
    const auto filters = autoAdjustmentFilters(dull);
    ASSERT_FALSE(filters.empty());
    EXPECT_EQ(filters.front()->name(), QStringLiteral("CIColorMatrix"));
    const auto [low, high] = spread(chain(filters, dull), QRectF(0, 0, 128, 96));
    EXPECT_LT(low, 0.05f);
    EXPECT_GT(high, 0.95f);

    // This ramp already covers about 0.004 to 0.996, which leaves nothing to stretch.
    const CIImagePtr full = greyImage(128, 96, [](double x, double) { return float(x / 128); });
    EXPECT_TRUE(autoAdjustmentFilters(full).empty());
}
