#include "ci/CIBlendKernel.h"

#include <gtest/gtest.h>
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
