/*
 * Shows a content controller's view in a reusable popup window beside a rectangle, and closes it
 * or turns it into a tool window. showRelativeToRect places the popup, moves the content view into
 * it and installs an application-wide event filter that watches for outside presses and loss of
 * activation. When the popup hides, its hide event leads to popupDidHide, which resets the state
 * and reports the close once per show. The flags shown_ and detaching_ tell a real close from the
 * hide that a change of window flags causes.
 */
#include "ns/Popover.h"

#include "ns/Control.h"
#include "ns/ViewController.h"
#include "ns/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace ns {

namespace {

constexpr int FadeMilliseconds = 120;
constexpr int ContentMargin = 8;

// Where a popup of the size goes beside the anchor (global coordinates) on the edge.
QRectF placeOnEdge(const QRectF &anchor, QSizeF size, RectEdge edge) {
    // The popup is centred on the other axis. With an anchor at (100, 100) of 40 by 20 and a popup
    // of 200 by 100, MaxX gives left 140 and top 110 - 50 = 60.
    switch (edge) {
    case RectEdge::MaxX:
        return QRectF(QPointF(anchor.right(), anchor.center().y() - size.height() / 2), size);
    case RectEdge::MinX:
        return QRectF(QPointF(anchor.left() - size.width(), anchor.center().y() - size.height() / 2), size);
    case RectEdge::MaxY:
        return QRectF(QPointF(anchor.center().x() - size.width() / 2, anchor.bottom()), size);
    case RectEdge::MinY:
        return QRectF(QPointF(anchor.center().x() - size.width() / 2, anchor.top() - size.height()), size);
    }
    return QRectF(anchor.topLeft(), size);
}

RectEdge oppositeEdge(RectEdge edge) {
    switch (edge) {
    case RectEdge::MaxX:
        return RectEdge::MinX;
    case RectEdge::MinX:
        return RectEdge::MaxX;
    case RectEdge::MaxY:
        return RectEdge::MinY;
    case RectEdge::MinY:
        return RectEdge::MaxY;
    }
    return edge;
}

// Whether the placed rectangle fits across the edge's axis within the screen.
bool fitsAcross(const QRectF &placed, const QRectF &screen, RectEdge edge) {
    // Only the axis on which the popup leaves the anchor is tested; an overhang along the edge is
    // left to keptAlongEdge.
    if (edge == RectEdge::MaxX || edge == RectEdge::MinX)
        return placed.left() >= screen.left() && placed.right() <= screen.right();
    return placed.top() >= screen.top() && placed.bottom() <= screen.bottom();
}

// Slides the rectangle along the edge so that it stays on the screen.
QRectF keptAlongEdge(QRectF placed, const QRectF &screen, RectEdge edge) {
    if (edge == RectEdge::MaxX || edge == RectEdge::MinX) {
        // The top is corrected last, so it wins when the popup is taller than the screen: on a
        // screen from 0 to 800, a popup 900 tall at 50 goes to -100 and then to 0.
        if (placed.bottom() > screen.bottom()) placed.moveBottom(screen.bottom());
        if (placed.top() < screen.top()) placed.moveTop(screen.top());
    } else {
        if (placed.right() > screen.right()) placed.moveRight(screen.right());
        if (placed.left() < screen.left()) placed.moveLeft(screen.left());
    }
    return placed;
}

} // namespace

// The popup window: frameless, closes on a press outside it (Qt's popup behaviour), and hands
// Escape to the popover.
class PopoverWindow : public QWidget {
public:
    explicit PopoverWindow(Popover *popover)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), popover_(popover) {
        setObjectName(QStringLiteral("ns_popover"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(ContentMargin, ContentMargin, ContentMargin, ContentMargin);
    }

protected:
    // A drag on the background (presses the content does not take) may detach the popover.
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) pressAt_ = event->globalPosition().toPoint();
        QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        // A null pressAt_ means no drag is under way, either because no press was seen or because
        // the window manager took the move over.
        if (!(event->buttons() & Qt::LeftButton) || !popover_ || pressAt_.isNull()) return;
        const QPoint moved = event->globalPosition().toPoint() - pressAt_;
        if (!popover_->isDetached()) {
            // Twice the platform's drag distance keeps a shaky click from detaching: with a
            // distance of 10, the horizontal and vertical travel must add up to 20.
            if (moved.manhattanLength() < QApplication::startDragDistance() * 2) return;
            if (!popover_->delegate() || !popover_->delegate()->popoverShouldDetach(popover_)) return;
            // The window manager carries the new window on with the pointer.
            if (popover_->detach() && windowHandle() && windowHandle()->startSystemMove()) {
                pressAt_ = QPoint();
                return;
            }
        }
        // Without a system move the window follows by hand. The press point advances with each
        // event, so moved holds just the step since the last one.
        move(pos() + moved);
        pressAt_ = event->globalPosition().toPoint();
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        pressAt_ = QPoint();
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            if (popover_) popover_->cancel();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void hideEvent(QHideEvent *event) override {
        QWidget::hideEvent(event);
        // Closes made by Qt itself and by Popover::close both hide this window, so both are
        // finished from here.
        if (popover_) popover_->popupDidHide();
    }

private:
    QPointer<Popover> popover_;
    QPoint pressAt_;
};

// While a transient popover is shown: a press in any other window, or the application going
// inactive, closes it.
class PopoverTransientFilter : public QObject {
public:
    explicit PopoverTransientFilter(Popover *popover) : popover_(popover) {
        // The filter is the context object, so the connection ends when the filter is deleted.
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive && popover_ && mayClose()) popover_->close();
        });
    }
    bool eventFilter(QObject *receiver, QEvent *event) override {
        // An application-wide filter also sees events for objects that are not widgets, such as
        // QWindow; skipping them makes the cast below valid.
        if (!popover_ || !receiver->isWidgetType()) return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::TabletPress)
            return false;
        QWidget *window = static_cast<QWidget *>(receiver)->window();
        // Presses in the popup, and in popups opened from it (its menus), leave it open.
        if (window == popover_->popupWindow() || window->windowType() == Qt::Popup) return false;
        if (mayClose()) popover_->close();
        // The press is not swallowed, so the click that closes the popover still reaches its
        // target.
        return false;
    }

private:
    bool mayClose() const {
        PopoverDelegate *delegate = popover_ ? popover_->delegate() : nullptr;
        return !delegate || delegate->popoverShouldClose(popover_);
    }
    QPointer<Popover> popover_;
};

Popover::Popover(QObject *parent) : QObject(parent) {}

Popover::~Popover() {
    delete transientFilter_.data();
    if (popup_) {
        // The content's view goes back to its controller.
        if (content_ && content_->isViewLoaded() && content_->view()->parentWidget() == popup_) {
            content_->view()->hide();
            content_->view()->setParent(nullptr);
        }
        // With shown_ false popupDidHide returns at once, so teardown neither emits didClose nor
        // calls the delegate.
        shown_ = false;
        delete popup_.data();
    }
}

void Popover::setContentViewController(ViewController *controller) {
    if (content_ == controller) return;
    if (popup_ && content_ && content_->isViewLoaded() && content_->view()->parentWidget() == popup_) {
        content_->view()->hide();
        content_->view()->setParent(nullptr);
    }
    content_ = controller;
}

bool Popover::isShown() const {
    return shown_ && popup_ && popup_->isVisible();
}

void Popover::showRelativeToRect(const QRectF &rect, QWidget *view, RectEdge preferredEdge) {
    if (!view || !content_) return;
    if (!popup_) popup_ = new PopoverWindow(this);
    // A popover detached before shows as a popover again.
    if (!(popup_->windowFlags() & Qt::Popup) && !popup_->isVisible())
        popup_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    QWidget *contentView = content_->view();
    if (contentView->parentWidget() != popup_) {
        popup_->layout()->addWidget(contentView);
        contentView->show();
    }
    // The size must settle here, since the placement below reads it.
    popup_->adjustSize();

    positioningRect_ = rect.isEmpty() ? QRectF(view->rect()) : rect;
    positioningView_ = view;
    const QRectF anchor(view->mapToGlobal(positioningRect_.topLeft()), positioningRect_.size());
    const QSizeF size = popup_->size();
    const QRectF screen = screenVisibleFrame(view);
    RectEdge edge = preferredEdge;
    QRectF placed = placeOnEdge(anchor, size, edge);
    if (!screen.isEmpty() && !fitsAcross(placed, screen, edge)) {
        const QRectF other = placeOnEdge(anchor, size, oppositeEdge(edge));
        // The flip happens only when the opposite side has room; if neither has, the preferred
        // edge stays.
        if (fitsAcross(other, screen, oppositeEdge(edge))) {
            edge = oppositeEdge(edge);
            placed = other;
        }
    }
    if (!screen.isEmpty()) placed = keptAlongEdge(placed, screen, edge);
    shownEdge_ = edge;
    popup_->move(placed.topLeft().toPoint());

    // Read before show(), to tell the move of an open popover, which needs no fade or focus
    // change, from a fresh show.
    const bool wasShown = isShown();
    shown_ = true;
    if (!transientFilter_) {
        auto *filter = new PopoverTransientFilter(this);
        transientFilter_ = filter;
        qApp->installEventFilter(filter);
    }
    if (wasShown) return;
    if (animates_) {
        // Transparent before show(), so that no opaque frame appears ahead of the fade.
        popup_->setWindowOpacity(0);
        auto *fade = new QPropertyAnimation(popup_, "windowOpacity", popup_);
        fade->setDuration(FadeMilliseconds);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        popup_->setWindowOpacity(1);
    }
    popup_->show();
    contentView->setFocus();
    // The focus chain is a ring through the whole window, so the next widget counts only when it
    // lies inside the content.
    if (QWidget *first = contentView->nextInFocusChain(); first && contentView->isAncestorOf(first))
        first->setFocus();
}

QSizeF Popover::contentSize() const {
    // A default QSizeF is -1 by -1, so without a loaded view the result is invalid rather than
    // zero.
    if (!content_ || !content_->isViewLoaded()) return {};
    return content_->view()->size();
}

void Popover::setContentSize(const QSizeF &size) {
    if (!content_) return;
    QWidget *view = content_->view();
    const QSize s(int(std::floor(size.width())), int(std::floor(size.height())));
    // Fractions are dropped, so 320.7 becomes 320, and the fixed size keeps the popup's layout
    // from stretching the view.
    view->setFixedSize(s);
    if (popup_ && view->parentWidget() == popup_) popup_->adjustSize();
}

bool Popover::detach() {
    if (!isShown() || detached_) return false;
    // Out of the transient behaviour: a press elsewhere leaves it open.
    if (QObject *filter = transientFilter_.data()) {
        qApp->removeEventFilter(filter);
        filter->deleteLater();
    }
    transientFilter_ = nullptr;
    const QPoint at = popup_->pos();
    // Changing the flags hides the window, which leads to popupDidHide; detaching_ makes that
    // return early, so no close is reported. The position is read beforehand and set again because
    // the change may lose it.
    detaching_ = true;
    popup_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    popup_->setWindowTitle(content_ ? content_->title() : QString());
    popup_->move(at);
    popup_->show();
    detaching_ = false;
    detached_ = true;
    return true;
}

void Popover::cancel() {
    // The content decides what Escape means (it may refuse to close); without an answer it closes.
    if (content_ && sendAction(QStringLiteral("cancelOperation:"), content_, content_)) return;
    close();
}

void Popover::close() {
    if (!shown_) return;
    if (popup_ && popup_->isVisible()) {
        popup_->hide(); // popupDidHide finishes
        return;
    }
    // The popup is already gone or hidden, so no hide event will come to finish the close.
    popupDidHide();
}

void Popover::popupDidHide() {
    if (!shown_ || detaching_) return;
    // Cleared before the signal and the delegate call, so a close() made from either returns at
    // once.
    shown_ = false;
    detached_ = false;
    // The filter may be the caller: it goes once the event it is looking at has been handled.
    if (QObject *filter = transientFilter_.data()) {
        qApp->removeEventFilter(filter);
        filter->deleteLater();
    }
    // deleteLater leaves the filter alive for a while, so the pointer is cleared by hand;
    // otherwise a show from a didClose handler would find the old filter and install none.
    transientFilter_ = nullptr;
    emit didClose();
    if (delegate_) delegate_->popoverDidClose(this);
}

} // namespace ns
