/*
 * Runs blur, sharpening, bloom and spot light filters on small synthetic pictures and compares
 * single output pixels with values known in advance. The pictures are opaque and vary only along
 * x, so the expected results can be worked out by hand. A table drives the filters that have a
 * numeric answer; the spot light is checked through its defaults and by comparing two places in
 * its output. Pixels are read as floats, so results above 1 can be seen.
 */
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIImage.h"
#include "ci/CIVector.h"

#include <QByteArray>
#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace ci;

namespace {

using Pixel = std::array<float, 4>;

// A w × h image at the origin of one premultiplied float colour, or of a function of x.
CIImagePtr picture(int w, int h, const std::function<Pixel(int x)> &at) {
    QByteArray bytes(w * h * 16, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The colour depends on the column alone, so all rows are equal and it makes no
            // difference whether memory runs top or bottom row first.
            const Pixel p = at(x);
            std::memcpy(bytes.data() + (y * w + x) * 16, p.data(), 16);
        }
    return CIImage::imageWithData(bytes, size_t(w) * 16, w, h, CIFormat::RGBAf, true, nullptr);
}

Pixel render(const CIImagePtr &image, int x, int y) {
    // The -1 marker is a value none of the tests expects, so a render that writes nothing fails
    // the comparison instead of passing as black.
    Pixel out{-1, -1, -1, -1};
    CIContext::context({{kCIContextWorkingColorSpace, QVariant()}, {kCIContextOutputColorSpace, QVariant()}})
        ->render(image, out.data(), 16, QRectF(x, y, 1, 1), CIFormat::RGBAf, nullptr);
    return out;
}

// Even columns are black and odd ones white, so a wide blur tends to 0.5, while x = 21 is a white
// pixel when left sharp.
CIImagePtr stripes() {
    return picture(40, 40, [](int x) { return x % 2 ? Pixel{1, 1, 1, 1} : Pixel{0, 0, 0, 1}; });
}

} // namespace

// Points lie near the middle of the 40 × 40 pictures, away from the transparent surroundings.
// Striped blurs get the wide tolerance of 0.05 because a finite kernel only comes close to an even
// mix of black and white.
TEST(CIEffectFilters, OutputsFollowTheirStandardForms) {
    const CIImagePtr flat = picture(40, 40, [](int) { return Pixel{0.4f, 0.4f, 0.4f, 1}; });
    struct Case {
        const char *name;
        CIImagePtr input;
        QVariantMap inputs;
        int x, y;
        Pixel expected;
        float tolerance;
    } cases[] = {
        // A flat picture has nothing to sharpen.
        {"CIUnsharpMask",
         flat,
         {{kCIInputRadiusKey, 3.0}, {QStringLiteral("inputIntensity"), 2.0}},
         20,
         20,
         {0.4f, 0.4f, 0.4f, 1},
         1e-4f},
        // A white stripe gains intensity × (1 − ½).
        {"CIUnsharpMask",
         stripes(),
         {{kCIInputRadiusKey, 3.0}, {QStringLiteral("inputIntensity"), 0.5}},
         21,
         20,
         {1.25f, 1.25f, 1.25f, 1},
         0.05f},
        // Screen of 0.4 with 0.4 × 1: 0.4 + 0.4 − 0.16.
        {"CIBloom",
         flat,
         {{kCIInputRadiusKey, 3.0}, {QStringLiteral("inputIntensity"), 1.0}},
         20,
         20,
         {0.64f, 0.64f, 0.64f, 1},
         1e-4f},
        {"CIDiscBlur", stripes(), {{kCIInputRadiusKey, 6.0}}, 20, 20, {0.5f, 0.5f, 0.5f, 1}, 0.05f},
        // A black mask leaves the picture sharp.
        {"CIMaskedVariableBlur",
         stripes(),
         {{QStringLiteral("inputMask"), QVariant::fromValue(CIImage::imageWithColor(CIColor(0, 0, 0, 1)))},
          {kCIInputRadiusKey, 8.0}},
         21,
         20,
         {1, 1, 1, 1},
         1e-5f},
        {"CIMaskedVariableBlur",
         stripes(),
         {{QStringLiteral("inputMask"), QVariant::fromValue(CIImage::imageWithColor(CIColor(1, 1, 1, 1)))},
          {kCIInputRadiusKey, 8.0}},
         21,
         20,
         {0.5f, 0.5f, 0.5f, 1},
         0.05f},
    };
    for (const Case &c : cases) {
        CIFilterPtr f = CIFilter::filterWithName(QLatin1String(c.name));
        // A missing filter ends the whole test here, before the null pointer is used; later cases
        // do not run.
        ASSERT_TRUE(f) << c.name;
        f->setValue(QVariant::fromValue(c.input), kCIInputImageKey);
        for (auto it = c.inputs.begin(); it != c.inputs.end(); ++it)
            f->setValue(it.value(), it.key());
        const Pixel p = render(f->outputImage(), c.x, c.y);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(p[size_t(ch)], c.expected[size_t(ch)], c.tolerance) << c.name << " channel " << ch;
    }
}

// The defaults are read before any input is set, and the render then relies on them, since only
// the image is supplied.
TEST(CIEffectFilters, SpotLightDefaultsAndCone) {
    CIFilterPtr f = CIFilter::filterWithName(QStringLiteral("CISpotLight"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->vectorValue(QStringLiteral("inputLightPosition")).valueAtIndex(2), 150);
    EXPECT_EQ(f->vectorValue(QStringLiteral("inputLightPointsAt")).valueAtIndex(0), 200);
    EXPECT_EQ(f->doubleValue(QStringLiteral("inputBrightness")), 3);
    EXPECT_EQ(f->doubleValue(QStringLiteral("inputConcentration")), 0.1);
    // An even grey leaves the light as the only source of difference between two pixels, and 400
    // pixels of width put the default target x of 200 in the middle.
    f->setValue(QVariant::fromValue(picture(400, 400,
                                            [](int) {
                                                return Pixel{0.2f, 0.2f, 0.2f, 1};
                                            })),
                kCIInputImageKey);
    const CIImagePtr out = f->outputImage();
    EXPECT_EQ(out->extent(), QRectF(0, 0, 400, 400));
    // Brighter where the light points than far behind it; alpha kept.
    const Pixel at = render(out, 200, 200), far = render(out, 0, 0);
    // Only the order of the two values is tested, so the exact falloff of the light is left open.
    EXPECT_GT(at[0], far[0]);
    EXPECT_EQ(at[3], 1.0f);
}
