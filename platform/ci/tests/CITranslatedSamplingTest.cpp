#include "ci/CITranslatedSampling.h"
#include "ci/CIRenderPass.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace ci;

namespace {

// A buffer of varied values, some of them outside 0 … 1 as working values may be.
CIBuffer variedBuffer(const QRect &r) {
    CIBuffer b(r);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-0.25f, 1.5f);
    for (int y = r.y(); y <= r.bottom(); ++y)
        for (int i = 0; i < r.width() * 4; ++i)
            b.row(y)[i] = value(random);
    return b;
}

} // namespace

// Every pixel of a translated buffer holds what sampling each pixel's point gives: whole and
// fractional moves, moves of exactly half a pixel and of whole pixels along one axis (taps of weight
// 0), and output regions reaching beyond the input on every side.
TEST(CITranslatedSampling, EveryPixelIsTheLinearSampleAtItsPoint) {
    const CIBuffer in = variedBuffer(QRect(-7, 3, 37, 21));
    const QPointF moves[] = {{0.3, -0.7}, {1.0761, -2.8693}, {-3.5, 0.5},   {2, 0.25},
                             {-0.125, 4}, {5, -6},           {1e-9, -1e-9}, {-12.9999, 7.0001}};
    const QRect regions[] = {QRect(-7, 3, 37, 21), QRect(-20, -10, 70, 50), QRect(0, 10, 5, 3)};
    for (const QPointF &move : moves)
        for (const QRect &r : regions) {
            const QTransform inverse = QTransform::fromTranslate(move.x(), move.y()).inverted();
            CIBuffer out(r, false);
            ASSERT_TRUE(CISampleTranslatedLinear(in, inverse, out));
            int differing = 0;
            for (int y = r.y(); y <= r.bottom(); ++y)
                for (int x = r.x(); x <= r.right(); ++x) {
                    const double cx = x + 0.5, cy = y + 0.5;
                    float expected[4];
                    CISampleLinear(in, inverse.m11() * cx + inverse.m21() * cy + inverse.dx(),
                                   inverse.m12() * cx + inverse.m22() * cy + inverse.dy(), expected);
                    differing += std::memcmp(expected, out.pixel(x, y), sizeof expected) != 0;
                }
            EXPECT_EQ(differing, 0) << "move (" << move.x() << ", " << move.y() << ") over " << r.width()
                                    << " x " << r.height();
        }
}

TEST(CITranslatedSampling, LeavesEveryOtherTransformToTheGeneralSampling) {
    const CIBuffer in = variedBuffer(QRect(0, 0, 8, 8));
    const QTransform others[] = {QTransform::fromScale(0.5, 0.5), QTransform().rotate(10),
                                 QTransform(1, 0.1, 0, 1, 0, 0), QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1)};
    for (const QTransform &t : others) {
        CIBuffer out(QRect(0, 0, 4, 4));
        out.fill(7, 7, 7, 7);
        EXPECT_FALSE(CISampleTranslatedLinear(in, t, out));
        EXPECT_EQ(out.pixel(0, 0)[0], 7.0f);
    }
}
