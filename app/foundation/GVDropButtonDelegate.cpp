/*
 * Passes drag events from a button to an optional delegate and turns its answers into accepted or
 * ignored events; the default answers are empty, so a delegate overrides just what it needs.
 */
#include "foundation/GVDropButtonDelegate.h"

std::optional<Qt::DropAction> GVDropButtonDelegate::dropButtonDraggingEntered(QWidget *, QDragEnterEvent *) {
    return std::nullopt;
}

void GVDropButtonDelegate::dropButtonDraggingExited(QWidget *, QDragLeaveEvent *) {}

std::optional<bool> GVDropButtonDelegate::dropButtonPerformDragOperation(QWidget *, QDropEvent *) {
    return std::nullopt;
}

void GVForwardDragEnter(QWidget *button, GVDropButtonDelegate *delegate, QDragEnterEvent *event) {
    const auto operation = delegate ? delegate->dropButtonDraggingEntered(button, event) : std::nullopt;
    // No delegate, no answer and IgnoreAction all refuse the drag. The chosen action is set before
    // accepting.
    if (operation && *operation != Qt::IgnoreAction) {
        event->setDropAction(*operation);
        event->accept();
    } else {
        event->ignore();
    }
}

void GVForwardDragLeave(QWidget *button, GVDropButtonDelegate *delegate, QDragLeaveEvent *event) {
    if (delegate) delegate->dropButtonDraggingExited(button, event);
}

void GVForwardDrop(QWidget *button, GVDropButtonDelegate *delegate, QDropEvent *event) {
    const auto taken = delegate ? delegate->dropButtonPerformDragOperation(button, event) : std::nullopt;
    // An empty answer counts as not taken.
    if (taken.value_or(false)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}
