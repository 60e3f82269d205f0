/*
 * Decodes all frames of an animated image before playback, then steps through them with a timer.
 * Playback is a cycle: showing a frame posts it to the delegate and arms the timer, the timer
 * advances the index, and advancing either shows the next frame or ends the run. The animating and
 * paused flags gate both steps, so neither acts once playback is stopped or paused.
 */
#include "encoder/KLImageAnimatorCallback.h"

#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "ns/Dispatch.h"
#include "ns/TypeIdentifier.h"

std::shared_ptr<KLImageAnimatorCallback> KLImageAnimatorCallback::initWithData(const QByteArray &data,
                                                                               ns::Error *error) {
    // The constructor is private, which rules out make_shared. A shared_ptr must own the player,
    // because the callbacks get their weak reference from weak_from_this.
    std::shared_ptr<KLImageAnimatorCallback> player(new KLImageAnimatorCallback());
    player->imageData_ = data;
    if (!player->prefetchFrames(error)) return nullptr;
    return player;
}

KLImageAnimatorCallback::~KLImageAnimatorCallback() {
    stopTimer();
}

bool KLImageAnimatorCallback::prefetchFrames(ns::Error *error) {
    // Returns false so that a failing check can report and leave in one statement; a null error
    // pointer is skipped.
    const auto fail = [&](KLImageAnimatorErrorCode code, const QString &message) {
        if (error) *error = ns::Error(KLImageAnimatorErrorDomain, int(code), message);
        return false;
    };
    const io::ImageSourceRef source = io::ImageSource::createWithData(imageData_);
    if (!source || source->type().isEmpty())
        return fail(KLImageAnimatorErrorCode::NoImageSource,
                    QStringLiteral("Failed to create image source from data"));
    const size_t count = source->count();
    if (count == 0)
        return fail(KLImageAnimatorErrorCode::NoFrames, QStringLiteral("Image source contains no frames"));
    const bool isPNG =
        ns::TypeIdentifier::conformsTo(source->type(), io::kTypePNG) || source->type() == io::kTypePNG;
    // Filled locally and moved into the members only once every frame has decoded, so a failure
    // halfway leaves the members untouched and the two lists stay equal in length.
    std::vector<ci::CIImagePtr> frames;
    std::vector<double> delays;
    for (size_t i = 0; i < count; ++i) {
        const cg::ImageRef image = source->createImageAtIndex(i);
        if (!image)
            return fail(KLImageAnimatorErrorCode::BadFrame,
                        QStringLiteral("Failed to create image for frame %1").arg(i));
        ci::CIImagePtr frame = ci::CIImage::imageWithCGImage(image);
        if (!frame)
            return fail(KLImageAnimatorErrorCode::BadFrame,
                        QStringLiteral("Failed to create CIImage for frame %1").arg(i));
        frames.push_back(std::move(frame));
        delays.push_back(delayForFrameProperties(source->copyPropertiesAtIndex(i), isPNG));
    }
    frames_ = std::move(frames);
    frameDelays_ = std::move(delays);
    return true;
}

double KLImageAnimatorCallback::delayForFrameProperties(const QVariantMap &properties, bool isPNG) {
    if (properties.isEmpty()) return 0.1;
    // Any type that is not PNG is looked up under the GIF dictionary, and gets 0.1 if it has none.
    const QString group = isPNG ? io::kPropertyPNGDictionary : io::kPropertyGIFDictionary;
    if (!properties.contains(group)) return 0.1;
    const QVariantMap dictionary = properties.value(group).toMap();
    const QString unclamped =
        isPNG ? io::kPropertyAPNGUnclampedDelayTime : io::kPropertyGIFUnclampedDelayTime;
    const QString clamped = isPNG ? io::kPropertyAPNGDelayTime : io::kPropertyGIFDelayTime;
    QVariant value;
    // An unclamped delay of 0 counts as absent: with 0 unclamped and 0.05 clamped, the result is
    // 0.05.
    if (dictionary.contains(unclamped) && dictionary.value(unclamped).toDouble() != 0)
        value = dictionary.value(unclamped);
    else if (dictionary.contains(clamped))
        value = dictionary.value(clamped);
    else
        return 0.1;
    double delay = value.toDouble();
    // The negated test also catches NaN, which a plain "delay <= 0" would let through.
    if (!(delay > 0)) delay = 0.1;
    // A delay of 0.01 becomes 0.1, while 0.02 is kept.
    if (delay < 0.02) delay = 0.1;
    return delay;
}

ci::CIImagePtr KLImageAnimatorCallback::cachedFrameAtIndex(size_t index) const {
    return index < frames_.size() ? frames_[index] : nullptr;
}

double KLImageAnimatorCallback::delayForFrameAtIndex(size_t index) const {
    return index < frameDelays_.size() ? frameDelays_[index] : 0.0;
}

void KLImageAnimatorCallback::start() {
    // A paused player still counts as animating, so only resume() or a stop() first gets it going
    // again.
    if (animating_ || frames_.empty()) return;
    animating_ = true;
    paused_ = false;
    currentFrameIndex_ = 0;
    currentLoopIteration_ = 0;
    displayCurrentFrame();
}

void KLImageAnimatorCallback::displayCurrentFrame() {
    if (!animating_ || paused_) return;
    const ci::CIImagePtr frame = cachedFrameAtIndex(currentFrameIndex_);
    const double delay = delayForFrameAtIndex(currentFrameIndex_);
    const size_t index = currentFrameIndex_;
    // Always at a later turn, even on the main thread.
    const std::weak_ptr<KLImageAnimatorCallback> weak = weak_from_this();
    const std::weak_ptr<KLImageAnimatorCallbackDelegate> delegate = delegate_;
    // Frame, index and delay are captured by value because the player may have moved on when this
    // runs. The block does not check the playback flags, so a frame posted just before stop() can
    // still arrive after it.
    ns::dispatchAsyncMain([weak, delegate, frame, index, delay] {
        const auto self = weak.lock();
        const auto target = delegate.lock();
        if (self && target) target->imageAnimatorDidProduceFrame(*self, frame, index, delay);
    });
    scheduleNextFrameAfterDelay(delay);
}

void KLImageAnimatorCallback::scheduleNextFrameAfterDelay(double delay) {
    // Keeps at most one timer pending.
    stopTimer();
    const std::weak_ptr<KLImageAnimatorCallback> weak = weak_from_this();
    timer_ = ns::AnimationClock::schedule(delay, 0, [weak] {
        if (const auto self = weak.lock()) {
            // This timer has fired, so its id is forgotten before the next step arms another.
            self->timer_ = 0;
            self->advanceToNextFrame();
        }
    });
}

void KLImageAnimatorCallback::advanceToNextFrame() {
    if (!animating_ || paused_) return;
    ++currentFrameIndex_;
    if (currentFrameIndex_ >= frames_.size()) {
        currentFrameIndex_ = 0;
        ++currentLoopIteration_;
    }
    // With 3 frames and a loop count of 2, the sixth advance brings the iteration to 2 and ends
    // playback, after the last frame has had its full delay.
    if (loopCount_ != 0 && currentLoopIteration_ >= loopCount_) {
        stopTimer();
        // Cleared before the delegate hears of the end, so it can call start() from that callback.
        animating_ = false;
        const std::weak_ptr<KLImageAnimatorCallback> weak = weak_from_this();
        const std::weak_ptr<KLImageAnimatorCallbackDelegate> delegate = delegate_;
        ns::dispatchAsyncMain([weak, delegate] {
            const auto self = weak.lock();
            const auto target = delegate.lock();
            if (self && target) target->imageAnimatorDidFinishAnimating(*self);
        });
        return;
    }
    displayCurrentFrame();
}

void KLImageAnimatorCallback::pause() {
    if (!animating_ || paused_) return;
    // The rest of the current delay is dropped, but the frame index and iteration are kept for
    // resume().
    stopTimer();
    paused_ = true;
}

void KLImageAnimatorCallback::resume() {
    if (!animating_ || !paused_) return;
    paused_ = false;
    displayCurrentFrame();
}

void KLImageAnimatorCallback::stop() {
    if (!animating_) return;
    // Stopping by hand does not send the delegate the finished call.
    stopTimer();
    animating_ = false;
    paused_ = false;
    currentFrameIndex_ = 0;
    currentLoopIteration_ = 0;
}

void KLImageAnimatorCallback::stopTimer() {
    if (timer_ != 0) ns::AnimationClock::cancel(timer_);
    timer_ = 0;
}
