#pragma once

#include "ns/ViewController.h"

#include <QPointer>
#include <QSplitter>
#include <memory>
#include <vector>

namespace ns {

class SplitViewController;

// One pane of a split view controller: its view controller, its thickness limits, its collapsed
// state, its holding priority (the pane with the lower priority takes size changes first) and what
// it does when the split becomes too small. Main thread.
class SplitViewItem : public QObject {
    Q_OBJECT
public:
    enum class CollapseBehavior {
        Default,
        PreferResizingSplitViewWithFixedSiblings,
        PreferResizingSiblingsWithFixedSplitView,
        UseConstraints
    };

    static SplitViewItem *splitViewItemWithViewController(ViewController *controller);

    ViewController *viewController() const { return viewController_; }

    double minimumThickness() const { return minimumThickness_; }
    void setMinimumThickness(double thickness);
    // 0 means no maximum.
    double maximumThickness() const { return maximumThickness_; }
    void setMaximumThickness(double thickness);
    bool isCollapsed() const { return collapsed_; }
    // At once.
    void setCollapsed(bool collapsed);
    // Through the animator: with "shortAnimations" the callers set it directly; here too at once, the
    // split animates nothing of its own.
    void animatorSetCollapsed(bool collapsed) { setCollapsed(collapsed); }
    bool canCollapse() const { return canCollapse_; }
    void setCanCollapse(bool flag) { canCollapse_ = flag; }
    float holdingPriority() const { return holdingPriority_; }
    void setHoldingPriority(float priority);
    CollapseBehavior collapseBehavior() const { return collapseBehavior_; }
    void setCollapseBehavior(CollapseBehavior behavior) { collapseBehavior_ = behavior; }
    // The share of the split the pane takes when first shown; 0 lets the layout decide.
    double preferredThicknessFraction() const { return preferredThicknessFraction_; }
    void setPreferredThicknessFraction(double fraction) { preferredThicknessFraction_ = fraction; }

private:
    friend class SplitViewController;
    void apply();

    QPointer<ViewController> viewController_;
    QPointer<SplitViewController> owner_;
    double minimumThickness_ = 0;
    double maximumThickness_ = 0;
    bool collapsed_ = false;
    bool canCollapse_ = true;
    float holdingPriority_ = 250;
    CollapseBehavior collapseBehavior_ = CollapseBehavior::Default;
    double preferredThicknessFraction_ = 0;
    int expandedThickness_ = 0;
};

// A split view controller over QSplitter. Vertical means the dividers are vertical (the panes side
// by side). The thin divider style is a one-pixel handle. Owns its items. Main thread.
class SplitViewController : public ViewController {
    Q_OBJECT
public:
    enum DividerStyle { ThickDivider = 1, ThinDivider = 2, PaneSplitterDivider = 3 };

    explicit SplitViewController(QObject *parent = nullptr);
    ~SplitViewController() override;

    QSplitter *splitView();
    // Replaces the split view (a subclass of QSplitter), before the view is used.
    void setSplitView(QSplitter *splitter);
    bool isVertical() const;
    void setVertical(bool vertical);
    void setDividerStyle(DividerStyle style);
    DividerStyle dividerStyle() const { return dividerStyle_; }

    void addSplitViewItem(SplitViewItem *item);
    // Inserts the item at the index (clamped to the list); the controller takes it.
    void insertSplitViewItem(SplitViewItem *item, int index);
    // Takes the item out of the split view: its view leaves the splitter (unparented, not deleted)
    // and the item belongs to the caller again.
    void removeSplitViewItem(SplitViewItem *item);
    // The width of the dividers in points.
    double dividerThickness() const;
    const std::vector<SplitViewItem *> &splitViewItems() const { return items_; }
    SplitViewItem *splitViewItemForViewController(const ViewController *controller) const;

protected:
    void loadView() override;

private:
    friend class SplitViewItem;
    int indexOf(const SplitViewItem *item) const;

    QPointer<QSplitter> splitter_;
    std::vector<SplitViewItem *> items_;
    DividerStyle dividerStyle_ = ThickDivider;
};

} // namespace ns
