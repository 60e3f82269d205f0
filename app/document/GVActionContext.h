#pragma once

#include <QVariantMap>
#include <memory>
#include <mutex>
#include <vector>

class GVAction;

// Facts about the user action in progress (the mouse is down, a colour change comes from a picker,
// images are opened by an automation intent), carried from the code that starts the action to code
// deep below it. Each thread has its own stack: starting an action pushes a copy of the current
// context, changes the copy, runs the action and pops on the same thread. With nothing pushed,
// currentContext() is null, so every flag reads false and every object none.
class GVActionContext {
public:
    GVActionContext() = default;
    GVActionContext(const GVActionContext &other);
    GVActionContext &operator=(const GVActionContext &) = delete;

    // ---- The calling thread's stack ----
    static std::vector<std::shared_ptr<GVActionContext>> &currentThreadStack();
    static std::shared_ptr<GVActionContext> currentContext();
    // Appends a copy of the current context (a new one when there is none) and returns it.
    static std::shared_ptr<GVActionContext> push();
    // Removes the calling thread's top context; nothing on an empty stack.
    static void pop();

    // Every flag copied, the same runner and action objects, and a copy of userInfo (its entries
    // are shared).
    std::shared_ptr<GVActionContext> copy() const { return std::make_shared<GVActionContext>(*this); }

    // ---- Flags ----
    bool autosaveNonNativeImagesOnOpen() const { return autosaveNonNativeImagesOnOpen_; }
    void setAutosaveNonNativeImagesOnOpen(bool flag) { autosaveNonNativeImagesOnOpen_ = flag; }
    bool isChangingShapeProperty() const { return isChangingShapeProperty_; }
    void setIsChangingShapeProperty(bool flag) { isChangingShapeProperty_ = flag; }
    bool isInKeyDown() const { return isInKeyDown_; }
    void setIsInKeyDown(bool flag) { isInKeyDown_ = flag; }
    bool isInMouseDown() const { return isInMouseDown_; }
    void setIsInMouseDown(bool flag) { isInMouseDown_ = flag; }
    bool isMultiAnchorSelecting() const { return isMultiAnchorSelecting_; }
    void setIsMultiAnchorSelecting(bool flag) { isMultiAnchorSelecting_ = flag; }
    bool shouldApplyColorChangeToText() const { return shouldApplyColorChangeToText_; }
    void setShouldApplyColorChangeToText(bool flag) { shouldApplyColorChangeToText_ = flag; }

    // ---- Objects (safe to read and set from any thread) ----
    std::shared_ptr<void> currentSuperResolutionResizer() const;
    void setCurrentSuperResolutionResizer(std::shared_ptr<void> resizer);
    std::shared_ptr<GVAction> currentAction() const;
    void setCurrentAction(std::shared_ptr<GVAction> action);
    QVariantMap userInfo() const;
    void setUserInfo(const QVariantMap &userInfo);
    // Sets one entry of userInfo.
    void setUserInfoValue(const QString &key, const QVariant &value);

private:
    bool autosaveNonNativeImagesOnOpen_ = false;
    bool isChangingShapeProperty_ = false;
    bool isInKeyDown_ = false;
    bool isInMouseDown_ = false;
    bool isMultiAnchorSelecting_ = false;
    bool shouldApplyColorChangeToText_ = false;
    mutable std::mutex mutex_;
    std::shared_ptr<void> currentSuperResolutionResizer_;
    std::shared_ptr<GVAction> currentAction_;
    QVariantMap userInfo_;
};
