/*
 * Checks the blend modes against reference arithmetic written out here. expected picks the formula
 * for a mode number, most of them built on compositeWith or porterDuff, while blend runs the real
 * filter and the test helpers render it without colour management. Two tests compare both sides
 * for each mode, in float and in 8 bits. The others cover values worked by hand, extents, names,
 * PSD keys and the fallback for a number without a mode.
 */
#include "filters/GVBlendMode.h"

#include "FilterTestSupport.h"
#include "ns/Log.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace filtertest;

namespace {

// ---- Reference compositing, written out from the standard definitions ----

using Separable = std::function<float(float cb, float cs)>;
using Colour = std::array<float, 3>;
using NonSeparable = std::function<Colour(const Colour &cb, const Colour &cs)>;

// Takes premultiplied source and destination, but hands b the plain colours with the backdrop
// first and the source second, the reverse of its own parameter order.
Pixel compositeWith(const Pixel &s, const Pixel &d,
                    const std::function<Colour(const Colour &, const Colour &)> &b) {
    const float as = s[3], ad = d[3];
    Colour cs{}, cb{};
    for (int i = 0; i < 3; ++i) {
        // A transparent pixel has no colour to recover. The zero used instead has no effect, since
        // the mixed term is weighted by as × ad.
        cs[i] = as > 0 ? s[i] / as : 0;
        cb[i] = ad > 0 ? d[i] / ad : 0;
    }
    const Colour mixed = b(cb, cs);
    Pixel out;
    // Adds the part covered by the source alone, by the destination alone and by both. For
    // multiply with red 0.6 at alpha 0.8 over red 0.2 at alpha 0.6: 0.48 × 0.4 + 0.12 × 0.2 + 0.48
    // × 0.12 = 0.2736.
    for (int i = 0; i < 3; ++i)
        out[i] = s[i] * (1 - ad) + d[i] * (1 - as) + as * ad * mixed[i];
    out[3] = as + ad - as * ad;
    return out;
}

// Lifts a formula for one channel to a whole colour; the channels do not influence each other.
Pixel separable(const Pixel &s, const Pixel &d, const Separable &b) {
    return compositeWith(s, d, [&](const Colour &cb, const Colour &cs) {
        return Colour{b(cb[0], cs[0]), b(cb[1], cs[1]), b(cb[2], cs[2])};
    });
}

float lum(const Colour &c) {
    return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}
// Pulls an out-of-range colour towards its own luminance, which stays the same. {1.2, 0.2, 0.2}
// has luminance 0.5 and becomes about {1, 0.286, 0.286}, again 0.5. l, n and x are taken before
// the loop because it overwrites the channels.
Colour clipColor(Colour c) {
    const float l = lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (float &v : c) {
        if (n < 0) v = l + (v - l) * l / (l - n);
        if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}
// Adding one amount to all channels moves the luminance by that amount, as the three weights add
// up to 1; clipColor then brings the channels back into range.
Colour setLum(const Colour &c, float l) {
    const float d = l - lum(c);
    return clipColor({c[0] + d, c[1] + d, c[2] + d});
}
float sat(const Colour &c) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}
// Stretches the colour so that its lowest channel is 0 and its highest is s, keeping the order of
// the channels. {0.2, 0.5, 0.8} with s = 0.3 becomes {0, 0.15, 0.3}.
Colour setSat(Colour c, float s) {
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return c[a] < c[b]; });
    // These are references into c, so the writes change the result. The middle channel must be
    // computed first, since it needs the old minimum and maximum.
    float &mn = c[order[0]], &md = c[order[1]], &mx = c[order[2]];
    if (mx > mn) {
        md = (md - mn) * s / (mx - mn);
        mx = s;
    } else {
        // A grey has no hue to stretch, and the division would be by zero; all channels become 0.
        md = mx = 0;
    }
    mn = 0;
    return c;
}

// Multiplies by 2cs in the lower half and screens with 2cs − 1 in the upper one. Both halves give
// cb at cs = 0.5; cb = 0.4 with cs = 0.75 gives 0.4 + 0.5 − 0.2 = 0.7.
float hardLight(float cb, float cs) {
    return cs <= 0.5f ? cb * 2 * cs : cb + (2 * cs - 1) - cb * (2 * cs - 1);
}
float dodge(float cb, float cs) {
    // Tested first so that a black backdrop stays black even under a white source, where the
    // quotient would be 0 / 0. Otherwise 0.2 under 0.6 gives 0.2 / 0.4 = 0.5.
    if (cb == 0) return 0;
    if (cs >= 1) return 1;
    return std::min(1.0f, cb / (1 - cs));
}
float burn(float cb, float cs) {
    // The mirror case of dodge: a white backdrop stays white even under a black source, so this
    // test has to precede the one for cs.
    if (cb == 1) return 1;
    if (cs <= 0) return 0;
    return 1 - std::min(1.0f, (1 - cb) / cs);
}

// Works on premultiplied values, so alpha takes the same two weights as the colours.
Pixel porterDuff(const Pixel &s, const Pixel &d, float fs, float fd) {
    Pixel out;
    for (int i = 0; i < 4; ++i)
        out[i] = s[i] * fs + d[i] * fd;
    return out;
}

// The reference result for one pixel, premultiplied like its inputs. In the formulas below b is
// the backdrop and c the source.
Pixel expected(int mode, const Pixel &s, const Pixel &d) {
    const float as = s[3], ad = d[3];
    switch (mode) {
    case 1:
        return separable(s, d, [](float b, float c) { return b * c; });
    case 2:
        return separable(s, d, [](float b, float c) { return b + c - b * c; });
    case 3:
        // Hard light with the roles swapped, so the backdrop decides between darkening and
        // lightening.
        return separable(s, d, [](float b, float c) { return hardLight(c, b); });
    case 4:
        return separable(s, d, [](float b, float c) { return std::min(b, c); });
    case 5:
        return separable(s, d, [](float b, float c) { return std::max(b, c); });
    case 6:
        return separable(s, d, dodge);
    case 7:
        return separable(s, d, burn);
    case 8:
        return separable(s, d, [](float b, float c) {
            // Both halves give b at c = 0.5. The two curves for e also meet: at b = 0.25 the
            // polynomial and the square root are both 0.5.
            if (c <= 0.5f) return b - (1 - 2 * c) * b * (1 - b);
            const float e = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
            return b + (2 * c - 1) * (e - b);
        });
    case 9:
        return separable(s, d, hardLight);
    case 10:
        return separable(s, d, [](float b, float c) { return std::fabs(b - c); });
    case 11:
        return separable(s, d, [](float b, float c) { return b + c - 2 * b * c; });
    case 12:
        // Hue from the source, saturation and luminance from the backdrop. setLum has to come last
        // because setSat changes the luminance. Modes 13 to 15 use the same parts with other
        // layers supplying them.
        return compositeWith(
            s, d, [](const Colour &b, const Colour &c) { return setLum(setSat(c, sat(b)), lum(b)); });
    case 13:
        return compositeWith(
            s, d, [](const Colour &b, const Colour &c) { return setLum(setSat(b, sat(c)), lum(b)); });
    case 14:
        return compositeWith(s, d, [](const Colour &b, const Colour &c) { return setLum(c, lum(b)); });
    case 15:
        return compositeWith(s, d, [](const Colour &b, const Colour &c) { return setLum(b, lum(c)); });
    case 16:
        return {0, 0, 0, 0};
    case 17:
        return s;
    // Modes 18 to 25 differ only in the two weights, source first. Mode 20, for example, keeps the
    // destination's alpha: as × ad + ad × (1 − as) = ad.
    case 18:
        return porterDuff(s, d, ad, 0);
    case 19:
        return porterDuff(s, d, 1 - ad, 0);
    case 20:
        return porterDuff(s, d, ad, 1 - as);
    case 21:
        return porterDuff(s, d, 1 - ad, 1);
    case 22:
        return porterDuff(s, d, 0, as);
    case 23:
        return porterDuff(s, d, 0, 1 - as);
    case 24:
        return porterDuff(s, d, 1 - ad, as);
    case 25:
        return porterDuff(s, d, 1 - ad, 1 - as);
    case 26:
        return separable(s, d, [](float b, float c) { return std::max(0.0f, b + c - 1); });
    case 27:
        return separable(s, d, [](float b, float c) { return std::min(1.0f, b + c); });
    case 501:
        // A zero source cannot divide: the result is then 1 over any backdrop above 0, and 0 over
        // black.
        return separable(
            s, d, [](float b, float c) { return c > 0 ? std::min(1.0f, b / c) : (b > 0 ? 1.0f : 0.0f); });
    case 504:
    case 505:
        // Takes one colour whole instead of mixing channels. At equal luminance both modes keep
        // the backdrop.
        return compositeWith(s, d, [mode](const Colour &b, const Colour &c) {
            return (mode == 504 ? lum(c) > lum(b) : lum(c) < lum(b)) ? c : b;
        });
    case 506:
        return separable(s, d, [](float b, float c) { return std::max(0.0f, b - c); });
    case 507:
        return separable(s, d, [](float b, float c) { return b + c >= 1 ? 1.0f : 0.0f; });
    case 508: {
        // The source is premultiplied, so its alpha already counts in the weight: white at alpha
        // 0.5 keeps about half of the destination. These weights differ from those in lum.
        const float w = 0.2126f * s[0] + 0.7152f * s[1] + 0.0722f * s[2];
        return porterDuff(s, d, 0, w);
    }
    case 509:
        // The source acts as a ceiling in its lower half and as a floor in the upper one: b = 0.8
        // with c = 0.3 is held down to 0.6.
        return separable(
            s, d, [](float b, float c) { return c <= 0.5f ? std::min(b, 2 * c) : std::max(b, 2 * c - 1); });
    case 510:
        // Each half of the source range is stretched to 0 … 1 before use: c = 0.75 dodges with
        // 0.5, so b = 0.4 becomes 0.8.
        return separable(s, d,
                         [](float b, float c) { return c <= 0.5f ? burn(b, 2 * c) : dodge(b, 2 * c - 1); });
    case 511:
        return separable(s, d, [](float b, float c) { return std::clamp(b + 2 * c - 1, 0.0f, 1.0f); });
    case 512:
        // Chooses a whole pixel by the source's alpha; a source even slightly transparent leaves
        // the destination untouched.
        return as >= 1 ? s : d;
    default: // normal, pass-through and numbers without a mode: source over
        return porterDuff(s, d, 1, 1 - as);
    }
}

// 502 stands for a number without a mode and exercises the fallback to source over; -1 is
// pass-through and is expected to composite the same way.
const int kModes[] = {-1, 0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10, 11, 12,
                      13, 14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24, 25, 26,
                      27, 501, 504, 505, 506, 507, 508, 509, 510, 511, 512, 502};

Pixel premultiplied(float r, float g, float b, float a) {
    return {r * a, g * a, b * a, a};
}

// Source and destination pairs: both half transparent, an opaque source, an opaque destination, a
// transparent source, and a pair whose colours cross every threshold the other way.
const std::pair<Pixel, Pixel> kPairs[] = {
    {premultiplied(0.6f, 0.3f, 0.9f, 0.8f), premultiplied(0.2f, 0.7f, 0.4f, 0.6f)},
    {premultiplied(0.25f, 0.8f, 0.5f, 1.0f), premultiplied(0.9f, 0.1f, 0.35f, 0.5f)},
    {premultiplied(0.1f, 0.45f, 0.7f, 0.4f), premultiplied(0.55f, 0.2f, 0.95f, 1.0f)},
    {premultiplied(0.0f, 0.0f, 0.0f, 0.0f), premultiplied(0.3f, 0.6f, 0.9f, 1.0f)},
    {premultiplied(0.9f, 0.15f, 0.6f, 0.7f), premultiplied(0.05f, 0.85f, 0.5f, 0.9f)},
};

// The source goes in as the input image and the destination as the background. Swapping them would
// go unnoticed in symmetric modes such as multiply, but not in the others.
ci::CIImagePtr blend(int mode, const ci::CIImagePtr &source, const ci::CIImagePtr &destination) {
    const ci::CIFilterPtr filter = GVCIFilterForCGBlendMode(mode);
    if (!filter) return nullptr;
    filter->setValue(QVariant::fromValue(source), ci::kCIInputImageKey);
    filter->setValue(QVariant::fromValue(destination), ci::kCIInputBackgroundImageKey);
    return filter->outputImage();
}

QString describe(const Pixel &p) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

} // namespace

// Runs 40 mode numbers over five pairs, one pixel each. The tolerance leaves room for float
// rounding in two separate computations.
TEST(GVBlendMode, EveryModeMatchesTheStandardFormulasInFloat) {
    for (int mode : kModes) {
        for (const auto &[s, d] : kPairs) {
            const ci::CIImagePtr out = blend(mode, solid(s), solid(d));
            ASSERT_TRUE(out) << mode;
            const Pixel got = renderPixel(out), want = expected(mode, s, d);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(got[i], want[i], 2e-5)
                    << "mode " << mode << " " << GVStringForBlendMode(mode).toStdString() << " channel " << i
                    << " s " << describe(s).toStdString() << " d " << describe(d).toStdString();
        }
    }
}

// The expected value is computed from the already rounded 8-bit inputs, so their rounding is not
// counted as an error of the filter.
TEST(GVBlendMode, EveryModeMatchesTheStandardFormulasIn8Bit) {
    auto to8 = [](const Pixel &p) {
        std::array<uint8_t, 4> q;
        for (int i = 0; i < 4; ++i)
            q[i] = uint8_t(std::lround(p[i] * 255));
        return q;
    };
    auto from8 = [](const std::array<uint8_t, 4> &q) {
        return Pixel{q[0] / 255.0f, q[1] / 255.0f, q[2] / 255.0f, q[3] / 255.0f};
    };
    for (int mode : kModes) {
        for (const auto &[s, d] : kPairs) {
            const auto s8 = to8(s), d8 = to8(d);
            const ci::CIImagePtr out = blend(mode, pixel8(s8), pixel8(d8));
            ASSERT_TRUE(out) << mode;
            const auto got = renderPixel8(out);
            const Pixel want = expected(mode, from8(s8), from8(d8));
            // The reference is clamped because a byte cannot hold values outside 0 … 255. The
            // tolerance allows one step of difference, with a little room for the float scaling.
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(got[i], std::clamp(want[i], 0.0f, 1.0f) * 255, 1.01)
                    << "mode " << mode << " channel " << i << " s " << describe(s).toStdString();
        }
    }
}

TEST(GVBlendMode, HandComputedCases) {
    // Multiply of half-transparent red on opaque grey: 0.5·(1−1)… written out by hand.
    const Pixel red = premultiplied(1, 0, 0, 0.5f), grey = premultiplied(0.5f, 0.5f, 0.5f, 1);
    // co = cs(1−αb) + cb(1−αs) + αsαb·B; for red: 0.5·0 + 0.5·0.5 + 0.5·(1·0.5) = 0.5.
    Pixel got = renderPixel(blend(1, solid(red), solid(grey)));
    EXPECT_NEAR(got[0], 0.5f, 1e-6);
    // Green is absent from the source, so only the uncovered half of the grey remains: 0.5 × 0.5 =
    // 0.25.
    EXPECT_NEAR(got[1], 0.25f, 1e-6);
    EXPECT_NEAR(got[3], 1.0f, 1e-6);
    // Source in keeps the source only where the destination is: 0.5 red over α 0.5 → 0.25 red.
    got = renderPixel(blend(18, solid(red), solid(premultiplied(0, 0, 1, 0.5f))));
    EXPECT_NEAR(got[0], 0.25f, 1e-6);
    // The destination has weight 0 in this mode, so none of its blue may come through.
    EXPECT_NEAR(got[2], 0.0f, 1e-6);
    EXPECT_NEAR(got[3], 0.25f, 1e-6);
    // Source out: the source where the destination is not.
    got = renderPixel(blend(19, solid(red), solid(premultiplied(0, 0, 1, 0.5f))));
    // The same numbers as source in, because 1 − 0.5 equals the destination's alpha of 0.5.
    EXPECT_NEAR(got[0], 0.25f, 1e-6);
    EXPECT_NEAR(got[3], 0.25f, 1e-6);
    // Clear leaves nothing.
    got = renderPixel(blend(16, solid(red), solid(grey)));
    EXPECT_EQ(got, (Pixel{0, 0, 0, 0}));
}

TEST(GVBlendMode, ExtentsOfTheCompositingModes) {
    // The source covers 2 … 6 and the background 0 … 4 on both axes, so the union, the overlap and
    // each image alone have different extents.
    const ci::CIImagePtr source = solid({1, 0, 0, 1}, 4, 4)->imageByTranslating(2, 2);
    const ci::CIImagePtr background = solid({0, 0, 1, 1}, 4, 4);
    for (int mode : {23, 24})
        EXPECT_EQ(blend(mode, source, background)->extent(), QRectF(0, 0, 4, 4)) << mode;
    // These modes report the union of both extents, even mode 17, whose pixels are the source
    // alone.
    for (int mode : {17, 20, 21, 22, 25, 504, 512})
        EXPECT_EQ(blend(mode, source, background)->extent(), QRectF(0, 0, 6, 6)) << mode;
    // Mask mode with an empty background gives an empty image.
    const ci::CIImagePtr masked = blend(508, source, ci::CIImage::emptyImage());
    ASSERT_TRUE(masked);
    // The point (3, 3) lies inside the opaque source, so a clear pixel there shows that the result
    // comes from the background.
    EXPECT_EQ(renderPixel(masked, 3, 3), (Pixel{0, 0, 0, 0}));
}

TEST(GVBlendMode, NamesNumbersKeywordsAndKeysRoundTrip) {
    // The figure agrees with the 39 modes in kModes, leaving out 502, plus the three second names
    // checked in NamedCases.
    EXPECT_EQ(GVBlendModeLookupTable().size(), 42);
    for (int mode : kModes) {
        // 502 has no name of its own and could not be read back.
        if (mode == 502) continue;
        const QString name = GVStringForBlendMode(mode);
        EXPECT_EQ(GVBlendModeForString(name), mode) << mode;
        EXPECT_EQ(GVBlendModeForScriptingString(GVLocalizedNameForBlendMode(mode)), mode) << mode;
        EXPECT_EQ(GVBlendModeForScriptingString(name.toUpper()), mode) << mode;
        const GVPSDKey key = GVPSBlendModeForCGBlendMode(mode);
        // Modes without a PSD key answer "norm", which reads back as 0 and not as the mode, so
        // only the other keys are checked in reverse.
        if (key != GVPSDKeyFromChars("norm")) {
            EXPECT_EQ(GVCGBlendModeForPSBlendMode(key), mode) << mode;
        }
    }
    // CSS keywords of 0 … 15 are the standard ones and read back through the scripting lookup.
    for (int mode = 0; mode <= 15; ++mode) {
        const QString css = GVCSSStringForBlendMode(mode);
        // The scripting lookup is given the keyword without its hyphens, such as "colordodge" for
        // "color-dodge".
        EXPECT_EQ(GVBlendModeForScriptingString(QString(css).remove('-')), mode) << css.toStdString();
    }
    EXPECT_EQ(GVCSSStringForBlendMode(6), "color-dodge");
}

TEST(GVBlendMode, EveryPSDKeyWithAModeMapsBothWays) {
    struct Case {
        // Four characters and the terminator. Shorter keys are padded with a space, which is part
        // of the key.
        const char key[5];
        int mode;
    };
    const Case cases[] = {
        {"norm", 0},   {"mul ", 1},   {"scrn", 2},   {"over", 3},   {"dark", 4},   {"lite", 5},
        {"div ", 6},   {"idiv", 7},   {"sLit", 8},   {"hLit", 9},   {"diff", 10},  {"smud", 11},
        {"hue ", 12},  {"sat ", 13},  {"colr", 14},  {"lum ", 15},  {"lbrn", 26},  {"lddg", 27},
        {"fdiv", 501}, {"lgCl", 504}, {"dkCl", 505}, {"fsub", 506}, {"hMix", 507}, {"pLit", 509},
        {"vLit", 510}, {"lLit", 511},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GVCGBlendModeForPSBlendMode(GVPSDKeyFromChars(c.key)), c.mode) << c.key;
        EXPECT_EQ(GVPSBlendModeForCGBlendMode(c.mode), GVPSDKeyFromChars(c.key)) << c.key;
        EXPECT_TRUE(GVPSBlendModeIsKnown(GVPSDKeyFromChars(c.key))) << c.key;
    }
    // Modes the format has no key for are written as Normal; keys without a mode are unknown.
    for (int mode : {16, 17, 18, 25, 508, 512})
        EXPECT_EQ(GVPSBlendModeForCGBlendMode(mode), GVPSDKeyFromChars("norm")) << mode;
    EXPECT_FALSE(GVPSBlendModeIsKnown(GVPSDKeyFromChars("diss")));
}

TEST(GVBlendMode, NamedCases) {
    EXPECT_EQ(GVBlendModeForString("passThrough"), -1);
    EXPECT_EQ(GVBlendModeForScriptingString("passThrough"), -1);
    EXPECT_EQ(GVStringForBlendMode(-1), "passThrough");
    EXPECT_EQ(GVLocalizedNameForBlendMode(-1), "Pass Through");
    EXPECT_EQ(GVPSBlendModeForCGBlendMode(-1), GVPSDKeyFromChars("pass"));
    EXPECT_EQ(GVCGBlendModeForPSBlendMode(GVPSDKeyFromChars("pass")), -1);
    EXPECT_EQ(GVCGBlendModeForPSBlendMode(GVPSDKeyFromChars("norm")), 0);
    // A key that is not recognised reads as normal.
    EXPECT_EQ(GVCGBlendModeForPSBlendMode(GVPSDKeyFromChars("zzzz")), 0);
    // The characters are packed with the first in the highest byte: m is 6D, u 75, l 6C and the
    // space 20.
    EXPECT_EQ(GVPSDKeyFromChars("mul "), 0x6D756C20u);

    // The second names read back; the stored name is always the canonical one.
    for (auto [alias, canonical, mode] :
         {std::tuple{"destintionOver", "destinationOver", 21}, std::tuple{"linearBurn", "plusDarker", 26},
          std::tuple{"linearDodge", "plusLighter", 27}}) {
        EXPECT_EQ(GVBlendModeForString(alias), mode);
        EXPECT_EQ(GVBlendModeForString(canonical), mode);
        EXPECT_EQ(GVStringForBlendMode(mode), canonical);
    }
    EXPECT_EQ(GVLocalizedNameForBlendMode(21), "Destination Over");

    // The plain lookup is case-sensitive and answers 0 for a name it does not find, while the
    // scripting lookup ignores case and spaces.
    EXPECT_EQ(GVBlendModeForString("ColorDodge"), 0);
    for (const char *text : {"ColorDodge", "colordodge", "COLOR DODGE", "Color Dodge"})
        EXPECT_EQ(GVBlendModeForScriptingString(text), 6) << text;
    EXPECT_EQ(GVBlendModeForScriptingString("Hard Mix"), 507);
    EXPECT_EQ(GVBlendModeForScriptingString(""), 0);
    EXPECT_EQ(GVLocalizedNameForBlendMode(512), "Copy Opaque Only");
    EXPECT_EQ(GVLocalizedNameForBlendMode(507), "Hardmix");

    QStringList lines;
    // Collects the log lines of the three lookups that follow. The sink refers to a local list, so
    // the previous one must be put back before the test ends.
    auto previous = ns::setLogSink([&](const QString &line) { lines << line; });
    EXPECT_EQ(GVStringForBlendMode(502), "unknown");
    EXPECT_EQ(GVLocalizedNameForBlendMode(502), "Unknown");
    EXPECT_EQ(GVCSSStringForBlendMode(502), "normal");
    ns::setLogSink(previous);
    // Comes after the sink is restored, since a failing ASSERT leaves the test at once. One line
    // is expected: only the CSS lookup reports the unknown mode.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "No CSS Blend mode for Unknown, using normal instead");
    EXPECT_EQ(GVPSBlendModeForCGBlendMode(502), GVPSDKeyFromChars("norm"));
    // A number without a mode and pass-through both get the platform's source-over filter, whereas
    // mode 23 has a filter of its own.
    EXPECT_EQ(GVCIFilterForCGBlendMode(502)->name(), "CISourceOverCompositing");
    EXPECT_EQ(GVCIFilterForCGBlendMode(-1)->name(), "CISourceOverCompositing");
    EXPECT_EQ(GVCIFilterForCGBlendMode(23)->name(), "GVDestinationOutFilter");
}
