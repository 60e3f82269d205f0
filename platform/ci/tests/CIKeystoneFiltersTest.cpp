/*
 * Draws a known checkerboard, bends it onto a four-cornered shape with one perspective filter,
 * straightens it with the other and compares the result with the board's formula. Both filters get
 * the same four corners, so the second undoes the first up to a change of scale. The formula has y
 * going up while pixel rows run top first, so writing and reading both flip the row. A second test
 * covers corners on one line and output without cropping.
 */
#include "CITestSupport.h"

#include "ci/CIFilter.h"
#include "ci/CIRect.h"
#include "ci/CIVector.h"

#include <gtest/gtest.h>
#include <vector>

using namespace ci;

namespace {

// A checkerboard of 20-pixel squares, grey levels 0.2 and 0.8, w × h at the origin; the square at
// the lower-left corner is dark. The data's rows run top first.
CIImagePtr checkerboard(int w, int h) {
    std::vector<float> px(size_t(w) * size_t(h) * 4);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            // In a board 160 high, row 0 has y = 159 and falls in the eighth row of squares,
            // counted from below.
            const int y = h - 1 - row;
            const float v = ((x / 20) + (y / 20)) % 2 ? 0.8f : 0.2f;
            float *p = &px[(size_t(row) * size_t(w) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 1;
        }
    // QByteArray copies the floats, so px may go away on return. A pixel is 4 floats of 4 bytes,
    // hence the row length of w * 16 bytes below.
    QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size() * 4));
    return CIImage::imageWithData(data, size_t(w) * 16, w, h, CIFormat::RGBAf, true, nullptr);
}

// The points go clockwise from the lower left, with y up. All four have the same type, so a
// swapped pair still compiles but describes another shape.
void setCorners(const CIFilterPtr &f, QPointF bl, QPointF tl, QPointF tr, QPointF br) {
    f->setValue(QVariant::fromValue(CIVector::vectorWithX(bl.x(), bl.y())),
                QStringLiteral("inputBottomLeft"));
    f->setValue(QVariant::fromValue(CIVector::vectorWithX(tl.x(), tl.y())), QStringLiteral("inputTopLeft"));
    f->setValue(QVariant::fromValue(CIVector::vectorWithX(tr.x(), tr.y())), QStringLiteral("inputTopRight"));
    f->setValue(QVariant::fromValue(CIVector::vectorWithX(br.x(), br.y())),
                QStringLiteral("inputBottomRight"));
}

} // namespace

TEST(CIKeystoneFilters, ACheckerboardDistortedAndRectifiedComesBackUpright) {
    const CIImagePtr board = checkerboard(200, 160);
    const QPointF bl(30, 20), tl(10, 150), tr(230, 170), br(200, 10);
    const CIFilterPtr distort = CIFilter::filterWithName(QStringLiteral("CIPerspectiveTransform"));
    ASSERT_TRUE(distort);
    distort->setValue(QVariant::fromValue(board), kCIInputImageKey);
    setCorners(distort, bl, tl, tr, br);
    const CIImagePtr distorted = distort->outputImage();
    ASSERT_TRUE(distorted);

    const CIFilterPtr correct = CIFilter::filterWithName(QStringLiteral("CIPerspectiveCorrection"));
    ASSERT_TRUE(correct);
    correct->setValue(QVariant::fromValue(distorted), kCIInputImageKey);
    setCorners(correct, bl, tl, tr, br);
    const CIImagePtr upright = correct->outputImage();
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->extent().topLeft(), QPointF(0, 0));
    // Width the longer of the top and bottom edges, height the longer of the sides.
    EXPECT_NEAR(upright->extent().width(), std::ceil(std::hypot(220, 20)), 1);
    // The right side runs 30 across and 160 up, a length of 162.8, so the height is 163; the top
    // edge, 220.9 long, gives a width of 221.
    EXPECT_NEAR(upright->extent().height(), std::ceil(std::hypot(30, 160)), 1);

    // The inner squares (away from edges, where resampling blurs) match the original board scaled
    // to the rectangle, within 3 levels of 255.
    const QRectF e = upright->extent();
    const std::vector<float> px = renderf(upright, e);
    const int w = int(e.width()), h = int(e.height());
    int compared = 0, worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel centres are scaled back to board units. At a width of 221, x = 120 gives 120.5
            // * 200 / 221 = 109.05: square 5, 9.05 from its left edge.
            const double bx = (x + 0.5) * 200.0 / e.width(), by = (y + 0.5) * 160.0 / e.height();
            const double fx = std::fmod(bx, 20.0), fy = std::fmod(by, 20.0);
            if (fx < 4 || fx > 16 || fy < 4 || fy > 16) continue;
            const int cx = int(bx) / 20, cy = int(by) / 20;
            const float expected = (cx + cy) % 2 ? 0.8f : 0.2f;
            // Rows come top first; the board's y is up.
            const float got = px[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
            // A swapped dark and light square would differ by 0.6 * 255 = 153 levels. The board
            // has 8 rows of squares, so turning it upside down swaps them all and cannot pass.
            worst = std::max(worst, int(std::lround(std::abs(got - expected) * 255)));
            ++compared;
        }
    // worst starts at 0, so without this check a loop that skipped every pixel would pass.
    EXPECT_GT(compared, 1000);
    EXPECT_LE(worst, 3) << "the largest difference of an inner pixel, in levels";
}

TEST(CIKeystoneFilters, ThreeCollinearCornersGiveAnEmptyImageAndUncroppedKeepsTheWholeInput) {
    const CIImagePtr board = checkerboard(100, 100);
    const CIFilterPtr correct = CIFilter::filterWithName(QStringLiteral("CIPerspectiveCorrection"));
    correct->setValue(QVariant::fromValue(board), kCIInputImageKey);
    // The first three corners lie on x = 0, so they span no quadrilateral. The filter still has to
    // return an image, one with an empty extent, and not null.
    setCorners(correct, {0, 0}, {0, 50}, {0, 100}, {100, 0});
    const CIImagePtr none = correct->outputImage();
    ASSERT_TRUE(none);
    EXPECT_TRUE(CIRectIsEmpty(none->extent()));

    // The same filter gets new corners, a 60-pixel square that needs no scaling. Moving its corner
    // (20, 20) to the origin shifts the board from 0..100 to -20..80.
    setCorners(correct, {20, 20}, {20, 80}, {80, 80}, {80, 20});
    correct->setValue(false, QStringLiteral("inputCrop"));
    const CIImagePtr whole = correct->outputImage();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->extent(), QRectF(-20, -20, 100, 100)) << "the whole input, the rectangle at (0, 0)";
}
