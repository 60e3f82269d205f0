// The separable blurs against the convolution they stand for, worked out directly in double
// precision: small and large radii, at the image's edges and beyond them, and rendered in pieces.

#include "ci/CIConvolution.h"
#include "CITestSupport.h"
#include "ci/CIBuffer.h"
#include "ci/CIFilter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace ci;

namespace {

struct Picture {
    int width, height;
    std::vector<float> pixels; // premultiplied RGBA, top row first

    // Noise of random coverage, with a transparent hole and an opaque band, so that edges inside the
    // picture meet edges at its border.
    Picture(int w, int h, unsigned seed) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float *p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
                float a = unit(random);
                if (x > w / 3 && x < w / 2 && y > h / 4 && y < h / 2) a = 0;
                if (y == h - 3 || x == 1) a = 1;
                for (int c = 0; c < 3; ++c)
                    p[c] = unit(random) * a;
                p[3] = a;
            }
    }
    CIImagePtr image() const {
        QByteArray data(reinterpret_cast<const char *>(pixels.data()),
                        qsizetype(pixels.size() * sizeof(float)));
        return CIImage::imageWithData(data, size_t(width) * 16, width, height, CIFormat::RGBAf, true,
                                      nullptr);
    }
    // The pixel at (x, y) of the image's space (y up), transparent outside.
    double at(int x, int y, int c) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4 + size_t(c)];
    }
};

// The blur by its definition: weights exp(−t² / 2σ²) for |t| ≤ ⌈3σ⌉, summing to one, along the rows
// and then the columns, the picture transparent beyond its edges. Values over `region`, top row first.
std::vector<double> directBlur(const Picture &p, double sigma, const QRect &region) {
    const int k = std::max(1, int(std::ceil(sigma * 3.0)));
    std::vector<double> w(size_t(k) + 1);
    double sum = 0;
    for (int t = 0; t <= k; ++t) {
        w[size_t(t)] = std::exp(-double(t) * t / (2 * sigma * sigma));
        sum += t == 0 ? w[0] : 2 * w[size_t(t)];
    }
    for (double &v : w)
        v /= sum;
    // Rows first, over every row the columns reach.
    const int y0 = region.y() - k, rows = region.height() + 2 * k;
    std::vector<double> across(size_t(rows) * size_t(region.width()) * 4, 0);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < region.width(); ++i)
            for (int c = 0; c < 4; ++c) {
                double s = 0;
                for (int t = -k; t <= k; ++t)
                    s += w[size_t(std::abs(t))] * p.at(region.x() + i + t, y0 + j, c);
                across[(size_t(j) * size_t(region.width()) + size_t(i)) * 4 + size_t(c)] = s;
            }
    std::vector<double> out(size_t(region.width()) * size_t(region.height()) * 4);
    for (int j = 0; j < region.height(); ++j)
        for (int i = 0; i < region.width(); ++i)
            for (int c = 0; c < 4; ++c) {
                double s = 0;
                for (int t = -k; t <= k; ++t)
                    s += w[size_t(std::abs(t))] *
                         across[(size_t(j + k + t) * size_t(region.width()) + size_t(i)) * 4 + size_t(c)];
                // Top row first.
                out[(size_t(region.height() - 1 - j) * size_t(region.width()) + size_t(i)) * 4 + size_t(c)] =
                    s;
            }
    return out;
}

CIImagePtr blurred(const CIImagePtr &image, double radius) {
    return image->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{kCIInputRadiusKey, radius}});
}

} // namespace

TEST(CIConvolution, GaussianBlurEqualsTheDirectConvolutionAtSmallAndLargeRadiiAndAtTheEdges) {
    // Widths that leave every kind of remainder after whole vectors and pairs of them; radii whose
    // reach is smaller than, near and larger than the picture.
    struct Case {
        int width, height;
        double radius;
    } cases[] = {{37, 23, 0.6}, {64, 40, 2.0}, {53, 31, 5.0}, {77, 45, 8.0}, {41, 29, 21.0}, {19, 13, 40.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radius);
        const Picture picture(c.width, c.height, unsigned(c.width * 7 + c.height));
        const CIImagePtr blur = blurred(picture.image(), c.radius);
        const QRect all = blur->extent().toRect();
        const int k = std::max(1, int(std::ceil(c.radius * 3.0)));
        ASSERT_EQ(all, QRect(-k, -k, c.width + 2 * k, c.height + 2 * k));
        const std::vector<float> got = renderf(blur, all);
        const std::vector<double> want = directBlur(picture, c.radius, all);
        double worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::fabs(double(got[i]) - want[i]));
        EXPECT_LT(worst, 2e-6);
        // The coverage blur is the alpha of the same, in every channel.
        const std::vector<float> coverage =
            renderf(CIGaussianBlurCoverage(picture.image(), c.radius, CIColor(1, 1, 1, 1)), all);
        worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::fabs(double(coverage[i]) - want[i - i % 4 + 3]));
        EXPECT_LT(worst, 2e-6);
        // In a colour: the premultiplied colour times the blurred alpha.
        const std::vector<float> tinted =
            renderf(CIGaussianBlurCoverage(picture.image(), c.radius, CIColor(0.2, 0.5, 0.9, 0.5)), all);
        const double colour[4] = {0.1, 0.25, 0.45, 0.5};
        worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::fabs(double(tinted[i]) - colour[i % 4] * want[i - i % 4 + 3]));
        EXPECT_LT(worst, 2e-6);
    }
}

// The separable pass itself over every small width and height: each falls to a different mix of
// groups of vectors, single vectors, pixels and values along the rows and of bands of rows down the
// columns.
TEST(CIConvolution, TheSeparablePassGivesTheDirectSumsAtEverySmallSize) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    const float w[] = {0.3f, 0.2f, 0.1f, 0.05f, 0.025f};
    for (int k : {1, 4}) {
        for (int width = 1; width <= 70; ++width)
            for (int height = 1; height <= 9; ++height) {
                SCOPED_TRACE(testing::Message() << k << " " << width << " × " << height);
                const QRect r(3, -2, width, height);
                CIBuffer source(r.adjusted(-k, -k, k, k), false);
                for (int y = source.y(); y < source.y() + source.height(); ++y)
                    for (int i = 0; i < source.width() * 4; ++i)
                        source.row(y)[i] = unit(random);
                CIBuffer out(r, false);
                CIBlurSeparable(source, out, w, k);
                double worst = 0;
                for (int y = r.y(); y <= r.bottom(); ++y)
                    for (int x = r.x(); x <= r.right(); ++x)
                        for (int c = 0; c < 4; ++c) {
                            double s = 0;
                            for (int v = -k; v <= k; ++v)
                                for (int u = -k; u <= k; ++u)
                                    s += double(w[std::abs(u)]) * w[std::abs(v)] *
                                         source.pixel(x + u, y + v)[c];
                            worst = std::max(worst, std::fabs(s - out.pixel(x, y)[c]));
                        }
                ASSERT_LT(worst, 1e-6);
            }
    }
}

TEST(CIConvolution, ABlurRenderedInPiecesGivesTheValuesOfTheWhole) {
    const Picture picture(150, 90, 3);
    for (bool coverage : {false, true}) {
        for (double radius : {1.3, 8.0}) {
            SCOPED_TRACE(radius);
            const CIImagePtr blur =
                coverage ? CIGaussianBlurCoverage(picture.image(), radius, CIColor(0.2, 0.5, 0.9, 0.7))
                         : CIGaussianBlurImage(picture.image(), radius);
            const QRect all(-5, -4, 160, 98);
            const std::vector<float> whole = renderf(blur, all);
            std::vector<float> pieces(whole.size(), -1);
            // Pieces of odd sizes: every row starts at a different place in the vectors.
            for (int y = 0; y < all.height(); y += 23)
                for (int x = 0; x < all.width(); x += 17) {
                    const QRect piece(all.x() + x, all.y() + y, std::min(17, all.width() - x),
                                      std::min(23, all.height() - y));
                    const std::vector<float> part = renderf(blur, piece);
                    // The piece's top row is the row `all.bottom() − piece.bottom()` of the whole.
                    for (int j = 0; j < piece.height(); ++j)
                        std::memcpy(&pieces[(size_t(all.bottom() - piece.bottom() + j) * size_t(all.width()) +
                                             size_t(x)) *
                                            4],
                                    &part[size_t(j) * size_t(piece.width()) * 4],
                                    size_t(piece.width()) * 4 * sizeof(float));
                }
            EXPECT_EQ(std::memcmp(whole.data(), pieces.data(), whole.size() * sizeof(float)), 0);
        }
    }
}

// An opaque area stays exactly opaque under the blur (and a constant of 1 stays 1), whole or in
// pieces, colour or coverage alone: compositing then knows that nothing under it shows.
TEST(CIConvolution, ABlurLeavesAnOpaqueAreaExactlyOpaque) {
    const int size = 300;
    QByteArray data(size * size * 16, 0);
    auto *p = reinterpret_cast<float *>(data.data());
    for (int i = 0; i < size * size; ++i)
        p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = p[4 * i + 3] = 1.0f;
    const CIImagePtr opaque =
        CIImage::imageWithData(data, size * 16, size, size, CIFormat::RGBAf, true, nullptr);
    for (double radius : {0.6, 1.0, 2.5, 2.9, 5.0, 6.3, 8.0, 10.0, 17.3, 40.0}) {
        SCOPED_TRACE(radius);
        const int k = std::max(1, int(std::ceil(radius * 3.0)));
        const QRect inside(k, k, size - 2 * k, size - 2 * k);
        for (bool coverage : {false, true}) {
            const CIImagePtr blur = coverage ? CIGaussianBlurCoverage(opaque, radius, CIColor(1, 1, 1, 1))
                                             : CIGaussianBlurImage(opaque, radius);
            for (const QRect &piece : {inside, QRect(inside.x() + 3, inside.y() + 5, 37, 11)}) {
                const std::vector<float> values = renderf(blur, piece);
                size_t wrong = 0;
                for (float v : values)
                    wrong += v != 1.0f;
                EXPECT_EQ(wrong, 0u) << (coverage ? "coverage" : "colour");
            }
        }
    }
}
