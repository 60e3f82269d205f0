#pragma once

#include "ns/ViewController.h"

#include <QRectF>

// Blank place-holders of split view panes and title-bar accessories: a view controller whose view
// is an empty widget of the frame given.
class GVEmptyViewController : public ns::ViewController {
    Q_OBJECT
public:
    using ns::ViewController::ViewController;
    static GVEmptyViewController *emptyViewControllerWithFrame(const QRectF &frame,
                                                               QObject *parent = nullptr);
};

class GVEmptySplitViewItemAccessoryViewController : public GVEmptyViewController {
    Q_OBJECT
public:
    using GVEmptyViewController::GVEmptyViewController;
    static GVEmptySplitViewItemAccessoryViewController *
    emptyViewControllerWithFrame(const QRectF &frame, QObject *parent = nullptr);
};
