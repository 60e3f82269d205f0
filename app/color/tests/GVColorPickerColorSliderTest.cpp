/*
 * Tests the colour slider by drawing it into an image and by reading its track and handle
 * geometry. The render helper calls drawSlider directly, so the slider need not be shown, and
 * allTransparent tells whether that call painted anything.
 */
#include "color/GVColorPickerColorSlider.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage render(GVColorPickerColorSlider &slider) {
    QImage image(slider.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without this fill the transparency check would mean
    // nothing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    slider.drawSlider(p);
    return image;
}

bool allTransparent(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return false;
    return true;
}

} // namespace

TEST(GVColorPickerColorSlider, TheCheckerboardIsMadeForTheFirstTranslucentColourAndKept) {
    GVColorPickerColorSlider slider;
    slider.resize(160, 20);
    slider.setStartColor(cg::Color::rgb(0, 0, 0), cg::Color::rgb(1, 0, 0), 0.5);
    render(slider);
    EXPECT_EQ(slider.backgroundCheckerFilter(), nullptr);
    slider.setStartColor(cg::Color::rgb(1, 0, 0, 0), cg::Color::rgb(1, 0, 0, 1), 0.5);
    render(slider);
    const ci::CIFilterPtr first = slider.backgroundCheckerFilter();
    ASSERT_NE(first, nullptr);
    render(slider);
    // Compares pointers: a second drawing must reuse the filter object, not build an equal one.
    EXPECT_EQ(slider.backgroundCheckerFilter(), first);
}

TEST(GVColorPickerColorSlider, AMissingEndColourDrawsNothing) {
    GVColorPickerColorSlider slider;
    slider.resize(160, 20);
    slider.setStartColor(cg::Color::rgb(1, 0, 0), cg::Color(), 0.5);
    EXPECT_TRUE(allTransparent(render(slider)));
    // The same slider with a valid end colour does paint, so the empty image came from the missing
    // colour.
    slider.setStartColor(cg::Color::rgb(1, 0, 0), cg::Color::rgb(0, 0, 1), 0.5);
    EXPECT_FALSE(allTransparent(render(slider)));
}

TEST(GVColorPickerColorSlider, TheHandleEndsRPlusTwoFromTheTrackEnds) {
    GVColorPickerColorSlider slider;
    slider.resize(160, 20);
    const QRectF t = slider.trackRect();
    const double r = slider.handleRadius();
    // A track 16 high, for example, gives a radius of 6, so the handle's centre stops 8 from
    // either end.
    EXPECT_DOUBLE_EQ(r, t.height() * 0.5 - 2);
    slider.setDoubleValue(0);
    EXPECT_DOUBLE_EQ(slider.handleCenter().x(), t.left() + r + 2);
    slider.setDoubleValue(1);
    EXPECT_DOUBLE_EQ(slider.handleCenter().x(), t.right() - r - 2);
    EXPECT_DOUBLE_EQ(slider.handleCenter().y(), t.center().y());
}
