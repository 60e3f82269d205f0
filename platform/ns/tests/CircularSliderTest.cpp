// The circular slider: the knob runs clockwise from the top, a press and each drag send the action
// when continuous, and only the release when not.
#include "ns/Slider.h"

#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stores the slider's value at each action, so the size of the list tells how many were sent. The
// sender must be an ns::Slider, as the cast is unchecked.
class ActionCounter : public QObject {
    Q_OBJECT
public:
    std::vector<double> values;
    Q_INVOKABLE void changed(QObject *sender) {
        values.push_back(static_cast<ns::Slider *>(sender)->doubleValue());
    }
};

// A circular slider of 40 by 40 with its centre at (20, 20). The range 0 to 360 makes each value
// equal to its angle in degrees.
struct Dial {
    ns::Slider slider;
    ActionCounter counter;
    explicit Dial(bool continuous) {
        slider.setSliderType(ns::Slider::SliderType::Circular);
        slider.setMinValue(0);
        slider.setMaxValue(360);
        slider.setContinuous(continuous);
        slider.setFixedSize(40, 40);
        slider.setTarget(&counter);
        slider.setAction(QStringLiteral("changed:"));
    }
    // A point at the given distance from the centre, clockwise from the top by `degrees`.
    QPoint at(double degrees, double distance = 15) const {
        // Widget y grows downwards, so sine for x and minus cosine for y start at the top and run
        // clockwise: 90 degrees at distance 15 gives (35, 20).
        const double r = degrees * M_PI / 180;
        return QPoint(int(std::lround(20 + std::sin(r) * distance)),
                      int(std::lround(20 - std::cos(r) * distance)));
    }
};

} // namespace

TEST(CircularSlider, ValuesRunClockwiseFromTheTop) {
    Dial d(true);
    const struct {
        double degrees;
        double value;
    } cases[] = {{0, 0}, {90, 90}, {180, 180}, {270, 270}};
    // Quarter turns land on whole pixels, so rounding in at() costs nothing and the tight
    // tolerance holds.
    for (const auto &c : cases)
        EXPECT_NEAR(d.slider.circularValueAtPoint(d.at(c.degrees)), c.value, 1e-9) << c.degrees;
    d.slider.setMinValue(-1);
    d.slider.setMaxValue(1);
    // Half a turn is the middle of the range: -1 + 2 * 180 / 360 = 0.
    EXPECT_NEAR(d.slider.circularValueAtPoint(d.at(180)), 0, 1e-9) << "the range is spread round the dial";
}

TEST(CircularSlider, AContinuousDragSendsEachChangeAndAnotherOnlyTheRelease) {
    Dial continuous(true);
    QTest::mousePress(&continuous.slider, Qt::LeftButton, {}, continuous.at(90));
    QTest::mouseMove(&continuous.slider, continuous.at(180));
    QTest::mouseRelease(&continuous.slider, Qt::LeftButton, {}, continuous.at(180));
    // One action for the press and one for the drag; the release at the same point adds none.
    ASSERT_EQ(continuous.counter.values.size(), 2u);
    EXPECT_NEAR(continuous.counter.values.back(), 180, 1e-9);
    EXPECT_FALSE(continuous.slider.isSliderDown());

    Dial once(false);
    QTest::mousePress(&once.slider, Qt::LeftButton, {}, once.at(90));
    QTest::mouseMove(&once.slider, once.at(270));
    // Neither the press at 90 nor the drag to 270 sends anything; the single action comes with the
    // release.
    EXPECT_TRUE(once.counter.values.empty());
    QTest::mouseRelease(&once.slider, Qt::LeftButton, {}, once.at(270));
    ASSERT_EQ(once.counter.values.size(), 1u);
    EXPECT_NEAR(once.slider.doubleValue(), 270, 1e-9);
}

TEST(CircularSlider, ADisabledDialIgnoresPresses) {
    Dial d(true);
    d.slider.setEnabled(false);
    QTest::mousePress(&d.slider, Qt::LeftButton, {}, d.at(90));
    QTest::mouseRelease(&d.slider, Qt::LeftButton, {}, d.at(90));
    EXPECT_TRUE(d.counter.values.empty());
    // The value stays at the minimum, where an accepted press would have made it 90.
    EXPECT_DOUBLE_EQ(d.slider.doubleValue(), 0);
}

#include "CircularSliderTest.moc"
