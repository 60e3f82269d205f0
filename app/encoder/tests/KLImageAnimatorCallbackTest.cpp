// The animated-image player, on the manual time of the interface clock.

#include "encoder/KLImageAnimatorCallback.h"
#include "EncoderTestSupport.h"
#include "io/ImageDestination.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "ns/Clock.h"

#include <gtest/gtest.h>

using namespace encodertest;

namespace {

// A GIF of one frame per delay (seconds), each frame a plain colour.
QByteArray gifWithDelays(const std::vector<double> &delays) {
    // The destination keeps a pointer to this array, so the bytes are complete only after
    // finalize().
    QByteArray data;
    auto destination = io::ImageDestination::createWithData(&data, io::kTypeGIF, delays.size());
    destination->setProperties({{io::kPropertyGIFDictionary, QVariantMap{{io::kPropertyGIFLoopCount, 0}}}});
    // Red alternates 0, 1 and blue steps 1, 0.5, 0, so neighbouring frames differ: frame 0 has red
    // 0 and blue 1, frame 1 has red 1 and blue 0.5.
    for (size_t i = 0; i < delays.size(); ++i)
        destination->addImage(
            solidContext(6, 4, double(i % 2), 0.5, 1.0 - double(i % 3) / 2)->createImage(),
            {{io::kPropertyGIFDictionary, QVariantMap{{io::kPropertyGIFDelayTime, delays[i]},
                                                      {io::kPropertyGIFUnclampedDelayTime, delays[i]}}}});
    EXPECT_TRUE(destination->finalize());
    return data;
}

// Keeps frame indexes in order of arrival, so a test can compare the whole sequence at once; the
// end is counted rather than flagged, so a second report would show.
class Recorder : public KLImageAnimatorCallbackDelegate {
public:
    void imageAnimatorDidProduceFrame(KLImageAnimatorCallback &, const ci::CIImagePtr &frame, size_t index,
                                      double delay) override {
        EXPECT_TRUE(frame);
        shown.push_back(int(index));
        delays.push_back(delay);
    }
    void imageAnimatorDidFinishAnimating(KLImageAnimatorCallback &) override { ++finished; }
    std::vector<int> shown;
    std::vector<double> delays;
    int finished = 0;
};

// The manual mode is a static switch, so the destructor turns it off again for later tests. The
// tests that play declare it before the player, which makes it outlive the player.
struct ManualClock {
    ManualClock() { ns::AnimationClock::setManual(true); }
    ~ManualClock() { ns::AnimationClock::setManual(false); }
    // Advances the clock and lets the queued delegate calls run.
    void advance(double seconds) {
        ns::AnimationClock::advance(seconds);
        QCoreApplication::processEvents();
    }
};

} // namespace

// Checks both sides of the limit: 0 and 0.01 become 0.1, while exactly 0.02 is kept. The delays go
// through a real GIF, so reading them back is covered too.
TEST(KLImageAnimatorCallback, DelaysBelowTwoHundredthsPlayAtATenth) {
    ns::Error error;
    auto player = KLImageAnimatorCallback::initWithData(gifWithDelays({0, 0.01, 0.02, 0.5}), &error);
    ASSERT_TRUE(player) << error.description().toStdString();
    ASSERT_EQ(player->frameCount(), 4u);
    EXPECT_DOUBLE_EQ(player->delayForFrameAtIndex(0), 0.1);
    EXPECT_DOUBLE_EQ(player->delayForFrameAtIndex(1), 0.1);
    EXPECT_DOUBLE_EQ(player->delayForFrameAtIndex(2), 0.02);
    EXPECT_DOUBLE_EQ(player->delayForFrameAtIndex(3), 0.5);
    // Index 3 is the last of four frames; index 4 must give a null frame and a delay of 0 rather
    // than read past the end.
    EXPECT_TRUE(player->cachedFrameAtIndex(3));
    EXPECT_FALSE(player->cachedFrameAtIndex(4));
    EXPECT_EQ(player->delayForFrameAtIndex(4), 0.0);
}

// Feeds property maps straight to the static rule, so cases can be tried without writing a file
// for each.
TEST(KLImageAnimatorCallback, DelayRulesOfTheFramesProperties) {
    struct Case {
        const char *name;
        QVariantMap properties;
        bool png;
        double delay;
    };
    // An invalid QVariant leaves its key out, which keeps "no value" apart from a stored 0.
    const auto png = [](QVariant unclamped, QVariant clamped) {
        QVariantMap d;
        if (unclamped.isValid()) d.insert(io::kPropertyAPNGUnclampedDelayTime, unclamped);
        if (clamped.isValid()) d.insert(io::kPropertyAPNGDelayTime, clamped);
        return QVariantMap{{io::kPropertyPNGDictionary, d}};
    };
    // An unclamped delay wins only when it is above zero: 0.0 falls through to 0.05, but 0.04
    // beats 0.5. The PNG flag decides which dictionary counts, so a GIF delay of 0.3 is ignored
    // there and the default 0.1 results.
    const Case cases[] = {
        {"APNG unclamped 0, delay 0.05", png(0.0, 0.05), true, 0.05},
        {"APNG unclamped wins", png(0.04, 0.5), true, 0.04},
        {"APNG neither", png(QVariant(), QVariant()), true, 0.1},
        {"no properties", {}, true, 0.1},
        {"GIF dictionary of a PNG",
         {{io::kPropertyGIFDictionary, QVariantMap{{io::kPropertyGIFDelayTime, 0.3}}}},
         true,
         0.1},
        {"negative", png(QVariant(), -1.0), true, 0.1},
        {"GIF 0.02",
         {{io::kPropertyGIFDictionary, QVariantMap{{io::kPropertyGIFDelayTime, 0.02}}}},
         false,
         0.02},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(KLImageAnimatorCallback::delayForFrameProperties(c.properties, c.png), c.delay)
            << c.name;
}

// Two passes over three frames make six deliveries. Frame 0 comes from start(), the first five
// advances bring 1, 2, 0, 1, 2, and the sixth ends the last frame and reports the finish. The
// remaining two advances prove that nothing follows.
TEST(KLImageAnimatorCallback, PlaysLoopCountPassesThenReportsTheEndAndRestsAtTheFirstFrame) {
    ManualClock clock;
    auto player = KLImageAnimatorCallback::initWithData(gifWithDelays({0.05, 0.05, 0.05}));
    ASSERT_TRUE(player);
    auto recorder = std::make_shared<Recorder>();
    player->setDelegate(recorder);
    player->setLoopCount(2);
    player->start();
    // The first frame is posted, not delivered inside start(), so the event loop has to run once
    // before the clock moves.
    QCoreApplication::processEvents();
    for (int i = 0; i < 8; ++i)
        clock.advance(0.05);
    EXPECT_EQ(recorder->shown, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_FALSE(player->isAnimating());
    EXPECT_EQ(player->currentFrameIndex(), 0u);
    // The finished player goes back to frame 0 but keeps its count of completed passes.
    EXPECT_EQ(player->currentLoopIteration(), 2u);
    // Finished: start plays again from the beginning.
    player->start();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder->shown.back(), 0);
    EXPECT_TRUE(player->isAnimating());
}

// Walks one player through idle, playing, paused and stopped, comparing the full list of shown
// frames after the calls that should have no effect.
TEST(KLImageAnimatorCallback, StartResumeAndPauseOutOfTurnChangeNothing) {
    ManualClock clock;
    auto player = KLImageAnimatorCallback::initWithData(gifWithDelays({0.1, 0.1, 0.1}));
    ASSERT_TRUE(player);
    auto recorder = std::make_shared<Recorder>();
    player->setDelegate(recorder);

    player->pause(); // idle
    EXPECT_FALSE(player->isPaused());
    player->start();
    // No events were processed since start(), so this one step delivers both the posted frame 0
    // and the due frame 1.
    clock.advance(0.1);
    EXPECT_EQ(recorder->shown, (std::vector<int>{0, 1}));
    player->start();  // already playing: no restart
    player->resume(); // playing: nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder->shown, (std::vector<int>{0, 1}));
    EXPECT_EQ(player->currentFrameIndex(), 1u);

    player->pause();
    EXPECT_TRUE(player->isPaused());
    // One second is ten frame delays, so a timer left running would surely show up here.
    clock.advance(1.0);
    EXPECT_EQ(recorder->shown, (std::vector<int>{0, 1})) << "paused: no frame";
    // Frame 1 therefore appears twice in the list, and frame 2 follows only after another full 0.1
    // seconds.
    player->resume(); // the current frame again, its delay afresh
    QCoreApplication::processEvents();
    clock.advance(0.1);
    EXPECT_EQ(recorder->shown, (std::vector<int>{0, 1, 1, 2}));

    player->stop();
    EXPECT_FALSE(player->isAnimating());
    EXPECT_EQ(player->currentFrameIndex(), 0u);
    // The count stays at four, so stop() also ended the pending advance to the next frame.
    clock.advance(1.0);
    EXPECT_EQ(recorder->shown.size(), 4u);
}

// The player goes out of scope before any event is processed, with its first frame still queued.
// The recorder lives on outside the block, so a late delivery would be recorded.
TEST(KLImageAnimatorCallback, AReleasedPlayerIsNeverAdvanced) {
    ManualClock clock;
    auto recorder = std::make_shared<Recorder>();
    {
        auto player = KLImageAnimatorCallback::initWithData(gifWithDelays({0.1, 0.1}));
        player->setDelegate(recorder);
        player->start();
    }
    clock.advance(1.0);
    EXPECT_TRUE(recorder->shown.empty()) << "even the posted first frame is dropped with its player";
}

// Covers text that is no image as well as empty data. The second call passes no error pointer,
// which must be allowed on the failing path.
TEST(KLImageAnimatorCallback, DataThatIsNoImageGivesNoPlayer) {
    ns::Error error;
    EXPECT_FALSE(KLImageAnimatorCallback::initWithData("not an image at all", &error));
    EXPECT_EQ(error.domain(), "KLImageAnimatorErrorDomain");
    EXPECT_EQ(error.code(), 1);
    EXPECT_EQ(error.description(), "Failed to create image source from data");
    EXPECT_FALSE(KLImageAnimatorCallback::initWithData(QByteArray()));
}

// Takes the APNG delay rule through a written file: 0.05 and 0.3 come back as they were, and the
// 0.0 of the middle frame is replaced by 0.1.
TEST(KLImageAnimatorCallback, AnAnimatedPNGPlaysItsFramesAtTheirDelays) {
    QByteArray data;
    auto destination = io::ImageDestination::createWithData(&data, io::kTypePNG, 3);
    const double delays[] = {0.05, 0.0, 0.3};
    for (int i = 0; i < 3; ++i)
        destination->addImage(
            solidContext(6, 4, double(i) / 2, 0.5, 1)->createImage(),
            {{io::kPropertyPNGDictionary, QVariantMap{{io::kPropertyAPNGUnclampedDelayTime, delays[i]}}}});
    ASSERT_TRUE(destination->finalize());
    auto player = KLImageAnimatorCallback::initWithData(data);
    ASSERT_TRUE(player);
    ASSERT_EQ(player->frameCount(), 3u);
    EXPECT_DOUBLE_EQ(player->delayForFrameAtIndex(0), 0.05);
    EXPECT_DOUBLE_EQ(player->delayForFrameAtIndex(1), 0.1) << "no delay plays at a tenth";
    EXPECT_DOUBLE_EQ(player->delayForFrameAtIndex(2), 0.3);
}
