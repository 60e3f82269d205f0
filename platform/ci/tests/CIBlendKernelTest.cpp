#include "ci/CIBlendKernel.h"
#include "CITestSupport.h"
#include "ci/CIColorKernel.h"
#include "ci/CIKernel.h"

#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

using namespace ci;

namespace {

// The separable blend modes, each composited as co = cs (1 − ab) + cb (1 − as) + as ab B(cb / ab, cs / as).
std::vector<std::pair<const char *, std::shared_ptr<const CIBlendKernel>>> separableKernels() {
    return {{"multiply", CIBlendKernel::multiply()},      {"screen", CIBlendKernel::screen()},
            {"overlay", CIBlendKernel::overlay()},        {"darken", CIBlendKernel::darken()},
            {"lighten", CIBlendKernel::lighten()},        {"color dodge", CIBlendKernel::colorDodge()},
            {"color burn", CIBlendKernel::colorBurn()},   {"soft light", CIBlendKernel::softLight()},
            {"hard light", CIBlendKernel::hardLight()},   {"difference", CIBlendKernel::difference()},
            {"exclusion", CIBlendKernel::exclusion()},    {"linear dodge", CIBlendKernel::linearDodge()},
            {"linear burn", CIBlendKernel::linearBurn()}, {"pin light", CIBlendKernel::pinLight()},
            {"subtract", CIBlendKernel::subtract()},      {"divide", CIBlendKernel::divide()}};
}

// B(cb, cs) of one channel: the kernel's answer for two opaque pixels is the mode's value itself.
float modeValue(const CIBlendKernel &kernel, float cb, float cs) {
    const float s[4] = {cs, cs, cs, 1}, d[4] = {cb, cb, cb, 1};
    float o[4];
    kernel.function()(s, d, o, 1);
    return o[0];
}

} // namespace

// Opaque backdrops and opaque sources skip the divisions and the vanishing terms of the formula: every
// pixel still gets the value of the whole formula, computed step by step in the same order.
TEST(CIBlendKernel, SeparableModesGiveTheWholeFormulasValueForOpaqueAndTranslucentPixels) {
    const float alphas[] = {0.0f, 1.0f / 255, 0.25f, 0.5f, 0.75f, 254.0f / 255, 1.0f};
    const float colours[] = {0.0f, 0.04f, 0.25f, 0.5f, 0.8f, 1.0f};
    for (const auto &[name, kernel] : separableKernels()) {
        std::vector<float> source, backdrop;
        for (float as : alphas)
            for (float ab : alphas)
                for (float cs : colours)
                    for (float cb : colours) {
                        source.insert(source.end(), {cs * as, (1 - cs) * as, cs * 0.5f * as, as});
                        backdrop.insert(backdrop.end(), {cb * ab, cb * 0.3f * ab, (1 - cb) * ab, ab});
                    }
        const int n = int(source.size() / 4);
        std::vector<float> out(source.size());
        // In one call, as a row of a tile: pixels of every kind follow one another.
        kernel->function()(source.data(), backdrop.data(), out.data(), n);
        int wrong = 0;
        for (int i = 0; i < n; ++i) {
            const float *s = &source[size_t(i) * 4], *d = &backdrop[size_t(i) * 4];
            const float as = s[3], ab = d[3];
            const float is = as > 0 ? 1.0f / as : 0.0f, ib = ab > 0 ? 1.0f / ab : 0.0f;
            const float both = as * ab;
            for (int c = 0; c < 3; ++c) {
                const float expected =
                    s[c] * (1 - ab) + d[c] * (1 - as) + both * modeValue(*kernel, d[c] * ib, s[c] * is);
                if (out[size_t(i) * 4 + size_t(c)] != expected && ++wrong <= 3)
                    ADD_FAILURE() << name << ": pixel " << i << " channel " << c << " is "
                                  << out[size_t(i) * 4 + size_t(c)] << ", the formula gives " << expected
                                  << " (as " << as << ", ab " << ab << ")";
            }
            if (out[size_t(i) * 4 + 3] != as + ab - both && ++wrong <= 3)
                ADD_FAILURE() << name << ": alpha of pixel " << i;
        }
        EXPECT_EQ(wrong, 0) << name;
    }
}

namespace {

// A background that records the regions it is asked to render.
struct CountingBackground {
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<QRect>> asked = std::make_shared<std::vector<QRect>>();
    CIImagePtr image() const {
        CIKernel kernel(QStringLiteral("countedBackground"),
                        [lock = lock, asked = asked](const std::vector<CISampler> &, CIBuffer &out) {
                            {
                                std::lock_guard hold(*lock);
                                asked->push_back(out.rect());
                            }
                            for (int y = out.y(); y <= out.rect().bottom(); ++y)
                                for (int x = out.x(); x <= out.rect().right(); ++x) {
                                    float *p = out.pixel(x, y);
                                    p[0] = 0.01f * float(x % 50), p[1] = 0.02f * float(y % 40), p[2] = 0.3f;
                                    p[3] = 0.9f;
                                }
                        });
        return kernel.applyWithExtent(QRectF(0, 0, 400, 300), nullptr, {});
    }
};

} // namespace

// Source over: where the foreground is opaque the result is the foreground and the background is not
// computed; elsewhere every pixel is s + d (1 − as). Whole (a buffer) and row by row, in tiles.
TEST(CIBlendKernel, SourceOverAnOpaqueForegroundLeavesTheBackgroundUncomputedThere) {
    const int w = 400, h = 300;
    // Opaque noise with a translucent patch and a transparent one, far from each other.
    const QRect translucent(40, 30, 20, 10), hole(300, 200, 7, 9); // y up
    QByteArray data(w * h * 16, 0);
    auto *p = reinterpret_cast<float *>(data.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float *q = p + (size_t(h - 1 - y) * w + size_t(x)) * 4;
            const float a = translucent.contains(x, y) ? 0.25f : hole.contains(x, y) ? 0.0f : 1.0f;
            q[0] = a * float((x * 7 + y) % 13) / 13, q[1] = a * float((x + y * 3) % 7) / 7, q[2] = a * 0.5f;
            q[3] = a;
        }
    const CIImagePtr bitmap = CIImage::imageWithData(data, w * 16, w, h, CIFormat::RGBAf, true, nullptr);
    // The same pixels computed row by row (no buffer to look at first).
    const CIImagePtr copied =
        CIColorKernel(QStringLiteral("copy"), [](const float *const *in, float *out, int n, int, int) {
            std::memcpy(out, in[0], size_t(n) * 16);
        }).applyWithExtent(bitmap->extent(), {bitmap});
    for (int road = 0; road < 3; ++road) {
        SCOPED_TRACE(road == 0 ? "buffer" : road == 1 ? "rows" : "computed rows");
        const CIImagePtr fg = road == 2 ? copied : bitmap;
        CountingBackground counting;
        const CIImagePtr bg = counting.image();
        const CIImagePtr over = fg->imageByCompositingOverImage(bg);
        // The background alone, for the expected values.
        const std::vector<float> d = renderf(bg, QRectF(0, 0, w, h));
        counting.asked->clear();
        std::vector<float> got;
        if (road > 0) {
            got = renderf(over, QRectF(0, 0, w, h));
        } else {
            CIBuffer buffer(QRect(0, 0, w, h));
            raw()->renderToBuffer(over, buffer);
            got.resize(size_t(w) * h * 4);
            for (int y = 0; y < h; ++y)
                std::memcpy(&got[size_t(h - 1 - y) * w * 4], buffer.row(y), size_t(w) * 16);
        }
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); i += 4) {
            const float *s = p + i, *b = &d[i];
            for (int c = 0; c < 4; ++c)
                wrong += got[i + size_t(c)] != s[c] + b[c] * (1 - s[3]);
        }
        EXPECT_EQ(wrong, 0u);
        ASSERT_FALSE(counting.asked->empty());
        if (road == 2) continue; // row by row the background is asked for whole rows of a band
        // Only the patches' rectangles (which the tiles may cut) rather than the whole picture.
        for (const QRect &r : *counting.asked)
            EXPECT_TRUE(translucent.contains(r) || hole.contains(r))
                << r.x() << " " << r.y() << " " << r.width() << " " << r.height();
    }
}
