#pragma once

#include "ns/Slider.h"
#include "ns/Stepper.h"

#include <QGradientStops>
#include <QList>
#include <memory>
#include <optional>

class KLDoubleActionSlider;
class QMouseEvent;

// Told when the drag of a double-action slider starts and ends.
class KLDoubleActionSliderDelegate {
public:
    virtual ~KLDoubleActionSliderDelegate() = default;
    virtual void doubleActionSliderDidStartMouseDown(KLDoubleActionSlider *) {}
    virtual void doubleActionSliderWillEndMouseDown(KLDoubleActionSlider *) {}
};

// A slider that sends `doubleClickAction` to its target on a double click (without moving the knob and
// without telling the delegate), and frames every other press-drag-release by the delegate's two
// calls. Main thread.
class KLDoubleActionSlider : public ns::Slider {
    Q_OBJECT
public:
    using ns::Slider::Slider;

    QString doubleClickAction() const { return doubleClickAction_; }
    void setDoubleClickAction(const QString &action) { doubleClickAction_ = action; }
    KLDoubleActionSliderDelegate *mouseDownDelegate() const { return mouseDownDelegate_; }
    void setMouseDownDelegate(KLDoubleActionSliderDelegate *delegate) { mouseDownDelegate_ = delegate; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString doubleClickAction_;
    KLDoubleActionSliderDelegate *mouseDownDelegate_ = nullptr;
    bool tracking_ = false;
};

// The same slider under the name the zoom controls use.
class GVDoubleActionSlider : public KLDoubleActionSlider {
    Q_OBJECT
public:
    using KLDoubleActionSlider::KLDoubleActionSlider;
};

class KLNSSlider;

// Told about the press and the release of a KLNSSlider, both with the press event.
class KLNSSliderDelegate {
public:
    virtual ~KLNSSliderDelegate() = default;
    virtual void sliderDidMouseDown(KLNSSlider *, const QMouseEvent *withEvent) { (void)withEvent; }
    virtual void sliderDidMouseUp(KLNSSlider *, const QMouseEvent *withEvent) { (void)withEvent; }
};

class KLNSSlider : public ns::Slider {
    Q_OBJECT
public:
    using ns::Slider::Slider;
    ~KLNSSlider() override;
    KLNSSliderDelegate *kldelegate() const { return kldelegate_; }
    void setKldelegate(KLNSSliderDelegate *delegate) { kldelegate_ = delegate; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    KLNSSliderDelegate *kldelegate_ = nullptr;
    std::unique_ptr<QMouseEvent> press_;
};

// The cell of gradient sliders: draws the slider's gradient as a rounded track of its track height
// (at least 1, at most the bar's height), centred in the bar, at 45 % opacity when disabled. Vertical
// sliders and sliders without a gradient get the platform track.
class KLGradientBackgroundSliderCell : public ns::SliderCell {
public:
    void drawBarInside(QPainter &painter, const QRectF &rect, bool flipped) override;
};

// A slider whose track is a colour gradient (scalar editors of the filter palette, colour sliders).
class KLGradientBackgroundSlider : public ns::Slider {
    Q_OBJECT
public:
    explicit KLGradientBackgroundSlider(QWidget *parent = nullptr);

    // Installs the gradient cell when the slider has another one, and sets the track height to 8.
    void kl_installGradientCell();

    std::optional<QGradientStops> backgroundGradient() const { return backgroundGradient_; }
    void setBackgroundGradient(std::optional<QGradientStops> gradient);
    QList<QColor> backgroundColors() const { return backgroundColors_; }
    // One colour: that colour throughout; none: no gradient; more: evenly spaced.
    void setBackgroundColors(const QList<QColor> &colors);
    void setBackgroundColor(const QColor &start, const QColor &endColor);
    double backgroundTrackHeight() const { return backgroundTrackHeight_; }
    void setBackgroundTrackHeight(double height);

private:
    std::optional<QGradientStops> backgroundGradient_;
    QList<QColor> backgroundColors_;
    double backgroundTrackHeight_ = 8;
};

// A stepper that steps by 0.1 when Alt is held at the press, else by 1.
class GVOptionStepper : public ns::Stepper {
    Q_OBJECT
public:
    using ns::Stepper::Stepper;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
