#include "ns/UndoManager.h"

#include <algorithm>

#include "ns/Dispatch.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace ns {

const QString UndoManager::CheckpointNotification = QStringLiteral("NSUndoManagerCheckpointNotification");
const QString UndoManager::DidOpenUndoGroupNotification =
    QStringLiteral("NSUndoManagerDidOpenUndoGroupNotification");
const QString UndoManager::WillCloseUndoGroupNotification =
    QStringLiteral("NSUndoManagerWillCloseUndoGroupNotification");
const QString UndoManager::DidCloseUndoGroupNotification =
    QStringLiteral("NSUndoManagerDidCloseUndoGroupNotification");
const QString UndoManager::WillUndoChangeNotification =
    QStringLiteral("NSUndoManagerWillUndoChangeNotification");
const QString UndoManager::DidUndoChangeNotification =
    QStringLiteral("NSUndoManagerDidUndoChangeNotification");
const QString UndoManager::WillRedoChangeNotification =
    QStringLiteral("NSUndoManagerWillRedoChangeNotification");
const QString UndoManager::DidRedoChangeNotification =
    QStringLiteral("NSUndoManagerDidRedoChangeNotification");
const QString UndoManager::OpenChangesDidChangeNotification =
    QStringLiteral("NSUndoManagerOpenChangesDidChangeNotification");
const QString UndoManager::GroupIsDiscardableKey = QStringLiteral("NSUndoManagerGroupIsDiscardableKey");

// One step or part of one: closures and nested groups in the order they were recorded.
struct UndoManager::Group {
    struct Item {
        const void *target = nullptr;
        Handler invoke;                // an action, or
        std::shared_ptr<Group> nested; // a nested group
    };
    std::vector<Item> items;
    QString actionName;
    bool discardable = false;

    bool isEmpty() const { return items.empty(); }

    // Removes the actions of `target`, and nested groups that become empty.
    void removeTarget(const void *target) {
        std::erase_if(items, [&](Item &item) {
            if (item.nested) {
                item.nested->removeTarget(target);
                return item.nested->isEmpty();
            }
            return item.target == target;
        });
    }
};

namespace {

std::atomic<int> trackingDepth{0};

int currentLoopLevel() {
    auto *app = QCoreApplication::instance();
    return app ? app->thread()->loopLevel() : 0;
}

// While an automatic group waits for a tracking loop to end, it looks again this often.
constexpr int TrackingRecheckMilliseconds = 50;

} // namespace

UndoManager::EventTrackingScope::EventTrackingScope() {
    ++trackingDepth;
}
UndoManager::EventTrackingScope::~EventTrackingScope() {
    --trackingDepth;
}
bool UndoManager::isTrackingEvents() {
    return trackingDepth.load() > 0;
}

UndoManager::UndoManager(NotificationCenter &center) : center_(center) {}

UndoManager::~UndoManager() {
    *alive_ = false;
}

void UndoManager::post(const QString &name, const QVariantMap &userInfo) {
    center_.postNotificationName(name, this, userInfo);
}

void UndoManager::noteOpenChanges() {
    if (undoing_ || redoing_) return;
    const bool open = hasOpenChanges();
    if (open == openChangesTold_) return;
    openChangesTold_ = open;
    post(OpenChangesDidChangeNotification);
}

// ---- Registration ---------------------------------------------------------------------------------

void UndoManager::registerUndoWithTarget(const void *target, Handler handler) {
    registerAction(target, std::move(handler));
}

void UndoManager::registerUndoWithTarget(QObject *target, Handler handler) {
    QPointer<QObject> guard(target);
    registerAction(target, [guard, handler = std::move(handler)] {
        if (guard) handler();
    });
}

void UndoManager::registerAction(const void *target, Handler invoke) {
    if (!invoke || !isUndoRegistrationEnabled()) return;
    if (open_.empty()) {
        if (!groupsByEvent_)
            throw std::logic_error("UndoManager: undo registered outside a group while groupsByEvent is off");
        beginUndoGrouping();
        automaticGroupOpen_ = true;
        // Before the application's event loop runs (level 0: start-up, a document opened from the
        // command line) the change belongs to the main loop's first turn: the group must close in that
        // loop, not wait for a loop level below it that never comes.
        automaticGroupLoopLevel_ = std::max(1, currentLoopLevel());
        scheduleAutomaticClose(0);
    }
    // A new change makes the redone future unreachable.
    if (!undoing_ && !redoing_) {
        redoStack_.clear();
        ++recordedActions_;
    }
    open_.back()->items.push_back({target, std::move(invoke), nullptr});
    noteOpenChanges();
}

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    // Open groups stay open, so that their begin and end calls still pair, but lose their actions.
    for (auto &group : open_)
        group->items.clear();
    for (auto &temporary : temporary_)
        temporary.redoSteps.clear();
    disableCount_ = 0;
    pendingDiscardable_ = false;
    noteOpenChanges();
}

void UndoManager::removeAllActionsWithTarget(const void *target) {
    if (!target) return;
    std::vector<std::vector<std::shared_ptr<Group>> *> stacks = {&undoStack_, &redoStack_};
    for (auto &temporary : temporary_)
        stacks.push_back(&temporary.redoSteps);
    for (auto *stack : stacks) {
        std::erase_if(*stack, [&](const std::shared_ptr<Group> &group) {
            group->removeTarget(target);
            return group->isEmpty();
        });
    }
    for (auto &group : open_)
        group->removeTarget(target);
    noteOpenChanges();
}

void UndoManager::disableUndoRegistration() {
    ++disableCount_;
}

void UndoManager::enableUndoRegistration() {
    if (disableCount_ == 0) {
        ns::log("UndoManager: enableUndoRegistration without a matching disableUndoRegistration");
        return;
    }
    --disableCount_;
}

// ---- Groups ---------------------------------------------------------------------------------------

void UndoManager::beginUndoGrouping() {
    if (!undoing_ && !redoing_) post(CheckpointNotification);
    auto group = std::make_shared<Group>();
    if (open_.empty() && pendingDiscardable_) {
        group->discardable = true;
        pendingDiscardable_ = false;
    }
    open_.push_back(std::move(group));
    post(DidOpenUndoGroupNotification);
}

void UndoManager::endUndoGrouping() {
    if (open_.empty()) {
        ns::log("UndoManager: endUndoGrouping without a matching beginUndoGrouping");
        return;
    }
    if (!undoing_ && !redoing_) post(CheckpointNotification);
    // Observers may still name the group or register into it.
    post(WillCloseUndoGroupNotification);
    if (open_.empty()) return; // an observer closed it
    std::shared_ptr<Group> group = open_.back();
    open_.pop_back();
    if (!open_.empty()) {
        if (!group->isEmpty()) open_.back()->items.push_back({nullptr, nullptr, group});
    } else {
        automaticGroupOpen_ = false;
        if (!group->isEmpty()) pushStep(undoing_ ? redoStack_ : undoStack_, group);
    }
    post(DidCloseUndoGroupNotification, {{GroupIsDiscardableKey, group->discardable}});
    // After the close is told, so that a change closed into a step is counted before its open form
    // is gone.
    noteOpenChanges();
}

void UndoManager::discardUndoGrouping() {
    if (open_.empty()) {
        ns::log("UndoManager: discardUndoGrouping without a matching beginUndoGrouping");
        return;
    }
    open_.pop_back();
    if (open_.empty()) automaticGroupOpen_ = false;
    noteOpenChanges();
}

void UndoManager::pushStep(std::vector<std::shared_ptr<Group>> &stack, std::shared_ptr<Group> group) {
    stack.push_back(std::move(group));
    if (levelsOfUndo_ > 0 && int(stack.size()) > levelsOfUndo_)
        stack.erase(stack.begin(), stack.end() - levelsOfUndo_);
}

void UndoManager::setLevelsOfUndo(int levels) {
    levelsOfUndo_ = std::max(0, levels);
    if (levelsOfUndo_ == 0) return;
    for (auto *stack : {&undoStack_, &redoStack_})
        if (int(stack->size()) > levelsOfUndo_) stack->erase(stack->begin(), stack->end() - levelsOfUndo_);
}

void UndoManager::scheduleAutomaticClose(int delayMilliseconds) {
    if (closeScheduled_ || !QCoreApplication::instance()) return;
    closeScheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    dispatchAfterMain(delayMilliseconds, [this, alive] {
        auto guard = alive.lock();
        if (!guard || !*guard) return;
        closeScheduled_ = false;
        closeAutomaticGroup();
    });
}

void UndoManager::closeAutomaticGroup() {
    if (!automaticGroupOpen_) return;
    // Inside a tracking loop or a nested event loop the event that opened the group is still being
    // handled; so is it while a group opened by hand inside it is open, or while a step is replayed.
    if (isTrackingEvents() || currentLoopLevel() > automaticGroupLoopLevel_ || open_.size() > 1 || undoing_ ||
        redoing_) {
        scheduleAutomaticClose(TrackingRecheckMilliseconds);
        return;
    }
    endUndoGrouping();
}

// ---- Undo and redo --------------------------------------------------------------------------------

std::shared_ptr<UndoManager::Group> UndoManager::recordingTopLevel() const {
    return open_.empty() ? nullptr : open_.front();
}

bool UndoManager::hasOpenChanges() const {
    return std::any_of(open_.begin(), open_.end(), [](const auto &group) { return !group->isEmpty(); });
}

bool UndoManager::canUndo() const {
    if (undoing_ || redoing_) return false;
    if (!undoStack_.empty()) return true;
    return open_.size() == 1 && !open_.front()->isEmpty();
}

bool UndoManager::canRedo() const {
    return !undoing_ && !redoing_ && !redoStack_.empty();
}

void UndoManager::undo() {
    replayTopOf(undoStack_, true);
}

void UndoManager::redo() {
    replayTopOf(redoStack_, false);
}

void UndoManager::replayTopOf(std::vector<std::shared_ptr<Group>> &stack, bool undoing) {
    if (undoing_ || redoing_) return;
    if (open_.size() == 1) endUndoGrouping();
    if (!open_.empty()) {
        ns::log(undoing ? "UndoManager: undo with more than one undo group open"
                        : "UndoManager: redo with more than one undo group open");
        return;
    }
    if (stack.empty()) return;
    std::shared_ptr<Group> step = stack.back();
    stack.pop_back();
    replay(step, undoing);
}

void UndoManager::undoNestedGroup() {
    if (undoing_ || redoing_) return;
    std::shared_ptr<Group> step;
    if (open_.empty()) {
        if (undoStack_.empty()) return;
        step = undoStack_.back();
        undoStack_.pop_back();
    } else {
        auto &items = open_.back()->items;
        if (items.empty() || !items.back().nested) {
            ns::log("UndoManager: undoNestedGroup with no closed group to undo");
            return;
        }
        step = items.back().nested;
        items.pop_back();
    }
    replay(step, true);
}

void UndoManager::replay(std::shared_ptr<Group> step, bool undoing) {
    post(undoing ? WillUndoChangeNotification : WillRedoChangeNotification);
    {
        // What the closures register forms a group of its own, apart from any group open now; the
        // open groups and flags come back however the closures end.
        struct Restore {
            UndoManager *self;
            std::vector<std::shared_ptr<Group>> open;
            bool automatic;
            ~Restore() {
                self->open_ = std::move(open);
                self->automaticGroupOpen_ = automatic;
                self->undoing_ = self->redoing_ = false;
            }
        } restore{this, std::move(open_), automaticGroupOpen_};
        open_.clear();
        automaticGroupOpen_ = false;
        (undoing ? undoing_ : redoing_) = true;

        beginUndoGrouping();
        const std::shared_ptr<Group> recorded = open_.front();
        recorded->discardable = step->discardable;
        const std::function<void(const Group &)> run = [&](const Group &group) {
            for (auto it = group.items.rbegin(); it != group.items.rend(); ++it) {
                if (it->nested)
                    run(*it->nested);
                else if (it->invoke)
                    it->invoke();
            }
        };
        run(*step);
        // Closing pushes the recorded step: on the redo side while undoing, else on the undo side.
        while (!open_.empty())
            endUndoGrouping();
        // The new step is named after the step it reverses.
        recorded->actionName = step->actionName;
    }
    post(undoing ? DidUndoChangeNotification : DidRedoChangeNotification);
    noteOpenChanges();
}

// ---- Passes that take their changes back ---------------------------------------------------------

void UndoManager::beginTemporaryGrouping() {
    beginUndoGrouping();
    temporary_.push_back({open_.back(), redoStack_});
}

void UndoManager::endTemporaryGrouping() {
    if (temporary_.empty()) {
        ns::log("UndoManager: endTemporaryGrouping without a matching beginTemporaryGrouping");
        return;
    }
    TemporaryGroup temporary = std::move(temporary_.back());
    temporary_.pop_back();
    const auto at = std::find(open_.begin(), open_.end(), temporary.group);
    if (at == open_.end()) {
        ns::log("UndoManager: the temporary group was closed by endUndoGrouping");
        return;
    }
    // Groups opened inside it and left open become part of it.
    while (open_.back() != temporary.group)
        endUndoGrouping();
    open_.pop_back();
    if (open_.empty()) automaticGroupOpen_ = false;
    takeBack(*temporary.group);
    redoStack_ = std::move(temporary.redoSteps);
    noteOpenChanges();
}

void UndoManager::takeBack(const Group &group) {
    // The closures run as an undo whose own registrations are dropped, apart from the groups open now.
    struct Restore {
        UndoManager *self;
        std::vector<std::shared_ptr<Group>> open;
        bool automatic;
        ~Restore() {
            self->open_ = std::move(open);
            self->automaticGroupOpen_ = automatic;
            self->undoing_ = false;
            // A closure that removed all actions has already switched registration back on.
            if (self->disableCount_ > 0) --self->disableCount_;
        }
    } restore{this, std::move(open_), automaticGroupOpen_};
    open_.clear();
    automaticGroupOpen_ = false;
    undoing_ = true;
    ++disableCount_;
    const std::function<void(const Group &)> run = [&](const Group &steps) {
        for (auto it = steps.items.rbegin(); it != steps.items.rend(); ++it) {
            if (it->nested)
                run(*it->nested);
            else if (it->invoke)
                it->invoke();
        }
    };
    run(group);
    // Groups a closure opened hold nothing (registration is off); they close without a step.
    while (!open_.empty())
        endUndoGrouping();
}

// ---- Names and discardable steps ------------------------------------------------------------------

void UndoManager::setActionName(const QString &actionName) {
    if (auto group = recordingTopLevel())
        group->actionName = actionName;
    else if (!undoStack_.empty())
        undoStack_.back()->actionName = actionName;
}

QString UndoManager::undoActionName() const {
    if (!undoing_ && !redoing_ && open_.size() == 1 && !open_.front()->isEmpty())
        return open_.front()->actionName;
    return undoStack_.empty() ? QString() : undoStack_.back()->actionName;
}

QString UndoManager::redoActionName() const {
    return redoStack_.empty() ? QString() : redoStack_.back()->actionName;
}

QString UndoManager::undoMenuTitleForUndoActionName(const QString &actionName) const {
    return actionName.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo %1").arg(actionName);
}

QString UndoManager::redoMenuTitleForUndoActionName(const QString &actionName) const {
    return actionName.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo %1").arg(actionName);
}

void UndoManager::setActionIsDiscardable(bool discardable) {
    if (auto group = recordingTopLevel())
        group->discardable = discardable;
    else
        pendingDiscardable_ = discardable;
}

bool UndoManager::undoActionIsDiscardable() const {
    if (!undoing_ && !redoing_ && open_.size() == 1 && !open_.front()->isEmpty())
        return open_.front()->discardable;
    return !undoStack_.empty() && undoStack_.back()->discardable;
}

bool UndoManager::redoActionIsDiscardable() const {
    return !redoStack_.empty() && redoStack_.back()->discardable;
}

} // namespace ns
