#pragma once

#include "filterstack/GVZaredaAttributeViewController.h"

#include "ns/Slider.h"
#include "ns/TextField.h"

#include <QLabel>
#include <QPointer>
#include <memory>

class KLMeasurementFieldFormatter;
class QLabel;
namespace ns {
class Slider;
class TextField;
} // namespace ns

// Vector inputs edited as whole pixels ("%ld px", arithmetic accepted). Stored values are canvas
// pixels with the origin at the lower left; the position and rectangle editors show them in the
// document's user coordinates (Y from the top with "flippedYAxisPenPosition" on).

// Position and offset inputs: X and Y fields.
class GVZaredaAttributePositionViewController : public GVZaredaAttributeViewController {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    QString className() const override { return QStringLiteral("GVZaredaAttributePositionViewController"); }
    void loadView() override;
    ns::TextField *xPostion() const { return xPostion_; }
    ns::TextField *yPostion() const { return yPostion_; }
    Q_INVOKABLE void postionDidChangeAction(QObject *sender = nullptr);

private:
    void refresh(const QVariant &value);
    QPointer<ns::TextField> xPostion_;
    QPointer<ns::TextField> yPostion_;
};

// Three-component positions (a light's position): X, Y and Z fields and a Z slider; the numbers are
// shown as stored.
class GVZaredaAttributePosition3ViewController : public GVZaredaAttributeViewController {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    QString className() const override { return QStringLiteral("GVZaredaAttributePosition3ViewController"); }
    void loadView() override;
    ns::TextField *xPostion() const { return xPostion_; }
    ns::TextField *yPostion() const { return yPostion_; }
    ns::TextField *zPostion() const { return zPostion_; }
    QLabel *zPostionLabel() const { return zPostionLabel_; }
    ns::Slider *zSlider() const { return zSlider_; }
    bool shouldFloorSliderInputs() const { return shouldFloorSliderInputs_; }
    Q_INVOKABLE void postionDidChangeAction(QObject *sender = nullptr);
    Q_INVOKABLE void zSliderDidChange(QObject *sender = nullptr);

private:
    void refresh(const QVariant &value);
    QPointer<ns::TextField> xPostion_;
    QPointer<ns::TextField> yPostion_;
    QPointer<ns::TextField> zPostion_;
    QPointer<QLabel> zPostionLabel_;
    QPointer<ns::Slider> zSlider_;
    bool shouldFloorSliderInputs_ = false;
    bool dragging_ = false;
};

// Rectangles stored as (X, Y, width, height): four fields. With the flipped-Y preference the Y field
// shows the distance from the top of the canvas to the rectangle's top edge.
class GVZaredaAttributeRectPositionInputKeyController : public GVZaredaAttributeViewController {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    QString className() const override {
        return QStringLiteral("GVZaredaAttributeRectPositionInputKeyController");
    }
    void loadView() override;
    ns::TextField *xPostion() const { return xPostion_; }
    ns::TextField *yPostion() const { return yPostion_; }
    ns::TextField *width() const { return width_; }
    ns::TextField *height() const { return height_; }
    Q_INVOKABLE void postionDidChangeAction(QObject *sender = nullptr);

private:
    void refresh(const QVariant &value);
    QPointer<ns::TextField> xPostion_;
    QPointer<ns::TextField> yPostion_;
    QPointer<ns::TextField> width_;
    QPointer<ns::TextField> height_;
};

// Registers the three position editors by class name.
void GVRegisterZaredaPositionClasses();
