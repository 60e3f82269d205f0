/*
 * Shows a frameless tool window and hides it either at once or through a short opacity fade. One
 * animation object, made by the first fade, is shared by the showing, hiding and query methods, so
 * showing the window or hiding it at once can stop a fade that is still running. Showing also
 * drops that object, and the next fade makes a new one.
 */
#include "window/GVFloatingPanel.h"

#include "foundation/KLBlockAnimation.h"

#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

GVFloatingPanel::GVFloatingPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setMouseTracking(true);
    setWindowOpacity(1);
}

GVFloatingPanel::~GVFloatingPanel() {
    if (fade_) fade_->stopAnimation();
}

void GVFloatingPanel::orderFront() {
    if (fade_) {
        fade_->stopAnimation();
        fade_.reset();
    }
    setWindowOpacity(1);
    show();
    raise();
}

void GVFloatingPanel::orderOut() {
    if (!fade_) fade_ = std::make_shared<KLSimpleBlockAnimation>();
    fade_->setDuration(0.1);
    fade_->setAnimationCurve(ns::Animation::Curve::EaseOut);
    fade_->setFrameRate(30);
    fade_->setAnimationBlockingMode(ns::Animation::BlockingMode::Nonblocking);
    // A guarded pointer: a step that arrives after the panel is destroyed returns instead of
    // touching it.
    QPointer<GVFloatingPanel> self(this);
    fade_->animateWithBlock([self](float progress, KLSimpleBlockAnimation *) {
        if (!self) return;
        // At progress 0.4 the opacity is 0.6. The last step restores full opacity before hiding,
        // so the next show does not start transparent.
        if (progress < 0.99999f) {
            self->setWindowOpacity(1 - progress);
            return;
        }
        self->setWindowOpacity(1);
        self->hide();
    });
}

void GVFloatingPanel::superOrderOut() {
    if (fade_) fade_->stopAnimation();
    setWindowOpacity(1);
    hide();
}

bool GVFloatingPanel::isFading() const {
    return fade_ && fade_->isAnimating();
}

void GVFloatingPanel::setTitle(const QString &title) {
    setWindowTitle(title);
    if (ibTextTitleField_) ibTextTitleField_->setText(title);
}

// A press on the background moves the window.
void GVFloatingPanel::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
