#pragma once

#include "ns/Event.h"

#include <QPointer>
#include <QWidget>

class GVLevelsSlider;

// What a levels slider tells its delegate: a handle's value changed (tag 0 black, 1 gamma, 2 white).
class GVLevelsSliderDelegate {
public:
    virtual ~GVLevelsSliderDelegate() = default;
    virtual void levelsSliderDidChange(GVLevelsSlider *slider, int tag) = 0;
};

// One triangular handle of a levels slider, always 11 × 11 points. Its value runs from 0 to 1; a new
// value within 1e-6 of the stored one is ignored, any other is stored and reported to the slider.
// A press starts the handle's drag loop (ns::EventTracker), which moves it along the slider. Main
// thread.
class GVLevelsSliderWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 11;
    explicit GVLevelsSliderWidget(GVLevelsSlider *slider);

    double floatValue() const { return floatValue_; }
    void setFloatValue(double value);
    int sliderId() const { return sliderId_; }
    void setSliderId(int id) { sliderId_ = id; }
    bool isMouseDown() const { return mouseDown_; }
    // The proposed frame x kept off the opposite handle: black at most 2 left of white, white at
    // least 2 right of black; gamma passes both.
    double clampToOpposite(double x) const;
    // The drag loop, from the press event until a left-mouse-up (or no event for ten seconds).
    void mouseDown(const ns::Event &event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    GVLevelsSlider *slider_;
    double floatValue_ = 0;
    int sliderId_ = 0;
    bool mouseDown_ = false;
};

// The levels control: black, gamma and white handles along a track, each handle's frame x (slider
// coordinates, y up) being (width − 11) × value. The output form has no gamma handle and draws a
// black-to-white bar. Every value change of a handle, programmatic or dragged, reaches the delegate.
// Main thread.
class GVLevelsSlider : public QWidget {
    Q_OBJECT
public:
    explicit GVLevelsSlider(QWidget *parent = nullptr);
    ~GVLevelsSlider() override;

    GVLevelsSliderDelegate *delegate() const { return delegate_; }
    void setDelegate(GVLevelsSliderDelegate *delegate) { delegate_ = delegate; }

    double blackValue() const;
    double gammaValue() const;
    double whiteValue() const;
    void setBlackValue(double value);
    void setGammaValue(double value);
    void setWhiteValue(double value);
    // The handles' frames (y up); the zero rectangle for a missing handle.
    QRectF blackFrame() const;
    QRectF gammaFrame() const;
    QRectF whiteFrame() const;
    GVLevelsSliderWidget *black() const { return black_; }
    GVLevelsSliderWidget *gamma() const { return gamma_; }
    GVLevelsSliderWidget *white() const { return white_; }

    // Output mode: the gamma handle goes and the grey bar is drawn.
    void setupForOutValues();
    bool isForOut() const { return isForOut_; }

    // Sent by a handle whose value changed.
    void sliderWidgetDidChangeValue(GVLevelsSliderWidget *handle);

    QSize sizeHint() const override { return QSize(200, 16); }

protected:
    void paintEvent(QPaintEvent *event) override;
    // A resize keeps the values: the handles move to their values' places again.
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(GVLevelsSliderWidget *handle, double value);
    QPointer<GVLevelsSliderWidget> black_, gamma_, white_;
    GVLevelsSliderDelegate *delegate_ = nullptr;
    bool isForOut_ = false;
};
