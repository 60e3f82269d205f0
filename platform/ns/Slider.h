#pragma once

#include "ns/Control.h"

#include <QSlider>
#include <memory>

class QPainter;

namespace ns {

class Slider;

// The drawing object of a slider: the track (the bar) and the knob. The slider owns its cell; a
// subclass changes how the bar is drawn. Coordinates are the slider's Qt coordinates.
class SliderCell {
public:
    virtual ~SliderCell() = default;
    Slider *controlView() const { return slider_; }
    bool isVertical() const;
    // The rectangle the bar is drawn in and the knob's rectangle.
    QRectF barRect() const;
    QRectF knobRect() const;
    // Draws the platform's track.
    virtual void drawBarInside(QPainter &painter, const QRectF &rect, bool flipped);
    virtual void drawKnob(QPainter &painter, const QRectF &rect);

private:
    friend class Slider;
    Slider *slider_ = nullptr;
};

// The platform's slider over QSlider, with a double value between minValue and maxValue, target and
// action (sent on every change while dragging when continuous, else on release), the alternate
// increment (an Alt-click or an Alt-arrow moves by it), tick marks (with the choice of stopping only
// on them), the mini control size and a neutral value. The knob is tracked by press, move and
// release; drawing goes through its cell. Main thread.
class Slider : public QSlider, public TargetAction {
    Q_OBJECT
    // Bindings reach the slider through its double value (QSlider's own value is the integer track
    // position); the user's changes notify, the model's writes do not echo.
    Q_PROPERTY(double doubleValue READ doubleValue WRITE setDoubleValue NOTIFY userChangedValue USER true)
public:
    enum class ControlSize { Regular, Small, Mini };
    enum class TickMarkPosition { Below, Above };
    // Linear: the track; circular: a round dial whose knob runs clockwise from the top, the minimum
    // and the maximum meeting at the top.
    enum class SliderType { Linear, Circular };

    explicit Slider(QWidget *parent = nullptr);
    ~Slider() override;

    SliderCell *cell() const { return cell_.get(); }
    void setCell(std::unique_ptr<SliderCell> cell);

    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    void setMinValue(double value);
    void setMaxValue(double value);
    double doubleValue() const { return value_; }
    float floatValue() const { return float(value_); }
    // Clamped to the range; does not send the action.
    void setDoubleValue(double value);
    void setFloatValue(float value) { setDoubleValue(value); }
    double altIncrementValue() const { return altIncrement_; }
    void setAltIncrementValue(double value) { altIncrement_ = value; }
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }
    bool isVertical() const { return orientation() == Qt::Vertical; }
    void setVertical(bool vertical) { setOrientation(vertical ? Qt::Vertical : Qt::Horizontal); }

    int numberOfTickMarks() const { return tickMarks_; }
    void setNumberOfTickMarks(int count);
    TickMarkPosition tickMarkPosition() const { return tickPosition_; }
    void setTickMarkPosition(TickMarkPosition position);
    bool allowsTickMarkValuesOnly() const { return tickValuesOnly_; }
    void setAllowsTickMarkValuesOnly(bool only) { tickValuesOnly_ = only; }
    // The value of the tick mark nearest to the value (the value itself without tick marks).
    double closestTickMarkValueToValue(double value) const;

    SliderType sliderType() const { return sliderType_; }
    void setSliderType(SliderType type);
    // The value a point (Qt coordinates) gives on a circular slider.
    double circularValueAtPoint(QPointF point) const;

    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size);
    // The value the filled part of the track starts from; stored for the cell's drawing.
    double neutralValue() const { return neutral_; }
    void setNeutralValue(double value) { neutral_ = value; }

    // Sends the action to the target with the slider as argument.
    bool sendAction() { return TargetAction::sendAction(action(), target(), this); }

    QSize sizeHint() const override;

signals:
    // After a change made by the user (drag, click, key, wheel), before the action is sent.
    void userChangedValue(double value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static constexpr int kSteps = 100000;
    void syncPosition();
    void userMoved(int position);
    void paintCircular(QPainter &painter);
    void trackCircular(QPointF point);

    std::unique_ptr<SliderCell> cell_;
    double min_ = 0, max_ = 1, value_ = 0, altIncrement_ = 0, neutral_ = 0;
    bool continuous_ = false;
    bool syncing_ = false;
    bool changedDuringTrack_ = false;
    int tickMarks_ = 0;
    TickMarkPosition tickPosition_ = TickMarkPosition::Below;
    bool tickValuesOnly_ = false;
    ControlSize controlSize_ = ControlSize::Regular;
    SliderType sliderType_ = SliderType::Linear;
    bool circularTracking_ = false;
};

} // namespace ns
