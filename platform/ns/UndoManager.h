#pragma once

#include "ns/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace ns {

// Records the inverse of every change as a closure and replays them as undo and redo steps.
//
// Steps are groups: registrations made while a group is open belong to it; nested groups are part of
// their parent's step. With groupsByEvent (the default) the first registration of an event-loop turn
// opens a group by itself, which closes at the next turn of the Qt event loop, so that everything one
// event changes undoes at once. While an event-tracking loop (a drag, a modal session) runs inside the
// handling of an event, that group stays open until the loop has ended (see EventTrackingScope).
//
// Undoing a step runs its closures in reverse order; what they register meanwhile forms the redo
// step, which takes the undone step's name. Redoing works the same way in the other direction. A new
// registration outside undo and redo clears the redo steps. Empty groups are dropped.
//
// Targets are identities for removeAllActionsWithTarget. A target given as a shared_ptr or QObject is
// held weakly: its closure is skipped once the target is gone. A plain pointer must outlive the
// action or be removed with removeAllActionsWithTarget.
//
// The manager posts its notifications on its notification centre with itself (as an UndoManager*) as
// the object; observers filtering by manager pass that pointer. It is used on the main thread.
class UndoManager {
public:
    using Handler = std::function<void()>;

    explicit UndoManager(NotificationCenter &center = NotificationCenter::defaultCenter());
    virtual ~UndoManager();
    UndoManager(const UndoManager &) = delete;
    UndoManager &operator=(const UndoManager &) = delete;

    NotificationCenter &notificationCenter() const { return center_; }

    // ---- Registration ----
    // Registers `handler` as the inverse of the change being made. Ignored while registration is
    // disabled. Outside any group and with groupsByEvent off, throws std::logic_error.
    void registerUndoWithTarget(const void *target, Handler handler);
    // The target is held weakly; the handler gets it as a reference.
    template <class T, class F> void registerUndoWithTarget(const std::shared_ptr<T> &target, F &&handler) {
        static_assert(std::is_invocable_v<F &, T &>, "the handler takes the target");
        std::weak_ptr<T> weak = target;
        registerAction(target.get(), [weak, h = std::forward<F>(handler)]() mutable {
            if (auto strong = weak.lock()) h(*strong);
        });
    }
    // The target is held weakly through a QPointer.
    void registerUndoWithTarget(QObject *target, Handler handler);

    void removeAllActions();
    void removeAllActionsWithTarget(const void *target);
    template <class T> void removeAllActionsWithTarget(const std::shared_ptr<T> &target) {
        removeAllActionsWithTarget(static_cast<const void *>(target.get()));
    }

    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return disableCount_ == 0; }

    // ---- Groups ----
    bool groupsByEvent() const { return groupsByEvent_; }
    void setGroupsByEvent(bool groupsByEvent) { groupsByEvent_ = groupsByEvent; }
    // The number of open groups.
    int groupingLevel() const { return int(open_.size()); }
    // Whether a group still open holds recorded actions (a change not yet closed into an undo step).
    // OpenChangesDidChangeNotification tells when the answer changes.
    bool hasOpenChanges() const;
    // How many actions were ever recorded (outside undo and redo); grows with every registration.
    quint64 recordedActionCount() const { return recordedActions_; }
    void beginUndoGrouping();
    void endUndoGrouping();
    // Closes the innermost open group dropping what was recorded into it: none of it is run and no
    // step of it stays. For a long operation that restores the document by other means.
    void discardUndoGrouping();

    // The most undo steps kept (0: no limit); the oldest go first. Applies to redo steps as well.
    int levelsOfUndo() const { return levelsOfUndo_; }
    void setLevelsOfUndo(int levels);

    // ---- Undo and redo ----
    virtual bool canUndo() const;
    virtual bool canRedo() const;
    // Closes the open top-level group, then undoes the last step. Nothing while more than one group is
    // open, or while undoing or redoing.
    virtual void undo();
    virtual void redo();
    // Undoes the last group closed inside the open group, or the last step when no group is open.
    virtual void undoNestedGroup();

    // ---- Passes that take their changes back ----
    // Opens a group for changes made only for a while (an export that shows each row in turn).
    // endTemporaryGrouping closes it and takes its changes back: no step of it stays on either side,
    // the undo and redo steps are those from before (also the redo steps a change in between cleared),
    // and the document's change count is left as it was. Pairs nest like groups.
    void beginTemporaryGrouping();
    // Closes what is still open inside the temporary group, then takes the group's changes back
    // without recording them anywhere. Works while undo is switched off by a subclass as well.
    void endTemporaryGrouping();
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    // ---- Names ----
    // Names the step being recorded (the open top-level group), or the last undo step when no group is
    // open. Call after registering.
    void setActionName(const QString &actionName);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo" or "Undo <name>"; "Redo" or "Redo <name>".
    QString undoMenuItemTitle() const { return undoMenuTitleForUndoActionName(undoActionName()); }
    QString redoMenuItemTitle() const { return redoMenuTitleForUndoActionName(redoActionName()); }
    virtual QString undoMenuTitleForUndoActionName(const QString &actionName) const;
    virtual QString redoMenuTitleForUndoActionName(const QString &actionName) const;

    // ---- Discardable steps ----
    // Marks the step being recorded as discardable (it changes nothing a saved document keeps); with
    // no group open, the next step recorded.
    void setActionIsDiscardable(bool discardable);
    bool undoActionIsDiscardable() const;
    bool redoActionIsDiscardable() const;

    // The number of undo and redo steps (diagnostics and tests).
    int undoCount() const { return int(undoStack_.size()); }
    int redoCount() const { return int(redoStack_.size()); }

    // ---- Event tracking ----
    // Event-tracking loops create one for as long as they run nested event loops for one event; the
    // automatic groups of every manager stay open meanwhile.
    class EventTrackingScope {
    public:
        EventTrackingScope();
        ~EventTrackingScope();
        EventTrackingScope(const EventTrackingScope &) = delete;
        EventTrackingScope &operator=(const EventTrackingScope &) = delete;
    };
    static bool isTrackingEvents();

    // The notification names (the manager is the object of each).
    static const QString CheckpointNotification;         // "NSUndoManagerCheckpointNotification"
    static const QString DidOpenUndoGroupNotification;   // "NSUndoManagerDidOpenUndoGroupNotification"
    static const QString WillCloseUndoGroupNotification; // "NSUndoManagerWillCloseUndoGroupNotification"
    static const QString DidCloseUndoGroupNotification;  // "NSUndoManagerDidCloseUndoGroupNotification"
    static const QString WillUndoChangeNotification;     // "NSUndoManagerWillUndoChangeNotification"
    static const QString DidUndoChangeNotification;      // "NSUndoManagerDidUndoChangeNotification"
    static const QString WillRedoChangeNotification;     // "NSUndoManagerWillRedoChangeNotification"
    static const QString DidRedoChangeNotification;      // "NSUndoManagerDidRedoChangeNotification"
    // hasOpenChanges() changed: the first action recorded into open groups that held none, or the open
    // groups emptied (closed, discarded, taken back, their actions removed). Not posted from inside an
    // undo or redo, whose own recording group is not a change of the document's.
    static const QString OpenChangesDidChangeNotification; // "NSUndoManagerOpenChangesDidChangeNotification"
    // userInfo key of DidCloseUndoGroupNotification: whether the group is discardable (bool).
    static const QString GroupIsDiscardableKey; // "NSUndoManagerGroupIsDiscardableKey"

    struct Group;

private:
    void registerAction(const void *target, Handler invoke);
    // Posts OpenChangesDidChangeNotification when hasOpenChanges() differs from what was last told.
    void noteOpenChanges();
    void post(const QString &name, const QVariantMap &userInfo = {});
    void scheduleAutomaticClose(int delayMilliseconds);
    void closeAutomaticGroup();
    void pushStep(std::vector<std::shared_ptr<Group>> &stack, std::shared_ptr<Group> group);
    void replay(std::shared_ptr<Group> group, bool undoing);
    // Undo or redo: closes a lone open group first, refuses while more are open, then takes the
    // newest step off the stack and replays it.
    void replayTopOf(std::vector<std::shared_ptr<Group>> &stack, bool undoing);
    void takeBack(const Group &group);
    std::shared_ptr<Group> recordingTopLevel() const;

    NotificationCenter &center_;
    quint64 recordedActions_ = 0;
    bool openChangesTold_ = false;
    std::vector<std::shared_ptr<Group>> undoStack_, redoStack_; // oldest first
    std::vector<std::shared_ptr<Group>> open_;                  // outermost first
    bool groupsByEvent_ = true;
    bool automaticGroupOpen_ = false;
    int automaticGroupLoopLevel_ = 0;
    bool closeScheduled_ = false;
    bool pendingDiscardable_ = false;
    bool undoing_ = false, redoing_ = false;
    int disableCount_ = 0;
    int levelsOfUndo_ = 0;
    // Each open temporary group with the redo steps of the moment it opened.
    struct TemporaryGroup {
        std::shared_ptr<Group> group;
        std::vector<std::shared_ptr<Group>> redoSteps;
    };
    std::vector<TemporaryGroup> temporary_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace ns
