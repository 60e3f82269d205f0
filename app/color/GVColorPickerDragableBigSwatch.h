#pragma once

#include "cg/Color.h"

#include <QWidget>

// The picker's large round colour sample over the transparency checkerboard; a press drags its colour
// out as Qt's colour drag data ("application/x-color"). Main thread.
class GVColorPickerDragableBigSwatch : public QWidget {
    Q_OBJECT
public:
    explicit GVColorPickerDragableBigSwatch(QWidget *parent = nullptr);
    cg::Color color() const { return color_; }
    void setColor(const cg::Color &color);

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    cg::Color color_;
};
