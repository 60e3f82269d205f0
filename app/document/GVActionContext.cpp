/*
 * Keeps a stack of action contexts for each thread and hands out its top. push() clones the top,
 * so changes to the new entry leave the outer one alone, and pop() makes that one current again.
 * Contexts are shared pointers, so one that was popped lives on while a caller holds it. The mutex
 * covers the objects and userInfo, not the flags.
 */
#include "document/GVActionContext.h"

// Written by hand because a mutex cannot be copied; the new object gets its own. A flag added to
// the class must be added here too, or push() would reset it.
GVActionContext::GVActionContext(const GVActionContext &other)
    : autosaveNonNativeImagesOnOpen_(other.autosaveNonNativeImagesOnOpen_),
      isChangingShapeProperty_(other.isChangingShapeProperty_), isInKeyDown_(other.isInKeyDown_),
      isInMouseDown_(other.isInMouseDown_), isMultiAnchorSelecting_(other.isMultiAnchorSelecting_),
      shouldApplyColorChangeToText_(other.shouldApplyColorChangeToText_) {
    std::lock_guard lock(other.mutex_);
    currentSuperResolutionResizer_ = other.currentSuperResolutionResizer_;
    currentAction_ = other.currentAction_;
    userInfo_ = other.userInfo_;
}

std::vector<std::shared_ptr<GVActionContext>> &GVActionContext::currentThreadStack() {
    // Lives as long as the thread.
    thread_local std::vector<std::shared_ptr<GVActionContext>> stack;
    return stack;
}

std::shared_ptr<GVActionContext> GVActionContext::currentContext() {
    auto &stack = currentThreadStack();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<GVActionContext> GVActionContext::push() {
    auto &stack = currentThreadStack();
    auto context = stack.empty() ? std::make_shared<GVActionContext>() : stack.back()->copy();
    stack.push_back(context);
    return context;
}

void GVActionContext::pop() {
    auto &stack = currentThreadStack();
    if (!stack.empty()) stack.pop_back();
}

std::shared_ptr<void> GVActionContext::currentSuperResolutionResizer() const {
    std::lock_guard lock(mutex_);
    return currentSuperResolutionResizer_;
}

void GVActionContext::setCurrentSuperResolutionResizer(std::shared_ptr<void> resizer) {
    std::lock_guard lock(mutex_);
    currentSuperResolutionResizer_ = std::move(resizer);
}

std::shared_ptr<GVAction> GVActionContext::currentAction() const {
    // The shared pointer is copied under the lock, so the action stays alive for the caller even
    // if another is set meanwhile.
    std::lock_guard lock(mutex_);
    return currentAction_;
}

void GVActionContext::setCurrentAction(std::shared_ptr<GVAction> action) {
    std::lock_guard lock(mutex_);
    currentAction_ = std::move(action);
}

QVariantMap GVActionContext::userInfo() const {
    std::lock_guard lock(mutex_);
    return userInfo_;
}

void GVActionContext::setUserInfo(const QVariantMap &userInfo) {
    std::lock_guard lock(mutex_);
    userInfo_ = userInfo;
}

void GVActionContext::setUserInfoValue(const QString &key, const QVariant &value) {
    // One lock spans the whole change; userInfo() followed by setUserInfo() could lose another
    // thread's entry.
    std::lock_guard lock(mutex_);
    userInfo_.insert(key, value);
}
