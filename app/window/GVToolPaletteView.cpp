/*
 * Shows the option palettes' views and draws their tab buttons. The swipe container keeps a single
 * pointer to the view on show, and switching, fading and sliding each end by updating it. They
 * differ in what becomes of the old view: a switch or a fade detaches it, leaving it without a
 * parent to delete it, while a slide keeps it as a child outside the visible area. The tab buttons
 * hold their choice among themselves and do not drive the container.
 */
#include "window/GVToolPaletteView.h"

#include "foundation/GVComboSlider.h"
#include "foundation/GVTheme.h"
#include "ns/Clock.h"

#include <QEvent>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStyleOptionButton>

GVToolPaletteView::GVToolPaletteView(QWidget *parent) : QWidget(parent) {}

// The delegate is called by slot name, so it needs an invokable method of exactly that name taking
// a QObject pointer. The direct connection runs it before this handler returns.
void GVToolPaletteView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        if (paletteDelegate_)
            QMetaObject::invokeMethod(paletteDelegate_, "viewDidChangeEffectiveAppearanceSlot",
                                      Qt::DirectConnection, Q_ARG(QObject *, this));
    }
}

void GVToolPaletteView::mousePressEvent(QMouseEvent *event) {
    // A click into the palette closes every open combo-slider pop-up of its direct subviews.
    for (auto *slider : findChildren<GVComboSlider *>(QString(), Qt::FindDirectChildrenOnly))
        slider->hideSliderWindow();
    // Accepting ends the press here; ignoring it lets Qt offer it to the parent widget.
    if (shouldSwallowMouseDown_) {
        event->accept();
        return;
    }
    event->ignore();
}

// A null view empties the container, whereas the fade and the slide ignore null.
void GVToolPaletteSwipeView::setView(QWidget *view) {
    if (view == focused_) return;
    if (focused_) focused_->setParent(nullptr);
    if (view) {
        view->setParent(this);
        view->setGeometry(0, 0, width(), height());
        view->show();
    }
    focused_ = view;
}

void GVToolPaletteSwipeView::fadeInView(QWidget *view) {
    if (!view || view == focused_) return;
    view->setParent(this);
    view->setGeometry(0, 0, width(), height());
    auto *fadeIn = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(fadeIn);
    view->show();
    // The nested event loop below can run code that deletes the old view; the QPointer then reads
    // null and the clean-up skips it.
    QPointer<QWidget> old = focused_;
    QGraphicsOpacityEffect *fadeOut = nullptr;
    if (old) {
        fadeOut = new QGraphicsOpacityEffect(old);
        old->setGraphicsEffect(fadeOut);
    }
    // Blocking: the call returns when the fade ended.
    QEventLoop loop;
    const double start = ns::AnimationClock::now();
    const auto timer = ns::AnimationClock::schedule(0, 1.0 / 60, [&] {
        // Opacity follows elapsed time, not the tick count: 0.05 s in, t is 0.5 and both views are
        // half opaque.
        const double t = qBound(0.0, (ns::AnimationClock::now() - start) / 0.1, 1.0);
        fadeIn->setOpacity(t);
        if (fadeOut) fadeOut->setOpacity(1 - t);
        if (t >= 1) loop.quit();
    });
    // Under a manual clock the wait is skipped and the new view is in place at once.
    if (!ns::AnimationClock::isManual()) loop.exec();
    // Must come before the effects are removed: removing an effect deletes it, and the timer's
    // block still points to both.
    ns::AnimationClock::cancel(timer);
    view->setGraphicsEffect(nullptr);
    if (old) {
        old->setGraphicsEffect(nullptr);
        old->hide();
        old->setParent(nullptr);
    }
    focused_ = view;
}

// With a height of 200 and direction 1, the new view runs from y = -200 to 0 and the old one from
// 0 to 200; direction -1 mirrors this. The call returns while both are still moving.
void GVToolPaletteSwipeView::slideView(QWidget *view, int direction) {
    if (!view || view == focused_) return;
    const int h = height();
    if (view->parentWidget() != this) view->setParent(this);
    // Qt's y grows downwards: one height above the visible area is y = -h.
    view->setGeometry(0, -direction * h, width(), view->height() ? view->height() : h);
    view->show();
    // Parented to the view it moves, so the animation goes if the view is deleted midway.
    auto *in = new QPropertyAnimation(view, "pos", view);
    in->setDuration(100);
    in->setEndValue(QPoint(0, 0));
    in->start(QAbstractAnimation::DeleteWhenStopped);
    if (focused_) {
        auto *out = new QPropertyAnimation(focused_.data(), "pos", focused_.data());
        out->setDuration(100);
        out->setEndValue(QPoint(0, direction * h));
        out->start(QAbstractAnimation::DeleteWhenStopped);
    }
    focused_ = view;
}

void GVToolPaletteSwipeView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF b = rect();
    // The half-pixel shift centres the one-pixel pen on pixels: at width 100 the inner edge runs
    // from 3.5 to 97.5.
    const QRectF inner = b.adjusted(3, 3, -3, -3).translated(0.5, 0.5);
    const QRectF outer = b.adjusted(2, 2, -2, -2).translated(0.5, 0.5);
    const bool dark = KLIsDarkMode();
    p.setBrush(dark ? palette().color(QPalette::Base) : QColor::fromRgbF(0.97, 0.97, 0.97));
    p.setPen(dark ? Qt::black : Qt::white);
    p.drawRoundedRect(inner, 4, 4);
    p.setBrush(Qt::NoBrush);
    p.setPen(dark ? QColor::fromRgbF(0.3, 0.3, 0.3) : QColor::fromRgbF(0.73, 0.73, 0.73, 0.5));
    p.drawRoundedRect(outer, 5, 5);
}

GVToolPaletteSwipeViewButton::GVToolPaletteSwipeViewButton(QWidget *parent) : QPushButton(parent) {
    setCheckable(true);
    setFlat(true);
    raise();
}

// Leaves the siblings alone; only a click, through nextCheckState, clears them.
void GVToolPaletteSwipeViewButton::setSelected(bool selected) {
    selected_ = selected;
    setChecked(selected);
    update();
}

// A click chooses this button among its siblings; a second click keeps it chosen.
void GVToolPaletteSwipeViewButton::nextCheckState() {
    if (parentWidget())
        for (auto *sibling : parentWidget()->findChildren<GVToolPaletteSwipeViewButton *>(
                 QString(), Qt::FindDirectChildrenOnly))
            if (sibling != this) sibling->setSelected(false);
    setSelected(true);
}

// The path is never closed, so stroking leaves the right side open while filling still covers the
// whole tab.
QPainterPath GVToolPaletteSwipeViewButton::outlinePathWithBounds(QRectF r, double radius) {
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    QPainterPath path;
    path.moveTo(x + w - 4.5, y);
    path.lineTo(x + radius, y);
    path.cubicTo(x + 1, y, x, y + 1, x, y + radius);
    path.lineTo(x, y + h - radius);
    path.cubicTo(x, y + h - 1, x + 1, y + h, x + radius, y + h);
    path.lineTo(x + w - 4.5, y + h);
    return path;
}

void GVToolPaletteSwipeViewButton::paintEvent(QPaintEvent *event) {
    // This painter's scope ends before the label's painter opens, as a widget takes one active
    // painter at a time.
    if (selected_) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = KLIsDarkMode();
        const QRectF r = QRectF(rect()).translated(0.5, 0.5).adjusted(0, 0, 0, -1);
        const QRectF i = r.adjusted(1, 1, -1, -1).adjusted(0, 0, 2, 0);
        const QPainterPath tab = outlinePathWithBounds(i, 4);
        p.fillPath(tab, dark ? palette().color(QPalette::Base) : QColor::fromRgbF(0.97, 0.97, 0.97));
        p.strokePath(tab, QPen(dark ? Qt::black : Qt::white));
        p.strokePath(outlinePathWithBounds(r, 5),
                     QPen(dark ? QColor::fromRgbF(0.3, 0.3, 0.3) : QColor::fromRgbF(0.73, 0.73, 0.73, 0.5)));
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionButton::Flat;
    // Without these states the style draws the label as unpressed and unchecked; the tab alone
    // marks the choice.
    option.state &= ~(QStyle::State_On | QStyle::State_Sunken);
    QPainter p(this);
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &p, this);
    Q_UNUSED(event);
}
