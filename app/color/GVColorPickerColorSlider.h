#pragma once

#include "cg/Color.h"
#include "ci/CIFilter.h"

#include <QSlider>

// The colour picker's slider (red, green, blue, alpha and value are all instances): a horizontal
// slider of value 0...1 whose track shows the gradient from the start to the end colour, over a
// checkerboard when either is translucent, with rounded ends, and a round handle at the value.
// A press or drag on the track moves the handle there and emits userChangedValue, as do the arrow
// keys; values set by code emit nothing. Widget coordinates (y down). Main thread.
class GVColorPickerColorSlider : public QSlider {
    Q_OBJECT
public:
    explicit GVColorPickerColorSlider(QWidget *parent = nullptr);

    // Sets both track colours and the value, then redraws.
    void setStartColor(const cg::Color &start, const cg::Color &end, double value);
    cg::Color startColor() const { return startColor_; }
    void setStartColor(const cg::Color &color) { startColor_ = color; }
    cg::Color endColor() const { return endColor_; }
    void setEndColor(const cg::Color &color) { endColor_ = color; }
    // The ring of the handle; white when unset.
    cg::Color handleColor() const { return handleColor_; }
    void setHandleColor(const cg::Color &color) { handleColor_ = color; }
    // The checkerboard generator, made at the first translucent drawing and kept.
    const ci::CIFilterPtr &backgroundCheckerFilter() const { return backgroundCheckerFilter_; }

    double doubleValue() const;
    void setDoubleValue(double value);

    // The track: the bounds inset by 2 across and 4 down.
    QRectF trackRect() const;
    double handleRadius() const { return trackRect().height() * 0.5 - 2; }
    QPointF handleCenter() const;
    // Draws the slider into a painter (paintEvent's drawing; nothing without both track colours).
    void drawSlider(QPainter &painter);

    QSize sizeHint() const override { return {160, 20}; }

signals:
    void userChangedValue();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void trackTo(double x);

    // The exact value (the slider's integer steps only place the handle and take the keys).
    double value_ = 0;
    cg::Color startColor_;
    cg::Color endColor_;
    cg::Color handleColor_;
    ci::CIFilterPtr backgroundCheckerFilter_;
};
