/*
 * Builds blank view controllers. Both public factories pass their frame and parent to one template
 * and differ only in the class it creates.
 */
#include "window/GVEmptyViewController.h"

#include <QWidget>

namespace {
template <class T> T *makeEmpty(const QRectF &frame, QObject *parent) {
    auto *controller = new T(parent);
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("GVEmptyViewController"));
    // Rounds outward to whole pixels, so a fractional frame stays fully covered: (0.5, 0.5, 10,
    // 10) becomes (0, 0, 11, 11).
    view->setGeometry(frame.toAlignedRect());
    controller->setView(view);
    return controller;
}
} // namespace

GVEmptyViewController *GVEmptyViewController::emptyViewControllerWithFrame(const QRectF &frame,
                                                                           QObject *parent) {
    return makeEmpty<GVEmptyViewController>(frame, parent);
}

GVEmptySplitViewItemAccessoryViewController *
GVEmptySplitViewItemAccessoryViewController::emptyViewControllerWithFrame(const QRectF &frame,
                                                                          QObject *parent) {
    return makeEmpty<GVEmptySplitViewItemAccessoryViewController>(frame, parent);
}
