#pragma once

#include "foundation/KLBlockAnimation.h"

#include <QString>
#include <map>
#include <memory>
#include <vector>

// The animations requested during one event share one 60-frames-per-second timer per run-at code
// and duration, and animations requested while a mouse-down is being handled are held back until
// the mouse is released.
//
// Run-at codes: 0 after the mouse-up (held back between queue() and run(0)), 1 at the end of the
// current event. Any other code makes a group that is never stored nor started. Main thread.

struct KLAnimationContextGroup {
    double duration = 0;
    QString key;
    // Called every frame in the order added.
    std::vector<KLProgressBlock> animations;
    bool running = false;
};

class KLAnimationContext {
public:
    static KLAnimationContext &sharedContext();

    // Appends the block to the group of the duration and code (sharedContext().animationsForDuration).
    static void addAnimationBlock(KLProgressBlock block, double duration, int runAt);
    // Holds mouse-up requests back (a mouse-down starts).
    static void queue();
    // Starts the held-back groups of the code (0: the mouse-down handling ended).
    static void run(int runAt);

    // "%d-%ld-%.2f" of the code, the current event's timestamp × 100000 and the duration; while
    // requests of the code are held back, the key of the first held-back request.
    QString currentContextKeyForDuration(double duration, int runAt);
    // The group requests of this duration and code join; a new one is stored and (unless held
    // back) started.
    std::shared_ptr<KLAnimationContextGroup> animationsForDuration(double duration, int runAt);
    // Starts the group under the key in `animations` at the main thread's next turn.
    void startTimerWithKey(const QString &key, double duration);

    using Groups = std::map<QString, std::shared_ptr<KLAnimationContextGroup>>;
    Groups animations;
    Groups queuedMouseUpAnimations;
    Groups queuedEndEventAnimations;
    bool queueingMouseUpAnimations = false;
    bool queueingEndEventAnimations = false;
    QString queuedMouseUpContextKey;
    QString queuedEndEventContextKey;
};
