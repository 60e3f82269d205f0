#pragma once

#include <QDropEvent>
#include <optional>

class QWidget;

// The receiver of what is dragged onto an icon button (the tool palette takes colours this way). The
// button registers no dragged types itself; its owner calls setAcceptDrops. Each question answers
// nothing when the delegate does not implement it. Main thread.
class GVDropButtonDelegate {
public:
    virtual ~GVDropButtonDelegate() = default;
    // The operation the drop would make.
    virtual std::optional<Qt::DropAction> dropButtonDraggingEntered(QWidget *button, QDragEnterEvent *info);
    virtual void dropButtonDraggingExited(QWidget *button, QDragLeaveEvent *info);
    // Whether the drop was taken.
    virtual std::optional<bool> dropButtonPerformDragOperation(QWidget *button, QDropEvent *info);
};

// The drag-and-drop forwarding both icon buttons share: an unimplemented question refuses.
void GVForwardDragEnter(QWidget *button, GVDropButtonDelegate *delegate, QDragEnterEvent *event);
void GVForwardDragLeave(QWidget *button, GVDropButtonDelegate *delegate, QDragLeaveEvent *event);
void GVForwardDrop(QWidget *button, GVDropButtonDelegate *delegate, QDropEvent *event);
