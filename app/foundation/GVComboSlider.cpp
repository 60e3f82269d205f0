/*
 * Draws a small drop-down button and, on a left click, opens a floating panel whose slider edits a
 * text field. showSliderWindow builds the panel and hideSliderWindow discards it; slider changes
 * come back through sliderValueChangedAction, which writes the field and sends its action. The
 * panel closes itself through closeTheWindow, which fades it out and then calls hideSliderWindow
 * on the button. One timer, restarted by key presses and by the pointer leaving, starts that fade.
 */
#include "foundation/GVComboSlider.h"

#include "foundation/GVTheme.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLFoundation.h"
#include "foundation/KLNSViewAdditions.h"
#include "ns/Animation.h"
#include "ns/NotificationCenter.h"
#include "ns/View.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

namespace {

bool windowIsKey(const QWidget *view) {
    return view->window()->isActiveWindow();
}

} // namespace

GVComboSlider::GVComboSlider(QWidget *parent) : QWidget(parent) {
    ns::setFlipped(this, true);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    auto &center = ns::NotificationCenter::defaultCenter();
    center.addObserver(this, GVPaletteDetailViewWillChangeNotification, nullptr,
                       [this](const ns::Notification &) { hideSliderWindow(); });
    center.addObserver(this, GVColorUIDidChangeNotification, nullptr,
                       [this](const ns::Notification &) { update(); });
    // The fill follows whether the window is the active one.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { update(); });
}

// The panel is a child of the surrounding window, not of this widget, so it would outlive the
// button and keep it as the slider's target unless deleted here.
GVComboSlider::~GVComboSlider() {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    if (sliderWindow_) delete sliderWindow_.data();
}

void GVComboSlider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    mouseDown();
}

void GVComboSlider::mouseDown() {
    if (sliderWindow_) {
        hideSliderWindow();
    } else {
        showSliderWindow();
    }
}

void GVComboSlider::showSliderWindow() {
    if (sliderWindow_) {
        sliderWindow_->show();
        sliderWindow_->raise();
        return;
    }
    sliderWindow_ = GVComboSliderWindow::comboSliderWindowWithComboMeal(this, maxSliderValue_.value_or(100));
}

void GVComboSlider::hideSliderWindow() {
    if (!sliderWindow_) return;
    GVComboSliderWindow *panel = sliderWindow_;
    // Cleared before the panel is hidden, so a nested call returns early and a new click builds a
    // fresh panel while the old one awaits deletion.
    sliderWindow_ = nullptr;
    panel->hide();
    // Kept until the event loop comes back: this may run inside the panel's own handlers.
    panel->deleteLater();
}

void GVComboSlider::sliderValueChangedAction(QObject *sender) {
    auto *slider = qobject_cast<ns::Slider *>(sender);
    if (!slider || !textField_) return;
    // The field gets whole numbers: a slider at 41.9 writes 41. Sending the field's action then
    // passes the change on to the field's own target.
    textField_->setFloatValue(std::floor(slider->floatValue()));
    textField_->sendAction();
}

void GVComboSlider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.setClipRect(rect());

    const bool glass = KLHasLiquidGlass();
    QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Widening by 5 to the left pushes the left edge outside the clip, so the box appears to
    // continue from whatever is beside it. A 20 by 20 widget gives (-4, 0, 23, 18), or (-4, 1, 23,
    // 15) without glass.
    r = QRectF(r.x() - 5, r.y() - 1, r.width() + 5, r.height());
    if (!glass) r = QRectF(r.x(), r.y() + 1, r.width(), r.height() - 3);
    const double radius = glass ? 5 : 3;
    QPainterPath outline;
    outline.addRoundedRect(r, radius, radius);
    // The half-unit shift centres a stroke of width 1 on a pixel row instead of spreading it over
    // two.
    outline = outline.translated(0.5, 0.5);

    const bool dark = KLIsDarkMode();
    const bool key = windowIsKey(this);
    painter.save();
    painter.strokePath(outline, QPen(dark ? QColor::fromRgbF(1 / 3.f, 1 / 3.f, 1 / 3.f)
                                          : QColor::fromRgbF(2 / 3.f, 2 / 3.f, 2 / 3.f),
                                     1));
    painter.restore();
    // Filling after the stroke covers its inner half, which is why dark mode strokes the outline
    // again below.
    painter.fillPath(outline, key    ? GVControlAccentColor()
                              : dark ? QColor::fromRgbF(0.25f, 0.25f, 0.25f)
                                     : QColor(Qt::white));
    if (dark) {
        painter.save();
        // A width of 1 / scale is one device pixel: 0.5 at a scale of 2.
        const double scale = klHiDPIScale(this);
        if (scale > 1) {
            painter.strokePath(outline.translated(-0.5, 0),
                               QPen(QColor::fromRgbF(0.694f, 0.694f, 0.694f, 0.5f), 1 / scale));
            painter.strokePath(outline, QPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f), 1 / scale));
        } else {
            painter.strokePath(outline, QPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f), 1));
        }
        painter.restore();
    }

    // The arrow starts at the centre of r, which lies left of the visible middle because r runs
    // past the clip. For the 20 by 20 widget without glass the corners are (6.5, 7) and (12.5, 7)
    // with the tip at (9.5, 11), in the middle of the visible 0 to 19.
    const QPointF start(r.center().x(), r.center().y() - 2);
    const QPointF points[3] = {
        QPointF(std::floor(start.x()), std::floor(start.y())) + QPointF(-0.5, 1),
        QPointF(std::floor(start.x() + 6), std::floor(start.y())) + QPointF(-0.5, 1),
        QPointF(std::floor(start.x() + 3), std::floor(start.y() + 4)) + QPointF(-0.5, 1),
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(key ? Qt::white : Qt::black);
    painter.drawPolygon(points, 3);
    painter.restore();
}

// The panel must not take focus: the window below stays active, and showing the panel does not set
// off mainWindowChanged, which would close it.
GVComboSliderWindow::GVComboSliderWindow(QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

GVComboSliderWindow::~GVComboSliderWindow() {
    cancelFadeTimer();
}

GVComboSliderWindow *GVComboSliderWindow::comboSliderWindowWithComboMeal(GVComboSlider *comboSlider,
                                                                         double maxValue) {
    // A child window of the combo slider's window, so that it stays above it.
    auto *panel = new GVComboSliderWindow(comboSlider->window());
    panel->comboSlider_ = comboSlider;

    ns::TextField *field = comboSlider->textField();
    // The panel hangs from the bottom left corner of the text field, or of the button when no
    // field is set.
    const QWidget *anchor = field ? static_cast<QWidget *>(field) : comboSlider;
    const QPoint topLeft = anchor->mapToGlobal(QPoint(0, anchor->height()));
    panel->setGeometry(QRect(topLeft, QSize(100, 20)));

    auto *slider = new ns::Slider(panel);
    slider->setCell(std::make_unique<GVSliderCell>());
    slider->setControlSize(ns::Slider::ControlSize::Mini);
    slider->setContinuous(true);
    slider->setMinValue(0);
    slider->setMaxValue(maxValue);
    slider->setDoubleValue(field ? field->floatValue() : 0);
    slider->setTarget(comboSlider);
    slider->setAction(QStringLiteral("sliderValueChangedAction:"));
    slider->setAltIncrementValue(1);
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setGeometry(4, 0, 92, 20);
    // Wheel and key events go to the slider first, so the filter routes them through sendEvent
    // before the slider can act on them.
    slider->installEventFilter(panel);
    panel->windowSlider_ = slider;
    comboSlider->setSlider(slider);

    // The delegate is called once the slider is configured but before the panel is shown, so its
    // adjustments are in place when the panel appears.
    if (GVComboSliderDelegate *delegate = comboSlider->delegate())
        delegate->comboSliderWillShowSlider(slider);

    connect(qApp, &QGuiApplication::focusWindowChanged, panel, &GVComboSliderWindow::mainWindowChanged);
    // This first wait is 3, against 1 in rescheduleTimer, which leaves more time to reach the
    // panel. The guarded pointer covers a panel deleted before the timer fires, and the id is
    // zeroed because a fired timer needs no cancelling.
    panel->fadeTimer_ = ns::AnimationClock::schedule(3, 0, [p = QPointer(panel)] {
        if (!p) return;
        p->fadeTimer_ = 0;
        p->startFade();
    });
    panel->show();
    panel->raise();
    return panel;
}

void GVComboSliderWindow::cancelFadeTimer() {
    if (fadeTimer_) ns::AnimationClock::cancel(fadeTimer_);
    fadeTimer_ = 0;
}

bool GVComboSliderWindow::eventFilter(QObject *, QEvent *event) {
    return sendEvent(event);
}

bool GVComboSliderWindow::event(QEvent *event) {
    if (sendEvent(event)) return true;
    switch (event->type()) {
    case QEvent::Enter:
        mouseEntered();
        break;
    case QEvent::Leave:
        mouseExited();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool GVComboSliderWindow::sendEvent(QEvent *event) {
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (windowSlider_) {
            // One notch (120 eighths of a degree) is a delta of 1.
            windowSlider_->setDoubleValue(windowSlider_->floatValue() + wheel->angleDelta().y() / 120.0);
            windowSlider_->sendAction();
        }
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool ends =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            (!text.isEmpty() && (text[0] == QChar(10) || text[0] == QChar(13) || text[0] == QChar(3)));
        if (ends) {
            closeTheWindow();
            return true;
        }
        // Any other key restarts the wait, so the panel stays open during keyboard use. Keys not
        // handled below return false and carry on to the slider.
        rescheduleTimer();
        if (key->key() == Qt::Key_Escape) {
            cancelOperation();
            return true;
        }
        if (key->key() == Qt::Key_Tab) {
            selectNextKeyView();
            return true;
        }
    }
    return false;
}

void GVComboSliderWindow::mouseEntered() {
    cancelFadeTimer();
    ns::AnimationContext::runAnimationGroup(
        [this](ns::AnimationContext &) { ns::animator::setAlphaValue(this, 1); });
}

void GVComboSliderWindow::mouseExited() {
    rescheduleTimer();
}

void GVComboSliderWindow::rescheduleTimer() {
    cancelFadeTimer();
    fadeTimer_ = ns::AnimationClock::schedule(1, 0, [p = QPointer(this)] {
        if (!p) return;
        p->fadeTimer_ = 0;
        p->startFade();
    });
}

void GVComboSliderWindow::startFade() {
    // With the pointer over the panel no new timer is set; mouseExited starts the next one.
    if (frameGeometry().contains(QCursor::pos())) return;
    closeTheWindow();
}

void GVComboSliderWindow::closeTheWindow() {
    // The timer is cancelled even when a fade is already running, since a key press or pointer
    // exit may have restarted it meanwhile.
    cancelFadeTimer();
    if (closing_) return;
    // Nothing here resets this flag: the panel is discarded after its fade, and the flag keeps a
    // second close request from starting another one.
    closing_ = true;
    KLLinearTimerWithBlock(
        [panel = QPointer(this)](float t, bool finished) {
            if (!panel) return;
            ns::animator::setAlphaValue(panel, 1 - t, ns::animator::Timing::Immediate);
            if (!finished) return;
            // hideSliderWindow deletes the panel with deleteLater, so the panel is still valid on
            // the next line. Deleting it at once would break that.
            if (GVComboSlider *combo = panel->comboSlider_) combo->hideSliderWindow();
            panel->comboSlider_ = nullptr;
        },
        60, 0.2);
}

void GVComboSliderWindow::mainWindowChanged(QWindow *window) {
    if (window && window == windowHandle()) return;
    // A null window means no window of this application has focus; the panel then stays until its
    // timer or another focus change closes it.
    if (!window) return;
    closeTheWindow();
}

void GVComboSliderWindow::cancelOperation() {
    closeTheWindow();
}

void GVComboSliderWindow::selectNextKeyView() {
    if (comboSlider_) {
        // Focus moves to the widget after the button in the focus chain, so Tab continues through
        // the window as if the panel were not there.
        if (QWidget *next = comboSlider_->nextInFocusChain()) next->setFocus(Qt::TabFocusReason);
    }
    closeTheWindow();
}
