#pragma once

#include "cg/Color.h"

#include <QWidget>

class GVMiniColorWell;
class QMimeData;
class QMouseEvent;

// What a mini well tells its owner (the shape inspector, the text palette, the stroke-selection
// accessory), which opens the picker itself.
class GVMiniColorWellDelegate {
public:
    virtual ~GVMiniColorWellDelegate() = default;
    // A click on the well (the press position within 7 points of the centre).
    virtual void miniColorWellDidClick(GVMiniColorWell *, QMouseEvent *) {}
    // A colour was dropped on the well or sent to it.
    virtual void miniColorWellDidChangeColor(GVMiniColorWell *) {}
};

// The small round colour well of the inspectors: a disc of radius 5 in its colour over the
// transparency checkerboard. A press dragged farther than 0.67 of its width from the centre drags
// the colour out (and sends no click); dropped colours become its colour. Main thread.
class GVMiniColorWell : public QWidget {
    Q_OBJECT
public:
    static constexpr double wellRadius = 5;

    explicit GVMiniColorWell(QWidget *parent = nullptr);

    cg::Color color() const { return color_; }
    void setColor(const cg::Color &color);
    GVMiniColorWellDelegate *delegate() const { return delegate_; }
    void setDelegate(GVMiniColorWellDelegate *delegate) { delegate_ = delegate; }
    // Takes a colour sent to the well (the tool palette's changeColor route) and tells the delegate.
    Q_INVOKABLE void changeColor(const cg::Color &color);
    // A dropped colour becomes the well's colour; false when the data held no colour.
    bool performDragOperation(const QMimeData *data);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    cg::Color color_;
    GVMiniColorWellDelegate *delegate_ = nullptr;
    bool tracking_ = false;
    QPointF pressPoint_;
};
