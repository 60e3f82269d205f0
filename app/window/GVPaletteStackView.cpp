// The palette stack: sections laid out from the top, at once after a rebuild and with an animation
// when one of them opens or closes.
#include "window/GVPaletteStackView.h"
#include "window/GVPaletteStackViewItemController.h"

#include "foundation/KLEventAdditions.h"
#include "ns/Animation.h"
#include "ns/View.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

GVPaletteStackView::GVPaletteStackView(QWidget *parent) : QWidget(parent) {
    ns::setFlipped(this, true);
}

// Appends a section; layout waits for reloadViews. A name seen before brings back its old section,
// open or closed as it was, and the view argument is then not read. The identifier depends on the
// order: adding "A" and then "B" gives "A.B".
void GVPaletteStackView::addView(QWidget *view, const QString &name) {
    identifierString_ = identifierString_.isEmpty() ? name : identifierString_ + QLatin1Char('.') + name;
    GVPaletteStackViewItemController *item = nullptr;
    if (auto found = itemControllersByName_.find(name); found != itemControllersByName_.end()) {
        item = found->second;
    } else {
        item = GVPaletteStackViewItemController::itemControllerWithView(view, name, this);
        itemControllersByName_[name] = item;
    }
    itemControllers_.push_back(item);
}

// Takes the sections off the stack without deleting them. itemControllersByName_ is left alone on
// purpose: it lets addView find a section again with its state. The section controllers are
// children of the stack too, but they are not widgets, so the loop passes them by.
void GVPaletteStackView::removeViews() {
    identifierString_.clear();
    itemControllers_.clear();
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setParent(nullptr);
}

void GVPaletteStackView::commitChangeTransaction() {
    inChangeTransaction_ = false;
    reloadViews();
}

void GVPaletteStackView::reloadViews() {
    double height = 0;
    for (GVPaletteStackViewItemController *item : itemControllers_)
        height += item->view()->height() + spacing_;
    // The loop adds a gap after each section, so the last one is taken off: heights 100 and 30
    // with spacing 5 give 140 - 5 = 135. An empty stack still gets a height of 10.
    height = std::max(10.0, height - spacing_);
    QRectF frame = ns::frame(this);
    frame.setHeight(height);
    ns::setFrame(this, frame);

    double y = 0;
    for (GVPaletteStackViewItemController *item : itemControllers_) {
        QWidget *view = item->view();
        const QRectF old = ns::frame(view);
        ns::setFrame(view, QRectF(old.x(), y, old.width(), item->effectiveHeight()));
        // New sections and those detached by removeViews have no parent yet. Setting a parent
        // hides a widget in Qt, so it must be shown afterwards.
        if (!view->parentWidget()) {
            view->setParent(this);
            view->show();
        }
        y += item->effectiveHeight() + spacing_;
    }
    // Back to the top.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->verticalScrollBar()->setValue(0);
            break;
        }
}

// Expects the section's closed state to be changed already, since positions come from
// effectiveHeight. With spacing 5, a closed section (30) above an open one of 130 puts the second
// at y = 35 and makes the stack 165 high. Unlike reloadViews, this leaves the scroll position
// alone.
void GVPaletteStackView::stackItemDidToggle(GVPaletteStackViewItemController *) {
    ns::AnimationContext::runAnimationGroup([&](ns::AnimationContext &context) {
        context.allowsImplicitAnimation = true;
        if (KLEventAdditions::shiftKeyDown()) context.duration = 2;
        double y = 0;
        for (GVPaletteStackViewItemController *item : itemControllers_) {
            QWidget *view = item->view();
            const QRectF old = ns::frame(view);
            ns::animator::setFrame(view, QRectF(old.x(), y, old.width(), item->effectiveHeight()));
            y += item->effectiveHeight() + spacing_;
        }
        QRectF frame = ns::frame(this);
        frame.setHeight(y - spacing_);
        ns::animator::setFrame(this, frame);
    });
}

// Searches every section the stack has made, including those not laid out at present. A null view
// finds nothing.
GVPaletteStackViewItemController *GVPaletteStackView::itemControllerForView(QWidget *view) const {
    for (const auto &[name, item] : itemControllersByName_)
        if (view && item->containedView() == view) return item;
    return nullptr;
}

// ---- GVPaletteStackViewScrollView

GVPaletteStackViewScrollView::GVPaletteStackViewScrollView(QWidget *parent) : QScrollArea(parent) {
    awakeFromNib();
}

void GVPaletteStackViewScrollView::awakeFromNib() {
    // The small scroller.
    verticalScrollBar()->setFixedWidth(11);
}

void GVPaletteStackViewScrollView::wheelEvent(QWheelEvent *event) {
    QScrollArea::wheelEvent(event);
    // Only events without a horizontal part are passed on. The parent gets a copy, so its handling
    // cannot change the accepted state of the original event.
    if (std::abs(event->angleDelta().x()) < 0.00001 && parentWidget()) {
        // A vertical scroll also reaches the views around the stack.
        QWheelEvent copy(event->position(), event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                         event->buttons(), event->modifiers(), event->phase(), event->inverted());
        QCoreApplication::sendEvent(parentWidget(), &copy);
    }
}
