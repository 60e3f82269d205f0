/*
 * Drives the undo manager through a small model object that registers the inverse of each change,
 * then checks values, step counts, names and notifications. With grouping by event, the first
 * registration opens a group and the end of the event loop turn closes it into one step; other
 * tests open and close groups by hand. Undoing a step runs its closures, and what they register
 * meanwhile becomes the redo step, and the other way round. The fixture gives each test a fresh
 * notification centre, manager and model, and delivers posted events to stand for the end of a
 * turn.
 */
#include "ns/UndoManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A model object whose setter registers its own inverse, as the system's model objects do.
struct Box {
    // Not owned, and needed before the first setValue(), which uses it without a check.
    ns::UndoManager *undo = nullptr;
    int value = 0;
    // Optional: when set, it receives the new value of each change, replayed ones included.
    QStringList *log = nullptr;
    // The closure calls setValue() again, so running it registers the opposite change. Going from
    // 0 to 1 records "set 0"; undoing that records "set 1", which is what redo then runs.
    void setValue(int v) {
        const int old = value;
        // Registering comes before the assignment, so when the manager throws because no group is
        // open, the value and the log stay as they were.
        undo->registerUndoWithTarget(this, [this, old] { setValue(old); });
        value = v;
        if (log) *log << QString::number(v);
    }
};

// Delivers queued events without running a loop. That is enough for the manager's scheduled close
// of the event group to take place.
void nextTurn() {
    QCoreApplication::sendPostedEvents();
}

class UndoManagerTest : public ::testing::Test {
protected:
    // The manager is built on the centre, so the centre must be declared first; it is then also
    // destroyed last.
    ns::NotificationCenter center;
    ns::UndoManager undo{center};
    Box box{&undo};
    // Lets a close that is still queued arrive while the manager exists.
    void TearDown() override { nextTurn(); }
};

} // namespace

TEST_F(UndoManagerTest, OneEventLoopTurnIsOneStep) {
    // The first turn goes from 0 through 1 to 2 and the second from 2 to 3, which makes two steps.
    // Undoing therefore stops at 2 and then at 0, never at 1.
    box.setValue(1);
    box.setValue(2);
    EXPECT_EQ(undo.groupingLevel(), 1);
    EXPECT_TRUE(undo.canUndo()); // the open group counts
    nextTurn();
    EXPECT_EQ(undo.groupingLevel(), 0);
    box.setValue(3);
    nextTurn();
    EXPECT_EQ(undo.undoCount(), 2);

    undo.undo();
    EXPECT_EQ(box.value, 2);
    undo.undo();
    EXPECT_EQ(box.value, 0); // both changes of the first turn at once
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(box.value, 2);
    undo.redo();
    EXPECT_EQ(box.value, 3);
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(UndoManagerTest, UndoClosesTheOpenEventGroupFirst) {
    box.setValue(1);
    // No turn has passed, so the change still sits in an open group; undo() has to close that
    // group before there is a step to take back.
    undo.undo();
    EXPECT_EQ(box.value, 0);
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_TRUE(undo.canRedo());
}

TEST_F(UndoManagerTest, ReplayRunsClosuresInReverseOrderAndRecordsTheOppositeStep) {
    QStringList log;
    box.log = &log;
    // The three changes record "set 0", "set 1" and "set 2", which run backwards as 2, 1, 0. While
    // they run they record "set 3", "set 2" and "set 1", so redo, again backwards, gives 1, 2, 3.
    box.setValue(1);
    box.setValue(2);
    box.setValue(3);
    nextTurn();
    log.clear();
    undo.undo();
    EXPECT_EQ(log, QStringList({"2", "1", "0"}));
    log.clear();
    undo.redo();
    EXPECT_EQ(log, QStringList({"1", "2", "3"}));
    // Redoing registered undo steps without clearing what is left to redo.
    undo.undo();
    undo.redo();
    EXPECT_EQ(box.value, 3);
    EXPECT_EQ(undo.undoCount(), 1);
}

TEST_F(UndoManagerTest, ANewChangeClearsTheRedoSteps) {
    box.setValue(1);
    nextTurn();
    undo.undo();
    ASSERT_TRUE(undo.canRedo());
    // The redo side goes as soon as the change is registered, without waiting for the group to
    // close. Its step started from a value of 0, which no longer holds.
    box.setValue(5);
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(UndoManagerTest, ManualGroupsNestAndUndoAsOne) {
    undo.setGroupsByEvent(false);
    // Without grouping by event nothing opens a group on its own, so a registration outside a
    // group has nowhere to go and throws.
    EXPECT_THROW(box.setValue(1), std::logic_error);

    undo.beginUndoGrouping();
    box.setValue(1);
    undo.beginUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 2);
    box.setValue(2);
    // Closing the inner group folds it into the outer one instead of making a step, so a single
    // undo later goes from 3 back to 0.
    undo.endUndoGrouping();
    box.setValue(3);
    undo.endUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(undo.undoCount(), 1);
    undo.undo();
    EXPECT_EQ(box.value, 0);

    // Empty groups leave no step behind.
    undo.beginUndoGrouping();
    // The inner group leaves nothing in the outer one, which then counts as empty as well. The
    // count is 0 beforehand because the only step was undone above.
    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoCount(), 0);
}

TEST_F(UndoManagerTest, UndoNestedGroupUndoesTheLastInnerGroup) {
    undo.setGroupsByEvent(false);
    undo.beginUndoGrouping();
    box.setValue(1);
    undo.beginUndoGrouping();
    box.setValue(2);
    undo.endUndoGrouping();
    // Takes back the change from 1 to 2 while the outer group stays open. The outer group keeps
    // its own change, so closing and undoing it leads from 1 to 0.
    undo.undoNestedGroup();
    EXPECT_EQ(box.value, 1);
    EXPECT_EQ(undo.groupingLevel(), 1);
    undo.endUndoGrouping();
    undo.undo();
    EXPECT_EQ(box.value, 0);
}

TEST_F(UndoManagerTest, UndoWithSeveralGroupsOpenDoesNothing) {
    undo.beginUndoGrouping();
    undo.beginUndoGrouping();
    box.setValue(1);
    // undo() closes a single open group by itself, but with two open it leaves them alone, so the
    // two ends below still find their groups.
    undo.undo();
    EXPECT_EQ(box.value, 1);
    undo.endUndoGrouping();
    undo.endUndoGrouping();
}

TEST_F(UndoManagerTest, LevelsOfUndoDropTheOldestSteps) {
    // Leaves five steps that would set 0, 1, 2, 3 and 4 when undone.
    for (int v = 1; v <= 5; ++v) {
        box.setValue(v);
        nextTurn();
    }
    // Lowering the limit trims at once: the steps setting 0 and 1 go, and those setting 2, 3 and 4
    // stay.
    undo.setLevelsOfUndo(3);
    EXPECT_EQ(undo.undoCount(), 3);
    // This step would set 5 when undone and pushes out the one setting 2. The oldest one left sets
    // 3, where undoing everything ends.
    box.setValue(6);
    nextTurn();
    EXPECT_EQ(undo.undoCount(), 3);
    while (undo.canUndo())
        undo.undo();
    EXPECT_EQ(box.value, 3);
}

TEST_F(UndoManagerTest, ActionNamesAndMenuTitles) {
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo");
    box.setValue(1);
    undo.setActionName("Move");
    EXPECT_EQ(undo.undoActionName(), "Move"); // the open step
    nextTurn();
    // This step gets no name at first; the name of the step before must not carry over to it.
    box.setValue(2);
    nextTurn();
    EXPECT_EQ(undo.undoActionName(), "");
    undo.setActionName("Add Layer"); // no group open: names the last step
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo Add Layer");
    undo.undo();
    // The name belongs to the step and moves with it between the undo and redo sides.
    EXPECT_EQ(undo.redoActionName(), "Add Layer");
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo Add Layer");
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo Move");
    undo.redo();
    EXPECT_EQ(undo.undoActionName(), "Add Layer");
    // With nothing left to redo, the title falls back to the bare command.
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo");
}

TEST_F(UndoManagerTest, DisabledRegistrationRecordsNothing) {
    // Disabling is counted, so two calls need two enables. The change to 2 falls between the
    // enables and is still not recorded.
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    box.setValue(1);
    undo.enableUndoRegistration();
    box.setValue(2);
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    // Were the count to fall below zero here, a later single disable would only bring it back to
    // zero and have no effect.
    undo.enableUndoRegistration(); // unmatched: logged, no effect
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    EXPECT_FALSE(undo.canUndo());
    // Unrecorded changes do not open an event group either.
    EXPECT_EQ(undo.groupingLevel(), 0);
}

TEST_F(UndoManagerTest, RemovingActions) {
    Box other{&undo};
    // Builds three steps: one shared by both boxes, one of `other` alone and one of `box` alone.
    // The last is undone, so two remain on the undo side.
    box.setValue(1);
    other.setValue(10);
    nextTurn();
    other.setValue(11);
    nextTurn();
    box.setValue(2);
    nextTurn();
    undo.undo();
    ASSERT_TRUE(undo.canRedo());

    // Removal works inside steps: the shared step loses only the part of `other` and survives,
    // while the step left empty disappears.
    undo.removeAllActionsWithTarget(&other);
    EXPECT_EQ(undo.undoCount(), 1); // the step of `other` alone is gone
    while (undo.canUndo())
        undo.undo();
    EXPECT_EQ(box.value, 0);
    EXPECT_EQ(other.value, 11); // its actions were removed

    undo.beginUndoGrouping();
    box.setValue(3);
    undo.disableUndoRegistration();
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_TRUE(undo.isUndoRegistrationEnabled()); // removing everything enables registration again
    EXPECT_EQ(undo.groupingLevel(), 1);            // the open group stays open
    // The group lost its change in the removal, so closing it adds no step.
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoCount(), 0);
}

TEST_F(UndoManagerTest, WeakTargetsThatAreGoneAreSkipped) {
    auto shared = std::make_shared<int>(5);
    int qobjectCalls = 0;
    auto *object = new QObject;
    // The closure receives the target as an argument. Capturing the shared pointer instead would
    // keep the target alive and defeat the weak reference.
    undo.registerUndoWithTarget(shared, [](int &v) { v = 0; });
    undo.registerUndoWithTarget(object, [&] { ++qobjectCalls; });
    nextTurn();
    undo.undo();
    EXPECT_EQ(*shared, 0);
    EXPECT_EQ(qobjectCalls, 1);

    undo.registerUndoWithTarget(shared, [](int &v) { v = 1; });
    undo.registerUndoWithTarget(object, [&] { ++qobjectCalls; });
    nextTurn();
    std::weak_ptr<int> weak = shared;
    shared.reset();
    // Both targets are now gone while their step is still on the undo side. Running the first
    // closure would write to a freed integer, so undo() must skip it.
    delete object;
    EXPECT_TRUE(weak.expired()); // the manager does not keep the target alive
    undo.undo();
    EXPECT_EQ(qobjectCalls, 1);
}

TEST_F(UndoManagerTest, DiscardableSteps) {
    // With no group open the flag is held for the step that comes next.
    undo.setActionIsDiscardable(true); // before registering: the next step
    box.setValue(1);
    EXPECT_TRUE(undo.undoActionIsDiscardable());
    nextTurn();
    EXPECT_TRUE(undo.undoActionIsDiscardable());
    box.setValue(2);
    box.setValue(3);
    undo.setActionIsDiscardable(true);
    undo.setActionIsDiscardable(false); // the last word wins
    nextTurn();
    EXPECT_FALSE(undo.undoActionIsDiscardable());
    // The two undos put the step of 2 and 3 on the redo side first and the step of 1 on top of it,
    // so the discardable one is next to be redone.
    undo.undo();
    undo.undo();
    EXPECT_TRUE(undo.redoActionIsDiscardable());
}

TEST_F(UndoManagerTest, NotificationsInOrder) {
    QStringList heard;
    center.addObserverForName("", &undo, [&](const ns::Notification &n) {
        // Shortens the name to its middle, such as "DidUndoChange". A closing group adds its
        // discardable flag, and a star marks what is sent while the manager is undoing.
        QString name = n.name().mid(QString("NSUndoManager").size()).remove("Notification");
        if (n.name() == ns::UndoManager::DidCloseUndoGroupNotification)
            name +=
                n.userInfo().value(ns::UndoManager::GroupIsDiscardableKey).toBool() ? "(discardable)" : "";
        if (n.objectAs<ns::UndoManager>()->isUndoing()) name += "*";
        heard << name;
    });
    undo.beginUndoGrouping();
    box.setValue(1);
    undo.setActionIsDiscardable(true);
    undo.endUndoGrouping();
    undo.undo();
    // Undo records the redo step in a group of its own, between WillUndoChange and DidUndoChange.
    // Those two carry no star, so isUndoing() holds only between them. The group inherits the
    // discardable flag of the step being undone.
    EXPECT_EQ(heard,
              QStringList({"Checkpoint", "DidOpenUndoGroup", "OpenChangesDidChange", "Checkpoint",
                           "WillCloseUndoGroup", "DidCloseUndoGroup(discardable)", "OpenChangesDidChange",
                           "WillUndoChange", "DidOpenUndoGroup*", "WillCloseUndoGroup*",
                           "DidCloseUndoGroup(discardable)*", "DidUndoChange"}));
    heard.clear();
    undo.redo();
    EXPECT_EQ(heard, QStringList({"WillRedoChange", "DidOpenUndoGroup", "WillCloseUndoGroup",
                                  "DidCloseUndoGroup(discardable)", "DidRedoChange"}));
}

// hasOpenChanges is told as it changes, once each way: the first action into empty open groups, and
// every way those actions go without the groups staying open with them.
TEST_F(UndoManagerTest, OpenChangesAreToldWhenTheyComeAndGo) {
    undo.setGroupsByEvent(false);
    std::vector<bool> told;
    // Stores the state as seen from inside the notification, so it must already be up to date when
    // observers are told.
    center.addObserverForName(ns::UndoManager::OpenChangesDidChangeNotification, &undo,
                              [&](const ns::Notification &) { told.push_back(undo.hasOpenChanges()); });
    // Each entry takes the changes out of the outer group in its own way. The removals leave that
    // group open, so they end it themselves, which must not tell observers a second time.
    const struct {
        const char *name;
        std::function<void()> end;
    } ends[] = {
        {"closed", [&] { undo.endUndoGrouping(); }},
        {"discarded", [&] { undo.discardUndoGrouping(); }},
        {"removed",
         [&] {
             undo.removeAllActions();
             undo.endUndoGrouping();
         }},
        {"removed by target",
         [&] {
             undo.removeAllActionsWithTarget(&box);
             undo.endUndoGrouping();
         }},
        {"undone", [&] { undo.undo(); }},
    };
    for (const auto &end : ends) {
        told.clear();
        // Two groups are opened so that closing the inner one only moves its changes outwards.
        // Neither that nor the second change may be told, since there were open changes already.
        undo.beginUndoGrouping();
        undo.beginUndoGrouping();
        EXPECT_TRUE(told.empty()) << end.name << ": empty groups hold no change";
        box.setValue(1);
        box.setValue(2);
        undo.endUndoGrouping();
        EXPECT_EQ(told, std::vector<bool>{true}) << end.name;
        end.end();
        EXPECT_EQ(told, (std::vector<bool>{true, false})) << end.name;
    }
    // A temporary group's changes are open until they are taken back.
    told.clear();
    undo.beginTemporaryGrouping();
    box.setValue(3);
    undo.endTemporaryGrouping();
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    // An undo or redo records into a group of its own, which is no open change.
    told.clear();
    undo.beginUndoGrouping();
    box.setValue(4);
    undo.endUndoGrouping();
    // Making and closing the change was told in both directions; only the replays below are of
    // interest.
    told.clear();
    undo.undo();
    undo.redo();
    EXPECT_TRUE(told.empty());
}

TEST_F(UndoManagerTest, ADocumentNamesEachStepWhenItsGroupCloses) {
    // The document keeps a pending name and hands it to the manager as the group closes.
    QString pending;
    center.addObserverForName(ns::UndoManager::WillCloseUndoGroupNotification, &undo,
                              [&](const ns::Notification &n) {
                                  // The group is still open while this notification is sent, so
                                  // setActionName() names the step that is about to form.
                                  if (!pending.isEmpty())
                                      n.objectAs<ns::UndoManager>()->setActionName(pending);
                                  // The name is dropped at each close, including those of undo and
                                  // redo, so it serves one step only.
                                  pending.clear();
                              });
    box.setValue(1);
    pending = "First";
    // Only the name pending when the group closes counts, so "First" is never handed over.
    pending = "Second";
    nextTurn();
    EXPECT_EQ(undo.undoActionName(), "Second");
    // A name pending during undo does not leak into the next step.
    undo.undo();
    EXPECT_EQ(undo.redoActionName(), "Second");
    undo.redo();
    box.setValue(2);
    nextTurn();
    EXPECT_EQ(undo.undoActionName(), "");
}

TEST_F(UndoManagerTest, StateSeenByClosures) {
    bool sawUndoing = false, sawRedoing = false;
    // The value -1 means that the closure never ran, which the check for level 1 then reveals.
    int level = -1;
    undo.registerUndoWithTarget(&box, [&] {
        sawUndoing = undo.isUndoing();
        // The level is 1 because undoing opens a group for the opposite step.
        level = undo.groupingLevel();
        // The step is taken off the undo side before its closures run, and it was the only one.
        EXPECT_FALSE(undo.canUndo());
        // Registered while undoing, this closure lands on the redo side and first runs in redo().
        undo.registerUndoWithTarget(&box, [&] { sawRedoing = undo.isRedoing(); });
    });
    nextTurn();
    undo.undo();
    undo.redo();
    EXPECT_TRUE(sawUndoing);
    EXPECT_TRUE(sawRedoing);
    EXPECT_EQ(level, 1);
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_FALSE(undo.isRedoing());
}

// A change made before the application's event loop runs (a document opened at start-up) is closed by
// the loop's first turn; the loop's own changes are steps of their own, not part of that first one.
TEST_F(UndoManagerTest, AChangeMadeBeforeTheEventLoopRunsIsClosedByTheLoop) {
    box.setValue(1);
    QEventLoop loop;
    int openDuringLoop = -1;
    // By 30 ms the loop has had its first turns, so the group from before the loop must be closed.
    // The change made here then opens a group of its own.
    QTimer::singleShot(30, &loop, [&] {
        openDuringLoop = undo.groupingLevel();
        box.setValue(2);
    });
    QTimer::singleShot(90, &loop, [&] { loop.quit(); });
    loop.exec();
    nextTurn();
    EXPECT_EQ(openDuringLoop, 0);
    EXPECT_EQ(undo.undoCount(), 2);
    undo.undo();
    EXPECT_EQ(box.value, 1);
}

TEST_F(UndoManagerTest, TrackingLoopsKeepTheEventGroupOpen) {
    // A drag: a nested event loop handles many events inside the handling of one.
    {
        // While this scope lives, the turns of the nested loop do not close the event group. The
        // changes of the five timer ticks thus become one step instead of up to five.
        ns::UndoManager::EventTrackingScope tracking;
        QEventLoop loop;
        int step = 0;
        // Declared after the loop and the counter, which its slot uses by reference, so it is
        // destroyed before them.
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            box.setValue(++step);
            if (step == 5) loop.quit();
        });
        timer.start(1);
        loop.exec();
        EXPECT_EQ(undo.groupingLevel(), 1);
    }
    // Once the tracking ended, the group closes at a later turn.
    for (int i = 0; i < 200 && undo.groupingLevel() > 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(undo.undoCount(), 1);
    undo.undo();
    EXPECT_EQ(box.value, 0);
}

namespace {

// Like the document's manager: a switch that turns undo and redo off.
class SwitchableUndoManager : public ns::UndoManager {
public:
    using ns::UndoManager::UndoManager;
    bool disabled = false;
    // Has to follow the switch together with undo(): loops of the form "while canUndo(), undo()"
    // would never end if only undo() were turned off.
    bool canUndo() const override { return !disabled && ns::UndoManager::canUndo(); }
    void undo() override {
        if (!disabled) ns::UndoManager::undo();
    }
};

} // namespace

TEST(UndoManager, SubclassesCanOverrideUndo) {
    ns::NotificationCenter center;
    SwitchableUndoManager manager(center);
    int value = 1;
    manager.registerUndoWithTarget(&value, [&] { value = 0; });
    manager.disabled = true;
    // Ends at once, because a disabled manager reports nothing to undo although the change is
    // recorded.
    while (manager.canUndo())
        manager.undo();
    EXPECT_EQ(value, 1);
    manager.disabled = false;
    // The closure registers nothing further and the step is used up, so one pass is enough.
    while (manager.canUndo())
        manager.undo();
    EXPECT_EQ(value, 0);
    // There is no fixture here to deliver queued events while the manager still exists.
    QCoreApplication::sendPostedEvents();
}

TEST(UndoManager, DestroyedManagerIgnoresItsScheduledClose) {
    ns::NotificationCenter center;
    {
        ns::UndoManager manager(center);
        int v = 0;
        // Registering opens an event group and schedules its close. The block ends before a turn
        // passes, so the manager is destroyed with the group still open.
        manager.registerUndoWithTarget(&v, [] {});
    }
    QCoreApplication::sendPostedEvents(); // must not touch the destroyed manager
}

TEST_F(UndoManagerTest, ATemporaryGroupTakesItsChangesBackAndLeavesBothSidesAsTheyWere) {
    box.setValue(1);
    nextTurn();
    box.setValue(2);
    nextTurn();
    // Leaves one step on each side: "set 0" to undo and "set 2" to redo, with the value at 1. The
    // temporary group must restore exactly this.
    undo.undo();
    ASSERT_EQ(box.value, 1);
    int replays = 0;
    // Taking the temporary changes back runs closures much as undo does, but observers must not
    // hear of it as an undo or redo.
    const auto token = center.addObserverForName(ns::UndoManager::DidUndoChangeNotification, &undo,
                                                 [&](const ns::Notification &) { ++replays; });
    const auto redoToken = center.addObserverForName(ns::UndoManager::DidRedoChangeNotification, &undo,
                                                     [&](const ns::Notification &) { ++replays; });

    undo.beginTemporaryGrouping();
    box.setValue(5);
    EXPECT_FALSE(undo.canRedo()); // a change in between clears the redo side for a while
    box.setValue(6);
    undo.beginUndoGrouping(); // left open: it becomes part of the temporary group
    box.setValue(7);
    // Closes the inner group too, then goes from 7 back through 6 and 5 to 1 and puts the redo
    // step back.
    undo.endTemporaryGrouping();
    nextTurn();
    center.removeObserver(token);
    center.removeObserver(redoToken);

    EXPECT_EQ(box.value, 1);
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(undo.redoCount(), 1);
    EXPECT_EQ(replays, 0);
    // Replays both sides to show that the steps themselves survived and not just their counts.
    undo.redo();
    EXPECT_EQ(box.value, 2);
    undo.undo();
    undo.undo();
    EXPECT_EQ(box.value, 0);
}

TEST_F(UndoManagerTest, AnEmptyTemporaryGroupTakesNothingElseBack) {
    box.setValue(1);
    nextTurn();
    // At the top level and inside the group an event opened.
    undo.beginTemporaryGrouping();
    // The step below belongs to an earlier turn; treating "undo the last group" as the way to end
    // would wrongly take it back.
    undo.endTemporaryGrouping();
    EXPECT_EQ(box.value, 1);
    box.setValue(2);
    undo.beginTemporaryGrouping();
    // The change to 2 belongs to the event group around the temporary one, so it stays.
    undo.endTemporaryGrouping();
    EXPECT_EQ(box.value, 2);
    nextTurn();
    EXPECT_EQ(undo.undoCount(), 2);
    EXPECT_EQ(undo.redoCount(), 0);
    // An end without a begin is refused.
    undo.endTemporaryGrouping();
    EXPECT_EQ(undo.undoCount(), 2);
}

TEST_F(UndoManagerTest, RemovingAllActionsDuringATemporaryGroupForgetsTheRedoStepsItKept) {
    box.setValue(1);
    nextTurn();
    undo.undo();
    ASSERT_EQ(undo.redoCount(), 1);
    undo.beginTemporaryGrouping();
    // Also forgets the redo step set aside by the temporary group, or ending the group would bring
    // it back. The group itself stays open, so the change to 4 is still recorded and taken back to
    // 0.
    undo.removeAllActions();
    box.setValue(4);
    undo.endTemporaryGrouping();
    EXPECT_EQ(box.value, 0);
    EXPECT_EQ(undo.undoCount(), 0);
    EXPECT_EQ(undo.redoCount(), 0);
}

TEST_F(UndoManagerTest, ADiscardedGroupRunsNothingAndLeavesNoStep) {
    box.setValue(1);
    nextTurn();
    undo.beginUndoGrouping();
    box.setValue(5);
    undo.setActionName(QStringLiteral("Dropped"));
    // Drops the recorded inverse without running it. The value stays at 5 and the remaining step
    // still sets 0, as if the change had never been registered.
    undo.discardUndoGrouping();
    EXPECT_EQ(box.value, 5) << "nothing of the group is run";
    EXPECT_EQ(undo.groupingLevel(), 0);
    nextTurn();
    EXPECT_EQ(undo.undoCount(), 1);
    // The name was given to the discarded group and must not pass to the step before it.
    EXPECT_NE(undo.undoActionName(), QStringLiteral("Dropped"));
    // Nested inside a group an event opened, only the inner group goes.
    box.setValue(6);
    undo.beginUndoGrouping();
    box.setValue(7);
    // Only "set 6" is dropped. The event group keeps "set 5", so its undo goes from 7 straight to
    // 5.
    undo.discardUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 1);
    nextTurn();
    EXPECT_EQ(undo.undoCount(), 2);
    undo.undo();
    EXPECT_EQ(box.value, 5) << "the outer step undoes only its own change";
    // A discard without a group is refused.
    undo.discardUndoGrouping();
    EXPECT_EQ(undo.undoCount(), 1);
}
