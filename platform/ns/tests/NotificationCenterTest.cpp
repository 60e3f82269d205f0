/*
 * Exercises a notification center's rules for matching, removal and delivery. Observers append to
 * a shared list or add to a counter, so a test reads back who was called and in which order.
 * Observers are removed by token, by owner or by leaving a scope, and this also happens inside a
 * delivery and from several threads at once.
 */
#include "ns/NotificationCenter.h"

#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

struct Model {
    int value = 0;
};

} // namespace

TEST(NotificationCenter, MatchesByNameAndObject) {
    ns::NotificationCenter center;
    Model a, b;
    QStringList heard;
    center.addObserverForName("Changed", &a, [&](const ns::Notification &n) {
        heard << "a:" + n.name() + ":" + n.userInfo().value("key").toString();
    });
    center.addObserverForName("Changed", nullptr, [&](const ns::Notification &) { heard << "any object"; });
    center.addObserverForName("", nullptr, [&](const ns::Notification &n) { heard << "all:" + n.name(); });

    center.postNotificationName("Changed", &a, {{"key", "v"}});
    center.postNotificationName("Changed", &b);
    center.postNotificationName("Other", nullptr);
    // Three calls for the post from a, two for the one from b, which skips the observer bound to
    // a, and one for Other. Within a post the observers run in the order they were added.
    EXPECT_EQ(heard, QStringList({"a:Changed:v", "any object", "all:Changed", "any object", "all:Changed",
                                  "all:Other"}));
}

TEST(NotificationCenter, ObjectAsGivesThePostedObjectBack) {
    ns::NotificationCenter center;
    Model model;
    center.addObserverForName("Bump", nullptr,
                              [](const ns::Notification &n) { n.objectAs<Model>()->value++; });
    center.postNotificationName("Bump", &model);
    EXPECT_EQ(model.value, 1);
}

TEST(NotificationCenter, RemovalByTokenAndByOwner) {
    ns::NotificationCenter center;
    int owner = 0, calls = 0;
    // Each observer adds a different power of ten, so the sum tells which ones ran: 1 + 10 gives
    // 11, and the second round adds just the owner's 10 for N, giving 21.
    auto token = center.addObserverForName("N", nullptr, [&](const ns::Notification &) { calls += 1; });
    center.addObserver(&owner, "N", nullptr, [&](const ns::Notification &) { calls += 10; });
    center.addObserver(&owner, "M", nullptr, [&](const ns::Notification &) { calls += 100; });
    center.postNotificationName("N");
    EXPECT_EQ(calls, 11);

    center.removeObserver(token);
    // Narrowed to one name, this leaves the owner's observer of N in place.
    center.removeObserver(&owner, "M", nullptr);
    center.postNotificationName("N");
    center.postNotificationName("M");
    EXPECT_EQ(calls, 21);

    center.removeObserver(&owner);
    EXPECT_EQ(center.observerCount(), 0u);
    center.removeObserver(token); // removing twice is harmless
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesAndOthersDuringDelivery) {
    ns::NotificationCenter center;
    QStringList heard;
    // Declared ahead of the lambdas, which capture them by reference and so see the tokens
    // assigned later.
    ns::ObserverToken first, second, third;
    first = center.addObserverForName("N", nullptr, [&](const ns::Notification &) {
        heard << "first";
        center.removeObserver(first);
        center.removeObserver(second);
        // Added during delivery: hears only the next notification.
        center.addObserverForName("N", nullptr, [&](const ns::Notification &) { heard << "late"; });
    });
    second = center.addObserverForName("N", nullptr, [&](const ns::Notification &) { heard << "second"; });
    third = center.addObserverForName("N", nullptr, [&](const ns::Notification &) {
        heard << "third";
        center.postNotificationName("Nested");
    });
    center.addObserverForName("Nested", nullptr, [&](const ns::Notification &) { heard << "nested"; });

    center.postNotificationName("N");
    // The second observer is removed before its turn and skipped, and the nested post is delivered
    // in full within the third one's turn.
    EXPECT_EQ(heard, QStringList({"first", "third", "nested"}));
    heard.clear();
    center.postNotificationName("N");
    EXPECT_EQ(heard, QStringList({"third", "nested", "late"}));
}

TEST(NotificationCenter, ScopedObserverRemovesOnDestruction) {
    ns::NotificationCenter center;
    int calls = 0;
    {
        ns::ScopedObserver scoped(
            center, center.addObserverForName("N", nullptr, [&](const ns::Notification &) { calls++; }));
        // Moving hands the registration on, so the observer hears one post inside the block and is
        // gone after it.
        ns::ScopedObserver moved = std::move(scoped);
        center.postNotificationName("N");
    }
    center.postNotificationName("N");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, ConcurrentRegistrationAndPosting) {
    ns::NotificationCenter center;
    // Atomic because a post on one thread may run observers registered by the others at the same
    // moment.
    std::atomic<int> delivered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                auto token =
                    center.addObserverForName("N", nullptr, [&](const ns::Notification &) { delivered++; });
                center.postNotificationName("N");
                center.removeObserver(token);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(center.observerCount(), 0u);
    // Each post reaches at least its own observer.
    EXPECT_GE(delivered.load(), 8 * 500);
}

TEST(NotificationCenter, DefaultCenterIsShared) {
    EXPECT_EQ(&ns::NotificationCenter::defaultCenter(), &ns::NotificationCenter::defaultCenter());
}
