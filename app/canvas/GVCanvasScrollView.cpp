// The canvas's scroll view, clip view and split view. The scroll bars are the only record of the
// scroll position Qt knows; the clip origin (y up, fractional) is the truth, and the bars follow it in
// whole points: the horizontal bar's value is the origin's x, the vertical bar counts from the top of
// the document view, so at value 0 the top of the document view shows.

#include "canvas/GVCanvasScrollView.h"

#include "canvas/GVCanvas.h"
#include "foundation/GVTheme.h"
#include "ns/UserDefaults.h"

#include <QCoreApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

GVCanvasClipView::GVCanvasClipView(QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

GVCanvasScrollView::GVCanvasScrollView(QWidget *parent) : QAbstractScrollArea(parent) {
    setViewport(new GVCanvasClipView);
    setScrollerStyle(ScrollerStyle::Legacy);
    liveResizeTimer_.setSingleShot(true);
    liveResizeTimer_.setInterval(250);
    connect(&liveResizeTimer_, &QTimer::timeout, this, [this] { endLiveResizeNow(); });
    // A 1-point frame around the bounds, white 0.3 in the dark appearance and 0.8 in the light one.
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    updateFrameColor();
}

GVCanvasScrollView::~GVCanvasScrollView() {
    resizeDelegate_ = nullptr;
    // The canvas is destroyed with the viewport, after this class's part of the object is gone.
    if (auto *canvas = qobject_cast<GVCanvas *>(documentView_.data())) canvas->forgetEnclosingScrollView();
}

void GVCanvasScrollView::setDocumentView(QWidget *view) {
    if (documentView_ == view) return;
    if (documentView_) documentView_->setParent(nullptr);
    documentView_ = view;
    if (view) {
        view->setParent(viewport());
        view->show();
        layoutDocumentView();
    }
}

void GVCanvasScrollView::layoutDocumentView() {
    if (documentView_) documentView_->setGeometry(viewport()->rect());
}

void GVCanvasScrollView::setDocumentSize(QSizeF size) {
    documentSize_ = size;
    const QPointF origin = clampedOrigin(clipOrigin_);
    syncScrollBars();
    if (origin != clipOrigin_) {
        clipOrigin_ = origin;
        syncScrollBars();
        reflectScrolledClipView();
    }
}

QSizeF GVCanvasScrollView::contentSize() const {
    return QSizeF(viewport()->width(), viewport()->height());
}

QColor GVCanvasScrollView::backgroundColor() const {
    return GVCanvasBackgroundColor();
}

QPointF GVCanvasScrollView::clampedOrigin(QPointF origin) const {
    const QSizeF content = contentSize();
    const double maxX = std::max(0.0, documentSize_.width() - content.width());
    const double maxY = std::max(0.0, documentSize_.height() - content.height());
    return QPointF(std::clamp(origin.x(), 0.0, maxX), std::clamp(origin.y(), 0.0, maxY));
}

QRectF GVCanvasScrollView::documentVisibleRect() const {
    return QRectF(clipOrigin_, contentSize());
}

void GVCanvasScrollView::scrollClipViewToPoint(QPointF origin) {
    const QPointF clamped = clampedOrigin(origin);
    if (clamped == clipOrigin_) return;
    clipOrigin_ = clamped;
    syncScrollBars();
    reflectScrolledClipView();
}

void GVCanvasScrollView::syncScrollBars() {
    syncing_ = true;
    const QSizeF content = contentSize();
    const int maxX = std::max(0, int(std::ceil(documentSize_.width() - content.width())));
    const int maxY = std::max(0, int(std::ceil(documentSize_.height() - content.height())));
    horizontalScrollBar()->setRange(0, maxX);
    horizontalScrollBar()->setPageStep(std::max(1, int(content.width())));
    horizontalScrollBar()->setValue(int(std::lround(clipOrigin_.x())));
    verticalScrollBar()->setRange(0, maxY);
    verticalScrollBar()->setPageStep(std::max(1, int(content.height())));
    verticalScrollBar()->setValue(
        int(std::lround(std::max(0.0, documentSize_.height() - content.height() - clipOrigin_.y()))));
    syncing_ = false;
}

void GVCanvasScrollView::scrollContentsBy(int, int) {
    if (syncing_) return;
    // The user moved a scroll bar: the origin follows the bars.
    const QSizeF content = contentSize();
    const double maxY = std::max(0.0, documentSize_.height() - content.height());
    clipOrigin_ = clampedOrigin(QPointF(horizontalScrollBar()->value(), maxY - verticalScrollBar()->value()));
    reflectScrolledClipView();
}

void GVCanvasScrollView::reflectScrolledClipView() {
    if (!documentView_) return;
    if (resizeDelegate_) {
        resizeDelegate_->updateRulerPositions();
        resizeDelegate_->viewDidScroll();
    }
    emit clipViewDidScroll();
}

void GVCanvasScrollView::setScrollerStyle(ScrollerStyle style) {
    scrollerStyle_ = style;
    const Qt::ScrollBarPolicy policy =
        style == ScrollerStyle::Legacy ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    setVerticalScrollBarPolicy(policy);
    setHorizontalScrollBarPolicy(policy);
}

double GVCanvasScrollView::verticalScrollerWidth() const {
    return scrollerStyle_ == ScrollerStyle::Legacy ? verticalScrollBar()->sizeHint().width() : 0;
}

double GVCanvasScrollView::horizontalScrollerHeight() const {
    return scrollerStyle_ == ScrollerStyle::Legacy ? horizontalScrollBar()->sizeHint().height() : 0;
}

void GVCanvasScrollView::setRulersVisible(bool visible) {
    if (rulersVisible_ == visible) return;
    rulersVisible_ = visible;
    const int thickness = visible ? int(rulerThickness()) : 0;
    setViewportMargins(thickness, thickness, 0, 0);
}

bool GVCanvasScrollView::event(QEvent *event) {
    // A burst of resizes starts a live resize before its first resize is laid out, so that the
    // delegate notes what it shows at the size the burst started from (the point it keeps in the
    // middle when the burst is over). Only a visible scroll view is resized by the user; hidden ones
    // are laid out programmatically.
    if (event->type() == QEvent::Resize && isVisible() && !inLiveResize_) {
        inLiveResize_ = true;
        startingLiveResize_ = true;
        if (resizeDelegate_) resizeDelegate_->scrollViewWillStartLiveResize();
    }
    return QAbstractScrollArea::event(event);
}

void GVCanvasScrollView::resizeEvent(QResizeEvent *event) {
    // The first resize of a burst, and any resize of a hidden scroll view, is outside a live resize.
    const bool outsideLiveResize = !inLiveResize_ || startingLiveResize_;
    startingLiveResize_ = false;
    GVCanvas *canvas = dynamic_cast<GVCanvas *>(resizeDelegate_);
    if (outsideLiveResize && canvas) resizeDelegate_->saveLastKnownCanvasCenterPointRelativeToWindow();
    QAbstractScrollArea::resizeEvent(event);
    layoutDocumentView();
    syncScrollBars();
    if (resizeDelegate_) resizeDelegate_->scrollViewDidSetFrame();
    if (outsideLiveResize && canvas) resizeDelegate_->moveLastKnownCanvasCenterPointRelativeToWindowBack();
    if (inLiveResize_) liveResizeTimer_.start();
}

void GVCanvasScrollView::endLiveResizeNow() {
    liveResizeTimer_.stop();
    if (!inLiveResize_) return;
    inLiveResize_ = false;
    if (resizeDelegate_) resizeDelegate_->scrollViewDidEndLiveResize();
}

bool GVCanvasScrollView::viewportEvent(QEvent *event) {
    // The document view handles its own events; the viewport only lays it out.
    if (event->type() == QEvent::Resize) layoutDocumentView();
    return QAbstractScrollArea::viewportEvent(event);
}

void GVCanvasScrollView::wheelEvent(QWheelEvent *event) {
    // With Option (Alt) the wheel zooms: the document view gets the event instead of the scroll bars.
    if (event->modifiers() & Qt::AltModifier) {
        // The document view did not take it on its way here: hand it over once, never back and forth.
        if (documentView_ && !forwardingWheel_) {
            forwardingWheel_ = true;
            QCoreApplication::sendEvent(documentView_, event);
            forwardingWheel_ = false;
        }
        event->accept();
        return;
    }
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 8 : event->pixelDelta();
    scrollClipViewToPoint(clipOrigin_ + QPointF(-delta.x(), delta.y()));
    event->accept();
}

void GVCanvasScrollView::updateFrameColor() {
    QPalette palette = this->palette();
    const double white = KLIsDarkMode() ? 0.3 : 0.8;
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(white, white, white, 1));
    setPalette(palette);
}

void GVCanvasScrollView::changeEvent(QEvent *event) {
    QAbstractScrollArea::changeEvent(event);
    // Also when the application's palette turns to the other appearance (setting the same colour
    // again changes nothing, so this ends).
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::PaletteChange) updateFrameColor();
}

namespace {

class GVSplitViewHandle : public QSplitterHandle {
public:
    GVSplitViewHandle(Qt::Orientation orientation, GVSplitView *parent)
        : QSplitterHandle(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        auto *split = static_cast<GVSplitView *>(splitter());
        QPainter painter(this);
        painter.fillRect(split->dividerDrawingRect(rect()), palette().color(QPalette::Mid));
    }
};

} // namespace

GVSplitView::GVSplitView(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent) {
    // Panes side by side (the platform's "vertical" split) get a 1-point divider.
    if (orientation == Qt::Horizontal) setHandleWidth(1);
}

QSplitterHandle *GVSplitView::createHandle() {
    return new GVSplitViewHandle(orientation(), this);
}

QRect GVSplitView::dividerDrawingRect(const QRect &dividerRect) const {
    const bool classic =
        ns::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("canvasLayout")).toInt() == 0;
    if (!classic || orientation() != Qt::Horizontal) return dividerRect;
    // Counted from the bottom (y up), the divider starts at least 32 points up.
    const int bottom = std::max(0, dividerRect.height() - 32);
    return QRect(dividerRect.x(), dividerRect.y(), dividerRect.width(),
                 std::min(dividerRect.height(), bottom));
}
