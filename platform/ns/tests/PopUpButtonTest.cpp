#include "ns/PopUpButton.h"

#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace {

// The first and last columns of the button's face where its title is drawn (pixels far from the
// face's colour), short of the menu's arrow.
std::pair<int, int> titleColumns(ns::PopUpButton &button) {
    const QImage image = button.grab().toImage();
    // The face's colour: the commonest grey along the middle row.
    std::map<int, int> counts;
    for (int x = 0; x < image.width(); ++x)
        ++counts[qGray(image.pixel(x, image.height() / 2))];
    const int face = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
                         return a.second < b.second;
                     })->first;
    int first = image.width(), last = -1;
    for (int x = 2; x < image.width() - 24; ++x)
        for (int y = 4; y < image.height() - 4; ++y)
            if (std::abs(qGray(image.pixel(x, y)) - face) > 80) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

} // namespace

// The title stands at the left, in the middle or at the right of the button as its alignment says.
TEST(PopUpButton, TheTitleIsPlacedByTheAlignment) {
    ns::PopUpButton button;
    button.addItemWithTitle(QStringLiteral("Dark"));
    button.resize(220, 30);
    button.setAlignment(Qt::AlignLeft);
    const auto [leftStart, leftEnd] = titleColumns(button);
    button.setAlignment(Qt::AlignHCenter);
    const auto [centreStart, centreEnd] = titleColumns(button);
    button.setAlignment(Qt::AlignRight);
    const int rightStart = titleColumns(button).first; // its end runs up to the menu's arrow
    ASSERT_LT(leftStart, leftEnd) << "no title drawn";
    EXPECT_LT(leftStart, 20);
    EXPECT_NEAR(centreEnd - centreStart, leftEnd - leftStart, 1);
    EXPECT_GT(centreStart, leftStart + 40);
    EXPECT_GT(rightStart, centreStart + 40);
    EXPECT_EQ(button.alignment(), Qt::AlignRight);
}
