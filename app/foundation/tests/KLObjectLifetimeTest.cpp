/*
 * Checks the helpers that tie values, blocks and observers to the lifetime of an object. Weak
 * pointers, QPointer and counters show when something has really gone, since a deletion can be
 * immediate or wait for the event loop. Where it waits, spinFor and spinUntil run the loop.
 * Several of the helpers work on process-wide state such as the open-object lists, the default
 * notification center and the log sink, so the tests undo what they add there.
 */
#include "foundation/DeallocHandler.h"
#include "foundation/GVNotificationShim.h"
#include "foundation/GVNotificationSpy.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLAssociatedValues.h"
#include "foundation/KLDeallocSidecar.h"
#include "foundation/KLKVPair.h"
#include "ns/Log.h"

#include "FoundationTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using foundation_test::spinFor;
using foundation_test::spinUntil;

TEST(GVOpenObjects, ListsKeepObjectsAliveByGeneration) {
    auto object = std::make_shared<int>(7);
    const std::weak_ptr<int> weak = object;
    GVAddOpenObject(object);
    GVAddOpenObject(object);
    // The GV and KL functions keep separate lists: this call leaves both GV entries in place, and
    // the count below stays 2.
    KLRemoveOpenObject(object); // the other generation's list does not hold it
    EXPECT_EQ(GVOpenObjectCount(object.get()), 2);
    // From here on the list entries are the only lasting owners, so weak shows directly whether
    // the list still holds the object.
    object.reset();
    GVRemoveOpenObject(weak.lock());
    EXPECT_FALSE(weak.expired()) << "added twice, removed once";
    // Removal also works by raw pointer. The temporary from lock() keeps the object alive until
    // the end of this statement, so it is destroyed after the call and not during it.
    GVRemoveOpenObject(weak.lock().get());
    EXPECT_TRUE(weak.expired());
    GVRemoveOpenObject(weak.lock().get()); // absent: nothing

    // An ownerless QObject is deleted once its last entry is gone, and never twice.
    QPointer<QObject> panel = new QObject;
    // Two adds need two removes: after the first remove the panel must survive a run of the event
    // loop, and after the second it is deleted.
    KLAddOpenObject(panel.data());
    KLAddOpenObject(panel.data());
    KLRemoveOpenObject(panel.data());
    spinFor(10);
    EXPECT_FALSE(panel.isNull());
    KLRemoveOpenObject(panel.data());
    EXPECT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // outside exec()
        return panel.isNull();
    }));

    // The object is deleted while it is still listed. The later remove passes its old address,
    // which may serve for lookup but must not be dereferenced or deleted again.
    QObject *closedByItself = new QObject;
    KLAddOpenObject(closedByItself);
    delete closedByItself;
    KLRemoveOpenObject(closedByItself);
    spinFor(10);
}

TEST(GVOpenObjects, RetAutoLastsUntilTheNextTurn) {
    std::weak_ptr<int> weak;
    {
        // Once kept leaves this scope no visible owner remains. The object lives on because
        // GVRetAuto holds it until the event loop runs again.
        auto kept = GVRetAuto(std::make_shared<int>(1));
        weak = kept;
    }
    EXPECT_FALSE(weak.expired());
    EXPECT_TRUE(spinUntil([&] { return weak.expired(); }));
}

TEST(GVOpenObjects, UIElementRegistryClicksOnlyLiveButtons) {
    int clicks = 0;
    auto *button = new QPushButton("Go");
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    GVRegisterUIElementWithKey(button, "go");
    GVInvokeUIElementWithKey("go");
    EXPECT_EQ(clicks, 1);
    // Registration does not keep the button alive, and its key does nothing once the button is
    // deleted: the count stays at 1.
    delete button;
    GVInvokeUIElementWithKey("go");
    EXPECT_EQ(clicks, 1);

    QLabel label("not a button");
    // A registered element that is not a button, and a key nobody registered, are both ignored.
    // Returning normally is the whole check here.
    GVRegisterUIElementWithKey(&label, "label");
    GVInvokeUIElementWithKey("label");
    GVInvokeUIElementWithKey("never registered");
}

TEST(KLAssociatedValues, ValuesAndEndOfLifeBlocks) {
    // A key is identified by its address, not its value. Both hold 0 and still name different
    // entries, and being static they keep their addresses.
    static const char keyA = 0, keyB = 0;
    std::vector<QString> order;
    auto object = std::make_unique<QObject>();
    KLAssociatedValues &values = KLAssociatedValuesOf(object.get());
    EXPECT_EQ(&values, &KLAssociatedValuesOf(object.get())) << "one store per object";

    auto owned = std::make_shared<QString>("owned");
    const std::weak_ptr<QString> weakOwned = owned;
    values.associateValue(owned, &keyA);
    // Leaves the store as the sole owner, so that removing the key below has to destroy the
    // string.
    owned.reset();
    EXPECT_EQ(*values.associatedValueForKey<std::shared_ptr<QString>>(&keyA), "owned");
    int plain = 5;
    // Stored as a bare address without ownership, which is why it is read back as const void * and
    // why plain can live on the stack.
    values.weaklyAssociateValue(&plain, &keyB);
    EXPECT_EQ(values.associatedValueForKey<const void *>(&keyB), &plain);
    values.removeAssociatedObjectWithKey(&keyA);
    EXPECT_TRUE(weakOwned.expired());
    EXPECT_FALSE(values.associatedValueForKey(&keyA).has_value());
    values.removeAssociatedObjects();
    EXPECT_FALSE(values.associatedValueForKey(&keyB).has_value());

    addDeallocBlock(object.get(), [&] { order.push_back("dealloc"); });
    KLDeallocSidecar::addDeallocSidecar([&] { order.push_back("sidecar"); }, object.get());
    KLDeallocSidecar::addDeallocSidecar([&] { order.push_back("sidecar2"); }, object.get());
    EXPECT_TRUE(order.empty());
    object.reset();
    // Sorted before comparing: each block must run once when the object dies, but the order among
    // them is not part of the check.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<QString>{"dealloc", "sidecar", "sidecar2"}));

    DeallocHandler handler([] {}, "note");
    EXPECT_TRUE(handler.description().startsWith("<DeallocHandler: 0x"));
    EXPECT_TRUE(handler.description().endsWith("> note"));
}

TEST(KLAssociatedValues, BlockObserversGoWithTheirOwner) {
    ns::NotificationCenter &center = ns::NotificationCenter::defaultCenter();
    int heard = 0;
    auto owner = std::make_unique<KLAssociatedValues>();
    owner->klAddNotificationObserverForName("KLTestNotification", nullptr, KLAssociatedValues::Queue::Posting,
                                            [&](const ns::Notification &) { ++heard; });
    // Adds 10 where the first observer adds 1, so the sum tells which of them ran: 1 + 10 = 11
    // means both ran once.
    owner->klAddNotificationObserverForName("KLTestNotification", nullptr, KLAssociatedValues::Queue::Main,
                                            [&](const ns::Notification &) { heard += 10; });
    center.postNotificationName("KLTestNotification");
    EXPECT_EQ(heard, 11) << "main-queue observers run inline when posted on the main thread";
    owner->klRemoveNotificationBlockObservers();
    center.postNotificationName("KLTestNotification");
    EXPECT_EQ(heard, 11);

    owner->klAddNotificationObserverForName("KLTestNotification", nullptr, KLAssociatedValues::Queue::Posting,
                                            [&](const ns::Notification &) { ++heard; });
    // No explicit removal this time. Destroying the owner must unregister the block, otherwise the
    // next post would raise the count to 12.
    owner.reset();
    center.postNotificationName("KLTestNotification");
    EXPECT_EQ(heard, 11) << "a destroyed owner's observers are gone";
}

TEST(GVNotificationSpy, LogsWhileSpying) {
    QStringList lines;
    // The sink is global and its lambda refers to the local list, so the previous sink has to be
    // put back before this test returns.
    auto previous = ns::setLogSink([&](const QString &line) { lines.append(line); });
    GVNotificationSpy::stopSpying(); // not spying: nothing
    GVNotificationSpy::startSpying();
    // Starting twice must not register twice: the one spied notification gives a single line, and
    // a single stop ends the spying.
    GVNotificationSpy::startSpying();
    ns::NotificationCenter::defaultCenter().postNotificationName("GVSpiedNotification");
    GVNotificationSpy::stopSpying();
    ns::NotificationCenter::defaultCenter().postNotificationName("GVUnspiedNotification");
    ns::setLogSink(std::move(previous));
    EXPECT_EQ(lines, QStringList{"default: GVSpiedNotification"});
    EXPECT_FALSE(GVNotificationSpy::isSpying());
}

TEST(GVNotificationShim, ForwardsOnlyToALiveTarget) {
    int hits = 0;
    auto target = std::make_unique<QObject>();
    GVNotificationShim shim(target.get(), [&](QObject *t, const ns::Notification &n) {
        EXPECT_EQ(n.name(), "N");
        EXPECT_NE(t, nullptr);
        ++hits;
    });
    shim.notificationHit(ns::Notification("N"));
    target.reset();
    // The target is gone, so the shim must skip the block instead of calling it with a null
    // object. The count stays at 1.
    shim.notificationHit(ns::Notification("N"));
    EXPECT_EQ(hits, 1);
}

TEST(KLKVPair, DictionaryForms) {
    const KLKVPair pair = KLKVPair::pairWithKey("width", 12);
    EXPECT_EQ(pair.dictionaryRepresentation(), (QVariantMap{{"width", 12}}));
    // With more than one entry the first key is taken. QVariantMap sorts its keys, so that is "a",
    // whatever the order they are written in.
    EXPECT_EQ(KLKVPair::pairWithDictionaryRepresentation({{"b", 2}, {"a", 1}}), KLKVPair("a", 1));
    // An empty dictionary is accepted and gives a pair with a null key and an invalid value.
    const KLKVPair empty = KLKVPair::pairWithDictionaryRepresentation({});
    EXPECT_TRUE(empty.key().isNull());
    EXPECT_FALSE(empty.value().isValid());
    KLKVPair copy = pair;
    EXPECT_EQ(copy, pair);
}

TEST(GVOpenObjects, UserNotificationWithoutAServiceDoesNothing) {
    // Never reach the desktop of whoever runs the tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + QDir::tempPath() + "/no-such-bus"));
    // Nothing is returned or expected: the test passes if both calls come back without a session
    // bus, with and without a body text.
    GVSendUserNotification("Export finished", "3 files");
    GVSendUserNotification("No body");
}
