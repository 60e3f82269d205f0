#pragma once

#include <QPointer>
#include <QWidget>

class GVColorPickerController;
namespace ns {
class Popover;
}

// The picker's resize handle: dragging it resizes the popover (the width by the horizontal motion,
// the height by twice the vertical one, as the popover stays centred on its anchor), never below
// the smallest picker size, and tells the picker after each step. Main thread.
class GVColorPickerResizeWidget : public QWidget {
    Q_OBJECT
public:
    explicit GVColorPickerResizeWidget(QWidget *parent = nullptr);

    ns::Popover *popover() const { return popover_; }
    void setPopover(ns::Popover *popover) { popover_ = popover; }
    GVColorPickerController *resizeDelegate() const { return resizeDelegate_; }
    void setResizeDelegate(GVColorPickerController *delegate) { resizeDelegate_ = delegate; }
    // The content size for a drag from the start to the current position (global, y down), at
    // least the smallest picker size.
    static QSize sizeForDrag(QSize startSize, QPoint start, QPoint current);

    QSize sizeHint() const override { return {10, 10}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<ns::Popover> popover_;
    QPointer<GVColorPickerController> resizeDelegate_;
    bool tracking_ = false;
    QPoint start_;
    QSize startSize_;
};
