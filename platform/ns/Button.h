#pragma once

#include "ns/Control.h"

#include <QAbstractButton>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <memory>

class QPainter;

namespace ns {

class Button;

// The drawing object of a button: draws its image (and through that a subclass may draw behind it).
// The button owns its cell. Coordinates are the button's Qt coordinates.
class ButtonCell {
public:
    virtual ~ButtonCell() = default;
    Button *controlView() const { return button_; }
    // The button's state.
    int state() const;
    // The image at its own size centred in the bounds, with a floored origin.
    QRectF imageRectForBounds(const QRectF &bounds) const;
    // Draws the image in the frame.
    virtual void drawImage(QPainter &painter, const QImage &image, const QRectF &frame, Button *controlView);

private:
    friend class Button;
    Button *button_ = nullptr;
};

// The platform's button over QAbstractButton: a button type, an on/off state, an image (with the name
// it was loaded under, for template tinting), target and action, and the choice of sending the action
// on mouse-down instead of on release inside. A button with a menu that sends on mouse-down opens its
// menu on the press. Drawn by the style (image and title) unless a subclass paints itself.
// Main thread.
class Button : public QAbstractButton, public TargetAction {
    Q_OBJECT
public:
    enum class ButtonType { MomentaryPushIn, PushOnPushOff, Toggle, Switch, Radio, MomentaryChange, OnOff };
    enum StateValue { MixedState = -1, OffState = 0, OnState = 1 };
    // The events a button sends its action on (the platform's masks).
    enum SendMask : quint64 { LeftMouseDownMask = 1 << 1, LeftMouseUpMask = 1 << 2 };

    explicit Button(QWidget *parent = nullptr);
    ~Button() override;

    ButtonType buttonType() const { return type_; }
    // Toggle, push-on-push-off, switch, radio and on-off buttons change their state on every click.
    void setButtonType(ButtonType type);
    int state() const { return state_; }
    void setState(int state);

    QImage image() const { return image_; }
    void setImage(const QImage &image);
    // The name the image was loaded under; empty for an unnamed image.
    QString imageName() const { return imageName_; }
    void setImageName(const QString &name) { imageName_ = name; }
    // The image's size in points (its pixel size over its device pixel ratio).
    QSizeF imageSize() const;

    QString title() const { return text(); }
    void setTitle(const QString &title) { setText(title); }
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);

    // With a cell, the button is drawn by it (image only); without, by the style.
    ButtonCell *cell() const { return cell_.get(); }
    void setCell(std::unique_ptr<ButtonCell> cell);

    // The menu a press opens when the button sends on mouse-down; not owned.
    QMenu *menu() const { return menu_; }
    void setMenu(QMenu *menu) { menu_ = menu; }

    quint64 sendActionOn() const { return sendMask_; }
    void setSendActionOn(quint64 mask) { sendMask_ = mask; }

    // Sends the action to the target with the button as argument.
    bool sendAction() { return TargetAction::sendAction(action(), target(), this); }
    // The platform's performClick: the state changes as for a click and the action is sent.
    void performClick();

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    void clickedInside();

    ButtonType type_ = ButtonType::MomentaryPushIn;
    int state_ = OffState;
    QImage image_;
    QString imageName_;
    bool bordered_ = true;
    quint64 sendMask_ = LeftMouseUpMask;
    QPointer<QMenu> menu_;
    std::unique_ptr<ButtonCell> cell_;
};

} // namespace ns
