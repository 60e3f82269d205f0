/*
 * Keeps a clip origin in document coordinates (y up) in step with two integer scroll bars (y
 * down). A programmed scroll clamps the origin, writes the bars and then tells the delegate; a
 * user's scroll arrives through scrollContentsBy, which reads the origin back from the bars. The
 * updatingBars_ flag separates the two directions. Resizing refits the document widget and the
 * bars, and a restarting timer turns a burst of resizes into one live resize.
 */
#include "canvas/KLScrollView.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

KLScrollView::KLScrollView(QWidget *parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    liveResizeEnd_.setSingleShot(true);
    liveResizeEnd_.setInterval(250);
    connect(&liveResizeEnd_, &QTimer::timeout, this, [this] {
        inLiveResize_ = false;
        if (delegate_) delegate_->scrollViewDidEndLiveResize();
    });
}

KLScrollView::~KLScrollView() {
    liveResizeEnd_.stop();
    // The view is a child of the viewport, which the base destructor would delete only after this
    // class's members are gone. If the view has already been deleted, the QPointer gives null and
    // nothing happens.
    delete documentView_.data();
    delegate_ = nullptr;
}

void KLScrollView::setDocumentView(QWidget *view) {
    documentView_ = view;
    if (!view) return;
    view->setParent(viewport());
    view->setGeometry(viewport()->rect());
    // Needed because setParent hides the widget.
    view->show();
}

QRectF KLScrollView::documentVisibleRect() const {
    return QRectF(clipOrigin_, QSizeF(viewport()->size()));
}

void KLScrollView::setDocumentFrame(const QRectF &frame) {
    documentFrame_ = frame;
    updateScrollBars();
}

// Tells whether there is anything to scroll; the bars themselves are shown either way.
bool KLScrollView::hasScrollersShown() const {
    const QSizeF visible = viewport()->size();
    return documentFrame_.width() > visible.width() || documentFrame_.height() > visible.height();
}

void KLScrollView::scrollClipViewToPoint(const QPointF &origin) {
    const QSizeF visible = viewport()->size();
    // Example: a frame from 0 to 1000 with 300 visible gives a maximum of 700. For a frame only
    // 200 wide the outer max gives 0 instead of -100; std::clamp needs its upper bound not below
    // the lower one.
    const double maxX = std::max(documentFrame_.left(), documentFrame_.right() - visible.width());
    const double maxY = std::max(documentFrame_.top(), documentFrame_.bottom() - visible.height());
    // QRectF's top is the smaller y: here that is the frame's bottom edge (y up).
    const QPointF clamped(std::clamp(origin.x(), documentFrame_.left(), maxX),
                          std::clamp(origin.y(), documentFrame_.top(), maxY));
    const bool moved = clamped != clipOrigin_;
    clipOrigin_ = clamped;
    updateScrollBars();
    if (moved && delegate_) delegate_->viewDidScroll();
}

void KLScrollView::updateScrollBars() {
    const QSizeF visible = viewport()->size();
    const int spanX = int(std::ceil(std::max(0.0, documentFrame_.width() - visible.width())));
    const int spanY = int(std::ceil(std::max(0.0, documentFrame_.height() - visible.height())));
    // Changing a bar can call scrollContentsBy at once. Without the flag it would read
    // half-updated bars, and an origin of 10.4 would come back as 10.
    updatingBars_ = true;
    horizontalScrollBar()->setRange(0, spanX);
    horizontalScrollBar()->setPageStep(int(visible.width()));
    verticalScrollBar()->setRange(0, spanY);
    verticalScrollBar()->setPageStep(int(visible.height()));
    horizontalScrollBar()->setValue(int(std::lround(clipOrigin_.x() - documentFrame_.left())));
    // The vertical bar counts from the top; the clip origin from the bottom.
    verticalScrollBar()->setValue(spanY - int(std::lround(clipOrigin_.y() - documentFrame_.top())));
    updatingBars_ = false;
}

void KLScrollView::readScrollBars() {
    // Undoes the vertical flip: with a span of 500, a bar value of 380 means the origin is 120
    // above the frame's bottom edge.
    const int spanY = verticalScrollBar()->maximum();
    const QPointF origin(documentFrame_.left() + horizontalScrollBar()->value(),
                         documentFrame_.top() + (spanY - verticalScrollBar()->value()));
    if (origin == clipOrigin_) return;
    clipOrigin_ = origin;
    if (delegate_) delegate_->viewDidScroll();
}

void KLScrollView::scrollContentsBy(int, int) {
    if (!updatingBars_) readScrollBars();
    if (documentView_) documentView_->update();
}

void KLScrollView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    if (documentView_) documentView_->setGeometry(viewport()->rect());
    if (!inLiveResize_) {
        inLiveResize_ = true;
        if (delegate_) delegate_->scrollViewWillStartLiveResize();
    }
    // Restarts the countdown: resizes at 0 and 200 ms end the live resize at 450 ms.
    liveResizeEnd_.start();
    updateScrollBars();
    if (delegate_) delegate_->scrollViewDidSetFrame(QRectF(geometry()));
}

bool KLScrollView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::Resize && documentView_) documentView_->setGeometry(viewport()->rect());
    return QAbstractScrollArea::viewportEvent(event);
}
