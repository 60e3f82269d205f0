/*
 * Feeds the histogram view a cropped red square, checks that it is moved to the origin and counted
 * per channel, and then clears it with a null image.
 */
#include "filters/GVHistogramView.h"

#include "ci/CIColor.h"

#include <gtest/gtest.h>

namespace {

TEST(GVHistogramView, KeepsItsImageAtTheOriginAndCountsEachChannel) {
    GVHistogramView view;
    EXPECT_TRUE(view.isEmpty());
    const auto red =
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(QRectF(30, 40, 8, 8));
    view.setInputImage(red);
    ASSERT_TRUE(view.inputImage());
    EXPECT_EQ(view.inputImage()->extent(), QRectF(0, 0, 8, 8));
    ASSERT_FALSE(view.isEmpty());
    // All pixels are pure red, so red fills its top bin and green and blue their bottom ones.
    EXPECT_NEAR(view.bins(0)[255], 1.0f, 1e-3);
    EXPECT_NEAR(view.bins(1)[0], 1.0f, 1e-3);
    EXPECT_NEAR(view.bins(2)[0], 1.0f, 1e-3);
    view.resize(64, 32);
    EXPECT_FALSE(view.grab().isNull());
    view.setInputImage(nullptr);
    EXPECT_TRUE(view.isEmpty());
    EXPECT_FALSE(view.inputImage());
}

} // namespace
