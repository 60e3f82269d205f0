#include "ci/CIContext.h"
#include "ci/CIVector.h"
#include "filters/GVColorBoxFilter.h"
#include "filters/GVColorWheelFilter.h"
#include "filters/GVColorWheelFilterHSV.h"
#include "filters/GVFilterFrame.h"
#include "foundation/KLColorAdditions.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The unpremultiplied pixel at (x, y) (y up) of the image, rendered with colour management off so
// the kernel's numbers come back as they were written.
std::array<float, 4> pixelAt(const ci::CIImagePtr &image, int x, int y) {
    std::array<float, 4> p{};
    auto context =
        ci::CIContext::context({{ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
                                {ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
                                {ci::kCIContextOutputPremultiplied, false}});
    context->render(image, p.data(), sizeof(p), QRectF(x, y, 1, 1), ci::CIFormat::RGBAf, nullptr);
    return p;
}

} // namespace

TEST(GVColorPickerGenerators, TheWheelsDefaultsDifferFromTheirAttributes) {
    GVRegisterFilters();
    for (const char *name : {"GVColorWheelFilter", "GVColorWheelFilterHSV"}) {
        GVRegisterColorPickerGenerators();
        ci::CIFilterPtr filter = ci::CIFilter::filterWithName(QString::fromLatin1(name));
        ASSERT_NE(filter, nullptr) << name;
        EXPECT_EQ(filter->valueForKey(QStringLiteral("inputRadius")).toDouble(), 400);
        EXPECT_EQ(filter->valueForKey(QStringLiteral("inputSegmentCount")).toDouble(), 0);
        const QVariantMap radius = filter->attributes().value(QStringLiteral("inputRadius")).toMap();
        EXPECT_EQ(radius.value(ci::kCIAttributeDefault).toDouble(), 500);
        EXPECT_EQ(filter->attributes()
                      .value(QStringLiteral("inputSegmentCount"))
                      .toMap()
                      .value(ci::kCIAttributeDefault)
                      .toDouble(),
                  12);
    }
    EXPECT_EQ(ci::CIFilter::localizedNameForFilterName(QStringLiteral("GVColorWheelFilter")),
              QStringLiteral("Quon's Color Wheel"));
    GVColorBoxFilter box;
    EXPECT_FALSE(box.inputKeys().contains(QStringLiteral("inputHueAngle")));
    EXPECT_EQ(box.inputKeys(), (QStringList{QStringLiteral("inputHue"), QStringLiteral("inputSize")}));
}

TEST(GVColorPickerGenerators, MissingInputsTakeTheirDefaults) {
    GVColorWheelFilter wheel; // nothing set at all
    ci::CIImagePtr image = wheel.outputImage();
    ASSERT_NE(image, nullptr);
    // Radius 500 about (250, 250): the point (600, 250) is inside at hue 0 (red).
    const auto p = pixelAt(image, 600, 250);
    EXPECT_NEAR(p[0], 1, 1e-4);
    EXPECT_NEAR(p[1], 0, 0.02);
    EXPECT_NEAR(p[3], 1, 1e-4);
    EXPECT_NEAR(pixelAt(image, 760, 250)[3], 0, 1e-4);
    GVColorWheelFilterHSV disc;
    ASSERT_NE(disc.outputImage(), nullptr);
    GVColorBoxFilter box;
    ci::CIImagePtr square = box.outputImage();
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->extent(), QRectF(0, 0, 250, 250));
}

TEST(GVColorPickerGenerators, TheWheelHasTheHueOfTheAngleAndSegmentsQuantiseIt) {
    GVColorWheelFilter wheel;
    wheel.setDefaults();
    wheel.setValue(100, QStringLiteral("inputRadius"));
    wheel.setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)), ci::kCIInputCenterKey);
    // Straight up (y up) is a quarter turn: hue 0.25, between yellow and green.
    const auto up = pixelAt(wheel.outputImage(), 0, 90);
    EXPECT_NEAR(up[0], 0.5, 0.03);
    EXPECT_NEAR(up[1], 1, 1e-4);
    EXPECT_NEAR(up[2], 0, 1e-4);
    wheel.setValue(4, QStringLiteral("inputSegmentCount"));
    // Four segments: the pixel just right of straight up (hue a little under 0.25) is in the first
    // segment, red; the one just left of it in the second, at hue 0.25.
    const auto right = pixelAt(wheel.outputImage(), 0, 90), left = pixelAt(wheel.outputImage(), -1, 90);
    EXPECT_NEAR(right[0], 1, 1e-4);
    EXPECT_NEAR(right[1], 0, 1e-4);
    EXPECT_NEAR(left[0], 0.5, 1e-4);
    EXPECT_NEAR(left[1], 1, 1e-4);
}

TEST(GVColorPickerGenerators, TheDiscGrowsInSaturationAndTheBoxInSaturationAndBrightness) {
    GVColorWheelFilterHSV disc;
    disc.setDefaults();
    disc.setValue(100, QStringLiteral("inputRadius"));
    disc.setValue(0.5, QStringLiteral("inputValue"));
    disc.setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)), ci::kCIInputCenterKey);
    const auto halfway = pixelAt(disc.outputImage(), 49, 0); // centre 49.5: saturation 0.495
    EXPECT_NEAR(halfway[0], 0.5, 1e-4);
    EXPECT_NEAR(halfway[1], 0.5 * (1 - 0.495), 5e-3); // the hue a little above 0 there
    GVColorBoxFilter box;
    box.setDefaults();
    box.setValue(QVariant::fromValue(ci::CIColor(0, 0, 1, 1)), QStringLiteral("inputHue"));
    box.setValue(QVariant::fromValue(ci::CIVector::vectorWithX(100, 100)), QStringLiteral("inputSize"));
    const auto p = pixelAt(box.outputImage(), 25, 50); // saturation 0.25, brightness 0.5
    EXPECT_NEAR(p[2], 0.5, 1e-5);
    EXPECT_NEAR(p[0], 0.5 * 0.75, 1e-5);
    // A grey hue colour leaves the hue to the angle.
    box.setValue(QVariant::fromValue(ci::CIColor(0.5, 0.5, 0.5, 1)), QStringLiteral("inputHue"));
    box.setInputHueAngle(1.0 / 3.0);
    const auto green = pixelAt(box.outputImage(), 99, 99);
    EXPECT_GT(green[1], green[0]);
    EXPECT_GT(green[1], green[2]);
}

// Every pixel of the box, for hues in each of the six sectors and on their borders, grey hue colours
// (the angle decides) and sizes that do not divide evenly, is klHSBToRGB's colour of its saturation
// and brightness to the bit, and nothing outside the box is painted.
TEST(GVColorPickerGenerators, TheBoxIsTheHSBColourOfEachPixelExactly) {
    struct Case {
        ci::CIColor hue;
        double angle;
    } cases[] = {{ci::CIColor(1, 0, 0, 1), 0},      {ci::CIColor(1, 0.6, 0, 1), 0},
                 {ci::CIColor(0.3, 1, 0, 1), 0},    {ci::CIColor(0, 1, 1, 1), 0},
                 {ci::CIColor(0, 0.2, 1, 1), 0},    {ci::CIColor(0.7, 0, 1, 1), 0},
                 {ci::CIColor(1, 0, 0.01, 1), 0},   {ci::CIColor(0.5, 0.5, 0.5, 1), 0.4},
                 {ci::CIColor(0, 0, 0, 1), 5.0 / 6}};
    const QSize sizes[] = {{37, 23}, {64, 64}};
    auto context =
        ci::CIContext::context({{ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
                                {ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}});
    for (const Case &c : cases)
        for (const QSize size : sizes) {
            GVColorBoxFilter box;
            box.setDefaults();
            box.setValue(QVariant::fromValue(c.hue), QStringLiteral("inputHue"));
            box.setInputHueAngle(c.angle);
            box.setValue(QVariant::fromValue(ci::CIVector::vectorWithX(size.width(), size.height())),
                         QStringLiteral("inputSize"));
            // One pixel of margin on each side.
            const int w = size.width() + 2, h = size.height() + 2;
            std::vector<float> pixels(size_t(w) * h * 4);
            context->render(box.outputImage(), pixels.data(), w * 4 * sizeof(float), QRectF(-1, -1, w, h),
                            ci::CIFormat::RGBAf, nullptr);
            double hue = 0, chroma = 0, brightness = 0;
            klRGBToHSB(c.hue.red(), c.hue.green(), c.hue.blue(), &hue, &chroma, &brightness);
            if (!(chroma > 0 && brightness > 0)) hue = c.angle;
            int wrong = 0;
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col) {
                    // Rows come top first; y up in the image.
                    const int x = col - 1, y = (h - 1 - row) - 1;
                    const float *p = &pixels[(size_t(row) * w + col) * 4];
                    std::array<float, 4> expected{0, 0, 0, 0};
                    if (x >= 0 && y >= 0 && x < size.width() && y < size.height()) {
                        double rgb[3];
                        klHSBToRGB(hue, double(x) / size.width(), double(y) / size.height(), rgb);
                        expected = {float(rgb[0]), float(rgb[1]), float(rgb[2]), 1.0f};
                    }
                    if (!std::equal(expected.begin(), expected.end(), p)) ++wrong;
                }
            EXPECT_EQ(wrong, 0) << c.hue.red() << " " << c.hue.green() << " " << c.hue.blue() << " "
                                << size.width();
        }
}
