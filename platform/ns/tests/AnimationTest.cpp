/*
 * Checks timers, animations and animator groups against a clock that the tests move by hand. The
 * fixture makes the clock manual before a test and switches it back afterwards, so advance()
 * decides which timers and frames fall due and frame counts can be compared exactly. The last test
 * stays outside the fixture and takes its frames from the running event loop.
 */
#include "ns/Animation.h"
#include "ns/Clock.h"
#include "ns/View.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override { ns::AnimationClock::setManual(true); }
    void TearDown() override { ns::AnimationClock::setManual(false); }
};

// The animator reaches the field by its property name, which needs Q_OBJECT. As the class is
// declared in a .cpp file, its moc output is included at the end.
class HighlightControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(double highlightT MEMBER highlightT)
public:
    double highlightT = 0;
};

} // namespace

TEST_F(AnimationTest, ManualClockFiresTimersInDueOrder) {
    std::vector<int> fired;
    ns::AnimationClock::schedule(0.2, 0, [&] { fired.push_back(2); });
    const auto repeating = ns::AnimationClock::schedule(0.1, 0.1, [&] { fired.push_back(1); });
    // The repeating timer is due at 0.1 and 0.2, the single one at 0.2. The single one was
    // scheduled first and wins the tie; the repeat at 0.3 is not reached.
    ns::AnimationClock::advance(0.25);
    // Equal due times fire in the order the timers were scheduled.
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 1}));
    ns::AnimationClock::cancel(repeating);
    ns::AnimationClock::advance(1);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(AnimationTest, FramesCarryTheCurvedProgressAndEndAtOne) {
    struct Case {
        ns::Animation::Curve curve;
        int frames;
    } cases[] = {{ns::Animation::Curve::Linear, 12}, {ns::Animation::Curve::EaseOut, 12}};
    for (const Case &c : cases) {
        ns::Animation animation(0.2, c.curve);
        animation.setAnimationBlockingMode(ns::Animation::BlockingMode::Nonblocking);
        std::vector<float> progress;
        int ends = 0;
        animation.progressHandler = [&](float p) { progress.push_back(p); };
        animation.didEndHandler = [&] { ++ends; };
        // Starting delivers no frame by itself. Advancing by 1 s then runs past the end at 0.2 s,
        // and the 12 frames expected amount to 60 per second.
        animation.startAnimation();
        EXPECT_TRUE(progress.empty());
        ns::AnimationClock::advance(1);
        ASSERT_EQ(int(progress.size()), c.frames);
        EXPECT_EQ(progress.back(), 1.0f);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(animation.isAnimating());
    }
    // Blocking: returns after the last frame.
    ns::Animation blocking(0.1, ns::Animation::Curve::Linear);
    int frames = 0;
    blocking.progressHandler = [&](float) { ++frames; };
    // No advance() follows, so all 6 frames of the 0.1 s have to arrive inside this call.
    blocking.startAnimation();
    EXPECT_EQ(frames, 6);
}

TEST_F(AnimationTest, AnimatorChangesInAGroupAnimateAndCompleteOnce) {
    QWidget parent;
    parent.resize(200, 200);
    auto *child = new QWidget(&parent);
    ns::setFrame(child, {0, 0, 10, 10});
    HighlightControl control;
    int completions = 0;
    ns::AnimationContext::runAnimationGroup(
        [&](ns::AnimationContext &context) {
            context.duration = 0.5;
            context.timingCurve = ns::Animation::Curve::Linear;
            ns::animator::setFrame(child, {100, 0, 10, 10});
            ns::animator::setValue(&control, "highlightT", 1);
            ns::animator::setAlphaValue(child, 0.5, ns::animator::Timing::Immediate);
        },
        [&] { ++completions; });
    EXPECT_EQ(ns::animator::alphaValue(child), 0.5);
    EXPECT_EQ(ns::frame(child).x(), 0);
    // Half of the 0.5 s has passed on a linear curve, so x is near 50 of 100. One frame at 60 per
    // second moves the value by about 0.033, within the 0.04 allowed.
    ns::AnimationClock::advance(0.25);
    EXPECT_NEAR(ns::frame(child).x(), 50, 2);
    EXPECT_NEAR(control.highlightT, 0.5, 0.04);
    EXPECT_TRUE(ns::animator::isAnimating(&control, "highlightT"));
    EXPECT_EQ(completions, 0);
    ns::AnimationClock::advance(0.5);
    EXPECT_EQ(ns::frame(child).x(), 100);
    EXPECT_EQ(control.highlightT, 1);
    EXPECT_EQ(completions, 1);

    // Outside a group the change is immediate; hiding in a group fades out, then hides.
    ns::animator::setValue(&control, "highlightT", 0);
    EXPECT_EQ(control.highlightT, 0);
    ns::AnimationContext::runAnimationGroup(
        [&](ns::AnimationContext &) { ns::animator::setHidden(child, true); });
    // The flag has to stay off while the fade runs. Afterwards the child is hidden, yet its alpha
    // reads 0.5 as before the fade.
    EXPECT_FALSE(child->isHidden());
    ns::AnimationClock::advance(1);
    EXPECT_TRUE(child->isHidden());
    EXPECT_EQ(ns::animator::alphaValue(child), 0.5);
}

TEST(AnimationRealTime, FramesComeFromTheEventLoop) {
    ASSERT_FALSE(ns::AnimationClock::isManual());
    ns::Animation animation(0.05, ns::Animation::Curve::Linear);
    animation.setAnimationBlockingMode(ns::Animation::BlockingMode::Nonblocking);
    std::vector<float> progress;
    bool ended = false;
    animation.progressHandler = [&](float p) { progress.push_back(p); };
    animation.didEndHandler = [&] { ended = true; };
    animation.startAnimation();
    QElapsedTimer timer;
    timer.start();
    // The 5 s limit ends the wait if the end handler never runs. The number of frames depends on
    // timing, so only the last value is checked.
    while (!ended && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    ASSERT_TRUE(ended);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_FALSE(animation.isAnimating());
}

#include "AnimationTest.moc"
