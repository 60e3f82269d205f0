#include "ci/CIContext.h"
#include "ci/CIVector.h"
#include "filters/GVColorBoxFilter.h"
#include "filters/GVColorWheelFilter.h"
#include "filters/GVColorWheelFilterHSV.h"
#include "filters/GVFilterFrame.h"

#include <gtest/gtest.h>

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
