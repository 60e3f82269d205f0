#pragma once

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <optional>

class GVShadowOffsetWidget;

// What the offset control asks and tells its owner. The press and the release are told always (an
// owner opens and closes an undo group with them); whether a proposed offset is taken is asked.
class GVShadowOffsetWidgetDelegate {
public:
    virtual ~GVShadowOffsetWidgetDelegate() = default;
    virtual void showdowOffsetWidgetWillMouseDown() = 0;
    virtual void showdowOffsetWidgetWillMouseUp() = 0;
    // Whether the dot may move to the offset (points from the centre, y up); yes when not answered.
    virtual bool shadowOffsetWidgetShouldMoveShadowOffsetToPoint(GVShadowOffsetWidget *, QPointF) {
        return true;
    }
    // The shadow offset of the graphic the owner shows, for the dot when the control is enabled.
    virtual std::optional<QSizeF> selectedGraphicShadowOffset() const { return std::nullopt; }
};

// A small square in which a dot marks a shadow offset from the centre; pressing and dragging offers
// the offset under the pointer (floored to whole points, y up) to the delegate, and the dot moves only
// when the delegate takes it. Works on the first click in an inactive window. Main thread.
class GVShadowOffsetWidget : public QWidget {
    Q_OBJECT
public:
    explicit GVShadowOffsetWidget(QWidget *parent = nullptr);

    QPointF blurOffset() const { return blurOffset_; }
    void setBlurOffset(QPointF offset);
    GVShadowOffsetWidgetDelegate *delegate() const { return delegate_; }
    void setDelegate(GVShadowOffsetWidgetDelegate *delegate) { delegate_ = delegate; }

    // The point (control coordinates, y up from the bottom-left corner) less half the control's size.
    QPointF blurOffsetFromPoint(QPointF point) const;
    // Floors the offset and moves the dot there when the delegate agrees; answers whether it moved.
    bool askDelegateIfItIsOkToMoveOffsetTo(QPointF offset);
    void setEnabled(bool enabled);
    bool acceptsFirstMouse() const { return true; }

    QSize sizeHint() const override { return {48, 48}; }

protected:
    // A disabled control still tells the release (the platform's controls do).
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // A Qt position (y down) as a point of the control (y up).
    QPointF controlPoint(QPointF qtPosition) const;

    QPointF blurOffset_;
    GVShadowOffsetWidgetDelegate *delegate_ = nullptr;
    bool tracking_ = false;
};
