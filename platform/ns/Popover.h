#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class QWidget;

namespace ns {

class Popover;
class ViewController;

// Told when a popover has closed, however it closed.
class PopoverDelegate {
public:
    virtual ~PopoverDelegate() = default;
    virtual void popoverDidClose(Popover *popover) = 0;
    // Whether a drag on the popover's background may detach it into a window of its own.
    virtual bool popoverShouldDetach(Popover *) { return false; }
    // Whether a transient popover may close for a press elsewhere or the program going inactive
    // (closing it by hand always works).
    virtual bool popoverShouldClose(Popover *) { return true; }
};

// The edges of a rectangle in a view's coordinates (Qt's: y grows downwards, so MinY is the top).
enum class RectEdge { MinX, MinY, MaxX, MaxY };

// A popover: the view of its content view controller in a frameless popup beside a rectangle of a
// view. It goes on the preferred edge of the rectangle, on the opposite edge when it does not fit on
// the screen there, and is kept on the screen along the edge; it fades in briefly when animated.
// Transient behaviour: a press outside it, the application becoming inactive, or Escape (sent to the
// content as "cancelOperation:" when the content answers it, else a plain close) closes it. The
// popover does not own its content controller; the content's view lives in the popup while shown.
// Main thread.
class Popover : public QObject {
    Q_OBJECT
public:
    explicit Popover(QObject *parent = nullptr);
    ~Popover() override;

    ViewController *contentViewController() const { return content_; }
    void setContentViewController(ViewController *controller);
    PopoverDelegate *delegate() const { return delegate_; }
    void setDelegate(PopoverDelegate *delegate) { delegate_ = delegate; }
    bool animates() const { return animates_; }
    void setAnimates(bool flag) { animates_ = flag; }

    // Shows (or moves) the popover beside the rectangle (view coordinates; an empty rectangle means
    // the view's bounds). Nothing without a view or content.
    void showRelativeToRect(const QRectF &rect, QWidget *view, RectEdge preferredEdge);
    bool isShown() const;
    // Hides the popover and tells the delegate; nothing when it is not shown.
    void close();
    void performClose() { close(); }

    // Detached: the popover became a small tool window that stays open (no longer transient) until
    // it is closed. A drag of more than a few points on its background detaches it when the
    // delegate allows it; detach() does it at once (false when the popover is not shown or already
    // detached).
    bool isDetached() const { return detached_; }
    bool detach();

    // The size of the content view; setting it resizes the content and, while shown, the popup
    // (which keeps its top-left corner).
    QSizeF contentSize() const;
    void setContentSize(const QSizeF &size);

    // Where it was last shown: the rectangle (view coordinates), the view and the edge used.
    QRectF positioningRect() const { return positioningRect_; }
    QWidget *positioningView() const { return positioningView_; }
    RectEdge shownEdge() const { return shownEdge_; }
    // The popup window (made on first show; null before).
    QWidget *popupWindow() const { return popup_; }

signals:
    void didClose();

private:
    friend class PopoverWindow;
    friend class PopoverTransientFilter;
    // The popup went away by itself (Qt closed it on an outside press) or was closed here.
    void popupDidHide();
    // Escape in the popup.
    void cancel();

    QPointer<ViewController> content_;
    PopoverDelegate *delegate_ = nullptr;
    bool animates_ = true;
    bool shown_ = false;
    bool detached_ = false;
    bool detaching_ = false;
    QPointer<QWidget> popup_;
    QPointer<QObject> transientFilter_;
    QRectF positioningRect_;
    QPointer<QWidget> positioningView_;
    RectEdge shownEdge_ = RectEdge::MaxX;
};

} // namespace ns
