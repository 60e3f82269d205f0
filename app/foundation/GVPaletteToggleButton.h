#pragma once

#include "ns/Button.h"

#include <QColor>

// An on/off button drawn as a small rounded box with a tinted icon: the accent (or, in an inactive
// window, the unsaturated accent) with a white icon when on, a plain shade with a grey icon when off.
// `kllayout` joins buttons into a segmented row: 0 standalone, 1 left, 2 middle, 3 right segment; the
// box runs past the joined edges so that only the outer corners are rounded. The image must be a
// named image (ns::Button::imageName). Main thread.
class GVPaletteToggleButton : public ns::Button {
    Q_OBJECT
public:
    explicit GVPaletteToggleButton(QWidget *parent = nullptr);

    qint64 kllayout() const { return kllayout_; }
    void setKllayout(qint64 layout);

    virtual QColor backgroundColor() const;
    virtual QColor borderColor() const;
    // An empty hook for subclasses.
    virtual void registerForNotifications() {}
    QImage selectedImage() const;
    QImage regularImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 kllayout_ = 0;
};

// The toggle box in toolbar shades.
class GVPaletteToolbarToggleButton : public GVPaletteToggleButton {
    Q_OBJECT
public:
    using GVPaletteToggleButton::GVPaletteToggleButton;
    QColor backgroundColor() const override;
    QColor borderColor() const override;
};

// The cell of toolbar toggle buttons: when on, a rounded plate (radius 4) behind the image: the
// selected-content colour in dark appearance, else `klSelectedColor` (white when unset), outlined in
// `klBorderColor` when set. `klBackgroundColor` is kept for the owner and not drawn.
class GVToolbarToggleButtonCell : public ns::ButtonCell {
public:
    QColor klSelectedColor;
    QColor klBorderColor;
    QColor klBackgroundColor;
    void drawImage(QPainter &painter, const QImage &image, const QRectF &frame,
                   ns::Button *controlView) override;
};

// Marks the chosen icon in the preferences window with a ring (a continuous-corner outline in the
// selected-control colour, 3 wide).
class GVPrefsDockIconImageButton : public ns::Button {
    Q_OBJECT
public:
    using ns::Button::Button;
    // Sets the flag and redisplays.
    void setSelected(bool selected);
    bool drawSelected() const { return drawSelected_; }
    // Without redisplay.
    void setDrawSelected(bool draw) { drawSelected_ = draw; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool drawSelected_ = false;
};
