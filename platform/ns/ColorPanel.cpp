/*
 * Lets the user pick a colour in one shared dialog and passes it on. A pick reaches colorPicked(),
 * which hands it to the active well or else sends the panel's own action, and then posts the
 * notification. The well reads the colour back from the panel, stores it and sends its action.
 * Panel and wells share the link activeWell_ and each well's active_ flag, which setActiveWell(),
 * activate() and deactivate() change between them.
 */
#include "ns/ColorPanel.h"

#include "ns/NotificationCenter.h"
#include "ns/Responder.h"

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

namespace ns {

namespace {
// The destructor sets this back to null, so if the panel is already gone the post routine deletes
// null, which does nothing.
ColorPanel *&sharedPanel() {
    static ColorPanel *panel = nullptr;
    return panel;
}
} // namespace

ColorPanel *ColorPanel::sharedColorPanel() {
    if (!sharedPanel()) {
        sharedPanel() = new ColorPanel;
        // The panel goes at the start of the application's teardown, while its dialog can still be
        // hidden; as a child of the application it would go after the widgets' machinery is gone.
        qAddPostRoutine([] { delete sharedPanel(); });
    }
    return sharedPanel();
}

bool ColorPanel::sharedColorPanelExists() {
    return sharedPanel() != nullptr;
}

ColorPanel::ColorPanel() : QObject(qApp) {
    dialog_ = new QColorDialog;
    dialog_->setWindowTitle(QStringLiteral("Colors"));
    // Without OK and Cancel buttons, a change in the dialog takes effect at once through
    // currentColorChanged.
    dialog_->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel |
                        QColorDialog::DontUseNativeDialog);
    dialog_->setModal(false);
    // An open panel must not keep the application running after its last other window closes.
    dialog_->setAttribute(Qt::WA_QuitOnClose, false);
    connect(dialog_, &QColorDialog::currentColorChanged, this, [this](const QColor &color) {
        if (!settingColor_) colorPicked(color);
    });
}

ColorPanel::~ColorPanel() {
    delete dialog_.data();
    if (sharedPanel() == this) sharedPanel() = nullptr;
}

QColor ColorPanel::color() const {
    return dialog_->currentColor();
}

// setCurrentColor() emits currentColorChanged before it returns, so the flag is up for just that
// call. Without it, activating a well would count as a pick and send that well's action.
void ColorPanel::setColor(const QColor &color) {
    settingColor_ = true;
    dialog_->setCurrentColor(color);
    settingColor_ = false;
    NotificationCenter::defaultCenter().postNotificationName(ColorPanelColorDidChangeNotification, this);
}

bool ColorPanel::showsAlpha() const {
    return dialog_->testOption(QColorDialog::ShowAlphaChannel);
}

void ColorPanel::setShowsAlpha(bool flag) {
    dialog_->setOption(QColorDialog::ShowAlphaChannel, flag);
}

bool ColorPanel::isVisible() const {
    return dialog_->isVisible();
}

void ColorPanel::orderFront() {
    dialog_->show();
    dialog_->raise();
}

void ColorPanel::close() {
    dialog_->hide();
    setActiveWell(nullptr);
}

QWidget *ColorPanel::window() const {
    return dialog_;
}

// activeWell_ already names the new well when the old one's deactivate() runs, so that call leaves
// the new link alone.
void ColorPanel::setActiveWell(ColorWell *well) {
    if (activeWell_ == well) return;
    ColorWell *previous = activeWell_;
    activeWell_ = well;
    if (previous) previous->deactivate();
}

void ColorPanel::colorPicked(const QColor &color) {
    if (ColorWell *well = activeWell_) {
        well->changeColor(this);
    } else {
        sendActionThroughChain(action_, target_, this);
    }
    Q_UNUSED(color);
    NotificationCenter::defaultCenter().postNotificationName(ColorPanelColorDidChangeNotification, this);
}

ColorWell::ColorWell(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ColorWell::~ColorWell() {
    // Asking for existence first keeps a dying well from creating the panel.
    if (active_ && ColorPanel::sharedColorPanelExists() &&
        ColorPanel::sharedColorPanel()->activeWell_ == this)
        ColorPanel::sharedColorPanel()->activeWell_ = nullptr;
}

void ColorWell::setColor(const QColor &color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

// A non-exclusive call leaves another active well linked to the panel. The colour is loaded
// through setColor(), so this well's action is not sent.
void ColorWell::activate(bool exclusive) {
    ColorPanel *panel = ColorPanel::sharedColorPanel();
    if (active_ && panel->activeWell_ == this) return;
    if (exclusive || !panel->activeWell_) panel->setActiveWell(this);
    active_ = true;
    panel->setColor(color_);
    update();
}

// The panel stays open; with no well linked, later picks go out as the panel's action.
void ColorWell::deactivate() {
    if (!active_) return;
    active_ = false;
    if (ColorPanel::sharedColorPanelExists() && ColorPanel::sharedColorPanel()->activeWell_ == this)
        ColorPanel::sharedColorPanel()->activeWell_ = nullptr;
    update();
}

void ColorWell::setBordered(bool flag) {
    bordered_ = flag;
    update();
}

void ColorWell::changeColor(QObject *sender) {
    auto *panel = qobject_cast<ColorPanel *>(sender);
    if (!panel || !isEnabled()) return;
    // Stored before the action goes out, so that the target can read the new colour from the well.
    setColor(panel->color());
    TargetAction::sendAction(action(), target(), this);
}

void ColorWell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QRectF area = rect();
    if (bordered_) {
        painter.fillRect(area, active_ ? palette().highlight() : palette().button());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
        // At the hinted size of 44 by 23 this leaves a swatch of 36 by 15.
        area = area.adjusted(4, 4, -4, -4);
    }
    if (color_.alpha() < 255) {
        // A checkerboard behind a translucent colour.
        painter.fillRect(area, Qt::white);
        // A 36 by 15 swatch gets 9 columns and 4 rows; the last row starts at 12 and is clipped to
        // a height of 3.
        const int cell = 4;
        for (int y = 0; y * cell < area.height(); ++y)
            for (int x = 0; x * cell < area.width(); ++x)
                if ((x + y) % 2)
                    painter.fillRect(
                        QRectF(area.x() + x * cell, area.y() + y * cell, cell, cell).intersected(area),
                        Qt::lightGray);
    }
    painter.fillRect(area, isEnabled() ? color_ : color_.lighter(140));
}

void ColorWell::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !isEnabled())
        return;
    if (active_) {
        deactivate();
        return;
    }
    activate(true);
    ColorPanel::sharedColorPanel()->orderFront();
}

void ColorWell::changeEvent(QEvent *event) {
    // A disabled well ignores changeColor(), so if it stayed linked it would swallow the user's
    // picks.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) deactivate();
    QWidget::changeEvent(event);
}

} // namespace ns
