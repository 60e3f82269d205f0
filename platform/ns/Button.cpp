/*
 * Implements push, toggle and check-box buttons on QAbstractButton, keeping a three-valued state
 * beside Qt's two-valued checked flag. Code changes the state through setState() and clicks change
 * it through nextCheckState(); both update the flag along with it. Depending on the send mask, the
 * action leaves from the press handler or from Qt's clicked signal. Painting goes to the cell when
 * one is set and to the widget style otherwise.
 */
#include "ns/Button.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <cmath>

namespace ns {

namespace {
bool changesState(Button::ButtonType type) {
    switch (type) {
    case Button::ButtonType::MomentaryPushIn:
    case Button::ButtonType::MomentaryChange:
        return false;
    default:
        return true;
    }
}
} // namespace

int ButtonCell::state() const {
    return button_ ? button_->state() : Button::OffState;
}

QRectF ButtonCell::imageRectForBounds(const QRectF &bounds) const {
    if (!button_) return {};
    const QSizeF size = button_->imageSize();
    // Flooring keeps the origin on whole coordinates: a 16-wide image in bounds 25 wide from 0
    // would start at 4.5 and starts at 4.
    return QRectF(std::floor(bounds.x() + (bounds.width() - size.width()) / 2),
                  std::floor(bounds.y() + (bounds.height() - size.height()) / 2), size.width(),
                  size.height());
}

void ButtonCell::drawImage(QPainter &painter, const QImage &image, const QRectF &frame, Button *) {
    if (!image.isNull()) painter.drawImage(frame, image);
}

Button::~Button() = default;

void Button::setCell(std::unique_ptr<ButtonCell> cell) {
    cell_ = std::move(cell);
    // The back pointer gives the cell access to the button's state and image size; a cell not yet
    // installed reports OffState and an empty rectangle.
    if (cell_) cell_->button_ = this;
    update();
}

Button::Button(QWidget *parent) : QAbstractButton(parent) {
    // Qt calls nextCheckState() before it emits clicked, so the action already sees the new state.
    connect(this, &QAbstractButton::clicked, this, [this] { clickedInside(); });
}

void Button::setButtonType(ButtonType type) {
    type_ = type;
    // Checkability is set first because Qt ignores setChecked() on a button that is not checkable.
    setCheckable(changesState(type));
    setChecked(state_ != OffState);
}

void Button::setState(int state) {
    if (state_ == state) return;
    state_ = state;
    if (isCheckable()) {
        // Keeps a state set by code from emitting toggled. MixedState counts as checked here,
        // since the flag knows only off and not off.
        const QSignalBlocker block(this);
        setChecked(state != OffState);
    }
    update();
}

void Button::nextCheckState() {
    QAbstractButton::nextCheckState();
    // A click on MixedState leads to OffState, matching the flag, which goes from checked to
    // unchecked.
    if (changesState(type_)) state_ = state_ == OffState ? OnState : OffState;
}

void Button::setImage(const QImage &image) {
    image_ = image;
    updateGeometry();
    update();
}

QSizeF Button::imageSize() const {
    if (image_.isNull()) return {};
    // An image of 32 by 32 pixels with a device pixel ratio of 2 measures 16 by 16 points.
    return QSizeF(image_.size()) / image_.devicePixelRatio();
}

void Button::setBordered(bool bordered) {
    bordered_ = bordered;
    update();
}

void Button::clickedInside() {
    if (sendMask_ & LeftMouseUpMask) sendAction();
}

// Does not go through Qt's click(), so clicked is not emitted and the action is sent whatever the
// send mask says.
void Button::performClick() {
    if (changesState(type_)) {
        nextCheckState();
        const QSignalBlocker block(this);
        setChecked(state_ != OffState);
    }
    sendAction();
}

void Button::mousePressEvent(QMouseEvent *event) {
    // A press handled here never reaches the base class, so Qt does not see the button as down and
    // the release emits no clicked. With both mask bits set, the action is therefore sent once, on
    // the press.
    if (event->button() == Qt::LeftButton && (sendMask_ & LeftMouseDownMask) && isEnabled()) {
        if (QMenu *m = menu()) {
            m->popup(mapToGlobal(rect().bottomLeft()));
            event->accept();
            return;
        }
        sendAction();
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

QSize Button::sizeHint() const {
    if (type_ == ButtonType::Switch && cell_ == nullptr) {
        // A check box: the style's box and its title.
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = text();
        const QSize t = fontMetrics().size(Qt::TextSingleLine, text());
        const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
        return style()->sizeFromContents(QStyle::CT_CheckBox, &option,
                                         QSize(box + 4 + t.width(), std::max(box, t.height())), this);
    }
    QSize size = imageSize().toSize();
    if (!text().isEmpty()) {
        const QSize t = fontMetrics().size(Qt::TextSingleLine, text());
        // The title sits beside the image with 16 of extra width and 8 of extra height: a 20 by 20
        // image with a 40 by 14 title gives 76 by 22.
        size = QSize(size.width() + t.width() + 16, std::max(size.height(), t.height() + 8));
    }
    return size.expandedTo(QSize(16, 16));
}

void Button::paintEvent(QPaintEvent *) {
    if (cell_) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        cell_->drawImage(painter, image_, cell_->imageRectForBounds(rect()), this);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    if (!image_.isNull()) {
        option.icon = QIcon(QPixmap::fromImage(image_));
        option.iconSize = imageSize().toSize();
    }
    if (isDown()) option.state |= QStyle::State_Sunken;
    if (type_ == ButtonType::Switch) {
        // A check box, as the platform draws its switch buttons.
        option.state |= state_ == OnState      ? QStyle::State_On
                        : state_ == MixedState ? QStyle::State_NoChange
                                               : QStyle::State_Off;
        painter.drawControl(QStyle::CE_CheckBox, option);
        return;
    }
    // Outside the switch type there is no mixed look, so MixedState is drawn as on.
    if (state_ != OffState) option.state |= QStyle::State_On;
    if (!bordered_) option.features |= QStyleOptionButton::Flat;
    if (bordered_) {
        painter.drawControl(QStyle::CE_PushButton, option);
    } else {
        // Draws only the icon and title, leaving out the button's frame.
        painter.drawControl(QStyle::CE_PushButtonLabel, option);
    }
}

} // namespace ns
