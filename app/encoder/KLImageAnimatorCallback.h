#pragma once

#include "ci/CIImage.h"
#include "ns/Clock.h"
#include "ns/Error.h"

#include <QByteArray>
#include <memory>
#include <vector>

// The player of an animated GIF or PNG held in memory: the export window hands it the freshly encoded
// file and shows each frame it delivers, at the speed the file will play at. Every frame is decoded
// up front and kept; a one-shot timer of the interface clock (ns::AnimationClock), re-armed for every
// frame, drives it. The timer holds the player weakly, so a released player is never advanced.
// Main thread: the owner calls it there, and the timer and every delegate call come there.

inline const QString KLImageAnimatorErrorDomain = QStringLiteral("KLImageAnimatorErrorDomain");
enum class KLImageAnimatorErrorCode : int { NoImageSource = 1, NoFrames = 2, BadFrame = 3 };

class KLImageAnimatorCallback;

class KLImageAnimatorCallbackDelegate {
public:
    virtual ~KLImageAnimatorCallbackDelegate() = default;
    // A frame is to be shown, for `delay` seconds.
    virtual void imageAnimatorDidProduceFrame(KLImageAnimatorCallback &animator, const ci::CIImagePtr &frame,
                                              size_t atIndex, double delay) = 0;
    virtual void imageAnimatorDidFailWithError(KLImageAnimatorCallback &, const ns::Error &) {}
    // The last of loopCount passes ended.
    virtual void imageAnimatorDidFinishAnimating(KLImageAnimatorCallback &) {}
};

class KLImageAnimatorCallback : public std::enable_shared_from_this<KLImageAnimatorCallback> {
public:
    // A player of the data, or nullptr when it is no image or a frame cannot be decoded (the error,
    // when asked for, says which).
    static std::shared_ptr<KLImageAnimatorCallback> initWithData(const QByteArray &data,
                                                                 ns::Error *error = nullptr);
    ~KLImageAnimatorCallback();
    KLImageAnimatorCallback(const KLImageAnimatorCallback &) = delete;
    KLImageAnimatorCallback &operator=(const KLImageAnimatorCallback &) = delete;

    // Held weakly.
    void setDelegate(const std::shared_ptr<KLImageAnimatorCallbackDelegate> &delegate) {
        delegate_ = delegate;
    }
    std::shared_ptr<KLImageAnimatorCallbackDelegate> delegate() const { return delegate_.lock(); }
    // Passes to play; 0 plays for ever (the default).
    size_t loopCount() const { return loopCount_; }
    void setLoopCount(size_t count) { loopCount_ = count; }
    const QByteArray &imageData() const { return imageData_; }

    size_t frameCount() const { return frames_.size(); }
    // nullptr and 0 beyond the last frame.
    ci::CIImagePtr cachedFrameAtIndex(size_t index) const;
    double delayForFrameAtIndex(size_t index) const;
    size_t currentFrameIndex() const { return currentFrameIndex_; }
    size_t currentLoopIteration() const { return currentLoopIteration_; }
    bool isAnimating() const { return animating_; }
    bool isPaused() const { return paused_; }

    // From idle or finished: plays from frame 0. Nothing while animating or without frames.
    void start();
    // To idle, back at frame 0.
    void stop();
    void pause();
    // Shows the current frame again; its delay starts afresh.
    void resume();

    // The delay in seconds of a frame with these properties: the unclamped delay of its {PNG} (for
    // PNG) or {GIF} dictionary when present and not zero, else the clamped one; 0.1 for none, for a
    // value not above 0 and for one below 0.02.
    static double delayForFrameProperties(const QVariantMap &properties, bool isPNG);

private:
    KLImageAnimatorCallback() = default;
    bool prefetchFrames(ns::Error *error);
    void displayCurrentFrame();
    void scheduleNextFrameAfterDelay(double delay);
    void advanceToNextFrame();
    void stopTimer();

    std::weak_ptr<KLImageAnimatorCallbackDelegate> delegate_;
    size_t loopCount_ = 0;
    QByteArray imageData_;
    std::vector<ci::CIImagePtr> frames_;
    std::vector<double> frameDelays_;
    size_t currentFrameIndex_ = 0;
    size_t currentLoopIteration_ = 0;
    bool animating_ = false;
    bool paused_ = false;
    ns::AnimationClock::TimerId timer_ = 0;
};
