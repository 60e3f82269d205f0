#pragma once

#include "ns/Clock.h"
#include "ns/Slider.h"
#include "ns/TextField.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class GVComboSliderWindow;
class QWindow;

// Posted by a palette before it shows another detail view: open slider panels close at once.
inline const QString GVPaletteDetailViewWillChangeNotification =
    QStringLiteral("GVPaletteDetailViewWillChangeNotification");

// The slider cell of the combo slider's panel; it draws as the platform slider does.
class GVSliderCell : public ns::SliderCell {};

class GVComboSlider;

// Told before the panel shows, to set the slider's range, value and increments.
class GVComboSliderDelegate {
public:
    virtual ~GVComboSliderDelegate() = default;
    virtual void comboSliderWillShowSlider(ns::Slider *slider) = 0;
};

// The small drop-down button at the right end of a number field: a click opens a slider panel below
// the field; moving that slider (or turning the wheel over it) writes whole numbers into the field and
// sends the field's action, as if they had been typed. A second click closes the panel. Flipped; works
// on the first click in an inactive window. Main thread.
class GVComboSlider : public QWidget {
    Q_OBJECT
public:
    explicit GVComboSlider(QWidget *parent = nullptr);
    ~GVComboSlider() override;

    ns::TextField *textField() const { return textField_; }
    void setTextField(ns::TextField *field) { textField_ = field; }
    GVComboSliderDelegate *delegate() const { return delegate_; }
    void setDelegate(GVComboSliderDelegate *delegate) { delegate_ = delegate; }
    GVComboSliderWindow *sliderWindow() const { return sliderWindow_; }
    ns::Slider *slider() const { return slider_; }
    void setSlider(ns::Slider *slider) { slider_ = slider; }
    // The slider's maximum; unset means 100.
    std::optional<double> maxSliderValue() const { return maxSliderValue_; }
    void setMaxSliderValue(std::optional<double> value) { maxSliderValue_ = value; }

    void mouseDown();
    void showSliderWindow();
    // Closes the panel at once (no fade); nothing without a panel.
    void hideSliderWindow();
    // The panel slider's action: the floor of its value goes into the field, then the field's action.
    Q_INVOKABLE void sliderValueChangedAction(QObject *sender);

    QSize sizeHint() const override { return {17, 22}; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<ns::TextField> textField_;
    GVComboSliderDelegate *delegate_ = nullptr;
    QPointer<GVComboSliderWindow> sliderWindow_;
    QPointer<ns::Slider> slider_;
    std::optional<double> maxSliderValue_;
};

// The slider panel: 100 × 20 points whose top-left corner is the field's bottom-left corner, a
// frameless tool window above the field's window that never takes the focus. It fades out 3 seconds
// after opening unless the pointer is inside; once the pointer entered, leaving it (or a key other
// than Return or Enter) arms 1 second and entering again cancels that. Return, Enter, Escape, Tab and
// the activation of another window close it; closing fades for 0.2 seconds. Timers and the fade run
// on ns::AnimationClock. Main thread.
class GVComboSliderWindow : public QWidget {
    Q_OBJECT
public:
    ~GVComboSliderWindow() override;

    // Builds, places and shows the panel for the combo slider, with a slider from 0 to `maxValue`.
    static GVComboSliderWindow *comboSliderWindowWithComboMeal(GVComboSlider *comboSlider, double maxValue);

    bool canBecomeKeyWindow() const { return false; }
    ns::AnimationClock::TimerId fadeTimer() const { return fadeTimer_; }
    GVComboSlider *comboSlider() const { return comboSlider_; }
    ns::Slider *windowSlider() const { return windowSlider_; }

    // The panel's own event handling: true when the event went no further.
    bool sendEvent(QEvent *event);
    void mouseEntered();
    void mouseExited();
    void rescheduleTimer();
    void startFade();
    void closeTheWindow();
    void mainWindowChanged(QWindow *window);
    void cancelOperation();
    void selectNextKeyView();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    explicit GVComboSliderWindow(QWidget *parent);
    void cancelFadeTimer();

    ns::AnimationClock::TimerId fadeTimer_ = 0;
    QPointer<GVComboSlider> comboSlider_;
    QPointer<ns::Slider> windowSlider_;
    bool closing_ = false;
};
