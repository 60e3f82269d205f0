#pragma once

#include "ns/Control.h"

#include <QWidget>

namespace ns {

// The platform's stepper: a pair of arrow buttons (up above, down below) that raise or lower a double
// value by the increment within [minValue, maxValue] (wrapping around when valueWraps), and send the
// action on each step. A press steps once; holding repeats while autorepeat is on. Main thread.
class Stepper : public QWidget, public TargetAction {
    Q_OBJECT
public:
    explicit Stepper(QWidget *parent = nullptr);

    double minValue() const { return min_; }
    void setMinValue(double value) { min_ = value; }
    double maxValue() const { return max_; }
    void setMaxValue(double value) { max_ = value; }
    double increment() const { return increment_; }
    void setIncrement(double increment) { increment_ = increment; }
    double doubleValue() const { return value_; }
    void setDoubleValue(double value);
    bool valueWraps() const { return wraps_; }
    void setValueWraps(bool wraps) { wraps_ = wraps; }
    bool autorepeat() const { return autorepeat_; }
    void setAutorepeat(bool autorepeat) { autorepeat_ = autorepeat; }

    // Steps once up (+1) or down (−1) by the increment and sends the action.
    void step(int direction);
    bool sendAction() { return TargetAction::sendAction(action(), target(), this); }

    QSize sizeHint() const override { return {13, 22}; }

protected:
    // The press picks the half under the pointer and steps; subclasses change the increment first.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double min_ = 0, max_ = 59, increment_ = 1, value_ = 0;
    bool wraps_ = false;
    bool autorepeat_ = true;
    int pressed_ = 0;
    int repeatTimer_ = 0;
    void timerEvent(QTimerEvent *event) override;
};

} // namespace ns
