/*
 * Creates the view lazily, runs the load hooks around its creation, and watches the view through
 * an event filter so that its show events reach viewDidAppear().
 */
#include "ns/ViewController.h"

#include <QEvent>

namespace ns {

ViewController::ViewController(QObject *parent) : QObject(parent) {}

ViewController::~ViewController() {
    // A view nobody placed is the controller's own.
    if (view_ && !view_->parent()) delete view_.data();
}

QWidget *ViewController::view() {
    if (!view_ && !loading_) {
        // While loadView() runs, a nested view() call skips this block and returns what is set so
        // far, possibly null, instead of recursing.
        loading_ = true;
        loadView();
        if (!view_) setView(new QWidget);
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(QWidget *view) {
    if (view_ == view) return;
    if (view_) view_->removeEventFilter(this);
    view_ = view;
    if (view_) view_->installEventFilter(this);
}

void ViewController::loadView() {
    setView(new QWidget);
}

bool ViewController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == view_ && event->type() == QEvent::Show) viewDidAppear();
    return QObject::eventFilter(watched, event);
}

} // namespace ns
