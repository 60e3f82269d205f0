#include "ci/CIBlendKernel.h"
#include "ci/CIColorKernel.h"
#include "ci/CIColorTransform.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIImageAccumulator.h"
#include "ci/CIKernel.h"
#include "ci/CIPixelIO.h"
#include "ci/CIRect.h"
#include "ci/CIRenderPass.h"
#include "ci/CIVector.h"
#include "ci/CIWarpKernel.h"

#include <gtest/gtest.h>

#include <QFloat16>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace ci;

namespace {

QVariantMap unmanaged() {
    return {{kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
            {kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}};
}

// An RGBA8 premultiplied image from pixels listed top row first.
CIImagePtr image8(int w, int h, const std::vector<uint8_t> &px, cg::ColorSpaceRef space = nullptr) {
    QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size()));
    return CIImage::imageWithData(data, size_t(w) * 4, w, h, CIFormat::RGBA8, true, std::move(space));
}

CIImagePtr imagef(int w, int h, const std::vector<float> &px) {
    QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size() * sizeof(float)));
    return CIImage::imageWithData(data, size_t(w) * 16, w, h, CIFormat::RGBAf, true, nullptr);
}

std::vector<uint8_t> render8(const CIContextPtr &c, const CIImagePtr &img, const QRectF &r) {
    std::vector<uint8_t> out(size_t(r.width() * r.height() * 4), 0xEE);
    c->render(img, out.data(), ptrdiff_t(r.width() * 4), r, CIFormat::RGBA8, nullptr);
    return out;
}

std::vector<float> renderf(const CIContextPtr &c, const CIImagePtr &img, const QRectF &r) {
    std::vector<float> out(size_t(r.width() * r.height() * 4), -7.0f);
    c->render(img, out.data(), ptrdiff_t(r.width() * 16), r, CIFormat::RGBAf, nullptr);
    return out;
}

} // namespace

TEST(CIImage, ExtentsOfRecipes) {
    auto img = image8(3, 3, std::vector<uint8_t>(36, 255));
    EXPECT_EQ(img->extent(), QRectF(0, 0, 3, 3));
    EXPECT_EQ(img->imageByTranslating(0.5, 0.5)->extent(), QRectF(0.5, 0.5, 3, 3));
    EXPECT_EQ(img->imageByApplyingTransform(QTransform::fromScale(2, -1))->extent(), QRectF(0, -3, 6, 3));
    EXPECT_TRUE(CIRectIsInfinite(img->imageByClampingToExtent()->extent()));
    EXPECT_TRUE(CIRectIsInfinite(CIImage::imageWithColor(CIColor(1, 0, 0))->extent()));
    EXPECT_TRUE(CIRectIsEmpty(CIImage::emptyImage()->extent()));
    EXPECT_TRUE(CIRectIsEmpty(img->imageByCroppingToRect(QRectF(10, 10, 2, 2))->extent()));
    EXPECT_EQ(img->imageByCroppingToRect(QRectF(1, 1, 10, 10))->extent(), QRectF(1, 1, 2, 2));
    // Cropping an infinite image gives the crop rectangle; compositing takes the union.
    auto red = CIImage::imageWithColor(CIColor(1, 0, 0))->imageByCroppingToRect(QRectF(-2, 0, 1, 1));
    EXPECT_EQ(red->extent(), QRectF(-2, 0, 1, 1));
    EXPECT_EQ(red->imageByCompositingOverImage(img)->extent(), QRectF(-2, 0, 5, 3));
    // Identity transforms answer the receiver itself.
    EXPECT_EQ(img->imageByApplyingTransform(QTransform()).get(), img.get());
}

TEST(CIImage, HalfPixelTranslationSpreadsOverFourPixels) {
    auto ctx = CIContext::context(unmanaged());
    auto one = imagef(1, 1, {1, 1, 1, 1});
    auto moved = one->imageByTranslating(0.5, 0.5);
    auto out = renderf(ctx, moved, QRectF(0, 0, 2, 2));
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[size_t(i) * 4 + 3], 0.25f) << i;
}

TEST(CIImage, ClampRepeatsEdgePixels) {
    auto ctx = CIContext::context(unmanaged());
    // Top row red, bottom row blue.
    auto img = image8(1, 2, {255, 0, 0, 255, 0, 0, 255, 255});
    auto out = render8(ctx, img->imageByClampingToExtent(), QRectF(-2, -2, 1, 6));
    // Rows top first: y = 3, 2, 1 red; y = 0, -1, -2 blue.
    for (int row = 0; row < 6; ++row) {
        const uint8_t *p = &out[size_t(row) * 4];
        EXPECT_EQ(p[0], row < 3 ? 255 : 0) << row;
        EXPECT_EQ(p[2], row < 3 ? 0 : 255) << row;
        EXPECT_EQ(p[3], 255);
    }
}

struct BlendCase {
    const char *filter;
    float s[4], d[4], expected[4];
};

TEST(CIImage, CompositingAndBlendModesOnPremultipliedValues) {
    // Source (0.4, 0.2, 0, 0.5) premultiplied = colour (0.8, 0.4, 0) at alpha 0.5; destination
    // (0.3, 0.6, 0.15, 0.75) = colour (0.4, 0.8, 0.2) at alpha 0.75. Expected values by hand from
    // co = cs (1 − ab) + cb (1 − as) + as ab B(Cb, Cs), ao = as + ab − as ab.
    const float s[4] = {0.4f, 0.2f, 0.0f, 0.5f}, d[4] = {0.3f, 0.6f, 0.15f, 0.75f};
    auto mix = [&](float b0, float b1, float b2) {
        return std::vector<float>{0.4f * 0.25f + 0.3f * 0.5f + 0.375f * b0,
                                  0.2f * 0.25f + 0.6f * 0.5f + 0.375f * b1,
                                  0.0f * 0.25f + 0.15f * 0.5f + 0.375f * b2, 0.875f};
    };
    struct Case {
        const char *name;
        std::vector<float> expected;
    } cases[] = {
        {"CISourceOverCompositing", {0.4f + 0.3f * 0.5f, 0.2f + 0.6f * 0.5f, 0.15f * 0.5f, 0.875f}},
        {"CISourceInCompositing", {0.4f * 0.75f, 0.2f * 0.75f, 0, 0.5f * 0.75f}},
        {"CISourceOutCompositing", {0.4f * 0.25f, 0.2f * 0.25f, 0, 0.5f * 0.25f}},
        {"CISourceAtopCompositing",
         {0.4f * 0.75f + 0.3f * 0.5f, 0.2f * 0.75f + 0.6f * 0.5f, 0.15f * 0.5f, 0.75f}},
        {"CIAdditionCompositing", {0.7f, 0.8f, 0.15f, 1.25f}},
        {"CIMultiplyBlendMode", mix(0.4f * 0.8f, 0.8f * 0.4f, 0.0f)},
        {"CIScreenBlendMode", mix(0.4f + 0.8f - 0.32f, 0.8f + 0.4f - 0.32f, 0.2f)},
        {"CIOverlayBlendMode", mix(2 * 0.4f * 0.8f, 1 - 2 * 0.2f * 0.6f, 2 * 0.2f * 0.0f)},
        {"CIDarkenBlendMode", mix(0.4f, 0.4f, 0.0f)},
        {"CILightenBlendMode", mix(0.8f, 0.8f, 0.2f)},
        {"CIColorDodgeBlendMode", mix(1.0f, std::min(1.0f, 0.8f / 0.6f), 0.2f)},
        {"CIColorBurnBlendMode", mix(1 - std::min(1.0f, 0.6f / 0.8f), 1 - std::min(1.0f, 0.2f / 0.4f), 0.0f)},
        {"CIHardLightBlendMode", mix(1 - 2 * 0.6f * 0.2f, 0.8f * 0.8f, 0.0f)},
        {"CISoftLightBlendMode",
         mix(0.4f + 0.6f * (std::sqrt(0.4f) - 0.4f), 0.8f - 0.2f * 0.8f * 0.2f, 0.2f - 1.0f * 0.2f * 0.8f)},
        {"CIDifferenceBlendMode", mix(0.4f, 0.4f, 0.2f)},
        {"CIExclusionBlendMode", mix(0.4f + 0.8f - 2 * 0.32f, 0.8f + 0.4f - 2 * 0.32f, 0.2f)},
        {"CILinearDodgeBlendMode", mix(1.0f, 1.0f, 0.2f)},
        {"CILinearBurnBlendMode", mix(0.2f, 0.2f, 0.0f)},
        {"CIPinLightBlendMode", mix(0.6f, 0.8f, 0.0f)},
        {"CISubtractBlendMode", mix(0.0f, 0.4f, 0.2f)},
        {"CIDivideBlendMode", mix(0.5f, 1.0f, 1.0f)},
    };
    auto ctx = CIContext::context(unmanaged());
    auto src = imagef(1, 1, {s[0], s[1], s[2], s[3]});
    auto dst = imagef(1, 1, {d[0], d[1], d[2], d[3]});
    for (const auto &c : cases) {
        auto f = CIFilter::filterWithName(QString::fromLatin1(c.name));
        ASSERT_TRUE(f) << c.name;
        f->setValue(QVariant::fromValue(src), kCIInputImageKey);
        f->setValue(QVariant::fromValue(dst), kCIInputBackgroundImageKey);
        auto out = renderf(ctx, f->outputImage(), QRectF(0, 0, 1, 1));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[size_t(i)], c.expected[size_t(i)], 1e-5) << c.name << " " << i;
        // The same in 8 bits: the float result rounded.
        auto out8 = render8(ctx, f->outputImage(), QRectF(0, 0, 1, 1));
        for (int i = 0; i < 4; ++i) {
            const float e = std::clamp(c.expected[size_t(i)], 0.0f, 1.0f) * 255.0f;
            EXPECT_NEAR(out8[size_t(i)], e, 0.51 + 255 * 2e-3) << c.name << " " << i;
        }
    }
}

TEST(CIImage, NonSeparableBlendModesKeepTheirDefiningProperty) {
    auto ctx = CIContext::context(unmanaged());
    // Opaque: luminosity of grey source onto a colour gives the grey's luminance with the colour's hue.
    auto grey = imagef(1, 1, {0.5f, 0.5f, 0.5f, 1});
    auto red = imagef(1, 1, {1, 0, 0, 1});
    auto lum = renderf(ctx, CIBlendKernel::luminosity()->applyWithForeground(grey, red), QRectF(0, 0, 1, 1));
    EXPECT_NEAR(0.3f * lum[0] + 0.59f * lum[1] + 0.11f * lum[2], 0.5f, 1e-5);
    EXPECT_GT(lum[0], lum[1]);
    auto hue = renderf(ctx, CIBlendKernel::hue()->applyWithForeground(red, grey), QRectF(0, 0, 1, 1));
    // A grey backdrop has no saturation: the hue result is grey of the backdrop's luminance.
    EXPECT_NEAR(hue[0], 0.5f, 1e-5);
    EXPECT_NEAR(hue[1], 0.5f, 1e-5);
    auto color = renderf(ctx, CIBlendKernel::color()->applyWithForeground(red, grey), QRectF(0, 0, 1, 1));
    EXPECT_NEAR(0.3f * color[0] + 0.59f * color[1] + 0.11f * color[2], 0.5f, 1e-5);
    EXPECT_GT(color[0], color[1]);
}

TEST(CIImage, RenderedWholeEqualsRenderedTileByTile) {
    // A recipe with a shared node, a blur, a fractional transform, a clamp and blend modes.
    const int w = 300, h = 200;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t((i * 2654435761u) >> 24);
    for (size_t i = 3; i < px.size(); i += 4)
        px[i] = 255;
    auto base = image8(w, h, px, cg::ColorSpace::sRGB());
    auto blurred = base->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{kCIInputRadiusKey, 3.5}});
    auto rotated = base->imageByClampingToExtent()
                       ->imageByApplyingTransform(QTransform().rotate(13).scale(0.7, 0.8))
                       ->imageByCroppingToRect(QRectF(0, 0, w, h));
    auto recipe = CIBlendKernel::overlay()->applyWithForeground(rotated, blurred);
    recipe = CIBlendKernel::multiply()->applyWithForeground(recipe, base);
    recipe =
        recipe->imageByApplyingFilter(QStringLiteral("CILanczosScaleTransform"), {{kCIInputScaleKey, 0.9}});
    ASSERT_TRUE(recipe);
    auto ctx = CIContext::context();
    const QRectF all(0, 0, 256, 176);
    std::vector<float> whole(size_t(256 * 176 * 4));
    ctx->render(recipe, whole.data(), 256 * 16, all, CIFormat::RGBAf, cg::ColorSpace::sRGB());
    std::vector<float> tiled(whole.size(), -1);
    for (int y = 0; y < 176; y += 37) {
        for (int x = 0; x < 256; x += 29) {
            const QRectF piece(x, y, std::min(29, 256 - x), std::min(37, 176 - y));
            // The piece's top row sits at memory row 176 − (y + height).
            const size_t row = size_t(176 - (y + piece.height()));
            ctx->render(recipe, &tiled[(row * 256 + size_t(x)) * 4], 256 * 16, piece, CIFormat::RGBAf,
                        cg::ColorSpace::sRGB());
        }
    }
    ASSERT_EQ(std::memcmp(whole.data(), tiled.data(), whole.size() * sizeof(float)), 0);
}

TEST(CIImage, ANodeReadDirectlyAndBlurredRendersOnceOverWhatBothRead) {
    // Sharpening's shape: a node read as it is and through a blur, which reaches 6 pixels further.
    std::vector<float> px(size_t(64) * 48 * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = (i % 4 == 3) ? 1.0f : float((i * 2654435761u) >> 24) / 255.0f;
    const CIImagePtr base = imagef(64, 48, px);
    std::atomic<long> rendered{0};
    const auto counted = [&] {
        CIColorKernel copy(QStringLiteral("countedCopy"),
                           [&](const float *const *in, float *out, int n, int, int) {
                               rendered += n;
                               std::memcpy(out, in[0], size_t(n) * 4 * sizeof(float));
                           });
        return copy.applyWithExtent(base->extent(), {base});
    };
    const auto sharpened = [](const CIImagePtr &direct, const CIImagePtr &toBlur) {
        const CIImagePtr blurred =
            toBlur->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{kCIInputRadiusKey, 2.0}});
        CIColorKernel mix(QStringLiteral("mix"), [](const float *const *in, float *out, int n, int, int) {
            for (int i = 0; i < n * 4; ++i)
                out[i] = in[0][i] + (in[0][i] - in[1][i]) * 0.5f;
        });
        return mix.applyWithExtent(direct->extent(), {direct, blurred});
    };
    auto ctx = CIContext::context(unmanaged());
    struct Case {
        QRectF region;
        long once; // the pixels of the node read 6 pixels around the region, within its extent
    } cases[] = {
        {QRectF(10, 10, 30, 20), 42 * 32}, {QRectF(0, 0, 64, 48), 64 * 48}, {QRectF(60, 2, 4, 3), 10 * 11}};
    for (const Case &c : cases) {
        const CIImagePtr node = counted();
        rendered = 0;
        const std::vector<float> shared = renderf(ctx, sharpened(node, node), c.region);
        EXPECT_EQ(rendered.load(), c.once) << c.region.x();
        // The same recipe with the node made twice (nothing shared) gives the same values.
        const std::vector<float> apart = renderf(ctx, sharpened(counted(), counted()), c.region);
        ASSERT_EQ(shared.size(), apart.size());
        EXPECT_EQ(std::memcmp(shared.data(), apart.data(), shared.size() * sizeof(float)), 0) << c.region.x();
    }
}

TEST(CIImage, SRGBRoundTripThroughTheLinearWorkingSpaceIsExact) {
    std::vector<uint8_t> px(256 * 4);
    for (int i = 0; i < 256; ++i) {
        px[size_t(i) * 4] = uint8_t(i);
        px[size_t(i) * 4 + 1] = uint8_t(255 - i);
        px[size_t(i) * 4 + 2] = uint8_t(i / 2);
        px[size_t(i) * 4 + 3] = 255;
    }
    auto img = image8(256, 1, px, cg::ColorSpace::sRGB());
    auto ctx = CIContext::context();
    std::vector<uint8_t> out(px.size());
    ctx->render(img, out.data(), 256 * 4, QRectF(0, 0, 256, 1), CIFormat::RGBA8, cg::ColorSpace::sRGB());
    EXPECT_EQ(out, px);
    // Mid grey in sRGB is about 0.214 in the linear working space.
    auto lin =
        renderf(CIContext::context({{kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}}),
                img->imageByCroppingToRect(QRectF(128, 0, 1, 1)), QRectF(128, 0, 1, 1));
    EXPECT_NEAR(lin[0], 0.2158605f, 1e-4);
}

TEST(CIImage, RendersIntoEveryLayout) {
    auto ctx = CIContext::context(unmanaged());
    auto img = imagef(1, 1, {0.2f, 0.4f, 0.6f, 1.0f});
    struct Layout {
        CIFormat format;
        std::vector<double> expected; // memory order
    } layouts[] = {
        {CIFormat::RGBA8, {51, 102, 153, 255}}, {CIFormat::BGRA8, {153, 102, 51, 255}},
        {CIFormat::ARGB8, {255, 51, 102, 153}}, {CIFormat::RGBA16, {13107, 26214, 39321, 65535}},
        {CIFormat::RGBAf, {0.2, 0.4, 0.6, 1}},  {CIFormat::RGBAh, {0.2, 0.4, 0.6, 1}},
    };
    for (const auto &l : layouts) {
        std::vector<uint8_t> mem(16, 0);
        ctx->render(img, mem.data(), 16, QRectF(0, 0, 1, 1), l.format, nullptr);
        for (int i = 0; i < 4; ++i) {
            double v = 0;
            switch (CIFormatGetLayout(l.format).type) {
            case CIComponentType::UInt8:
                v = mem[size_t(i)];
                break;
            case CIComponentType::UInt16:
                v = reinterpret_cast<uint16_t *>(mem.data())[i];
                break;
            case CIComponentType::Float:
                v = reinterpret_cast<float *>(mem.data())[i];
                break;
            case CIComponentType::Half:
                v = float(reinterpret_cast<qfloat16 *>(mem.data())[i]);
                break;
            }
            EXPECT_NEAR(v, l.expected[size_t(i)], l.expected[size_t(i)] > 2 ? 0.5 : 1e-3)
                << CIFormatName(l.format) << " " << i;
        }
    }
    // Unpremultiplied output.
    auto half = imagef(1, 1, {0.1f, 0.2f, 0.3f, 0.5f});
    QVariantMap o = unmanaged();
    o.insert(kCIContextOutputPremultiplied, false);
    auto out = renderf(CIContext::context(o), half, QRectF(0, 0, 1, 1));
    EXPECT_NEAR(out[0], 0.2f, 1e-6);
    EXPECT_NEAR(out[2], 0.6f, 1e-6);
    EXPECT_FLOAT_EQ(out[3], 0.5f);
}

TEST(CIImage, GraphicsImagesInAndOut) {
    auto ctx = CIContext::context();
    auto bitmap = cg::BitmapContext::create(nullptr, 4, 2, 8, 0, cg::ColorSpace::sRGB(),
                                            cg::AlphaInfo::PremultipliedFirst | cg::kBitmapByteOrder32Little);
    ASSERT_TRUE(bitmap);
    auto green = CIImage::imageWithColor(CIColor(0, 1, 0, 1));
    ASSERT_TRUE(ctx->render(green, *bitmap, QRectF(0, 0, 4, 2)));
    const uint8_t *p = bitmap->constData();
    EXPECT_EQ(p[0], 0);   // blue
    EXPECT_EQ(p[1], 255); // green
    EXPECT_EQ(p[3], 255); // alpha
    auto img = CIImage::imageWithCGBitmapContext(bitmap);
    EXPECT_EQ(img->extent(), QRectF(0, 0, 4, 2));
    auto cgImage = ctx->createCGImage(img, img->extent());
    ASSERT_TRUE(cgImage);
    EXPECT_EQ(cgImage->width(), 4u);
    EXPECT_EQ(cgImage->constData()[1], 255);
    EXPECT_EQ(ctx->createCGImage(green, CIRectInfinite()), nullptr);
    // A float image in a wide space comes back to sRGB through colour matching.
    auto p3 = cg::BitmapContext::create(nullptr, 1, 1, 32, 0, cg::ColorSpace::displayP3(),
                                        cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Little |
                                            cg::kBitmapFloatComponents);
    ASSERT_TRUE(p3);
    ASSERT_TRUE(ctx->render(CIImage::imageWithColor(CIColor(1, 0, 0, 1)), *p3, QRectF(0, 0, 1, 1)));
    const float *f = reinterpret_cast<const float *>(p3->constData());
    EXPECT_LT(f[0], 0.95f); // sRGB red is inside P3
    EXPECT_GT(f[1], 0.1f);
}

TEST(CIImage, GaussianBlurMatchesDirectConvolution) {
    auto ctx = CIContext::context(unmanaged());
    auto dot = imagef(1, 1, {1, 1, 1, 1});
    auto blurred = dot->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{kCIInputRadiusKey, 2.0}});
    EXPECT_EQ(blurred->extent(), QRectF(-6, -6, 13, 13));
    auto out = renderf(ctx, blurred, blurred->extent());
    double sum = 0, norm = 0;
    for (int i = -6; i <= 6; ++i)
        norm += std::exp(-i * i / 8.0);
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            const double dx = x - 6, dy = 6 - y;
            const double e = std::exp(-(dx * dx + dy * dy) / 8.0) / (norm * norm);
            EXPECT_NEAR(out[size_t(y * 13 + x) * 4 + 3], e, 1e-6);
            sum += out[size_t(y * 13 + x) * 4 + 3];
        }
    }
    EXPECT_NEAR(sum, 1.0, 1e-5);
    // A constant image stays constant.
    auto flat = CIImage::imageWithColor(CIColor(0.25, 0.5, 0.75, 1, nullptr))
                    ->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"));
    auto c = renderf(ctx, flat, QRectF(100, 100, 3, 3));
    for (size_t i = 0; i < c.size(); i += 4)
        EXPECT_NEAR(c[i + 1], 0.5f, 1e-5);
}

TEST(CIImage, ScalingFilters) {
    auto ctx = CIContext::context(unmanaged());
    std::vector<float> grey(40 * 20 * 4, 0.5f);
    for (size_t i = 3; i < grey.size(); i += 4)
        grey[i] = 1;
    auto flat = imagef(40, 20, grey);
    for (const char *name : {"CILanczosScaleTransform", "CIBicubicScaleTransform"}) {
        auto scaled = flat->imageByClampingToExtent()
                          ->imageByApplyingFilter(QString::fromLatin1(name), {{kCIInputScaleKey, 0.5}})
                          ->imageByCroppingToRect(QRectF(0, 0, 20, 10));
        EXPECT_EQ(scaled->extent(), QRectF(0, 0, 20, 10)) << name;
        auto out = renderf(ctx, scaled, scaled->extent());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], (i % 4 == 3) ? 1.0f : 0.5f, 1e-4) << name << i;
    }
    auto f = CIFilter::filterWithName(QStringLiteral("CILanczosScaleTransform"));
    f->setValue(QVariant::fromValue(flat), kCIInputImageKey);
    f->setValue(0.25, kCIInputScaleKey);
    f->setValue(2.0, kCIInputAspectRatioKey);
    EXPECT_EQ(f->outputImage()->extent(), QRectF(0, 0, 20, 5));
}

TEST(CIImage, MorphologyAreaAverageAndMasks) {
    auto ctx = CIContext::context(unmanaged());
    auto dot = imagef(1, 1, {1, 1, 1, 1});
    auto grown =
        dot->imageByApplyingFilter(QStringLiteral("CIMorphologyMaximum"), {{kCIInputRadiusKey, 2.0}});
    EXPECT_EQ(grown->extent(), QRectF(-2, -2, 5, 5));
    auto g = renderf(ctx, grown, grown->extent());
    auto alphaAt = [&](int x, int y) { return g[size_t((2 - y) * 5 + (x + 2)) * 4 + 3]; };
    EXPECT_EQ(alphaAt(0, 0), 1.0f);
    EXPECT_EQ(alphaAt(2, 0), 1.0f);
    EXPECT_EQ(alphaAt(1, 1), 1.0f);
    EXPECT_EQ(alphaAt(2, 2), 0.0f); // outside the disc of radius 2

    auto img = imagef(2, 1, {1, 0, 0, 1, 0, 0, 0, 0});
    auto avg = img->imageByApplyingFilter(
        QStringLiteral("CIAreaAverage"),
        {{kCIInputExtentKey, QVariant::fromValue(CIVector::vectorWithX(0, 0, 2, 1))}});
    EXPECT_EQ(avg->extent(), QRectF(0, 0, 1, 1));
    auto a = renderf(ctx, avg, QRectF(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(a[0], 0.5f);
    EXPECT_FLOAT_EQ(a[3], 0.5f);

    auto fg = imagef(1, 1, {1, 0, 0, 1}), bg = imagef(1, 1, {0, 0, 1, 1});
    auto mask = imagef(1, 1, {0.25f, 0.25f, 0.25f, 1});
    auto blended = CIFilter::filterWithName(QStringLiteral("CIBlendWithMask"),
                                            {{kCIInputImageKey, QVariant::fromValue(fg)},
                                             {kCIInputBackgroundImageKey, QVariant::fromValue(bg)},
                                             {kCIInputMaskImageKey, QVariant::fromValue(mask)}})
                       ->outputImage();
    auto b = renderf(ctx, blended, QRectF(0, 0, 1, 1));
    EXPECT_NEAR(b[0], 0.25f, 1e-6);
    EXPECT_NEAR(b[2], 0.75f, 1e-6);
    auto alphaMask = imagef(1, 1, {0, 0, 0, 0.5f});
    auto ab = CIFilter::filterWithName(QStringLiteral("CIBlendWithAlphaMask"),
                                       {{kCIInputImageKey, QVariant::fromValue(fg)},
                                        {kCIInputBackgroundImageKey, QVariant::fromValue(bg)},
                                        {kCIInputMaskImageKey, QVariant::fromValue(alphaMask)}})
                  ->outputImage();
    EXPECT_NEAR(renderf(ctx, ab, QRectF(0, 0, 1, 1))[0], 0.5f, 1e-6);

    auto m2a = mask->imageByApplyingFilter(QStringLiteral("CIMaskToAlpha"));
    auto m = renderf(ctx, m2a, QRectF(0, 0, 1, 1));
    EXPECT_NEAR(m[3], 0.25f, 1e-6);
    EXPECT_NEAR(m[0], 0.25f, 1e-6);
}

TEST(CIImage, ColorFilters) {
    auto ctx = CIContext::context(unmanaged());
    auto px = imagef(1, 1, {0.1f, 0.2f, 0.3f, 0.5f}); // colour (0.2, 0.4, 0.6)
    auto inv = renderf(ctx, px->imageByApplyingFilter(QStringLiteral("CIColorInvert")), QRectF(0, 0, 1, 1));
    EXPECT_NEAR(inv[0], 0.4f, 1e-6);
    EXPECT_NEAR(inv[2], 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(inv[3], 0.5f);
    auto swap = px->imageByApplyingFilter(
        QStringLiteral("CIColorMatrix"),
        {{QStringLiteral("inputRVector"), QVariant::fromValue(CIVector::vectorWithX(0, 0, 1, 0))},
         {QStringLiteral("inputBiasVector"), QVariant::fromValue(CIVector::vectorWithX(0.1, 0, 0, 0))}});
    auto s = renderf(ctx, swap, QRectF(0, 0, 1, 1));
    EXPECT_NEAR(s[0], (0.6f + 0.1f) * 0.5f, 1e-6);
    auto identity =
        renderf(ctx, px->imageByApplyingFilter(QStringLiteral("CIColorControls")), QRectF(0, 0, 1, 1));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(identity[size_t(i)], (std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f})[size_t(i)], 1e-6);
    auto grey = renderf(
        ctx, px->imageByApplyingFilter(QStringLiteral("CIColorControls"), {{kCIInputSaturationKey, 0.0}}),
        QRectF(0, 0, 1, 1));
    EXPECT_NEAR(grey[0], grey[1], 1e-6);
    EXPECT_NEAR(grey[1], grey[2], 1e-6);
}

TEST(CIImage, Generators) {
    auto ctx = CIContext::context(unmanaged());
    auto none = [](double r, double g, double b) {
        return QVariant::fromValue(CIColor(r, g, b, 1, nullptr));
    };
    auto checker =
        CIFilter::filterWithName(QStringLiteral("CICheckerboardGenerator"),
                                 {{kCIInputCenterKey, QVariant::fromValue(CIVector::vectorWithX(0, 0))},
                                  {kCIInputWidthKey, 2.0},
                                  {QStringLiteral("inputColor0"), none(1, 1, 1)},
                                  {QStringLiteral("inputColor1"), none(0, 0, 0)}})
            ->outputImage();
    EXPECT_TRUE(CIRectIsInfinite(checker->extent()));
    auto c = renderf(ctx, checker, QRectF(0, 0, 4, 1));
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[4], 1.0f);
    EXPECT_EQ(c[8], 0.0f);
    // A sharp board off the pixel grid, wide enough for rows of several hand-outs: every pixel is the
    // colour of its square, counted from the centre, y up.
    const QPointF centre(0.3, -7.25);
    const double width = 7.5;
    auto board = CIFilter::filterWithName(
                     QStringLiteral("CICheckerboardGenerator"),
                     {{kCIInputCenterKey, QVariant::fromValue(CIVector::vectorWithX(centre.x(), centre.y()))},
                      {kCIInputWidthKey, width},
                      {QStringLiteral("inputColor0"), none(1, 1, 1)},
                      {QStringLiteral("inputColor1"), none(0, 0, 0)}})
                     ->outputImage();
    const QRect area(-300, -20, 600, 40);
    const auto squares = renderf(ctx, board, area);
    int wrong = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const double u = (area.x() + x + 0.5 - centre.x()) / width;
            const double v = (area.y() + y + 0.5 - centre.y()) / width;
            const bool odd = ((long long)std::floor(u) + (long long)std::floor(v)) & 1;
            // Rows come back top first.
            const float red = squares[(size_t(area.height() - 1 - y) * size_t(area.width()) + size_t(x)) * 4];
            wrong += red != (odd ? 0.0f : 1.0f);
        }
    EXPECT_EQ(wrong, 0);
    auto linear = CIFilter::filterWithName(
                      QStringLiteral("CILinearGradient"),
                      {{QStringLiteral("inputPoint0"), QVariant::fromValue(CIVector::vectorWithX(0, 0))},
                       {QStringLiteral("inputPoint1"), QVariant::fromValue(CIVector::vectorWithX(10, 0))},
                       {QStringLiteral("inputColor0"), none(0, 0, 0)},
                       {QStringLiteral("inputColor1"), none(1, 1, 1)}})
                      ->outputImage();
    auto l = renderf(ctx, linear, QRectF(4, 0, 1, 1));
    EXPECT_NEAR(l[0], 0.45f, 1e-6);
    auto radial =
        CIFilter::filterWithName(QStringLiteral("CIRadialGradient"),
                                 {{kCIInputCenterKey, QVariant::fromValue(CIVector::vectorWithX(0.5, 0.5))},
                                  {QStringLiteral("inputRadius0"), 0.0},
                                  {QStringLiteral("inputRadius1"), 10.0},
                                  {QStringLiteral("inputColor0"), none(0, 0, 0)},
                                  {QStringLiteral("inputColor1"), none(1, 1, 1)}})
            ->outputImage();
    auto r = renderf(ctx, radial, QRectF(5, 0, 1, 1));
    EXPECT_NEAR(r[0], 0.5f, 1e-6);
    // The constant colour generator's default is opaque red.
    auto red = CIFilter::filterWithName(QStringLiteral("CIConstantColorGenerator"))->outputImage();
    auto rr = render8(CIContext::context(), red, QRectF(0, 0, 1, 1));
    EXPECT_EQ(rr, (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST(CIFilter, RegistryAttributesAndValues) {
    EXPECT_EQ(CIFilter::filterWithName(QStringLiteral("NoSuchFilter")), nullptr);
    EXPECT_EQ(CIFilter::filterWithName(QString()), nullptr);
    auto blur = CIFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->name(), QStringLiteral("CIGaussianBlur"));
    EXPECT_EQ(blur->attributes().value(kCIAttributeFilterDisplayName).toString(),
              QStringLiteral("Gaussian Blur"));
    EXPECT_TRUE(
        blur->attributes().value(kCIAttributeFilterCategories).toStringList().contains(kCICategoryBlur));
    EXPECT_EQ(blur->inputKeys(), (QStringList{kCIInputImageKey, kCIInputRadiusKey}));
    const QVariantMap radius = blur->attributes().value(kCIInputRadiusKey).toMap();
    EXPECT_EQ(radius.value(kCIAttributeClass).toString(), QStringLiteral("NSNumber"));
    EXPECT_EQ(radius.value(kCIAttributeDefault).toDouble(), 10.0);
    EXPECT_EQ(radius.value(kCIAttributeMin).toDouble(), 0.0);
    EXPECT_EQ(radius.value(kCIAttributeSliderMax).toDouble(), 100.0);
    EXPECT_EQ(radius.value(kCIAttributeIdentity).toDouble(), 0.0);
    EXPECT_EQ(blur->valueForKey(kCIInputRadiusKey).toDouble(), 10.0);
    // Without an input image there is no output.
    EXPECT_FALSE(blur->valueForKey(kCIOutputImageKey).isValid());
    blur->setValue(3.0, kCIInputRadiusKey);
    EXPECT_EQ(blur->valueForKey(kCIInputRadiusKey).toDouble(), 3.0);
    blur->setDefaults();
    EXPECT_EQ(blur->valueForKey(kCIInputRadiusKey).toDouble(), 10.0);
    blur->setValue(1, QStringLiteral("inputNotThere"));
    EXPECT_FALSE(blur->valueForKey(QStringLiteral("inputNotThere")).isValid());
    blur->setValue(QVariant::fromValue(CIImage::imageWithColor(CIColor(1, 1, 1))), kCIInputImageKey);
    EXPECT_TRUE(blur->valueForKey(kCIOutputImageKey).value<CIImagePtr>());

    const QStringList names = CIFilter::filterNamesInCategory(QString());
    for (const char *n : {"CIConstantColorGenerator",
                          "CISourceOverCompositing",
                          "CISourceInCompositing",
                          "CISourceOutCompositing",
                          "CISourceAtopCompositing",
                          "CIBlendWithMask",
                          "CIBlendWithAlphaMask",
                          "CIColorInvert",
                          "CIColorMatrix",
                          "CIColorControls",
                          "CIMaskToAlpha",
                          "CIAffineTransform",
                          "CIAffineClamp",
                          "CICrop",
                          "CILanczosScaleTransform",
                          "CIBicubicScaleTransform",
                          "CIGaussianBlur",
                          "CIMorphologyMaximum",
                          "CIAreaAverage",
                          "CICheckerboardGenerator",
                          "CILinearGradient",
                          "CIRadialGradient",
                          "CIMultiplyBlendMode",
                          "CIScreenBlendMode",
                          "CIOverlayBlendMode",
                          "CIDarkenBlendMode",
                          "CILightenBlendMode",
                          "CIColorDodgeBlendMode",
                          "CIColorBurnBlendMode",
                          "CISoftLightBlendMode",
                          "CIHardLightBlendMode",
                          "CIDifferenceBlendMode",
                          "CIExclusionBlendMode",
                          "CIHueBlendMode",
                          "CISaturationBlendMode",
                          "CIColorBlendMode",
                          "CILuminosityBlendMode",
                          "CILinearDodgeBlendMode",
                          "CILinearBurnBlendMode",
                          "CIPinLightBlendMode",
                          "CISubtractBlendMode",
                          "CIDivideBlendMode",
                          "CIAdditionCompositing"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n;
    EXPECT_TRUE(
        CIFilter::filterNamesInCategory(kCICategoryGradient).contains(QStringLiteral("CILinearGradient")));
    EXPECT_FALSE(
        CIFilter::filterNamesInCategory(kCICategoryGradient).contains(QStringLiteral("CIGaussianBlur")));
}

TEST(CIFilter, RegisteredFiltersJoinTheTable) {
    class Half final : public CIFilter {
    public:
        Half()
            : CIFilter({{kCIAttributeFilterName, QStringLiteral("TestHalfFilter")},
                        {kCIAttributeFilterCategories, QStringList{kCICategoryColorEffect}},
                        {kCIInputImageKey,
                         CIFilterInputAttributes(QStringLiteral("CIImage"), kCIAttributeTypeImage)}},
                       {kCIInputImageKey}) {}
        CIImagePtr outputImage() const override {
            auto img = imageValue(kCIInputImageKey);
            return img ? img->imageByApplyingTransform(QTransform::fromScale(0.5, 0.5)) : nullptr;
        }
    };
    CIFilter::registerFilterName(QStringLiteral("TestHalfFilter"), [] { return std::make_shared<Half>(); });
    auto f = CIFilter::filterWithName(QStringLiteral("TestHalfFilter"));
    ASSERT_TRUE(f);
    f->setValue(QVariant::fromValue(CIImage::emptyImage()->imageByCroppingToRect(QRectF())),
                kCIInputImageKey);
    EXPECT_TRUE(
        CIFilter::filterNamesInCategory(kCICategoryColorEffect).contains(QStringLiteral("TestHalfFilter")));
}

TEST(CIImageAccumulator, SnapshotsAndFormats) {
    EXPECT_EQ(CIImageAccumulator::imageAccumulatorWithExtent(CIRectInfinite(), CIFormat::RGBA8), nullptr);
    EXPECT_EQ(CIImageAccumulator::imageAccumulatorWithExtent(QRectF(), CIFormat::RGBA8), nullptr);
    auto acc = CIImageAccumulator::imageAccumulatorWithExtent(QRectF(0, 0, 4, 4), CIFormat::RGBA8);
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->extent(), QRectF(0, 0, 4, 4));
    EXPECT_EQ(acc->format(), CIFormat::RGBA8);
    auto ctx = CIContext::context(unmanaged());
    acc->setImage(CIImage::imageWithColor(CIColor(0.3, 0.3, 0.3, 1, nullptr)));
    auto before = acc->image();
    acc->setImage(CIImage::imageWithColor(CIColor(1, 0, 0, 1, nullptr)), QRectF(0, 0, 1, 1));
    auto b = renderf(ctx, before, QRectF(0, 0, 1, 1));
    EXPECT_NEAR(b[0], 77 / 255.0f, 1e-6); // stored at 8-bit precision
    auto a = renderf(ctx, acc->image(), QRectF(0, 0, 2, 1));
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_NEAR(a[4], 77 / 255.0f, 1e-6);
    acc->clear();
    EXPECT_EQ(renderf(ctx, acc->image(), QRectF(1, 1, 1, 1))[3], 0.0f);
    EXPECT_NEAR(renderf(ctx, before, QRectF(1, 1, 1, 1))[3], 1.0f, 1e-6);
}

TEST(CIImage, MatrixShaperMatchingAgreesWithLittleCMS) {
    // Display P3 red rendered to sRGB: the fast matrix-shaper path against the graphics layer's
    // own LittleCMS conversion.
    auto p3 = cg::ColorSpace::displayP3();
    std::vector<float> px{1, 0, 0, 1, 0.4f, 0.6f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1, 0, 0, 1, 1};
    QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size() * sizeof(float)));
    auto img = CIImage::imageWithData(data, 4 * 16, 4, 1, CIFormat::RGBAf, true, p3);
    std::vector<float> out(16);
    CIContext::context()->render(img, out.data(), 64, QRectF(0, 0, 4, 1), CIFormat::RGBAf,
                                 cg::ColorSpace::extendedSRGB());
    cg::BitmapFormat f = CIBitmapFormatForFormat(CIFormat::RGBAf, 4, 1, true, p3);
    auto cgImage = cg::Image::create(f, px.data());
    ASSERT_TRUE(cgImage);
    cg::BitmapFormat to =
        CIBitmapFormatForFormat(CIFormat::RGBAf, 4, 1, true, cg::ColorSpace::extendedSRGB());
    std::vector<float> expected(16);
    ASSERT_TRUE(cgImage->copyPixels(to, expected.data()));
    // In-gamut colours agree; P3 red lies outside sRGB and keeps its extended values (negative
    // components mirror the transfer curve, as the sRGB fast path does).
    for (size_t i = 4; i < 12; ++i)
        EXPECT_NEAR(out[i], expected[i], 2e-3) << i;
    EXPECT_NEAR(out[0], expected[0], 2e-3);
    EXPECT_GT(out[0], 1.0f);
    EXPECT_LT(out[1], 0.0f);
    EXPECT_LT(out[2], 0.0f);
}

TEST(CIKernels, WarpAndNearestSampling) {
    auto ctx = CIContext::context(unmanaged());
    // Left pixel 0.25 grey, right pixel 0.75 grey.
    auto img = imagef(2, 1, {0.25f, 0.25f, 0.25f, 1, 0.75f, 0.75f, 0.75f, 1});
    auto mirror = CIWarpKernel::kernelWithFunction(
        QStringLiteral("mirror"), [](const QPointF &p) { return QPointF(2 - p.x(), p.y()); });
    ASSERT_TRUE(mirror);
    auto mirrored = mirror->applyWithExtent(
        img->extent(), [](const QRectF &r) { return QRectF(2 - r.right(), r.y(), r.width(), r.height()); },
        img);
    auto m = renderf(ctx, mirrored, QRectF(0, 0, 2, 1));
    EXPECT_FLOAT_EQ(m[0], 0.75f);
    EXPECT_FLOAT_EQ(m[4], 0.25f);
    // Nearest-neighbour zoom keeps hard edges where linear sampling blends.
    auto nearest =
        renderf(ctx, img->imageByApplyingTransformNearest(QTransform::fromScale(4, 1)), QRectF(0, 0, 8, 1));
    auto linear =
        renderf(ctx, img->imageByApplyingTransform(QTransform::fromScale(4, 1)), QRectF(0, 0, 8, 1));
    EXPECT_FLOAT_EQ(nearest[3 * 4], 0.25f);
    EXPECT_FLOAT_EQ(nearest[4 * 4], 0.75f);
    EXPECT_GT(linear[3 * 4], 0.25f);
    EXPECT_LT(linear[4 * 4], 0.75f);
    // A general kernel reading a neighbour through its region of interest.
    auto shift = CIKernel::kernelWithFunction(QStringLiteral("shift"),
                                              [](const std::vector<CISampler> &s, CIBuffer &out) {
                                                  for (int y = out.y(); y < out.y() + out.height(); ++y)
                                                      for (int x = out.x(); x < out.x() + out.width(); ++x)
                                                          s[0].pixel(x - 1, y, out.pixel(x, y));
                                              });
    auto shifted = shift->applyWithExtent(QRectF(0, 0, 3, 1),
                                          [](int, const QRectF &r) { return r.translated(-1, 0); }, {img});
    auto sh = renderf(ctx, shifted, QRectF(0, 0, 3, 1));
    EXPECT_EQ(sh[3], 0.0f);
    EXPECT_FLOAT_EQ(sh[4], 0.25f);
    EXPECT_FLOAT_EQ(sh[8], 0.75f);
}

TEST(CIImage, EightBitCompositingByHand) {
    auto ctx = CIContext::context(unmanaged());
    struct Case {
        const char *filter;
        std::vector<uint8_t> s, d, expected;
    } cases[] = {
        // Half-transparent red over opaque blue: blue keeps 255 × (1 − 128/255) = 127.
        {"CISourceOverCompositing", {128, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},
        {"CISourceInCompositing", {128, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 0, 128}},
        {"CISourceOutCompositing", {128, 0, 0, 128}, {0, 0, 255, 255}, {0, 0, 0, 0}},
        {"CISourceAtopCompositing", {128, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},
        {"CIMultiplyBlendMode", {255, 0, 0, 255}, {128, 128, 128, 255}, {128, 0, 0, 255}},
        {"CIScreenBlendMode", {255, 0, 0, 255}, {128, 128, 128, 255}, {255, 128, 128, 255}},
        {"CIDarkenBlendMode", {255, 0, 0, 255}, {128, 128, 128, 255}, {128, 0, 0, 255}},
        {"CILightenBlendMode", {255, 0, 0, 255}, {128, 128, 128, 255}, {255, 128, 128, 255}},
        {"CIDifferenceBlendMode", {255, 0, 0, 255}, {128, 128, 128, 255}, {127, 128, 128, 255}},
        {"CIAdditionCompositing", {100, 0, 0, 100}, {100, 0, 0, 100}, {200, 0, 0, 200}},
    };
    for (const auto &c : cases) {
        auto f =
            CIFilter::filterWithName(QString::fromLatin1(c.filter),
                                     {{kCIInputImageKey, QVariant::fromValue(image8(1, 1, c.s))},
                                      {kCIInputBackgroundImageKey, QVariant::fromValue(image8(1, 1, c.d))}});
        ASSERT_TRUE(f) << c.filter;
        EXPECT_EQ(render8(ctx, f->outputImage(), QRectF(0, 0, 1, 1)), c.expected) << c.filter;
    }
}

// The table-driven 8-bit sRGB paths give the bytes of the float path: encoding any linear value
// (a dense sweep, the code boundaries and odd values), and the fused store for opaque and
// translucent pixels, premultiplied or not.
TEST(CIPixelIO, SRGB8TablesMatchTheFloatPath) {
    const auto slow = [](float v) {
        return uint8_t(std::clamp(CILinearToSRGB(v), 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    std::vector<float> values = {0.0f, -0.0f, -1.0f, 1.0f, 1.5f, 1e-9f, 0.0031308f, INFINITY, -INFINITY};
    for (int i = 0; i <= 1 << 20; ++i)
        values.push_back(float(i) / float(1 << 20));
    for (int k = 0; k < 256; ++k) {
        // Around the linear value of each code's rounding boundary.
        const float edge = CISRGBToLinear((float(k) + 0.5f) / 255.0f);
        for (float v = std::nextafter(edge, 0.0f), n = 0; n < 3; ++n, v = std::nextafter(v, 2.0f))
            values.push_back(v);
    }
    for (float v : values)
        ASSERT_EQ(CILinearToSRGB8(v), slow(v)) << v;
    EXPECT_EQ(CILinearToSRGB8(NAN), 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(gSRGB8ToLinear[i], CISRGBToLinear(float(i) * (1.0f / 255.0f))) << i;

    // Premultiplied linear pixels: opaque, translucent, transparent, out of range.
    const std::vector<float> px = {0.2f, 0.5f, 0.9f, 1.0f,  0.1f, 0.2f, 0.3f,  0.5f, 0,     0,
                                   0,    0,    1.3f, -0.2f, 0.0f, 1.0f, 0.01f, 0.0f, 0.02f, 0.03f};
    for (bool premultiplied : {true, false}) {
        std::vector<float> work = px;
        std::vector<uint8_t> expected(20), fused(20);
        for (int i = 0; i < 5; ++i) {
            float *p = &work[size_t(i) * 4];
            CIUnpremultiply(p, 1);
            for (int c = 0; c < 3; ++c)
                p[c] = CILinearToSRGB(p[c]);
            if (premultiplied) CIPremultiply(p, 1);
        }
        CIStorePixels(work.data(), CIFormat::RGBA8, expected.data(), 5);
        CIStoreLinearAsSRGB8(px.data(), fused.data(), 5, premultiplied);
        EXPECT_EQ(fused, expected) << premultiplied;
    }
}

// Damaged files can carry NaN components; storing them into integer formats gives 0, never undefined
// conversions, and out-of-range values clamp.
TEST(CIPixelIO, NaNAndOutOfRangeComponentsStoreAsClampedIntegers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> px = {nan, -0.5f, 1.5f, nan, 0.5f, 0.0f, 1.0f, nan};
    std::vector<uint8_t> bytes(8);
    CIStorePixels(px.data(), CIFormat::RGBA8, bytes.data(), 2);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 255, 0, 128, 0, 255, 0}));
    std::vector<uint16_t> words(8);
    CIStorePixels(px.data(), CIFormat::RGBA16, reinterpret_cast<uint8_t *>(words.data()), 2);
    EXPECT_EQ(words, (std::vector<uint16_t>{0, 0, 65535, 0, 32768, 0, 65535, 0}));
    std::vector<uint8_t> srgb(8);
    CIStoreLinearAsSRGB8(px.data(), srgb.data(), 2, false);
    EXPECT_EQ(srgb[0], 0);
    EXPECT_EQ(srgb[3], 0);
}

namespace {

// A bitmap with a gradient, a pattern and, when asked, alpha that varies (premultiplied values).
CIImagePtr patternBitmap(int w, int h, bool translucent, bool premultiplied, cg::ColorSpaceRef space) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = &px[(size_t(y) * w + x) * 4];
            const int a = translucent ? (x * 37 + y * 11) % 256 : 255;
            const int r = (x * 255) / w, g = (y * 255) / h, b = (x * 7 + y * 13) & 0xff;
            p[0] = uint8_t(premultiplied ? r * a / 255 : r);
            p[1] = uint8_t(premultiplied ? g * a / 255 : g);
            p[2] = uint8_t(premultiplied ? b * a / 255 : b);
            p[3] = uint8_t(a);
        }
    QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size()));
    return CIImage::imageWithData(data, size_t(w) * 4, w, h, CIFormat::RGBA8, premultiplied,
                                  std::move(space));
}

// The same pixels through a recipe that offers no bitmap memory (clamped, then cut back to the
// extent), so that a transform over it converts the whole reach into a buffer first.
CIImagePtr withoutBitmapView(const CIImagePtr &image) {
    return image->imageByClampingToExtent()->imageByCroppingToRect(image->extent());
}

} // namespace

// A transform that reads fewer bitmap pixels than it writes samples them straight from the memory; the
// values must be those of converting the bitmap into a buffer first, bit for bit.
TEST(CIImage, TransformsReadingABitmapDirectlyGiveTheBufferedValues) {
    struct Case {
        const char *name;
        bool managed, translucent, premultiplied;
        QTransform transform;
        QRectF crop;   // applied to the bitmap before the transform when not empty
        QPointF shift; // a whole-pixel move of the bitmap before the transform
    };
    const QTransform turnAndShrink =
        QTransform().rotate(37) * QTransform::fromScale(0.3, 0.3) * QTransform::fromTranslate(40.25, 3.5);
    const std::vector<Case> cases = {
        {"sRGB, opaque, turned and shrunk", true, false, true, turnAndShrink, {}, {}},
        {"sRGB, translucent, turned and shrunk", true, true, true, turnAndShrink, {}, {}},
        {"unmanaged, translucent", false, true, true, turnAndShrink, {}, {}},
        {"unmanaged, not premultiplied", false, true, false, QTransform::fromScale(0.45, 0.31), {}, {}},
        {"sRGB, halved", true, true, true, QTransform::fromScale(0.5, 0.5), {}, {}},
        {"sRGB, translucent, turned and enlarged",
         true,
         true,
         true,
         QTransform().rotate(-23) * QTransform::fromScale(2.6, 2.6) * QTransform::fromTranslate(-3.75, 9.5),
         {},
         {}},
        {"cut to a fractional rectangle", true, true, true, turnAndShrink, QRectF(5.3, 4.7, 40.2, 30.9), {}},
        {"moved by whole pixels",
         true,
         false,
         true,
         QTransform().rotate(-20) * QTransform::fromScale(0.4, 0.4),
         {},
         QPointF(-7, 12)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CIContextPtr context = c.managed ? CIContext::context() : CIContext::context(unmanaged());
        CIImagePtr bitmap = patternBitmap(96, 72, c.translucent, c.premultiplied,
                                          c.managed ? cg::ColorSpace::sRGB() : nullptr);
        auto prepare = [&](CIImagePtr image) {
            if (!c.shift.isNull()) image = image->imageByTranslating(c.shift.x(), c.shift.y());
            if (!c.crop.isEmpty()) image = image->imageByCroppingToRect(c.crop);
            return image;
        };
        const CIImagePtr direct = prepare(bitmap)->imageByApplyingTransform(c.transform);
        const CIImagePtr buffered = prepare(withoutBitmapView(bitmap))->imageByApplyingTransform(c.transform);
        ASSERT_EQ(direct->extent(), buffered->extent());
        const QRectF r = CIRectIntegral(direct->extent());
        ASSERT_GT(r.width() * r.height(), 4);
        const std::vector<float> a = renderf(context, direct, r), b = renderf(context, buffered, r);
        EXPECT_EQ(a, b);
        EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](float v) { return v > 0; }));
    }
}

// A transform that keeps the axes (moves by fractions of a pixel, scales, flips) samples each output
// pixel as the general linear sampler does over the input's pixels, bit for bit, at the edges too.
TEST(CIImage, AnAxisAlignedTransformSamplesAsTheLinearSampler) {
    const CIImagePtr input = withoutBitmapView(patternBitmap(96, 72, true, true, nullptr));
    CIBuffer pixels(QRect(0, 0, 96, 72));
    CIContext::context(unmanaged())->renderToBuffer(input, pixels);
    const std::vector<std::pair<const char *, QTransform>> cases = {
        {"moved by fractions", QTransform::fromTranslate(1.076, -2.869)},
        {"shrunk and moved", QTransform::fromScale(0.37, 0.52) * QTransform::fromTranslate(3.3, -1.7)},
        {"enlarged", QTransform::fromScale(2.5, 1.5)},
        {"flipped", QTransform::fromScale(-1, 1) * QTransform::fromTranslate(96.3, 0)},
        {"flipped upright and shrunk", QTransform::fromScale(1, -0.8) * QTransform::fromTranslate(0.25, 60)},
    };
    for (const auto &[name, t] : cases) {
        SCOPED_TRACE(name);
        const CIImagePtr moved = input->imageByApplyingTransform(t);
        const QRect r = CIRectIntegral(moved->extent()).adjusted(-2, -2, 2, 2);
        const std::vector<float> got = renderf(CIContext::context(unmanaged()), moved, QRectF(r));
        const QTransform inv = t.inverted();
        size_t wrong = 0;
        for (int y = r.y(); y <= r.bottom(); ++y)
            for (int x = r.x(); x <= r.right(); ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                float expected[4];
                CISampleLinear(pixels, inv.m11() * cx + inv.m21() * cy + inv.dx(),
                               inv.m12() * cx + inv.m22() * cy + inv.dy(), expected);
                const float *g = &got[(size_t(r.bottom() - y) * size_t(r.width()) + size_t(x - r.x())) * 4];
                wrong += std::memcmp(g, expected, sizeof expected) != 0;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

// A linear sample of an opaque area is exactly opaque, from a bitmap and from a buffer, under moves,
// scales and turns: what is composited under a scaled or turned picture need not be computed there.
TEST(CIImage, LinearSamplesOfAnOpaqueAreaAreExactlyOpaque) {
    const CIImagePtr bitmap = patternBitmap(120, 90, false, true, cg::ColorSpace::sRGB());
    const std::vector<std::pair<const char *, QTransform>> cases = {
        {"moved by fractions", QTransform::fromTranslate(1.076, -2.869)},
        {"shrunk", QTransform::fromScale(0.3587, 0.3587) * QTransform::fromTranslate(0.4, 0.7)},
        {"enlarged", QTransform::fromScale(2.37, 1.61)},
        {"turned", QTransform().rotate(17) * QTransform::fromTranslate(30.3, 2.2)},
    };
    for (const auto &[name, t] : cases)
        for (bool buffered : {false, true}) {
            SCOPED_TRACE(std::string(name) + (buffered ? ", buffered" : ", bitmap"));
            const CIImagePtr moved =
                (buffered ? withoutBitmapView(bitmap) : bitmap)->imageByApplyingTransform(t);
            const QRectF r = CIRectIntegral(moved->extent());
            const std::vector<float> got = renderf(CIContext::context(), moved, r);
            const QTransform inv = t.inverted();
            size_t inside = 0, wrong = 0;
            for (int j = 0; j < int(r.height()); ++j)
                for (int i = 0; i < int(r.width()); ++i) {
                    // Samples whose four taps lie inside the picture.
                    const QPointF at = inv.map(QPointF(r.x() + i + 0.5, r.bottom() - j - 0.5));
                    if (at.x() < 1.5 || at.y() < 1.5 || at.x() > 118.5 || at.y() > 88.5) continue;
                    ++inside;
                    wrong += got[(size_t(j) * size_t(r.width()) + size_t(i)) * 4 + 3] != 1.0f;
                }
            EXPECT_GT(inside, 100u);
            EXPECT_EQ(wrong, 0u);
        }
}

namespace {
// A general kernel of a pattern with the given alpha that counts its renders and the area they cover.
struct Counts {
    std::atomic<int> renders{0};
    std::atomic<qint64> area{0};
};
CIImagePtr countedPattern(const std::shared_ptr<Counts> &counts, float alpha) {
    CIKernel kernel(QStringLiteral("counted"),
                    [counts, alpha](const std::vector<CISampler> &, CIBuffer &out) {
                        ++counts->renders;
                        counts->area += qint64(out.width()) * out.height();
                        for (int y = out.y(); y < out.y() + out.height(); ++y)
                            for (int x = out.x(); x < out.x() + out.width(); ++x) {
                                float *p = out.pixel(x, y);
                                p[0] = p[1] = p[2] = 0.5f * alpha * float((x + y) % 2);
                                p[3] = alpha;
                            }
                    });
    return kernel.applyWithExtent(QRectF(0, 0, 60, 50), nullptr, {});
}
} // namespace

// A node read both directly and through a transform that samples it (a picture added to itself moved
// by a fraction of a pixel) renders once, over what both ask.
TEST(CIImage, ANodeReadDirectlyAndThroughASampledMoveRendersOnce) {
    auto counts = std::make_shared<Counts>();
    const CIImagePtr counted = countedPattern(counts, 0.9f);
    const CIImagePtr moved = counted->imageByApplyingTransform(QTransform::fromTranslate(1.3, -2.6));
    // The picture itself over a part of the move's reach: its request alone would not cover the other.
    const CIImagePtr part = counted->imageByCroppingToRect(QRectF(10, 10, 30, 20));
    const CIImagePtr sum = CIBlendKernel::componentAdd()->applyWithForeground(part, moved);
    const QRectF r(0, 0, 60, 50);
    const std::vector<float> both = renderf(CIContext::context(unmanaged()), sum, r);
    EXPECT_EQ(counts->renders.load(), 1);
    // The values of the two rendered apart.
    const std::vector<float> s = renderf(CIContext::context(unmanaged()), part, r),
                             d = renderf(CIContext::context(unmanaged()), moved, r);
    size_t wrong = 0;
    for (size_t i = 0; i < both.size(); ++i)
        wrong += both[i] != s[i] + d[i];
    EXPECT_EQ(wrong, 0u);
}

// Source over an opaque foreground: a node read by both sides (a picture over its own shadow) renders
// over what the foreground asks alone, as the background is never needed there; under a translucent
// one the background's reach renders too, and the values are the blend's.
TEST(CIImage, ANodeUnderAnOpaqueForegroundRendersOnlyWhatTheForegroundAsks) {
    for (float alpha : {1.0f, 0.6f}) {
        SCOPED_TRACE(alpha);
        auto counts = std::make_shared<Counts>();
        const CIImagePtr counted = countedPattern(counts, alpha);
        const CIImagePtr shadow = counted->imageByTranslating(3, -4);
        const CIImagePtr over = counted->imageByCompositingOverImage(shadow);
        const QRect r(10, 10, 30, 20);
        const std::vector<float> got = renderf(CIContext::context(unmanaged()), over, QRectF(r));
        if (alpha == 1.0f)
            EXPECT_EQ(counts->area.load(), qint64(r.width()) * r.height());
        else
            EXPECT_GT(counts->area.load(), qint64(r.width()) * r.height());
        const std::vector<float> s = renderf(CIContext::context(unmanaged()), counted, QRectF(r)),
                                 d = renderf(CIContext::context(unmanaged()), shadow, QRectF(r));
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); i += 4)
            for (size_t c = 0; c < 4; ++c)
                wrong += got[i + c] != s[i + c] + d[i + c] * (1 - s[i + 3]);
        EXPECT_EQ(wrong, 0u);
    }
}

// What a merging transform through reduced copies samples, told to a caller that samples it itself: the
// bitmap of the copy and the transform from it to the output. Sampling that bitmap through a buffer
// gives the transform's rows bit for bit, over the checkerboard too (the rows of a chain over it), and a
// transform that reads no copy answers the receiver's own pixels.
TEST(CIImage, TheBitmapAMergingTransformSamplesGivesItsPixels) {
    const CIContextPtr context = CIContext::context();
    const CIImagePtr bitmap = patternBitmap(203, 157, true, true, cg::ColorSpace::sRGB());
    const CIImagePtr kept = bitmap->imageKeepingReducedCopies();
    const CIImagePtr board = CIImage::imageWithColor(CIColor(0.9, 0.9, 0.9, 1));
    for (const QTransform &t : {QTransform().rotate(33) * QTransform::fromScale(0.3, 0.3),
                                QTransform().rotate(-71) * QTransform::fromScale(0.11, 0.11),
                                QTransform().rotate(12) * QTransform::fromScale(0.8, 0.8)}) {
        CIImage::BitmapView view;
        QTransform toOutput;
        ASSERT_TRUE(kept->bitmapSampledByMergingTransform(t, context->workingColorSpace(), &view, &toOutput));
        const bool reduced = t.m11() * t.m11() + t.m12() * t.m12() < 0.25;
        EXPECT_EQ(view.width < 203, reduced);
        ASSERT_EQ(view.keepAlive.get(), view.memory);
        const CIImagePtr copy =
            CIImage::imageWithBitmapData(view.keepAlive, view.bytesPerRow, view.width, view.height,
                                         view.format, view.premultiplied, view.colorSpace);
        const CIImagePtr sampled = kept->imageByApplyingMergingTransform(t);
        const CIImagePtr byHand = withoutBitmapView(copy)->imageByApplyingTransform(toOutput);
        const QRectF r = CIRectIntegral(sampled->extent()).adjusted(-2, -2, 2, 2);
        EXPECT_EQ(renderf(context, sampled, r), renderf(context, byHand, r));
        EXPECT_EQ(renderf(context, sampled->imageByCompositingOverImage(board), r),
                  renderf(context, byHand->imageByCompositingOverImage(board), r));
    }
}

// A nearest-neighbour shrink (the canvas's zoom of a selection mask) of a bitmap reads the pixels it
// shows straight from the memory, and one of a blend is built as the blend of its shrunk inputs; both
// must give the values of converting everything into a buffer and sampling that, bit for bit.
TEST(CIImage, ANearestShrinkOfABitmapOrABlendGivesTheBufferedValues) {
    struct Case {
        const char *name;
        cg::ColorSpaceRef space;
        std::shared_ptr<const CIBlendKernel> kernel; // none: the bitmap alone
        QTransform transform;
    };
    const QTransform fit = QTransform::fromScale(0.36, 0.36) * QTransform::fromTranslate(3.25, -1.5);
    const std::vector<Case> cases = {
        {"bitmap, sRGB", cg::ColorSpace::sRGB(), nullptr, fit},
        {"bitmap, P3 (converted by table)", cg::ColorSpace::displayP3(), nullptr, fit},
        {"bitmap, unequal scales", cg::ColorSpace::sRGB(), nullptr, QTransform::fromScale(0.5, 0.23)},
        {"source over", cg::ColorSpace::sRGB(), CIBlendKernel::sourceOver(), fit},
        {"source out", cg::ColorSpace::displayP3(), CIBlendKernel::sourceOut(), fit},
        {"destination in", cg::ColorSpace::sRGB(), CIBlendKernel::destinationIn(),
         QTransform::fromScale(0.7, 0.4)},
        {"multiply", cg::ColorSpace::sRGB(), CIBlendKernel::multiply(), fit},
    };
    const CIContextPtr context = CIContext::context();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CIImagePtr a = patternBitmap(97, 71, true, true, c.space);
        // The second input is smaller and moved, so the blend's extent differs from both inputs'.
        const CIImagePtr b = patternBitmap(40, 33, true, true, c.space)->imageByTranslating(30, 20);
        const CIImagePtr recipe = c.kernel ? c.kernel->applyWithForeground(b, a) : a;
        const CIImagePtr shrunk = recipe->imageByApplyingTransformNearest(c.transform);
        const CIImagePtr buffered = withoutBitmapView(recipe)->imageByApplyingTransformNearest(c.transform);
        if (c.kernel) EXPECT_STREQ(shrunk->kind(), "blend");
        ASSERT_EQ(shrunk->extent(), buffered->extent());
        const QRectF r = CIRectIntegral(shrunk->extent()).adjusted(-2, -2, 2, 2);
        const std::vector<float> direct = renderf(context, shrunk, r),
                                 expected = renderf(context, buffered, r);
        EXPECT_EQ(direct, expected);
        EXPECT_TRUE(std::any_of(direct.begin(), direct.end(), [](float v) { return v > 0; }));
    }
    // A colour kernel marked pointwise (reading no position) runs on its shrunk input; one that reads
    // its position keeps one transform over it.
    for (const bool pointwise : {true, false}) {
        SCOPED_TRACE(pointwise ? "pointwise kernel" : "kernel reading its position");
        CIColorKernel kernel(QStringLiteral("alphaToGrey"),
                             [](const float *const *in, float *out, int n, int, int) {
                                 for (int i = 0; i < n; ++i)
                                     std::fill_n(out + i * 4, 4, in[0][i * 4 + 3] * 0.5f + 0.25f);
                             });
        kernel.setPointwise(pointwise);
        const CIImagePtr source = patternBitmap(83, 61, true, true, cg::ColorSpace::displayP3());
        // An extent smaller than the input's, so that the cut of the shrunk form matters.
        const CIImagePtr recipe = kernel.applyWithExtent(QRectF(4, 6, 70, 50), {source});
        const CIImagePtr shrunk = recipe->imageByApplyingTransformNearest(fit);
        const CIImagePtr buffered = withoutBitmapView(recipe)->imageByApplyingTransformNearest(fit);
        EXPECT_STREQ(shrunk->kind(), pointwise ? "crop" : "transform");
        const QRectF r = CIRectIntegral(buffered->extent()).adjusted(-2, -2, 2, 2);
        EXPECT_EQ(renderf(context, shrunk, r), renderf(context, buffered, r));
    }
    // Enlarging keeps one transform over the blend: blending at the smaller size is less work.
    const CIImagePtr a = patternBitmap(20, 20, true, true, cg::ColorSpace::sRGB());
    const CIImagePtr blend = CIBlendKernel::sourceOver()->applyWithForeground(a, a);
    EXPECT_STREQ(blend->imageByApplyingTransformNearest(QTransform::fromScale(3, 3))->kind(), "transform");
}

// Transforms applied to a merging transform fold into it: one node over the source, whose pixels are
// those of the one composed transform. Other transforms stay steps of their own.
TEST(CIImage, LaterTransformsFoldIntoAMergingTransform) {
    const CIImagePtr source = patternBitmap(40, 30, true, true, cg::ColorSpace::sRGB());
    const QTransform a = QTransform().rotate(25) * QTransform::fromTranslate(3.5, -2);
    const QTransform b = QTransform::fromScale(0.6, 0.6);
    const CIImagePtr merged =
        source->imageByApplyingMergingTransform(a)->imageByApplyingTransform(b)->imageByTranslating(1.25, 0);
    ASSERT_EQ(merged->inputs().size(), 1u);
    EXPECT_EQ(merged->inputs().front(), source);
    const CIImagePtr once = source->imageByApplyingTransform(a * b * QTransform::fromTranslate(1.25, 0));
    EXPECT_EQ(merged->extent(), once->extent());
    const QRectF r = CIRectIntegral(once->extent());
    const CIContextPtr context = CIContext::context();
    EXPECT_EQ(renderf(context, merged, r), renderf(context, once, r));
    // Merging onto a merging transform folds too; a plain chain keeps its steps.
    const CIImagePtr twice = source->imageByApplyingMergingTransform(a)->imageByApplyingMergingTransform(b);
    EXPECT_EQ(twice->inputs().front(), source);
    const CIImagePtr steps = source->imageByApplyingTransform(a)->imageByApplyingTransform(b);
    EXPECT_NE(steps->inputs().front(), source);
    // A nearest-neighbour transform is a step of its own over the merged one.
    const CIImagePtr nearest = merged->imageByApplyingTransformNearest(QTransform::fromScale(2, 2));
    EXPECT_EQ(nearest->inputs().front(), merged);
    // A transform that cannot be undone gives the empty image.
    EXPECT_TRUE(CIRectIsEmpty(source->imageByApplyingMergingTransform(a)
                                  ->imageByApplyingTransform(QTransform::fromScale(0, 1))
                                  ->extent()));
}

namespace {

// One-pixel black and white columns, opaque, without colour management.
CIImagePtr stripes(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = &px[(size_t(y) * w + x) * 4];
            p[0] = p[1] = p[2] = x % 2 ? 255 : 0;
            p[3] = 255;
        }
    return image8(w, h, px);
}

} // namespace

// Keeping reduced copies changes no render: the image itself, plain transforms at any scale, and
// merging transforms that shrink less than half all give the source's values to the bit.
TEST(CIImage, AnImageKeepingReducedCopiesRendersAsItsSource) {
    const CIImagePtr source = patternBitmap(96, 72, true, true, cg::ColorSpace::sRGB());
    const CIImagePtr kept = source->imageKeepingReducedCopies();
    EXPECT_EQ(kept->imageKeepingReducedCopies(), kept);
    EXPECT_EQ(kept->extent(), source->extent());
    CIImage::BitmapView view;
    EXPECT_TRUE(kept->bitmapView(&view));
    const CIContextPtr context = CIContext::context();
    const QTransform turned = QTransform().rotate(31) * QTransform::fromScale(0.6, 0.6);
    const QTransform shrunk = QTransform().rotate(31) * QTransform::fromScale(0.2, 0.2);
    const std::function<CIImagePtr(const CIImagePtr &)> roads[] = {
        [](const CIImagePtr &i) { return i; },
        [&](const CIImagePtr &i) { return i->imageByApplyingTransform(shrunk); },
        [&](const CIImagePtr &i) { return i->imageByApplyingMergingTransform(turned); },
        [&](const CIImagePtr &i) {
            return i->imageByApplyingMergingTransform(QTransform::fromScale(0.9, 0.9))
                ->imageByApplyingTransform(QTransform::fromScale(0.6, 0.6));
        },
        [&](const CIImagePtr &i) {
            return i->imageByApplyingFilter(
                QStringLiteral("CILanczosScaleTransform"),
                {{QStringLiteral("inputScale"), 0.2}, {QStringLiteral("inputAspectRatio"), 1.0}});
        }};
    for (size_t i = 0; i < std::size(roads); ++i) {
        const CIImagePtr a = roads[i](source), b = roads[i](kept);
        ASSERT_EQ(a->extent(), b->extent()) << i;
        const QRectF r = CIRectIntegral(a->extent());
        EXPECT_EQ(renderf(context, a, r), renderf(context, b, r)) << i;
    }
}

// A merging transform that shrinks to a fifth samples the averaged copy: fine stripes come out an
// even grey where sampling the source picks black or white, cropped and clamped copies included, and
// an opaque picture whose size the reduction does not divide stays opaque to its edges.
TEST(CIImage, AShrinkingMergingTransformSamplesTheAveragedCopy) {
    const CIImagePtr source = stripes(203, 157);
    const CIImagePtr kept = source->imageKeepingReducedCopies();
    const CIContextPtr context = CIContext::context(unmanaged());
    const QTransform t = QTransform().rotate(20) * QTransform::fromScale(0.2, 0.2);
    const auto greys = [&](const CIImagePtr &image) {
        const QRectF e = CIRectIntegral(image->extent());
        // The middle, away from the soft edges.
        const QRectF r(e.center().x() - 8, e.center().y() - 8, 16, 16);
        const std::vector<float> px = renderf(context, image, r);
        float lo = 1, hi = 0;
        for (size_t i = 0; i < px.size(); i += 4) {
            lo = std::min(lo, px[i]);
            hi = std::max(hi, px[i]);
        }
        return std::pair(lo, hi);
    };
    const auto [lo, hi] = greys(kept->imageByApplyingMergingTransform(t));
    EXPECT_NEAR(lo, 0.5, 0.03);
    EXPECT_NEAR(hi, 0.5, 0.03);
    const auto [rawLo, rawHi] = greys(source->imageByApplyingMergingTransform(t));
    EXPECT_GT(rawHi - rawLo, 0.3) << "the source sampled directly beats";
    // Folded from two steps, through a clamp and a crop, as the transform box builds its preview.
    const CIImagePtr framed = kept->imageByClampingToExtent()
                                  ->imageByCroppingToRect(QRectF(0, 0, 203, 157))
                                  ->imageByApplyingMergingTransform(QTransform().rotate(20))
                                  ->imageByApplyingTransform(QTransform::fromScale(0.2, 0.2));
    const auto [fLo, fHi] = greys(framed);
    EXPECT_NEAR(fLo, 0.5, 0.03);
    EXPECT_NEAR(fHi, 0.5, 0.03);
    // Unturned, every output pixel inside the reduced picture is opaque, its last row and column too.
    const CIImagePtr small = kept->imageByApplyingMergingTransform(QTransform::fromScale(0.25, 0.25));
    const QRectF e = CIRectIntegral(small->extent());
    const std::vector<float> px = renderf(context, small, QRectF(0, 0, 50, 39));
    for (size_t i = 3; i < px.size(); i += 4)
        ASSERT_NEAR(px[i], 1.0f, 1e-5) << "pixel " << i / 4 << " of " << e.width();
}

namespace {

// Pixels covering every code of each channel (opaque), every alpha with colours up to it, and
// random pixels, premultiplied or not.
std::vector<uint8_t> eightBitTestPixels(bool premultiplied) {
    std::vector<uint8_t> px;
    for (int v = 0; v < 256; ++v)
        px.insert(px.end(), {uint8_t(v), uint8_t(255 - v), uint8_t((v * 37) & 255), 255});
    for (int a = 0; a < 256; ++a)
        for (int k = 0; k < 4; ++k) {
            const int top = premultiplied ? a : 255;
            px.insert(px.end(),
                      {uint8_t(top * k / 3), uint8_t(top - top * k / 3), uint8_t(top / 2), uint8_t(a)});
        }
    std::mt19937 random(11);
    for (int i = 0; i < 4096; ++i) {
        const uint32_t r = random();
        const uint8_t a = (i % 3 == 0) ? 255 : uint8_t(r >> 24);
        const auto c = [&](int shift) {
            const uint8_t v = uint8_t(r >> shift);
            return premultiplied ? uint8_t(v * a / 255) : v;
        };
        px.insert(px.end(), {c(0), c(8), c(16), a});
    }
    return px;
}

// The general road: load, unpremultiply, convert, premultiply.
std::vector<float> generalRoad(const CIColorTransform &t, const std::vector<uint8_t> &px,
                               bool premultiplied) {
    const int n = int(px.size() / 4);
    std::vector<float> out(px.size());
    CILoadPixels(px.data(), CIFormat::RGBA8, out.data(), n);
    if (premultiplied) CIUnpremultiply(out.data(), n);
    t.apply(out.data(), n);
    CIPremultiply(out.data(), n);
    return out;
}

struct EightBitCase {
    const char *name;
    cg::ColorSpaceRef from, to;
};

std::vector<EightBitCase> eightBitCases() {
    const auto linear = cg::ColorSpace::extendedLinearSRGB();
    return {{"Display P3 to linear", cg::ColorSpace::displayP3(), linear},
            {"generic RGB to linear", cg::ColorSpace::genericRGB(), linear},
            {"linear generic RGB to linear", cg::ColorSpace::genericRGBLinear(), linear},
            {"linear to Display P3", linear, cg::ColorSpace::displayP3()},
            {"sRGB to linear", cg::ColorSpace::sRGB(), linear},
            {"grey to linear", cg::ColorSpace::genericGrayGamma22(), linear}};
}

} // namespace

TEST(CIColorTransform, EightBitLoadingGivesTheGeneralRoadsValuesBitForBit) {
    for (const EightBitCase &c : eightBitCases()) {
        SCOPED_TRACE(c.name);
        auto t = CIColorTransform::transform(c.from, c.to);
        ASSERT_TRUE(t);
        for (bool premultiplied : {true, false}) {
            SCOPED_TRACE(premultiplied ? "premultiplied" : "straight");
            const std::vector<uint8_t> px = eightBitTestPixels(premultiplied);
            const std::vector<float> expected = generalRoad(*t, px, premultiplied);
            std::vector<float> got(px.size(), -7.0f);
            t->loadRGBA8(px.data(), got.data(), int(px.size() / 4), premultiplied);
            for (size_t i = 0; i < got.size(); ++i) {
                uint32_t a, b;
                std::memcpy(&a, &expected[i], 4);
                std::memcpy(&b, &got[i], 4);
                ASSERT_EQ(a, b) << "pixel " << i / 4 << " component " << i % 4 << " of " << int(px[i / 4 * 4])
                                << " " << int(px[i / 4 * 4 + 1]) << " " << int(px[i / 4 * 4 + 2]) << " "
                                << int(px[i / 4 * 4 + 3]) << ": " << expected[i] << " vs " << got[i];
            }
        }
    }
    // The curve-and-matrix pairs convert by table.
    EXPECT_TRUE(CIColorTransform::transform(cg::ColorSpace::displayP3(), cg::ColorSpace::extendedLinearSRGB())
                    ->loadsRGBA8ByTable());
}

TEST(CIImage, AnEightBitBitmapInAnotherSpaceRendersTheGeneralRoadsValues) {
    // A Display P3 bitmap drawn whole and sampled through a transform (single pixels straight from
    // its memory) gives the values of the general road.
    const auto p3 = cg::ColorSpace::displayP3();
    const auto linear = cg::ColorSpace::extendedLinearSRGB();
    auto t = CIColorTransform::transform(p3, linear);
    ASSERT_TRUE(t);
    std::vector<uint8_t> px = eightBitTestPixels(true);
    const int w = 64, h = int(px.size() / 4) / w;
    px.resize(size_t(w) * size_t(h) * 4);
    QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size()));
    auto image = CIImage::imageWithData(data, size_t(w) * 4, w, h, CIFormat::RGBA8, true, p3);
    // Rows are stored top first; the image's row y is memory row h - 1 - y.
    std::vector<float> road = generalRoad(*t, px, true);
    const QRectF all(0, 0, w, h);
    std::vector<float> out(px.size());
    CIContext::context()->render(image, out.data(), ptrdiff_t(w) * 16, all, CIFormat::RGBAf, linear);
    EXPECT_EQ(0, std::memcmp(out.data(), road.data(), out.size() * 4));
    auto moved = image->imageByApplyingTransform(QTransform::fromTranslate(3, 2));
    std::vector<float> shifted(px.size());
    CIContext::context()->render(moved, shifted.data(), ptrdiff_t(w) * 16, all.translated(3, 2),
                                 CIFormat::RGBAf, linear);
    EXPECT_EQ(0, std::memcmp(shifted.data(), road.data(), shifted.size() * 4));
}

// Source over renders and blends its foreground only where the foreground has pixels and takes the
// background's values elsewhere: the result equals the blend formula at every pixel, bit for bit, for
// a small foreground at a fractional place, one larger than the background, an empty one, and over
// an infinite background.
TEST(CIImage, SourceOverOfASmallForegroundGivesTheBlendEverywhere) {
    const CIContextPtr ctx = CIContext::context();
    const CIImagePtr background = patternBitmap(64, 48, true, true, cg::ColorSpace::sRGB());
    const CIImagePtr pattern = patternBitmap(20, 10, true, true, cg::ColorSpace::sRGB());
    struct Case {
        const char *name;
        CIImagePtr foreground, background;
    };
    const std::vector<Case> cases = {
        {"small, fractional place", pattern->imageByApplyingTransform(QTransform::fromTranslate(10.4, 7.7)),
         background},
        {"larger than the background",
         patternBitmap(100, 80, true, true, cg::ColorSpace::sRGB())->imageByTranslating(-10, -9), background},
        {"empty", CIImage::emptyImage(), background},
        {"over an infinite colour", pattern->imageByTranslating(3, 2),
         CIImage::imageWithColor(CIColor(0.2, 0.4, 0.6, 0.8))},
    };
    const QRectF r(-8, -6, 80, 64);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> out =
            renderf(ctx, c.foreground->imageByCompositingOverImage(c.background), r);
        std::vector<float> s = renderf(ctx, c.foreground, r), d = renderf(ctx, c.background, r);
        // Outside an image's extent the render leaves its marker; there the image is transparent.
        for (std::vector<float> *v : {&s, &d})
            for (float &x : *v)
                if (x == -7.0f) x = 0;
        ASSERT_EQ(out.size(), s.size());
        size_t differing = 0;
        for (size_t i = 0; i < out.size(); i += 4) {
            const float f = 1 - s[i + 3];
            for (size_t k = 0; k < 4; ++k)
                if (out[i + k] != s[i + k] + d[i + k] * f) ++differing;
        }
        EXPECT_EQ(differing, 0u);
    }
}

namespace {

// The input's pixels through a general kernel that copies them: a recipe step that always fills a
// buffer of the region asked, as every step did before chains of colour kernels and blends went
// row by row.
CIImagePtr throughBuffer(const CIImagePtr &image) {
    static const CIKernel copy(QStringLiteral("copy"), [](const std::vector<CISampler> &s, CIBuffer &out) {
        out.copyFrom(s[0].buffer());
    });
    return copy.applyWithExtent(image->extent(), nullptr, {image});
}

// A chain of colour kernels (one reading its position), blends with other extents, constants and
// crops cutting rows short, each step's inputs passed through `step` first.
CIImagePtr pointwiseChain(const std::function<CIImagePtr(const CIImagePtr &)> &step) {
    const CIImagePtr picture =
        patternBitmap(261, 187, true, true, cg::ColorSpace::sRGB())->imageByTranslating(-13, 7);
    const CIColorKernel shade(
        QStringLiteral("shade"), [](const float *const *in, float *out, int n, int x, int y) {
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c)
                    out[i * 4 + c] = in[0][i * 4 + c] * (0.5f + 0.001f * float((x + i) % 97 + y % 13));
        });
    const CIColorKernel mix(QStringLiteral("mix"), [](const float *const *in, float *out, int n, int, int) {
        for (int i = 0; i < n * 4; ++i)
            out[i] = 0.7f * in[0][i] + 0.3f * in[1][i];
    });
    const CIImagePtr shaded =
        shade.applyWithExtent(picture->extent().adjusted(5, -3, -20, 9), {step(picture)});
    const CIImagePtr red =
        CIImage::imageWithColor(CIColor(1, 0, 0, 0.6))->imageByCroppingToRect(QRectF(40.5, 20, 70.2, 300));
    const CIImagePtr over = CIBlendKernel::sourceOver()->applyWithForeground(step(red), step(shaded));
    const CIImagePtr mixed = mix.applyWithExtent(
        over->extent(), {step(over), step(CIImage::imageWithColor(CIColor(0, 0.2, 1, 1)))});
    const CIImagePtr cut = step(mixed)->imageByCroppingToRect(QRectF(-30, -10, 250, 171.4));
    return CIBlendKernel::multiply()->applyWithForeground(
        step(cut),
        step(patternBitmap(97, 301, false, true, cg::ColorSpace::sRGB())->imageByTranslating(150, -40)));
}

} // namespace

// Chains of colour kernels, blends, constants and crops render row by row without buffers between
// their steps: the pixels are those of the same chain with a buffer after every step, to the bit, over
// regions split into tiles, regions reaching past every extent and unaligned ones, into floats and
// into 8-bit sRGB.
TEST(CIImage, PointwiseChainsRenderRowByRowWithTheValuesOfBuffers) {
    const CIImagePtr rows = pointwiseChain([](const CIImagePtr &i) { return i; });
    const CIImagePtr buffers = pointwiseChain(throughBuffer);
    ASSERT_EQ(rows->extent(), buffers->extent());
    const CIContextPtr context = CIContext::context();
    for (const QRectF &r : {QRectF(CIRectIntegral(rows->extent())), QRectF(-60, -70, 420, 430),
                            QRectF(17, 33, 5, 200), QRectF(300, 300, 3, 3)}) {
        EXPECT_EQ(renderf(context, rows, r), renderf(context, buffers, r))
            << CIRectDescription(r).toStdString();
        std::vector<uint8_t> a(size_t(r.width() * r.height() * 4)), b(a.size());
        context->render(rows, a.data(), ptrdiff_t(r.width() * 4), r, CIFormat::RGBA8, cg::ColorSpace::sRGB());
        context->render(buffers, b.data(), ptrdiff_t(r.width() * 4), r, CIFormat::RGBA8,
                        cg::ColorSpace::sRGB());
        EXPECT_EQ(a, b) << CIRectDescription(r).toStdString();
    }
}

// An image keeping its rendered tiles gives its receiver's pixels to the bit, anywhere; each tile is
// computed once, also when several renders ask for the same tiles at the same time, and later renders
// only copy; a render in another working space renders through.
TEST(CIImage, AnImageKeepingRenderedTilesComputesEachTileOnceAndGivesTheSamePixels) {
    auto computed = std::make_shared<std::atomic<qint64>>(0);
    const CIColorKernel counted(
        QStringLiteral("counted"), [computed](const float *const *in, float *out, int n, int x, int y) {
            *computed += n;
            for (int i = 0; i < n * 4; ++i)
                out[i] = in[0][i] * (0.25f + 0.0001f * float(((x + i / 4) * 3 + y) % 1000));
        });
    const CIImagePtr picture =
        patternBitmap(611, 397, true, true, cg::ColorSpace::sRGB())->imageByTranslating(-300, 5);
    const CIImagePtr source = counted.applyWithExtent(picture->extent(), {picture});
    const CIImagePtr kept = source->imageKeepingRenderedTiles();
    EXPECT_EQ(kept->imageKeepingRenderedTiles(), kept);
    EXPECT_EQ(kept->extent(), source->extent());
    const CIContextPtr context = CIContext::context();
    const QRectF all = CIRectIntegral(source->extent());
    const std::vector<float> expected = renderf(context, source, all);
    computed->store(0);
    // Four renders of the whole at once: the 256-pixel tiles the picture touches, each once.
    std::vector<std::vector<float>> got(4);
    {
        std::vector<std::thread> threads;
        for (auto &g : got)
            threads.emplace_back([&] { g = renderf(context, kept, all); });
        for (auto &t : threads)
            t.join();
    }
    for (const auto &g : got)
        EXPECT_EQ(g, expected);
    EXPECT_EQ(computed->load(), qint64(all.width() * all.height()));
    // Later renders of parts, of the edges and beyond, and of recipes built on it copy.
    for (const QRectF &r : {QRectF(-301, 0, 40, 600), QRectF(-45, 250, 300, 7), QRectF(200, 390, 200, 30)})
        EXPECT_EQ(renderf(context, kept, r), renderf(context, source, r));
    const CIImagePtr blurred =
        kept->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{kCIInputRadiusKey, 3.0}});
    computed->store(0);
    renderf(context, blurred, QRectF(-100, 100, 200, 100));
    EXPECT_EQ(computed->load(), 0);
    // Another working space: the receiver's values there.
    const CIContextPtr plain = CIContext::context(unmanaged());
    const QRectF part(-20, 20, 300, 300);
    EXPECT_EQ(renderf(plain, kept, part), renderf(plain, source, part));
    EXPECT_GT(computed->load(), 0);
    // Empty and infinite images are answered unchanged.
    EXPECT_EQ(CIImage::emptyImage()->imageKeepingRenderedTiles(), CIImage::emptyImage());
    const CIImagePtr red = CIImage::imageWithColor(CIColor(1, 0, 0));
    EXPECT_EQ(red->imageKeepingRenderedTiles(), red);
}

TEST(CIImage, ABlurReadsTheTilesAnImageKeepsWhereTheyLieAndGivesTheBlurOfTheImage) {
    auto computed = std::make_shared<std::atomic<qint64>>(0);
    const CIColorKernel counted(QStringLiteral("counted"),
                                [computed](const float *const *in, float *out, int n, int, int) {
                                    *computed += n;
                                    for (int i = 0; i < n * 4; ++i)
                                        out[i] = in[0][i] * 0.75f;
                                });
    const CIImagePtr picture =
        patternBitmap(700, 450, true, true, cg::ColorSpace::sRGB())->imageByTranslating(-200, 30);
    const CIImagePtr source = counted.applyWithExtent(picture->extent(), {picture});
    const CIContextPtr context = CIContext::context();
    const auto blur = [](const CIImagePtr &image, double radius) {
        return image->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{kCIInputRadiusKey, radius}});
    };
    const std::vector<QRectF> parts{QRectF(10, 100, 90, 60), QRectF(-230, 200, 120, 300),
                                    QRectF(440, 420, 80, 90)};
    std::vector<std::vector<float>> expected;
    for (const QRectF &r : parts)
        expected.push_back(renderf(context, blur(source, 4), r));
    const QRectF all = CIRectIntegral(blur(source, 9)->extent());
    const std::vector<float> whole = renderf(context, blur(source, 9), all);
    const std::vector<float> plain = renderf(context, source, picture->extent());
    // Nothing rendered yet: the blur's first renders render the tiles they reach into the kept
    // buffer; a part inside, one over an edge and beyond it, and one over a corner.
    computed->store(0);
    const CIImagePtr kept = source->imageKeepingRenderedTiles();
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(renderf(context, blur(kept, 4), parts[i]), expected[i]);
    // Then the whole at another radius, and the kept image itself: every tile once in all.
    EXPECT_EQ(renderf(context, blur(kept, 9), all), whole);
    EXPECT_EQ(renderf(context, kept, picture->extent()), plain);
    EXPECT_EQ(computed->load(), qint64(700 * 450));
}
