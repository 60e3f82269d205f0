#include "ns/RulerView.h"

#include <gtest/gtest.h>

TEST(RulerView, MarksAndLabelsFollowTheUnitParameters) {
    ns::RulerView::registerUnit("TestPixels", "px", 1, {5, 2}, {0.5, 0.2});
    ns::RulerView ruler(ns::RulerView::Horizontal);
    ruler.resize(300, 16);
    ruler.setMeasurementUnits("TestPixels");
    const auto marks = ruler.marksBetween(0, 300);
    ASSERT_FALSE(marks.empty());
    std::vector<double> labels;
    double previous = -1e9;
    for (const auto &mark : marks) {
        EXPECT_GE(mark.position - previous, 5 - 1e-9) << "marks never closer than 5 points";
        previous = mark.position;
        if (mark.level == 0) labels.push_back(mark.position);
    }
    // One unit is one point: labels every 50 points (1 × 5 × 2 × 5 ≥ 40), marks every 5.
    ASSERT_GE(labels.size(), 2u);
    EXPECT_NEAR(labels[1] - labels[0], 50, 1e-4);
    EXPECT_EQ(marks.front().label, "0");
    // The origin offset moves the zero; the reading follows.
    ruler.setOriginOffset(20);
    EXPECT_DOUBLE_EQ(ruler.valueAtClientCoordinate(20), 0);
    EXPECT_DOUBLE_EQ(ruler.valueAtClientCoordinate(70), 50);
    // An unknown unit is refused.
    ruler.setMeasurementUnits("NoSuchUnit");
    EXPECT_EQ(ruler.measurementUnits(), "TestPixels");
}
